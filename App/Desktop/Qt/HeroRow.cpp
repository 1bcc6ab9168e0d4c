#include "App/Desktop/Qt/HeroRow.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include "App/MenuBar/Qt/HeroValue.h"
#include "App/MenuBar/Qt/PopoverText.h"
#include "App/MenuBar/Qt/SectionLabel.h"
#include "App/MenuBar/Qt/TextLine.h"
#include "DesignSystem/Qt/Typography.h"

namespace quillmere {

namespace {

QWidget* heroFigure(const HeroItem& item, QWidget* parent) {
    auto* figure = new QWidget(parent);
    auto* stack = new QVBoxLayout(figure);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(ModulePageLayout::heroFigureSpacing));
    QStringList spoken;
    if (item.label) {
        stack->addWidget(new SectionLabel(*item.label, figure));
        spoken << QString::fromStdString(*item.label);
    }
    stack->addWidget(new HeroValue(item.value, HeroValue::Size::display, figure));
    spoken << QString::fromStdString(item.value.text());
    if (item.caption) {
        stack->addWidget(new TextLine(*item.caption,
                                      PopoverText::monospacedDigits(Theme::Typography::caption()),
                                      PopoverText::Tone::secondary, figure));
        spoken << QString::fromStdString(*item.caption);
    }
    figure->setAccessibleName(spoken.join(", "));
    figure->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return figure;
}

}  // namespace

HeroRow::HeroRow(std::vector<HeroItem> heroes, std::vector<StatBlocks::Item> kpis, QWidget* parent)
    : QWidget(parent), heroes_(new QWidget(this)), box_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    auto* figures = new QHBoxLayout(heroes_);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(static_cast<int>(ModulePageLayout::heroSpacing));
    for (const HeroItem& item : heroes) {
        figures->addWidget(heroFigure(item, heroes_), 0, Qt::AlignBottom);
    }
    heroes_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!kpis.empty()) {
        kpis_ = new StatBlocks(std::move(kpis), std::nullopt, this);
        kpis_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    box_->setContentsMargins(0, 0, 0, 0);
    arrange(true);
}

void HeroRow::arrange(bool wide) {
    wide_ = wide;
    while (box_->count() > 0) {
        delete box_->takeAt(0);
    }
    if (wide) {
        box_->setDirection(QBoxLayout::LeftToRight);
        box_->setSpacing(static_cast<int>(ModulePageLayout::heroSpacing));
        box_->addWidget(heroes_, 0, Qt::AlignBottom | Qt::AlignLeft);
        box_->addSpacing(static_cast<int>(ModulePageLayout::heroSpacerMinimum));
        box_->addStretch(1);
        if (kpis_) {
            box_->addWidget(kpis_, 0, Qt::AlignBottom);
        }
    } else {
        box_->setDirection(QBoxLayout::TopToBottom);
        box_->setSpacing(static_cast<int>(ModulePageLayout::narrowHeroSpacing));
        box_->addWidget(heroes_, 0, Qt::AlignLeft);
        if (kpis_) {
            box_->addWidget(kpis_, 0, Qt::AlignLeft);
        }
    }
}

void HeroRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const std::optional<double> kpis =
        kpis_ ? std::optional<double>(kpis_->sizeHint().width()) : std::nullopt;
    const bool wide =
        ModulePageLayout::heroRowIsWide(event->size().width(), heroes_->sizeHint().width(), kpis);
    if (wide != wide_) {
        arrange(wide);
    }
}

}  // namespace quillmere
