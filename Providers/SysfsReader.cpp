#include "Providers/SysfsReader.h"

#include "Platform/ProcFile.h"
#include "Providers/DecimalText.h"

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
    // The kernel writes "-" for negatives and never "+".
    return value ? DecimalText::parseAttribute(*value) : std::nullopt;
}

}  // namespace quillmere
