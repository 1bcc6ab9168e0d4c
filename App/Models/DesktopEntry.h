#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The few keys of a desktop entry file (a ".desktop" file in an
// "applications" folder of the XDG data folders) that tell which program an
// application runs and how it is called:
//
//   [Desktop Entry]
//   Type=Application
//   Name=Firefox ESR           -> name
//   Icon=firefox-esr           -> icon
//   Exec=/usr/lib/firefox-esr/firefox-esr %u
//   TryExec=firefox-esr
//   StartupWMClass=firefox-esr
//   Hidden=false               -> hidden
//   NoDisplay=false            -> noDisplay
//
// Only the "Desktop Entry" group is read; localised keys ("Name[de]") and
// every other key are ignored.
struct DesktopEntry {
    std::string name;
    std::optional<std::string> icon;
    std::optional<std::string> exec;
    std::optional<std::string> tryExec;
    std::optional<std::string> startupWMClass;
    // "Hidden=true": the entry is deleted, and hides any entry of the same
    // id in a folder of lower precedence.
    bool hidden = false;
    // "NoDisplay=true": the program exists but the entry is kept out of the
    // menus (a file handler, a settings module, a daemon), so it is no
    // application a person started.
    bool noDisplay = false;

    // The file names of the program the entry runs, in this order and
    // without repeats: TryExec's, the first word of Exec's (after an "env"
    // and its VAR=value words), StartupWMClass. Paths are cut to their last
    // component.
    std::vector<std::string> programNames() const;

    // The entry of a file's text; none when the text has no "Desktop Entry"
    // group, is not of type Application, or names nothing. A hidden entry is
    // returned (with `hidden` set) so it can hide others.
    static std::optional<DesktopEntry> parse(std::string_view text);

    // The first word of an Exec value, quotes and escapes undone.
    static std::optional<std::string> programOfExec(std::string_view exec);
};

}  // namespace quillmere
