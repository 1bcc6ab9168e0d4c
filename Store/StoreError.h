#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace quillmere {

// The one error of the history store: a SQLite failure with its primary
// result code and message, a file written by a newer schema, a failed file
// operation with a whole sentence, or a damaged database.
//
// `summary` is short and safe to log as public text; `description` carries the
// SQLite message or the file sentence. A store error goes into the log as
// `logText`: SQLite's own message is public, since it names at most a table,
// a column or a statement we wrote (every value is bound, and SQLite's
// messages carry no file path); the file sentence may name paths and stays
// private.
class StoreError : public std::exception {
public:
    enum class Kind { sqlite, newerSchema, io, corrupt };

    static StoreError sqlite(std::int32_t code, std::string message);
    static StoreError newerSchema(std::int64_t found, std::int64_t supported);
    static StoreError io(std::string sentence);
    static StoreError corrupt();

    Kind kind() const { return kind_; }
    bool isCorrupt() const { return kind_ == Kind::corrupt; }
    bool isNewerSchema() const { return kind_ == Kind::newerSchema; }

    // sqlite: the primary result code and SQLite's text.
    std::int32_t code() const { return code_; }
    const std::string& message() const { return text_; }
    // newerSchema: the file's version and the newest this build knows.
    std::int64_t found() const { return found_; }
    std::int64_t supported() const { return supported_; }
    // io: the sentence.
    const std::string& sentence() const { return text_; }

    // "sqlite(5)", "newerSchema(3, 2)", "io", "corrupt".
    std::string summary() const;
    // The case with its labelled values, strings quoted:
    // sqlite(code: 19, message: "UNIQUE constraint failed: t.a").
    std::string description() const;

    // The log's text: sqlite(13) "database or disk is full"; io <private>
    // (the sentence when private values are logged); the summary otherwise.
    std::string logText() const;

    // The summary: what() never carries private text.
    const char* what() const noexcept override { return summary_.c_str(); }

    friend bool operator==(const StoreError& a, const StoreError& b) {
        return a.kind_ == b.kind_ && a.code_ == b.code_ && a.found_ == b.found_ &&
               a.supported_ == b.supported_ && a.text_ == b.text_;
    }

private:
    StoreError(Kind kind, std::int32_t code, std::int64_t found, std::int64_t supported,
               std::string text);

    Kind kind_;
    std::int32_t code_ = 0;
    std::int64_t found_ = 0;
    std::int64_t supported_ = 0;
    std::string text_;
    std::string summary_;
};

}  // namespace quillmere
