#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Publishing/QuillmereMetric.h"
#include "App/Publishing/QuillmerePage.h"

namespace quillmere {

// The app's shortcuts and the phrases that run them. A phrase is a template:
// "${applicationName}" stands for the app's name and "${metric}" or "${page}"
// for a parameter's display name.
struct QuillmereShortcuts {
    enum class Intent { explain, summary, metric, page };

    struct Shortcut {
        Intent intent;
        std::vector<std::string_view> phrases;
        std::string_view shortTitle;
        std::string_view systemImage;  // kept as data; nothing draws it here
    };

    static constexpr std::string_view applicationName = "Quillmere";

    // Explain, summary, metric, page: the order they are offered in.
    static const std::vector<Shortcut>& shortcuts();

    // What a spoken or typed phrase asks for.
    struct Invocation {
        Intent intent;
        std::optional<QuillmereMetric> metric;
        std::optional<QuillmerePage> page;
        friend bool operator==(const Invocation&, const Invocation&) = default;
    };

    // Every phrase written out with the app's name and each parameter value,
    // in shortcut order: what `quillmere intent shortcuts` lists.
    static std::vector<std::string> expandedPhrases();

    // The shortcut whose phrase equals `text` ignoring ASCII case and blanks
    // at either end; none otherwise.
    static std::optional<Invocation> match(std::string_view text);
};

}  // namespace quillmere
