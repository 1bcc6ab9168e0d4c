/*
 * Finds the installed desktop entry that a running process belongs to. A question reads the link
 * to the process's program, cuts it to a file name and looks that up in an index from program
 * names to positions in a list of entries. The first lookup fills both by walking the data
 * folders; later ones use them as they are. Precedence rests on insertion order: an id or program
 * name already taken is not replaced, so folders and sorted names must be walked in sequence.
 */
#include "App/Models/DesktopEntryApplications.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "Platform/ProcFile.h"

namespace quillmere {

namespace {

// Deep enough for vendor sub-folders ("applications/kde4/..."); a deeper
// tree, or a link loop, is not walked further.
constexpr int maximumFolderDepth = 4;

constexpr std::string_view deletedSuffix = " (deleted)";

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

DesktopEntryApplications::DesktopEntryApplications(SystemRoot root,
                                                   std::vector<std::string> dataDirectories)
    : root_(std::move(root)), dataDirectories_(std::move(dataDirectories)) {}

std::shared_ptr<DesktopEntryApplications> DesktopEntryApplications::live() {
    return std::make_shared<DesktopEntryApplications>(SystemRoot::live(),
                                                      dataDirectories(XdgEnvironment::process()));
}

// An unset variable and an empty one both fall back to the two default folders. Duplicates are
// compared as text after trailing slashes are cut, so "/opt/share/:share::/opt/share" adds
// /opt/share once; the relative and the empty part are dropped.
std::vector<std::string> DesktopEntryApplications::dataDirectories(
    const XdgEnvironment& environment) {
    std::vector<std::string> folders;
    if (auto home = XdgDirectories(environment).dataHome()) {
        folders.push_back(home->string());
    }
    std::string dirs = environment.variable("XDG_DATA_DIRS").value_or("");
    if (dirs.empty()) {
        dirs = "/usr/local/share:/usr/share";
    }
    std::string_view rest = dirs;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        if (!folder.empty() && folder.front() == '/' &&
            std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(std::move(folder));
        }
    }
    return folders;
}

std::optional<RunningApplication> DesktopEntryApplications::application(std::int32_t pid) {
    if (pid <= 0) {
        return std::nullopt;
    }
    std::string target;
    const std::string link = root_.path("/proc/" + std::to_string(pid) + "/exe");
    if (ProcFile::readLink(link.c_str(), target) != 0 || target.empty()) {
        // Kernel threads have no program; other users' processes cannot be
        // inspected. Neither is an application we can name.
        return std::nullopt;
    }
    // Cut before the path is split, so "/opt/a/tool (deleted)" is looked up as "tool".
    if (endsWith(target, deletedSuffix)) {
        target.resize(target.size() - deletedSuffix.size());
    }
    const auto slash = target.rfind('/');
    std::string fileName = slash == std::string::npos ? target : target.substr(slash + 1);
    const DesktopEntry* entry = entryForProgram(fileName);
    if (entry == nullptr) {
        return std::nullopt;
    }
    RunningApplication app;
    app.processIdentifier = pid;
    app.executableFileName = std::move(fileName);
    app.localizedName = entry->name;
    if (entry->icon) {
        app.icon = IconRef{*entry->icon};
    }
    return app;
}

// The pointer stays valid between questions, because entries_ does not grow once loadOnce has run.
const DesktopEntry* DesktopEntryApplications::entryForProgram(const std::string& fileName) {
    loadOnce();
    const auto it = byProgram_.find(fileName);
    return it == byProgram_.end() ? nullptr : &entries_[it->second];
}

void DesktopEntryApplications::loadOnce() {
    if (loaded_) {
        return;
    }
    // Set before the walk, so finding no entries does not cause another search.
    loaded_ = true;
    for (const auto& folder : dataDirectories_) {
        loadFolder(folder + "/applications", "", 0);
    }
    seenIDs_.clear();
}

void DesktopEntryApplications::loadFolder(const std::string& folder, const std::string& idPrefix,
                                          int depth) {
    // The listing is copied out first, because sub-folders are read through the same directory_
    // while the loop below is under way.
    std::vector<std::pair<std::string, DirectoryReader::EntryType>> names;
    if (directory_.forEach(folder.c_str(), [&](std::string_view name, auto type) {
            names.emplace_back(std::string(name), type);
        }) != 0) {
        return;  // a data folder without applications is common
    }
    // Sorted, so which of two entries for one program wins does not depend
    // on the order the file system lists them in.
    std::sort(names.begin(), names.end());
    for (const auto& [name, type] : names) {
        const std::string path = folder + "/" + name;
        // What is neither a regular file nor named "*.desktop", such as a link, is tried as a
        // folder; a link named "*.desktop" goes on to be read as an entry.
        if (type == DirectoryReader::EntryType::directory ||
            (type != DirectoryReader::EntryType::regular && !endsWith(name, ".desktop"))) {
            if (depth + 1 < maximumFolderDepth && !name.empty() && name.front() != '.') {
                loadFolder(path, idPrefix + name + "-", depth + 1);
            }
            continue;
        }
        if (!endsWith(name, ".desktop")) {
            continue;
        }
        const std::string id = idPrefix + name;
        // The id is taken before the file is read, so even an unreadable or oversized file hides
        // the same id in later folders.
        if (!seenIDs_.emplace(id, true).second) {
            continue;
        }
        // One byte over the limit is asked for, so a file of 65536 bytes passes and a longer one
        // shows by its size.
        if (ProcFile::read(path, buffer_, entryFileLimit + 1) != 0 ||
            buffer_.size() > entryFileLimit) {
            continue;
        }
        auto entry = DesktopEntry::parse(buffer_);
        // An entry kept out of the menus still takes its id, but names no
        // process: the panel is not "Create Launcher on the panel".
        if (!entry || entry->hidden || entry->noDisplay) {
            continue;
        }
        const std::size_t index = entries_.size();
        bool used = false;
        for (const auto& program : entry->programNames()) {
            // emplace keeps an earlier owner of the name. It stands left of ||, so it still runs
            // for the remaining names after one has succeeded.
            used = byProgram_.emplace(program, index).second || used;
        }
        if (used) {
            entries_.push_back(std::move(*entry));
        }
    }
}

}  // namespace quillmere
