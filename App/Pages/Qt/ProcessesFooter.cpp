#include "App/Pages/Qt/ProcessesFooter.h"

#include <QGridLayout>
#include <QLabel>

namespace quillmere {

ProcessesFooter::ProcessesFooter(QWidget* label, QLabel* count, QLabel* note, QWidget* parent)
    : QWidget(parent), label_(label), count_(count), note_(note) {
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(4);
    grid_->addWidget(label_, 0, 0);
    grid_->addWidget(count_, 0, 1);
    grid_->setColumnStretch(2, 1);
    place(true);
}

void ProcessesFooter::relayout() {
    place(fitsInOneRow(width()));
}

void ProcessesFooter::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

bool ProcessesFooter::fitsInOneRow(int width) const {
    if (!note_) {
        return true;
    }
    int needed = label_->sizeHint().width() + 12 + note_->sizeHint().width() + 12;
    if (!count_->isHidden()) {
        needed += count_->sizeHint().width() + 12;
    }
    return needed <= width;
}

void ProcessesFooter::place(bool wide) {
    if (!note_) {
        wide_ = true;  // nothing to move
        return;
    }
    if (wide == wide_ && grid_->indexOf(note_) >= 0) {
        return;
    }
    wide_ = wide;
    grid_->removeWidget(note_);
    if (wide) {
        grid_->addWidget(note_, 0, 3, Qt::AlignRight | Qt::AlignVCenter);
    } else {
        grid_->addWidget(note_, 1, 0, 1, 4, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The page's stack must make room for the second line now, not after a
    // later pass.
    updateGeometry();
    if (QWidget* parent = parentWidget(); parent && parent->layout()) {
        parent->layout()->activate();
    }
}

}  // namespace quillmere
