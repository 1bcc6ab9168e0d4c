#include "Providers/SysfsReader.h"

#include <charconv>

#include "Platform/ProcFile.h"

namespace quillmere {

int SysfsReader::readFile(const std::string& path, std::string& out) {
    return ProcFile::read(path, out, attributeLimit);
}

std::optional<std::string_view> SysfsReader::text(const std::string& path) {
    if (readFile(path, buffer_) != 0) {
        return std::nullopt;
    }
    std::string_view value = buffer_;
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ' || value.back() == '\t' ||
                              value.back() == '\0')) {
        value.remove_suffix(1);
    }
    if (value.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> SysfsReader::integer(const std::string& path) {
    const auto value = text(path);
    return value ? parseInteger(*value) : std::nullopt;
}

std::optional<std::int64_t> SysfsReader::parseInteger(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace quillmere
