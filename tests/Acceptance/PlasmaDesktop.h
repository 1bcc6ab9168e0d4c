#pragma once

// KDE Plasma 5.27 on an Xvfb of the journey's own, in Plasma's default
// layout: one 44-pixel panel along the bottom with the launcher at its start
// and the system tray, the clock and Show Desktop at its end. The session is
// what Plasma needs to show its shell: kded5 (which holds the tray's
// StatusNotifier watcher), the activity manager (without which plasmashell
// loads no layout), the global shortcuts daemon, KWin and plasmashell. The X
// side (screen grabs with `import`, clicks and keys with xdotool) is the same
// as on Xfce's desktop, whose helpers this reuses.
//
//   build/default/tests/Acceptance/acceptance_tests --gtest_filter='Plasma*'

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "tests/Acceptance/ShownWindowPlaces.h"
#include "tests/Acceptance/TrayHostDesktop.h"

namespace quillmere::acceptance {

class PlasmaDesktop : public XfceDesktop {
protected:
    QString hostProgram() const override { return QStringLiteral("plasmashell"); }
    bool startHost() override;
    void addDesktopVariables(QProcessEnvironment& environment) const override;
    // The panel as plasmashell shows it (its dock window).
    QRect panel() const override { return panel_; }
    // The tray stands in the panel's right half, with the clock right of it.
    QRect trayStrip() const override {
        return QRect(panel_.center().x(), panel_.top() + 2, panel_.width() / 2,
                     panel_.height() - 4);
    }
    // The clock's date is words with spaces: one run of ink.
    int itemGap() const override { return 6; }

    // The tray's expander arrow, which opens its popup of hidden items: the
    // run of ink just left of the clock, the widest run of the tray strip.
    std::optional<QRect> expander(const QImage& screen) const;
    // The window of a popup plasmashell shows above the panel (the tray's
    // popup), if any.
    std::optional<QRect> shownShellPopup();
    // The windows plasmashell shows on the screen.
    std::vector<QRect> shellWindows();

    // From X's events: where KWin's frame of the popover stands from the
    // moment it is mapped, which is where it is seen once KWin draws it,
    // with compositing or without.
    void watchWindowPlaces() override;
    std::vector<QRect> windowPlacesSinceMapped() override;

    // The Ids of the items the user set to "Always hidden" in the tray's
    // settings. Set before SetUp.
    QStringList hiddenItems;

private:
    // The shell's layout as plasmashell writes it on a first start, with the
    // tray's hidden items.
    void writeLayout() const;

    QRect panel_;
    std::unique_ptr<ShownWindowPlaces> places_;
};

}  // namespace quillmere::acceptance
