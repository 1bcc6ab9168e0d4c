#include "App/Pages/Qt/ProcessesFooter.h"

#include <QGridLayout>
#include <QLabel>

namespace quillmere {

namespace {

constexpr int spaceBetweenParts = 12;

// The width a label's text takes on one line, whether or not it may wrap.
int oneLineWidth(const QLabel& label) {
    return label.fontMetrics().horizontalAdvance(label.text()) + label.contentsMargins().left() +
           label.contentsMargins().right();
}

}  // namespace

ProcessesFooter::ProcessesFooter(QWidget* label, QLabel* count, QLabel* note, QWidget* parent)
    : QWidget(parent), label_(label), count_(count), note_(note) {
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(spaceBetweenParts);
    grid_->setVerticalSpacing(4);
    grid_->addWidget(label_, 0, 0);
    grid_->setColumnStretch(2, 1);
    place({});
}

void ProcessesFooter::relayout() {
    place(linesFor(width()));
}

void ProcessesFooter::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

ProcessesFooter::Lines ProcessesFooter::linesFor(int width) const {
    const int label = label_->sizeHint().width();
    const int count = count_->isHidden() ? 0 : spaceBetweenParts + oneLineWidth(*count_);
    const int note = note_ ? spaceBetweenParts + oneLineWidth(*note_) : 0;
    if (label + count + note <= width) {
        return {0, 0};
    }
    if (label + count <= width) {
        return {0, 1};
    }
    return {1, 2};
}

void ProcessesFooter::place(Lines lines) {
    if (lines == lines_) {
        return;
    }
    lines_ = lines;
    grid_->removeWidget(count_);
    count_->setWordWrap(lines.count > 0);
    if (lines.count == 0) {
        grid_->addWidget(count_, 0, 1);
    } else {
        // The whole line, with no alignment, so that it wraps at the page's
        // edge and not at its own hint.
        grid_->addWidget(count_, lines.count, 0, 1, 4);
    }
    if (note_) {
        grid_->removeWidget(note_);
        if (lines.note == 0) {
            grid_->addWidget(note_, 0, 3, Qt::AlignRight | Qt::AlignVCenter);
        } else {
            grid_->addWidget(note_, lines.note, 0, 1, 4, Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    // The page's stack must make room for a new line now, not after a later
    // pass.
    updateGeometry();
    if (QWidget* parent = parentWidget(); parent && parent->layout()) {
        parent->layout()->activate();
    }
}

}  // namespace quillmere
