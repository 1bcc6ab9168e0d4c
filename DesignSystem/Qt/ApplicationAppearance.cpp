/*
 * Holds the appearance the app shows and carries it over to Qt. Applying one stores it, makes sure
 * the app's own control style is installed, sets a palette built from the system colours, and then
 * refreshes what the application palette alone does not reach. The stored value works without a
 * QApplication, so colours can be resolved before one exists or in programs without widgets.
 */
#include "DesignSystem/Qt/ApplicationAppearance.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

#include "DesignSystem/Qt/ControlStyle.h"
#include "DesignSystem/Qt/DynamicPalette.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/SystemColors.h"

namespace quillmere {

namespace {

Appearance& currentAppearance() {
    // Light until the first apply. Being local to the function, it is created on first use,
    // whatever the order in which other files' statics are initialised.
    static Appearance appearance = Appearance::light();
    return appearance;
}

// A translucent label colour flattened onto a background: palette roles
// are used by styles that expect opaque colours.
QColor over(const Rgba& color, const Rgba& background) {
    // Black at alpha 0.25 over white gives 0 * 0.25 + 1 * 0.75 = 0.75 in each channel, with the
    // result's alpha set to 1.
    const double a = color.alpha;
    return toQColor(Rgba{color.red * a + background.red * (1 - a),
                         color.green * a + background.green * (1 - a),
                         color.blue * a + background.blue * (1 - a), 1});
}

}  // namespace

Appearance ApplicationAppearance::current() {
    return currentAppearance();
}

void ApplicationAppearance::apply(const Appearance& appearance) {
    // Compared before the next line overwrites the old value. Storing comes ahead of the palette
    // change because widgets repainting in response ask for the current appearance.
    const bool changed = !(currentAppearance() == appearance);
    currentAppearance() = appearance;
    // The cast also fails for a plain QCoreApplication, which has no style or palette to set.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    if (dynamic_cast<ControlStyle*>(QApplication::style()) == nullptr) {
        // QApplication takes ownership of the style.
        QApplication::setStyle(new ControlStyle);
    }
    // An unchanged appearance is not enough to stop: applying light first matches the initial
    // value although its palette was never set, so the palette is compared as well.
    if (!changed && QApplication::palette() == palette(appearance)) {
        return;
    }
    QApplication::setPalette(palette(appearance));
    DynamicPalette::refreshAll();
    // A widget with a style sheet keeps the palette it was polished with;
    // polishing it again gives it the new one.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->styleSheet().isEmpty()) {
            widget->setStyleSheet(widget->styleSheet());
        }
    }
}

QPalette ApplicationAppearance::palette(const Appearance& appearance) {
    const SystemColors c = SystemColors::of(appearance);
    const Rgba& window = c.windowBackground;
    const Rgba& base = c.controlBackground;
    QPalette p;
    // Each text colour is flattened onto the background it is drawn on: the label over the control
    // background for fields and buttons, over the window background for plain window text.
    const QColor text = over(c.label, base);
    const QColor windowText = over(c.label, window);
    const QColor disabledText = over(c.tertiaryLabel, window);
    // Both groups get the same colours, so a window looks no different when it loses focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, toQColor(window));
        p.setColor(group, QPalette::WindowText, windowText);
        p.setColor(group, QPalette::Base, toQColor(base));
        p.setColor(group, QPalette::AlternateBase, over(c.quaternaryLabel, base));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, toQColor(base));
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, toQColor(c.red));
        p.setColor(group, QPalette::PlaceholderText, over(c.tertiaryLabel, base));
        p.setColor(group, QPalette::ToolTipBase, toQColor(base));
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Link, toQColor(c.blue));
        p.setColor(group, QPalette::LinkVisited, toQColor(c.purple));
        p.setColor(group, QPalette::Highlight, toQColor(c.selectedContentBackground));
        p.setColor(group, QPalette::HighlightedText, toQColor(c.alternateSelectedControlText));
        // The shades styles draw bevels and frames with, from the separator.
        p.setColor(group, QPalette::Mid, over(c.separator, window));
        p.setColor(group, QPalette::Midlight, over(c.quaternaryLabel, window));
        p.setColor(group, QPalette::Dark, over(c.secondaryLabel, window));
        p.setColor(group, QPalette::Light, toQColor(base));
        p.setColor(group, QPalette::Shadow, over(c.label, window));
    }
    p.setColor(QPalette::Disabled, QPalette::Window, toQColor(window));
    p.setColor(QPalette::Disabled, QPalette::Base, toQColor(base));
    p.setColor(QPalette::Disabled, QPalette::Button, toQColor(base));
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    // A disabled selection takes the flattened secondary label instead of the selection colour,
    // which sets it apart from an active one.
    p.setColor(QPalette::Disabled, QPalette::Highlight, over(c.secondaryLabel, window));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText,
               toQColor(c.alternateSelectedControlText));
    return p;
}

}  // namespace quillmere
