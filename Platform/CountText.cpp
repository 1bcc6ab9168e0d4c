/*
 * Puts the digits before the word forCount picks, so -1 takes the plural.
 */
#include "Platform/CountText.h"

namespace quillmere {

std::string countText(std::int64_t count, std::string_view singular, std::string_view plural) {
    std::string text = std::to_string(count);
    text += ' ';
    text += forCount(count, singular, plural);
    return text;
}

}  // namespace quillmere
