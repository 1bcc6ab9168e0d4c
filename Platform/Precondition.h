#pragma once

namespace quillmere {

// Stops the process with a clear message. Used for programming errors (an
// index out of range, a feed touched off the main executor) in every build
// type, so that they never turn into undefined behaviour.
[[noreturn]] void preconditionFailure(const char* message, const char* file, int line) noexcept;

}  // namespace quillmere

#define QM_PRECONDITION(condition, message)                                  \
    do {                                                                     \
        if (!(condition)) [[unlikely]] {                                     \
            ::quillmere::preconditionFailure((message), __FILE__, __LINE__); \
        }                                                                    \
    } while (false)
