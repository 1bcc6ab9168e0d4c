#include "App/SharedViews/Qt/LinkButton.h"

#include "App/SharedViews/Qt/FocusRing.h"
#include "DesignSystem/Qt/Typography.h"

namespace quillmere {

LinkButton::LinkButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::Typography::caption());
}

void LinkButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    FocusRing::paintOn(*this);
}

}  // namespace quillmere
