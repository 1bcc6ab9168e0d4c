/*
 * Lays out and draws the widgets' contents with QPainter, from content that is already prepared as
 * text, statuses and trend series. A paint call resolves its colours once, measures row heights
 * from font metrics, then moves a running y down the rectangle as it draws. The helpers take a top
 * left origin, and several return the width they used so that the caller can place the next item.
 * Measuring and drawing are separate functions that have to agree on fonts and gaps. The helpers
 * change the painter's font and pen freely and rely on the public functions to save and restore
 * its state.
 */
#include "Widgets/Qt/WidgetPainter.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>

#include <algorithm>
#include <functional>
#include <vector>

#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Qt/DateTimeText.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/ThemeStatus.h"
#include "Widgets/SparklinePoints.h"

namespace quillmere {
namespace {

namespace Space = Theme::Space;

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The colours one paint uses, resolved once.
struct Colors {
    QColor label;
    QColor secondary;
    QColor separator;
    Appearance appearance;

    explicit Colors(const Appearance& a)
        : label(toQColor(SystemColors::of(a).label)),
          secondary(toQColor(SystemColors::of(a).secondaryLabel)),
          separator(toQColor(SystemColors::of(a).separator)),
          appearance(a) {}

    // Theme colours are resolved against the appearance here, while the system colours above were
    // already picked for it.
    QColor status(Theme::Status s) const { return toQColor(Theme::color(s), appearance); }
    QColor hue(Theme::ChartPalette p, Theme::Metric m) const {
        return toQColor(Theme::color(p, m), appearance);
    }
};

QFont withMonospacedDigits(QFont font) {
    font.setFamily(Theme::Typography::monospacedDigitFamily());
    return font;
}

QFont mediumCaption() {
    QFont font = Theme::Typography::caption();
    font.setWeight(QFont::Medium);
    return font;
}

// Ascent plus descent, without leading. Measuring and drawing both step by this height, so a
// change here moves the layouts together.
double lineHeight(const QFont& font) {
    return QFontMetricsF(font).height();
}

double textWidth(const QFont& font, const QString& s) {
    return QFontMetricsF(font).horizontalAdvance(s);
}

// The font made smaller, down to `minimumScale` of its size, until `s` fits
// `width`; the text is elided only when even that does not fit.
QFont fitted(QFont font, const QString& s, double width, double minimumScale) {
    const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    const double natural = textWidth(font, s);
    if (natural <= width || natural <= 0) {
        return font;
    }
    // At a size of 20, text 200 wide in a width of 180 gets scale 0.9 and 18 pixels. In a width of
    // 150 it would need 0.75; with a minimum of 0.8 it stops at 16 pixels, and drawLine then
    // elides what still does not fit.
    const double scale = std::max(minimumScale, width / natural);
    // The cast rounds down, so the size does not exceed the computed one; at least 1 is kept
    // because Qt rejects a pixel size of zero.
    font.setPixelSize(std::max(1, static_cast<int>(size * scale)));
    return font;
}

// One line of text at `origin` (top left), within `width`; returns its width.
double drawLine(QPainter& p, const QPointF& origin, double width, const QFont& font,
                const QColor& color, const QString& s) {
    const QFontMetricsF metrics(font);
    const QString shown =
        metrics.horizontalAdvance(s) > width ? metrics.elidedText(s, Qt::ElideRight, width) : s;
    p.setFont(font);
    p.setPen(color);
    // drawText places the baseline at the given point, so the ascent is added to turn the top of
    // the line into a baseline.
    p.drawText(QPointF(origin.x(), origin.y() + metrics.ascent()), shown);
    return std::min(width, metrics.horizontalAdvance(shown));
}

// A symbol as high as the font's cap area, centred on the line; returns its width.
double drawSymbol(QPainter& p, std::string_view name, const QPointF& origin, const QFont& font,
                  const QColor& color) {
    const QFontMetricsF metrics(font);
    // symbolWidth rounds the ascent the same way; if the two differed, the space reserved for a
    // symbol would not match the one drawn.
    const double size = std::round(metrics.ascent());
    const double width = SymbolImages::width(name, size).value_or(0);
    // A symbol without a width draws nothing and takes no space, though callers still add their
    // gap after it.
    if (width <= 0) {
        return 0;
    }
    // With a line height of 16 and an ascent of 12.6, the symbol is 13 high and starts 1.5 below
    // the top of the line.
    const double y = origin.y() + (metrics.height() - size) / 2;
    SymbolImages::paint(p, name, QRectF(origin.x(), y, width, size), color);
    return width;
}

double symbolWidth(std::string_view name, const QFont& font) {
    return SymbolImages::width(name, std::round(QFontMetricsF(font).ascent())).value_or(0);
}

// The symbol and title of a metric, in the caption at medium weight.
double drawLabel(QPainter& p, const QPointF& origin, double width, const std::string& title,
                 Theme::Metric metric, Theme::ChartPalette palette, const Colors& c) {
    const QFont font = mediumCaption();
    double x = origin.x();
    x += drawSymbol(p, Theme::symbolName(metric), {x, origin.y()}, font, c.hue(palette, metric));
    x += Space::xs;
    // The title gets what the symbol and gap leave: if they take 20 of a width of 100, it is
    // elided beyond 80. The returned width covers all three, so a caller can put a status right
    // after the label.
    x += drawLine(p, {x, origin.y()}, origin.x() + width - x, font, c.secondary, text(title));
    return x - origin.x();
}

// A status icon, or its word and icon, in the caption and the status colour.
double statusWidth(Theme::Status status, bool iconOnly) {
    const QFont& font = Theme::Typography::caption();
    const double icon = symbolWidth(Theme::symbolName(status), font);
    // Adds up exactly what drawStatus lays out: word, half a small gap, icon. paintMetric aligns
    // the status to the right edge by this sum, so the two must change together.
    return iconOnly ? icon : textWidth(font, text(Theme::label(status))) + Space::xs / 2 + icon;
}

void drawStatus(QPainter& p, const QPointF& origin, double lineHeightOfRow, Theme::Status status,
                bool iconOnly, const Colors& c) {
    const QFont& font = Theme::Typography::caption();
    // Centres the caption in a row that may be set in a larger font, such as a value row.
    const double y = origin.y() + (lineHeightOfRow - lineHeight(font)) / 2;
    double x = origin.x();
    if (!iconOnly) {
        // The huge width means the word is not elided here; the caller has to have room for it.
        x += drawLine(p, {x, y}, 1e6, font, c.status(status), text(Theme::label(status)));
        x += Space::xs / 2;
    }
    drawSymbol(p, Theme::symbolName(status), {x, y}, font, c.status(status));
}

void drawUpdated(QPainter& p, const QPointF& origin, double width, double at, Qt::Alignment align,
                 const Colors& c) {
    const QFont font = withMonospacedDigits(Theme::Typography::caption());
    // Hours and minutes only: a widget redraws too rarely to show seconds.
    const QString s = DateTimeText::timeOfDay(at);
    // Capping the width keeps right-aligned text from starting left of the line: text 80 wide in a
    // width of 50 starts at the origin and is elided.
    const double w = std::min(width, textWidth(font, s));
    const double x = (align & Qt::AlignRight) ? origin.x() + width - w : origin.x();
    drawLine(p, {x, origin.y()}, width, font, c.secondary, s);
}

double updatedHeight() {
    return lineHeight(Theme::Typography::caption());
}

// Text wrapped at word boundaries within `width`, on as many lines as it
// takes: a sentence is never cut.
constexpr int wrapping = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

double wrappedHeight(const QFont& font, const QString& s, double width) {
    // The rectangle is practically unlimited in height, so only the width forces line breaks. The
    // text must later be drawn with the same font, flags and width, or it may wrap onto a
    // different number of lines.
    return QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e6), wrapping, s).height();
}

