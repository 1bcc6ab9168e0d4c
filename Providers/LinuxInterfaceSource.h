#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/DirectoryReader.h"
#include "Platform/SystemRoot.h"
#include "Providers/NetworkSource.h"

namespace quillmere {

// Interface counters from /sys/class/net, in interface-index order.
//
//   InterfaceCounters   Linux (/sys/class/net/<name>/...)
//   index               ifindex
//   name                the directory name, UTF-8 repaired
//   isUp                flags & IFF_UP (0x1)
//   receivedBytes       statistics/rx_bytes
//   sentBytes           statistics/tx_bytes
//   kind                from sysfs, once per interface (name and index):
//     loopback     type 772 or IFF_LOOPBACK
//     bridge       has bridge/
//     tunnel       tun/tap (tun_flags), or a point-to-point type: IP-in-IP,
//                  SIT, GRE, PPP, or "none" (WireGuard and other L3 tunnels)
//     peerToPeer   a Wi-Fi Direct interface (wireless, named p2p-...)
//     physical     backed by hardware (not under /devices/virtual/): wired,
//                  Wi-Fi, cellular; also the uplink of a container, an
//                  Ethernet-type virtual interface without a master whose
//                  peer (iflink) is not in this namespace
//     other        everything else: veth ends, VLANs, bonds, dummies, ifb...
//                  (their traffic also passes a physical interface, so
//                  counting them would count it twice)
class LinuxInterfaceSource final : public NetworkSource {
public:
    explicit LinuxInterfaceSource(SystemRoot root = {});

    void read(NetworkSnapshot& snapshot) override;

private:
    struct Listed {
        std::string name;
        std::uint32_t index = 0;
        bool valid = false;
    };
    struct Known {
        std::string name;
        std::uint32_t index = 0;
        InterfaceKind kind = InterfaceKind::other;
    };

    InterfaceKind classify(const std::string& name, std::uint32_t index);
    bool readNumber(const std::string& name, const char* attribute, std::uint64_t& value,
                    bool hex = false);
    bool exists(const std::string& name, const char* entry);

    SystemRoot root_;
    std::string netPath_;
    DirectoryReader directory_;
    std::vector<Listed> listed_;
    std::size_t listedCount_ = 0;
    std::vector<Known> known_;
    std::string path_;
    std::string text_;
};

}  // namespace quillmere
