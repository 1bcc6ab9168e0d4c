// The menu bar in the screenshot gallery: every status-item style of every
// module as the panel shows it (normal in the panel's ink, elevated, high and
// critical in their colours), the live chart in its three looks, and the
// popovers' building blocks.

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "App/MenuBar/MenuBarModule.h"
#include "App/MenuBar/Qt/StatusItemRenderer.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/SystemColors.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Realistic content of a module's item in a style.
ItemContent contentOf(MenuBarModule module, ItemStyle style, StatusLevel status) {
    ItemContent c;
    c.status = status;
    switch (module) {
    case MenuBarModule::cpu:
        c.symbol = "cpu";
        c.value = DisplayValue::fromFraction(status == StatusLevel::normal ? 0.23f : 0.87f);
        c.fraction = status == StatusLevel::normal ? 0.23f : 0.87f;
        c.sparkline = {6, 8, 5, 10, 14, 9, 7, 12, 18, 16, 11, 9, 13, 7};
        break;
    case MenuBarModule::memory:
        c.symbol = "memorychip";
        c.value = DisplayValue::fromFraction(status == StatusLevel::normal ? 0.64f : 0.93f);
        c.fraction = status == StatusLevel::normal ? 0.64f : 0.93f;
        c.sparkline = {17, 17, 18, 18, 18, 19, 18, 18, 19, 19, 18, 18, 18, 18};
        break;
    case MenuBarModule::network:
        c.symbol = "network";
        if (style == ItemStyle::twoLine) {
            c.value = DisplayValue::fromByteRate(312e3, ByteScale::decimal);
            c.secondary = DisplayValue::fromByteRate(4.82e6, ByteScale::decimal);
        } else {
            c.value = DisplayValue::fromByteRate(5.13e6, ByteScale::decimal);
        }
        c.sparkline = {2, 3, 2, 20, 26, 12, 4, 3, 2, 2, 9, 15, 6, 3};
        break;
    case MenuBarModule::battery:
        c.symbol = std::string(batterySymbol(status == StatusLevel::normal ? 0.78f : 0.08f, false));
        c.value = DisplayValue::fromFraction(status == StatusLevel::normal ? 0.78f : 0.08f);
        c.fraction = status == StatusLevel::normal ? 0.78f : 0.08f;
        break;
    case MenuBarModule::sensors:
        c.symbol = "thermometer.medium";
        c.value = DisplayValue::fromCelsius(status == StatusLevel::normal ? 54 : 97);
        if (style == ItemStyle::twoLine) {
            c.secondary = DisplayValue::fromRPM(status == StatusLevel::normal ? 1840 : 5200);
        }
        break;
    }
    return c;
}

gallery::Subject statusItems(const gallery::Context& context) {
    const Appearance appearance = context.isDark() ? Appearance::dark() : Appearance::light();
    const SystemColors colors = SystemColors::of(appearance);
    const QColor panel = context.isDark() ? QColor(0x2b, 0x2b, 0x2e) : QColor(0xf4, 0xf4, 0xf4);
    const QColor ink = context.isDark() ? Qt::white : Qt::black;
    const StatusLevel levels[] = {StatusLevel::normal, StatusLevel::elevated, StatusLevel::high,
                                  StatusLevel::critical};

    const double scale = 2;
    const double margin = 16;
    const double labelWidth = 200;
    const double column = 132;
    const double row = 34;
    int rows = 0;
    for (const MenuBarModule module : allMenuBarModules) {
        rows += static_cast<int>(supportedStyles(module).size());
    }
    const QSizeF size(margin * 2 + labelWidth + column * 4, margin * 2 + 20 + row * rows);
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(toQColor(colors.windowBackground));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(Theme::Typography::caption());
    p.setPen(toQColor(colors.secondaryLabel));
    const char* headings[] = {"Normal", "Elevated", "High", "Critical"};
    for (int i = 0; i < 4; ++i) {
        p.drawText(QPointF(margin + labelWidth + column * i + 8, margin + 10), headings[i]);
    }
    double y = margin + 20;
    for (const MenuBarModule module : allMenuBarModules) {
        for (const ItemStyle style : supportedStyles(module)) {
            p.setFont(Theme::Typography::body());
            p.setPen(toQColor(colors.label));
            p.drawText(QPointF(margin, y + 20),
                       qs(title(module)) + QStringLiteral(" · ") + qs(title(style)));
            auto renderer = makeRenderer(rendererSpec(module), style);
            renderer->setTemplateInk(ink);
            for (int i = 0; i < 4; ++i) {
                const QRectF strip(margin + labelWidth + column * i, y + 3, column - 8, 28);
                p.fillRect(strip, panel);
                const ItemImage item = renderer->image(contentOf(module, style, levels[i]));
                const QSizeF itemSize = renderer->size();
                p.drawImage(QRectF(QPointF(strip.x() + 8, strip.y() + (strip.height() - itemSize.height()) / 2),
                                   itemSize),
                            item.image2x);
            }
            y += row;
        }
    }
    p.end();
    return image;
}

const gallery::Registration statusItemsEntry{"MenuBar", "status-items", statusItems};

}  // namespace
}  // namespace quillmere
