// `make run`, `make install` and `make uninstall` as a person runs them: the
// packages each asks for, what a new build tree is configured with, and
// `sudo make install` in a checkout that belongs to a user, which must build
// as that user and leave nothing in the build tree that belongs to root. The
// Makefile and the scripts are the real ones, copied into a scratch checkout;
// cmake, ctest and scripts/install-deps are stand-ins that record who ran
// them with which arguments, and write into the build tree where the real
// ones do; cmake --install runs, with the real cmake, an install script of
// the form cmake generates, which writes its manifest into the build tree.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmere {
namespace {

namespace fs = std::filesystem;

const fs::path sourceDir = QUILLMERE_SOURCE_DIR;

// A user id with no account, who owns the scratch checkout in the tests of
// `sudo make install`.
constexpr uid_t checkoutOwner = 4242;

struct Ran {
    int status = -1;
    std::string output;
};

Ran shell(const std::string& command) {
    Ran ran;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return ran;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        ran.output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text, fs::perms perms) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
    fs::permissions(path, perms);
}

// Every file, folder and link under `folder`, by its path there, sorted.
std::vector<std::string> tree(const fs::path& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        paths.push_back(entry.path().lexically_relative(folder).string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> installDeps(const std::string& arguments) {
    const Ran ran = shell(quoted(sourceDir / "scripts/install-deps") + " --print " + arguments);
    EXPECT_EQ(ran.status, 0) << ran.output;
    return lines(ran.output);
}

bool has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(InstallDepsTests, TheAppsPackagesLeaveOutWhatOnlyTheTestsNeed) {
    const auto app = installDeps("");
    const auto tests = installDeps("--for-tests");
    // What only tests, benchmarks and CI use: the test frameworks, the
    // sanitizers' compiler, the virtual display and the desktops whose trays
    // the journeys drive.
    for (const char* package :
         {"libgtest-dev", "libgmock-dev", "libbenchmark-dev", "clang-14", "libclang-rt-14-dev",
          "mold", "xvfb", "xdotool", "imagemagick", "desktop-file-utils", "gnome-shell", "mutter",
          "xwayland", "gnome-shell-extension-appindicator", "xfce4-panel", "xfwm4"}) {
        SCOPED_TRACE(package);
        EXPECT_FALSE(has(app, package));
        EXPECT_TRUE(has(tests, package));
    }
    // Building and running the app: the compiler, CMake and the libraries
    // the build finds, and the fonts the app draws its digits with.
    for (const char* package :
         {"build-essential", "cmake", "ninja-build", "qt6-base-dev", "qt6-svg-dev", "libicu-dev",
          "libssl-dev", "libsqlite3-dev", "libspdlog-dev", "fonts-dejavu-core"}) {
        SCOPED_TRACE(package);
        EXPECT_TRUE(has(app, package));
    }
    for (const auto& package : app) {
        SCOPED_TRACE(package);
        EXPECT_TRUE(has(tests, package));
    }
    const Ran wrong = shell(quoted(sourceDir / "scripts/install-deps") + " --for-test");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.output.find("unknown option '--for-test'"), std::string::npos) << wrong.output;
}

// What `make run` and `make install` configure a new tree with, on a machine
// with only the app's packages: GoogleTest and Google Benchmark are hidden
// from CMake, and the two programs are still there to build.
TEST(InstallDepsTests, TheProgramsConfigureWithoutTheTestPackages) {
    char pattern[] = "/tmp/quillmere-configure-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path tree = pattern;
    const Ran configured =
        shell(quoted(QUILLMERE_CMAKE_COMMAND) + " -S " + quoted(sourceDir) + " -B " + quoted(tree) +
              " -G Ninja -DQUILLMERE_BUILD_TESTS=OFF -DQUILLMERE_BUILD_BENCH=OFF"
              " -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON");
    EXPECT_EQ(configured.status, 0) << configured.output;
    const Ran targets = shell("ninja -C " + quoted(tree) + " -t targets all");
    for (const char* program : {"App/quillmere:", "Widgets/Qt/quillmere-widgets:"}) {
        SCOPED_TRACE(program);
        EXPECT_NE(targets.output.find(program), std::string::npos);
    }
    fs::remove_all(tree);
}

// The real install rules, run on this build tree with everything in it but
// cmake's install manifest read-only: an install that wrote anything else
// there would leave files of root's in the user's tree under `sudo make
// install`. Staged below a DESTDIR, with another copy of the app at the
// prefix itself: cmake's manifest lists every file it installed, each the
// same way, by its path under the prefix (scripts/install adds DESTDIR), and
// the copy at the prefix is left alone.
TEST(InstallRulesTests, AStagedInstallWritesOnlyItsManifestIntoTheBuildTreeAndListsEachFileAlike) {
#ifndef QUILLMERE_PROGRAMS_BUILT
    GTEST_SKIP() << "this build has no programs to install";
#else
    if (::geteuid() != 0 || shell("unshare -m true").status != 0) {
        GTEST_SKIP() << "needs root and a mount namespace of its own";
    }
    char pattern[] = "/tmp/quillmere-install-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path scratch = pattern;
    const fs::path build = QUILLMERE_BUILD_DIR;
    const fs::path manifest = build / "install_manifest.txt";
    if (!fs::exists(manifest)) {
        std::ofstream{manifest};
    }
    writeFile(scratch / "manifest", "", fs::perms::owner_read | fs::perms::owner_write);
    const fs::path prefix = scratch / "prefix";
    const fs::path stage = scratch / "stage";
    const std::vector<std::string> files = {
        "bin/quillmere", "bin/quillmere-widgets",
        "share/applications/com.kestrova.quillmere.desktop",
        "share/icons/hicolor/scalable/apps/com.kestrova.quillmere.svg",
        "share/dbus-1/services/com.kestrova.quillmere.service"};
    for (const auto& file : files) {
        writeFile(prefix / file, "the copy at the prefix\n",
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    const Ran installed =
        shell("unshare -m sh -c 'mount --bind " + build.string() + " " + build.string() +
              " && mount -o remount,bind,ro " + build.string() + " && mount --bind " +
              (scratch / "manifest").string() + " " + manifest.string() +
              " && DESTDIR=" + stage.string() + " " + QUILLMERE_CMAKE_COMMAND + " --install " +
              build.string() + " --prefix " + prefix.string() + " --strip'");
    EXPECT_EQ(installed.status, 0) << installed.output;
    auto listed = lines(readFile(scratch / "manifest"));
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected;
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(fs::is_regular_file(stage / prefix.relative_path() / file));
        EXPECT_EQ(readFile(prefix / file), "the copy at the prefix\n");
        expected.push_back((prefix / file).string());
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    fs::remove_all(scratch);
#endif
}

// Whether the user `uid`, in no group, can read `file` (and so reach it).
bool readableBy(uid_t uid, const fs::path& file) {
    const std::string id = std::to_string(uid);
    return shell("setpriv --reuid=" + id + " --regid=" + id + " --clear-groups cat -- " +
                 quoted(file) + " >/dev/null")
               .status == 0;
}

// scripts/install with this tree's own install script, as cmake generated
// it, and the build tree read-only: cmake's list of what it installed is
// written outside the tree, where no link put there can lead it, and the
// list make uninstall follows names every file, which uninstall removes.
// scripts/install writes that list into a tree of the test's own, which
// holds a copy of the top install script; the copy reads the rest from here.
// Run with umask 077, as `sudo` keeps a private caller's: every folder it
// makes is 755, the programs 755 and the other files 644, which another
// user reads.
TEST(InstallRulesTests, TheInstallRunsThisTreesRulesWritingNothingIntoTheBuildTree) {
#ifndef QUILLMERE_PROGRAMS_BUILT
    GTEST_SKIP() << "this build has no programs to install";
#else
    if (::geteuid() != 0 || shell("unshare -m true").status != 0) {
        GTEST_SKIP() << "needs root and a mount namespace of its own";
    }
    char pattern[] = "/tmp/quillmere-install-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path scratch = pattern;
    const fs::path build = QUILLMERE_BUILD_DIR;
    const fs::path tree = scratch / "tree";
    const fs::path prefix = scratch / "prefix";
    const fs::path stage = scratch / "stage";
    fs::create_directories(tree);
    fs::permissions(scratch, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    fs::copy_file(build / "cmake_install.cmake", tree / "cmake_install.cmake");
    const std::string scripts = (sourceDir / "scripts").string();
    const Ran installed = shell("umask 077 && unshare -m sh -c 'mount --bind " + build.string() +
                                " " + build.string() + " && mount -o remount,bind,ro " +
                                build.string() + " && DESTDIR=" + stage.string() + " " + scripts +
                                "/install " + tree.string() + " " + prefix.string() + "'");
    ASSERT_EQ(installed.status, 0) << installed.output;

    std::vector<std::string> lists;
    for (const auto& entry : fs::directory_iterator(tree)) {
        if (entry.path().filename().string().starts_with("installed_files.")) {
            lists.push_back(entry.path().string());
        }
    }
    ASSERT_EQ(lists.size(), 1u);
    const auto listed = lines(readFile(lists.front()));
    const fs::path installedAt = stage / prefix.relative_path();
    for (const char* file : {"bin/quillmere", "bin/quillmere-widgets",
                             "share/applications/com.kestrova.quillmere.desktop",
                             "share/icons/hicolor/scalable/apps/com.kestrova.quillmere.svg",
                             "share/dbus-1/services/com.kestrova.quillmere.service"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(fs::is_regular_file(installedAt / file));
        EXPECT_TRUE(has(listed, "file " + (installedAt / file).string()));
        EXPECT_TRUE(readableBy(checkoutOwner, installedAt / file));
    }
    const auto readAndRun = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec;
    const auto read = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read;
    for (const auto& entry : fs::recursive_directory_iterator(stage)) {
        SCOPED_TRACE(entry.path());
        const bool program = entry.path().parent_path().filename() == "bin";
        EXPECT_EQ(entry.status().permissions(),
                  entry.is_directory() || program ? readAndRun : read);
    }

    const Ran removed = shell("DESTDIR=" + stage.string() + " " + scripts + "/uninstall " +
                              tree.string() + " " + prefix.string());
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_FALSE(fs::exists(installedAt));
    fs::remove_all(scratch);
#endif
}

// `top` and everything in it, links included, given to `uid` and `gid`.
void giveTreeTo(const fs::path& top, uid_t uid, gid_t gid) {
    ASSERT_EQ(::lchown(top.c_str(), uid, gid), 0);
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
        ASSERT_EQ(::lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
    }
}

// A checkout with the real Makefile and scripts, and stand-ins for the tools
// they call.
class MakeTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quillmere-make-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        // The checkout's owner must reach the stand-ins and the log.
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        checkout = root / "checkout";
        prefix = root / "prefix";
        log = root / "log";
        const auto executable = fs::perms::owner_all | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec;
        // The stubs log by the log's own path: what root runs as the
        // checkout's owner gets none of root's environment.
        const auto logged = [&](std::string text) {
            const std::string variable = "$QUILLMERE_STUB_LOG";
            for (auto at = text.find(variable); at != std::string::npos; at = text.find(variable)) {
                text.replace(at, variable.size(), log.string());
            }
            return text;
        };
        fs::create_directories(checkout / "scripts");
        fs::copy_file(sourceDir / "Makefile", checkout / "Makefile");
        for (const char* script : {"scripts/as-owner", "scripts/as-user", "scripts/install",
                                   "scripts/uninstall", "scripts/who-can-change"}) {
            fs::copy_file(sourceDir / script, checkout / script);
        }
        writeFile(
            checkout / "scripts/install-deps",
            logged("#!/bin/sh\necho \"$(id -u) install-deps $*\" >>\"$QUILLMERE_STUB_LOG\"\n"),
            executable);
        writeFile(root / "stubs/ctest",
                  logged("#!/bin/sh\necho \"$(id -u) ctest $*\" >>\"$QUILLMERE_STUB_LOG\"\n"),
                  executable);
        // cmake --preset P [-D...]: a configured tree, with an install
        // script of the form cmake generates; cmake --build --preset P ...:
        // the app; cmake --install DIR ...: the real cmake runs DIR's install
        // script, which writes two files below DESTDIR and then its manifest,
        // listing them without DESTDIR, by its name in the tree it was generated
        // in. A test may put a stubs/before-install to run first.
        writeFile(root / "stubs/cmake_install.cmake.in", R"cmake(
if(NOT DEFINED CMAKE_INSTALL_PREFIX)
  set(CMAKE_INSTALL_PREFIX "/usr/local")
endif()
foreach(file bin/quillmere share/applications/com.kestrova.quillmere.desktop)
  file(WRITE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${file}" "installed\n")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/${file}")
endforeach()

if(CMAKE_INSTALL_COMPONENT)
  set(CMAKE_INSTALL_MANIFEST "install_manifest_${CMAKE_INSTALL_COMPONENT}.txt")
else()
  set(CMAKE_INSTALL_MANIFEST "install_manifest.txt")
endif()

string(REPLACE ";" "\n" CMAKE_INSTALL_MANIFEST_CONTENT
       "${CMAKE_INSTALL_MANIFEST_FILES}")
file(WRITE "@BUILD@/${CMAKE_INSTALL_MANIFEST}"
     "${CMAKE_INSTALL_MANIFEST_CONTENT}")
)cmake",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read);
        writeFile(root / "stubs/cmake",
                  logged(R"sh(#!/bin/sh
echo "$(id -u) cmake $*" >>"$QUILLMERE_STUB_LOG"
case "$1" in
  --preset)
    mkdir -p "build/$2" && touch "build/$2/CMakeCache.txt" &&
    sed "s|@BUILD@|$(pwd)/build/$2|" "$(dirname "$0")/cmake_install.cmake.in" \
      >"build/$2/cmake_install.cmake" ;;
  --build)
    if [ -x "$(dirname "$0")/before-build" ]; then
      "$(dirname "$0")/before-build" || exit
    fi
    mkdir -p "build/$3/App" &&
    printf '#!/bin/sh\necho "$(id -u) quillmere $*" >>"$QUILLMERE_STUB_LOG"\n' >"build/$3/App/quillmere" &&
    chmod +x "build/$3/App/quillmere" ;;
  --install)
    if [ -x "$(dirname "$0")/before-install" ]; then
      "$(dirname "$0")/before-install" || exit
    fi
    exec )sh" + quoted(QUILLMERE_CMAKE_COMMAND) +
                         R"sh( "$@" ;;
esac
)sh"),
                  executable);
        writeFile(log, "", fs::perms::all);
    }

    void TearDown() override { fs::remove_all(root); }

    // `environment`: more variables, as NAME=value words for env; `runAs`:
    // a command that runs make as another user.
    std::string makeCommand(const std::string& arguments, const std::string& environment = {},
                            const std::string& runAs = {}) {
        return "cd " + quoted(checkout) + " && " + runAs +
               " env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS -u DESTDIR " + environment +
               " PATH=" + quoted(root / "stubs") +
               ":\"$PATH\" make --no-print-directory JOBS=3 PREFIX=" + quoted(prefix) + " " +
               arguments;
    }

    Ran make(const std::string& arguments, const std::string& environment = {},
             const std::string& runAs = {}) {
        return shell(makeCommand(arguments, environment, runAs));
    }

    // What ran, one line each: the user id, the tool and its arguments, with
    // the temporary folder scripts/install runs cmake's install script from
    // as TMP/quillmere-install.
    std::vector<std::string> ran() {
        const std::regex temporary(R"([^ ]*/quillmere-install\.[A-Za-z0-9]{6})");
        std::vector<std::string> result;
        for (const auto& line : lines(readFile(log))) {
            result.push_back(std::regex_replace(line, temporary, "TMP/quillmere-install"));
        }
        return result;
    }

    // The list scripts/install writes of an install into `destdir` (none
    // when empty) and the prefix.
    fs::path listOf(const fs::path& destdir = {}) {
        const Ran named = shell("cd " + quoted(checkout) + " && env DESTDIR=" + quoted(destdir) +
                                " scripts/uninstall --manifest build/default " + quoted(prefix));
        EXPECT_EQ(named.status, 0) << named.output;
        const auto name = lines(named.output);
        return name.empty() ? fs::path() : checkout / name.front();
    }

    void giveCheckoutTo(uid_t uid, gid_t gid) { giveTreeTo(checkout, uid, gid); }

    // The files and folders under `folder` that `uid` owns.
    std::vector<std::string> ownedBy(const fs::path& folder, uid_t uid) {
        std::vector<std::string> owned;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            struct stat status {};
            if (::lstat(entry.path().c_str(), &status) == 0 && status.st_uid == uid) {
                owned.push_back(entry.path().string());
            }
        }
        return owned;
    }

    fs::path root;
    fs::path checkout;
    fs::path prefix;
    fs::path log;
};

