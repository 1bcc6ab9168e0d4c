#pragma once

#include <utility>

#include "Insights/Finding.h"

namespace quillmere {

// A finding that began or ended in one engine step.
struct FindingChange {
    enum class Kind { began, ended };
    Kind kind;
    Finding finding;

    static FindingChange began(Finding finding) { return {Kind::began, std::move(finding)}; }
    static FindingChange ended(Finding finding) { return {Kind::ended, std::move(finding)}; }

    friend bool operator==(const FindingChange&, const FindingChange&) = default;
};

}  // namespace quillmere
