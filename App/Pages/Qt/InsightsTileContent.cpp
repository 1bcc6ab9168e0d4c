/*
 * Builds the insights tile for one state and later rewrites its texts in place while the new state
 * still fits the same widgets. The constructor records a shape of the state (badge level, listed
 * severities, whether a recent line follows) and lays out widgets to match it. A later state goes
 * through setState, which works out the shape again: an equal one updates the texts and the
 * accessible name, a different one is refused so that the caller builds a new content. Drawing,
 * shape and spoken text take their findings from the front of the same active list, so they agree
 * on what is listed.
 */
#include "App/Pages/Qt/InsightsTileContent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "App/Models/SpokenText.h"
#include "App/Pages/OverviewTileContent.h"
#include "App/Pages/Qt/StatusSymbol.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/ModuleLabel.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/StatusBadge.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/ThemeStatus.h"

namespace quillmere {

namespace {

constexpr const char* unavailableText = "Insights are not available.";
constexpr const char* nothingUnusual = "Nothing Unusual";

// A finding's headline is outside text: plain, wrapped, cut after `lines`.
QLabel* headline(const std::string& text, int lines, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::Typography::body());
    label->setText(QString::fromStdString(text));
    // The cap is in whole text lines: a large tile passes 3, so its label is at most three body
    // line heights tall and longer text is cut there.
    label->setMaximumHeight(lines * PopoverText::lineHeight(Theme::Typography::body()));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The height follows the wrapped text; never more than `lines` lines.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without this flag the layout would not ask the label how tall its wrapped text gets at the
    // width it is given.
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    PopoverText::setTone(*label, PopoverText::Tone::primary);
    return label;
}

// The findings the tile lists, in their order.
std::size_t listed(const InsightsPageState& state, TileSize size) {
    // The smaller of the tile's row limit and the number of active findings, so callers can index
    // the active list up to it. With room for three rows and one active finding it is 1.
    return std::min(OverviewTileContent::insightRows(size), state.active.size());
}

}  // namespace

// The initializer order matters: shapeOf reads size_ to count the listed findings, so size_ has to
// be declared and set before shape_.
InsightsTileContent::InsightsTileContent(const std::optional<InsightsPageState>& state,
                                         TileSize size, Theme::Density density, QWidget* parent)
    : QWidget(parent), size_(size), shape_(shapeOf(state)) {
    AccessibleElement::setName(*this, spoken(state));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(Theme::stackSpacing(density)));

    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    header->setContentsMargins(0, 0, static_cast<int>(Theme::Space::s), 0);
    header->addWidget(new ModuleLabel("Insights", std::string("lightbulb"), std::nullopt, this), 0,
                      Qt::AlignVCenter);
    header->addStretch(1);
    // A badge level exists only when shapeOf saw a state, so reading state->active here needs no
    // check of its own.
    if (shape_.badge) {
        badge_ = new StatusBadge(*shape_.badge, activeInsightsSummary(state->active), this);
        header->addWidget(badge_, 0, Qt::AlignVCenter);
    }
    stack->addLayout(header);

    const auto caption = [this](const std::string& text) {
        return new TextLine(text, Theme::Typography::caption(), PopoverText::Tone::secondary, this);
    };

    if (!state) {
        stack->addWidget(new TextLine(unavailableText, Theme::Typography::body(),
                                      PopoverText::Tone::secondary, this));
    } else if (state->active.empty()) {
        auto* body = new QVBoxLayout;
        body->setSpacing(static_cast<int>(Theme::Space::xs));
        body->addWidget(new TextLine(nothingUnusual, Theme::Typography::title(),
                                     PopoverText::Tone::primary, this));
        // This line is made even when there are no recent findings, with whatever caption a count
        // of zero gives.
        recent_ = caption(OverviewTileContent::recentCaption(state->recent.size()));
        body->addWidget(recent_);
        stack->addLayout(body);
    } else {
        auto* rows = new QVBoxLayout;
        rows->setSpacing(static_cast<int>(Theme::Space::s));
        const int lines = size == TileSize::large ? 3 : 2;
        for (std::size_t i = 0; i < listed(*state, size); ++i) {
            const auto& insight = state->active[i];
            auto* row = new QHBoxLayout;
            row->setSpacing(static_cast<int>(Theme::Space::s));
            row->addWidget(new StatusSymbol(insight.finding.severity, QString(), this), 0,
                           Qt::AlignTop);
            // Labels are stored in the order of the active findings, so headlines_[i] belongs to
            // active[i]; setState depends on this pairing.
            headlines_.push_back(headline(insight.explanation.headline, lines, this));
            row->addWidget(headlines_.back(), 1);
            rows->addLayout(row);
        }
        stack->addLayout(rows);
    }
    stack->addStretch(1);
    // recentBelow requires active findings, so this never replaces the recent_ made under "Nothing
    // Unusual". At most one recent line exists.
    if (shape_.recentBelow) {
        recent_ = caption(OverviewTileContent::recentCaption(state->recent.size()));
        stack->addWidget(recent_);
    }
}

