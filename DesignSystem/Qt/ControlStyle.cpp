/*
 * Wraps Fusion and changes two things on the way through: the window colour that edges are derived
 * from, and the ink of dialog button icons. A draw call for a control with an edge copies the
 * option, swaps the window colour in the copy and passes that to the base style; other calls go on
 * untouched. The edge colours are worked out from the current appearance at each draw and not
 * stored, so a switch shows at the next repaint. Icons are wrapped when asked for and read their
 * ink when drawn.
 */
#include "DesignSystem/Qt/ControlStyle.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>

#include <memory>

#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/InkedIconEngine.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/SystemColors.h"

namespace quillmere {

namespace {

// A label colour of the appearance now, flattened over the card.
QColor overCard(Rgba SystemColors::*role) {
    // A label colour can be translucent, and Fusion's darkening works on the colour channels, so
    // it is blended first: white at alpha 0.5 over a card of 0.2 gives 1 × 0.5 + 0.2 × 0.5 = 0.6,
    // opaque.
    const SystemColors c = SystemColors::of(ApplicationAppearance::current());
    const Rgba& base = c.controlBackground;
    const Rgba& edge = c.*role;
    const double a = edge.alpha;
    return toQColor(Rgba{edge.red * a + base.red * (1 - a), edge.green * a + base.green * (1 - a),
                         edge.blue * a + base.blue * (1 - a), 1});
}

// Fusion takes a control's edge as the window colour darkened by 140 %: the
// window colour that gives `edge`.
QColor windowGiving(const QColor& edge) {
    // QColor's lighter multiplies the HSV value by 1.4 and the darkening divides by it, so an edge
    // of value 100 becomes a window colour of 140, which Fusion brings back to 100.
    return edge.lighter(140);
}

// The option with the window colour that gives readable edges. These
// controls use the window colour for nothing else.
template <class Option>
Option withReadableEdges(const Option& option) {
    // Option has to be the concrete type: a copy made through a base reference would slice off the
    // fields the style reads. The caller's own option keeps its palette.
    Option copy(option);
    // The secondary label colour, and the fainter tertiary one for a
    // control that is turned off.
    const QColor window = windowGiving(overCard(&SystemColors::secondaryLabel));
    // The colour comes from the appearance, not from the palette already in the option, so an
    // option that passes through twice, as when a control draws one of its parts as a primitive,
    // is not lightened twice.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        copy.palette.setColor(group, QPalette::Window, window);
    }
    copy.palette.setColor(QPalette::Disabled, QPalette::Window,
                          windowGiving(overCard(&SystemColors::tertiaryLabel)));
    return copy;
}

bool hasEdge(QStyle::PrimitiveElement element) {
    switch (element) {
        case QStyle::PE_IndicatorCheckBox:
        case QStyle::PE_IndicatorRadioButton:
        case QStyle::PE_FrameLineEdit:
        case QStyle::PE_PanelLineEdit:
        case QStyle::PE_PanelButtonCommand:
            return true;
        default:
            return false;
    }
}

// A scroll bar arrives with a slider option, which is why drawComplexControl tests for one.
// CC_Slider itself is not listed, so a slider is drawn as plain Fusion.
bool hasEdge(QStyle::ComplexControl control) {
    return control == QStyle::CC_SpinBox || control == QStyle::CC_ComboBox ||
           control == QStyle::CC_ScrollBar;
}

// Inking keeps just the alpha of a picture, so an icon outside this list, such as a warning sign,
// keeps its own colours instead of turning into a one-colour silhouette.
bool isDialogButtonIcon(QStyle::StandardPixmap icon) {
    switch (icon) {
        case QStyle::SP_DialogOkButton:
        case QStyle::SP_DialogCancelButton:
        case QStyle::SP_DialogHelpButton:
        case QStyle::SP_DialogOpenButton:
        case QStyle::SP_DialogSaveButton:
        case QStyle::SP_DialogCloseButton:
        case QStyle::SP_DialogApplyButton:
        case QStyle::SP_DialogResetButton:
        case QStyle::SP_DialogDiscardButton:
        case QStyle::SP_DialogYesButton:
        case QStyle::SP_DialogNoButton:
        case QStyle::SP_DialogAbortButton:
        case QStyle::SP_DialogRetryButton:
        case QStyle::SP_DialogIgnoreButton:
            return true;
        default:
            return false;
    }
}

// The style's own icon as the shape of a dialog button's icon, which takes
// the button text colour of the application palette when it is drawn, so it
// follows the appearance.
class StyleIconShape final : public InkedIconEngine::Shape {
public:
    explicit StyleIconShape(QIcon icon) : icon_(std::move(icon)) {}

    QSize actualSize(const QSize& room, QIcon::Mode mode, QIcon::State state) const override {
        return icon_.actualSize(room, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) const override {
        return icon_.availableSizes(mode, state);
    }

    // Asks for the Normal picture even when the button is disabled: the dimmer look comes from
    // buttonInk, and the engine keeps its pixmaps by ink, not by mode. A ratio of 0 selects the
    // overload that takes no ratio.
    QImage draw(const QSize& room, qreal ratio, QIcon::State state) const override {
        const QPixmap shape = ratio > 0 ? icon_.pixmap(room, ratio, QIcon::Normal, state)
                                        : icon_.pixmap(room, QIcon::Normal, state);
        return shape.toImage();
    }

private:
    QIcon icon_;
};

// Reads the palette at each call, so an icon made earlier takes on a new palette. Modes other than
// Disabled share the Active ink.
QColor buttonInk(QIcon::Mode mode) {
    return QGuiApplication::palette().color(
        mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
}

}  // namespace

ControlStyle::ControlStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {
    setObjectName(QStringLiteral("quillmere"));
}

void ControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
    // withReadableEdges needs an option to copy, so a null one has to leave here.
    if (option == nullptr || !hasEdge(element)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
        const QStyleOptionFrame readable = withReadableEdges(*frame);
        QProxyStyle::drawPrimitive(element, &readable, painter, widget);
    } else if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
        const QStyleOptionButton readable = withReadableEdges(*button);
        QProxyStyle::drawPrimitive(element, &readable, painter, widget);
    } else if (option->type == QStyleOption::SO_Default) {
        const QStyleOption readable = withReadableEdges(*option);
        QProxyStyle::drawPrimitive(element, &readable, painter, widget);
    } else {
        // A copy of only the common part would keep the type of the whole
        // and mislead the style: such options are drawn as they come.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void ControlStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const {
    if (option == nullptr || !hasEdge(control)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
        const QStyleOptionSpinBox readable = withReadableEdges(*spin);
        QProxyStyle::drawComplexControl(control, &readable, painter, widget);
    } else if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
        const QStyleOptionComboBox readable = withReadableEdges(*combo);
        QProxyStyle::drawComplexControl(control, &readable, painter, widget);
    } else if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
        const QStyleOptionSlider readable = withReadableEdges(*slider);
        QProxyStyle::drawComplexControl(control, &readable, painter, widget);
    } else {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
}

QIcon ControlStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                 const QWidget* widget) const {
    QIcon shape = QProxyStyle::standardIcon(icon, option, widget);
    // A null icon is returned as it is: wrapped in an engine it would no longer be null, and a
    // caller could not tell that there is no picture.
    if (!isDialogButtonIcon(icon) || shape.isNull()) {
        return shape;
    }
    return QIcon(
        new InkedIconEngine(std::make_shared<StyleIconShape>(std::move(shape)), buttonInk));
}

}  // namespace quillmere
