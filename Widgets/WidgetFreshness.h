#pragma once

#include <optional>
#include <variant>

#include "DesignSystem/ChartPalette.h"
#include "Integration/WidgetSnapshotFile.h"

namespace quillmere {

// How old the widget file is at the moment a widget is drawn.
struct WidgetFreshness {
    enum class Kind { fresh, stale, missing };

    Kind kind = Kind::missing;
    double writtenAt = 0;  // Unix seconds; meaningful only while fresh

    static WidgetFreshness fresh(double writtenAt) { return {Kind::fresh, writtenAt}; }
    static WidgetFreshness stale() { return {Kind::stale, 0}; }
    static WidgetFreshness missing() { return {Kind::missing, 0}; }

    bool isFresh() const { return kind == Kind::fresh; }

    // The moment of the data while fresh, nothing otherwise.
    std::optional<double> updatedAt() const {
        return isFresh() ? std::optional<double>(writtenAt) : std::nullopt;
    }

    friend bool operator==(const WidgetFreshness& a, const WidgetFreshness& b) {
        return a.kind == b.kind && (a.kind != Kind::fresh || a.writtenAt == b.writtenAt);
    }

    // Missing without a file; stale once `now` lies more than the store's
    // 5400 seconds after the file was written; fresh otherwise (a file of
    // exactly that age, and one dated after `now`, are fresh).
    static WidgetFreshness of(const std::optional<WidgetSnapshotFile>& file, double now);
};

// The chart palette the file asks for; the standard one when there is no
// file, no palette or a text that is not exactly a palette's raw value.
Theme::ChartPalette widgetPalette(const std::optional<WidgetSnapshotFile>& file);

}  // namespace quillmere
