// The Add Widget gallery follows light and dark like the app's windows: its
// previews are pictures drawn for one appearance, so they must be drawn
// again when the appearance changes, also when the desktop's answer arrives
// after the gallery opened. It fits a laptop screen, and says why a preview
// leaves a figure out.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <map>
#include <string>

#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Surface.h"
#include "Widgets/Qt/AddWidgetGallery.h"
#include "Widgets/TimelineProviders.h"
#include "tests/SupportQt/ImageChecks.h"
#include "tests/SupportQt/Screenshots.h"
#include "tests/Widgets/TemporaryFolder.h"

namespace quillmere {
namespace {

constexpr double galleryNow = 1'797'000'000;

// The colour most opaque pixels of a preview have: its card.
QColor dominantColor(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 255) {
                ++counts[c.rgb()];
            }
        }
    }
    QRgb best = 0;
    int most = 0;
    for (const auto& [rgb, count] : counts) {
        if (count > most) {
            best = rgb;
            most = count;
        }
    }
    return QColor(best);
}

QImage previewOf(QToolButton& button) {
    return button.icon().pixmap(button.iconSize(), button.devicePixelRatioF()).toImage();
}

class AddWidgetGalleryTest : public ::testing::Test {
protected:
    void TearDown() override { ApplicationAppearance::apply(Appearance::light()); }
};

// The widget program opens in the palette it starts with and learns the
// desktop's choice later; the user may switch at any time after.
TEST_F(AddWidgetGalleryTest, PreviewsAreDrawnAgainForEachAppearance) {
    ApplicationAppearance::apply(Appearance::light());
    AddWidgetGallery gallery(galleryNow, std::nullopt, nullptr);
    gallery.show();
    QApplication::processEvents();
    ASSERT_FALSE(gallery.findChildren<QToolButton*>().empty());

    for (const Appearance appearance :
         {Appearance::dark(), Appearance::light(), Appearance::dark()}) {
        const std::string name = appearance.isDark() ? "dark" : "light";
        SCOPED_TRACE(name);
        ApplicationAppearance::apply(appearance);
        QApplication::processEvents();
        const QColor card = toQColor(Theme::Surface::card(), appearance);
        for (QToolButton* button : gallery.findChildren<QToolButton*>()) {
            SCOPED_TRACE(button->accessibleName().toStdString());
            const QImage preview = previewOf(*button);
            ASSERT_FALSE(preview.isNull());
            EXPECT_TRUE(testing::colorsNear(dominantColor(preview), card))
                << "card " << card.name().toStdString() << ", preview's "
                << dominantColor(preview).name().toStdString();
            // The picture keeps the size of its family whatever it shows.
            EXPECT_EQ(button->iconSize(), preview.deviceIndependentSize().toSize());
        }
        // On screen the window's colour lies beneath.
        testing::saveScreenshot(
            testing::renderWidget(gallery, 1, gallery.palette().color(QPalette::Window)),
            "Widgets/add-widget-gallery-after-switch-" + name);
    }
}

// A machine without power or thermal readings: no preview shows the
// sample's watts or thermal state, each shows the placeholder instead.
TEST_F(AddWidgetGalleryTest, PreviewsShowNoFigureTheMachineCannotGive) {
    ApplicationAppearance::apply(Appearance::light());
    testing::TemporaryFolder folder;
    const WidgetSnapshotStore store{folder.path()};
    MetricsSnapshot machine(galleryNow - 10, MetricsSnapshot::CPU{0.3, 0.2, 0.1, std::nullopt});
    store.write(WidgetSnapshotFile(machine, galleryNow - 10));
    AddWidgetGallery gallery(galleryNow, store, nullptr);
    gallery.show();
    QApplication::processEvents();

    const auto buttons = gallery.findChildren<QToolButton*>();
    const auto& widgets = QuillmereWidgets::widgets();
    std::size_t index = 0;
    int differing = 0;
    for (const auto& configuration : widgets) {
        for (const auto family : configuration.supportedFamilies) {
            ASSERT_LT(index, static_cast<std::size_t>(buttons.size()));
            QToolButton* button = buttons[static_cast<qsizetype>(index++)];
            SCOPED_TRACE(button->accessibleName().toStdString());
            const auto request = [&](std::optional<WidgetSnapshotFile> file) {
                return WidgetRenderRequest{configuration.widget, family, WidgetValueKind::cpu,
                                           std::move(file), galleryNow};
            };
            const double scale = button->devicePixelRatioF();
            const QImage shown = previewOf(*button).convertToFormat(QImage::Format_ARGB32);
            const QImage expected = WidgetRenderer::render(request(previewFile(store.read())),
                                                           Appearance::light(), scale)
                                        .convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(shown, expected);
            const QImage withPower =
                WidgetRenderer::render(request(previewFile()), Appearance::light(), scale)
                    .convertToFormat(QImage::Format_ARGB32);
            differing += shown != withPower;
        }
    }
    EXPECT_GT(differing, 0) << "the overview shows power and thermal where it can";
    testing::saveScreenshot(
        testing::renderWidget(gallery, 1, gallery.palette().color(QPalette::Window)),
        "Widgets/add-widget-gallery-without-power");
}