// The headline on one line (made smaller to fit), the detail below it on as
// many lines as it needs.
double noticeHeight(const WidgetNoticeText& notice, double width) {
    // The headline counts at its full height even when it is drawn smaller, as drawNotice also
    // places the detail below the full height.
    return lineHeight(Theme::Typography::headline()) + 2 +
           wrappedHeight(Theme::Typography::caption(), text(notice.detail), width);
}

void drawNotice(QPainter& p, const QPointF& origin, double width, const WidgetNoticeText& notice,
                const Colors& c) {
    const QFont& headline = Theme::Typography::headline();
    drawLine(p, origin, width, fitted(headline, text(notice.headline), width, 0.8), c.label,
             text(notice.headline));
    const QFont& caption = Theme::Typography::caption();
    const QString detail = text(notice.detail);
    p.setFont(caption);
    p.setPen(c.secondary);
    p.drawText(QRectF(origin.x(), origin.y() + lineHeight(headline) + 2, width,
                      wrappedHeight(caption, detail, width)),
               wrapping, detail);
}

// A line of value text: the hero, then a status icon right after it.
void drawValueRow(QPainter& p, const QPointF& origin, double width, const QFont& base,
                  double minimumScale, const QColor& color, const std::string& hero,
                  const std::optional<Theme::Status>& status, const Colors& c) {
    const QString s = text(hero);
    // The icon and its gap are taken off before the text is fitted, so a long value shrinks or is
    // elided instead of pushing the icon out. With 20 reserved of a width of 100, text 100 wide is
    // scaled to 0.8 if the minimum allows it.
    const double iconSpace = status ? statusWidth(*status, true) + Space::xs : 0;
    const QFont font = fitted(base, s, width - iconSpace, minimumScale);
    const double rowHeight = lineHeight(base);
    // The row keeps the height of the unshrunk font, and smaller text is centred in it: 24 in a
    // row of 30 starts 3 lower. Rows below therefore do not shift with the length of a value.
    const double y = origin.y() + (rowHeight - lineHeight(font)) / 2;
    const double w = drawLine(p, {origin.x(), y}, width - iconSpace, font, color, s);
    if (status) {
        drawStatus(p, {origin.x() + w + Space::xs, origin.y()}, rowHeight, *status, true, c);
    }
}

