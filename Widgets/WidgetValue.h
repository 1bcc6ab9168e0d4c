#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "DesignSystem/ThemeStatus.h"
#include "Integration/MetricsSnapshot.h"
#include "Widgets/WidgetValueKind.h"

namespace quillmere {

// What a widget shows for one kind: the big number, an optional second line
// and how worrying it is.
struct WidgetValue {
    std::string hero;
    std::optional<std::string> caption;
    Theme::Status status = Theme::Status::normal;

    friend bool operator==(const WidgetValue&, const WidgetValue&) = default;
};

// The kind's value in the snapshot; nothing when the snapshot lacks what the
// kind needs (no section, a memory total of zero, power with neither a
// system nor a CPU reading).
std::optional<WidgetValue> widgetValue(WidgetValueKind kind, const MetricsSnapshot& snapshot);

// The words for a battery state: "On Battery", "Charging", "Charged",
// "Not Charging", else the state capitalised.
std::string batteryStateText(std::string_view state);

// Each word with an upper-case first letter and the rest lower case
// ("not-charging" reads "Not-Charging"; only ASCII letters change).
std::string capitalized(std::string_view text);

}  // namespace quillmere
