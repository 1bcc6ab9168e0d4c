// The tray in the screenshot gallery: every style of every module as the two
// trays we know draw it. Square cells (Plasma, LXQt, Xfce and the rest) hold
// the value itself; GNOME's top bar shows the graphic with the value as a
// label beside it.

#include <QImage>
#include <QPainter>

#include <memory>
#include <string>
#include <vector>

#include "App/MenuBar/Qt/ComposedRenderer.h"
#include "App/MenuBar/Qt/SquareValueRenderer.h"
#include "App/MenuBar/Qt/StatusItemRenderer.h"
#include "App/MenuBar/StatusItemPresentation.h"
#include "App/Models/MenuBarModule.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/SystemColors.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

// Paints two pictures of menu bar items, one row per module and style and one row per panel grey,
// and hands them to the gallery through two static registration objects. Both painters take
// made-up readings from sampleContent, let a SquareValueRenderer turn them into images, and draw
// the 2x versions on a canvas with a device pixel ratio of 2. Normal and elevated readings stand
// side by side, picked by a loop index of 0 or 1. Layout is in logical units, and the canvas size
// is worked out from the same constants that place the cells, so the two must change together.
QString qs(const std::string& s) { return QString::fromStdString(s); }

ItemContent sampleContent(MenuBarModule module, ItemStyle style, bool elevated) {
    ItemContent c;
    c.status = elevated ? StatusLevel::elevated : StatusLevel::normal;
    c.symbol = std::string(symbol(module));
    c.fraction = elevated ? 0.83f : 0.37f;
    // Only the last of the 14 samples depends on the state: 26 tops the earlier peak of 18, while
    // 7 stays within the earlier range.
    c.sparkline = {6, 8, 5, 10, 14, 9, 7, 12, 18, 16, 11, 9, 13, elevated ? std::uint8_t(26) : std::uint8_t(7)};
    switch (module) {
        case MenuBarModule::cpu:
        case MenuBarModule::memory:
            c.value = DisplayValue::fromFraction(c.fraction);
            break;
        case MenuBarModule::battery:
            // For a battery the elevated state is the low one, so the fraction falls to 0.12
            // instead of rising. Symbol and fraction are both replaced, and must use the same
            // charge for the glyph to agree with the value.
            c.symbol = std::string(batterySymbol(elevated ? 0.12f : 0.78f, false));
            c.fraction = elevated ? 0.12f : 0.78f;
            c.value = DisplayValue::fromFraction(c.fraction);
            break;
        case MenuBarModule::network:
            c.value = DisplayValue::fromByteRate(elevated ? 48.2e6 : 312e3, ByteScale::decimal);
            // The second reading is set for the two-line style alone; with other styles
            // c.secondary stays as ItemContent creates it.
            if (style == ItemStyle::twoLine) {
                c.secondary = DisplayValue::fromByteRate(elevated ? 9.6e6 : 41e3, ByteScale::decimal);
            }
            break;
        case MenuBarModule::sensors:
            c.value = DisplayValue::fromCelsius(elevated ? 94 : 61);
            if (style == ItemStyle::twoLine) {
                c.secondary = DisplayValue::fromRPM(elevated ? 5200 : 1840);
            }
            break;
    }
    return c;
}

