/*
 * A flat push button that also clicks on Return or Enter and draws the focus ring over its usual
 * look.
 */
#include "App/SharedViews/Qt/LinkButton.h"

#include <QKeyEvent>

#include "App/SharedViews/Qt/FocusRing.h"
#include "DesignSystem/Qt/Typography.h"

namespace quillmere {

LinkButton::LinkButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::Typography::caption());
}

void LinkButton::keyPressEvent(QKeyEvent* event) {
    // A push button outside a dialog leaves Return to its window.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // The keypad's Enter carries KeypadModifier, which the test ignores; with Ctrl or Shift
        // held, the key goes to the base class.
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void LinkButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    // Painted last, so the button's own drawing cannot cover it.
    FocusRing::paintOn(*this);
}

}  // namespace quillmere
