#include "App/Pages/Qt/CoresTileContent.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/Desktop/Qt/HeatStrip.h"
#include "App/Pages/OverviewTileContent.h"
#include "App/SharedViews/Qt/ModuleLabel.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

CoresTileContent::CoresTileContent(const CPUPageState& state,
                                   std::optional<std::vector<CoreKind>> kinds,
                                   Theme::ChartPalette palette, Theme::Density density,
                                   QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(Theme::tileSpacing(density)));

    const std::string busiest = OverviewTileContent::busiestText(state);
    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    header->setContentsMargins(0, 0, static_cast<int>(Theme::Space::s), 0);
    header->addWidget(new ModuleLabel("Cores", std::string("square.split.bottomrightquarter"),
                                      Theme::hue(palette, Theme::Metric::cpu), this),
                      0, Qt::AlignBaseline);
    header->addStretch(1);
    auto* busiestLine =
        new TextLine(busiest, PopoverText::monospacedDigits(Theme::Typography::caption()),
                     PopoverText::Tone::secondary, this);
    header->addWidget(busiestLine, 0, Qt::AlignBaseline);
    stack->addLayout(header);

    strip_ = new HeatStrip(state.load ? state.load->perCore : std::vector<float>{},
                           std::move(kinds), Theme::Metric::cpu, this);
    strip_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    stack->addWidget(strip_, 1);
    setAccessibleName(QStringLiteral("Cores, ") + QString::fromStdString(busiest));
}

}  // namespace quillmere