std::string me() {
    return std::to_string(::getuid());
}

// What runs cmake's install script into `prefix` as the user `uid`, as the
// log shows it: root first runs it into a folder of its own, without
// stripping, to learn the folders it would write in.
std::vector<std::string> installRuns(const std::string& uid, const fs::path& prefix) {
    const std::string run =
        uid + " cmake --install TMP/quillmere-install --prefix " + prefix.string();
    if (uid == "0") {
        return {run, run + " --strip"};
    }
    return {run + " --strip"};
}

std::vector<std::string> operator+(std::vector<std::string> first,
                                   const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST_F(MakeTargetTest, RunAndInstallAskForTheAppsPackagesAndANewTreeBuildsTheProgramsAlone) {
    const std::string jobs = " -j 3";
    const struct {
        const char* target;
        std::vector<std::string> ran;
    } cases[] = {
        {"run",
         {me() + " install-deps ",
          me() + " cmake --preset default -DQUILLMERE_BUILD_TESTS=OFF -DQUILLMERE_BUILD_BENCH=OFF",
          me() + " cmake --build --preset default" + jobs + " --target quillmere",
          me() + " quillmere "}},
        {"install",
         std::vector<std::string>{
             me() + " install-deps ",
             me() +
                 " cmake --preset default -DQUILLMERE_BUILD_TESTS=OFF -DQUILLMERE_BUILD_BENCH=OFF",
             me() + " cmake --build --preset default" + jobs +
                 " --target quillmere quillmere-widgets"} +
             installRuns(me(), prefix)},
        {"test",
         {me() + " install-deps --for-tests",
          me() + " cmake --preset default -DQUILLMERE_BUILD_TESTS=ON",
          me() + " cmake --build --preset default" + jobs,
          me() + " ctest --preset default" + jobs}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        fs::remove_all(checkout / "build");
        writeFile(log, "", fs::perms::all);
        const Ran made = make(c.target);
        EXPECT_EQ(made.status, 0) << made.output;
        EXPECT_EQ(ran(), c.ran);
    }
}

TEST_F(MakeTargetTest, ATreeThatBuildsTheTestsKeepsThem) {
    ASSERT_EQ(make("test").status, 0);
    writeFile(log, "", fs::perms::all);
    const Ran made = make("run");
    EXPECT_EQ(made.status, 0) << made.output;
    const auto configured = ran();
    ASSERT_GE(configured.size(), 2u);
    EXPECT_EQ(configured[1], me() + " cmake --preset default");
}

TEST_F(MakeTargetTest, SudoMakeInstallBuildsAsTheCheckoutsOwnerAndLeavesTheTreeTheirs) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, as sudo make install has";
    }
    giveCheckoutTo(checkoutOwner, checkoutOwner);
    const Ran made = make("install");
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string owner = std::to_string(checkoutOwner);
    const std::string jobs = " -j 3";
    // Packages and the install as root; the build as the checkout's owner.
    const auto built = std::vector<std::string>{
        "0 install-deps ",
        owner + " cmake --preset default -DQUILLMERE_BUILD_TESTS=OFF -DQUILLMERE_BUILD_BENCH=OFF",
        owner + " cmake --build --preset default" + jobs + " --target quillmere quillmere-widgets"};
    EXPECT_EQ(ran(), built + installRuns("0", prefix));
    // Nothing of root's but the manifest that root follows when it removes
    // the app, which only root may change.
    const fs::path manifest = listOf();
    EXPECT_EQ(ownedBy(checkout, 0), std::vector<std::string>{manifest.string()});
    EXPECT_EQ(fs::status(manifest).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                      fs::perms::group_read |
                                                      fs::perms::others_read);
    EXPECT_EQ(readFile(prefix / "bin/quillmere"), "installed\n");
    EXPECT_TRUE(has(lines(readFile(manifest)), "file " + (prefix / "bin/quillmere").string()));

    // Removing it needs no build: nothing is written into the tree.
    writeFile(log, "", fs::perms::all);
    const Ran removed = make("uninstall");
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_FALSE(fs::exists(prefix / "bin/quillmere"));
    EXPECT_EQ(ran(), std::vector<std::string>{});
    EXPECT_EQ(ownedBy(checkout, 0), std::vector<std::string>{manifest.string()});

    // And the next install, too, builds as the owner.
    writeFile(log, "", fs::perms::all);
    const Ran again = make("install");
    EXPECT_EQ(again.status, 0) << again.output;
}