QColor hueOf(const Colors& c, Theme::ChartPalette palette, Theme::Metric metric) {
    return c.hue(palette, metric);
}

// The insights summary and the time of the data, on one line.
void drawFooter(QPainter& p, const QRectF& line, const OverviewWidgetContent& content,
                const Colors& c) {
    const QFont& font = Theme::Typography::caption();
    double x = line.left();
    if (content.insights.showsLightbulb) {
        x += drawSymbol(p, "lightbulb", {x, line.top()}, font, c.status(Theme::Status::elevated));
        x += Space::xs / 2;
    }
    // The summary gets at most half the line, counted from where it starts after the lightbulb,
    // since the time is aligned to the right end of the same line.
    drawLine(p, {x, line.top()}, line.width() / 2, font, c.secondary, text(content.insights.text));
    if (content.updatedAt) {
        drawUpdated(p, line.topLeft(), line.width(), *content.updatedAt, Qt::AlignRight, c);
    }
}

// Must match the stack in drawThermal, because the large overview reserves this height before it
// divides the rest among its rows.
double thermalHeight() {
    return lineHeight(Theme::Typography::caption()) + 2 + lineHeight(Theme::Typography::headline());
}

void drawThermal(QPainter& p, const QPointF& origin, double width, const OverviewThermal& thermal,
                 const Colors& c) {
    const QFont& caption = Theme::Typography::caption();
    drawLine(p, origin, width, caption, c.secondary, "Thermal");
    const QPointF row(origin.x(), origin.y() + lineHeight(caption) + 2);
    // Only throttling brings an icon; without it the text has the full width to itself.
    const auto status = thermal.throttling ? std::optional(Theme::Status::high) : std::nullopt;
    drawValueRow(p, row, width, Theme::Typography::headline(), 0.7, c.label, thermal.text, status,
                 c);
}

