#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Store/Migration.h"
#include "Store/Statement.h"
#include "Store/StoreError.h"

namespace quillmere {

// One open SQLite database with its cache of prepared statements.
//
// Opened without SQLite's internal mutex: a connection and its statements are
// used by one thread at a time, inside their owner's serial context. Each
// owner (the recorder, the janitor, the reader) keeps its own connection.
class Connection {
public:
    // Opens `path` read-only, or read-write (creating the file only when
    // `create` is set). Extended result codes are off and lock waits time
    // out after a second. A path with a symbolic link anywhere in it fails
    // (SQLITE_CANTOPEN).
    static std::unique_ptr<Connection> open(const std::string& path, bool readOnly, bool create);

    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& path() const { return path_; }
    bool isReadOnly() const { return readOnly_; }
    // Write transactions committed through this connection.
    std::int64_t transactionCount() const { return transactionCount_; }

    // Runs one or more statements separated by semicolons; the first failure
    // stops the rest and throws.
    void execute(const std::string& sql);

    // The cached statement for exactly this text, reset and with no bindings;
    // prepared (persistently) and cached on first use.
    Statement& statement(const std::string& sql);

    // The first column of the first row, or nothing without a row or for NULL.
    std::optional<std::int64_t> scalarInt(const std::string& sql);
    std::optional<std::string> scalarText(const std::string& sql);

    // Brings the file to the last migration's version, one transaction per
    // step; throws newerSchema for a file newer than the last migration.
    void migrate(const std::vector<Migration>& migrations);

    // BEGIN IMMEDIATE, the body, COMMIT. A failure of the body or the commit
    // rolls back (ignoring the rollback's own failure) and passes the first
    // error on; a failing BEGIN is thrown as it is.
    template <class Body>
    void transaction(Body&& body) {
        bracketed("BEGIN IMMEDIATE", body);
        ++transactionCount_;
    }

    // BEGIN, the body, COMMIT, for reads that take several statements: in
    // write-ahead-log mode the first read of the body fixes a snapshot of the
    // file that holds until the commit, so a writer committing in between
    // (the recorder's flush, the janitor's prune) is seen by all of the
    // body's statements or by none. A failure of the body or the commit
    // rolls back quietly and passes the first error on; a failing BEGIN is
    // thrown as it is. Counts as no write transaction.
    template <class Body>
    void readTransaction(Body&& body) {
        bracketed("BEGIN", body);
    }

    std::int64_t lastInsertRowID() const;
    // Rows changed by the most recent INSERT, UPDATE or DELETE.
    std::int64_t changes() const;

    // The store's error for a failed SQLite call: corrupt for SQLITE_CORRUPT
    // and SQLITE_NOTADB, else sqlite with the primary code and the
    // connection's current message.
    StoreError error(int resultCode) const;

private:
    Connection(std::string path, bool readOnly, sqlite3* handle)
        : path_(std::move(path)), readOnly_(readOnly), handle_(handle) {}

    void rollbackQuietly() noexcept;

    // `begin`, the body, COMMIT; a failure after `begin` rolls back quietly
    // and passes the first error on.
    template <class Body>
    void bracketed(const char* begin, Body& body) {
        execute(begin);
        try {
            body();
            execute("COMMIT");
        } catch (...) {
            rollbackQuietly();
            throw;
        }
    }

    std::string path_;
    bool readOnly_;
    std::int64_t transactionCount_ = 0;
    sqlite3* handle_;
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> statements_;
};

// The mapping shared by connections and the open: the primary result code
// (low 8 bits) 11 and 26 mean a damaged file.
StoreError storeErrorFor(int resultCode, std::string message);

}  // namespace quillmere