// Runs `command` with sh in a session of its own whose terminal is a new
// pseudo-terminal, on descriptors 0 to 2, with `kept` open on descriptor 7
// too, as a root shell runs what root types. Returns the session's id and
// what the terminal showed.
std::pair<pid_t, Ran> onATerminal(const std::string& command, const fs::path& kept) {
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        const int fd = ::open(kept.c_str(), O_RDONLY);
        if (fd < 0 || ::dup2(fd, 7) < 0) {
            ::_exit(126);
        }
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    Ran ran;
    if (child < 0) {
        return {child, ran};
    }
    // Until the last holder of the terminal's other side is gone.
    char buffer[4096];
    for (ssize_t n = 0; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) {
        ran.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return {child, ran};
}

// `sudo make install` from a root shell on a terminal, whose environment
// holds root's agent, runtime folder and temporary folder: the build, which
// the checkout's owner may stop and debug, keeps none of it. Nor any other
// descriptor of root's, nor root's session, where a process that holds the
// terminal can type into root's shell.
TEST_F(MakeTargetTest, SudoMakeInstallBuildsWithNothingOfRoots) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, as sudo make install has";
    }
    const fs::path secret = root / "secret";
    writeFile(secret, "root's own\n", fs::perms::owner_read | fs::perms::owner_write);
    const fs::path rootsTemporary = root / "tmp";
    fs::create_directories(rootsTemporary);
    fs::permissions(rootsTemporary, fs::perms::owner_all);
    // What the build has: terminals and root's file among its descriptors,
    // its session and controlling terminal, and root's variables.
    std::string probe = R"sh(#!/bin/sh
kept=build/kept
for fd in 0 1 2; do
  if [ -t "$fd" ]; then echo "a terminal on $fd" >>"$kept"; fi
done
for fd in /proc/$$/fd/*; do
  to=$(readlink "$fd")
  case $to in
    /dev/pts/* | /dev/tty* | /dev/ptmx | SECRET) echo "descriptor ${fd##*/} on $to" >>"$kept" ;;
  esac
done
if (exec </dev/tty) 2>/dev/null; then echo "a controlling terminal" >>"$kept"; fi
echo "session $(cut -d' ' -f6 /proc/$$/stat)" >>"$kept"
for variable in SSH_AUTH_SOCK XDG_RUNTIME_DIR TMPDIR; do
  eval "value=\${$variable-}"
  if [ -n "$value" ]; then echo "$variable=$value" >>"$kept"; fi
done
printf 'built \033[31min red\033[0m\n'
echo "warned" >&2
)sh";
    probe.replace(probe.find("SECRET"), std::string_view("SECRET").size(), secret.string());
    writeFile(root / "stubs/before-build", probe,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(checkout / "build");
    giveCheckoutTo(checkoutOwner, checkoutOwner);

    const auto [session, made] = onATerminal(
        makeCommand("install",
                    "SSH_AUTH_SOCK=/root/.ssh/agent XDG_RUNTIME_DIR=/run/user/0 TMPDIR=" +
                        quoted(rootsTemporary)),
        secret);
    ASSERT_EQ(made.status, 0) << made.output;
    ASSERT_GT(session, 0);
    const auto kept = lines(readFile(checkout / "build/kept"));
    ASSERT_EQ(kept.size(), 1u) << readFile(checkout / "build/kept");
    EXPECT_TRUE(kept.front().starts_with("session "));
    EXPECT_NE(kept.front(), "session " + std::to_string(session));
    // What the build printed reaches root's terminal, without what the
    // terminal would act on.
    EXPECT_NE(made.output.find("built [31min red[0m"), std::string::npos) << made.output;
    EXPECT_NE(made.output.find("warned"), std::string::npos) << made.output;
    EXPECT_EQ(made.output.find('\033'), std::string::npos) << made.output;
}

// `sudo` keeps the caller's umask. Whatever it is, the folders root's install
// makes, down from a new prefix, are 755 and its files 644, and another user
// reads each file.
TEST_F(MakeTargetTest, WhateverTheUmaskEveryUserReadsWhatRootInstalled) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, as sudo make install has";
    }
    const auto folder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec;
    const auto file = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::others_read;
    for (const char* umask : {"022", "027", "077"}) {
        SCOPED_TRACE(umask);
        fs::remove_all(prefix);
        const Ran installed = make("install", {}, std::string("umask ") + umask + " &&");
        ASSERT_EQ(installed.status, 0) << installed.output;
        EXPECT_EQ(fs::status(prefix).permissions(), folder);
        for (const auto& entry : fs::recursive_directory_iterator(prefix)) {
            SCOPED_TRACE(entry.path());
            EXPECT_EQ(entry.status().permissions(), entry.is_directory() ? folder : file);
            if (entry.is_regular_file()) {
                EXPECT_TRUE(readableBy(checkoutOwner + 1, entry.path()));
            }
        }
        const Ran removed = make("uninstall", {}, std::string("umask ") + umask + " &&");
        EXPECT_EQ(removed.status, 0) << removed.output;
        EXPECT_FALSE(fs::exists(prefix));
    }
}

TEST_F(MakeTargetTest, SudoMakeInstallSaysSoWhenAnEarlierOneLeftRootsFilesInTheTree) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, as sudo make install has";
    }
    fs::create_directories(checkout / "build/default");
    giveCheckoutTo(checkoutOwner, checkoutOwner);
    // As an install that built as root left it.
    writeFile(checkout / "build/default/CMakeCache.txt", "",
              fs::perms::owner_read | fs::perms::owner_write);
    const Ran made = make("install");
    EXPECT_NE(made.status, 0);
    EXPECT_NE(made.output.find("sudo rm -rf build/default"), std::string::npos) << made.output;
    // Neither built nor installed.
    EXPECT_EQ(ran(), std::vector<std::string>{"0 install-deps "});
    EXPECT_FALSE(fs::exists(prefix));
}

