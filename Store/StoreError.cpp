/*
 * Builds the store's error values and turns them into text at three levels of detail. The named
 * factories fill only the fields their kind uses and leave the rest at zero or empty, so equality
 * can compare all of them. The short summary goes without the free text, the description quotes
 * it, and the log text quotes it too but wraps a file sentence as private.
 */
#include "Store/StoreError.h"

#include <fmt/format.h>

#include "Platform/Logger.h"

#include <utility>

namespace quillmere {
namespace {

// A string in double quotes with quotes, backslashes and control characters
// escaped, so a message can never break the shape of the description.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where plain char is signed, the bytes of a UTF-8 sequence are negative and would pass
        // the test for control characters below; unsigned, they are 0x80 or more and are copied
        // unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20 || u == 0x7f) {
            out += fmt::format("\\u{{{:x}}}", u);
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

}  // namespace

StoreError::StoreError(Kind kind, std::int32_t code, std::int64_t found, std::int64_t supported,
                       std::string text)
    : kind_(kind), code_(code), found_(found), supported_(supported), text_(std::move(text)) {
    // Computed once the other fields are set and then kept, because what() hands out a pointer
    // into this string and may not throw.
    summary_ = summary();
}

StoreError StoreError::sqlite(std::int32_t code, std::string message) {
    return StoreError(Kind::sqlite, code, 0, 0, std::move(message));
}

StoreError StoreError::newerSchema(std::int64_t found, std::int64_t supported) {
    return StoreError(Kind::newerSchema, 0, found, supported, {});
}

StoreError StoreError::io(std::string sentence) {
    return StoreError(Kind::io, 0, 0, 0, std::move(sentence));
}

StoreError StoreError::corrupt() {
    return StoreError(Kind::corrupt, 0, 0, 0, {});
}

std::string StoreError::summary() const {
    switch (kind_) {
        case Kind::sqlite:
            return fmt::format("sqlite({})", code_);
        case Kind::newerSchema:
            return fmt::format("newerSchema({}, {})", found_, supported_);
        case Kind::io:
            return "io";
        case Kind::corrupt:
            return "corrupt";
    }
    return "corrupt";
}

std::string StoreError::description() const {
    switch (kind_) {
        case Kind::sqlite:
            return fmt::format("sqlite(code: {}, message: {})", code_, quoted(text_));
        case Kind::newerSchema:
            return fmt::format("newerSchema(found: {}, supported: {})", found_, supported_);
        case Kind::io:
            return fmt::format("io({})", quoted(text_));
        case Kind::corrupt:
            return "corrupt";
    }
    return "corrupt";
}

std::string StoreError::logText() const {
    switch (kind_) {
        case Kind::sqlite:
            return fmt::format("sqlite({}) {}", code_, quoted(text_));
        case Kind::io:
            return fmt::format("io {}", Private{quoted(text_)});
        case Kind::newerSchema:
        case Kind::corrupt:
            break;
    }
    // These two kinds carry no free text, so the summary loses nothing: a file at version 3 where
    // 2 is supported logs as newerSchema(3, 2).
    return summary();
}

}  // namespace quillmere
