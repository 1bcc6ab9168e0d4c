// Light and dark: the desktop switches its colour scheme through the
// settings portal while the settings page is open, and the page restyles at
// once: its labels and check boxes read against their cards in the new
// scheme as they did in the old, and back again.

#include <gtest/gtest.h>

#include <QColor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QHash>
#include <QImage>
#include <QObject>

#include <algorithm>
#include <optional>
#include <string>

#include "DesignSystem/ColorContrast.h"
#include "tests/Acceptance/PointerDesktop.h"
#include "tests/SupportQt/EventLoopWaits.h"

namespace quillmere::acceptance {

// The settings part of the desktop portal, as far as the appearance goes:
// "color-scheme" in "org.freedesktop.appearance" (1 dark, 2 light), read
// through Read (which wraps the value twice, as the portal's older method
// does) or ReadOne, and announced with SettingChanged.
class FakeSettingsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    void setColorScheme(uint scheme) {
        colorScheme_ = scheme;
        emit SettingChanged(appearance(), QStringLiteral("color-scheme"),
                            QDBusVariant(QVariant::fromValue(scheme)));
    }

public slots:
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        const auto value = readOne(nameSpace, key);
        return value ? QDBusVariant(QVariant::fromValue(*value)) : QDBusVariant();
    }
    QDBusVariant ReadOne(const QString& nameSpace, const QString& key) {
        return readOne(nameSpace, key).value_or(QDBusVariant());
    }

signals:
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    static QString appearance() { return QStringLiteral("org.freedesktop.appearance"); }

    std::optional<QDBusVariant> readOne(const QString& nameSpace, const QString& key) {
        if (nameSpace == appearance() && key == QStringLiteral("color-scheme")) {
            return QDBusVariant(QVariant::fromValue(colorScheme_));
        }
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                       QStringLiteral("Requested setting not found"));
        return std::nullopt;
    }

    uint colorScheme_ = 2;
};

namespace {

using testing::settle;
using testing::waitUntil;

constexpr uint preferDark = 1;
constexpr uint preferLight = 2;

double contrast(const QColor& a, const QColor& b) {
    return contrastRatio(Rgba{a.redF(), a.greenF(), a.blueF(), 1},
                         Rgba{b.redF(), b.greenF(), b.blueF(), 1});
}

// The colour most pixels of `area` have: the surface a control sits on.
QColor surfaceOf(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            ++counts[image.pixel(x, y) | 0xFF000000u];
        }
    }
    QRgb most = 0;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best) {
            best = it.value();
            most = it.key();
        }
    }
    return QColor(most);
}

// The strongest contrast against `surface` in `area`: the text of a label,
// the edge of a box.
double strongestContrast(const QImage& image, const QRect& area, const QColor& surface) {
    double best = 1;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            best = std::max(best, contrast(QColor(image.pixel(x, y)), surface));
        }
    }
    return best;
}

class AppearanceJourney : public PointerDesktop {
protected:
    void SetUp() override {
        PointerDesktop::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        portalBus = sessionBus.connect(QStringLiteral("acceptance-portal"));
        ASSERT_TRUE(portalBus.registerObject(
            QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    std::optional<QRect> openSettings() {
        const QString item = trayItem();
        if (item.isEmpty() || !chooseFromTrayMenu(item, QStringLiteral("Settings\u2026")) ||
            !waitForFocusedTitle(QStringLiteral("Settings"))) {
            return std::nullopt;
        }
        return focusedWindowFrame();
    }

    // Every label and check box of the settings window that is on the
    // screen reads against what it sits on: text and the box's edge at 3:1
    // at least. Returns the lightness of the surface under the check boxes,
    // so the caller can tell which scheme the page shows.
    int expectReadable(const QRect& window, const QString& step) {
        SCOPED_TRACE(step.toStdString());
        const QImage image = screenshot(step);
        int labels = 0;
        int boxes = 0;
        int surfaceLightness = -1;
        for (const AccessibleTree::Node& node : tree.nodes(QStringLiteral("Settings"))) {
            if (node.extents.isEmpty() || !window.contains(node.extents)) {
                continue;
            }
            const QColor surface = surfaceOf(image, node.extents);
            if (node.role == QStringLiteral("label") && !node.name.isEmpty()) {
                ++labels;
                EXPECT_GE(strongestContrast(image, node.extents, surface), 3.0)
                    << node.name.toStdString() << " on " << surface.name().toStdString();
            } else if (node.role == QStringLiteral("check box")) {
                ++boxes;
                // The box is at the left of its row, as high as the row.
                const QRect box(node.extents.topLeft(),
                                QSize(std::min(node.extents.height(), 24), node.extents.height()));
                EXPECT_GE(strongestContrast(image, box, surface), 3.0)
                    << node.name.toStdString() << " on " << surface.name().toStdString();
                surfaceLightness = surface.lightness();
            }
        }
        EXPECT_GT(labels, 3);
        EXPECT_GT(boxes, 0);
        return surfaceLightness;
    }

    QDBusConnection portalBus{QString()};
    FakeSettingsPortal portal;
};

TEST_F(AppearanceJourney, TheOpenSettingsPageFollowsTheDesktopFromLightToDarkAndBack) {
    writeOwnSettings("");
    auto app = launch();
    ASSERT_TRUE(app->waitForLog("Quillmere launched")) << app->log().toStdString();
    const auto window = openSettings();
    ASSERT_TRUE(window) << app->log().toStdString();
    settle(500);
    EXPECT_GT(expectReadable(*window, QStringLiteral("light")), 128);

    // The app says each appearance it takes once; the first light was the
    // launch's.
    const auto said = [&](const char* text, qsizetype times) {
        return waitUntil([&] { return app->log().count(text) >= times; }, 10000);
    };
    // The window is painted anew some time after the app says so, later
    // on a busy machine: wait for its surface to turn before judging it.
    const auto repainted = [&](bool dark, const QString& step) {
        return waitUntil(
            [&] {
                const QImage image = screenshot(step + QStringLiteral("-wait"));
                const QPoint inside = window->center();
                const int lightness = image.pixelColor(inside).lightness();
                return dark ? lightness < 128 : lightness > 128;
            },
            10000);
    };
    portal.setColorScheme(preferDark);
    ASSERT_TRUE(said("Appearance dark", 1)) << app->log().toStdString();
    repainted(true, QStringLiteral("dark"));
    settle(800);
    EXPECT_LT(expectReadable(*window, QStringLiteral("dark")), 128);

    portal.setColorScheme(preferLight);
    ASSERT_TRUE(said("Appearance light", 2)) << app->log().toStdString();
    repainted(false, QStringLiteral("light-again"));
    settle(800);
    EXPECT_GT(expectReadable(*window, QStringLiteral("light-again")), 128);

    app->terminate();
    ASSERT_TRUE(app->waitForExit(20000));
    EXPECT_EQ(app->exitCode(), 0) << app->log().toStdString();
}

}  // namespace
}  // namespace quillmere::acceptance

#include "AppearanceJourneys.moc"
