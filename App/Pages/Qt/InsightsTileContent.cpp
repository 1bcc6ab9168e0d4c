#include "App/Pages/Qt/InsightsTileContent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "App/Pages/OverviewTileContent.h"
#include "App/Pages/Qt/StatusSymbol.h"
#include "App/SharedViews/Qt/ModuleLabel.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/StatusBadge.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/ThemeStatus.h"

namespace quillmere {

namespace {

// A finding's headline is outside text: plain, wrapped, cut after `lines`.
QLabel* headline(const std::string& text, int lines, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::Typography::body());
    label->setText(QString::fromStdString(text));
    label->setMaximumHeight(lines * PopoverText::lineHeight(Theme::Typography::body()));
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The height follows the wrapped text; never more than `lines` lines.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    PopoverText::setTone(*label, PopoverText::Tone::primary);
    return label;
}

}  // namespace

InsightsTileContent::InsightsTileContent(const std::optional<InsightsPageState>& state,
                                         TileSize size, Theme::Density density, QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(Theme::stackSpacing(density)));
    QStringList spoken{QStringLiteral("Insights")};

    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    header->setContentsMargins(0, 0, static_cast<int>(Theme::Space::s), 0);
    header->addWidget(new ModuleLabel("Insights", std::string("lightbulb"), std::nullopt, this), 0,
                      Qt::AlignVCenter);
    header->addStretch(1);
    if (state) {
        const StatusLevel worst = worstInsightSeverity(state->active);
        if (worst != StatusLevel::normal) {
            const std::string summary = activeInsightsSummary(state->active);
            header->addWidget(new StatusBadge(worst, summary, this), 0, Qt::AlignVCenter);
            spoken << QString::fromStdString(summary);
        }
    }
    stack->addLayout(header);

    const auto caption = [this](const std::string& text) {
        return new TextLine(text, Theme::Typography::caption(), PopoverText::Tone::secondary, this);
    };

    if (!state) {
        auto* text = new TextLine("Insights are not available.", Theme::Typography::body(),
                                  PopoverText::Tone::secondary, this);
        stack->addWidget(text);
        spoken << QString::fromStdString(text->text());
    } else if (state->active.empty()) {
        auto* body = new QVBoxLayout;
        body->setSpacing(static_cast<int>(Theme::Space::xs));
        body->addWidget(new TextLine("Nothing Unusual", Theme::Typography::title(),
                                     PopoverText::Tone::primary, this));
        const std::string recent = OverviewTileContent::recentCaption(state->recent.size());
        body->addWidget(caption(recent));
        stack->addLayout(body);
        spoken << QStringLiteral("Nothing Unusual") << QString::fromStdString(recent);
    } else {
        auto* rows = new QVBoxLayout;
        rows->setSpacing(static_cast<int>(Theme::Space::s));
        const int lines = size == TileSize::large ? 3 : 2;
        const std::size_t count =
            std::min(OverviewTileContent::insightRows(size), state->active.size());
        for (std::size_t i = 0; i < count; ++i) {
            const auto& insight = state->active[i];
            auto* row = new QHBoxLayout;
            row->setSpacing(static_cast<int>(Theme::Space::s));
            row->addWidget(new StatusSymbol(insight.finding.severity, QString(), this), 0,
                           Qt::AlignTop);
            row->addWidget(headline(insight.explanation.headline, lines, this), 1);
            rows->addLayout(row);
            spoken << QString::fromUtf8(
                          Theme::label(Theme::status(insight.finding.severity)).data())
                   << QString::fromStdString(insight.explanation.headline);
        }
        stack->addLayout(rows);
    }
    stack->addStretch(1);
    if (state && !state->active.empty() && !state->recent.empty()) {
        const std::string recent = OverviewTileContent::recentCaption(state->recent.size());
        stack->addWidget(caption(recent));
        spoken << QString::fromStdString(recent);
    }
    setAccessibleName(spoken.join(QStringLiteral(", ")));
}

}  // namespace quillmere
