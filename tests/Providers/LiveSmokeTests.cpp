/*
 * Runs the Linux sources and providers against the running kernel, so most expectations are lower
 * bounds or relations between two readings rather than fixed figures. The usual pattern is to take
 * a baseline, cause CPU, disk or network activity, read again and compare. Cases that need root,
 * extra tools or a countable disk skip themselves when these are absent. Two tests start a copy of
 * this program in another namespace; an environment variable tells that copy to do the check
 * instead of the setup.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/BlockDevices.h"
#include "Platform/ProcFile.h"
#include "Platform/ProcessStat.h"
#include "Providers/CPUProvider.h"
#include "Providers/DiskProvider.h"
#include "Providers/LinuxDiskIOSource.h"
#include "Providers/LinuxInterfaceSource.h"
#include "Providers/LinuxProcessSource.h"
#include "Providers/MemoryProvider.h"
#include "Providers/NetworkProvider.h"
#include "Providers/ProcessControl.h"
#include "Providers/ProcessProvider.h"
#include "Providers/SelfUsageProvider.h"

namespace quillmere {
namespace {

// Sums the CPU time of all threads of the process, so work done on another thread also moves it
// forward.
double cpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Uses the monotonic clock, so setting the system time during a test cannot distort an elapsed
// time.
double wallSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Keeps this thread busy until the process has used `seconds` more CPU time.
void spin(double seconds) {
    const double until = cpuSeconds() + seconds;
    // Volatile keeps the compiler from removing the additions, whose result nobody reads.
    volatile std::uint64_t sink = 0;
    while (cpuSeconds() < until) {
        // The clock is read once per 10000 additions, so most of the time goes to the loop itself;
        // the wait may therefore run slightly past the limit.
        for (int i = 0; i < 10000; ++i) {
            sink = sink + static_cast<std::uint64_t>(i);
        }
    }
}

TEST(LiveSmokeTests, TheTestProcessIsListedWithItsPidNameAndStartTime) {
    const std::int32_t self = ::getpid();
    ProcessProvider provider(std::make_unique<LinuxProcessSource>(),
                             std::make_unique<LinuxProcessNameSource>(), ProcessListDemand::make());
    ProcessProvider::live();  // the live factory builds too
    auto demand = ProcessListDemand::make();
    ProcessProvider listing(std::make_unique<LinuxProcessSource>(),
                            std::make_unique<LinuxProcessNameSource>(), demand);
    // The claim is made on the same demand object the provider holds, and stays in a local so that
    // it is still alive when sample() runs. The test relies on it to get a listing besides the top
    // lists.
    auto claim = demand->claim();
    spin(0.02);
    const ProcessSample sample = listing.sample();
    ASSERT_TRUE(sample.listing.has_value());
    const auto& rows = sample.listing->rows;
    // Rows are matched by pid, since several processes can share a name.
    const auto row =
        std::find_if(rows.begin(), rows.end(), [&](const ProcessRow& r) { return r.pid == self; });
    ASSERT_NE(row, rows.end());
    // The kernel cuts names at 15 bytes; the listing gives the whole program name.
    const std::string program =
        std::filesystem::path(std::string(program_invocation_name)).filename();
    EXPECT_EQ(row->name, program);
    EXPECT_EQ(row->start, ProcessControl::startTime(self));
    // Started a moment ago, by the boot clock of stat field 22.
    const double age =
        static_cast<double>(ClockTicks::sinceBoot() - row->start) / ClockTicks::perSecond();
    EXPECT_GE(age, 0.0);
    EXPECT_LT(age, 600.0);
    EXPECT_GT(row->footprint, 0u);
    // The count may exceed the rows but must not fall below them.
    EXPECT_GE(sample.top.processCount, static_cast<int>(rows.size()));
    (void)provider;
}

TEST(LiveSmokeTests, ABusyThreadRaisesItsOwnCPUShare) {
    auto demand = ProcessListDemand::make();
    ProcessProvider provider(std::make_unique<LinuxProcessSource>(),
                             std::make_unique<LinuxProcessNameSource>(), demand);
    auto claim = demand->claim();
    CPUProvider cpu = CPUProvider::live();
    SelfUsageProvider selfUsage = SelfUsageProvider::live();
    // Both clocks start together, after the providers are built, so that the cost of building them
    // stays out of the share.
    const double cpu0 = cpuSeconds(), wall0 = wallSeconds();
    spin(0.3);
    // CPU seconds per wall second: 0.3 s of CPU over 0.4 s of wall time gives 0.75. It drops when
    // other processes compete for the processor, which is why the checks below compare with the
    // measured share and not with 1.
    const double share = (cpuSeconds() - cpu0) / (wallSeconds() - wall0);
    const ProcessSample sample = provider.sample();
    const auto& rows = sample.listing->rows;
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const ProcessRow& r) { return r.pid == ::getpid(); });
    ASSERT_NE(row, rows.end());
    // The kernel counts CPU time in clock ticks, so allow for their rounding.
    EXPECT_GT(row->cpu, share * 0.5);
    EXPECT_GT(sample.top.machineCPU, 0.0f);
    // Other busy processes on a loaded machine may outrank this one; it must
    // be in the top list whenever its share earns a place there.
    const auto top = sample.top.topCPU;
    // A place is certain when the list is not full, or when this process beats its last entry by
    // more than 1%. With a last entry of 0.50 the row needs more than 0.505; the margin leaves
    // near ties out of the check. The size test comes first, so back() is not called on an empty
    // list.
    const bool earnsAPlace = top.size() < static_cast<std::size_t>(ProcessProvider::topLimit) ||
                             row->cpu > top.back().cpu * 1.01f;
    if (earnsAPlace) {
        EXPECT_TRUE(std::any_of(top.begin(), top.end(),
                                [](const ProcessUsage& u) { return u.pid == ::getpid(); }));
    }
    EXPECT_GT(cpu.sample().total, 0.0f);
    EXPECT_GT(selfUsage.sample().cpu, static_cast<float>(share * 0.5));
}

TEST(LiveSmokeTests, MemTotalIsTheTotalOfMemoryUsage) {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kib = 0;
    // Reads the first word of each line and drops the rest until the key matches, which leaves the
    // stream just before the number. If the key is missing the stream fails, kib stays 0 and the
    // assertion below stops the test.
    while (meminfo >> key && key != "MemTotal:") {
        meminfo.ignore(1 << 20, '\n');
    }
    meminfo >> kib;
    ASSERT_GT(kib, 0u);
    const MemoryUsage usage = MemoryProvider::live().sample();
    // The kernel prints this figure in units of 1024 bytes, so it is scaled before the comparison
    // with bytes.
    EXPECT_EQ(usage.total, kib * 1024);
    EXPECT_EQ(usage.used + usage.cached + usage.free, usage.total);
}

TEST(LiveSmokeTests, AWrittenAndSyncedFileRaisesTheDiskWriteCounter) {
    // The file goes into the working directory, whose disk is therefore the one under test. The
    // pid keeps runs side by side from sharing a file.
    const std::string path =
        (std::filesystem::current_path() / ("quillmere-disk-" + std::to_string(::getpid())))
            .string();
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    struct stat info {};
    ::fstat(fd, &info);
    const SystemRoot& root = SystemRoot::live();
    // The device number of the open file is translated to the kernel's name for it, which is then
    // looked up in the media of each drive. The result is empty when the number belongs to no
    // block device.
    const auto device = BlockDevices::kernelName(root, major(info.st_dev), minor(info.st_dev));
    LinuxDiskIOSource source;
    DiskIOSnapshot before;
    source.read(before);
    // Returns a pointer into the snapshot passed in, so it is valid only while that snapshot lives
    // unchanged. Null means that the device has no name or that no drive lists it.
    const auto holding = [&](const DiskIOSnapshot& snapshot) -> const DriveCounters* {
        for (const auto& drive : snapshot.drives) {
            if (device &&
                std::find(drive.media.begin(), drive.media.end(), *device) != drive.media.end()) {
                return &drive;
            }
        }
        return nullptr;
    };
    const DriveCounters* drive = holding(before);
    if (drive == nullptr) {
        ::close(fd);
        ::unlink(path.c_str());
        GTEST_SKIP() << "the working directory is not on a disk the kernel counts ("
                     << (device ? *device : std::string("no block device")) << ")";
    }
    // Copied out as the baseline; the second reading goes into a snapshot of its own and leaves
    // this one untouched.
    const std::uint64_t written = drive->bytesWritten;
    const std::string block(1 << 20, 'q');
    // Writes 4 MiB in blocks of 1 MiB. The fsync after the loop pushes the data out of the page
    // cache; without it the second reading could come before the disk has counted the writes.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    }
    ::fsync(fd);
    ::close(fd);
    ::unlink(path.c_str());
    DiskIOSnapshot after;
    source.read(after);
    const DriveCounters* now = holding(after);
    ASSERT_NE(now, nullptr);
    // Three zero counters after a synced write mean that the disk keeps no statistics, so a
    // comparison would say nothing about the source.
    if (now->bytesWritten == 0 && now->writes == 0 && now->bytesRead == 0) {
        GTEST_SKIP() << "the disk " << now->name << " keeps no I/O counters (a virtual disk)";
    }
    // At least 4194304 bytes; it is a lower bound because other processes and the file system's
    // own metadata can write to the same disk.
    EXPECT_GE(now->bytesWritten - written, 4u << 20);

    DiskProvider disk = DiskProvider::live();
    const DiskSample sample = disk.sample();
    EXPECT_FALSE(sample.volumes.empty());
}

TEST(LiveSmokeTests, LoopbackTrafficRaisesTheLoopbackCounters) {
    LinuxInterfaceSource source;
    // Takes a fresh snapshot on each call. A missing interface is reported with ADD_FAILURE
    // because the fatal assertions need a function that returns void; the empty counters then let
    // the test go on.
    const auto loopback = [&]() -> InterfaceCounters {
        NetworkSnapshot snapshot;
        source.read(snapshot);
        for (const auto& i : snapshot.interfaces) {
            if (i.kind == InterfaceKind::loopback) {
                return i;
            }
        }
        ADD_FAILURE() << "no loopback interface";
        return {};
    };
    const InterfaceCounters before = loopback();
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at 0, so the kernel picks a free one. getsockname then writes it back into
    // the same address, which makes the socket its own destination in the loop below.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string datagram(8000, 'n');
    std::string received(8000, '\0');
    // Each datagram is received before the next is sent, so the queue of the socket does not fill
    // up. The payload comes to 64 × 8000 = 512000 bytes; headers and other loopback traffic can
    // only add to that.
    for (int i = 0; i < 64; ++i) {
        ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address),
                 sizeof address);
        ::recv(fd, received.data(), received.size(), 0);
    }
    ::close(fd);
    const InterfaceCounters after = loopback();
    EXPECT_GE(after.sentBytes - before.sentBytes, 64u * 8000);
    EXPECT_GE(after.receivedBytes - before.receivedBytes, 64u * 8000);

    NetworkProvider network = NetworkProvider::live();
    // The provider needs time between its baseline and the sample, since a rate over no elapsed
    // time is an error.
    spin(0.01);
    const NetworkRates rates = network.sample();
    EXPECT_TRUE(
        std::none_of(rates.interfaces.begin(), rates.interfaces.end(),
                     [](const InterfaceRate& r) { return r.kind == InterfaceKind::loopback; }));
}

// Two fresh network namespaces joined by a veth pair number both its ends 2,
// so inside either one the end's iflink is its own index. Its traffic is the
// namespace's way out and must be counted. The pair is made with iproute2 in
// namespaces of this test's own; without root, iproute2 or namespaces the
// test is skipped. The check itself runs inside one of them, in a copy of
// this program started by `ip netns exec`, which mounts that namespace's
// sysfs.
constexpr const char* insideFreshNamespace = "QUILLMERE_INSIDE_FRESH_NAMESPACE";

// Runs inside the fresh namespace. The provider is built before the traffic, so that its baseline
// lies ahead of the 500 datagrams and they show up in the sampled rate.
void checkTheUplinkFromInside() {
    NetworkProvider network = NetworkProvider::live();
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(9);
    ASSERT_EQ(::inet_pton(AF_INET, "10.88.0.2", &peer.sin_addr), 1);
    const std::string datagram(1000, 'v');
    // The results of sendto are not checked and nobody has to receive the data; it is enough that
    // some of it leaves through the interface and raises its sent counter.
    for (int i = 0; i < 500; ++i) {
        ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&peer),
                 sizeof peer);
    }
    ::close(fd);
    spin(0.01);
    const NetworkRates rates = network.sample();
    const auto uplink = std::find_if(rates.interfaces.begin(), rates.interfaces.end(),
                                     [](const InterfaceRate& r) { return r.name == "eth0"; });
    ASSERT_NE(uplink, rates.interfaces.end());
    EXPECT_EQ(uplink->kind, InterfaceKind::physical);
    EXPECT_GT(uplink->sentPerSecond, 0);
    // Equality shows that no other interface was added to the total, and that the uplink was not
    // added twice.
    EXPECT_EQ(rates.sentPerSecond, uplink->sentPerSecond)
        << "the machine's traffic is the uplink's";
}

TEST(LiveSmokeTests, AVethBetweenTwoFreshNamespacesIsTheirUplink) {
    // The copy started further down has this variable set and takes this branch. It must come
    // before the setup, or each copy would create namespaces and start another copy.
    if (std::getenv(insideFreshNamespace) != nullptr) {
        checkTheUplinkFromInside();
        return;
    }
    // The second condition only probes whether the tool can be run; its output is discarded and a
    // nonzero status means skip.
    if (::geteuid() != 0 || std::system("ip -V >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs root and iproute2";
    }
    // The pid in the names keeps this run from touching namespaces of another one.
    const std::string a = "qm-live-a-" + std::to_string(::getpid());
    const std::string b = "qm-live-b-" + std::to_string(::getpid());
    const auto run = [](const std::string& command) { return std::system(command.c_str()); };
    // The commands are joined by &&, so the status is 0 only if every step succeeded. Both ends
    // are created directly in their namespaces, each as the first interface made there, which
    // gives them equal indexes.
    const int made = run("ip netns add " + a + " && ip netns add " + b +
                         " && ip link add eth0 netns " + a + " type veth peer name eth0 netns " +
                         b + " && ip -n " + a + " addr add 10.88.0.1/24 dev eth0 && ip -n " + b +
                         " addr add 10.88.0.2/24 dev eth0 && ip -n " + a +
                         " link set eth0 up && ip -n " + b + " link set eth0 up 2>&1");
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    // readlink neither terminates nor shortens the buffer, so the string is cut to the length it
    // returned. A failure returns -1 and leaves an empty path.
    self.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    int inside = -1;
    if (made == 0) {
        // The assignment in front of the command puts the variable into the environment of the
        // copy. The filter limits the copy to this test, and its exit status is 0 when the check
        // passed.
        inside = run(std::string(insideFreshNamespace) + "=1 ip netns exec " + a + " '" + self +
                     "' --gtest_filter=LiveSmokeTests.AVethBetweenTwoFreshNamespacesIsTheirUplink");
    }
    // Runs after a failed setup as well, since one namespace may already exist. The semicolon lets
    // the second deletion go ahead when the first fails.
    run("ip netns del " + a + " 2>/dev/null; ip netns del " + b + " 2>/dev/null");
    // Skipping returns from the test, so it has to wait until the cleanup above is done.
    if (made != 0) {
        GTEST_SKIP() << "no network namespaces here";
    }
    EXPECT_EQ(inside, 0) << "the check inside the namespace failed; its output is above";
}

// Where /proc keeps processes from the app (hidepid, or a PID namespace of
// its own), their CPU is in the machine's total but in no row, and the table
// says so. Each case runs a copy of this program under `unshare` with its own
// /proc, as nobody where hidepid applies; without root or util-linux the test
// is skipped.
constexpr const char* expectedHiding = "QUILLMERE_EXPECT_HIDDEN_PROCESSES";

TEST(LiveSmokeTests, ProcessesThatProcKeepsFromTheAppAreNoticed) {
    // In a copy the variable carries the expected answer, "1" for hidden and "0" for readable, and
    // the single reading below is compared with it.
    if (const char* expected = std::getenv(expectedHiding)) {
        LinuxProcessSource source;
        ProcessTable table;
        source.read(table);
        EXPECT_EQ(table.hidesProcesses, std::string(expected) == "1");
        return;
    }
    if (::geteuid() != 0 || std::system("unshare --version >/dev/null 2>&1") != 0 ||
        std::system("setpriv --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs root, unshare and setpriv";
    }
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    self.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    // In double quotes, so that it also stands inside sh -c '...'.
    const std::string check =
        "\"" + self + "\" --gtest_filter=LiveSmokeTests.ProcessesThatProcKeepsFromTheAppAreNoticed";
    // Root may see every process in spite of hidepid, so the check gives up its user, its group
    // and its supplementary groups before it runs.
    const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    // The new /proc is mounted in a private mount namespace and so does not replace the one of the
    // host. The mount needs root, which is why setpriv comes after it, just before the copy is
    // started.
    const auto ownProc = [&](const std::string& options) {
        return "unshare --mount --propagation private sh -c 'mount -t proc -o " + options +
               " proc /proc && exec " + asNobody + check + "'";
    };
    // The first row is the control: it goes through the same mount and change of user with nothing
    // hidden. The last row stays root, because there the PID namespace does the hiding; --fork is
    // needed since only children of unshare enter that namespace.
    const struct {
        const char* name;
        std::string command;
        bool hidden;
    } cases[] = {
        {"every process readable", ownProc("hidepid=off"), false},
        {"hidepid=invisible", ownProc("hidepid=invisible"), true},
        {"hidepid=noaccess", ownProc("hidepid=noaccess"), true},
        {"a pid namespace of its own", "unshare --pid --fork --mount-proc " + check, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The variable is set in front of the whole command and is inherited through unshare, the
        // shell and setpriv down to the copy.
        const std::string full =
            std::string(expectedHiding) + "=" + (c.hidden ? "1" : "0") + " " + c.command;
        EXPECT_EQ(std::system(full.c_str()), 0) << full;
    }
}

}  // namespace
}  // namespace quillmere
