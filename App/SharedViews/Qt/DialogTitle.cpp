#include "App/SharedViews/Qt/DialogTitle.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

// A title bar's controls: the window menu, minimise, maximise and close.
constexpr int titleBarControls = 4;

int px(double points) {
    return static_cast<int>(std::ceil(points));
}

}  // namespace

int DialogTitle::barWidth(const QString& title) {
    const QFontMetrics metrics(Theme::Typography::headline());
    const int control = metrics.height() + px(Theme::Space::m);
    return metrics.horizontalAdvance(title) + titleBarControls * control + 2 * px(Theme::Space::xl);
}

void DialogTitle::keepWhole(QMessageBox& box) {
    // A message box fixes its own size from its layout's minimum each time
    // it lays out: the width goes in as the minimum of its row of buttons,
    // which spans the box, so that every new layout keeps it.
    auto* buttons = box.findChild<QDialogButtonBox*>();
    if (!buttons) {
        return;
    }
    // Without a title of its own the window manager shows the app's name.
    const QString title =
        box.windowTitle().isEmpty() ? QGuiApplication::applicationDisplayName() : box.windowTitle();
    int width = barWidth(title);
    if (const QLayout* layout = box.layout()) {
        const QMargins margins = layout->contentsMargins();
        width -= margins.left() + margins.right();
    }
    if (const QScreen* screen = box.screen()) {
        width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    }
    buttons->setMinimumWidth(std::max(width, 0));
}

}  // namespace quillmere