gallery::Subject trayPresentations(const gallery::Context& context) {
    const Appearance appearance = context.isDark() ? Appearance::dark() : Appearance::light();
    const SystemColors colors = SystemColors::of(appearance);
    const QColor squarePanel = context.isDark() ? QColor(0x2b, 0x2b, 0x2e) : QColor(0xee, 0xee, 0xee);
    const PanelInk squareInk =
        panelInkFor(context.isDark() ? PanelBackground::dark() : PanelBackground::light());
    // Fixed to the dark panel's ink whatever the scheme, because the strip it is drawn on does not
    // change with the scheme either.
    const PanelInk whiteInk = panelInkFor(PanelBackground::dark());
    // GNOME's top bar is dark in both schemes.
    const QColor gnomePanel(0x1d, 0x1d, 0x1f);

    const double scale = 2;
    const double margin = 16;
    const double labelWidth = 190;
    const double squareColumn = 64;
    const double gnomeColumn = 210;
    const double row = 34;
    // Every style of every module, then a sensors item on a machine without
    // fans, whose second line is missing.
    struct Row {
        MenuBarModule module;
        ItemStyle style;
        bool withoutSecond;
    };
    // The rows are gathered before anything is painted because the image height depends on their
    // number.
    std::vector<Row> list;
    for (const MenuBarModule module : allMenuBarModules) {
        for (const ItemStyle style : supportedStyles(module)) {
            list.push_back({module, style, false});
        }
    }
    list.push_back({MenuBarModule::sensors, ItemStyle::twoLine, true});
    const int rows = static_cast<int>(list.size());
    // The width is 32 + 190 + 128 + 420 = 770 logical units, or 1540 pixels at scale 2. The extra
    // 20 in the height is the heading band, which the starting y below skips as well.
    const QSizeF size(margin * 2 + labelWidth + squareColumn * 2 + gnomeColumn * 2, margin * 2 + 20 + row * rows);
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that painting uses logical units and the coordinates below
    // need no scaling by hand.
    image.setDevicePixelRatio(scale);
    image.fill(toQColor(colors.windowBackground));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(Theme::Typography::caption());
    p.setPen(toQColor(colors.secondaryLabel));
    const double squareX = margin + labelWidth;
    const double gnomeX = squareX + squareColumn * 2;
    p.drawText(QPointF(squareX, margin + 10), QStringLiteral("Square cell"));
    p.drawText(QPointF(gnomeX, margin + 10), QStringLiteral("Graphic and label (GNOME)"));

    QFont labelFont = Theme::Typography::menuBarValue();
    double y = margin + 20;
    for (const Row& r : list) {
        const MenuBarModule module = r.module;
        const ItemStyle style = r.style;
        {
            // Font and pen are set again for each row, since the strips of the row before leave
            // the painter with the label font and white.
            p.setFont(Theme::Typography::body());
            p.setPen(toQColor(colors.label));
            p.drawText(QPointF(margin, y + 20),
                       qs(std::string(title(module))) + QStringLiteral(" · ") +
                           qs(std::string(title(style))) +
                           (r.withoutSecond ? QStringLiteral(", no fans") : QString()));
            SquareValueRenderer square(rendererSpec(module), style,
                                       squareCaption(rawValue(module)));
            square.setPanelInk(squareInk);
            auto wide = makeRenderer(rendererSpec(module), style);
            wide->setPanelInk(whiteInk);
            // A borrowed view of the renderer that wide owns, valid only while wide lives. It is
            // null when the style's renderer is not a ComposedRenderer, and that picks the symbol
            // branch below.
            const auto* composed = dynamic_cast<const ComposedRenderer*>(wide.get());
            for (int i = 0; i < 2; ++i) {
                ItemContent content = sampleContent(module, style, i == 1);
                // sampleContent always gives a two-line sensors item a fan speed, so the missing
                // line has to be made by clearing it afterwards.
                if (r.withoutSecond) {
                    content.secondary.reset();
                }
                const QRectF cell(squareX + squareColumn * i, y + 3, 28, 28);
                p.fillRect(cell, squarePanel);
                // The 22-unit picture sits 3 units inside the 28-unit cell and covers 44 device
                // pixels, hence the 2x image.
                p.drawImage(QRectF(cell.x() + 3, cell.y() + 3, 22, 22), square.image(content).image2x);

                const QRectF strip(gnomeX + gnomeColumn * i, y + 3, gnomeColumn - 10, 28);
                p.fillRect(strip, gnomePanel);
                double x = strip.x() + 8;
                if (composed != nullptr) {
                    // The slot width serves both as the cut through the wide picture and as the
                    // width it is drawn at, so the two must stay the same value or the graphic
                    // would be stretched.
                    const double width = SquareValueRenderer::graphicSlotWithBadge(*composed);
                    const ItemImage graphic = SquareValueRenderer::leftPart(wide->image(content), width);
                    p.drawImage(QRectF(x, strip.y() + 3, width, 22), graphic.image2x);
                    x += width + 4;
                } else {
                    // What the tray item shows for two lines: the module's symbol.
                    const ItemImage glyph = SquareValueRenderer::symbolImage(
                        std::string(symbol(module)), content.status, whiteInk);
                    // The 1x image's width in pixels is taken as the logical width, and the 2x
                    // image is then drawn into that space.
                    const double width = glyph.image.width();
                    p.drawImage(QRectF(x, strip.y() + 3, width, 22), glyph.image2x);
                    x += width + 4;
                }
                p.setFont(labelFont);
                p.setPen(Qt::white);
                // The label gets what the graphic left of the strip: x has already moved past the
                // picture and a gap of 4, so a wider graphic means less room, and longer text is
                // clipped at the strip's right edge.
                p.drawText(QRectF(x, strip.y(), strip.right() - x, strip.height()), Qt::AlignVCenter | Qt::TextSingleLine,
                           qs(itemLabel(content, rendererSpec(module), style)));
            }
            y += row;
        }
    }
    // Ends painting before the image is turned into the returned Subject, so no painter is still
    // active on it at that point.
    p.end();
    return image;
}

