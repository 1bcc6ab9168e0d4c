/*
 * Follows the way from a process id to the application it belongs to. Entry text is parsed, its
 * Exec line is reduced to a program, and the entries of several data folders are searched for the
 * program a process runs. Parser tests use inline text, while lookup tests read a fixture tree
 * whose files must agree with the process ids and names expected here. The final test derives the
 * list of data folders from environment variables; their order matters because an earlier folder's
 * entry beats a later one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "App/Models/DesktopEntry.h"
#include "App/Models/DesktopEntryApplications.h"

namespace quillmere {
namespace {

const std::string fixtures = std::string(QUILLMERE_FIXTURES_DIR) + "/desktop-entries";

// The text mixes in details that must not leak into the result: spaces around the equals sign, a
// translated name, a carriage return after the icon, and an action group with its own Name and
// Exec. TryExec and Exec both name nautilus, so programNames() lists it once and then adds the
// window class.
TEST(DesktopEntryTests, ParsesTheApplicationKeysOfTheDesktopEntryGroup) {
    const auto entry = DesktopEntry::parse(
        "# comment\n"
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name = Files\n"
        "Name[de]=Dateien\n"
        "Icon=org.gnome.Nautilus\r\n"
        "Exec=nautilus --new-window %U\n"
        "TryExec=nautilus\n"
        "StartupWMClass=org.gnome.Nautilus\n"
        "\n"
        "[Desktop Action new-window]\n"
        "Name=New Window\n"
        "Exec=other\n");
    // ASSERT ends the test here if parsing failed, since the lines below dereference the optional.
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Files");
    EXPECT_EQ(entry->icon, "org.gnome.Nautilus");
    EXPECT_EQ(entry->exec, "nautilus --new-window %U");
    EXPECT_FALSE(entry->hidden);
    EXPECT_EQ(entry->programNames(), (std::vector<std::string>{"nautilus", "org.gnome.Nautilus"}));
}

// GLib's key file reader, which desktops read these entries with, takes the
// last line of a repeated key and carries on a group named again further
// down; so does this reader.
TEST(DesktopEntryTests, RepeatedKeysAndGroupsAreReadAsGLibReadsThem) {
    // The action group sits between two parts of the main group. Its Exec must be ignored, while
    // the reopened group replaces "first" with "second --flag" and adds an icon the first part did
    // not have.
    const auto entry = DesktopEntry::parse(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=First\n"
        "Name=Second\n"
        "Exec=first\n"
        "NoDisplay=true\n"
        "NoDisplay=false\n"
        "Hidden=true\n"
        "Hidden=false\n"
        "[Desktop Action new-window]\n"
        "Name=New Window\n"
        "Exec=action\n"
        "[Desktop Entry]\n"
        "Exec=second --flag\n"
        "Icon=later\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Second");
    EXPECT_EQ(entry->exec, "second --flag");
    EXPECT_EQ(entry->icon, "later");
    EXPECT_FALSE(entry->noDisplay);
    EXPECT_FALSE(entry->hidden);
    // An early Type=Link does not reject the entry, so the type has to be judged after the whole
    // text has been read, when the last value is known.
    const auto retyped =
        DesktopEntry::parse("[Desktop Entry]\nType=Link\nType=Application\nName=X\n");
    ASSERT_TRUE(retyped);
    EXPECT_EQ(retyped->name, "X");
}

// An entry needs the right group, the Application type and a name that is not empty. Malformed
// bytes must likewise end in an empty result instead of an exception.
TEST(DesktopEntryTests, TextsThatAreNoApplicationEntryGiveNothing) {
    struct Case {
        const char* label;
        const char* text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"no group", "Type=Application\nName=X\n"},
        {"another group only", "[Desktop Action a]\nType=Application\nName=X\n"},
        {"a link, not an application", "[Desktop Entry]\nType=Link\nName=X\nURL=https://x\n"},
        {"no type", "[Desktop Entry]\nName=X\nExec=x\n"},
        {"no name", "[Desktop Entry]\nType=Application\nExec=x\n"},
        {"empty name", "[Desktop Entry]\nType=Application\nName=\nExec=x\n"},
        {"binary garbage", "\x01\x02[\xff\xfe\n=\n==\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(DesktopEntry::parse(c.text));
    }
}

// This text has no Name, which would reject an ordinary entry. Hidden=true lifts that demand,
// because a bare entry in an earlier folder must survive parsing to mask the entry with the same
// id in a later one, as process 400 shows below.
TEST(DesktopEntryTests, AHiddenEntryIsKeptSoItCanHideOthers) {
    const auto entry = DesktopEntry::parse("[Desktop Entry]\nType=Application\nHidden=true\n");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->hidden);
}

// Of these values just the exact word "true" sets the flag. Others, such as "yes" or an empty
// value, read as false and do not reject the entry.
TEST(DesktopEntryTests, AnEntryKeptOutOfTheMenusSaysSo) {
    struct Case {
        const char* value;
        bool noDisplay;
    };
    const Case cases[] = {{"true", true}, {"false", false}, {"", false}, {"yes", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto entry = DesktopEntry::parse(
            std::string("[Desktop Entry]\nType=Application\nName=X\nExec=x\nNoDisplay=") + c.value +
            "\n");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->noDisplay, c.noDisplay);
    }
}

// Quotes keep spaces inside a word, and a backslash before a quote makes it part of the path. For
// "env GDK_BACKEND=x11 LANG=C inkscape %F" the reader drops env and the two assignments and stops
// at inkscape. With nothing after env there is no program, and an empty quoted first word gives
// none either, rather than moving on to x.
TEST(DesktopEntryTests, TheProgramOfAnExecLineIsItsFirstWord) {
    struct Case {
        const char* exec;
        std::optional<std::string> program;
    };
    const Case cases[] = {
        {"gimp-2.10 %U", "gimp-2.10"},
        {"  /usr/bin/vlc --started-from-file %U", "/usr/bin/vlc"},
        {"\"/opt/My App/run\" --flag", "/opt/My App/run"},
        {"\"/opt/quote\\\"d/app\"", "/opt/quote\"d/app"},
        // Launchers that set variables first start the program after them.
        {"env GDK_BACKEND=x11 LANG=C inkscape %F", "inkscape"},
        {"/usr/bin/env FOO=1 /usr/bin/foo", "/usr/bin/foo"},
        {"env", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"\"\" x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(DesktopEntry::programOfExec(c.exec), c.program);
    }
}

// "/usr/bin/gedit" is cut to its file name, which makes the one from Exec a repeat to be dropped.
// "Gedit" stays because names are compared with case.
TEST(DesktopEntryTests, ProgramNamesAreFileNamesWithoutRepeats) {
    DesktopEntry entry;
    entry.tryExec = "/usr/bin/gedit";
    entry.exec = "gedit %U";
    entry.startupWMClass = "Gedit";
    EXPECT_EQ(entry.programNames(), (std::vector<std::string>{"gedit", "Gedit"}));
}

// Processes are looked up under the fixture root, so those running on the test machine do not
// affect the results. The home folder is listed before the system folder, and the expected winners
// below depend on that order.
DesktopEntryApplications fixtureApplications() {
    return DesktopEntryApplications(SystemRoot(fixtures + "/root"),
                                    {fixtures + "/home", fixtures + "/system"});
}

// A hidden entry, a program without an entry and a process that does not exist all give the same
// empty result, so a caller cannot tell these cases apart. Zero and negative ids are answered that
// way too, without an error.
TEST(DesktopEntryApplicationsTests, AProcessIsTheApplicationWhoseEntryRunsItsProgram) {
    struct Case {
        const char* label;
        std::int32_t pid;
        std::optional<RunningApplication> application;
    };
    const Case cases[] = {
        // The data home comes first: its entry wins over the system's.
        {"firefox, home entry first", 100,
         RunningApplication{100, "firefox-esr", "Firefox", IconRef{"firefox-esr"}}},
        // Found in a vendor sub-folder, through "env VAR=value konsole".
        {"konsole", 200,
         RunningApplication{200, "konsole", "Konsole", IconRef{"utilities-terminal"}}},
        // The program was replaced by an upgrade while running.
        {"deleted executable", 300,
         RunningApplication{300, "code", "Visual Studio Code", IconRef{"vscode"}}},
        // The home folder hides the system entry of the same id.
        {"hidden entry", 400, std::nullopt},
        {"an entry hidden itself", 800, std::nullopt},
        // Entries kept out of the menus name no process; another entry of
        // the same program, shown in the menus, does.
        {"the panel, by its menu entry", 600,
         RunningApplication{600, "xfce4-panel", "Panel", IconRef{"org.xfce.panel"}}},
        {"a program with only an entry kept out of the menus", 700, std::nullopt},
        {"a program without an entry", 500, std::nullopt},
        {"no such process", 999, std::nullopt},
        {"no process zero", 0, std::nullopt},
        {"negative pid", -1, std::nullopt},
    };
    // One instance answers the whole table, so a lookup that disturbed what was loaded would show
    // up in the rows after it.
    auto applications = fixtureApplications();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(applications.application(c.pid), c.application);
    }
}

TEST(DesktopEntryApplicationsTests, AnEntryIsFoundByEachOfItsProgramNames) {
    auto applications = fixtureApplications();
    // Process 300 above reaches this entry as "code"; the capitalised name must lead to the same
    // one. The result is a pointer, null when nothing matches, and the applications object stays
    // in scope while it is read.
    const DesktopEntry* byWindowClass = applications.entryForProgram("Code");
    ASSERT_NE(byWindowClass, nullptr);
    EXPECT_EQ(byWindowClass->name, "Visual Studio Code");
    // An action's Exec is no program of the application.
    EXPECT_EQ(applications.entryForProgram("bash"), nullptr);
}

// Process 100 is found in the table above under the same root, so an empty result here comes from
// the absent folders, which must be skipped without an error.
TEST(DesktopEntryApplicationsTests, MissingDataFoldersMeanNoApplications) {
    DesktopEntryApplications applications(SystemRoot(fixtures + "/root"),
                                          {fixtures + "/nowhere", "/nonexistent"});
    EXPECT_EQ(applications.application(100), std::nullopt);
}

// The last row splits "/a/:rel/x::/b:/a" at the colons. "/a/" loses its trailing slash, "rel/x" is
// relative and the gap is empty, so both go, "/b" stays, and the final "/a" repeats the first.
// With the data home in front that leaves /data, /a and /b.
TEST(DesktopEntryApplicationsTests, DataFoldersFollowTheBaseDirectoryRules) {
    struct Case {
        const char* label;
        std::optional<std::string> dataHome;
        std::optional<std::string> dataDirs;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        {"defaults",
         std::nullopt,
         std::nullopt,
         {"/home/ann/.local/share", "/usr/local/share", "/usr/share"}},
        {"empty data dirs count as unset",
         std::nullopt,
         "",
         {"/home/ann/.local/share", "/usr/local/share", "/usr/share"}},
        {"set, with relative and repeated folders dropped",
         "/data",
         "/a/:rel/x::/b:/a",
         {"/data", "/a", "/b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        XdgEnvironment environment;
        // Variables come from the table through this function, so the settings of whoever runs the
        // tests have no influence. It captures the row by reference, which is sound because the
        // environment object lives for one pass of the loop.
        environment.variable = [&](std::string_view name) -> std::optional<std::string> {
            if (name == "HOME") {
                return "/home/ann";
            }
            if (name == "XDG_DATA_HOME") {
                return c.dataHome;
            }
            if (name == "XDG_DATA_DIRS") {
                return c.dataDirs;
            }
            return std::nullopt;
        };
        // Gives the same folder as HOME, so the expected lists hold whichever of the two sources
        // is used.
        environment.accountHome = [] { return std::optional<std::string>("/home/ann"); };
        EXPECT_EQ(DesktopEntryApplications::dataDirectories(environment), c.folders);
    }
}

}  // namespace
}  // namespace quillmere
