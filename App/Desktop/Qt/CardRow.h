#pragma once

#include <QWidget>

#include "App/Desktop/Qt/PageContainer.h"

class QBoxLayout;

namespace quillmere {

// Two cards side by side on a wide page (tops aligned; with equal heights
// both as tall as the taller one) and stacked on a narrow one. Follows the
// page's width as the window or the sidebar resizes.
class CardRow final : public QWidget, public PageEnvironmentReader {
    Q_OBJECT

public:
    CardRow(bool equalHeights, QWidget* leading, QWidget* trailing, QWidget* parent = nullptr);

    PageLayout::CardRowArrangement arrangement() const { return arrangement_; }

    void pageEnvironmentChanged(const PageLayout::PageEnvironment& environment) override;

private:
    void arrange(PageLayout::CardRowArrangement arrangement);

    bool equalHeights_;
    QWidget* leading_;
    QWidget* trailing_;
    QBoxLayout* box_;
    PageLayout::CardRowArrangement arrangement_ = PageLayout::CardRowArrangement::stacked;
};

}  // namespace quillmere
