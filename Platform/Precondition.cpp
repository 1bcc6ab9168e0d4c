/*
 * Writes the message and its source position to stderr, then ends the process with abort.
 */
#include "Platform/Precondition.h"

#include <cstdio>
#include <cstdlib>

namespace quillmere {

void preconditionFailure(const char* message, const char* file, int line) noexcept {
    std::fprintf(stderr, "Quillmere: precondition failed: %s (%s:%d)\n", message, file, line);
    std::fflush(stderr);
    std::abort();
}

}  // namespace quillmere
