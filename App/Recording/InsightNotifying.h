#pragma once

#include <functional>

#include "Insights/Finding.h"

namespace quillmere {

// How the insights controller announces a finding to the user. The one live
// implementation posts desktop notifications; tests use a fake that records
// what was posted. Called on the main thread only.
class InsightNotifying {
public:
    virtual ~InsightNotifying() = default;

    // Asks whether notifications can be shown. `done` runs exactly once, on
    // the main thread, with the answer; it may run before this call returns
    // when the answer is already known.
    virtual void requestAuthorization(std::function<void(bool)> done) = 0;

    // Shows the finding's notification at once. A later finding of the same
    // kind replaces the earlier one instead of adding a second. Failures to
    // deliver are not reported.
    virtual void post(const Finding& finding) = 0;
};

}  // namespace quillmere