// The badge level comes from the whole active list, the rows only from the listed part. On a
// medium tile with three active findings, the third has no row but still counts toward the badge.
// Without a state the shape keeps its defaults, which differ from those of an empty state through
// the state flag.
InsightsTileContent::Shape InsightsTileContent::shapeOf(
    const std::optional<InsightsPageState>& state) const {
    Shape shape;
    if (!state) {
        return shape;
    }
    shape.state = true;
    const StatusLevel worst = worstInsightSeverity(state->active);
    if (worst != StatusLevel::normal) {
        shape.badge = worst;
    }
    for (std::size_t i = 0; i < listed(*state, size_); ++i) {
        shape.rows.push_back(state->active[i].finding.severity);
    }
    shape.recentBelow = !state->active.empty() && !state->recent.empty();
    return shape;
}

// Follows the tile from top to bottom: title, badge summary, then either the quiet text or the
// listed findings, then the recent line. A change to what the constructor shows needs the same
// change here, or the accessible name no longer matches the tile.
QString InsightsTileContent::spoken(const std::optional<InsightsPageState>& state) const {
    std::vector<std::string> parts{"Insights"};
    if (!state) {
        parts.emplace_back(unavailableText);
        return QString::fromStdString(joinSpoken(parts));
    }
    if (worstInsightSeverity(state->active) != StatusLevel::normal) {
        parts.push_back(activeInsightsSummary(state->active));
    }
    if (state->active.empty()) {
        parts.emplace_back(nothingUnusual);
        parts.push_back(OverviewTileContent::recentCaption(state->recent.size()));
    }
    for (std::size_t i = 0; i < listed(*state, size_); ++i) {
        const auto& insight = state->active[i];
        // The severity is spoken before its headline, in place of the symbol at the start of the
        // row.
        parts.emplace_back(Theme::label(Theme::status(insight.finding.severity)));
        parts.push_back(insight.explanation.headline);
    }
    if (!state->active.empty() && !state->recent.empty()) {
        parts.push_back(OverviewTileContent::recentCaption(state->recent.size()));
    }
    return QString::fromStdString(joinSpoken(parts));
}

// The shape is compared before anything is touched, so a refusal leaves both the widgets and the
// accessible name as they were.
bool InsightsTileContent::setState(const std::optional<InsightsPageState>& state) {
    if (shapeOf(state) != shape_) {
        return false;
    }
    AccessibleElement::setName(*this, spoken(state));
    if (!state) {
        return true;
    }
    if (badge_) {
        badge_->setStatus(*shape_.badge, activeInsightsSummary(state->active));
    }
    // Equal shapes mean as many listed findings as there are labels, so active[i] is in range. The
    // headlines may still differ, since the shape holds only severities.
    for (std::size_t i = 0; i < headlines_.size(); ++i) {
        const QString text = QString::fromStdString(state->active[i].explanation.headline);
        if (headlines_[i]->text() != text) {
            headlines_[i]->setText(text);
        }
    }
    // The count can change within one shape, as from 1 to 4. Under the rows a drop to 0 changes
    // the shape and has already returned false.
    if (recent_) {
        recent_->setText(OverviewTileContent::recentCaption(state->recent.size()));
    }
    return true;
}

}  // namespace quillmere
