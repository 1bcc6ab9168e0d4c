/*
 * Checks how network interfaces are classified and how their byte counters become rates.
 * LinuxInterfaceSource reads a sysfs tree and gives each interface a kind, NetworkCalculator
 * compares two snapshots, and NetworkProvider keeps the previous snapshot between calls. The kind
 * decides whether bytes enter the machine's total, so much of the code is about counting traffic
 * once when it crosses several interfaces, above all veth pairs. Trees come from fixtures or are
 * built link by link, and the kernel's answer about where a link lies is passed in as a function.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "Core/MetricError.h"
#include "Core/MetricProvider.h"
#include "Providers/LinuxInterfaceSource.h"
#include "Providers/NetworkCalculator.h"
#include "Providers/NetworkProvider.h"
#include "ScriptedSource.h"
#include "TempTree.h"

namespace quillmere {

// Kinds by name in failure messages.
void PrintTo(InterfaceKind kind, std::ostream* out) {
    *out << rawValue(kind);
}

namespace {

static_assert(MetricProvider<NetworkProvider>);

TEST(InterfaceKindTests, FromBSDNames) {
    // The names carry different unit numbers, and what comes before the number decides the kind.
    // Unknown names and the empty name give "other" instead of an error.
    const std::pair<const char*, InterfaceKind> cases[] = {{"lo0", InterfaceKind::loopback},
                                                           {"en0", InterfaceKind::physical},
                                                           {"pdp_ip0", InterfaceKind::physical},
                                                           {"awdl0", InterfaceKind::peerToPeer},
                                                           {"llw0", InterfaceKind::peerToPeer},
                                                           {"utun3", InterfaceKind::tunnel},
                                                           {"ipsec0", InterfaceKind::tunnel},
                                                           {"ppp0", InterfaceKind::tunnel},
                                                           {"gif0", InterfaceKind::tunnel},
                                                           {"stf0", InterfaceKind::tunnel},
                                                           {"bridge100", InterfaceKind::bridge},
                                                           {"anpi0", InterfaceKind::other},
                                                           {"", InterfaceKind::other}};
    for (const auto& [name, kind] : cases) {
        EXPECT_EQ(interfaceKind(name), kind) << name;
    }
}

// The name follows from the index, 2 giving "if2", so that the tests can recognise interfaces in
// the result by name.
InterfaceCounters counters(std::uint32_t index, InterfaceKind kind, bool up, std::uint64_t rx,
                           std::uint64_t tx) {
    return {index, "if" + std::to_string(index), kind, up, rx, tx};
}

TEST(NetworkCalculatorTests, TotalsCountPhysicalAndPeerToPeerOnly) {
    // Times are in nanoseconds; the snapshots lie 2 s apart, so each rate is half of the byte
    // difference. Index 7 appears twice here, with 5000 and with 0: compared with the first entry
    // its received count of 1000 has gone backwards and gives 0, while the second entry would have
    // given 500.
    const NetworkSnapshot previous{1'000'000'000,
                                   {counters(1, InterfaceKind::loopback, true, 0, 0),
                                    counters(2, InterfaceKind::physical, true, 1000, 1000),
                                    counters(3, InterfaceKind::peerToPeer, true, 0, 0),
                                    counters(4, InterfaceKind::tunnel, true, 0, 0),
                                    counters(5, InterfaceKind::physical, false, 0, 0),
                                    counters(6, InterfaceKind::bridge, true, 0, 0),
                                    counters(7, InterfaceKind::physical, true, 5000, 5000),
                                    counters(7, InterfaceKind::physical, true, 0, 0)}};
    // Index 8 is new in this snapshot. With no earlier counters its 9999 bytes cannot be turned
    // into a rate, so it adds nothing to the totals.
    const NetworkSnapshot current{3'000'000'000,
                                  {counters(1, InterfaceKind::loopback, true, 100, 100),
                                   counters(2, InterfaceKind::physical, true, 3000, 2000),
                                   counters(3, InterfaceKind::peerToPeer, true, 200, 0),
                                   counters(4, InterfaceKind::tunnel, true, 400, 400),
                                   counters(5, InterfaceKind::physical, false, 600, 0),
                                   counters(6, InterfaceKind::bridge, true, 800, 0),
                                   counters(7, InterfaceKind::physical, true, 1000, 6000),
                                   counters(8, InterfaceKind::physical, true, 9999, 9999)}};
    const NetworkRates rates = NetworkCalculator::rates(previous, current);
    // if2 1000 + if3 100 + down if5 300 + if7 0 (went backwards against the first if7)
    EXPECT_DOUBLE_EQ(rates.receivedPerSecond, 1000 + 100 + 300);
    // if2 and if7 each sent 1000 bytes more in 2 s. The tunnel's 400 bytes are left out of the
    // total.
    EXPECT_DOUBLE_EQ(rates.sentPerSecond, 500 + 500);
    std::vector<std::string> listed;
    for (const auto& r : rates.interfaces) {
        listed.push_back(r.name);
        EXPECT_TRUE(r.isUp);
    }
    // loopback, the down interface and the new one are not listed
    EXPECT_EQ(listed, (std::vector<std::string>{"if2", "if3", "if4", "if6", "if7"}));
    // Position 2 is if4, the tunnel: 400 bytes in 2 s. It is listed with its own rate although the
    // totals leave it out.
    EXPECT_DOUBLE_EQ(rates.interfaces[2].receivedPerSecond, 200);
}

TEST(NetworkCalculatorTests, NotReadyWithoutElapsedTime) {
    // Comparing a snapshot with itself gives an elapsed time of zero, by which no difference can
    // be divided.
    const NetworkSnapshot a{10, {}};
    EXPECT_THROW(NetworkCalculator::rates(a, a), MetricError);
}

// Reads one fixture machine and returns its interfaces by name. The map sorts by name, so the
// order the source delivers is checked here, before it is lost.
std::map<std::string, InterfaceCounters> readFixture(const char* machine) {
    LinuxInterfaceSource source(SystemRoot(std::string(QUILLMERE_SYSTEM_FIXTURES "/") + machine));
    NetworkSnapshot snapshot;
    source.read(snapshot);
    std::map<std::string, InterfaceCounters> byName;
    std::uint32_t lastIndex = 0;
    for (const auto& i : snapshot.interfaces) {
        // The comparison is strict and starts from 0, so it also rejects an index of 0 and two
        // interfaces with the same index.
        EXPECT_GT(i.index, lastIndex) << "interfaces are in index order";
        lastIndex = i.index;
        byName[i.name] = i;
    }
    return byName;
}

TEST(LinuxInterfaceSourceTests, LaptopKindsFromSysfs) {
    const auto interfaces = readFixture("laptop");
    const std::pair<const char*, InterfaceKind> kinds[] = {
        {"lo", InterfaceKind::loopback},       {"enp3s0", InterfaceKind::physical},
        {"wlp2s0", InterfaceKind::physical},   {"p2p-wlp2s0-0", InterfaceKind::peerToPeer},
        {"docker0", InterfaceKind::bridge},    {"veth12ab", InterfaceKind::other},
        {"tun0", InterfaceKind::tunnel},       {"wg0", InterfaceKind::tunnel},
        {"enx001122", InterfaceKind::physical}};
    // The size is compared as well, because the loop below would not notice an extra interface.
    EXPECT_EQ(interfaces.size(), std::size(kinds));  // bonding_masters is no interface
    for (const auto& [name, kind] : kinds) {
        ASSERT_TRUE(interfaces.count(name)) << name;
        EXPECT_EQ(interfaces.at(name).kind, kind) << name;
    }
    EXPECT_EQ(interfaces.at("wlp2s0").receivedBytes, 9000000u);
    EXPECT_EQ(interfaces.at("wlp2s0").sentBytes, 800000u);
    EXPECT_TRUE(interfaces.at("wlp2s0").isUp);
    // The source still delivers an interface that is down; leaving it out of the list is up to the
    // calculator.
    EXPECT_FALSE(interfaces.at("enx001122").isUp);
}

TEST(LinuxInterfaceSourceTests, ServerBondsVlansAndWideIndexes) {
    const auto interfaces = readFixture("server");
    EXPECT_EQ(interfaces.at("eno1").kind, InterfaceKind::physical);
    EXPECT_EQ(interfaces.at("eno2").kind, InterfaceKind::physical);
    // The bond and the VLAN on it are "other", so their bytes are not added to those of the cards
    // eno1 and eno2 in the totals.
    EXPECT_EQ(interfaces.at("bond0").kind, InterfaceKind::other);
    EXPECT_EQ(interfaces.at("bond0.100").kind, InterfaceKind::other);
    EXPECT_EQ(interfaces.at("veth1a").kind, InterfaceKind::other);
    EXPECT_EQ(interfaces.at("ib0").kind, InterfaceKind::physical);
    // An index above 65535 must survive whole; cut to 16 bits, 70000 would become 4464.
    EXPECT_EQ(interfaces.at("ib0").index, 70000u);
    // This counter is far beyond what 32 bits can hold.
    EXPECT_EQ(interfaces.at("eno1").receivedBytes, 1'000'000'000'000u);
}

TEST(LinuxInterfaceSourceTests, AContainersUplinkCountsAsPhysical) {
    const auto interfaces = readFixture("container");
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(interfaces.at("eth0").kind, InterfaceKind::physical);
    EXPECT_EQ(interfaces.at("lo").kind, InterfaceKind::loopback);
}

// A /sys/class/net of one namespace, built interface by interface.
class NetTree {
public:
    // A network card: its device lives on a bus, not under /devices/virtual.
    void hardware(const std::string& name, int index) {
        // The card gets its own index as its link, so that nothing in iflink points to another
        // interface.
        add("../../devices/pci0000:00/0000:00:1f." + std::to_string(index) + "/net/" + name, name,
            index, index);
    }
    // One end of a veth pair (or any Ethernet-type virtual link) whose peer
    // has the index `peer`, here or in another namespace.
    void veth(const std::string& name, int index, int peer) {
        add("../../devices/virtual/net/" + name, name, index, peer);
    }
    void bridge(const std::string& name, int index) {
        // A bridge starts out as a virtual link that names itself; the "bridge" directory added
        // next is what sets it apart.
        veth(name, index, index);
        tree.directory(device(name) + "/bridge");
    }
    // The interface must have been added before, since looking up an unknown device throws. The
    // master is only written as a link target and is not checked.
    void enslave(const std::string& name, const std::string& master) {
        tree.link(device(name) + "/master", "../" + master);
    }
    void remove(const std::string& name) {
        // Removes just the entry in the class directory, the place where interfaces are listed;
        // the device directory behind it stays.
        std::filesystem::remove(tree.root() + "/sys/class/net/" + name);
    }

    // Reads through the same source object on every call, so a test can change the tree between
    // two calls and see whether the kinds follow.
    std::map<std::string, InterfaceKind> kinds() {
        NetworkSnapshot snapshot;
        source.read(snapshot);
        std::map<std::string, InterfaceKind> byName;
        for (const auto& i : snapshot.interfaces) {
            byName[i.name] = i.kind;
        }
        return byName;
    }

private:
    void add(const std::string& target, const std::string& name, int index, int peer) {
        // Turns the relative link target into a path within the tree:
        // "../../devices/virtual/net/eth0" becomes "/sys/devices/virtual/net/eth0".
        devices[name] = "/sys/" + target.substr(std::string("../../").size());
        const std::string dir = device(name);
        tree.write(dir + "/ifindex", std::to_string(index) + "\n");
        tree.write(dir + "/iflink", std::to_string(peer) + "\n");
        tree.write(dir + "/type", "1\n");
        tree.write(dir + "/flags", "0x1003\n");
        tree.write(dir + "/statistics/rx_bytes", "100\n");
        tree.write(dir + "/statistics/tx_bytes", "100\n");
        // The files are written through the device path, and the link in the class directory then
        // makes the interface visible.
        tree.link("/sys/class/net/" + name, target);
    }
    std::string device(const std::string& name) { return devices.at(name); }

    // Must stay declared before the source, whose initializer uses the root of this tree; members
    // are built in the order of declaration.
    testing::TempTree tree;
    std::map<std::string, std::string> devices;

public:
    // What the kernel says of an index: whether its link is in another
    // namespace; unknown for indexes not given.
    std::map<std::uint32_t, bool> kernel;
    // The function keeps a pointer to this object and looks into the map at the time of the call,
    // so answers can be set after construction. For the same reason a NetTree must not be copied
    // or moved.
    LinuxInterfaceSource source{
        SystemRoot(tree.root()), [this](std::uint32_t index) {
            const auto found = kernel.find(index);
            return found == kernel.end() ? std::nullopt : std::optional<bool>(found->second);
        }};
};

using Kinds = std::map<std::string, InterfaceKind>;
constexpr auto physical = InterfaceKind::physical;
constexpr auto other = InterfaceKind::other;

// Two fresh namespaces joined by a veth pair, as read inside one of them
// (tests/fixtures/fresh-namespaces, copied from such a namespace): both ends
// are the first interface of their namespace, so eth0's iflink is 2, its own
// index. ifb0 names itself too, having no peer at all; sysfs shows both
// alike, and only the kernel's word on where the link is tells them apart.
TEST(LinuxInterfaceSourceTests, AVethWhosePeerHasItsOwnIndexInAnotherNamespaceCounts) {
    // at() throws for an index that is not in this table, so the source may ask about 2 and 3 but
    // not about the loopback interface.
    const std::map<std::uint32_t, std::optional<bool>> kernel = {{2, true}, {3, false}};
    const struct {
        const char* name;
        LinuxInterfaceSource::LinkElsewhere linkElsewhere;
        Kinds expected;
    } cases[] = {
        {"the kernel says where each link is",
         [&](std::uint32_t index) { return kernel.at(index); },
         Kinds{{"lo", InterfaceKind::loopback}, {"eth0", physical}, {"ifb0", other}}},
        {"the kernel cannot be asked: nothing is counted on a guess",
         [](std::uint32_t) { return std::optional<bool>(); },
         Kinds{{"lo", InterfaceKind::loopback}, {"eth0", other}, {"ifb0", other}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinuxInterfaceSource source(
            SystemRoot(std::string(QUILLMERE_SYSTEM_FIXTURES "/") + "fresh-namespaces"),
            c.linkElsewhere);
        NetworkSnapshot snapshot;
        source.read(snapshot);
        Kinds kinds;
        for (const auto& i : snapshot.interfaces) {
            kinds[i.name] = i.kind;
        }
        EXPECT_EQ(kinds, c.expected);
        // Position 1 is eth0, second in index order. Its counters are delivered in both cases;
        // only the kind depends on the kernel's answer.
        EXPECT_EQ(snapshot.interfaces.at(1).sentBytes, 5211048u);
    }
}

// A veth end counts as the machine's traffic only when it is this namespace's
// own way out: a container's uplink. On a host, traffic to and from a
// container crosses a veth end and, when it leaves the machine, a card too.
TEST(LinuxInterfaceSourceTests, AVethCountsOnlyAsTheNamespacesOwnUplink) {
    // Where a case leaves the kernel map empty, the answer for each index is "unknown" and the
    // tree alone has to decide. An iflink that belongs to no interface of the tree then means that
    // the peer is elsewhere.
    const struct {
        const char* name;
        void (*build)(NetTree&);
        Kinds expected;
    } cases[] = {
        {"a container whose veth is its only way out", [](NetTree& t) { t.veth("eth0", 27, 28); },
         Kinds{{"eth0", physical}}},
        {"a container with two networks",
         [](NetTree& t) {
             t.veth("eth0", 27, 28);
             t.veth("eth1", 29, 30);
         },
         Kinds{{"eth0", physical}, {"eth1", physical}}},
        {"a host routing to a container through a veth without a bridge",
         [](NetTree& t) {
             // The peer index 4 is not in this tree, just as for a container's uplink; it is the
             // card beside it that makes the veth "other".
             t.hardware("eno1", 2);
             t.veth("cali12ab", 7, 4);
         },
         Kinds{{"eno1", physical}, {"cali12ab", other}}},
        {"a host with both ends of a pair",
         [](NetTree& t) {
             t.veth("vethA", 5, 6);
             t.veth("vethB", 6, 5);
             // The two links name each other and the kernel confirms that both peers are here, so
             // neither end leads out.
             t.kernel = {{5, false}, {6, false}};
         },
         Kinds{{"vethA", other}, {"vethB", other}}},
        {"a container whose peers' indexes happen to be its own interfaces'",
         [](NetTree& t) {
             // The indexes cross just as in the previous case. Only the kernel's answer, true for
             // both, shows that the peers lie in other namespaces.
             t.veth("eth0", 2, 3);
             t.veth("eth1", 3, 2);
             t.kernel = {{2, true}, {3, true}};
         },
         Kinds{{"eth0", physical}, {"eth1", physical}}},
        {"a container's veth beside a dummy, both numbered as their links",
         [](NetTree& t) {
             // Both interfaces name their own index and look alike in the tree, so the kernel's
             // answers alone separate the uplink from the dummy.
             t.veth("eth0", 2, 2);
             t.veth("dummy0", 3, 3);
             t.kernel = {{2, true}, {3, false}};
         },
         Kinds{{"eth0", physical}, {"dummy0", other}}},
        {"a veth on a bridge in a namespace without a card",
         [](NetTree& t) {
             // The peer index 90 lies elsewhere and there is no card, yet belonging to a bridge is
             // enough to make the veth "other".
             t.bridge("br0", 3);
             t.veth("veth0", 4, 90);
             t.enslave("veth0", "br0");
         },
         Kinds{{"br0", InterfaceKind::bridge}, {"veth0", other}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a tree of its own, so no interface or kernel answer carries over to the
        // next one.
        NetTree tree;
        c.build(tree);
        EXPECT_EQ(tree.kinds(), c.expected);
    }
}

// Docker makes the pair, moves one end away and only then attaches the other
// to its bridge; a card can be plugged in at any time. The kind follows.
TEST(LinuxInterfaceSourceTests, KindsFollowChangesBetweenReads) {
    {
        SCOPED_TRACE("a veth enslaved to a bridge after the first read");
        NetTree tree;
        tree.bridge("docker0", 3);
        // With its peer 90 elsewhere and no master yet, the veth counts as an uplink at first; the
        // unconnected bridge beside it does not change that.
        tree.veth("veth0", 4, 90);
        EXPECT_EQ(tree.kinds().at("veth0"), physical);
        tree.enslave("veth0", "docker0");
        EXPECT_EQ(tree.kinds().at("veth0"), other);
    }
    {
        SCOPED_TRACE("a card plugged in beside a routed veth, then removed");
        NetTree tree;
        tree.veth("veth0", 4, 90);
        EXPECT_EQ(tree.kinds().at("veth0"), physical);
        // The card takes over as the way out and the veth becomes "other". Once the card is
        // removed the veth must count again, so the source may not hold on to an earlier kind.
        tree.hardware("enx0011", 9);
        EXPECT_EQ(tree.kinds(), (Kinds{{"veth0", other}, {"enx0011", physical}}));
        tree.remove("enx0011");
        EXPECT_EQ(tree.kinds(), (Kinds{{"veth0", physical}}));
    }
    {
        SCOPED_TRACE("the peer arrives in this namespace");
        NetTree tree;
        tree.veth("vethA", 5, 6);
        EXPECT_EQ(tree.kinds().at("vethA"), physical);
        // Now index 6 exists here and points back to 5. The kernel map is empty, and with the pair
        // complete in the tree both ends become "other".
        tree.veth("vethB", 6, 5);
        EXPECT_EQ(tree.kinds(), (Kinds{{"vethA", other}, {"vethB", other}}));
    }
}

TEST(LinuxInterfaceSourceTests, InterfacesThatVanishOrHoldOddTextAreSkipped) {
    testing::TempTree tree;
    // Writes the index text to iflink as well, so each interface names itself. A null rx leaves
    // out both statistics files, like an interface that disappears while it is being read.
    const auto iface = [&](const std::string& name, const char* index, const char* rx) {
        tree.write("/sys/devices/virtual/net/" + name + "/ifindex", index);
        tree.write("/sys/devices/virtual/net/" + name + "/flags", "0x1003\n");
        tree.write("/sys/devices/virtual/net/" + name + "/type", "1\n");
        tree.write("/sys/devices/virtual/net/" + name + "/iflink", index);
        if (rx) {
            tree.write("/sys/devices/virtual/net/" + name + "/statistics/rx_bytes", rx);
            tree.write("/sys/devices/virtual/net/" + name + "/statistics/tx_bytes", "7\n");
        }
        tree.link("/sys/class/net/" + name, "../../devices/virtual/net/" + name);
    };
    iface("good", "3\n", "10\n");
    // These three are dropped: "gone" has no counters, the index "x5" is not a number, and "12ab"
    // is rejected as a whole instead of being read as 12.
    iface("gone", "4\n", nullptr);
    iface("odd", "x5\n", "10\n");
    iface("cut", "6\n", "12ab");
    // An odd name is no reason to skip an interface. The byte 0xff is not valid UTF-8 and comes
    // back as the replacement character U+FFFD, whose encoding is EF BF BD.
    iface("bad\xff", "7\n", "1\n");
    LinuxInterfaceSource source(SystemRoot(tree.root()));
    NetworkSnapshot snapshot;
    source.read(snapshot);
    ASSERT_EQ(snapshot.interfaces.size(), 2u);
    EXPECT_EQ(snapshot.interfaces[0].name, "good");
    EXPECT_EQ(snapshot.interfaces[1].name, "bad\xEF\xBF\xBD");
}

TEST(LinuxInterfaceSourceTests, NoInterfaceDirectoryIsUnavailable) {
    LinuxInterfaceSource source(SystemRoot("/nonexistent-root"));
    NetworkSnapshot snapshot;
    try {
        source.read(snapshot);
        FAIL();
    } catch (const MetricError& error) {
        // The message gives the path without the root in front, followed by the error number,
        // which is 2 (ENOENT) for a missing directory.
        EXPECT_EQ(error.reason(), "/sys/class/net could not be read (2)");
    }
}

class FakeNetwork : public NetworkSource {
public:
    explicit FakeNetwork(std::shared_ptr<testing::Script<NetworkSnapshot>> s)
        : script(std::move(s)) {}
    void read(NetworkSnapshot& out) override { out = script->next(); }
    std::shared_ptr<testing::Script<NetworkSnapshot>> script;
};

TEST(NetworkProviderTests, BaselineFailuresAndGaps) {
    auto script = std::make_shared<testing::Script<NetworkSnapshot>>();
    // Six reads serve five sample() calls, because the provider already reads once when it is
    // built. That read takes the first failure, so construction must swallow it and leave the
    // provider without a baseline.
    script->fail(MetricError::unavailable("/sys/class/net could not be read (2)"))
        .then({1'000'000'000, {counters(2, InterfaceKind::physical, true, 0, 0)}})
        .fail(MetricError::unavailable("/sys/class/net could not be read (2)"))
        .then({3'000'000'000, {counters(2, InterfaceKind::physical, true, 4000, 0)}})
        .then({3'000'000'000, {counters(2, InterfaceKind::physical, true, 5000, 0)}})
        .then({4'000'000'000, {counters(2, InterfaceKind::physical, true, 6000, 0)}});
    NetworkProvider provider(std::make_unique<FakeNetwork>(script));
    // Separates "not ready" from "unavailable", which is the same exception type and would also
    // satisfy EXPECT_THROW.
    const auto expectNotReady = [&] {
        try {
            provider.sample();
            ADD_FAILURE();
        } catch (const MetricError& error) {
            EXPECT_TRUE(error.isNotReady());
        }
    };
    expectNotReady();                              // first successful read is the baseline
    EXPECT_THROW(provider.sample(), MetricError);  // failure passes through
    // The failed read left the baseline at 1 s in place, so 4000 bytes are spread over 2 s.
    EXPECT_DOUBLE_EQ(provider.sample().receivedPerSecond, 2000);  // over the whole gap
    expectNotReady();                                             // the clock did not advance
    // 6000 − 5000 bytes in 1 s. Had the baseline stayed at the 4000 of the read before, the result
    // would be 2000.
    EXPECT_DOUBLE_EQ(provider.sample().receivedPerSecond,
                     1000);  // the stalled read became the baseline
}

}  // namespace
}  // namespace quillmere
