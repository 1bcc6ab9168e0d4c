#pragma once

// Sway 1.7 nested on an Xvfb of the journey's own (wlroots' X11 backend, drawn
// without a GPU), with the bar Sway comes with or waybar in its own default
// layout. Sway's pointer and keyboard are the Xvfb's, so xdotool clicks and
// types there as a person does, and `import` sees Sway's whole output; the
// app runs on Sway's Xwayland, as an X11 app does on Sway.
//
// Sway will not run as root: a journey run as root runs Sway (and with it the
// bar and Xwayland) as nobody, lets that user onto the session bus, and lets
// root, the app's user, onto Sway's Xwayland.
//
//   build/default/tests/Acceptance/acceptance_tests --gtest_filter='Sway*'

#include <QProcessEnvironment>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <string>

#include "tests/Acceptance/TrayHostDesktop.h"

namespace quillmere::acceptance {

class SwayDesktop : public XfceDesktop {
protected:
    QString hostProgram() const override { return QStringLiteral("sway"); }
    bool startHost() override;
    void addDesktopVariables(QProcessEnvironment& environment) const override;
    QString appDisplay() const override { return xwaylandDisplay_; }
    QString screenDisplay() const override { return QString::fromStdString(display.display()); }
    bool hostRunsAsAnotherUser() const override;
    // The bar along the top, as high as Sway says it is.
    QRect panel() const override { return QRect(0, 0, 1280, barHeight_); }
    QRect trayStrip() const override { return panel().adjusted(0, 2, 0, -2); }
    // Both bars draw the items side by side with a few pixels between.
    int itemGap() const override { return 1; }
    // Both bars keep the tray at their right end: the rightmost runs of ink
    // are the app's items, whatever the bar moved aside for them.
    std::vector<QRect> appItems(const QImage& bare, const QImage& items, int count) const override;
    // Sway centres the popover, then the app asks Sway to move it and says
    // where to, or that Sway did not.
    QString popoverPlacedLine() const override {
        return QStringLiteral("popover placed by Sway at (\\d+),(\\d+)");
    }
    bool hostMovesThePopover() const override { return true; }
    // From X's events on Sway's Xwayland: what the app sees is what Sway
    // shows, as Sway configures a window where it draws it.
    void watchWindowPlaces() override;
    std::vector<QRect> windowPlacesSinceMapped() override;
    QString popoverNotPlacedLine() const override {
        return QStringLiteral("Sway (did not|would not)[^\\n]*popover[^\\n]*");
    }

    // The widget program opens its gallery, as tall as it likes, below the
    // bar, its title bar included, and wholly on the `outputIndex`th output,
    // the one Sway has focused, once Sway has said what the bar leaves
    // there.
    void galleryOpensBelowTheBar(int outputIndex);
    // The widget program, started on Sway's Xwayland as the app is.
    std::unique_ptr<AppProcess> launchWidgets();
    // The whole area of an output: the one, or the first or second of two.
    QRect output(int index = 0) const {
        return twoOutputs ? QRect(640 * index, 0, 640, 800) : QRect(0, 0, 1280, 800);
    }
    // Gives Sway's focus to the `index`th output (from 0) and waits until
    // Sway says its workspace has it; false when it never does.
    bool focusOutput(int index);
    // The frame Sway draws for the window titled `title`, its title bar
    // included, as Sway lays it out; none while Sway shows no such window.
    std::optional<QRect> swayFrame(const QString& title) const;
    // The X class of the window Sway has focused (its keyboard's), as Sway
    // says; empty for a window of no class, none when Sway focuses no
    // window or did not answer.
    std::optional<QString> swayFocusedClass() const;
    // Waits until Sway says it focuses a window of class `windowClass` (in
    // any case); false when it never does within `milliseconds`.
    bool waitForSwayFocus(const QString& windowClass, int milliseconds = 5000) const;

    // waybar as it ships (its system-wide config, the tray last at the
    // right), in place of the bar Sway comes with. Set before SetUp.
    bool waybar = false;
    // Two outputs side by side, each half the screen, with a bar of its own;
    // the journey's clicks reach either. Set before SetUp.
    bool twoOutputs = false;
    // Sway's focus_follows_mouse: off, the focus stays on the output the
    // pointer left. Set before SetUp.
    bool focusFollowsMouse = true;

private:
    // Sway's configuration: its outputs, the focus, its bar.
    std::string configuration() const;
    // The program line that runs `program` as the host's user.
    QStringList asHost(const QString& program, const QStringList& arguments) const;

    // The watch of watchWindowPlaces: its connection, the windows mapped,
    // the last place of each window, and the places seen once mapped.
    struct PlacesWatch;
    std::shared_ptr<PlacesWatch> placesWatch_;
    QString xwaylandDisplay_;
    QString swaySocket_;
    int barHeight_ = 0;
};

}  // namespace quillmere::acceptance