// 1366 by 768 less a panel and a title bar: the window may be no taller, and
// every preview with its label must still be within reach.
TEST_F(AddWidgetGalleryTest, FitsALaptopScreenUnderAPanelAndScrollsToEveryPreview) {
    AddWidgetGallery gallery(galleryNow, std::nullopt, nullptr);
    EXPECT_LE(gallery.minimumSizeHint().height(), 700);
    EXPECT_LE(gallery.minimumSizeHint().width(), 1366);
    gallery.show();
    QApplication::processEvents();
    const QRect room = gallery.screen()->availableGeometry();
    EXPECT_LE(gallery.height(), room.height());
    EXPECT_LE(gallery.width(), room.width());

    auto* scroll = gallery.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "nothing is cut at the side";
    for (QToolButton* button : gallery.findChildren<QToolButton*>()) {
        SCOPED_TRACE(button->accessibleName().toStdString());
        scroll->ensureWidgetVisible(button, 0, 0);
        QApplication::processEvents();
        const QRect shown(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
            << "preview at " << shown.y() << ".." << shown.bottom() << " in a viewport of "
            << scroll->viewport()->height();
    }
}

TEST_F(AddWidgetGalleryTest, SaysWhyTheOverviewLeavesPowerOrThermalOut) {
    const MetricsSnapshot::Power power{2.0, 0.5, std::nullopt, 9.0};
    const MetricsSnapshot::Thermal thermal{"nominal", std::nullopt, false, std::nullopt};
    const struct {
        const char* label;
        bool written;
        std::optional<MetricsSnapshot::Power> power;
        std::optional<MetricsSnapshot::Thermal> thermal;
        std::optional<std::string> note;
    } cases[] = {
        {"both reported", true, power, thermal, std::nullopt},
        {"neither reported", true, std::nullopt, std::nullopt,
         "Power and Thermal are not available: this computer doesn't report them."},
        {"no power", true, std::nullopt, thermal,
         "Power is not available: this computer doesn't report it."},
        {"no thermal state", true, power, std::nullopt,
         "Thermal is not available: this computer doesn't report it."},
        // Before any widget is placed the app writes no file, and nothing
        // tells whether this computer reports either: no promise that they
        // will show, which would be false where it reports neither.
        {"nothing written yet", false, std::nullopt, std::nullopt,
         "Power and Thermal show only where this computer reports them."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        testing::TemporaryFolder folder;
        const WidgetSnapshotStore store{folder.path()};
        if (c.written) {
            MetricsSnapshot machine(galleryNow - 10,
                                    MetricsSnapshot::CPU{0.3, 0.2, 0.1, std::nullopt}, std::nullopt,
                                    std::nullopt, std::nullopt, c.power, c.thermal);
            store.write(WidgetSnapshotFile(machine, galleryNow - 10));
        }
        AddWidgetGallery gallery(galleryNow, store, nullptr);
        const auto* note = gallery.findChild<QLabel*>(QStringLiteral("omissionNote"));
        EXPECT_EQ(note ? std::optional(note->text().toStdString()) : std::nullopt, c.note);
    }
}

}  // namespace
}  // namespace quillmere