TEST_F(MakeTargetTest, UninstallRemovesWhatTheLastInstallPutAndNothingElse) {
    {
        const Ran nothingYet = make("uninstall");
        EXPECT_NE(nothingYet.status, 0);
        EXPECT_NE(nothingYet.output.find("Nothing to uninstall"), std::string::npos)
            << nothingYet.output;
    }
    ASSERT_EQ(make("install").status, 0);
    // Another program's entry beside the app's.
    writeFile(prefix / "share/applications/other.desktop", "[Desktop Entry]\n",
              fs::perms::owner_read | fs::perms::owner_write);
    const Ran removed = make("uninstall");
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_NE(removed.output.find("Removing: " + (prefix / "bin/quillmere").string()),
              std::string::npos)
        << removed.output;
    EXPECT_FALSE(fs::exists(prefix / "bin/quillmere"));
    EXPECT_FALSE(fs::exists(prefix / "share/applications/com.kestrova.quillmere.desktop"));
    EXPECT_TRUE(fs::exists(prefix / "share/applications/other.desktop"));

    const Ran again = make("uninstall");
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("Already gone: " + (prefix / "bin/quillmere").string()),
              std::string::npos)
        << again.output;
}

TEST_F(MakeTargetTest, UninstallAfterAStagedInstallRemovesTheStagedFilesAndNotACopyAtThePrefix) {
    const fs::path stage = root / "stage";
    const fs::path staged = stage / prefix.relative_path();
    const std::vector<std::string> files = {"bin/quillmere",
                                            "share/applications/com.kestrova.quillmere.desktop"};
    for (const auto& file : files) {
        writeFile(prefix / file, "the copy at the prefix\n",
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    // A folder that is there before the install: it stays, empty or not.
    fs::create_directories(staged / "share/applications");

    const Ran installed = make("install DESTDIR=" + quoted(stage));
    ASSERT_EQ(installed.status, 0) << installed.output;
    for (const auto& file : files) {
        EXPECT_EQ(readFile(staged / file), "installed\n") << file;
    }
    const Ran removed = make("uninstall DESTDIR=" + quoted(stage));
    EXPECT_EQ(removed.status, 0) << removed.output;
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(fs::exists(staged / file));
        EXPECT_EQ(readFile(prefix / file), "the copy at the prefix\n");
    }
    // The folders the install made go; the one that was there stays.
    EXPECT_FALSE(fs::exists(staged / "bin"));
    EXPECT_TRUE(fs::is_directory(staged / "share/applications"));
}

// A manifest changed after the install, or a folder of the install swapped
// for a link: uninstall removes nothing outside the folder the install went
// into, and says what it refused.
TEST_F(MakeTargetTest, UninstallRemovesNothingOutsideWhatTheInstallPutThere) {
    const fs::path manifest = listOf();
    const fs::path outside = root / "outside/com.kestrova.quillmere.desktop";
    const auto appendLine = [&](const std::string& line) {
        std::ofstream(manifest, std::ios::app) << line << "\n";
    };
    const struct {
        const char* name;
        std::function<void()> tamper;
    } cases[] = {
        {"a file listed outside the prefix", [&] { appendLine("file " + outside.string()); }},
        {"a file listed through ..",
         [&] {
             appendLine("file " + prefix.string() + "/../outside/" + outside.filename().string());
         }},
        {"a folder listed outside the prefix",
         [&] { appendLine("dir " + outside.parent_path().string()); }},
        {"a folder of the install swapped for a link",
         [&] {
             fs::remove_all(prefix / "share/applications");
             fs::create_directory_symlink(outside.parent_path(), prefix / "share/applications");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(prefix);
        ASSERT_EQ(make("install").status, 0);
        writeFile(outside, "another program's\n", fs::perms::owner_read | fs::perms::owner_write);
        c.tamper();
        const Ran removed = make("uninstall");
        EXPECT_NE(removed.status, 0);
        EXPECT_NE(removed.output.find("Refused"), std::string::npos) << removed.output;
        EXPECT_EQ(readFile(outside), "another program's\n");
        EXPECT_TRUE(fs::is_directory(outside.parent_path()));
        EXPECT_FALSE(fs::exists(prefix / "bin/quillmere"));
    }
}

// A folder on the way to the install folder swapped for a link to the same
// place in another tree: the staging folder, or the install folder itself.
struct FolderSwap {
    const char* name;
    fs::path swapped;
    fs::path leadsTo;
};

std::vector<FolderSwap> swapsOnTheWay(const fs::path& stage, const fs::path& other,
                                      const fs::path& prefix) {
    return {{"the staging folder", stage, other},
            {"the install folder itself", stage / prefix.relative_path(),
             other / prefix.relative_path()}};
}

// A link put after the install at or above the folder the install went into
// could lead uninstall anywhere: it removes nothing, and says why, and the
// tree the link leads to keeps its copy of the app.
TEST_F(MakeTargetTest, UninstallRemovesNothingWhenALinkNowLeadsTheInstallFolderElsewhere) {
    const fs::path stage = root / "stage";
    const fs::path other = root / "other";
    const fs::path moved = root / "moved";
    const fs::path copy = other / prefix.relative_path();
    for (const auto& c : swapsOnTheWay(stage, other, prefix)) {
        SCOPED_TRACE(c.name);
        fs::remove_all(stage);
        fs::remove_all(moved);
        writeFile(copy / "bin/quillmere", "another tree's copy\n",
                  fs::perms::owner_read | fs::perms::owner_write);
        ASSERT_EQ(make("install DESTDIR=" + quoted(stage)).status, 0);
        fs::rename(c.swapped, moved);
        fs::create_directory_symlink(c.leadsTo, c.swapped);

        const Ran removed = make("uninstall DESTDIR=" + quoted(stage));
        EXPECT_NE(removed.status, 0);
        EXPECT_NE(removed.output.find("through a link"), std::string::npos) << removed.output;
        EXPECT_EQ(readFile(copy / "bin/quillmere"), "another tree's copy\n");
    }
}

// A folder below the install folder swapped for a link between uninstall's
// check of a path and its removal, as the owner of a staging tree can do with
// the folders root made in it, again and again while root uninstalls: each
// file and folder is reached without following a link at any depth, so
// nothing the link leads to is removed, and uninstall says what it left.
TEST_F(MakeTargetTest, UninstallFollowsNoLinkSwappedInBelowTheInstallFolderAsItRemoves) {
    const fs::path stage = root / "stage";
    const fs::path staged = stage / prefix.relative_path();
    const fs::path elsewhere = root / "elsewhere";
    const struct {
        const char* name;
        std::string removing;
        std::string swapped;
        std::function<void()> fillElsewhere;
        std::function<bool()> elsewhereIntact;
    } cases[] = {
        {"a file's folder", "bin/quillmere", "bin",
         [&] {
             writeFile(elsewhere / "quillmere", "root's own\n",
                       fs::perms::owner_read | fs::perms::owner_write);
         },
         [&] { return readFile(elsewhere / "quillmere") == "root's own\n"; }},
        {"the folder an empty folder is in", "share/applications", "share",
         [&] { fs::create_directories(elsewhere / "applications"); },
         [&] { return fs::is_directory(elsewhere / "applications"); }},
    };
    const fs::path uninstall = checkout / "scripts/uninstall";
    const std::string original = readFile(uninstall);
    const std::string step = "beforeRemoving() { :; }";
    ASSERT_NE(original.find(step), std::string::npos);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(stage);
        fs::remove_all(elsewhere);
        c.fillElsewhere();
        ASSERT_EQ(make("install DESTDIR=" + quoted(stage)).status, 0);
        // The swap, at the moment uninstall has checked the path and is
        // about to remove it.
        const fs::path removing = staged / c.removing;
        const fs::path swapped = staged / c.swapped;
        std::string script = original;
        script.replace(script.find(step), step.size(),
                       "beforeRemoving() {\n  if [ \"$1\" = " + quoted(removing) + " ]; then\n" +
                           "    mv -T -- " + quoted(swapped) + " " + quoted(swapped) +
                           ".moved &&\n" + "      ln -s -- " + quoted(elsewhere) + " " +
                           quoted(swapped) + "\n" + "  fi\n}");
        writeFile(uninstall, script,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec);

        const Ran removed = make("uninstall DESTDIR=" + quoted(stage));
        EXPECT_NE(removed.status, 0) << removed.output;
        EXPECT_TRUE(c.elsewhereIntact());
        const auto said = lines(removed.output);
        EXPECT_TRUE(has(said, "-- Refused, a folder on its way is now a link or another folder: " +
                                  removing.string()))
            << removed.output;
        EXPECT_FALSE(has(said, "-- Removing: " + removing.string()));
        EXPECT_FALSE(has(said, "-- Removing folder: " + removing.string()));
    }
}

// Installed at the prefix and staged below a DESTDIR from the same tree: each
// destination keeps its own list, and uninstall with an install's DESTDIR and
// PREFIX undoes that one alone; with neither, the install at the prefix.
TEST_F(MakeTargetTest, EachDestinationKeepsItsListAndUninstallUndoesTheOneAskedFor) {
    const fs::path stage = root / "stage";
    const fs::path staged = stage / prefix.relative_path();
    ASSERT_EQ(make("install").status, 0);
    ASSERT_EQ(make("install DESTDIR=" + quoted(stage)).status, 0);

    const Ran atPrefix = make("uninstall");
    EXPECT_EQ(atPrefix.status, 0) << atPrefix.output;
    EXPECT_NE(atPrefix.output.find("Removing: " + (prefix / "bin/quillmere").string()),
              std::string::npos)
        << atPrefix.output;
    EXPECT_FALSE(fs::exists(prefix / "bin/quillmere"));
    EXPECT_EQ(readFile(staged / "bin/quillmere"), "installed\n");

    const Ran atStage = make("uninstall DESTDIR=" + quoted(stage));
    EXPECT_EQ(atStage.status, 0) << atStage.output;
    EXPECT_NE(atStage.output.find("Removing: " + (staged / "bin/quillmere").string()),
              std::string::npos)
        << atStage.output;
    EXPECT_FALSE(fs::exists(staged / "bin/quillmere"));
}

// A tree that kept one list for every install, before each folder installed
// into had its own: uninstall follows it for the folder it names, and for no
// other.
TEST_F(MakeTargetTest, UninstallFollowsTheOneListATreeKeptBeforeForTheFolderItNames) {
    ASSERT_EQ(make("install").status, 0);
    fs::rename(listOf(), checkout / "build/default/installed_files.txt");

    const Ran elsewhere = make("uninstall DESTDIR=" + quoted(root / "stage"));
    EXPECT_NE(elsewhere.status, 0);
    EXPECT_NE(elsewhere.output.find("lists an install into " + prefix.string() + ", not into " +
                                    (root / "stage" / prefix.relative_path()).string()),
              std::string::npos)
        << elsewhere.output;
    EXPECT_TRUE(fs::exists(prefix / "bin/quillmere"));

    const Ran removed = make("uninstall");
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_FALSE(fs::exists(prefix / "bin/quillmere"));
}

// A link that was there at install is followed as it was then, and a folder
// that was there behind it stays.
TEST_F(MakeTargetTest, UninstallFollowsALinkThatWasThereAtInstall) {
    const fs::path stage = root / "stage";
    const fs::path behind = root / "behind";
    fs::create_directories(behind / "share/applications");
    fs::create_directories(stage / prefix.relative_path().parent_path());
    fs::create_directory_symlink(behind, stage / prefix.relative_path());

    ASSERT_EQ(make("install DESTDIR=" + quoted(stage)).status, 0);
    EXPECT_EQ(readFile(behind / "bin/quillmere"), "installed\n");
    const Ran removed = make("uninstall DESTDIR=" + quoted(stage));
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_EQ(tree(behind), (std::vector<std::string>{"share", "share/applications"}));
}

// However many times the app is installed into a folder, one uninstall
// leaves the folder as it was before the first.
TEST_F(MakeTargetTest, OneUninstallUndoesAnyNumberOfInstalls) {
    const fs::path stage = root / "stage";
    const fs::path staged = stage / prefix.relative_path();
    const fs::path manifest = listOf(stage);
    for (const int installs : {2, 3}) {
        SCOPED_TRACE(installs);
        fs::remove_all(stage);
        fs::remove(manifest);
        fs::create_directories(staged / "share/applications");
        const auto before = tree(stage);
        for (int i = 0; i < installs; ++i) {
            const Ran installed = make("install DESTDIR=" + quoted(stage));
            ASSERT_EQ(installed.status, 0) << installed.output;
        }
        const Ran removed = make("uninstall DESTDIR=" + quoted(stage));
        EXPECT_EQ(removed.status, 0) << removed.output;
        EXPECT_EQ(tree(stage), before);
    }
}

// An install keeps what an earlier install listed only from a list that
// uninstall would follow: one that names a folder outside, or (as root) one a
// user could have changed, adds nothing to the new list.
TEST_F(MakeTargetTest, AnInstallKeepsNothingFromAnEarlierListUninstallWouldNotFollow) {
    const fs::path stage = root / "stage";
    const fs::path staged = stage / prefix.relative_path();
    const fs::path outside = root / "outside";
    const fs::path manifest = listOf(stage);
    const auto appendLine = [&](const std::string& line) {
        std::ofstream(manifest, std::ios::app) << line << "\n";
    };
    const struct {
        const char* name;
        bool needsRoot;
        std::function<void()> tamper;
    } cases[] = {
        {"a list naming a folder outside", false, [&] { appendLine("dir " + outside.string()); }},
        {"a user's list", true,
         [&] { ASSERT_EQ(::lchown(manifest.c_str(), checkoutOwner, checkoutOwner), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            continue;
        }
        fs::remove_all(stage);
        fs::create_directories(outside);
        // There before the install: no list may have it removed.
        fs::create_directories(staged / "share/applications");
        ASSERT_EQ(make("install DESTDIR=" + quoted(stage)).status, 0);
        appendLine("dir " + (staged / "share/applications").string());
        c.tamper();

        const Ran again = make("install DESTDIR=" + quoted(stage));
        EXPECT_EQ(again.status, 0) << again.output;
        EXPECT_NE(again.output.find("nothing in it is kept"), std::string::npos) << again.output;
        const Ran removed = make("uninstall DESTDIR=" + quoted(stage));
        EXPECT_EQ(removed.status, 0) << removed.output;
        EXPECT_FALSE(fs::exists(staged / "bin/quillmere"));
        EXPECT_TRUE(fs::is_directory(staged / "share/applications"));
        EXPECT_TRUE(fs::is_directory(outside));
    }
}

// Root writes its list in a folder of the user's, whose other processes may
// put a link in its way: before the install, at the list's own name; at a
// name root makes, the moment it is made; or, once the tree is built, at the
// name cmake's install script writes its own list at. Root follows none of
// them, so no file or folder of root's elsewhere changes.
TEST_F(MakeTargetTest, SudoMakeInstallWritesItsListWhereOnlyRootWrites) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, as sudo make install has";
    }
    const fs::path secret = root / "secret";
    const fs::path vault = root / "vault";
    const fs::path build = checkout / "build/default";
    const fs::path manifest = listOf();
    const std::string owner = std::to_string(checkoutOwner);
    const struct {
        const char* name;
        std::function<void()> placeLink;
        bool installs;
    } cases[] = {
        {"the list's name, a link to a folder of root's",
         [&] { fs::create_symlink(vault, manifest); }, true},
        {"each name root makes, swapped for a link to a file or folder of root's as it is made",
         [&] {
             // The owner's process, as quick as it can be: mktemp's file or
             // folder is a link by the time mktemp returns.
             std::string stub = R"sh(#!/bin/sh
made=$(/usr/bin/mktemp "$@") || exit
case $made in
  *installed_files.txt.*)
    if [ -d "$made" ]; then to=VAULT; else to=SECRET; fi
    setpriv --reuid=OWNER --regid=OWNER --clear-groups sh -c \
      'rmdir -- "$1" 2>/dev/null || rm -f -- "$1"; ln -s -- "$2" "$1"' sh "$made" "$to" ;;
esac
printf '%s\n' "$made"
)sh";
             for (const auto& [name, value] :
                  {std::pair{"VAULT", vault.string()}, std::pair{"SECRET", secret.string()},
                   std::pair{"OWNER", owner}}) {
                 for (auto at = stub.find(name); at != std::string::npos; at = stub.find(name)) {
                     stub.replace(at, std::string_view(name).size(), value);
                 }
             }
             writeFile(root / "stubs/mktemp", stub,
                       fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
         },
         false},
        {"cmake's own list's name, swapped for a link to a file of root's after the build",
         [&] {
             writeFile(root / "stubs/before-install",
                       "#!/bin/sh\nsetpriv --reuid=" + owner + " --regid=" + owner +
                           " --clear-groups sh -c 'rm -f -- \"$1\" && ln -s -- \"$2\" \"$1\"' sh " +
                           quoted(build / "install_manifest.txt") + " " + quoted(secret) + "\n",
                       fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(checkout / "build");
        fs::remove(root / "stubs/mktemp");
        fs::remove(root / "stubs/before-install");
        fs::remove_all(vault);
        fs::create_directories(build);
        fs::create_directory(vault);
        fs::permissions(vault, fs::perms::owner_all);
        writeFile(secret, "root's own\n", fs::perms::owner_read | fs::perms::owner_write);
        c.placeLink();
        giveCheckoutTo(checkoutOwner, checkoutOwner);

        const Ran installed = make("install");
        EXPECT_EQ(installed.status == 0, c.installs) << installed.output;
        EXPECT_EQ(readFile(secret), "root's own\n");
        EXPECT_EQ(fs::status(secret).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_TRUE(fs::is_empty(vault));
        EXPECT_FALSE(fs::exists(root / manifest.filename()));
        // Nothing of root's is left in the tree but a list of root's alone.
        if (c.installs) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(manifest)));
            EXPECT_EQ(ownedBy(checkout, 0), std::vector<std::string>{manifest.string()});
        } else {
            EXPECT_NE(installed.output.find("was swapped"), std::string::npos) << installed.output;
            EXPECT_EQ(ownedBy(checkout, 0), std::vector<std::string>{});
        }
    }
}

// As root, uninstall follows only a manifest that no one but root could have
// changed, and that is the file root wrote, not a link or another name of a
// file of root's elsewhere.
TEST_F(MakeTargetTest, UninstallAsRootFollowsOnlyAManifestOfRootsAlone) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, as sudo make uninstall has";
    }
    const fs::path manifest = listOf();
    const fs::path elsewhere = root / "elsewhere";
    const auto perms = [&](uid_t owner, fs::perms p) {
        return [&manifest, owner, p] {
            ASSERT_EQ(::lchown(manifest.c_str(), owner, 0), 0);
            fs::permissions(manifest, p);
        };
    };
    const struct {
        const char* name;
        std::function<void()> tamper;
    } cases[] = {
        {"a user's", perms(checkoutOwner, fs::perms::owner_read | fs::perms::owner_write)},
        {"writable by its group",
         perms(0, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write)},
        {"writable by all", perms(0, fs::perms::all)},
        {"a link to a file of root's",
         [&] {
             fs::rename(manifest, elsewhere);
             fs::create_symlink(elsewhere, manifest);
         }},
        {"another name of a file of root's",
         [&] {
             fs::rename(manifest, elsewhere);
             fs::create_hard_link(elsewhere, manifest);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(elsewhere);
        ASSERT_EQ(make("install").status, 0);
        c.tamper();
        const Ran removed = make("uninstall");
        EXPECT_NE(removed.status, 0);
        EXPECT_NE(removed.output.find("nothing is removed"), std::string::npos) << removed.output;
        EXPECT_TRUE(fs::exists(prefix / "bin/quillmere"));
    }
}

// A folder, made with what it is in, and given to `uid` (what it is in
// stays as it was).
void makeFolderOf(const fs::path& folder, uid_t uid) {
    fs::create_directories(folder);
    ASSERT_EQ(::lchown(folder.c_str(), uid, uid), 0);
}

// `sudo make install` and `sudo make uninstall` with a DESTDIR in a home of
// the checkout's owner, or in folders others can change.
class SudoStagingTest : public MakeTargetTest {
protected:
    void SetUp() override {
        MakeTargetTest::SetUp();
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root, as sudo make install has";
        }
        home = root / "home";
        stage = home / "stage";
        staged = stage / prefix.relative_path();
    }

    const std::string owner = std::to_string(checkoutOwner);
    fs::path home;
    fs::path stage;
    fs::path staged;
};

// `sudo make install` into a staging folder of the checkout's owner, in their
// home: root installs and removes nothing there, and says who may, which
// that user then does, without sudo; nothing of root's is left in the tree
// or the stage.
TEST_F(SudoStagingTest, RootLeavesAUsersStagingFolderToThatUser) {
    fs::create_directories(stage);
    giveTreeTo(home, checkoutOwner, checkoutOwner);
    giveCheckoutTo(checkoutOwner, checkoutOwner);
    const std::string asTheUser =
        "setpriv --reuid=" + owner + " --regid=" + owner + " --clear-groups";

    const Ran refused = make("install DESTDIR=" + quoted(stage));
    EXPECT_NE(refused.status, 0);
    EXPECT_TRUE(has(lines(refused.output), "user " + owner + " owns " + home.string() +
                                               ", so root installs nothing into " +
                                               staged.string() + "."))
        << refused.output;
    EXPECT_TRUE(has(lines(refused.output),
                    "The same command run as user " + owner + ", without sudo, installs there."));
    EXPECT_FALSE(fs::exists(staged));

    const Ran installed = make("install DESTDIR=" + quoted(stage), {}, asTheUser);
    ASSERT_EQ(installed.status, 0) << installed.output;
    EXPECT_EQ(readFile(staged / "bin/quillmere"), "installed\n");
    EXPECT_EQ(ownedBy(stage, 0), std::vector<std::string>{});
    EXPECT_EQ(ownedBy(checkout, 0), std::vector<std::string>{});

    const Ran kept = make("uninstall DESTDIR=" + quoted(stage));
    EXPECT_NE(kept.status, 0);
    EXPECT_TRUE(has(lines(kept.output),
                    "The same command run as user " + owner + ", without sudo, uninstalls there."))
        << kept.output;
    EXPECT_EQ(readFile(staged / "bin/quillmere"), "installed\n");
    const Ran removed = make("uninstall DESTDIR=" + quoted(stage), {}, asTheUser);
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_FALSE(fs::exists(staged));
}

// Root's other tree holds a copy of the app; a user who can change the way to
// the install folder swaps a folder on it for a link to that tree just as
// root's uninstall enters the install folder, and back once it is in: held
// there, the uninstall's checks of the name pass, and whatever it removes
// from where it stands it removes from root's tree, as root. Run as the
// user, it can remove nothing of root's.
TEST_F(SudoStagingTest, UninstallLeavesRootsOtherTreeWhenAUserSwapsAFolderAsItEntersIt) {
    const fs::path other = root / "other";
    const fs::path copy = other / prefix.relative_path();
    // The user's process, run as the user whoever holds the chdir.
    writeFile(root / "stubs/as-the-user",
              "#!/bin/sh\nif [ \"$(id -u)\" = 0 ]; then\n  exec setpriv --reuid=" + owner +
                  " --regid=" + owner + " --clear-groups sh -c \"$1\"\nfi\nexec sh -c \"$1\"\n",
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);
    for (const auto& c : swapsOnTheWay(stage, other, prefix)) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home);
        fs::remove_all(other);
        for (const char* file :
             {"bin/quillmere", "share/applications/com.kestrova.quillmere.desktop"}) {
            writeFile(copy / file, "root's own\n", fs::perms::owner_read | fs::perms::owner_write);
        }
        // Root installed while the folders were root's; since, they have
        // become the user's, down to the install folder and below.
        fs::create_directories(staged.parent_path());
        giveCheckoutTo(checkoutOwner, checkoutOwner);
        ASSERT_EQ(make("install DESTDIR=" + quoted(stage)).status, 0);
        giveTreeTo(home, checkoutOwner, checkoutOwner);

        // The paths have no blanks or quotes: they are written as they are.
        const std::string swapped = c.swapped.string();
        const std::string moved = swapped + ".moved";
        const std::string swap = "mv -T -- " + swapped + " " + moved + " && ln -s -- " +
                                 c.leadsTo.string() + " " + swapped;
        const std::string back = "rm -f -- " + swapped + " && mv -T -- " + moved + " " + swapped;
        const Ran removed = make("uninstall DESTDIR=" + quoted(stage),
                                 "LD_PRELOAD=" + quoted(QUILLMERE_CHDIR_HOLD) +
                                     " QUILLMERE_HOLD_CHDIR=" + quoted(staged) +
                                     " QUILLMERE_BEFORE_CHDIR='as-the-user \"" + swap + "\"'" +
                                     " QUILLMERE_AFTER_CHDIR='as-the-user \"" + back + "\"'");
        EXPECT_EQ(readFile(copy / "bin/quillmere"), "root's own\n") << removed.output;
        EXPECT_EQ(readFile(copy / "share/applications/com.kestrova.quillmere.desktop"),
                  "root's own\n");
        EXPECT_TRUE(fs::is_directory(stage)) << removed.output;
    }
}

