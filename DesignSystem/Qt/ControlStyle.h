#pragma once

#include <QProxyStyle>

namespace quillmere {

// The style every standard control of the app draws with: Fusion, whose
// fills and text come from the application palette (which follows the
// appearance), with the edges of controls made readable on the cards and
// windows of either appearance.
//
// Fusion draws the edge of a check box, radio button, field, spin box,
// combo box, button and scroll bar handle a shade darker than the window
// colour. On a dark
// card that edge is darker than the card itself (a check box's is about
// 1.1:1 against it), so the control vanishes. Those controls are drawn
// here with a window colour from which that shade is the secondary label
// colour, which reads against both surfaces in both appearances.
//
// Using one style whatever the desktop's theme suggests also keeps a theme
// of the other appearance from leaving controls light in a dark window.
//
// The icons Qt puts on dialog buttons (Close, OK, Cancel, ...) come from the
// desktop's icon theme or Qt's own pictures, drawn dark for a light window;
// on a dark button they all but vanish. They keep their shape here and are
// drawn in the button's text colour of the appearance at the time they are
// painted.
class ControlStyle : public QProxyStyle {
public:
    ControlStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace quillmere
