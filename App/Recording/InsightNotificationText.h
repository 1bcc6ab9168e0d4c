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

    friend bool operator==(const InsightNotificationText&,
                           const InsightNotificationText&) = default;
};

// An alert's rule kind decides the text; otherwise the finding's kind does.
InsightNotificationText insightNotificationText(const Finding& finding);

}  // namespace quillmere
