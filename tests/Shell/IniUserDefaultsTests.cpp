/*
 * Checks that settings stored through IniUserDefaults reach an INI file, keep their kinds, fall
 * back to defaults when the file is damaged, and stay private to their owner. The tests work in
 * temporary folders, and several read the file back by starting a probe program, so a value merely
 * remembered in this process can't pass for a stored one. Small helpers look at the file itself,
 * at its permission bits and raw bytes, without going through the store.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "App/Foundation/AppSettings.h"
#include "App/Foundation/InMemoryUserDefaults.h"
#include "App/Foundation/Qt/IniUserDefaults.h"
#include "tests/Integration/TemporaryDirectory.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

// lstat reports on a link itself and not on its target. The mask drops the file type, so a regular
// file's 0100600 comes back as 0600.
unsigned mode(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

// A file that can't be opened gives an empty string, so a caller notices it only by the text it
// expects to find.
std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The stream is a temporary, closed at the end of its statement, so the bytes are in the file
// before a test opens a store on it.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Runs the probe program on `file` and returns its name=value lines.
std::map<std::string, std::string> readInNewProcess(const fs::path& file) {
    int output[2];
    EXPECT_EQ(::pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, so whatever the probe prints
    // arrives here.
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::string program = QUILLMERE_APP_SETTINGS_PROBE;
    std::string argument = file.string();
    char* arguments[] = {program.data(), argument.data(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environ);
    // The parent's own write end is closed before the reading starts: while it stayed open, read
    // would never report the end of the output and the loop below would hang.
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    EXPECT_EQ(spawned, 0);
    std::string text;
    char buffer[4096];
    // The pipe is drained before waitpid, because a child blocked on a full pipe would never exit.
    // Output longer than the buffer arrives in pieces, and a count of 0 means the child has closed
    // its end.
    for (ssize_t count; (count = ::read(output[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(output[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;

    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        // Only the first equals sign splits the line, so a value may contain more of them. A line
        // with none is stored under itself as the value, since npos + 1 wraps to 0.
        values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

TEST(IniUserDefaultsTests, EverySettingReachesTheFileAndANewProcessReadsItBack) {
    TemporaryDirectory home;
    // Neither folder above the file exists yet, so the store has to make both.
    const auto file = home.path() / "config" / "Quillmere" / "Quillmere.ini";
    const std::vector<AlertRule> rules = {
        {AlertRule::Kind::cpuAbove, false, 0.75, 120},
        {AlertRule::Kind::memoryPressure, true, 1, 15.5},
        {AlertRule::Kind::batteryBelow, false, 0.2, 0},
    };
    {
        AppSettings settings(std::make_shared<IniUserDefaults>(file));
        settings.setShowInDock(true);
        settings.setDensity(Theme::Density::compact);
        settings.setChartPalette(Theme::ChartPalette::colorBlindSafe);
        settings.setHistoryEnabled(true);
        settings.setHistoryProcesses(true);
        settings.setInsightsInBackground(true);
        settings.setInsightNotifications(true);
        settings.setAlertRules(rules);
        settings.setEndpointEnabled(true);
        // The largest port number there is, to show that the upper bound itself is accepted.
        settings.setEndpointPort(65535);
        settings.setWelcomeShown(true);
        // Nothing is flushed by the settings going away: the probe below
        // runs while they still exist.
        const auto read = readInNewProcess(file);
        // The whole map is compared, so a name the probe prints and this list lacks fails the test
        // just as a wrong value does. A setting added to the probe needs an entry here.
        const std::map<std::string, std::string> expected = {
            {"showInDock", "true"},
            {"density", "compact"},
            {"chartPalette", "colorBlindSafe"},
            {"historyEnabled", "true"},
            {"historyProcesses", "true"},
            {"insightsInBackground", "true"},
            {"insightNotifications", "true"},
            {"alertRules", encodeAlertRules(rules)},
            {"endpointEnabled", "true"},
            {"endpointPort", "65535"},
            {"welcomeShown", "true"},
        };
        EXPECT_EQ(read, expected);

        // And back to the defaults, the way a user would switch them off.
        settings.setShowInDock(false);
        settings.setDensity(Theme::Density::comfortable);
        // The bad port is turned down on reading, not on writing: the probe reports 9273 while the
        // file, as checked at the end, holds 80.
        settings.setEndpointPort(80);
        const auto again = readInNewProcess(file);
        EXPECT_EQ(again.at("showInDock"), "false");
        EXPECT_EQ(again.at("density"), "comfortable");
        EXPECT_EQ(again.at("endpointPort"), "9273") << "80 is stored but not used at launch";
    }
    const std::string text = contents(file);
    EXPECT_NE(text.find("app.density=comfortable"), std::string::npos) << text;
    EXPECT_NE(text.find("integration.endpointPort=80"), std::string::npos) << text;
    EXPECT_EQ(mode(file.parent_path()), 0700u);
    EXPECT_EQ(mode(file), 0600u);
}

TEST(IniUserDefaultsTests, ValuesKeepTheirKindThroughTheFile) {
    TemporaryDirectory folder;
    const auto file = folder.path() / "Quillmere.ini";
    IniUserDefaults store(file);
    store.setBoolean("a.flag", true);
    store.setInteger("a.number", -42);
    // A leading @, a comma, a semicolon and quotes all have a meaning in Qt's INI format, so this
    // text comes back whole only if it is escaped.
    store.setString("a.text", "@at, comma; and \"quotes\"");
    store.setString("a.truthy", "abc");
    // The explicit length of 4 is needed because the first byte is a NUL, where a string built
    // from the bare literal would end.
    store.setData("a.bytes", std::string("\0\xff[]", 4));
    store.setString("a.removed", "x");
    store.removeValue("a.removed");

    EXPECT_TRUE(store.boolean("a.flag"));
    EXPECT_EQ(store.integer("a.number"), -42);
    EXPECT_EQ(store.string("a.text"), "@at, comma; and \"quotes\"");
    // Text that isn't a flag reads as false, even though it is not empty.
    EXPECT_FALSE(store.boolean("a.truthy"));
    EXPECT_EQ(store.data("a.bytes"), std::string("\0\xff[]", 4));
    // Bytes are not handed out as text: asking for the wrong kind gives no value.
    EXPECT_EQ(store.string("a.bytes"), std::nullopt);
    EXPECT_FALSE(store.storedValue("a.removed").has_value());
}

// Good and bad lines are mixed to show that a bad one costs only its own setting. The entry for
// app.welcomeShown comes after the unreadable lines, so it also proves that reading goes on past
// them.
TEST(IniUserDefaultsTests, DamagedOrHostileValuesReadAsTheDefaults) {
    TemporaryDirectory folder;
    const auto file = folder.path() / "Quillmere" / "Quillmere.ini";
    write(file,
          "[General]\n"
          "app.showInDock=abc\n"
          "history.enabled=true\n"
          "history.processes=1\n"
          "app.density=Compact\n"
          "app.chartPalette=monochrome, standard\n"
          "insights.background=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\aQPoint)\n"
          "insights.rules=[{\"kind\":\"cpuAbove\"}]\n"
          "integration.endpoint=@ByteArray(true)\n"
          "integration.endpointPort=99999\n"
          "this line has no equals sign\n"
          "\x01\xff\xfe=\n"
          "app.welcomeShown=true\n");
    AppSettings settings(std::make_shared<IniUserDefaults>(file));
    EXPECT_FALSE(settings.showInDock());
    EXPECT_TRUE(settings.historyEnabled());
    EXPECT_FALSE(settings.historyProcesses()) << "only true is true";
    // The file says Compact with a capital, and names must match in case, so the default density
    // stands.
    EXPECT_EQ(settings.density(), Theme::Density::comfortable);
    EXPECT_EQ(settings.chartPalette(), Theme::ChartPalette::standard);
    EXPECT_FALSE(settings.insightsInBackground());
    // The one rule in the file has a kind and nothing else; the list as a whole then gives way to
    // the default rules.
    EXPECT_EQ(settings.alertRules(), AlertRule::defaults());
    EXPECT_FALSE(settings.endpointEnabled());
    // 99999 is above 65535, the largest port, so the default port is used.
    EXPECT_EQ(settings.endpointPort(), 9273);
    EXPECT_TRUE(settings.welcomeShown());

    // The file stays usable: a write keeps what could be read.
    settings.setInsightNotifications(true);
    const auto read = readInNewProcess(file);
    EXPECT_EQ(read.at("insightNotifications"), "true");
    EXPECT_EQ(read.at("historyEnabled"), "true");
    EXPECT_EQ(read.at("welcomeShown"), "true");
}

TEST(IniUserDefaultsTests, AFileThatCannotBeTrustedIsSetAsideAndAFreshOneStarted) {
    const struct {
        const char* name;
        std::function<void(const fs::path& file, const fs::path& elsewhere)> make;
    } cases[] = {
        {"a symbolic link",
         [](const fs::path& file, const fs::path& elsewhere) {
             // The target holds valid settings with the flag on, so following the link would make
             // welcomeShown true and fail the check below.
             write(elsewhere, "[General]\napp.welcomeShown=true\n");
             fs::create_directories(file.parent_path());
             fs::create_symlink(elsewhere, file);
         }},
        {"a folder",
         [](const fs::path& file, const fs::path&) { fs::create_directories(file); }},
        {"too large",
         [](const fs::path& file, const fs::path&) {
             // The valid lines come on top of maxFileSize filler characters, which puts the file
             // over the limit by the length of those lines. Were it read all the same, the flag
             // would show as true.
             write(file, "[General]\napp.welcomeShown=true\n" +
                             std::string(IniUserDefaults::maxFileSize, '#'));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory folder;
        const auto file = folder.path() / "Quillmere" / "Quillmere.ini";
        const auto elsewhere = folder.path() / "elsewhere.ini";
        c.make(file, elsewhere);

        AppSettings settings(std::make_shared<IniUserDefaults>(file));
        EXPECT_FALSE(settings.welcomeShown());
        settings.setWelcomeShown(true);

        // Appending with += adds to the file name without a separator, giving
        // Quillmere.ini.unusable in the same folder.
        auto aside = file;
        aside += ".unusable";
        // symlink_status looks at the entry itself, so a link that was moved aside is found as a
        // link, and one still standing at the original path would not pass as a regular file.
        EXPECT_TRUE(fs::exists(fs::symlink_status(aside)));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        EXPECT_EQ(mode(file), 0600u);
        EXPECT_EQ(readInNewProcess(file).at("welcomeShown"), "true");
        // Only the symbolic link case creates this file.
        if (fs::exists(elsewhere)) {
            EXPECT_EQ(contents(elsewhere), "[General]\napp.welcomeShown=true\n")
                << "the link's target is never written";
        }
    }
}

TEST(IniUserDefaultsTests, TheFolderAndFileAreMadePrivate) {
    TemporaryDirectory folder;
    const auto existing = folder.path() / "open" / "Quillmere" / "Quillmere.ini";
    // The modes are then set with chmod, so the starting point is open to others whatever the
    // umask of the test run.
    write(existing, "[General]\napp.welcomeShown=true\n");
    ::chmod(existing.parent_path().c_str(), 0755);
    ::chmod(existing.c_str(), 0644);
    IniUserDefaults store(existing);
    // Nothing has been written through the store yet, so opening it must be enough to tighten an
    // existing folder and file.
    EXPECT_EQ(mode(existing.parent_path()), 0700u);
    EXPECT_EQ(mode(existing), 0600u);
    EXPECT_TRUE(store.boolean("app.welcomeShown"));

    const auto fresh = folder.path() / "new" / "config" / "Quillmere" / "Quillmere.ini";
    IniUserDefaults made(fresh);
    made.setBoolean("app.welcomeShown", true);
    EXPECT_EQ(mode(fresh.parent_path()), 0700u);
    EXPECT_EQ(mode(fresh.parent_path().parent_path()), 0700u) << "a missing config home too";
    EXPECT_EQ(mode(fresh), 0600u);
}

TEST(IniUserDefaultsTests, TheStandardFileFollowsTheConfigHome) {
    // Builds an environment from a map: a name that isn't in it counts as unset. The map is
    // captured by value because the lambda is used after this helper has returned.
    const auto environment = [](std::map<std::string, std::string> variables) {
        return XdgEnvironment{
            [variables](std::string_view name) -> std::optional<std::string> {
                auto found = variables.find(std::string(name));
                return found != variables.end() ? std::optional(found->second) : std::nullopt;
            },
            [] { return std::optional<std::string>(); },
        };
    };
    EXPECT_EQ(IniUserDefaults::standardFile(XdgDirectories(environment({{"XDG_CONFIG_HOME", "/c"}}))),
              fs::path("/c/Quillmere/Quillmere.ini"));
    // With no XDG_CONFIG_HOME the path falls back to .config under HOME.
    EXPECT_EQ(IniUserDefaults::standardFile(XdgDirectories(environment({{"HOME", "/h"}}))),
              fs::path("/h/.config/Quillmere/Quillmere.ini"));

    // Nowhere to keep a file: settings live in memory, and the app still runs.
    auto store = IniUserDefaults::openStandard(XdgDirectories(environment({})));
    // The cast tells which kind of store was chosen, since openStandard returns either kind
    // through a common base.
    EXPECT_NE(dynamic_cast<InMemoryUserDefaults*>(store.get()), nullptr);

    TemporaryDirectory folder;
    auto standard = IniUserDefaults::openStandard(
        XdgDirectories(environment({{"XDG_CONFIG_HOME", folder.path().string()}})));
    auto* ini = dynamic_cast<IniUserDefaults*>(standard.get());
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(ini->file(), folder.path() / "Quillmere" / "Quillmere.ini");
}

}  // namespace
}  // namespace quillmere
