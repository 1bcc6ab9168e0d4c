#pragma once

#include <string>

#include "Insights/Finding.h"

namespace quillmere {

// The title and body of a finding's notification. No text names a process
// or an app: the notification shows on a screen others may see, and a
// process name is untrusted text.
struct InsightNotificationText {
    std::string title;
    std::string body;

    friend bool operator==(const InsightNotificationText&, const InsightNotificationText&) = default;
};

// An alert's rule kind decides the text; otherwise the finding's kind does.
InsightNotificationText insightNotificationText(const Finding& finding);

// A fraction as a whole percentage, halves away from zero: 0.125 gives
// "13%", -0.125 gives "-13%". A value that is not finite, or whose
// percentage is too large to count, gives the placeholder dash.
std::string roundedPercentText(double fraction);

}  // namespace quillmere
