/*
 * Runs MainAppLoginItem against real files in a temporary folder and checks how it turns launch at
 * login on and off through a desktop entry. The fixture names a user entry, one system entry and
 * an executable; a test builds an item from them, calls setEnabled or status, then compares the
 * file's bytes, the reported status and the captured log lines. Where log lines matter, the
 * LogCapture is made just before the call under test, so that earlier steps cannot satisfy the
 * check. One test goes through LaunchAtLoginModel instead, to see which failures reach the user.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "App/Shell/LaunchAtLoginModel.h"
#include "App/Shell/MainAppLoginItem.h"
#include "Core/LogSubsystem.h"
#include "Platform/RecordingSinks.h"
#include "tests/Integration/TemporaryDirectory.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// Reads in binary so that the comparison is byte for byte. A file that cannot be opened yields an
// empty string, not an error, so a missing entry shows up as a text mismatch.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the parent folders first, because ofstream does not. The stream is a temporary that
// closes at the end of its statement, so the text is on disk before the caller asks for a status.
// An existing file is replaced.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class MainAppLoginItemTests : public ::testing::Test {
protected:
    // Derives the paths from the fixture's folder on each call, so a test can name the same files
    // as an item built earlier. Both entries lie inside that folder, which keeps the tests away
    // from the autostart folders of the account running them.
    MainAppLoginItem::Places places() const {
        MainAppLoginItem::Places p;
        p.entry = folder.path() / "config" / "autostart" / MainAppLoginItem::entryName;
        p.systemEntries = {folder.path() / "etc" / "autostart" / MainAppLoginItem::entryName};
        p.executable = fs::path("/opt/quillmere/bin/quillmere");
        return p;
    }
    MainAppLoginItem item() const {
        return MainAppLoginItem(Logger(LogSubsystem::app, "login-item"), places());
    }

    // GoogleTest builds a new fixture for each test, so no entry carries over from one test to the
    // next.
    testing::TemporaryDirectory folder;
};

// Neither config nor autostart exists beforehand, so enabling has to create the folders too. The
// whole text is compared, which makes an extra, missing or reordered line fail.
TEST_F(MainAppLoginItemTests, EnablingWritesTheWholeEntryAndLogs) {
    auto loginItem = item();
    LogCapture logs;
    loginItem.setEnabled(true);
    EXPECT_EQ(readFile(*places().entry),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Quillmere\n"
              "Exec=\"/opt/quillmere/bin/quillmere\" --login-item\n"
              "X-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(loginItem.status(), LoginItemStatus::enabled);
    EXPECT_TRUE(logs.contains(LogLevel::info, "Launch at login registered"));
    // Nothing of the temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(places().entry->parent_path()),
                            fs::directory_iterator()),
              1);
}

TEST_F(MainAppLoginItemTests, TheExecutablePathIsEscapedForTheExecLine) {
    struct Case {
        const char* path;
        std::optional<std::string> argument;
    };
    // The path /x\y holds one backslash: quoting makes it two and the string value makes it four.
    // A percent sign is doubled just once, as it gains no backslash for the second step to double.
    // A line break or tab has no accepted form and gives nullopt.
    const std::vector<Case> cases = {
        {"/opt/quillmere", "\"/opt/quillmere\""},
        {"/home/a b/quillmere", "\"/home/a b/quillmere\""},
        // Each escape once for the quoting, once more for the string value.
        {"/x/\"q\"", R"("/x/\\"q\\"")"},
        {"/x/$HOME/`id`", R"("/x/\\$HOME/\\`id\\`")"},
        {"/x/100%/q", "\"/x/100%%/q\""},
        {"/x\\y", R"("/x\\\\y")"},
        {"/x\ny", std::nullopt},
        {"/x\ty", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MainAppLoginItem::execArgument(c.path), c.argument);
    }
}

TEST_F(MainAppLoginItemTests, APathTheEntryCannotHoldIsRefused) {
    struct Case {
        const char* name;
        std::string executable;
    };
    // In the last case the bytes C0 AF carry the bits of 0x2F, the slash, in two bytes where one
    // is enough. In the case before it, C3 announces a second byte that never comes.
    const std::vector<Case> cases = {
        {"a line break would start a line of its own", "/x/line\nExec=/bin/evil"},
        // An entry is UTF-8 text: launchers skip one that is not, so the
        // app would never start at login though it claimed to.
        {"a byte that is not UTF-8", "/home/j\xF6rg/bin/quillmere"},
        {"a truncated sequence", "/x/\xC3"},
        {"an overlong encoding of '/'", "/x\xC0\xAF/quillmere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is tried on the escaping function alone and then through setEnabled, so
        // the refusal must hold at both levels.
        EXPECT_EQ(MainAppLoginItem::execArgument(c.executable), std::nullopt);
        auto p = places();
        p.executable = c.executable;
        MainAppLoginItem loginItem(Logger(LogSubsystem::app, "login-item"), p);
        LogCapture logs;
        // Reaching ADD_FAILURE means that nothing was thrown. It records the failure without
        // leaving the loop, so the checks below and the remaining cases still run.
        try {
            loginItem.setEnabled(true);
            ADD_FAILURE() << "expected an error";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code(), std::errc::invalid_argument);
        }
        // The wording of an error code belongs to the standard library, so the expected text is
        // asked for here instead of being written out.
        const std::string message = std::make_error_code(std::errc::invalid_argument).message();
        EXPECT_TRUE(logs.contains(LogLevel::error, "Launch at login change failed: " + message));
        EXPECT_FALSE(logs.contains(LogLevel::info, "Launch at login registered"));
        // The refusal must come before anything appears at the entry's path; otherwise a rejected
        // path could still leave a file behind.
        EXPECT_FALSE(fs::exists(*p.entry));
        EXPECT_EQ(loginItem.status(), LoginItemStatus::disabled);
    }
}

// The bytes C3 B6 are one valid two-byte character, in contrast to the lone F6 that is refused
// above. They must reach the Exec line unchanged, neither escaped nor converted.
TEST_F(MainAppLoginItemTests, AUtf8PathBeyondAsciiIsWrittenAsItIs) {
    auto p = places();
    p.executable = fs::path("/home/j\xC3\xB6rg/.local/bin/quillmere");
    MainAppLoginItem loginItem(Logger(LogSubsystem::app, "login-item"), p);
    loginItem.setEnabled(true);
    EXPECT_NE(
        readFile(*p.entry).find("Exec=\"/home/j\xC3\xB6rg/.local/bin/quillmere\" --login-item\n"),
        std::string::npos);
}

TEST_F(MainAppLoginItemTests, StatusFollowsTheEntryTheSessionWouldRead) {
    // A nullopt text means that the file does not exist, which differs from an empty one.
    struct Case {
        const char* name;
        std::optional<std::string> user;
        std::optional<std::string> system;
        LoginItemStatus status;
    };
    // Has neither Hidden nor X-GNOME-Autostart-enabled, so the cases also show that an entry
    // without these keys counts as on.
    const std::string plain = "[Desktop Entry]\nType=Application\nExec=q\n";
    const std::vector<Case> cases = {
        {"no entry", std::nullopt, std::nullopt, LoginItemStatus::disabled},
        {"the user's entry", plain, std::nullopt, LoginItemStatus::enabled},
        {"hidden", plain + "Hidden=true\n", std::nullopt, LoginItemStatus::disabled},
        {"turned off", plain + "X-GNOME-Autostart-enabled=false\n", std::nullopt,
         LoginItemStatus::disabled},
        {"Hidden in another group does not count", plain + "[Desktop Action x]\nHidden=true\n",
         std::nullopt, LoginItemStatus::enabled},
        {"only the system's entry", std::nullopt, plain, LoginItemStatus::enabled},
        {"the user's hidden entry overrides the system's", plain + "Hidden=true\n", plain,
         LoginItemStatus::disabled},
        {"an entry too large to be ours", std::string(MainAppLoginItem::maxEntrySize + 1, '#'),
         std::nullopt, LoginItemStatus::disabled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears both trees so that a case cannot see the files of the one before. On the first
        // round there is nothing to remove, which remove_all does not treat as an error.
        fs::remove_all(folder.path() / "config");
        fs::remove_all(folder.path() / "etc");
        if (c.user) {
            writeFile(*places().entry, *c.user);
        }
        if (c.system) {
            writeFile(places().systemEntries[0], *c.system);
        }
        EXPECT_EQ(item().status(), c.status);
    }
}

// The target exists, so the link is not a dangling one and the disabled status cannot be put down
// to a missing file.
TEST_F(MainAppLoginItemTests, ASymbolicLinkIsNotFollowed) {
    writeFile(folder.path() / "elsewhere.desktop", "[Desktop Entry]\nExec=q\n");
    fs::create_directories(places().entry->parent_path());
    fs::create_symlink(folder.path() / "elsewhere.desktop", *places().entry);
    EXPECT_EQ(item().status(), LoginItemStatus::disabled);
}

TEST_F(MainAppLoginItemTests, DisablingRemovesTheEntry) {
    auto loginItem = item();
    loginItem.setEnabled(true);
    // Starts capturing after the entry is turned on, so only the lines of turning it off are
    // looked at. There is no system entry here, which is why deleting the user's file is enough.
    LogCapture logs;
    loginItem.setEnabled(false);
    EXPECT_FALSE(fs::exists(*places().entry));
    EXPECT_EQ(loginItem.status(), LoginItemStatus::disabled);
    EXPECT_TRUE(logs.contains(LogLevel::info, "Launch at login unregistered"));
}

// Turning it off where nothing starts the app at login already holds: the
// user removed the entry meanwhile, it was never written, or there is no
// config home to hold one. That is done, with no error for the user; an
// entry that is there and cannot be removed still fails.
TEST_F(MainAppLoginItemTests, TurningOffWhatIsOffAlreadyIsDone) {
    // The prepare step may change the disk, the places or both, and runs before the item is built
    // from those places.
    struct Case {
        const char* name;
        std::function<void(MainAppLoginItem::Places&)> prepare;
        bool fails;
    };
    // In the last case writeFile turns the entry's own path into a folder that holds a file.
    // Removing a folder that is not empty fails, which gives a real error without relying on
    // permissions.
    const std::vector<Case> cases = {
        {"its entry removed since it was turned on",
         [](const auto& p) {
             MainAppLoginItem(Logger(LogSubsystem::app, "login-item"), p).setEnabled(true);
             fs::remove(*p.entry);
         },
         false},
        {"never turned on", [](auto&) {}, false},
        {"no config home", [](auto& p) { p.entry.reset(); }, false},
        {"an entry that is a folder with something in it",
         [](const auto& p) { writeFile(*p.entry / "kept", "x"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder.path() / "config");
        auto p = places();
        // Has to come before the item is constructed, or the case without a config home would
        // still hand over an entry path.
        c.prepare(p);
        auto loginItem =
            std::make_shared<MainAppLoginItem>(Logger(LogSubsystem::app, "login-item"), p);
        LaunchAtLoginModel model(loginItem);
        model.refresh();
        LogCapture logs;
        model.setEnabled(false);
        // Holds for the failing case as well: a folder at the entry's path starts nothing, so the
        // status is disabled even though the removal failed.
        EXPECT_EQ(model.status().get(), LoginItemStatus::disabled);
        EXPECT_EQ(logs.contains(LogLevel::info, "Launch at login unregistered"), !c.fails);
        // The model turns the failure into a message for the user, where the item itself throws as
        // in APathTheEntryCannotHoldIsRefused.
        if (c.fails) {
            EXPECT_EQ(model.errorMessage().get(),
                      std::optional<std::string>(
                          "Quillmere could not be stopped from opening at login."));
        } else {
            EXPECT_EQ(model.errorMessage().get(), std::nullopt);
        }
    }
}

// Deleting the user's file would not help here, since the system entry would then apply.
TEST_F(MainAppLoginItemTests, DisablingOverASystemEntryHidesIt) {
    writeFile(places().systemEntries[0], "[Desktop Entry]\nType=Application\nExec=q\n");
    auto loginItem = item();
    ASSERT_EQ(loginItem.status(), LoginItemStatus::enabled);
    loginItem.setEnabled(false);
    // The system entry must still start the app when read alone. The disabled status therefore
    // comes from what was written for the user, not from a changed system file.
    EXPECT_TRUE(MainAppLoginItem::entryStartsApp(readFile(places().systemEntries[0])));
    EXPECT_EQ(loginItem.status(), LoginItemStatus::disabled);
}

TEST_F(MainAppLoginItemTests, StatusIsReadAgainOnEveryRequest) {
    auto loginItem = item();
    loginItem.setEnabled(true);
    ASSERT_EQ(loginItem.status(), LoginItemStatus::enabled);
    // The user turns it off in their desktop's settings.
    writeFile(*places().entry, readFile(*places().entry) + "Hidden=true\n");
    // The old text is read before writeFile truncates the file, so Hidden=true lands after the
    // existing lines, in the same group. It outweighs the X-GNOME-Autostart-enabled=true that is
    // still there, and the same item object must notice.
    EXPECT_EQ(loginItem.status(), LoginItemStatus::disabled);
}

TEST_F(MainAppLoginItemTests, StandardPlacesFollowTheXdgVariables) {
    XdgEnvironment environment;
    // Answers just the two variables under test. The directory list has three parts, and the
    // relative one must be dropped while the other two keep their order.
    environment.variable = [this](std::string_view name) -> std::optional<std::string> {
        if (name == "XDG_CONFIG_HOME") {
            return (folder.path() / "cfg").string();
        }
        if (name == "XDG_CONFIG_DIRS") {
            return std::string("/etc/one:relative:/etc/two");
        }
        return std::nullopt;
    };
    // A home that must not show up in the result: with XDG_CONFIG_HOME set, the entry path comes
    // from that variable.
    environment.accountHome = [] { return std::optional<std::string>("/home/nobody"); };
    const auto places = MainAppLoginItem::Places::standard(environment);
    EXPECT_EQ(places.entry, folder.path() / "cfg/autostart/com.kestrova.quillmere.desktop");
    EXPECT_EQ(places.systemEntries,
              (std::vector<fs::path>{"/etc/one/autostart/com.kestrova.quillmere.desktop",
                                     "/etc/two/autostart/com.kestrova.quillmere.desktop"}));
    // Stops the test when there is no executable path, since the next line dereferences it.
    ASSERT_TRUE(places.executable);
    EXPECT_TRUE(places.executable->is_absolute());
}

}  // namespace
}  // namespace quillmere
