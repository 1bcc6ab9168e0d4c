/*
 * Turns the entries of /sys/class/net into byte counters and a kind for each interface that can be
 * read. A read lists and sorts the names, then makes two passes: the first fills the snapshot and,
 * in step with it, rows_; the second sets the kinds, because a virtual Ethernet interface can only
 * be judged once all the others are known. What an interface is made of is kept in known_ between
 * reads. The helpers share one path and one text buffer, so reads on one object must not overlap.
 */
#include "Providers/LinuxInterfaceSource.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "Core/MetricError.h"
#include "Core/MonotonicClock.h"
#include "Platform/DecimalText.h"
#include "Platform/NetworkLinks.h"
#include "Platform/ProcFile.h"
#include "Platform/ProcText.h"
#include "Platform/Utf8.h"

namespace quillmere {

namespace {

constexpr std::uint64_t flagUp = 0x1;
constexpr std::uint64_t flagLoopback = 0x8;

constexpr std::uint64_t typeEther = 1;
constexpr std::uint64_t typeLoopback = 772;

bool isTunnelType(std::uint64_t type) {
    switch (type) {
        case 512:    // PPP
        case 768:    // IP-in-IP
        case 769:    // IPv6-in-IPv6
        case 776:    // SIT
        case 778:    // GRE
        case 823:    // IPv6 GRE
        case 65534:  // none: WireGuard, tun
            return true;
        default:
            return false;
    }
}

}  // namespace

LinuxInterfaceSource::LinuxInterfaceSource(SystemRoot root, LinkElsewhere linkElsewhere)
    : root_(std::move(root)),
      linkElsewhere_(std::move(linkElsewhere)),
      netPath_(root_.path("/sys/class/net")) {}

LinuxInterfaceSource::LinkElsewhere LinuxInterfaceSource::kernelLinks() {
    return &NetworkLinks::linkInAnotherNamespace;
}

// On failure `value` keeps what the caller put there; makeup() relies on this when it ignores the
// result for flags and goes on with 0.
bool LinuxInterfaceSource::readNumber(const std::string& name, const char* attribute,
                                      std::uint64_t& value, bool hex) {
    path_.assign(netPath_).append("/").append(name).append("/").append(attribute);
    if (ProcFile::read(path_, text_, 256) != 0) {
        return false;
    }
    const std::string_view text = ProcText::trim(text_);
    const auto parsed = hex ? ProcText::parseHex(text) : DecimalText::parseUnsigned(text);
    if (!parsed) {
        return false;
    }
    value = *parsed;
    return true;
}

bool LinuxInterfaceSource::exists(const std::string& name, const char* entry) {
    path_.assign(netPath_).append("/").append(name).append("/").append(entry);
    return ProcFile::exists(path_.c_str());
}

// The first match wins, so the order of the tests matters: the specific entries are looked for
// before the device link, which only tells hardware from virtual.
std::optional<LinuxInterfaceSource::Makeup> LinuxInterfaceSource::makeup(const std::string& name) {
    std::uint64_t type = 0, flags = 0;
    const bool haveType = readNumber(name, "type", type);
    readNumber(name, "flags", flags, true);
    if ((haveType && type == typeLoopback) || (flags & flagLoopback)) {
        return Makeup::loopback;
    }
    if (exists(name, "bridge")) {
        return Makeup::bridge;
    }
    // A tap device reports the Ethernet type, so its tun_flags entry is what keeps it from being
    // taken for a virtual Ethernet interface further down.
    if (exists(name, "tun_flags") || (haveType && isTunnelType(type))) {
        return Makeup::tunnel;
    }
    path_.assign(netPath_).append("/").append(name);
    std::string target;
    if (ProcFile::readLink(path_.c_str(), target) != 0) {
        return std::nullopt;
    }
    // The class entry is a link into the device tree, and its target is only searched as text,
    // never opened. The p2p- prefix counts only together with a wireless entry: a wired card of
    // that name stays hardware.
    if (target.find("/devices/virtual/") == std::string::npos) {
        const bool wireless = exists(name, "wireless") || exists(name, "phy80211");
        return wireless && name.rfind("p2p-", 0) == 0 ? Makeup::peerToPeer : Makeup::hardware;
    }
    return haveType && type == typeEther ? Makeup::virtualEthernet : Makeup::virtualOther;
}

InterfaceKind LinuxInterfaceSource::kindOf(Makeup makeup) {
    switch (makeup) {
        case Makeup::loopback:
            return InterfaceKind::loopback;
        case Makeup::bridge:
            return InterfaceKind::bridge;
        case Makeup::tunnel:
            return InterfaceKind::tunnel;
        case Makeup::hardware:
            return InterfaceKind::physical;
        case Makeup::peerToPeer:
            return InterfaceKind::peerToPeer;
        case Makeup::virtualEthernet:
        case Makeup::virtualOther:
            break;
    }
    return InterfaceKind::other;
}

// Needs listed_ filled with this read's indexes. With indexes 1 and 2 listed, an iflink of 7 makes
// an uplink at once, while an iflink of 2 is left to linkElsewhere_.
bool LinuxInterfaceSource::isUplink(const std::string& name, std::uint32_t index) {
    std::uint64_t link = 0;
    if (exists(name, "master") || !readNumber(name, "iflink", link)) {
        return false;
    }
    // The peer's index is counted in the peer's namespace, so one that is no
    // index here puts the peer elsewhere. One that is here may be the peer,
    // a coincidence (two fresh namespaces both number their pair's ends 2),
    // or the interface itself when it has no peer at all (a dummy, an ifb):
    // only the kernel can tell those apart.
    const bool indexHere =
        std::any_of(listed_.begin(), listed_.begin() + listedCount_,
                    [&](const Listed& other) { return other.valid && other.index == link; });
    if (!indexHere) {
        return true;
    }
    // Without a callback, or when it cannot tell, the answer is no and the interface ends up as
    // other.
    return linkElsewhere_ && linkElsewhere_(index).value_or(false);
}

void LinuxInterfaceSource::read(NetworkSnapshot& snapshot) {
    listedCount_ = 0;
    const int error = directory_.forEach(
        netPath_.c_str(), [&](std::string_view name, DirectoryReader::EntryType type) {
            // bonding_masters is a plain file beside the interface links.
            if (name.empty() || name[0] == '.' || type == DirectoryReader::EntryType::regular) {
                return;
            }
            // Slots are reused from read to read to keep their string storage, so entries past
            // listedCount_ are leftovers and the vector's own size must not be used as the count.
            if (listed_.size() <= listedCount_) {
                listed_.emplace_back();
            }
            Listed& entry = listed_[listedCount_++];
            entry.name.assign(name);
            entry.valid = false;
        });
    // A listing that broke off after some names is still used; one that ended without error and
    // found nothing gives an empty snapshot.
    if (error != 0 && listedCount_ == 0) {
        throw MetricError::unavailable(fmt::format("/sys/class/net could not be read ({})", error));
    }
    for (std::size_t i = 0; i < listedCount_; ++i) {
        std::uint64_t index = 0;
        Listed& entry = listed_[i];
        // The range is checked before the cast below, which would otherwise cut a larger number
        // down to some other interface's index.
        entry.valid = readNumber(entry.name, "ifindex", index) && index <= UINT32_MAX;
        entry.index = static_cast<std::uint32_t>(index);
    }
    // Entries without a usable index go last. Positions are final from here on, which rows_
    // depends on when it stores them.
    std::sort(listed_.begin(), listed_.begin() + listedCount_,
              [](const Listed& a, const Listed& b) {
                  return a.valid != b.valid ? a.valid : a.index < b.index;
              });

    ++reads_;
    snapshot.timestamp = MonotonicClock::now();
    std::size_t used = 0;
    bool hasHardware = false;
    for (std::size_t i = 0; i < listedCount_; ++i) {
        const Listed& entry = listed_[i];
        if (!entry.valid) {
            continue;
        }
        // Name and index must both match, so a renamed interface, or a new one that took over an
        // old index, is classified again.
        auto known = std::find_if(known_.begin(), known_.end(), [&](const Known& k) {
            return k.index == entry.index && k.name == entry.name;
        });
        std::optional<Makeup> makeup;
        if (known != known_.end()) {
            // Marked before the counters are read, so a failed counter read does not cost the
            // interface its cached makeup. A makeup that could not be determined is not cached and
            // is tried again on the next read.
            known->seen = reads_;
            makeup = known->makeup;
        } else if ((makeup = this->makeup(entry.name))) {
            known_.push_back({entry.name, entry.index, *makeup, reads_});
        }
        std::uint64_t flags = 0, received = 0, sent = 0;
        if (!readNumber(entry.name, "flags", flags, true) ||
            !readNumber(entry.name, "statistics/rx_bytes", received) ||
            !readNumber(entry.name, "statistics/tx_bytes", sent)) {
            continue;  // gone or unreadable between listing and reading
        }
        // Rows the caller passes in are overwritten in place and grown only when needed; the
        // resize after the loop drops those left from a longer list.
        if (snapshot.interfaces.size() <= used) {
            snapshot.interfaces.emplace_back();
        }
        if (rows_.size() <= used) {
            rows_.emplace_back();
        }
        rows_[used] = {makeup, i};
        InterfaceCounters& out = snapshot.interfaces[used];
        out.index = entry.index;
        if (Utf8::isValid(entry.name)) {
            out.name.assign(entry.name);
        } else {
            Utf8::repair(entry.name, out.name);
        }
        // A card that is down still counts as hardware, but one whose counters could not be read
        // does not.
        hasHardware = hasHardware || makeup == Makeup::hardware;
        out.isUp = (flags & flagUp) != 0;
        out.receivedBytes = received;
        out.sentBytes = sent;
        ++used;
    }
    snapshot.interfaces.resize(used);

    // The kinds, once the whole namespace is known.
    for (std::size_t i = 0; i < used; ++i) {
        InterfaceCounters& out = snapshot.interfaces[i];
        const Row& row = rows_[i];
        if (!row.makeup) {
            out.kind = interfaceKind(out.name);  // sysfs said too little: the name is all there is
            continue;
        }
        if (*row.makeup == Makeup::virtualEthernet) {
            // The name comes from listed_ because out.name may have been repaired and would then
            // no longer match the sysfs path. With hardware present the test stops before any
            // further file or kernel query.
            const bool uplink = !hasHardware && isUplink(listed_[row.listed].name, out.index);
            out.kind = uplink ? InterfaceKind::physical : InterfaceKind::other;
        } else {
            out.kind = kindOf(*row.makeup);
        }
    }

    // Forget interfaces that are gone, so a reused name or index is classified anew.
    known_.erase(std::remove_if(known_.begin(), known_.end(),
                                [&](const Known& k) { return k.seen != reads_; }),
                 known_.end());
}

}  // namespace quillmere
