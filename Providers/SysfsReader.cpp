#include "Providers/SysfsReader.h"

#include <charconv>
#include <utility>

#include "Platform/ProcFile.h"
#include "Providers/DecimalText.h"

namespace quillmere {

SysfsReader::SysfsReader() : read_(&SysfsReader::readFile) {}

int SysfsReader::readFile(const std::string& path, std::string& out) {
    return ProcFile::read(path, out, sizeLimit);
}

int SysfsReader::read(const std::string& path, std::string& out) {
    lastError_ = read_(path, out);
    return lastError_;
}

SysfsReader::SysfsReader(ReadFunction read) : read_(std::move(read)) {}

std::optional<std::uint64_t> SysfsReader::parseUnsigned(std::string_view text) {
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string_view SysfsReader::trimEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t' ||
                             text.back() == '\0')) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<std::string_view> SysfsReader::text(const std::string& path) {
    if (read(path, buffer_) != 0) {
        return std::nullopt;
    }
    const std::string_view contents = trimEnd(buffer_);
    if (contents.empty()) {
        return std::nullopt;
    }
    return contents;
}

std::optional<std::int64_t> SysfsReader::integer(const std::string& path) {
    const auto contents = text(path);
    return contents ? DecimalText::parseAttribute(*contents) : std::nullopt;
}

std::optional<std::uint64_t> SysfsReader::unsignedValue(const std::string& path) {
    const auto contents = text(path);
    if (!contents) {
        return std::nullopt;
    }
    // A number is one line; "12\n" is fine, "12\n13" is not.
    return parseUnsigned(*contents);
}

}  // namespace quillmere