// A caption and a headline value 2 below it: the same stack that cellHeight in paintOverview
// measures to place the second row of the grid.
void drawGridCell(QPainter& p, const QPointF& origin, double width, const OverviewValue& cell,
                  const Colors& c) {
    const QFont& caption = Theme::Typography::caption();
    drawLine(p, origin, width, caption, c.secondary, text(cell.title));
    const QPointF row(origin.x(), origin.y() + lineHeight(caption) + 2);
    drawValueRow(p, row, width, withMonospacedDigits(Theme::Typography::headline()), 0.8, c.label,
                 cell.hero, cell.status, c);
}

}  // namespace

double WidgetPainter::contentMargin() {
    return Space::l;
}

void WidgetPainter::paintContainer(QPainter& p, const QRectF& rect, const Appearance& appearance) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const double edge = Theme::Stroke::edge(appearance.increasedContrast);
    // A stroke is centred on its path, so the path is inset by half the stroke to keep the border
    // inside the rectangle. With an edge of 1, a side from 0 to 100 becomes 0.5 to 99.5, and the
    // stroke covers 0 to 100 again.
    const QRectF inner = rect.adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2);
    path.addRoundedRect(inner, Theme::Radius::tile * 1.5, Theme::Radius::tile * 1.5);
    p.fillPath(path, toQColor(Theme::Surface::card(), appearance));
    p.setPen(QPen(toQColor(Theme::Surface::cardBorder(), appearance), edge));
    p.drawPath(path);
    p.restore();
}

