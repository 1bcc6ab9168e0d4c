/*
 * Turns mountinfo text into a list of entries, one per well-formed line. parse walks the text line
 * by line and takes the fields in their fixed order with ProcText::nextField; a line is dropped as
 * soon as a check fails, and the loop goes on to the next. Entries keep the order of the text.
 * Fields that may hold escapes pass through unescape before they are stored.
 */
#include "Platform/MountTable.h"

#include "Platform/DecimalText.h"
#include "Platform/ProcText.h"

namespace quillmere {

std::string MountTable::unescape(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash counts as an escape only with three octal digits after it; otherwise it is
        // copied as it stands. For "\040" the sum is 0 * 64 + 4 * 8 + 0 = 32, a space. The first
        // digit stops at 3 so that the value fits a byte, at most 255.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out.push_back(static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

std::vector<MountEntry> MountTable::parse(std::string_view text) {
    std::vector<MountEntry> entries;
    while (!text.empty()) {
        std::string_view line = ProcText::nextLine(text);
        // id parent major:minor root mountPoint options [optional...] - type source superOptions
        const std::string_view id = ProcText::nextField(line);
        const std::string_view parent = ProcText::nextField(line);
        const std::string_view device = ProcText::nextField(line);
        const std::string_view root = ProcText::nextField(line);
        const std::string_view mountPoint = ProcText::nextField(line);
        const std::string_view options = ProcText::nextField(line);
        if (!DecimalText::parseUnsigned(id) || !DecimalText::parseUnsigned(parent) ||
            mountPoint.empty() || options.empty()) {
            continue;
        }
        const auto colon = device.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const auto major = DecimalText::parseUnsigned(device.substr(0, colon));
        const auto minor = DecimalText::parseUnsigned(device.substr(colon + 1));
        if (!major || !minor) {
            continue;
        }
        std::string_view field = ProcText::nextField(line);
        // Zero or more optional fields come before the lone "-", so the type cannot be found by
        // position. An empty field means the line ended without it.
        while (!field.empty() && field != "-") {
            field = ProcText::nextField(line);
        }
        if (field != "-") {
            continue;
        }
        const std::string_view type = ProcText::nextField(line);
        const std::string_view source = ProcText::nextField(line);
        if (type.empty()) {
            continue;
        }
        MountEntry entry;
        entry.major = static_cast<std::uint32_t>(*major);
        entry.minor = static_cast<std::uint32_t>(*minor);
        entry.root = unescape(root);
        entry.mountPoint = unescape(mountPoint);
        entry.options = std::string(options);
        entry.fileSystem = unescape(type);
        entry.source = unescape(source);
        std::string_view rest = options;
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            // Whole options are compared, so "errors=remount-ro" does not count as "ro".
            if (rest.substr(0, comma) == "ro") {
                entry.readOnly = true;
            }
            rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace quillmere
