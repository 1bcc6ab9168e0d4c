/*
 * Shows a label, an optional detail and a value on one line, with a meter below. The constructor
 * makes all the widgets and then calls setContent, which later updates use as well, so the spoken
 * texts are set in one place. setContent relies on all four child pointers being set.
 */
#include "App/Desktop/Qt/MeterRow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/Desktop/ModulePageLayout.h"
#include "App/Desktop/Qt/MeterBar.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

MeterRow::MeterRow(Content content, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(ModulePageLayout::meterRowSpacing));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    label_ =
        new TextLine(content.label, Theme::Typography::body(), PopoverText::Tone::primary, this);
    row->addWidget(label_, 0, Qt::AlignBaseline);
    // Takes up the spare width, which keeps the label leading and pushes the detail and value to
    // the trailing end.
    row->addStretch(1);
    // Made even when there is no detail, and then hidden, so that one can appear later without
    // rebuilding the row. Digits of equal width keep the text from shifting as numbers change.
    detail_ = new TextLine(content.detail.value_or(""),
                           PopoverText::monospacedDigits(Theme::Typography::caption()),
                           PopoverText::Tone::secondary, this);
    detail_->setVisible(content.detail.has_value());
    row->addWidget(detail_, 0, Qt::AlignBaseline);
    value_ = new TextLine(content.value, PopoverText::monospacedDigits(Theme::Typography::body()),
                          PopoverText::Tone::primary, this);
    row->addWidget(value_, 0, Qt::AlignBaseline);
    stack->addLayout(row);
    bar_ = new MeterBar(content.fraction, content.color, Theme::Stroke::meter, this);
    stack->addWidget(bar_);
    setContent(content);
}

void MeterRow::setContent(const Content& content) {
    label_->setText(content.label);
    detail_->setText(content.detail.value_or(""));
    // Compares against this row and not the screen, so the test also works before the row is
    // shown, and visibility is touched only when the detail comes or goes.
    if (detail_->isVisibleTo(this) != content.detail.has_value()) {
        detail_->setVisible(content.detail.has_value());
    }
    value_->setText(content.value);
    bar_->setFraction(content.fraction, content.color);
    const auto spoken = ModulePageLayout::meterRowSpoken(
        content.label, content.value, content.detail, content.spokenLabel, content.spokenValue);
    // The row itself carries the name and the description, so it is read as one element instead of
    // separate texts.
    AccessibleElement::setLiveName(*this, QString::fromStdString(spoken.label));
    AccessibleElement::setLiveDescription(*this, QString::fromStdString(spoken.value));
}

}  // namespace quillmere
