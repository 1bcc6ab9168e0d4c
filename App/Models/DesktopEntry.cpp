/*
 * Reads the text of a desktop entry into its fields and works out which program names it may run
 * under. parse() collects the keys of the "Desktop Entry" group first and judges the entry only
 * once all lines are read. programNames() then draws on TryExec, Exec and StartupWMClass, with
 * programOfExec() finding the program inside a whole command line.
 */
#include "App/Models/DesktopEntry.h"

#include <algorithm>

#include "Platform/IniFile.h"

namespace quillmere {

namespace {

// "/usr/bin/foot" gives "foot", and a path ending in a slash gives an empty string, which
// programNames() drops.
std::string lastComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Splits an Exec value into words: a word is either quoted in double quotes,
// where a backslash escapes the next character, or runs to the next blank.
std::vector<std::string> execWords(std::string_view exec) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < exec.size()) {
        while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t')) {
            ++i;
        }
        // Blanks at the end of the value must not add an empty word.
        if (i == exec.size()) {
            break;
        }
        std::string word;
        if (exec[i] == '"') {
            ++i;
            while (i < exec.size() && exec[i] != '"') {
                // A backslash that is the very last character has nothing to escape and is kept as
                // it is.
                if (exec[i] == '\\' && i + 1 < exec.size()) {
                    ++i;
                }
                word.push_back(exec[i++]);
            }
            // With no closing quote this leaves i one past the size, which the outer loop's <
            // still takes as the end.
            ++i;  // the closing quote, if any
        } else {
            while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t') {
                word.push_back(exec[i++]);
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

bool isAssignment(std::string_view word) {
    const auto equals = word.find('=');
    return equals != std::string_view::npos && equals > 0 &&
           word.find('/') == std::string_view::npos;
}

}  // namespace

// Looks past a leading env and its assignments: "env LANG=C foot -e" gives "foot". None when
// nothing follows them, or when the word there is an empty pair of quotes.
std::optional<std::string> DesktopEntry::programOfExec(std::string_view exec) {
    const std::vector<std::string> words = execWords(exec);
    std::size_t i = 0;
    if (i < words.size() && lastComponent(words[i]) == "env") {
        ++i;
        while (i < words.size() && isAssignment(words[i])) {
            ++i;
        }
    }
    if (i == words.size() || words[i].empty()) {
        return std::nullopt;
    }
    return words[i];
}

// The order is TryExec, Exec, StartupWMClass, and a repeated name keeps its first place: TryExec
// "/usr/bin/foot" with Exec "foot --server" yields "foot" once.
std::vector<std::string> DesktopEntry::programNames() const {
    std::vector<std::string> names;
    const auto add = [&](const std::optional<std::string>& program) {
        if (!program) {
            return;
        }
        std::string name = lastComponent(*program);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(std::move(name));
        }
    };
    add(tryExec);
    add(exec ? programOfExec(*exec) : std::nullopt);
    add(startupWMClass);
    return names;
}

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text) {
    DesktopEntry entry;
    bool sawGroup = false;
    std::optional<std::string> type;
    std::optional<std::string> name;
    // The "Desktop Entry" group, wherever it is named: as in GLib's key
    // files, which desktops read these with, a group named again goes on
    // where it was left, and of repeated keys the last line wins.
    for (const IniFile::Entry& line : IniFile::entries(text)) {
        if (line.group != "Desktop Entry") {
            continue;
        }
        sawGroup = true;
        std::string value = IniFile::desktopEntryString(line.value);
        const std::string& key = line.key;
        if (key == "Type") {
            type = std::move(value);
        } else if (key == "Name") {
            name = std::move(value);
        } else if (key == "Icon") {
            entry.icon = std::move(value);
        } else if (key == "Exec") {
            entry.exec = std::move(value);
        } else if (key == "TryExec") {
            entry.tryExec = std::move(value);
        } else if (key == "StartupWMClass") {
            entry.startupWMClass = std::move(value);
        } else if (key == "Hidden") {
            // Only the exact text "true" sets the flag; a later line with any other value clears
            // it again.
            entry.hidden = value == "true";
        } else if (key == "NoDisplay") {
            entry.noDisplay = value == "true";
        }
    }

    // Checked after the loop because a later Type line replaces an earlier one. A missing Type
    // compares unequal, so it is refused as well.
    if (!sawGroup || type != "Application") {
        return std::nullopt;
    }
    // Returned before the name is checked, so a hidden entry may have an empty name. Callers can
    // tell it from text that is no usable entry, which gives none.
    if (entry.hidden) {
        return entry;
    }
    if (!name || name->empty()) {
        return std::nullopt;
    }
    entry.name = std::move(*name);
    // An empty Icon line counts as no icon, so a holder of an icon needn't test for an empty
    // string.
    if (entry.icon && entry.icon->empty()) {
        entry.icon.reset();
    }
    return entry;
}

}  // namespace quillmere
