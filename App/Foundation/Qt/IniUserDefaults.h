#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "App/Foundation/UserDefaults.h"
#include "Platform/XdgDirectories.h"

class QSettings;

namespace quillmere {

// The app's settings file: $XDG_CONFIG_HOME/Quillmere/Quillmere.ini, an INI
// file kept by QSettings, in a 0700 folder and itself 0600. Every write is
// saved at once (the file is replaced, never half-written), so a crash loses
// nothing already set.
//
// The file holds text; the typed reads of UserDefaults convert it by their
// explicit rules, never by QVariant's (to which "abc" is true). Bytes are kept
// as QSettings' @ByteArray form. A value QSettings reads as anything else (a
// list, a @Variant of some other type) is unusable and reads as absent.
//
// A file that cannot be trusted is set aside as "Quillmere.ini.unusable" and
// a fresh one started, with a warning in the log: a symbolic link, anything
// but a regular file, or one larger than maxFileSize. Lines QSettings cannot
// parse are skipped, the rest kept. Main thread only.
class IniUserDefaults final : public UserDefaults {
public:
    static constexpr std::uintmax_t maxFileSize = 1 << 20;

    explicit IniUserDefaults(std::filesystem::path file);
    ~IniUserDefaults() override;
    IniUserDefaults(const IniUserDefaults&) = delete;
    IniUserDefaults& operator=(const IniUserDefaults&) = delete;

    std::optional<Value> storedValue(std::string_view key) const override;
    void setValue(std::string_view key, Value value) override;
    void removeValue(std::string_view key) override;

    const std::filesystem::path& file() const { return file_; }

    // <config home>/Quillmere/Quillmere.ini; absent without a config home.
    static std::optional<std::filesystem::path> standardFile(
        const XdgDirectories& directories = XdgDirectories());

    // The store of the app: the standard file, or, when it has no place or
    // its folder cannot be made, a store in memory (logged once), so the app
    // still runs with settings that last until it quits.
    static std::shared_ptr<UserDefaults> openStandard(
        const XdgDirectories& directories = XdgDirectories());

    // Makes the folder (0700) and the file (0600) ready, setting an
    // untrustworthy file aside. False when the folder cannot be had.
    static bool prepare(const std::filesystem::path& file);

private:
    void save();

    std::filesystem::path file_;
    std::unique_ptr<QSettings> settings_;
    bool reportedSaveFailure_ = false;
};

}  // namespace quillmere
