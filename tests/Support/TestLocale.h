#pragma once

#include <string>
#include <vector>

namespace quillmere::testing {

// Puts the C library in a named locale for the life of the object, the way
// Qt applies the user's locale at start, and puts the previous one back.
// A locale the system has not installed is built once with `localedef` into
// a folder of the build tree and found there through LOCPATH, so a comma-
// decimal locale can be tested on any machine that has the locale sources.
//
//   ScopedLocale locale("de_DE.UTF-8");
//   if (!locale.active()) GTEST_SKIP() << locale.failure();
class ScopedLocale {
public:
    explicit ScopedLocale(const std::string& name);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    bool active() const { return active_; }
    // Why the locale could not be set; empty when it is active.
    const std::string& failure() const { return failure_; }

private:
    std::string previous_;
    bool active_ = false;
    std::string failure_;
};

// The locales every text that is written and read back is tested under:
// the plain one, one with a decimal comma, and one with a 12-hour clock.
const std::vector<std::string>& textLocales();

}  // namespace quillmere::testing
