/*
 * Hands out numbered tokens for activities and logs their begin and end; no list of open ones is
 * kept.
 */
#include "Platform/ActivityAssertion.h"

#include <atomic>

#include "Platform/Logger.h"

namespace quillmere {
namespace {

const Logger& activityLog() {
    static const Logger logger("com.kestrova.quillmere", "process-activity");
    return logger;
}

// Atomic, so that threads beginning activities at once get different ids. Counting starts at 1,
// which sets the first token apart from a default one with id 0.
std::atomic<std::uint64_t> nextActivityID{1};

}  // namespace

ActivityAssertion::Token ActivityAssertion::begin(std::uint64_t options, std::string reason) {
    Token token{nextActivityID.fetch_add(1), options, std::move(reason)};
    activityLog().debug("Began process activity {} (options {:#x}): {}", token.id, token.options,
                        token.reason);
    return token;
}

void ActivityAssertion::end(const Token& token) {
    activityLog().debug("Ended process activity {}: {}", token.id, token.reason);
}

}  // namespace quillmere
