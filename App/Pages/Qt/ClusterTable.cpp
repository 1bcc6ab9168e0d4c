/*
 * Shows CPU clusters as meter rows, or a notice or a placeholder in their place. All three views
 * are created once and stay in the layout; `setState` picks the one to show and reuses the
 * existing meter rows, adding or deleting at the end as the number of clusters changes.
 */
#include "App/Pages/Qt/ClusterTable.h"

#include <QVBoxLayout>

#include "App/Desktop/Qt/MeterRow.h"
#include "App/Models/PopoverSpec.h"
#include "App/Pages/ClusterRow.h"
#include "App/SharedViews/Qt/ShowIf.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "App/SharedViews/Qt/UnavailableNotice.h"
#include "Core/DisplayValue.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

// Efficiency clusters get the CPU hue at reduced opacity, the others the full hue. The last two
// values are the row's spoken name and value.
MeterRow::Content meterContent(const ClusterRow& row, Theme::ChartPalette palette) {
    const DynamicColor hue = Theme::hue(palette, Theme::Metric::cpu);
    return {
        row.title,
        row.activeText,
        row.active,
        row.kind == CoreKind::efficiency ? withOpacity(hue, Theme::Chart::secondaryOpacity) : hue,
        row.frequencyDetail(),
        row.title + " cluster",
        row.spokenValue()};
}

}  // namespace

ClusterTable::ClusterTable(const FeedState<CPUClusterSample>& state, QWidget* parent)
    : QWidget(parent) {
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    notice_ = new UnavailableNotice("", this);
    placeholder_ = new TextLine(std::string(DisplayValue::placeholderText),
                                Theme::Typography::body(), PopoverText::Tone::secondary, this);
    meters_ = new QWidget(this);
    auto* meters = new QVBoxLayout(meters_);
    meters->setContentsMargins(0, 0, 0, 0);
    meters->setSpacing(viewEnvironment(parent).density == Theme::Density::compact ? 8 : 12);
    stack_->addWidget(notice_);
    stack_->addWidget(placeholder_);
    stack_->addWidget(meters_);
    setState(state);
}

void ClusterTable::setState(const FeedState<CPUClusterSample>& state) {
    const auto rows = ClusterRow::rows(state.sample);
    // The three conditions exclude each other, so one view shows at a time: a failure reason wins
    // even if a sample is present, then no rows gives the placeholder, and one or more rows the
    // meters.
    showIf(notice_, state.unavailableReason.has_value());
    showIf(placeholder_, !state.unavailableReason && rows.empty());
    showIf(meters_, !state.unavailableReason && !rows.empty());
    if (state.unavailableReason) {
        notice_->setReason(*state.unavailableReason);
        // The hidden meter rows are kept as they are; the next state without a failure refills
        // them.
        return;
    }
    const auto palette = viewEnvironment(this).chartPalette;
    // Trims from the end, so with three widgets and two clusters the third goes and the first two
    // are refilled below. Deleting a widget also takes it out of its layout.
    while (rows_.size() > rows.size()) {
        delete rows_.back();
        rows_.pop_back();
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i < rows_.size()) {
            rows_[i]->setContent(meterContent(rows[i], palette));
        } else {
            rows_.push_back(new MeterRow(meterContent(rows[i], palette), meters_));
            meters_->layout()->addWidget(rows_.back());
        }
    }
}

}  // namespace quillmere
