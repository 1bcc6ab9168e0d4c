// The design system in the screenshot gallery: the chart palettes, the status
// colours with their symbols, the fonts, the panel chrome and every symbol.

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/ChromeBackground.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/ThemeMetric.h"
#include "DesignSystem/ThemeStatus.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

using Paint = std::function<void(QPainter&, const Appearance&)>;

// A sheet drawn by one function, at a fixed size, over the window colour.
class Sheet : public QWidget {
public:
    // The fixed size is the size of the finished picture, so each function below works out its
    // extent before it builds the sheet. Auto-fill makes Qt paint the palette's window colour
    // before paintEvent runs.
    Sheet(QSize size, Paint paint) : paint_(std::move(paint)) {
        setFixedSize(size);
        setAutoFillBackground(true);
    }

protected:
    // Asks for the appearance at every paint instead of storing it, so a sheet follows a later
    // change of scheme.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paint_(painter, ApplicationAppearance::current());
    }

private:
    // Called after the function that built the sheet has returned, so the closures given to it
    // capture their locals by value.
    Paint paint_;
};

// A string_view need not end in a null character, so the length is passed along.
QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QColor label(const Appearance& a) {
    return toQColor(SystemColors::of(a).label);
}

QColor secondary(const Appearance& a) {
    return toQColor(SystemColors::of(a).secondaryLabel);
}

// Fills first and strokes second, so the border lies on top of the fill. The pen is left in the
// border colour; callers set their own pen before they draw text.
void card(QPainter& painter, const QRectF& rect, const Appearance& a) {
    QPainterPath path;
    path.addRoundedRect(rect, Theme::Radius::tile, Theme::Radius::tile);
    painter.fillPath(path, toQColor(Theme::Surface::card(), a));
    painter.setPen(QPen(toQColor(Theme::Surface::cardBorder(), a), Theme::Stroke::edge(false)));
    painter.drawPath(path);
}

constexpr double pad = Theme::Space::l;

// Indexed in step with Theme::allMetrics, so the order must match. A metric added there needs a
// name here, or the loop in palettes would read past the end.
constexpr const char* metricNames[] = {"CPU",   "GPU",     "Memory", "Network",
                                       "Power", "Sensors", "Disk"};

