/*
 * Draws the focus ring by two routes that end in the same painting function. A control may paint
 * it on its own surface during its paint event, or have a frame laid over it that watches the
 * control's events and shows or hides itself. Only the frame applies the rule about how the focus
 * came; the direct route leaves that to the caller.
 */
#include "App/SharedViews/Qt/FocusRing.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/SystemColors.h"

namespace quillmere {

namespace {

void paintRing(QWidget& device) {
    QPainter painter(&device);
    painter.setRenderHint(QPainter::Antialiasing);
    // The path runs through the middle of the stroke: a width of 2 puts it 1 inside the edge, so
    // the ring covers 0 to 2 and nothing is clipped.
    const double half = FocusRing::width / 2;
    QPainterPath ring;
    ring.addRoundedRect(QRectF(device.rect()).adjusted(half, half, -half, -half), FocusRing::radius,
                        FocusRing::radius);
    const QColor colour = toQColor(DynamicColor::system(&SystemColors::selectedContentBackground));
    painter.setPen(QPen(colour, FocusRing::width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ring);
}

// Lies over its control, shown while the control has the focus that the
// keyboard gave it, by the same rule as every other ring. Qt keeps a focus
// frame out of what assistive tools see, and it lets clicks through.
class RingOverControl final : public QFocusFrame {
public:
    explicit RingOverControl(QWidget& control) : QFocusFrame(&control), control_(control) {
        hide();
        control.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &control_) {
            return false;
        }
        switch (event->type()) {
        case QEvent::FocusIn:
            // Focus out hides the ring but leaves `shown_` alone, so when the window becomes
            // active again the ring returns if the keyboard had brought it, and stays away after a
            // click.
            shown_ = FocusRing::showsAfter(*static_cast<QFocusEvent*>(event), shown_);
            if (shown_) {
                // The frame is the control's child, so the control's own rect is its geometry.
                // Raising it puts it above children added since.
                setGeometry(control_.rect());
                raise();
                show();
            } else {
                hide();
            }
            break;
        case QEvent::FocusOut: hide(); break;
        case QEvent::Resize: setGeometry(control_.rect()); break;
        default: break;
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override { paintRing(*this); }

private:
    QWidget& control_;
    bool shown_ = false;
};

}  // namespace

void FocusRing::paintOn(QWidget& control) {
    if (control.hasFocus()) {
        paintRing(control);
    }
}

void FocusRing::paintInside(QWidget& surface) {
    paintRing(surface);
}

void FocusRing::drawOver(QWidget& control) {
    // The control owns the frame as its Qt parent. Each call adds another one, so call this once
    // per control.
    new RingOverControl(control);
}

bool FocusRing::showsAfter(const QFocusEvent& event, bool shown) {
    const Qt::FocusReason reason = event.reason();
    if (reason == Qt::ActiveWindowFocusReason) {
        return shown;
    }
    // Every other reason shows the ring, Tab and a focus set from code among them.
    return reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason;
}

}  // namespace quillmere
