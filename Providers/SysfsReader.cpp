/*
 * Turns small attribute files into trimmed text or numbers. Both number methods go through text,
 * which fills the shared buffer_ by way of read, so each call overwrites what an earlier view
 * pointed into and records its errno in lastError_.
 */
#include "Providers/SysfsReader.h"

#include <utility>

#include "Platform/DecimalText.h"
#include "Platform/ProcFile.h"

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
    // A file of nothing but blanks gives no value too, yet lastError_ is then 0 because the read
    // itself succeeded.
    if (contents.empty()) {
        return std::nullopt;
    }
    return contents;
}

std::optional<std::int64_t> SysfsReader::integer(const std::string& path) {
    const auto contents = text(path);
    // The view into buffer_ is parsed at once, before another read can replace it.
    return contents ? DecimalText::parseAttribute(*contents) : std::nullopt;
}

std::optional<std::uint64_t> SysfsReader::unsignedValue(const std::string& path) {
    const auto contents = text(path);
    if (!contents) {
        return std::nullopt;
    }
    // A number is one line; "12\n" is fine, "12\n13" is not.
    return DecimalText::parseUnsigned(*contents);
}

}  // namespace quillmere
