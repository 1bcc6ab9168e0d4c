#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "App/Models/DesktopEntry.h"
#include "App/Models/RunningApplications.h"
#include "Platform/DirectoryReader.h"
#include "Platform/SystemRoot.h"
#include "Platform/XdgDirectories.h"

namespace quillmere {

// Running applications on Linux, where no registry of them exists: a process
// is an application when the program it runs is the program of an installed
// desktop entry.
//
//   RunningApplication field  <- Linux source
//   processIdentifier         <- the pid asked for
//   executableFileName        <- last component of readlink /proc/<pid>/exe,
//                                " (deleted)" cut (a program replaced by an
//                                upgrade while it runs)
//   localizedName             <- the entry's Name
//   icon                      <- the entry's Icon (resolved by the views)
//
// An entry belongs to a program file name through its TryExec, the first word
// of its Exec, or its StartupWMClass (DesktopEntry::programNames); entries
// that are hidden or kept out of the menus (NoDisplay) name nothing. Entries are
// the "*.desktop" files under <data folder>/applications, sub-folders
// included, for the data folders in order of precedence ($XDG_DATA_HOME, then
// $XDG_DATA_DIRS): an entry id (its path below "applications", '/' read as
// '-') found in an earlier folder hides the same id in later ones, and of two
// entries naming the same program the first found wins.
//
// The entries are read once, at the first question, and kept for the life of
// the object; the exe link is read on every question (the process models ask
// once per process). Main thread only.
class DesktopEntryApplications final : public RunningApplications {
public:
    // Desktop files larger than this are not application entries.
    static constexpr std::size_t entryFileLimit = 64 * 1024;

    DesktopEntryApplications(SystemRoot root, std::vector<std::string> dataDirectories);

    // The running machine's /proc and the user's data folders.
    static std::shared_ptr<DesktopEntryApplications> live();

    // The data folders in order of precedence: the data home, then each
    // absolute folder of $XDG_DATA_DIRS (by default /usr/local/share and
    // /usr/share).
    static std::vector<std::string> dataDirectories(const XdgEnvironment& environment);

    std::optional<RunningApplication> application(std::int32_t pid) override;

    // The entry that runs a program of this file name, if any.
    const DesktopEntry* entryForProgram(const std::string& fileName);

private:
    void loadOnce();
    void loadFolder(const std::string& folder, const std::string& idPrefix, int depth);

    SystemRoot root_;
    std::vector<std::string> dataDirectories_;
    bool loaded_ = false;
    std::unordered_map<std::string, bool> seenIDs_;
    std::vector<DesktopEntry> entries_;
    std::unordered_map<std::string, std::size_t> byProgram_;
    DirectoryReader directory_;
    std::string buffer_;
};

}  // namespace quillmere
