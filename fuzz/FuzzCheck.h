#pragma once

#include <cstdio>
#include <cstdlib>

// A promise of the code under test: when it breaks, says which before the
// fuzzer keeps the input that broke it.
#define CHECK(condition)                                      \
    do {                                                      \
        if (!(condition)) {                                   \
            std::fprintf(stderr, "broken: %s\n", #condition); \
            std::abort();                                     \
        }                                                     \
    } while (false)
