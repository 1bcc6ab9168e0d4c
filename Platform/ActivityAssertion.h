#pragma once

#include <cstdint>
#include <string>

namespace quillmere {

// Declares that the process is doing work the user is waiting for. Linux has
// no App Nap to hold off, so the token is only bookkeeping and the begin and
// end are logged at debug level; a future macOS layer would call into the
// system here.
class ActivityAssertion {
public:
    struct Token {
        std::uint64_t id = 0;
        std::uint64_t options = 0;
        std::string reason;
    };

    static Token begin(std::uint64_t options, std::string reason);
    static void end(const Token& token);
};

}  // namespace quillmere
