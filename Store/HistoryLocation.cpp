#include "Store/HistoryLocation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/DirectoryReader.h"
#include "Platform/XdgDirectories.h"
#include "Store/ClampedInt64.h"
#include "Store/HistorySchema.h"
#include "Store/StoreFiles.h"

namespace quillmere {
namespace {

bool fileExists(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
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
    if (::stat(databaseURL().c_str(), &status) != 0) {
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
        if (::stat(path.c_str(), &status) == 0) {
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
    if (digits == 0) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + digits, value);
    if (error != std::errc() || end != name.data() + digits) {
        return std::nullopt;
    }
    return value;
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
                             std::strerror(errno));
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

std::unique_ptr<Connection> HistoryLocation::openReadWrite(const std::vector<Migration>& migrations,
                                                           bool create) const {
    if (create) {
        createPrivateDirectory(directory_);
    }
    protectDirectory(directory_);
    auto db = Connection::open(databaseURL().string(), false, create);
    restrictPermissions(databaseURL(), 0600);
    // A throw from here on destroys `db`, which closes it before the error
    // reaches the caller.
    db->execute(HistorySchema::connectionPragmas);
    const auto check = db->scalarText(HistorySchema::quickCheck);
    if (!check || *check != "ok") {
        throw StoreError::corrupt();
    }
    db->migrate(migrations);
    const auto files = databaseFiles();
    restrictPermissions(files[1], 0600);
    restrictPermissions(files[2], 0600);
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
    auto db = Connection::open(databaseURL().string(), true, false);
    db->execute(HistorySchema::queryOnly);
    return db;
}

}  // namespace quillmere