const gallery::Registration trayEntry{"MenuBar", "tray-presentations", trayPresentations};

// Square items where the panel's colours cannot be read: a light value with
// a dark outline, on panels from white to black.
gallery::Subject trayOnAnUnknownPanel(const gallery::Context& context) {
    const SystemColors colors =
        SystemColors::of(context.isDark() ? Appearance::dark() : Appearance::light());
    const PanelInk ink = panelInkFor(PanelBackground::unknown());
    const QColor panels[] = {QColor(0xff, 0xff, 0xff), QColor(0xcf, 0xd2, 0xd4),
                             QColor(0x80, 0x80, 0x80), QColor(0x35, 0x35, 0x35),
                             QColor(0x00, 0x00, 0x00)};
    // Three items in two states make six columns: 32 + 40 * 2 * 3 = 272 units wide. The size below
    // follows the lengths of both arrays, so entries can be added without touching the layout.
    const std::pair<MenuBarModule, ItemStyle> items[] = {
        {MenuBarModule::cpu, ItemStyle::glyphValue},
        {MenuBarModule::network, ItemStyle::twoLine},
        {MenuBarModule::memory, ItemStyle::sparkline}};
    const double scale = 2;
    const double margin = 16;
    const double cell = 40;
    const QSizeF size(margin * 2 + cell * 2 * std::size(items),
                      margin * 2 + cell * std::size(panels));
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(toQColor(colors.windowBackground));
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    double y = margin;
    for (const QColor& panel : panels) {
        double x = margin;
        for (const auto& [module, style] : items) {
            SquareValueRenderer square(rendererSpec(module), style, squareCaption(rawValue(module)));
            square.setPanelInk(ink);
            for (int i = 0; i < 2; ++i) {
                // The patch is 36 units in a 40-unit step, leaving a gap of 4, and the inset of 7
                // centres the 22-unit picture: 7 + 22 + 7 = 36.
                p.fillRect(QRectF(x, y, cell - 4, cell - 4), panel);
                // The same ink goes to the renderer and to the outline step, which works on the
                // finished picture, so the two have to be given matching inks.
                const ItemImage picture =
                    outlined(square.image(sampleContent(module, style, i == 1)), ink);
                p.drawImage(QRectF(x + 7, y + 7, 22, 22), picture.image2x);
                x += cell;
            }
        }
        y += cell;
    }
    p.end();
    return image;
}

const gallery::Registration unknownPanelEntry{"MenuBar", "tray-unknown-panel",
                                              trayOnAnUnknownPanel};

}  // namespace
}  // namespace quillmere
