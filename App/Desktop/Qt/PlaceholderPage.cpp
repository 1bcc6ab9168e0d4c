/*
 * Paints a section's symbol, its title and the fixed description as one block centred in the
 * widget, and gives the same title and description to assistive technology at construction.
 * Nothing but the section is kept: each paint reads the appearance and the fonts again.
 */
#include "App/Desktop/Qt/PlaceholderPage.h"

#include <QFontMetricsF>
#include <QPainter>

#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"

namespace quillmere {

namespace {

constexpr double symbolSize = 40;
constexpr double symbolGap = 12;
constexpr double textGap = 6;

}  // namespace

PlaceholderPage::PlaceholderPage(DesktopSection section, QWidget* parent)
    : QWidget(parent), section_(section) {
    setAccessibleName(QString::fromUtf8(title(section).data(), static_cast<int>(title(section).size())));
    setAccessibleDescription(QString::fromUtf8(description));
}

void PlaceholderPage::paintEvent(QPaintEvent*) {
    const Appearance appearance = ApplicationAppearance::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Copied because the size and weight are changed for this page. The metrics below must be
    // taken after the changes, or the block would be measured in another font than it is drawn in.
    QFont titleFont = Theme::Typography::title();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::Bold);
    const QFont& body = Theme::Typography::body();
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF bodyMetrics(body);
    const double total =
        symbolSize + symbolGap + titleMetrics.height() + textGap + bodyMetrics.height();
    // With text heights of 24 and 16, total is 40 + 12 + 24 + 6 + 16 = 98, so a page 400 high
    // starts the block at 151. In a page lower than the block y is negative, and top and bottom
    // are cut equally.
    double y = (height() - total) / 2;
    const QString name = QString::fromUtf8(title(section_).data(), static_cast<int>(title(section_).size()));
    SymbolImages::paint(p, symbol(section_), QRectF(0, y, width(), symbolSize),
                        PopoverText::color(PopoverText::Tone::secondary, appearance));
    y += symbolSize + symbolGap;
    p.setFont(titleFont);
    p.setPen(PopoverText::color(PopoverText::Tone::primary, appearance));
    p.drawText(QRectF(0, y, width(), titleMetrics.height()), Qt::AlignHCenter | Qt::AlignVCenter, name);
    y += titleMetrics.height() + textGap;
    p.setFont(body);
    p.setPen(PopoverText::color(PopoverText::Tone::secondary, appearance));
    p.drawText(QRectF(0, y, width(), bodyMetrics.height()), Qt::AlignHCenter | Qt::AlignVCenter,
               QString::fromUtf8(description));
}

}  // namespace quillmere
