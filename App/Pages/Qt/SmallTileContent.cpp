/*
 * Lays out a one-cell tile: a label with an optional status symbol, a large figure with a
 * sparkline, and an optional last text. The constructor records the summary's shape and creates
 * only the widgets that shape calls for. setContent changes the figures in place while the shape
 * holds, and otherwise refuses. The last text has no fixed place: fitLastLine measures the free
 * room after each resize or new text and moves it below the figure or, where there is no chart,
 * beside it.
 */
#include "App/Pages/Qt/SmallTileContent.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "App/Desktop/Qt/ModuleChart.h"
#include "App/Pages/OverviewTileContent.h"
#include "App/Pages/OverviewTileSources.h"
#include "App/Pages/Qt/StatusSymbol.h"
#include "App/Pages/Qt/TileTextLines.h"
#include "App/Pages/TileTextFit.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/HeroValue.h"
#include "App/SharedViews/Qt/ModuleLabel.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

// Serves both as the chart's fixed height and as its share of the figure row in fitLastLine; the
// two must agree or the text is fitted to the wrong room.
constexpr int sparklineHeight = 28;
// A one-cell tile shows no window longer than its big siblings.
constexpr double windowSeconds = 60;

}  // namespace

SmallTileContent::SmallTileContent(DashboardModule module, const ModuleSummary& summary,
                                   const ChartSpec& chart, int revision,
                                   Theme::ChartPalette palette, QWidget* parent)
    : QWidget(parent), shape_(shapeOf(summary)) {
    // The shape holds a symbol only for an alerting status, so summary.status has a value wherever
    // it is dereferenced below.
    const bool alerting = shape_.symbol.has_value();
    AccessibleElement::setName(
        *this, QString::fromStdString(OverviewTileSources::smallTileSpokenText(summary)));

    auto* stack = stack_ = new QVBoxLayout(this);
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
    auto* middle = middleRow_ = new QHBoxLayout(middle_);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(static_cast<int>(Theme::Space::s));
    hero_ = new HeroValue(summary.hero, HeroValue::Size::hero, middle_);
    middle->addWidget(hero_, 0, Qt::AlignBottom);
    // An unavailable module leaves chart_ null and gets a stretch in its place. fitLastLine
    // depends on that stretch being the row's last item.
    if (!summary.unavailableReason) {
        chart_ =
            new ModuleChart(chart, revision, windowSeconds, LiveChart::Style::sparkline, middle_);
        chart_->setFixedHeight(sparklineHeight);
        // Lets the sparkline shrink as far as needed in a narrow tile, so that its own minimum
        // does not widen the row.
        chart_->setMinimumWidth(0);
        chart_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        middle->addWidget(chart_, 1, Qt::AlignBottom);
    } else {
        middle->addStretch(1);
    }
    stack->addWidget(middle_);

    if (const auto line = OverviewTileContent::smallTileLastLine(summary)) {
        lastLine_ = new TileTextLines(*line, this);
        stack->addWidget(lastLine_);
    }
    stack->addStretch(1);
}

// Collects what setContent cannot change: which widgets exist, plus the title and status texts
// that are handed over only at construction. The hero value is left out because it has a setter.
SmallTileContent::Shape SmallTileContent::shapeOf(const ModuleSummary& summary) {
    Shape shape;
    shape.title = summary.title;
    if (OverviewTileContent::isAlerting(summary.status)) {
        shape.symbol = summary.status;
        shape.spokenStatus = OverviewTileContent::spokenStatus(summary);
    }
    shape.chart = !summary.unavailableReason;
    shape.lastLine = OverviewTileContent::smallTileLastLine(summary).has_value();
    return shape;
}

bool SmallTileContent::setContent(const ModuleSummary& summary, const ChartSpec& chart,
                                  int revision) {
    // Checked before anything is touched, so on false the tile still shows its old content whole
    // and the caller needs a new tile for this summary.
    if (shapeOf(summary) != shape_) {
        return false;
    }
    AccessibleElement::setName(
        *this, QString::fromStdString(OverviewTileSources::smallTileSpokenText(summary)));
    hero_->setValue(summary.hero);
    if (chart_) {
        chart_->setSpec(chart, revision);
    }
    // An equal shape means a last line exists now exactly if one existed at construction, so
    // lastLine_ is not null here.
    if (const auto line = OverviewTileContent::smallTileLastLine(summary)) {
        lastLine_->setText(*line);
        // A new text, or a figure of another width beside it, may take
        // other lines.
        fitLastLine();
    }
    return true;
}

void SmallTileContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The room depends on the tile's actual size, so the text is placed again whenever that
    // changes.
    fitLastLine();
}

void SmallTileContent::fitLastLine() {
    if (!lastLine_) {
        return;
    }
    // Whole lines or none: nothing takes the text's place. The rows are
    // measured without the text, wherever it stands now.
    const int spacing = static_cast<int>(Theme::Space::xs);
    // The row is as tall as its taller part: a figure of 24 beside the 28 pixel chart counts as
    // 28. If the tile is 120 high, the top row 20, the spacing 4 and the figure row 40, then
    // belowTop is 24 and the room below is 120 - 24 - 40 - 4 = 52.
    const int figureRow = std::max(hero_->sizeHint().height(), chart_ ? sparklineHeight : 0);
    const int belowTop = top_->sizeHint().height() + spacing;
    const TileTextFit::Room below{static_cast<double>(width()),
                                  static_cast<double>(height() - belowTop - figureRow - spacing)};
    std::optional<TileTextFit::Room> beside;
    // A chart fills the space to the figure's right, so room beside is offered only without one.
    // It spans the whole height under the top row: 96 in a tile 120 high with belowTop at 24.
    if (!chart_) {
        const int besideLeft = hero_->sizeHint().width() + middleRow_->spacing();
        beside = TileTextFit::Room{static_cast<double>(width() - besideLeft),
                                   static_cast<double>(height() - belowTop)};
    }
    const QFontMetricsF metrics(lastLine_->font());
    // Widths are measured in the text widget's own font. Each piece is passed with its length,
    // since a string_view need not end in a null character.
    TileTextFit::Placement placement = TileTextFit::placeLastText(
        lastLine_->text(), lastLine_->lineHeight(), below, beside, [&](std::string_view piece) {
            return metrics.horizontalAdvance(
                QString::fromUtf8(piece.data(), static_cast<int>(piece.size())));
        });
    // The layouts are touched only when the text changes sides; otherwise just its lines are set
    // again.
    if (placement.besideFigure != textBesideFigure_) {
        textBesideFigure_ = placement.besideFigure;
        if (textBesideFigure_) {
            stack_->removeWidget(lastLine_);
            // takeAt hands over ownership of the layout item, so it has to be deleted here. The
            // stretch must go before the text is added, or it would no longer be last.
            delete middleRow_->takeAt(middleRow_->count() - 1);  // the stretch
            middleRow_->addWidget(lastLine_, 1, Qt::AlignTop);
            middleRow_->setAlignment(hero_, Qt::AlignTop);
        } else {
            middleRow_->removeWidget(lastLine_);
            // Puts the stretch back at the row's end, where the next move beside the figure
            // expects to find it.
            middleRow_->addStretch(1);
            middleRow_->setAlignment(hero_, Qt::AlignBottom);
            // Directly after the figure's row, and so ahead of the stretch that closes the stack.
            stack_->insertWidget(stack_->indexOf(middle_) + 1, lastLine_);
        }
    }
    lastLine_->setLines(std::move(placement.lines));
}

}  // namespace quillmere
