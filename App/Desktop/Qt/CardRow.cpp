/*
 * Places two widgets in a single box layout and turns its direction when the page's environment
 * changes. The constructor and pageEnvironmentChanged() both ask PageLayout for the arrangement
 * and hand it to arrange(), the one place that applies it.
 */
#include "App/Desktop/Qt/CardRow.h"

#include <QBoxLayout>

#include "DesignSystem/Qt/ViewEnvironmentProperty.h"

namespace quillmere {

CardRow::CardRow(bool equalHeights, QWidget* leading, QWidget* trailing, QWidget* parent)
    : QWidget(parent),
      equalHeights_(equalHeights),
      leading_(leading),
      trailing_(trailing),
      box_(new QBoxLayout(QBoxLayout::TopToBottom, this)) {
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(static_cast<int>(Theme::stackSpacing(viewEnvironment(parent).density)));
    box_->addWidget(leading_);
    box_->addWidget(trailing_);
    // Starts as on a narrow page, until the first environment report says otherwise.
    arrange(PageLayout::cardRowArrangement(false, equalHeights_));
}

void CardRow::pageEnvironmentChanged(const PageLayout::PageEnvironment& environment) {
    arrange(PageLayout::cardRowArrangement(environment.isWide, equalHeights_));
}

void CardRow::arrange(PageLayout::CardRowArrangement arrangement) {
    using Arrangement = PageLayout::CardRowArrangement;
    arrangement_ = arrangement;
    // Read again on each arrangement, so a changed density takes effect here.
    box_->setSpacing(static_cast<int>(Theme::stackSpacing(viewEnvironment(this).density)));
    if (arrangement == Arrangement::stacked) {
        box_->setDirection(QBoxLayout::TopToBottom);
        // An empty alignment lets a card fill its cell; it also undoes the top alignment a
        // side-by-side arrangement may have left.
        box_->setAlignment(leading_, Qt::Alignment());
        box_->setAlignment(trailing_, Qt::Alignment());
        updateGeometry();
        return;
    }
    box_->setDirection(QBoxLayout::LeftToRight);
    // Equal stretch factors share the width evenly between the cards, as far as their size limits
    // allow.
    box_->setStretch(0, 1);
    box_->setStretch(1, 1);
    // Equal heights let both cards fill the row's height; otherwise each keeps
    // its own height, tops in line.
    const Qt::Alignment alignment =
        arrangement == Arrangement::sideBySideEqualHeights ? Qt::Alignment() : Qt::AlignTop;
    box_->setAlignment(leading_, alignment);
    box_->setAlignment(trailing_, alignment);
    updateGeometry();
}

}  // namespace quillmere
