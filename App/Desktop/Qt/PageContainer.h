#pragma once

#include <QScrollArea>

#include "App/Desktop/PageLayout.h"

class QVBoxLayout;

namespace quillmere {

// A view inside a page that follows the page's width and viewport height
// (a row of cards, a chart card). The page container tells every such view
// below it whenever its viewport changes, and once when the view is added.
class PageEnvironmentReader {
public:
    virtual ~PageEnvironmentReader() = default;
    virtual void pageEnvironmentChanged(const PageLayout::PageEnvironment& environment) = 0;
};

// The scrolling frame of a page: a vertical stack of the page's blocks,
// padded and spaced by the density of the view environment, starting at the
// top left and using the full width. Every resize of the viewport publishes
// whether the page is wide and how high the viewport is; before the first
// measurement the page is narrow with a viewport height of 0. It is a stop
// of Tab, so that the keyboard scrolls a page that has no controls: it wears
// the focus ring over the page, and a screen reader hears it named as its
// page. A click in the page that no control inside takes gives it the
// keyboard too, without the ring.
class PageContainer : public QScrollArea {
    Q_OBJECT

public:
    explicit PageContainer(QWidget* parent = nullptr);

    // Appends a block to the page's stack.
    void addBlock(QWidget* block);
    // Puts a block at `index` of the page's stack.
    void insertBlock(int index, QWidget* block);

    const PageLayout::PageEnvironment& environment() const { return environment_; }

    // The nearest page container around `widget`, none outside a page.
    static PageContainer* enclosing(const QWidget* widget);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void publish();

    QWidget* content_;
    QVBoxLayout* stack_;
    PageLayout::PageEnvironment environment_;
};

}  // namespace quillmere
