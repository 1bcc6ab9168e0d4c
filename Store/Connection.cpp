/*
 * Wraps one SQLite handle: opens it, runs SQL on it, keeps prepared statements by their text and
 * moves the schema forward. Failures to open, execute or prepare are thrown as StoreError, while
 * the results of rollback and close are dropped. Callers asking for the same text share one
 * statement object, so a second request resets it under the first.
 */
#include "Store/Connection.h"

namespace quillmere {

StoreError storeErrorFor(int resultCode, std::string message) {
    // An extended code carries its primary code in the low byte: 267 & 0xff is 11, which is
    // SQLITE_CORRUPT.
    const int primary = resultCode & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        return StoreError::corrupt();
    }
    return StoreError::sqlite(primary, std::move(message));
}

std::unique_ptr<Connection> Connection::open(const std::string& path, bool readOnly, bool create) {
    // Never through a link: the database and the log and index beside it
    // would be those of the link's target, wherever it is.
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (readOnly) {
        flags |= SQLITE_OPEN_READONLY;
    } else if (create) {
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    } else {
        flags |= SQLITE_OPEN_READWRITE;
    }
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. Its message has to be copied
        // before the close, which frees it.
        std::string message = handle ? sqlite3_errmsg(handle) : "cannot open database";
        sqlite3_close_v2(handle);
        throw storeErrorFor(rc, std::move(message));
    }
    sqlite3_extended_result_codes(handle, 0);
    sqlite3_busy_timeout(handle, 1000);
    return std::unique_ptr<Connection>(new Connection(path, readOnly, handle));
}

Connection::~Connection() {
    // Statements first: a handle with unfinalized statements would stay open
    // as a zombie.
    statements_.clear();
    sqlite3_close_v2(handle_);
}

StoreError Connection::error(int resultCode) const {
    // The message belongs to the latest call on this handle, so build the error before making
    // another call.
    return storeErrorFor(resultCode, sqlite3_errmsg(handle_));
}

void Connection::execute(const std::string& sql) {
    const int rc = sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        throw error(rc);
    }
}

Statement& Connection::statement(const std::string& sql) {
    if (const auto found = statements_.find(sql); found != statements_.end()) {
        found->second->reset();
        return *found->second;
    }
    sqlite3_stmt* handle = nullptr;
    // Only the first statement in the text is compiled, as the position of the rest is not
    // requested.
    const int rc =
        sqlite3_prepare_v3(handle_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &handle, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(handle);
        throw error(rc);
    }
    auto [it, inserted] = statements_.emplace(sql, std::make_unique<Statement>(handle, *this));
    return *it->second;
}

std::optional<std::int64_t> Connection::scalarInt(const std::string& sql) {
    Statement::Use use(statement(sql));
    if (!use->step() || use->columnIsNull(0)) {
        return std::nullopt;
    }
    return use->columnInt64(0);
}

std::optional<std::string> Connection::scalarText(const std::string& sql) {
    Statement::Use use(statement(sql));
    if (!use->step()) {
        return std::nullopt;
    }
    return use->columnOptionalText(0);
}

void Connection::migrate(const std::vector<Migration>& migrations) {
    const std::int64_t current = scalarInt("PRAGMA user_version").value_or(0);
    // Takes the last entry as the highest version, so the list must be in ascending order.
    const std::int64_t supported = migrations.empty() ? 0 : migrations.back().version;
    if (current > supported) {
        throw StoreError::newerSchema(current, supported);
    }
    for (const auto& migration : migrations) {
        if (migration.version <= current) {
            continue;
        }
        // The step and its version number commit together, so a failure leaves the file at the
        // previous version and the next run resumes there. A file at 1 with migrations 1, 2 and 3
        // runs 2 and 3, each in its own transaction. A step must not begin one itself, because
        // SQLite does not nest them.
        transaction([&] {
            migration.migrate(*this);
            // The version is our own integer, never outside input; PRAGMA
            // takes no bound parameters.
            execute("PRAGMA user_version = " + std::to_string(migration.version));
        });
    }
}

std::int64_t Connection::lastInsertRowID() const {
    return sqlite3_last_insert_rowid(handle_);
}

std::int64_t Connection::changes() const {
    return sqlite3_changes64(handle_);
}

void Connection::rollbackQuietly() noexcept {
    // SQLite may already have rolled back by itself, which makes this fail; the result is ignored
    // so the first error survives.
    sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace quillmere
