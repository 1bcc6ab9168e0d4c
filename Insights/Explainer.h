#pragma once

#include <string>

#include "Insights/Explanation.h"
#include "Insights/ExplanationContext.h"
#include "Insights/Finding.h"

namespace quillmere {

// Turns a finding into an explanation. Pure: everything the texts use comes
// in the context. Process names are carried as plain text.
struct Explainer {
    static Explanation explain(const Finding& finding, const ExplanationContext& context);

    // "less than a minute", "1 minute", "5 minutes", "1 hour 1 minute"...
    static std::string durationText(double seconds);
    // A share as a whole percent, not capped: 1.5 gives "150%".
    static std::string shareText(double share);
    // A share to the nearest ten percent.
    static std::string roundedShareText(double share);
};

}  // namespace quillmere
