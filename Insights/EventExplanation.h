#pragma once

#include <optional>
#include <string>

namespace quillmere {

// A history event told in sentences: a headline that says what happened and
// when, and optionally one sentence on what else was going on.
struct EventExplanation {
    std::string headline;
    std::optional<std::string> detail;

    // The headline, then a blank and the detail when there is one.
    std::string text() const { return detail ? headline + " " + *detail : headline; }

    friend bool operator==(const EventExplanation&, const EventExplanation&) = default;
};

}  // namespace quillmere