// cmake writes each file by its full path: a link a user put in a staging
// folder of theirs before the install, at a folder cmake writes into, leads
// there. Run as the user, the install cannot write in root's folder it leads
// to, and fails.
TEST_F(SudoStagingTest, InstallFollowsNoLinkAUserPutInTheirStagingFolder) {
    const fs::path vault = root / "vault";
    writeFile(vault / "quillmere", "root's own\n", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(vault, fs::perms::owner_all);
    fs::create_directories(staged);
    fs::create_directory_symlink(vault, staged / "bin");
    giveTreeTo(home, checkoutOwner, checkoutOwner);
    giveCheckoutTo(checkoutOwner, checkoutOwner);

    const Ran installed = make("install DESTDIR=" + quoted(stage));
    EXPECT_NE(installed.status, 0) << installed.output;
    EXPECT_EQ(readFile(vault / "quillmere"), "root's own\n") << installed.output;
    EXPECT_EQ(fs::status(vault / "quillmere").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(tree(vault), std::vector<std::string>{"quillmere"});
}

// Where anyone but root can change the way to a folder the install writes
// in, root installs and removes nothing, and says which folder, who can
// change it, and who may run the same command instead. Those who can put a
// link on the way to root's vault, which holds a copy of the app: root's
// install would replace it.
TEST_F(SudoStagingTest, InstallAndUninstallRefuseWhereAnyoneButRootCanChangeTheWay) {
    const fs::path shared = root / "shared";
    const fs::path vault = root / "vault";
    const fs::path inVault = vault / prefix.relative_path();
    const fs::path newline = shared / "nl\nx";
    const std::string other = std::to_string(checkoutOwner + 1);
    const std::string user = "user " + owner;
    // A link of the user's, as one who may write in the folder it stands in
    // puts it there.
    const auto usersLink = [&](const fs::path& to, const fs::path& link) {
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(to, link);
        ASSERT_EQ(::lchown(link.c_str(), checkoutOwner, checkoutOwner), 0);
    };
    const auto rootsFolder = [&](const fs::path& folder) {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    };
    const auto acl = [&](const std::string& entry) {
        const Ran set = shell("setfacl -m " + entry + " " + quoted(shared));
        ASSERT_EQ(set.status, 0) << set.output;
    };
    const struct {
        const char* name;
        fs::path stage;
        std::function<void()> prepare;
        std::string why;
        // Who may run the same command there; none where root would not.
        std::string who;
    } cases[] = {
        {"a staging folder every user may write in", shared / "stage",
         [&] {
             fs::create_directories(shared / "stage");
             fs::permissions(shared / "stage", fs::perms::all);
         },
         "every user may write in " + (shared / "stage").string(), "any user"},
        {"a staging folder not there yet, in a folder every user may add to", shared / "stage",
         [&] {
             fs::create_directories(shared);
             fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
         },
         "every user may make " + (shared / "stage").string() + ", which is not there yet, in " +
             shared.string() + " before root does",
         "any user"},
        {"a user's link in a folder every user may add to", shared / "stage",
         [&] {
             fs::create_directories(shared);
             fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
             makeFolderOf(home / "stage", checkoutOwner);
             usersLink(home / "stage", shared / "stage");
         },
         user + " owns " + (shared / "stage").string(), user},
        {"one user's staging folder in another's folder", shared / "stage",
         [&] {
             makeFolderOf(shared, checkoutOwner + 1);
             makeFolderOf(shared / "stage", checkoutOwner);
         },
         "user " + other + " owns " + shared.string(), "user " + other},
        {"a root's folder a user may write in by an ACL entry", shared / "stage",
         [&] {
             rootsFolder(shared);
             acl("u:" + owner + ":rwx");
             usersLink(vault, shared / "stage");
         },
         user + " may write in " + shared.string() + ", by its ACL", user},
        // No user is in that group: no one is named to run it instead.
        {"a root's folder a group may write in by an ACL entry", shared / "stage",
         [&] {
             rootsFolder(shared);
             acl("g:" + owner + ":rwx");
             usersLink(vault, shared / "stage");
         },
         "the members of group " + owner + " may write in " + shared.string() + ", by its ACL", ""},
        {"a user's folder below the install folder", shared / "stage",
         [&] {
             const fs::path staged = shared / "stage" / prefix.relative_path();
             rootsFolder(staged);
             makeFolderOf(staged / "share", checkoutOwner);
             usersLink(inVault / "share/applications", staged / "share/applications");
         },
         user + " owns " + (shared / "stage" / prefix.relative_path() / "share").string(), user},
        {"a root's link to a user's folder whose name holds a line break", shared / "stage",
         [&] {
             rootsFolder(shared);
             makeFolderOf(newline / prefix.relative_path(), checkoutOwner);
             usersLink(inVault / "bin", newline / prefix.relative_path() / "bin");
             fs::create_directory_symlink(newline, shared / "stage");
         },
         (shared / "stage").string() + ", on the way to " +
             (shared / "stage" / prefix.relative_path()).string() +
             ", is a link whose target holds a control character",
         ""},
    };
    // The lines that name someone who may run the command instead.
    const auto offers = [](const std::vector<std::string>& said) {
        return std::count_if(said.begin(), said.end(), [](const std::string& line) {
            return line.starts_with("The same command run as ");
        });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(shared);
        fs::remove_all(home);
        fs::remove_all(vault);
        for (const char* file :
             {"bin/quillmere", "share/applications/com.kestrova.quillmere.desktop"}) {
            writeFile(inVault / file, "root's own\n",
                      fs::perms::owner_read | fs::perms::owner_write);
        }
        fs::permissions(vault, fs::perms::owner_all);
        writeFile(log, "", fs::perms::all);
        c.prepare();
        const auto before = tree(shared);
        const auto vaultBefore = tree(vault);
        const fs::path staged = c.stage / prefix.relative_path();

        const Ran installed = make("install DESTDIR=" + quoted(c.stage));
        EXPECT_NE(installed.status, 0);
        const auto said = lines(installed.output);
        EXPECT_TRUE(has(said, c.why + ", so root installs nothing into " + staged.string() + "."))
            << installed.output;
        EXPECT_EQ(has(said, "The same command run as " + c.who + ", without sudo, installs there."),
                  !c.who.empty())
            << installed.output;
        EXPECT_EQ(offers(said), c.who.empty() ? 0 : 1) << installed.output;
        const Ran removed = make("uninstall DESTDIR=" + quoted(c.stage));
        EXPECT_NE(removed.status, 0);
        // Where the install folder is root's alone, it may find no list.
        EXPECT_LE(offers(lines(removed.output)), c.who.empty() ? 0 : 1) << removed.output;
        EXPECT_EQ(tree(shared), before);
        EXPECT_EQ(tree(vault), vaultBefore);
        EXPECT_EQ(readFile(inVault / "bin/quillmere"), "root's own\n");
        EXPECT_EQ(readFile(inVault / "share/applications/com.kestrova.quillmere.desktop"),
                  "root's own\n");
        // Root installed nothing: it may only have tried the install script
        // into a folder of its own.
        for (const auto& line : ran()) {
            EXPECT_FALSE(line.ends_with("--strip")) << line;
        }
    }
}

// The same for uninstall, where what root would remove is in a folder a
// user can change: given one of root's folders below the install folder
// since the install, the user can lead root anywhere from there.
TEST_F(SudoStagingTest, UninstallRefusesWhereAUserCanChangeAFolderBelowTheInstallFolder) {
    const fs::path stage = root / "stage";
    const fs::path staged = stage / prefix.relative_path();
    ASSERT_EQ(make("install DESTDIR=" + quoted(stage)).status, 0);
    ASSERT_EQ(::lchown((staged / "share").c_str(), checkoutOwner, checkoutOwner), 0);

    const Ran removed = make("uninstall DESTDIR=" + quoted(stage));
    EXPECT_NE(removed.status, 0);
    EXPECT_TRUE(
        has(lines(removed.output), "user " + owner + " owns " + (staged / "share").string() +
                                       ", so root removes nothing from " + staged.string() + "."))
        << removed.output;
    EXPECT_EQ(readFile(staged / "bin/quillmere"), "installed\n");
    EXPECT_EQ(readFile(staged / "share/applications/com.kestrova.quillmere.desktop"),
              "installed\n");
}

// Where only root can change the way, root installs and removes: an ACL entry
// that grants no write, or whose mask takes it away; a folder every user may
// add to, where the next name on the way is root's; a root's link in root's
// folder.
TEST_F(SudoStagingTest, InstallAndUninstallAsRootWhereOnlyRootCanChangeTheWay) {
    const fs::path shared = root / "shared";
    const fs::path elsewhere = root / "elsewhere";
    const auto acl = [&](const std::string& entries) {
        fs::create_directories(shared);
        const Ran set = shell("setfacl -m " + entries + " " + quoted(shared));
        ASSERT_EQ(set.status, 0) << set.output;
    };
    const struct {
        const char* name;
        std::function<void()> prepare;
    } cases[] = {
        {"an ACL entry that lets a user read", [&] { acl("u:" + owner + ":r-x"); }},
        {"an ACL entry whose mask takes write away",
         [&] { acl("u:" + owner + ":rwx,g:" + owner + ":rwx,m::r-x"); }},
        {"root's folder in a folder every user may add to",
         [&] {
             fs::create_directories(shared / "stage");
             fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
         }},
        {"root's link in root's folder",
         [&] {
             fs::create_directories(shared);
             fs::create_directories(elsewhere);
             fs::create_directory_symlink(elsewhere, shared / "stage");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(shared);
        fs::remove_all(elsewhere);
        c.prepare();
        const fs::path staged = shared / "stage" / prefix.relative_path();
        const Ran installed = make("install DESTDIR=" + quoted(shared / "stage"));
        EXPECT_EQ(installed.status, 0) << installed.output;
        EXPECT_EQ(readFile(staged / "bin/quillmere"), "installed\n");
        const Ran removed = make("uninstall DESTDIR=" + quoted(shared / "stage"));
        EXPECT_EQ(removed.status, 0) << removed.output;
        EXPECT_FALSE(fs::exists(staged / "bin/quillmere"));
    }
}

// What the scripts said, without make's own line on the target that failed.
std::vector<std::string> withoutMakes(std::vector<std::string> said) {
    std::erase_if(said, [](const std::string& line) { return line.starts_with("make: "); });
    return said;
}

// The install folder as some Debian systems have /usr/local: of a group,
// which may write there (2775). Where a user other than root is in that
// group, root says that the same command run as one of them installs there.
// Where none is (group root, a group of root's alone, an empty one), no
// one is named to run it: following that would leave what every user's
// session runs to whoever joins the group. Root is told what works instead,
// and it does. The groups are the test's own, in /etc/group and /etc/passwd
// as a mount namespace of the make's own sees them.
TEST_F(SudoStagingTest, WhereOnlyAGroupNoUserButRootIsInMayWriteRootIsToldWhatWorks) {
    if (shell("unshare -m true").status != 0) {
        GTEST_SKIP() << "needs a mount namespace of its own";
    }
    const fs::path accounts = root / "accounts";
    fs::create_directories(accounts);
    writeFile(accounts / "group",
              readFile("/etc/group") +
                  "quillmere-empty:x:4250:\n"
                  "quillmere-roots:x:4251:root\n"
                  "quillmere-team:x:4252:root,alice\n"
                  "quillmere-own:x:4253:\n",
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    // Bob is in quillmere-own as his own group.
    writeFile(accounts / "passwd",
              readFile("/etc/passwd") + "bob:x:4253:4253::/nonexistent:/usr/sbin/nologin\n",
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
    const std::string withAccounts =
        "unshare -m sh -c 'mount --bind " + (accounts / "group").string() +
        " /etc/group && mount --bind " + (accounts / "passwd").string() +
        " /etc/passwd && exec \"$@\"' sh";
    const std::string takeGroupWrite = "chmod g-w " + prefix.string();
    const std::string takeDefaultWrite = "setfacl -d -m m::r-x " + prefix.string();
    const struct {
        const char* name;
        gid_t group;
        // Gives the group write in the install folder.
        std::function<void()> share;
        std::string members;
        // Who may run it instead; none: what root may do, which takes the
        // group's write off.
        std::string who;
        std::string fix;
    } cases[] = {
        {"group staff's 2775 with no user in it", 4250,
         [&] {
             fs::permissions(prefix,
                             (fs::perms::all & ~fs::perms::others_write) | fs::perms::set_gid);
         },
         "the members of group quillmere-empty may write in " + prefix.string(), "",
         takeGroupWrite},
        {"group root's 775", 0,
         [&] { fs::permissions(prefix, fs::perms::all & ~fs::perms::others_write); },
         "the members of group root may write in " + prefix.string(), "", takeGroupWrite},
        {"a group root alone is in", 4251,
         [&] { fs::permissions(prefix, fs::perms::all & ~fs::perms::others_write); },
         "the members of group quillmere-roots may write in " + prefix.string(), "",
         takeGroupWrite},
        {"a default ACL entry of a group no user is in", 0,
         [&] { ASSERT_EQ(shell("setfacl -d -m g:4250:rwx " + prefix.string()).status, 0); },
         "the members of group quillmere-empty may write in what is made in " + prefix.string() +
             ", by its default ACL",
         "", takeDefaultWrite},
        {"a group with a user besides root", 4252,
         [&] { fs::permissions(prefix, fs::perms::all & ~fs::perms::others_write); },
         "the members of group quillmere-team may write in " + prefix.string(),
         "a member of group quillmere-team", ""},
        {"a user's own group", 4253,
         [&] { fs::permissions(prefix, fs::perms::all & ~fs::perms::others_write); },
         "the members of group quillmere-own may write in " + prefix.string(),
         "a member of group quillmere-own", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(prefix);
        fs::create_directory(prefix);
        ASSERT_EQ(::chown(prefix.c_str(), 0, c.group), 0);
        fs::permissions(prefix, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
        c.share();

        const Ran installed = make("install", {}, withAccounts);
        EXPECT_NE(installed.status, 0);
        const auto said = lines(installed.output);
        EXPECT_TRUE(
            has(said, c.members + ", so root installs nothing into " + prefix.string() + "."))
            << installed.output;
        const Ran removed = make("uninstall", {}, withAccounts);
        EXPECT_NE(removed.status, 0);
        const auto saidRemoving = lines(removed.output);
        EXPECT_TRUE(has(saidRemoving,
                        c.members + ", so root removes nothing from " + prefix.string() + "."))
            << removed.output;
        EXPECT_FALSE(fs::exists(prefix / "bin/quillmere"));
        if (!c.who.empty()) {
            EXPECT_TRUE(
                has(said, "The same command run as " + c.who + ", without sudo, installs there."))
                << installed.output;
            EXPECT_TRUE(has(saidRemoving, "The same command run as " + c.who +
                                              ", without sudo, uninstalls there."))
                << removed.output;
            continue;
        }
        const std::string group = c.members.substr(
            std::string_view("the members of ").size(),
            c.members.find(" may write") - std::string_view("the members of ").size());
        EXPECT_EQ(withoutMakes(said),
                  (std::vector<std::string>{
                      c.members + ", so root installs nothing into " + prefix.string() + ".",
                      "No user but root is in " + group + ": install with a PREFIX of root's own,",
                      "or take the group's write off that folder (" + c.fix +
                          ") and run the same command again."}));
        EXPECT_TRUE(has(saidRemoving, "No user but root is in " + group +
                                          ": take the group's write off that folder (" + c.fix +
                                          ")"))
            << removed.output;

        // As root was told: the folder is root's alone, and the install
        // and uninstall go through.
        ASSERT_EQ(shell(c.fix).status, 0);
        const Ran again = make("install", {}, withAccounts);
        EXPECT_EQ(again.status, 0) << again.output;
        EXPECT_EQ(readFile(prefix / "bin/quillmere"), "installed\n");
        const Ran removedAgain = make("uninstall", {}, withAccounts);
        EXPECT_EQ(removedAgain.status, 0) << removedAgain.output;
        EXPECT_FALSE(fs::exists(prefix / "bin/quillmere"));
    }
}

// Staged below a DESTDIR, the folder root is told to make its own may be
// the staging folder's.
TEST_F(SudoStagingTest, AStagingFolderOfAGroupNoUserIsInIsRootsOnceItsWriteIsOff) {
    const fs::path shared = root / "shared";
    fs::create_directories(shared / "stage");
    ASSERT_EQ(::chown(shared.c_str(), 0, checkoutOwner), 0);
    fs::permissions(shared, (fs::perms::all & ~fs::perms::others_write) | fs::perms::set_gid);
    const fs::path staged = shared / "stage" / prefix.relative_path();

    const Ran installed = make("install DESTDIR=" + quoted(shared / "stage"));
    EXPECT_NE(installed.status, 0);
    EXPECT_EQ(withoutMakes(lines(installed.output)),
              (std::vector<std::string>{
                  "the members of group " + owner + " may write in " + shared.string() +
                      ", so root installs nothing into " + staged.string() + ".",
                  "No user but root is in group " + owner +
                      ": install with a DESTDIR or PREFIX of root's own,",
                  "or take the group's write off that folder (chmod g-w " + shared.string() +
                      ") and run the same command again."}));
    ASSERT_EQ(shell("chmod g-w " + shared.string()).status, 0);
    const Ran again = make("install DESTDIR=" + quoted(shared / "stage"));
    EXPECT_EQ(again.status, 0) << again.output;
}

// DESTDIR and PREFIX are refused with a "..": the kernel resolves "link/.."
// above where the link leads, not where the text says. Root's link leads
// into a user's staging folder; "<link>/.." is then the user's home, in
// which the user's link leads to root's vault.
TEST_F(SudoStagingTest, InstallAndUninstallRefuseDotDot) {
    const fs::path shared = root / "shared";
    const fs::path vault = root / "vault";
    makeFolderOf(stage, checkoutOwner);
    makeFolderOf(home / prefix.relative_path(), checkoutOwner);
    ASSERT_EQ(::lchown(home.c_str(), checkoutOwner, checkoutOwner), 0);
    writeFile(vault / "quillmere", "root's own\n", fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(vault, fs::perms::owner_all);
    fs::create_directory_symlink(vault, home / prefix.relative_path() / "bin");
    ASSERT_EQ(
        ::lchown((home / prefix.relative_path() / "bin").c_str(), checkoutOwner, checkoutOwner), 0);
    fs::create_directories(shared);
    fs::create_directory_symlink(stage, shared / "link");

    for (const char* target : {"install", "uninstall"}) {
        SCOPED_TRACE(target);
        const Ran ran = make(std::string(target) + " DESTDIR=" + quoted(shared / "link/.."));
        EXPECT_NE(ran.status, 0) << ran.output;
        EXPECT_TRUE(has(lines(ran.output),
                        "DESTDIR and PREFIX must not hold '..': name the folder without it."))
            << ran.output;
        EXPECT_EQ(readFile(vault / "quillmere"), "root's own\n");
        EXPECT_EQ(tree(vault), std::vector<std::string>{"quillmere"});
    }
}

}  // namespace
}  // namespace quillmere