void WidgetPainter::paintSparkline(QPainter& p, const QRectF& rect, const WidgetTrendSeries& series,
                                   const QColor& color) {
    const auto fractions = series.fractions();
    const auto points = sparklinePoints(fractions, rect.width(), rect.height());
    // One point makes no line, so nothing is drawn; this returns before save(), so there is
    // nothing to restore.
    if (points.size() < 2) {
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The points are computed for a rectangle starting at zero, so the painter's origin moves to
    // the corner of this one.
    p.translate(rect.topLeft());
    QPolygonF line;
    for (const auto& point : points) {
        line << QPointF(point.x, point.y);
    }
    QPainterPath area;
    area.addPolygon(line);
    // Closes the area under the line: for points (0,10), (50,4), (100,8) in a height of 20 it goes
    // down to (100,20), along to (0,20) and back up to the first point.
    area.lineTo(points.back().x, rect.height());
    area.lineTo(points.front().x, rect.height());
    area.closeSubpath();
    // The gradient spans the full height rather than the line's own range, so the fill is weaker
    // where the line runs low.
    QLinearGradient gradient(0, 0, 0, rect.height());
    QColor top = color;
    // Multiplied with the colour's own alpha, so an already translucent colour gives a
    // proportionally fainter fill.
    top.setAlphaF(static_cast<float>(color.alphaF() * Theme::Chart::fillOpacity));
    QColor bottom = color;
    bottom.setAlphaF(0);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    p.fillPath(area, gradient);

    QPen pen(color, Theme::Stroke::line, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);

    const double r = Theme::Chart::dotDiameter / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Centred on the last point, so when that point lies on the edge of the rectangle, half the
    // dot reaches past it; nothing here clips it.
    p.drawEllipse(QPointF(points.back().x, points.back().y), r, r);
    p.restore();
}

void WidgetPainter::paintMetric(QPainter& p, const QRectF& rect, const MetricWidgetContent& content,
                                const Appearance& appearance) {
    const Colors c(appearance);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double spacing = Space::xs;
    const QFont& caption = Theme::Typography::caption();
    const QFont& heroFont = Theme::Typography::hero();

    // The stack: header, spacer, body, spacer, time. The two spacers share
    // what is left over equally.
    const double header = lineHeight(mediumCaption());
    // This sum has to follow the same cases and gaps as the drawing code below, or the spacers
    // come out uneven.
    double body = 0;
    if (content.value) {
        body += lineHeight(heroFont);
        if (content.value->caption) {
            body += spacing + lineHeight(caption);
        }
        if (content.sparkline) {
            body += spacing + Space::xs + Theme::Chart::sparklineHeight;
        }
    } else if (content.notice) {
        body = noticeHeight(*content.notice, rect.width());
    }
    const double updated = content.updatedAt ? updatedHeight() : 0;
    // Five items have four gaps between them; without the time there are four items and three
    // gaps.
    const int gaps = content.updatedAt ? 4 : 3;
    // With a height of 150, header 16, body 70, time 14 and four gaps of 4, 34 is free and each
    // spacer gets 17. The body then starts at 16 + 4 + 17 + 4 = 41. When the content is too tall,
    // the spacers shrink to nothing instead of pulling the body up into the header.
    const double free = std::max(0.0, rect.height() - header - body - updated - spacing * gaps);

    drawLabel(p, rect.topLeft(), rect.width(), content.title, content.metric, content.palette, c);
    if (content.headerStatus) {
        const double w = statusWidth(*content.headerStatus, false);
        drawStatus(p, {rect.right() - w, rect.top()}, header, *content.headerStatus, false, c);
    }

    double y = rect.top() + header + spacing + free / 2 + spacing;
    if (content.value) {
        const QString hero = text(content.value->hero);
        drawLine(p, {rect.left(), y}, rect.width(),
                 fitted(withMonospacedDigits(heroFont), hero, rect.width(), 0.6), c.label, hero);
        // Advances by the unshrunk hero height, the one counted in the body above, however small
        // the value was drawn.
        y += lineHeight(heroFont);
        if (content.value->caption) {
            y += spacing;
            drawLine(p, {rect.left(), y}, rect.width(), caption, c.secondary,
                     text(*content.value->caption));
            y += lineHeight(caption);
        }
        if (content.sparkline) {
            y += spacing + Space::xs;
            paintSparkline(p, QRectF(rect.left(), y, rect.width(), Theme::Chart::sparklineHeight),
                           *content.sparkline, hueOf(c, content.palette, content.metric));
        }
    } else if (content.notice) {
        drawNotice(p, {rect.left(), y}, rect.width(), *content.notice, c);
    }
    if (content.updatedAt) {
        // Placed from the bottom edge and not from the running y, so the time stays put whatever
        // the body holds.
        drawUpdated(p, {rect.left(), rect.bottom() - updated}, rect.width(), *content.updatedAt,
                    Qt::AlignLeft, c);
    }
    p.restore();
}

void WidgetPainter::paintOverview(QPainter& p, const QRectF& rect,
                                  const OverviewWidgetContent& content,
                                  const Appearance& appearance) {
    const Colors c(appearance);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // A notice takes the place of the whole layout, footer included. Each early return needs its
    // own restore() to balance the save() above.
    if (content.notice) {
        drawNotice(p, rect.topLeft(), rect.width(), *content.notice, c);
        p.restore();
        return;
    }
    const QFont& caption = Theme::Typography::caption();
    const double footerHeight = lineHeight(caption);
    // The footer sits at the bottom edge in both layouts, so it is drawn before they part.
    const QRectF footer(rect.left(), rect.bottom() - footerHeight, rect.width(), footerHeight);
    drawFooter(p, footer, content, c);

    if (!content.isLarge) {
        // The CPU column beside a two-by-two grid, each half the width.
        const double half = (rect.width() - Space::l) / 2;
        double y = rect.top();
        const double labelHeight = lineHeight(mediumCaption());
        const double w = drawLabel(p, {rect.left(), y}, half, content.cpu.title, content.cpu.metric,
                                   content.palette, c);
        if (content.cpu.status) {
            drawStatus(p, {rect.left() + w + Space::xs, y}, labelHeight, *content.cpu.status, true,
                       c);
        }
        y += labelHeight + Space::xs;
        const QFont heroFont = withMonospacedDigits(Theme::Typography::hero());
        const QString hero = text(content.cpu.hero);
        drawLine(p, {rect.left(), y}, half, fitted(heroFont, hero, half, 0.6), c.label, hero);
        y += lineHeight(heroFont) + Space::xs;
        // The sparkline and the caption share one place; the caption appears only when there is no
        // sparkline.
        if (content.cpu.sparkline) {
            paintSparkline(p, QRectF(rect.left(), y, half, Theme::Chart::sparklineHeight),
                           *content.cpu.sparkline, hueOf(c, content.palette, content.cpu.metric));
        } else if (content.cpu.caption) {
            drawLine(p, {rect.left(), y}, half, caption, c.secondary, text(*content.cpu.caption));
        }

        const double gridLeft = rect.left() + half + Space::l;
        // With a width of 304 and a gap of 16, each half is 144 and each cell 64; the cells start
        // at 160 and 240, and the second ends at 304.
        const double cellWidth = (half - Space::l) / 2;
        const double cellHeight =
            lineHeight(caption) + 2 + lineHeight(Theme::Typography::headline());
        // Three positions only: the fourth, at the lower right, belongs to the thermal block drawn
        // after the loop.
        const QPointF cells[] = {{gridLeft, rect.top()},
                                 {gridLeft + cellWidth + Space::l, rect.top()},
                                 {gridLeft, rect.top() + cellHeight + Space::m}};
        // Values beyond the third are left out, and fewer than three leave their places empty.
        for (std::size_t i = 0; i < content.grid.size() && i < 3; ++i) {
            drawGridCell(p, cells[i], cellWidth, content.grid[i], c);
        }
        drawThermal(p, {gridLeft + cellWidth + Space::l, rect.top() + cellHeight + Space::m},
                    cellWidth, content.thermal, c);
        p.restore();
        return;
    }

    // Large: four rows sharing the height left by the thermal block and the
    // footer, each followed by a divider.
    const double spacing = Space::s;
    const double divider = Theme::Stroke::edge(appearance.increasedContrast);
    const std::size_t n = content.rows.size();
    // Each row brings a divider with spacing on both sides, and one more spacing separates the
    // thermal block from the footer: four rows make four dividers and nine spacings.
    const double fixed = thermalHeight() + footerHeight + n * divider + spacing * (2 * n + 1);
    const double minimumRow =
        lineHeight(mediumCaption()) + 2 + lineHeight(Theme::Typography::title());
    // If 340 is available and 140 is fixed, four rows get 50 each. The lower bound keeps label and
    // value from overlapping in a small rectangle, at the cost of running past its height; the
    // divisor of at least 1 covers an empty list.
    const double rowHeight =
        std::max(minimumRow, (rect.height() - fixed) / std::max<std::size_t>(n, 1));
    const double leftWidth = 110;  // the label column of every row
    double y = rect.top();
    for (const auto& row : content.rows) {
        const double block =
            lineHeight(mediumCaption()) + 2 + lineHeight(Theme::Typography::title());
        // Centres label and value together in the row: a block of 40 in a row of 50 starts 5 below
        // its top.
        const double top = y + (rowHeight - block) / 2;
        drawLabel(p, {rect.left(), top}, leftWidth, row.title, row.metric, content.palette, c);
        // A minimum scale of 1.0 rules out shrinking, so the values of all rows keep one size and
        // a long one is elided instead.
        drawValueRow(p, {rect.left(), top + lineHeight(mediumCaption()) + 2}, leftWidth,
                     withMonospacedDigits(Theme::Typography::title()), 1.0, c.label, row.hero,
                     row.status, c);
        const QRectF rest(rect.left() + leftWidth + Space::m, y,
                          rect.width() - leftWidth - Space::m, rowHeight);
        if (row.sparkline) {
            paintSparkline(p, rest, *row.sparkline, hueOf(c, content.palette, row.metric));
        } else if (row.caption) {
            drawLine(p, {rest.left(), y + (rowHeight - lineHeight(caption)) / 2}, rest.width(),
                     caption, c.secondary, text(*row.caption));
        }
        y += rowHeight + spacing;
        // Drawn after the last row as well, where it sets the rows off from the thermal block.
        p.fillRect(QRectF(rect.left(), y, rect.width(), divider), c.separator);
        y += divider + spacing;
    }
    // y is now one spacing below the last divider. Unless the rows were held at their minimum
    // height, the block ends one spacing above the footer.
    drawThermal(p, {rect.left(), y}, rect.width(), content.thermal, c);
    p.restore();
}

}  // namespace quillmere
