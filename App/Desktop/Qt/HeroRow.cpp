/*
 * Builds the top row of a page from large figures and optional key figures, and switches it
 * between side by side and stacked. Figures live in their own container, so arrange moves them as
 * one widget while setContent edits or replaces them inside it. Both setContent and resizeEvent
 * end in refit, which compares the natural widths with the width on offer and calls arrange only
 * when the answer changes. The flag wide_ records the arrangement in force and must change
 * together with the box.
 */
#include "App/Desktop/Qt/HeroRow.h"

#include <QBoxLayout>
#include <QResizeEvent>

#include "App/Models/SpokenText.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/HeroValue.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/SectionLabel.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "DesignSystem/Qt/Typography.h"

namespace quillmere {

namespace {

// Builds the one text under which a whole figure is read, in the order label, value, caption. A
// missing label or caption goes in as an empty string.
QString spokenText(const HeroItem& item) {
    return QString::fromStdString(joinSpoken({item.label.value_or(std::string()), item.value.text(),
                                              item.caption.value_or(std::string())}));
}

}  // namespace

// One large figure: its parts are kept so a new value only changes texts.
struct HeroRow::Figure {
    // The Qt parent owns these widgets, so copying a Figure copies only pointers. The label, value
    // and caption are children of widget and go when it is deleted; label and caption stay null
    // when the item had none.
    QWidget* widget = nullptr;
    SectionLabel* label = nullptr;
    HeroValue* value = nullptr;
    TextLine* caption = nullptr;

    // True when the item has exactly the parts this figure was built with. A figure with a label
    // and no caption fits another item with a label alone, but not one that adds a caption.
    bool fits(const HeroItem& item) const {
        return (label != nullptr) == item.label.has_value() &&
               (caption != nullptr) == item.caption.has_value();
    }

    // Call only after fits has returned true: the optionals are dereferenced on the strength of
    // the matching pointer being set.
    void set(const HeroItem& item) {
        if (label) {
            label->setText(*item.label);
        }
        value->setValue(item.value);
        if (caption) {
            caption->setText(*item.caption);
        }
        AccessibleElement::setLiveName(*widget, spokenText(item));
    }
};

HeroRow::Figure HeroRow::makeFigure(const HeroItem& item, QWidget* parent) {
    Figure figure;
    figure.widget = new QWidget(parent);
    auto* stack = new QVBoxLayout(figure.widget);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(ModulePageLayout::heroFigureSpacing));
    if (item.label) {
        figure.label = new SectionLabel(*item.label, figure.widget);
        stack->addWidget(figure.label);
    }
    figure.value = new HeroValue(item.value, HeroValue::Size::display, figure.widget);
    stack->addWidget(figure.value);
    if (item.caption) {
        figure.caption =
            new TextLine(*item.caption, PopoverText::monospacedDigits(Theme::Typography::caption()),
                         PopoverText::Tone::secondary, figure.widget);
        stack->addWidget(figure.caption);
    }
    AccessibleElement::setLiveName(*figure.widget, spokenText(item));
    // The fixed policy keeps a figure at its natural size, so spare width goes to the row's
    // stretch.
    figure.widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return figure;
}

HeroRow::HeroRow(std::vector<HeroItem> heroes, std::vector<StatBlocks::Item> kpis, QWidget* parent)
    : QWidget(parent),
      heroes_(new QWidget(this)),
      box_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    auto* figures = new QHBoxLayout(heroes_);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(static_cast<int>(ModulePageLayout::heroSpacing));
    for (const HeroItem& item : heroes) {
        figures_.push_back(makeFigure(item, heroes_));
        figures->addWidget(figures_.back().widget, 0, Qt::AlignBottom);
    }
    heroes_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!kpis.empty()) {
        kpis_ = new StatBlocks(std::move(kpis), std::nullopt, this);
        kpis_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    box_->setContentsMargins(0, 0, 0, 0);
    // The width is not known yet, so the row starts wide and the first resize event corrects it
    // through refit.
    arrange(true);
}

// Defined here because Figure is incomplete in the header and the vector's destructor needs the
// full type.
HeroRow::~HeroRow() = default;

void HeroRow::setContent(const std::vector<HeroItem>& heroes, std::vector<StatBlocks::Item> kpis) {
    // One figure that does not fit is enough to rebuild them all. Two empty lists count as the
    // same and leave nothing to do.
    bool same = heroes.size() == figures_.size();
    for (std::size_t i = 0; same && i < heroes.size(); ++i) {
        same = figures_[i].fits(heroes[i]);
    }
    if (same) {
        for (std::size_t i = 0; i < heroes.size(); ++i) {
            figures_[i].set(heroes[i]);
        }
    } else {
        auto* figures = static_cast<QHBoxLayout*>(heroes_->layout());
        for (Figure& figure : figures_) {
            // Deleting the widget also takes its entry out of the layout, so the container's
            // layout can be filled again without being remade.
            delete figure.widget;
        }
        figures_.clear();
        for (const HeroItem& item : heroes) {
            figures_.push_back(makeFigure(item, heroes_));
            figures->addWidget(figures_.back().widget, 0, Qt::AlignBottom);
        }
    }
    const bool hadKPIs = kpis_ != nullptr;
    if (kpis.empty()) {
        delete kpis_;
        kpis_ = nullptr;
    } else if (kpis_) {
        kpis_->setItems(std::move(kpis));
    } else {
        kpis_ = new StatBlocks(std::move(kpis), std::nullopt, this);
        kpis_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The box holds an entry for the key figures only while they exist, so it is refilled when
    // they appear or go. New items in an existing block need no refill.
    if (hadKPIs != (kpis_ != nullptr)) {
        arrange(wide_);
    }
    // New texts can change the natural widths without any resize event, so the choice of
    // arrangement is made again here.
    refit(width());
}

void HeroRow::arrange(bool wide) {
    wide_ = wide;
    // Deletes the layout items and not the widgets: the box is emptied, while heroes_ and kpis_
    // stay children of the row and are added again below.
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
            // A child made after its parent is on screen starts hidden, so key figures that arrive
            // later have to be shown.
            kpis_->show();
        }
    } else {
        box_->setDirection(QBoxLayout::TopToBottom);
        box_->setSpacing(static_cast<int>(ModulePageLayout::narrowHeroSpacing));
        box_->addWidget(heroes_, 0, Qt::AlignLeft);
        if (kpis_) {
            box_->addWidget(kpis_, 0, Qt::AlignLeft);
            kpis_->show();
        }
    }
}

void HeroRow::refit(int width) {
    // No key figures are passed on as no value, which differs from a block of width zero.
    const std::optional<double> kpis =
        kpis_ ? std::optional<double>(kpis_->sizeHint().width()) : std::nullopt;
    const bool wide = ModulePageLayout::heroRowIsWide(width, heroes_->sizeHint().width(), kpis);
    if (wide != wide_) {
        arrange(wide);
    }
}

void HeroRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refit(event->size().width());
}

}  // namespace quillmere
