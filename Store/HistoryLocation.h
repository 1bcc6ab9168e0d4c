#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Store/Connection.h"
#include "Store/FileIdentity.h"
#include "Store/Migration.h"

namespace quillmere {

// The directory of the history files and everything done to them as files:
// listing, sizes, identity, permissions, removal, moving a damaged database
// aside, and opening the database read-write (with recovery and migrations)
// or read-only.
//
// The directory holds "history.sqlite" with its "-wal" and "-shm" files and,
// after a corruption, the damaged file moved aside as
// "history-corrupt-<seconds>.sqlite" (with its write-ahead log, when it had
// one, as "history-corrupt-<seconds>.sqlite-wal"). The directory is 0700 and
// every file 0600.
class HistoryLocation {
public:
    static constexpr std::string_view databaseName = "history.sqlite";
    static constexpr std::string_view corruptPrefix = "history-corrupt-";
    // Seconds of history kept; older rows and corrupt copies are removed.
    static constexpr double retention = 86400;

    // $XDG_DATA_HOME/Quillmere, or ~/.local/share/Quillmere when that is unset
    // or not absolute.
    HistoryLocation();
    explicit HistoryLocation(std::filesystem::path directory) : directory_(std::move(directory)) {}

    // The default directory for the given environment values (either may be null).
    static std::filesystem::path defaultDirectory(const char* xdgDataHome, const char* home);

    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path databaseURL() const;
    // history.sqlite, history.sqlite-wal, history.sqlite-shm.
    std::array<std::filesystem::path, 3> databaseFiles() const;
    // Entries whose names begin with "history-corrupt-", by name; empty when
    // the directory cannot be listed.
    std::vector<std::filesystem::path> corruptCopies() const;

    bool databaseExists() const;
    // Absent when the database file's status cannot be read.
    std::optional<FileIdentity> fileIdentity() const;
    bool hasHistory() const;
    // Allocated bytes of the database files and every corrupt copy.
    std::int64_t totalSize() const;

    // The seconds in a corrupt copy's name: the run of ASCII digits right
    // after the prefix; absent without the prefix, without digits, or when
    // they do not fit 64 bits.
    static std::optional<std::int64_t> corruptCopyTime(std::string_view name);

    // Removes every corrupt copy whose time is unreadable or before `cutoff`,
    // in name order; the first failure throws.
    void removeCorruptCopies(double cutoff) const;
    // Removes the corrupt copies, then renames history.sqlite to
    // "history-corrupt-<now>.sqlite" (0600). Its write-ahead log goes with it
    // under the copy's name: it may hold the newest committed pages, and left
    // under the live name it would be replayed into the new database. The
    // shared-memory index is only a cache and is removed.
    void moveDatabaseAside(double now) const;
    // Removes the three database files, then every corrupt copy.
    void deleteFiles() const;

    // Opens for writing: directory, permissions, pragmas, quick check,
    // migrations. A failure after the open closes the connection first.
    // Links at the history names are never followed: a link, a directory or
    // a FIFO in place of the database fails as corrupt (so that openDatabase
    // moves the entry itself aside), and one in place of the log or the
    // index is removed.
    std::unique_ptr<Connection> openReadWrite(const std::vector<Migration>& migrations,
                                              bool create) const;
    // openReadWrite, replacing a damaged database once by a new one. `now`
    // names the corrupt copy.
    std::unique_ptr<Connection> openDatabase(const std::vector<Migration>& migrations, bool create,
                                             double now) const;
    // A read-only connection with query_only on, or nothing (and no error)
    // when the database does not exist. No quick check, no migrations. An
    // entry at one of the names that is not a regular file throws corrupt and
    // is left as it is.
    std::unique_ptr<Connection> openReadOnly() const;

    // The janitor's file upkeep: corrupt copies and rows older than 24 hours
    // go, and the database files go when nothing remains. Returns whether
    // history files remain.
    bool upkeep(double now) const;
    // Closes the sessions left open and prunes the database before `cutoff`;
    // returns whether rows remain. `now` names a corrupt copy, should the
    // open find the file damaged.
    bool prune(double cutoff, double now) const;

    friend bool operator==(const HistoryLocation& a, const HistoryLocation& b) {
        return a.directory_ == b.directory_;
    }

private:
    // Removes a log or index entry that is not a regular file (a link, a
    // FIFO, an empty directory); one that cannot go throws io.
    void removeIrregularLogFiles() const;
    // The first of the three names that holds anything but a regular file.
    std::optional<std::filesystem::path> firstIrregularFile() const;

    std::filesystem::path directory_;
};

}  // namespace quillmere