// One card for each palette, with one column for each metric. The 7 columns and 3 rows are written
// into the size, so another metric or palette needs a larger sheet.
gallery::Subject palettes(const gallery::Context&) {
    const double column = 96;
    const double row = 112;
    const QSize size(static_cast<int>(pad * 2 + column * 7), static_cast<int>(pad + row * 3));
    return std::make_unique<Sheet>(size, [column, row](QPainter& p, const Appearance& a) {
        double y = pad;
        for (Theme::ChartPalette palette : Theme::allChartPalettes) {
            // The card is 8 shorter than the row pitch, 104 of 112, which leaves a gap before the
            // next one.
            card(p, QRectF(pad / 2, y - 4, column * 7 + pad, row - 8), a);
            p.setFont(Theme::Typography::headline());
            p.setPen(label(a));
            p.drawText(QPointF(pad, y + 14), text(Theme::title(palette)));
            for (std::size_t i = 0; i < Theme::allMetrics.size(); ++i) {
                const Theme::Metric metric = Theme::allMetrics[i];
                const QColor hue = toQColor(Theme::hue(palette, metric), a);
                const double x = pad + column * static_cast<double>(i);
                SymbolImages::paint(p, Theme::symbolName(metric), QRectF(x, y + 24, 24, 18), hue);
                // A chart line in the palette's colour, with its fill.
                QPainterPath line;
                const double baseY = y + 80;
                const double points[] = {0.2, 0.5, 0.35, 0.7, 0.55, 0.9, 0.6};
                for (int k = 0; k < 7; ++k) {
                    // Screen y grows downwards, so values are subtracted from the base line: 0.9
                    // lands 25.2 above it. Seven points 12 apart span 72, within the column of 96.
                    const QPointF point(x + k * 12.0, baseY - points[k] * 28);
                    // The first point must be a move; a path that begins with a line starts at the
                    // origin.
                    k == 0 ? line.moveTo(point) : line.lineTo(point);
                }
                // The copy is closed down to the base line for the fill, while the line itself
                // stays open, so the stroke does not run round the area.
                QPainterPath area = line;
                area.lineTo(x + 72, baseY);
                area.lineTo(x, baseY);
                area.closeSubpath();
                // Fades a copy, since the stroke below still needs the full hue.
                QColor fill = hue;
                fill.setAlphaF(static_cast<float>(Theme::Chart::fillOpacity));
                p.fillPath(area, fill);
                p.setPen(
                    QPen(hue, Theme::Stroke::line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPath(line);
                p.setFont(Theme::Typography::caption());
                p.setPen(secondary(a));
                p.drawText(QPointF(x + 28, y + 37), QString::fromUtf8(metricNames[i]));
            }
            y += row;
        }
    });
}

// Each status takes a column 130 wide and is drawn twice, above the card and on it. The card
// starts at pad + 44 and the second row of symbols at pad + 60, so that row lies wholly inside.
gallery::Subject statuses(const gallery::Context&) {
    const QSize size(static_cast<int>(pad * 2 + 4 * 130), static_cast<int>(pad * 2 + 96));
    return std::make_unique<Sheet>(size, [](QPainter& p, const Appearance& a) {
        card(p, QRectF(pad / 2, pad + 44, 4 * 130 + pad, 52), a);
        for (std::size_t i = 0; i < Theme::allStatuses.size(); ++i) {
            const Theme::Status status = Theme::allStatuses[i];
            const QColor color = toQColor(Theme::color(status), a);
            const double x = pad + 130.0 * static_cast<double>(i);
            // On the window, then on a card: the colour must read on both.
            for (const double y : {pad + 8, pad + 60}) {
                SymbolImages::paint(p, Theme::symbolName(status), QRectF(x, y, 20, 16), color);
                p.setFont(Theme::Typography::headline());
                p.setPen(color);
                p.drawText(QPointF(x + 24, y + 13), text(Theme::label(status)));
            }
        }
    });
}

// Lists each font with its name beside a sample. The samples are copied into the closure; their
// text pointers stay valid because they point to string literals.
gallery::Subject typography(const gallery::Context&) {
    struct Sample {
        const char* name;
        QFont font;
        const char* text;
    };
    namespace T = Theme::Typography;
    const std::vector<Sample> samples{
        {"display", T::display(), "42.5"},
        {"displayUnit", T::displayUnit(), "GB used"},
        {"hero", T::hero(), "1,024 MB/s"},
        {"heroUnit", T::heroUnit(), "Memory used"},
        {"title", T::title(), "CPU"},
        {"headline", T::headline(), "Top Processes"},
        {"body", T::body(), "Nothing unusual right now."},
        {"caption", T::caption(), "Updated 12:04 · 0123456789"},
        {"menuBarValue", T::menuBarValue(), "100% 0123456789"},
        {"menuBarStacked", T::menuBarStacked(), "↑ 1.2 MB/s  ↓ 980 KB/s"},
        {"chartLabel", T::chartLabel(), "0 25 50 75 100 · −60 s"},
        {"fieldFont", Theme::CommandPalette::fieldFont(), "Search commands"},
    };
    // Adds up the same font height plus spacing that the painting loop steps by. The two must stay
    // alike, or the last samples are cut off or leave a blank strip.
    double height = pad;
    for (const Sample& s : samples) {
        height += QFontMetricsF(s.font).height() + Theme::Space::s;
    }
    const QSize size(560, static_cast<int>(height + pad));
    return std::make_unique<Sheet>(size, [samples](QPainter& p, const Appearance& a) {
        double y = pad;
        for (const Sample& s : samples) {
            const QFontMetricsF metrics(s.font);
            // drawText takes the baseline and not the top, so the ascent is added. Name and sample
            // share this baseline although their fonts differ in size.
            const double baseline = y + metrics.ascent();
            p.setFont(Theme::Typography::caption());
            p.setPen(secondary(a));
            p.drawText(QPointF(pad, baseline), QString::fromUtf8(s.name));
            p.setFont(s.font);
            p.setPen(label(a));
            p.drawText(QPointF(pad + 110, baseline), QString::fromUtf8(s.text));
            y += metrics.height() + Theme::Space::s;
        }
    });
}

// Four panels in two columns, each below a caption strip 18 high; the extra 36 in the height is
// those strips for two rows.
gallery::Subject chrome(const gallery::Context&) {
    const double w = 260;
    const double h = 84;
    const QSize size(static_cast<int>(pad * 3 + w * 2), static_cast<int>(pad * 3 + h * 2 + 36));
    return std::make_unique<Sheet>(size, [w, h](QPainter& p, const Appearance& a) {
        struct Panel {
            const char* title;
            bool reduce;
            bool contrast;
        };
        const Panel panels[] = {{"Material", false, false},
                                {"Solid (reduced transparency)", true, false},
                                {"Material, increased contrast", false, true},
                                {"Solid, increased contrast", true, true}};
        for (int i = 0; i < 4; ++i) {
            // The remainder picks the column and the quotient the row: panel 3 falls in column 1,
            // row 1.
            const double x = pad + (i % 2) * (w + pad);
            const double y = pad + (i / 2) * (h + pad + 18);
            const ChromeBackground background{QRectF(x, y + 18, w, h),
                                              Theme::CommandPalette::cornerRadius, panels[i].reduce,
                                              std::nullopt};
            // Takes the scheme from the applied appearance but the contrast from the panel, so all
            // four variants appear on one sheet in light and in dark. With no override, the
            // panel's reduce flag alone picks the surface.
            background.paint(p, Appearance{a.scheme, panels[i].contrast});
            p.setFont(Theme::Typography::caption());
            p.setPen(secondary(a));
            p.drawText(QPointF(x, y + 12), QString::fromUtf8(panels[i].title));
            SymbolImages::paint(p, "magnifyingglass", QRectF(x + 12, y + 18 + 14, 20, 18),
                                secondary(a));
            p.setFont(Theme::CommandPalette::fieldFont());
            p.setPen(toQColor(SystemColors::of(a).tertiaryLabel));
            p.drawText(QPointF(x + 40, y + 18 + 28), QStringLiteral("Search commands"));
            // A selected row, as the palette draws it.
            QPainterPath selection;
            // Inset by the same amount on both sides, hence twice the inset off the width.
            const QRectF row(x + Theme::CommandPalette::listInset, y + 18 + 48,
                             w - 2 * Theme::CommandPalette::listInset,
                             Theme::CommandPalette::rowHeight);
            selection.addRoundedRect(row, Theme::CommandPalette::selectionRadius,
                                     Theme::CommandPalette::selectionRadius);
            p.fillPath(selection, toQColor(Theme::CommandPalette::selection(), a));
            const QColor selected = toQColor(Theme::CommandPalette::selectedText(), a);
            SymbolImages::paint(p, "cpu", QRectF(row.left() + 8, row.top() + 6, 20, 16), selected);
            p.setFont(Theme::Typography::body());
            p.setPen(selected);
            p.drawText(QPointF(row.left() + 34, row.top() + 19), QStringLiteral("Go to CPU"));
        }
    });
}

// Lays out whatever names SymbolImages reports, so the sheet grows with the symbol set without a
// change here.
gallery::Subject symbols(const gallery::Context&) {
    const std::vector<std::string> names = SymbolImages::names();
    const int columns = 3;
    const double cellWidth = 270;
    const double cellHeight = 30;
    // Rounds up, so a partly filled last row still gets its height: 7 names in 3 columns give (7 +
    // 2) / 3 = 3 rows.
    const int rows = (static_cast<int>(names.size()) + columns - 1) / columns;
    const QSize size(static_cast<int>(pad * 2 + columns * cellWidth),
                     static_cast<int>(pad * 2 + rows * cellHeight));
    // The cell sizes have to be captured because they are doubles; columns is a const int with a
    // constant value and can be used without a capture.
    return std::make_unique<Sheet>(
        size, [names, cellWidth, cellHeight](QPainter& p, const Appearance& a) {
            for (std::size_t i = 0; i < names.size(); ++i) {
                const double x = pad + static_cast<double>(i % columns) * cellWidth;
                // The division is meant to be a whole-number one, done before the cast: symbol 7
                // sits in row 2, column 1.
                const double y = pad + static_cast<double>(i / columns) * cellHeight;
                SymbolImages::paint(p, names[i], QRectF(x, y, 34, 17), label(a));
                p.setFont(Theme::Typography::caption());
                p.setPen(secondary(a));
                p.drawText(QPointF(x + 38, y + 12), QString::fromStdString(names[i]));
            }
        });
}

// Translates the gallery's own appearance type into the design system's; anything but dark becomes
// light. Sheets then pick it up through ApplicationAppearance::current() when they paint.
const gallery::AppearanceRegistration appearance{[](gallery::Appearance which) {
    ApplicationAppearance::apply(which == gallery::Appearance::dark ? Appearance::dark()
                                                                    : Appearance::light());
}};

// Nothing else here refers to these objects; constructing them at program start is what hands each
// function to the gallery under its group and name.
const gallery::Registration paletteEntry{"DesignSystem", "chart-palettes", palettes};
const gallery::Registration statusEntry{"DesignSystem", "status-colors", statuses};
const gallery::Registration typographyEntry{"DesignSystem", "typography", typography};
const gallery::Registration chromeEntry{"DesignSystem", "window-chrome", chrome};
const gallery::Registration symbolEntry{"DesignSystem", "symbols", symbols};

}  // namespace
}  // namespace quillmere
