#include "App/Pages/Qt/SmallTileContent.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/Desktop/Qt/ModuleChart.h"
#include "App/Pages/OverviewTileContent.h"
#include "App/Pages/OverviewTileSources.h"
#include "App/Pages/Qt/StatusSymbol.h"
#include "App/SharedViews/Qt/HeroValue.h"
#include "App/SharedViews/Qt/ModuleLabel.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int sparklineHeight = 28;
// A one-cell tile shows no window longer than its big siblings.
constexpr double windowSeconds = 60;

}  // namespace

SmallTileContent::SmallTileContent(DashboardModule module, const ModuleSummary& summary,
                                   const ChartSpec& chart, int revision,
                                   Theme::ChartPalette palette, QWidget* parent)
    : QWidget(parent) {
    const bool alerting = OverviewTileContent::isAlerting(summary.status);
    setAccessibleName(
        QString::fromStdString(OverviewTileSources::spokenText(summary, {}, alerting)));

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(Theme::Space::xs));

    top_ = new QWidget(this);
    auto* top = new QHBoxLayout(top_);
    top->setContentsMargins(0, 0, static_cast<int>(Theme::Space::s), 0);
    top->setSpacing(0);
    top->addWidget(new ModuleLabel(summary.title, std::string(symbol(module)),
                                   Theme::hue(palette, quillmere::metric(module)), top_),
                   0, Qt::AlignVCenter);
    top->addStretch(1);
    if (alerting) {
        top->addWidget(
            new StatusSymbol(*summary.status,
                             QString::fromStdString(OverviewTileContent::spokenStatus(summary)),
                             top_),
            0, Qt::AlignVCenter);
    }
    stack->addWidget(top_);

    middle_ = new QWidget(this);
    auto* middle = new QHBoxLayout(middle_);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(static_cast<int>(Theme::Space::s));
    middle->addWidget(new HeroValue(summary.hero, HeroValue::Size::hero, middle_), 0,
                      Qt::AlignBottom);
    if (!summary.unavailableReason) {
        chart_ =
            new ModuleChart(chart, revision, windowSeconds, LiveChart::Style::sparkline, middle_);
        chart_->setFixedHeight(sparklineHeight);
        chart_->setMinimumWidth(0);
        chart_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        middle->addWidget(chart_, 1, Qt::AlignBottom);
    } else {
        middle->addStretch(1);
    }
    stack->addWidget(middle_);

    if (const auto line = OverviewTileContent::smallTileLastLine(summary)) {
        lastLine_ = new TextLine(*line, PopoverText::monospacedDigits(Theme::Typography::caption()),
                                 PopoverText::Tone::secondary, this);
        // One line may cut the text short; the whole of it is a hover away.
        lastLine_->setToolTip(QString::fromStdString(*line));
        stack->addWidget(lastLine_);
    }
    stack->addStretch(1);
}

void SmallTileContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitLastLine();
}

void SmallTileContent::fitLastLine() {
    if (!lastLine_) {
        return;
    }
    // The line is shown whole or not at all: nothing takes its place.
    const int spacing = static_cast<int>(Theme::Space::xs);
    const int needed = top_->sizeHint().height() + spacing + middle_->sizeHint().height() +
                       spacing + lastLine_->sizeHint().height();
    lastLine_->setVisible(needed <= height());
}

}  // namespace quillmere
