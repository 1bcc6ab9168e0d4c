#include "App/Desktop/Qt/MeterRow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/Desktop/ModulePageLayout.h"
#include "App/Desktop/Qt/MeterBar.h"
#include "App/MenuBar/Qt/PopoverText.h"
#include "App/MenuBar/Qt/TextLine.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

MeterRow::MeterRow(Content content, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(ModulePageLayout::meterRowSpacing));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new TextLine(content.label, Theme::Typography::body(), PopoverText::Tone::primary, this),
                   0, Qt::AlignBaseline);
    row->addStretch(1);
    if (content.detail) {
        row->addWidget(new TextLine(*content.detail,
                                    PopoverText::monospacedDigits(Theme::Typography::caption()),
                                    PopoverText::Tone::secondary, this),
                       0, Qt::AlignBaseline);
    }
    row->addWidget(new TextLine(content.value, PopoverText::monospacedDigits(Theme::Typography::body()),
                                PopoverText::Tone::primary, this),
                   0, Qt::AlignBaseline);
    stack->addLayout(row);
    stack->addWidget(new MeterBar(content.fraction, content.color, Theme::Stroke::meter, this));
    const auto spoken = ModulePageLayout::meterRowSpoken(content.label, content.value, content.detail,
                                                         content.spokenLabel, content.spokenValue);
    setAccessibleName(QString::fromStdString(spoken.label));
    setAccessibleDescription(QString::fromStdString(spoken.value));
}

}  // namespace quillmere
