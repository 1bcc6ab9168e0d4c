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

// scripts/install with this tree's own install script, as cmake generated
// it, and the build tree read-only: cmake's list of what it installed is
// written outside the tree, where no link put there can lead it, and the
// list make uninstall follows names every file, which uninstall removes.
// scripts/install writes that list into a tree of the test's own, which
// holds a copy of the top install script; the copy reads the rest from here.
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
    fs::copy_file(build / "cmake_install.cmake", tree / "cmake_install.cmake");
    const std::string scripts = (sourceDir / "scripts").string();
    const Ran installed =
        shell("unshare -m sh -c 'mount --bind " + build.string() + " " + build.string() +
              " && mount -o remount,bind,ro " + build.string() + " && DESTDIR=" + stage.string() +
              " " + scripts + "/install " + tree.string() + " " + prefix.string() + "'");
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
        fs::create_directories(checkout / "scripts");
        fs::copy_file(sourceDir / "Makefile", checkout / "Makefile");
        for (const char* script : {"scripts/as-owner", "scripts/as-user", "scripts/install",
                                   "scripts/uninstall", "scripts/who-can-change"}) {
            fs::copy_file(sourceDir / script, checkout / script);
        }
        writeFile(checkout / "scripts/install-deps",
                  "#!/bin/sh\necho \"$(id -u) install-deps $*\" >>\"$QUILLMERE_STUB_LOG\"\n",
                  executable);
        writeFile(root / "stubs/ctest",
                  "#!/bin/sh\necho \"$(id -u) ctest $*\" >>\"$QUILLMERE_STUB_LOG\"\n", executable);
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
                  R"sh(#!/bin/sh
echo "$(id -u) cmake $*" >>"$QUILLMERE_STUB_LOG"
case "$1" in
  --preset)
    mkdir -p "build/$2" && touch "build/$2/CMakeCache.txt" &&
    sed "s|@BUILD@|$(pwd)/build/$2|" "$(dirname "$0")/cmake_install.cmake.in" \
      >"build/$2/cmake_install.cmake" ;;
  --build)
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
)sh",
                  executable);
        writeFile(log, "", fs::perms::all);
    }

    void TearDown() override { fs::remove_all(root); }

    // `environment`: more variables, as NAME=value words for env.
    Ran make(const std::string& arguments, const std::string& environment = {}) {
        return shell(
            "cd " + quoted(checkout) + " && env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS -u DESTDIR " +
            environment + " PATH=" + quoted(root / "stubs") +
            ":\"$PATH\" QUILLMERE_STUB_LOG=" + quoted(log) +
            " make --no-print-directory JOBS=3 PREFIX=" + quoted(prefix) + " " + arguments);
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
         {me() + " install-deps ",
          me() + " cmake --preset default -DQUILLMERE_BUILD_TESTS=OFF -DQUILLMERE_BUILD_BENCH=OFF",
          me() + " cmake --build --preset default" + jobs + " --target quillmere quillmere-widgets",
          me() + " cmake --install TMP/quillmere-install --prefix " + prefix.string() +
              " --strip"}},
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
    EXPECT_EQ(ran(), (std::vector<std::string>{
                         "0 install-deps ",
                         owner + " cmake --preset default -DQUILLMERE_BUILD_TESTS=OFF "
                                 "-DQUILLMERE_BUILD_BENCH=OFF",
                         owner + " cmake --build --preset default" + jobs +
                             " --target quillmere quillmere-widgets",
                         "0 cmake --install TMP/quillmere-install --prefix " + prefix.string() +
                             " --strip"}));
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
// home: the install and the uninstall run as that user, so the files and the
// list are theirs, and nothing of root's is left in the tree or the stage.
TEST_F(SudoStagingTest, InstallAndUninstallInAUsersStagingFolderRunAsThatUser) {
    fs::create_directories(stage);
    giveTreeTo(home, checkoutOwner, checkoutOwner);
    giveCheckoutTo(checkoutOwner, checkoutOwner);

    const Ran installed = make("install DESTDIR=" + quoted(stage));
    ASSERT_EQ(installed.status, 0) << installed.output;
    EXPECT_TRUE(has(lines(installed.output), "-- user " + owner + " owns " + home.string() +
                                                 ", so the install into " + staged.string() +
                                                 " runs as that user."))
        << installed.output;
    EXPECT_TRUE(has(ran(), owner + " cmake --install TMP/quillmere-install --prefix " +
                               prefix.string() + " --strip"));
    EXPECT_EQ(readFile(staged / "bin/quillmere"), "installed\n");
    EXPECT_EQ(ownedBy(stage, 0), std::vector<std::string>{});
    EXPECT_EQ(ownedBy(checkout, 0), std::vector<std::string>{});

    const Ran removed = make("uninstall DESTDIR=" + quoted(stage));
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
        // The user's folders reach down to the install folder, which the
        // install makes.
        fs::create_directories(staged.parent_path());
        giveTreeTo(home, checkoutOwner, checkoutOwner);
        giveCheckoutTo(checkoutOwner, checkoutOwner);
        ASSERT_EQ(make("install DESTDIR=" + quoted(stage)).status, 0);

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

// Where more than one user besides root can change the way to the install
// folder, root installs and removes nothing there, and one sentence says
// which folder and why.
TEST_F(SudoStagingTest, InstallAndUninstallRefuseWhereMoreThanOneUserCanChangeTheWay) {
    const fs::path shared = root / "shared";
    const std::string other = std::to_string(checkoutOwner + 1);
    const struct {
        const char* name;
        fs::path stage;
        std::function<void()> prepare;
        std::string why;
    } cases[] = {
        {"a staging folder every user may write in", shared / "stage",
         [&] {
             fs::create_directories(shared / "stage");
             fs::permissions(shared / "stage", fs::perms::all);
         },
         "every user may write in " + (shared / "stage").string()},
        {"a staging folder not there yet, in a folder every user may add to", shared / "stage",
         [&] {
             fs::create_directories(shared);
             fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
         },
         "every user may make " + (shared / "stage").string() + ", which is not there yet, in " +
             shared.string() + " before root does"},
        {"one user's staging folder in another's folder", shared / "stage",
         [&] {
             makeFolderOf(shared, checkoutOwner + 1);
             makeFolderOf(shared / "stage", checkoutOwner);
         },
         "user " + other + " owns " + shared.string() + " and user " +
             std::to_string(checkoutOwner) + " owns " + (shared / "stage").string() +
             ", so more than one user besides root can change where " +
             (shared / "stage" / prefix.relative_path()).string() + " leads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(shared);
        writeFile(log, "", fs::perms::all);
        c.prepare();
        const auto before = tree(shared);
        const fs::path staged = c.stage / prefix.relative_path();

        const Ran installed = make("install DESTDIR=" + quoted(c.stage));
        EXPECT_NE(installed.status, 0);
        EXPECT_TRUE(has(lines(installed.output),
                        c.why + ", so root installs nothing into " + staged.string() + "."))
            << installed.output;
        const Ran removed = make("uninstall DESTDIR=" + quoted(c.stage));
        EXPECT_NE(removed.status, 0);
        EXPECT_TRUE(has(lines(removed.output),
                        c.why + ", so root removes nothing from " + staged.string() + "."))
            << removed.output;
        EXPECT_EQ(tree(shared), before);
        for (const auto& line : ran()) {
            EXPECT_EQ(line.find("cmake --install"), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace quillmere
