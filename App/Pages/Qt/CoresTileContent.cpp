/*
 * Fills the Cores tile: a header with the title and the busiest core's figure above a heat strip
 * of the cores. The figure sits beside the title while there is room and moves to a line below
 * when there is not. Both a new text and a new tile width can change that, so `setState` and
 * `resizeEvent` each end in `fitBusiest`, which measures and leaves the move to `placeBusiest`.
 */
#include "App/Pages/Qt/CoresTileContent.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "App/Desktop/Qt/HeatStrip.h"
#include "App/Models/SpokenText.h"
#include "App/Pages/OverviewTileContent.h"
#include "App/Pages/TileTextFit.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/ModuleLabel.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

// The header's room on the trailing side.
constexpr int trailingPadding = static_cast<int>(Theme::Space::s);
// The least room between the title and the figure beside it.
constexpr int figureGap = static_cast<int>(Theme::Space::s);

}  // namespace

CoresTileContent::CoresTileContent(const CPUPageState& state,
                                   std::optional<std::vector<CoreKind>> kinds,
                                   Theme::ChartPalette palette, Theme::Density density,
                                   QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(Theme::tileSpacing(density)));

    const std::string busiest = OverviewTileContent::busiestText(state);
    header_ = new QGridLayout;
    header_->setSpacing(0);
    header_->setVerticalSpacing(static_cast<int>(Theme::Space::xs));
    header_->setContentsMargins(0, 0, trailingPadding, 0);
    title_ = new ModuleLabel("Cores", std::string("square.split.bottomrightquarter"),
                             Theme::hue(palette, Theme::Metric::cpu), this);
    header_->addWidget(title_, 0, 0, Qt::AlignLeft | Qt::AlignBaseline);
    // The empty middle column takes the spare width, which holds the title at the leading edge and
    // the figure at the trailing one.
    header_->setColumnStretch(1, 1);
    busiest_ = new TextLine(busiest, PopoverText::monospacedDigits(Theme::Typography::caption()),
                            PopoverText::Tone::secondary, this);
    header_->addWidget(busiest_, 0, 2, Qt::AlignRight | Qt::AlignBaseline);
    stack->addLayout(header_);

    strip_ = new HeatStrip(state.load ? state.load->perCore : std::vector<float>{},
                           std::move(kinds), Theme::Metric::cpu, this);
    strip_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The stretch factor gives the strip the height the header does not need.
    stack->addWidget(strip_, 1);
    // The tile's spoken name includes the figure, so `setState` has to renew it along with the
    // visible text.
    AccessibleElement::setName(*this, QString::fromStdString(joinSpoken({"Cores", busiest})));
}

void CoresTileContent::setState(const CPUPageState& state,
                                std::optional<std::vector<CoreKind>> kinds) {
    const std::string busiest = OverviewTileContent::busiestText(state);
    AccessibleElement::setName(*this, QString::fromStdString(joinSpoken({"Cores", busiest})));
    busiest_->setText(busiest);
    strip_->setValues(state.load ? state.load->perCore : std::vector<float>{}, std::move(kinds));
    // The new text may be wider or narrower at an unchanged tile width, in which case no resize
    // event would come to fit it.
    fitBusiest();
}

void CoresTileContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitBusiest();
}

void CoresTileContent::fitBusiest() {
    // The header's trailing margin is not usable room, so it is taken off first: with a padding of
    // 8, a tile 200 wide offers 192 for the title, the gap and the figure.
    placeBusiest(TileTextFit::fitsBeside(title_->sizeHint().width(), busiest_->sizeHint().width(),
                                         width() - trailingPadding, figureGap));
}

// Beside the title, trailing; or on a line of its own under it, leading.
void CoresTileContent::placeBusiest(bool beside) {
    // Most resizes do not change the placement; returning here spares the layout a needless
    // removal and insertion.
    if (beside == beside_) {
        return;
    }
    beside_ = beside;
    // Takes the figure out of its old cell only; the widget lives on as a child of the tile and
    // can be added again at once.
    header_->removeWidget(busiest_);
    if (beside) {
        header_->addWidget(busiest_, 0, 2, Qt::AlignRight | Qt::AlignBaseline);
    } else {
        // Spans all three columns, so the figure's width is not forced on the title's column.
        header_->addWidget(busiest_, 1, 0, 1, 3, Qt::AlignLeft);
    }
}

}  // namespace quillmere
