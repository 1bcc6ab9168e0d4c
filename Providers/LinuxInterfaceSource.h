#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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
//   kind                derived on every read, from sysfs:
//     loopback     type 772 or IFF_LOOPBACK
//     bridge       has bridge/
//     tunnel       tun/tap (tun_flags), or a point-to-point type: IP-in-IP,
//                  SIT, GRE, PPP, or "none" (WireGuard and other L3 tunnels)
//     peerToPeer   a Wi-Fi Direct interface (wireless, named p2p-...)
//     physical     backed by hardware (not under /devices/virtual/): wired,
//                  Wi-Fi, cellular. Also the namespace's own uplink: an
//                  Ethernet-type virtual interface (veth, macvlan) without a
//                  master, whose peer is not in this namespace, in a
//                  namespace that has no hardware-backed interface at all,
//                  which is a container's view of its way out. iflink is the
//                  peer's index in the peer's namespace: one that is no index
//                  here puts the peer elsewhere; one that is (the
//                  interface's own included, as in two fresh namespaces that
//                  both number their pair's ends 2) is settled by the
//                  kernel's word on the link's namespace (NetworkLinks), as
//                  is a device that names itself (a dummy, an ifb), which
//                  has no peer at all.
//     other        everything else: veth ends on a host (routed to a
//                  container or on a bridge), VLANs, bonds, dummies, ifb...
//                  Their traffic also passes a physical interface when it
//                  leaves the machine, and traffic between host and container
//                  never leaves it, so counting them would count twice or
//                  count what is no machine traffic.
//
// What an interface is made of (its type, its device, bridge, tun or wireless
// entries) is fixed for its life and read once per name and index. Whether it
// has a master, where its peer is and whether the namespace has a card change
// while it lives (Docker attaches the host end to its bridge only after the
// pair exists; a USB card comes and goes), so those are looked at every read:
// one small read and one stat for each virtual Ethernet interface, and one
// rtnetlink question for one whose peer's index is also an index here.
class LinuxInterfaceSource final : public NetworkSource {
public:
    // Whether the link of the interface with this index is in another
    // namespace; nothing when that cannot be told.
    using LinkElsewhere = std::function<std::optional<bool>(std::uint32_t index)>;

    // The live source asks rtnetlink; without `linkElsewhere` (a fixture
    // root) an iflink that is an index here counts as a peer here.
    explicit LinuxInterfaceSource(SystemRoot root = {}, LinkElsewhere linkElsewhere = {});
    static LinkElsewhere kernelLinks();

    void read(NetworkSnapshot& snapshot) override;

private:
    // The facts of an interface that do not change while it exists.
    enum class Makeup {
        loopback,
        bridge,
        tunnel,
        hardware,
        peerToPeer,
        virtualEthernet,  // the uplink of a container, or a host end: decided per read
        virtualOther,
    };
    struct Listed {
        std::string name;
        std::uint32_t index = 0;
        bool valid = false;
    };
    struct Known {
        std::string name;
        std::uint32_t index = 0;
        Makeup makeup = Makeup::virtualOther;
        std::uint64_t seen = 0;  // the read that last listed it
    };

    // Nothing when sysfs says too little (the interface is going away).
    std::optional<Makeup> makeup(const std::string& name);
    // The kind of every makeup but virtualEthernet, which depends on the namespace.
    static InterfaceKind kindOf(Makeup makeup);
    bool isUplink(const std::string& name, std::uint32_t index);
    bool readNumber(const std::string& name, const char* attribute, std::uint64_t& value,
                    bool hex = false);
    bool exists(const std::string& name, const char* entry);

    SystemRoot root_;
    LinkElsewhere linkElsewhere_;
    std::string netPath_;
    DirectoryReader directory_;
    std::vector<Listed> listed_;
    std::size_t listedCount_ = 0;
    std::vector<Known> known_;
    struct Row {
        std::optional<Makeup> makeup;
        std::size_t listed = 0;  // its place in listed_
    };
    std::vector<Row> rows_;  // of the snapshot's interfaces, in its order
    std::uint64_t reads_ = 0;
    std::string path_;
    std::string text_;
};

}  // namespace quillmere
