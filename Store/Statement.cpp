/*
 * Wraps one prepared SQLite statement: values are bound to its parameters, step() moves through
 * the rows, and the column getters read the row that step() last reached. Failing result codes
 * from binding and stepping turn into exceptions built by the connection. Before a cached
 * statement serves again it has to be reset and its bindings cleared, which run() does through the
 * same Use scope that callers can hold.
 */
#include "Store/Statement.h"

#include "Store/Connection.h"

namespace quillmere {

Statement::~Statement() {
    sqlite3_finalize(handle_);
}

void Statement::bindInt64(std::int64_t value, int index) {
    check(sqlite3_bind_int64(handle_, index, value));
}

void Statement::bind(double value, int index) {
    check(sqlite3_bind_double(handle_, index, value));
}

void Statement::bind(const std::optional<std::string>& text, int index) {
    if (!text) {
        bindNull(index);
        return;
    }
    bind(*text, index);
}

void Statement::bind(const std::string& text, int index) {
    check(sqlite3_bind_text(handle_, index, text.c_str(), -1, SQLITE_TRANSIENT));
}

void Statement::bindNull(int index) {
    check(sqlite3_bind_null(handle_, index));
}

bool Statement::step() {
    const int rc = sqlite3_step(handle_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // Take the message before the reset, which may replace it.
    StoreError failure = connection_.error(rc);
    sqlite3_reset(handle_);
    throw failure;
}

void Statement::run() {
    // When step() throws, it has already reset the statement; the reset from this scope then only
    // adds the clearing of the bindings.
    Use use(*this);
    while (step()) {
    }
}

void Statement::check(int resultCode) const {
    if (resultCode != SQLITE_OK) {
        throw connection_.error(resultCode);
    }
}

void Statement::reset() {
    sqlite3_reset(handle_);
    sqlite3_clear_bindings(handle_);
}

std::int64_t Statement::columnInt64(int column) const {
    return sqlite3_column_int64(handle_, column);
}

double Statement::columnDouble(int column) const {
    return sqlite3_column_double(handle_, column);
}

bool Statement::columnIsNull(int column) const {
    return sqlite3_column_type(handle_, column) == SQLITE_NULL;
}

std::string Statement::columnText(int column) const {
    return columnOptionalText(column).value_or(std::string());
}

std::optional<std::string> Statement::columnOptionalText(int column) const {
    const auto* text = sqlite3_column_text(handle_, column);
    if (text == nullptr) {
        return std::nullopt;
    }
    // Asked for after the text: sqlite3_column_text may convert the value to UTF-8, and the byte
    // count has to be that of the converted form.
    const int length = sqlite3_column_bytes(handle_, column);
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

}  // namespace quillmere
