#include "App/SharedViews/Qt/SegmentedPicker.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/SystemColors.h"

namespace quillmere {

SegmentedPicker::SegmentedPicker(std::string label, const std::vector<std::string>& titles,
                                 int selected, bool small, QWidget* parent)
    : QWidget(parent), selected_(selected) {
    setAccessibleName(QString::fromStdString(label));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto* button = new QPushButton(QString::fromStdString(titles[i]), this);
        button->setCheckable(true);
        button->setAutoExclusive(false);
        button->setFocusPolicy(Qt::TabFocus);
        if (small) {
            button->setFont(Theme::Typography::caption());
        }
        const int index = static_cast<int>(i);
        connect(button, &QPushButton::clicked, this, [this, index] {
            // The model decides: the button shows what it holds.
            setSelected(selected_);
            if (onPick && index != selected_) {
                onPick(index);
            }
        });
        row->addWidget(button);
        segments_.push_back(button);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setSelected(selected);
}

void SegmentedPicker::setSelected(int index) {
    selected_ = index;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        segments_[i]->setChecked(static_cast<int>(i) == index);
    }
    paintSegments();
}

void SegmentedPicker::paintSegments() {
    const QColor fill = toQColor(DynamicColor::system(&SystemColors::selectedContentBackground));
    const QColor text = toQColor(DynamicColor::system(&SystemColors::alternateSelectedControlText));
    for (auto* segment : segments_) {
        QPalette colours = palette();
        if (segment->isChecked()) {
            colours.setColor(QPalette::Button, fill);
            colours.setColor(QPalette::ButtonText, text);
        }
        segment->setPalette(colours);
    }
}

void SegmentedPicker::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        paintSegments();
    }
}

QPushButton* SegmentedPicker::segment(int index) const {
    return index >= 0 && index < static_cast<int>(segments_.size())
               ? segments_[static_cast<std::size_t>(index)]
               : nullptr;
}

}  // namespace quillmere
