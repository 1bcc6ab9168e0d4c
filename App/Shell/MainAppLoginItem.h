#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "App/Shell/LoginItemService.h"
#include "Platform/Logger.h"
#include "Platform/XdgDirectories.h"

namespace quillmere {

// Starting at login as an XDG autostart entry of the app itself:
// <config home>/autostart/com.kestrova.quillmere.desktop, whose Exec line
// starts this very executable with --login-item (so the app knows not to greet
// the user). The entry is written whole to a temporary file and renamed into
// place, and read without following a symbolic link and at most 64 KiB.
//
//   status             the user's entry, else one of the same name in
//                      $XDG_CONFIG_DIRS/autostart: enabled unless it says
//                      Hidden=true or X-GNOME-Autostart-enabled=false;
//                      no entry (or one that cannot be read): disabled
//   setEnabled(true)   writes the user's entry
//   setEnabled(false)  removes it, or, when a system-wide entry would still
//                      start the app, writes one that hides it; an entry
//                      already gone, or no config home, with no system-wide
//                      entry leaves the app off at login, as asked: done
//   openSystemSettings opens the autostart folder (desktops differ in where
//                      they list these entries)
//
// Errors are std::system_error, logged before they are thrown. Main thread
// only.
class MainAppLoginItem final : public LoginItemService {
public:
    static constexpr const char* entryName = "com.kestrova.quillmere.desktop";
    static constexpr const char* loginItemArgument = "--login-item";
    static constexpr std::size_t maxEntrySize = 64 * 1024;

    struct Places {
        // The user's entry; absent when there is no config home.
        std::optional<std::filesystem::path> entry;
        // Entries of the same name that the system provides.
        std::vector<std::filesystem::path> systemEntries;
        // What the entry starts; absent when the running file is unknown.
        std::optional<std::filesystem::path> executable;

        static Places standard(const XdgEnvironment& environment = XdgEnvironment::process());
    };

    // `openFolder` shows a folder to the user (the desktop's file manager).
    MainAppLoginItem(Logger logger, Places places,
                     std::function<void(const std::filesystem::path&)> openFolder = {});

    LoginItemStatus status() const override;
    void setEnabled(bool enabled) override;
    void openSystemSettings() override;

    const Places& places() const { return places_; }

    // The whole entry for `executable`.
    static std::string desktopEntry(const std::filesystem::path& executable);
    // One Exec argument by the Desktop Entry rules: quoted, with `"`, `` ` ``,
    // `$` and `\` escaped, then the string-value escape of `\`, and `%`
    // doubled. Absent for text an entry cannot hold (line breaks, control
    // characters, bytes that are not UTF-8).
    static std::optional<std::string> execArgument(const std::string& argument);
    // Whether entry text starts the app: not hidden and not turned off.
    static bool entryStartsApp(const std::string& text);

private:
    void enable();
    void disable();
    [[noreturn]] void fail(std::error_code code) const;

    Logger logger_;
    Places places_;
    std::function<void(const std::filesystem::path&)> openFolder_;
};

}  // namespace quillmere
