#pragma once

#include <sqlite3.h>

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>

namespace quillmere {

class Connection;

// One prepared statement of a Connection's cache. It never outlives its
// connection and holds no reference that keeps the connection alive.
// Parameter and column indexes are SQLite's: parameters from 1, columns from 0.
class Statement {
public:
    Statement(sqlite3_stmt* handle, Connection& connection)
        : handle_(handle), connection_(connection) {}
    ~Statement();

    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    template <std::integral T>
    void bind(T value, int index) {
        bindInt64(static_cast<std::int64_t>(value), index);
    }
    void bind(double value, int index);
    // SQLite copies the text; an absent text binds NULL.
    void bind(const std::optional<std::string>& text, int index);
    void bind(const std::string& text, int index);
    void bindNull(int index);

    // True on a row, false when done; any other result resets the statement
    // and throws.
    bool step();
    // Steps until done, discarding rows; resets and clears bindings in every case.
    void run();
    // Throws the mapped error for any code but SQLITE_OK.
    void check(int resultCode) const;
    // Resets the statement and clears its bindings, ignoring the result.
    void reset();

    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    bool columnIsNull(int column) const;
    // NULL reads as an empty string.
    std::string columnText(int column) const;
    // NULL reads as absent.
    std::optional<std::string> columnOptionalText(int column) const;

    // Resets the statement (and clears its bindings) when the scope ends, on
    // success and failure alike, so the cached statement is ready for reuse.
    class Use {
    public:
        explicit Use(Statement& statement) : statement_(statement) {}
        ~Use() { statement_.reset(); }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        Statement* operator->() const { return &statement_; }
        Statement& operator*() const { return statement_; }

    private:
        Statement& statement_;
    };

private:
    void bindInt64(std::int64_t value, int index);

    sqlite3_stmt* handle_;
    Connection& connection_;
};

}  // namespace quillmere
