/*
 * Builds one spoken line in a single pass: a part is trimmed, dropped if nothing remains, and set
 * off from the earlier text by a separator that depends on how that text ends.
 */
#include "App/Models/SpokenText.h"

#include <string_view>

namespace quillmere {

namespace {

constexpr std::string_view blanks = " \t\n";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // A first non-blank was found, so a last one exists and the length is at least 1.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Marks that already make a pause when read; "…" is three bytes in UTF-8.
bool endsInPunctuation(std::string_view text) {
    for (std::string_view mark : {".", ",", ";", ":", "!", "?", "\u2026"}) {
        if (text.size() >= mark.size() && text.substr(text.size() - mark.size()) == mark) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string joinSpoken(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        const std::string_view text = trimmed(part);
        if (text.empty()) {
            continue;
        }
        // The separator waits for the next text, so the result cannot end in one: {"CPU", " ",
        // "Idle.", "now"} gives "CPU, Idle. now".
        if (!out.empty()) {
            out += endsInPunctuation(out) ? " " : ", ";
        }
        out += text;
    }
    return out;
}

}  // namespace quillmere
