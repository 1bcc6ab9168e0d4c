#include "Store/HistoryLocation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/DecimalText.h"
#include "Platform/DirectoryReader.h"
#include "Platform/SystemErrorText.h"
#include "Platform/XdgDirectories.h"
#include "Store/ClampedInt64.h"
#include "Store/HistorySchema.h"
#include "Store/StoreFiles.h"

namespace quillmere {
namespace {

// Links are never followed: a link at one of our names is an entry of the
// folder like any other, whatever it points to.
bool fileExists(const std::filesystem::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// The folder with every link in its path resolved. Connections open with
// SQLITE_OPEN_NOFOLLOW, which refuses a link anywhere in the path; the data
// folder may be a link of the user's own (to another disk, say), and so may
// any folder above it: those are followed, the names inside never.
std::filesystem::path realFolder(const std::filesystem::path& directory) {
    char* resolved = ::realpath(directory.c_str(), nullptr);
    if (resolved == nullptr) {
        return directory;
    }
    std::filesystem::path folder(resolved);
    std::free(resolved);
    return folder;
}

}  // namespace

HistoryLocation::HistoryLocation()
    : directory_(defaultDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"))) {}

std::filesystem::path HistoryLocation::defaultDirectory(const char* xdgDataHome, const char* home) {
    XdgEnvironment environment = XdgEnvironment::process();
    environment.variable = [=](std::string_view name) -> std::optional<std::string> {
        const char* value = name == "XDG_DATA_HOME" ? xdgDataHome : name == "HOME" ? home : nullptr;
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto data = XdgDirectories(std::move(environment)).dataHome();
    return data.value_or(std::filesystem::path("/.local/share")) / "Quillmere";
}

std::filesystem::path HistoryLocation::databaseURL() const {
    return directory_ / databaseName;
}

std::array<std::filesystem::path, 3> HistoryLocation::databaseFiles() const {
    const std::string base(databaseName);
    return {directory_ / base, directory_ / (base + "-wal"), directory_ / (base + "-shm")};
}

std::vector<std::filesystem::path> HistoryLocation::corruptCopies() const {
    std::vector<std::filesystem::path> copies;
    // An unlistable directory simply has no copies.
    DirectoryReader().forEach(directory_.c_str(),
                              [&](std::string_view name, DirectoryReader::EntryType) {
                                  if (name.starts_with(corruptPrefix)) {
                                      copies.push_back(directory_ / std::string(name));
                                  }
                              });
    std::sort(copies.begin(), copies.end(),
              [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
    return copies;
}

bool HistoryLocation::databaseExists() const {
    return fileExists(databaseURL());
}

std::optional<FileIdentity> HistoryLocation::fileIdentity() const {
    struct stat status {};
    if (::lstat(databaseURL().c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                        static_cast<std::uint64_t>(status.st_ino)};
}

bool HistoryLocation::hasHistory() const {
    return databaseExists() || !corruptCopies().empty();
}

std::int64_t HistoryLocation::totalSize() const {
    std::int64_t total = 0;
    const auto add = [&total](const std::filesystem::path& path) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0) {
            total += static_cast<std::int64_t>(status.st_blocks) * 512;
        }
    };
    for (const auto& file : databaseFiles()) {
        add(file);
    }
    for (const auto& copy : corruptCopies()) {
        add(copy);
    }
    return total;
}

std::optional<std::int64_t> HistoryLocation::corruptCopyTime(std::string_view name) {
    if (!name.starts_with(corruptPrefix)) {
        return std::nullopt;
    }
    name.remove_prefix(corruptPrefix.size());
    const auto digits =
        std::find_if(name.begin(), name.end(), [](char c) { return c < '0' || c > '9'; }) -
        name.begin();
    return DecimalText::parseSigned(name.substr(0, static_cast<std::size_t>(digits)));
}

void HistoryLocation::removeCorruptCopies(double cutoff) const {
    for (const auto& copy : corruptCopies()) {
        const auto time = corruptCopyTime(copy.filename().string());
        if (!time || static_cast<double>(*time) < cutoff) {
            removeItemIfPresent(copy);
        }
    }
}

void HistoryLocation::moveDatabaseAside(double now) const {
    for (const auto& copy : corruptCopies()) {
        removeItemIfPresent(copy);
    }
    const auto seconds = clampedInt64(std::trunc(now), Rounding::down);
    const std::string copyName = std::string(corruptPrefix) + std::to_string(seconds) + ".sqlite";
    const auto copy = directory_ / copyName;
    const auto files = databaseFiles();
    if (::rename(files[0].c_str(), copy.c_str()) != 0) {
        throw StoreError::io(std::string("Cannot move the corrupt history file: ") +
                             systemErrorText(errno));
    }
    restrictPermissions(copy, 0600);
    if (fileExists(files[1])) {
        const auto copyLog = directory_ / (copyName + "-wal");
        if (::rename(files[1].c_str(), copyLog.c_str()) == 0) {
            restrictPermissions(copyLog, 0600);
        }
        // When it cannot go with the copy it must still leave the live name.
        removeItemIfPresent(files[1]);
    }
    removeItemIfPresent(files[2]);
}

void HistoryLocation::deleteFiles() const {
    for (const auto& file : databaseFiles()) {
        removeItemIfPresent(file);
    }
    for (const auto& copy : corruptCopies()) {
        removeItemIfPresent(copy);
    }
}

void HistoryLocation::removeIrregularLogFiles() const {
    const auto files = databaseFiles();
    for (const auto& file : {files[1], files[2]}) {
        if (entryKind(file) == EntryKind::other) {
            storeLog().error("{} is not a regular file; removing it", file.filename().string());
            removeItemIfPresent(file);
        }
    }
}

std::optional<std::filesystem::path> HistoryLocation::firstIrregularFile() const {
    for (const auto& file : databaseFiles()) {
        if (entryKind(file) == EntryKind::other) {
            return file;
        }
    }
    return std::nullopt;
}

std::unique_ptr<Connection> HistoryLocation::openReadWrite(const std::vector<Migration>& migrations,
                                                           bool create) const {
    if (create) {
        createPrivateDirectory(directory_);
    }
    const auto folder = realFolder(directory_);
    protectDirectory(folder);
    // SQLite never wrote a page through a link or into a FIFO (it opens its
    // log and index with O_NOFOLLOW), so such an entry at the name of the log
    // or the index holds nothing of ours: it goes, and the database stays.
    removeIrregularLogFiles();
    // In place of the database itself, it is a damaged database: moved aside
    // by openDatabase and replaced. It is never opened, so a FIFO cannot make
    // the open wait for a writer.
    if (const auto irregular = firstIrregularFile()) {
        storeLog().error("{} is not a regular file", irregular->filename().string());
        throw StoreError::corrupt();
    }
    const auto path = folder / databaseName;
    auto db = Connection::open(path.string(), false, create);
    restrictPermissions(path, 0600);
    // A throw from here on destroys `db`, which closes it before the error
    // reaches the caller.
    db->execute(HistorySchema::connectionPragmas);
    const auto check = db->scalarText(HistorySchema::quickCheck);
    if (!check || *check != "ok") {
        throw StoreError::corrupt();
    }
    db->migrate(migrations);
    const std::string base(databaseName);
    restrictPermissions(folder / (base + "-wal"), 0600);
    restrictPermissions(folder / (base + "-shm"), 0600);
    return db;
}

std::unique_ptr<Connection> HistoryLocation::openDatabase(const std::vector<Migration>& migrations,
                                                          bool create, double now) const {
    try {
        return openReadWrite(migrations, create);
    } catch (const StoreError& error) {
        if (!error.isCorrupt()) {
            throw;
        }
    }
    storeLog().error("History database is corrupt; starting a new one");
    moveDatabaseAside(now);
    return openReadWrite(migrations, true);
}

std::unique_ptr<Connection> HistoryLocation::openReadOnly() const {
    if (!databaseExists()) {
        return nullptr;
    }
    // A reader changes no file: whatever is not a regular file at one of the
    // names reads as damage until the recorder or the janitor clears it.
    if (firstIrregularFile()) {
        throw StoreError::corrupt();
    }
    auto db = Connection::open((realFolder(directory_) / databaseName).string(), true, false);
    db->execute(HistorySchema::queryOnly);
    return db;
}

}  // namespace quillmere
