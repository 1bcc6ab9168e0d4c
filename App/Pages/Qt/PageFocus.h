#pragma once

#include <QPointer>

#include <functional>
#include <vector>

class QWidget;

namespace quillmere {

// The keyboard's way through a page, in the order the page shows it rather
// than the order its widgets were made, and where the focus goes when the
// control holding it goes away: never out of the page while the page has a
// control left.
namespace PageFocus {

// The controls under `root` (itself included) that Tab reaches, in the order
// of the layouts, depth first: top to bottom, leading before trailing. A
// control's own children are its own business and are not listed; widgets
// that no layout holds are not on the page.
std::vector<QWidget*> controls(QWidget* root);

// Makes Tab go through `order` one after the other; where the chain went
// before the first and after the last stays as it was.
void chain(const std::vector<QWidget*>& order);

// Whether the focus can go to `control` now: shown, enabled, and reached by
// Tab.
bool canTakeFocus(const QWidget* control);

// The control to take the focus from `focused` when what holds it goes: the
// first after `focused` in `order` that is not `leaving` and can take the
// focus, else the nearest such before it; none when no control is left.
QWidget* successor(const std::vector<QWidget*>& order, const QWidget* focused,
                   const std::function<bool(const QWidget*)>& leaving);

// Keeps a widget at the same height in the viewport of the page's scroll
// area while rows above it come and go.
class ViewportAnchor {
public:
    // Remembers where `widget` is now; nothing outside a page's scroll area.
    explicit ViewportAnchor(QWidget* widget);

    // Lays the page out at once and scrolls it by as much as the widget moved.
    void keep() const;

private:
    QPointer<QWidget> widget_;
    int top_ = 0;
};

// Lays out every widget whose size or contents changed since the last event
// loop pass, so geometries read right away are the ones about to be shown.
void settleLayouts();

}  // namespace PageFocus

}  // namespace quillmere
