/*
 * Draws one history chart as a card: title and legend, then shaded bands, grid, lines, alert
 * thresholds, time rules and an optional time axis. plotRect(), xOf() and yOf() set the geometry
 * the painting shares, and dateAt() turns a pointer position back into a time. Line paths are
 * built during painting and kept until the plot, the pixel ratio or the content changes. Input
 * leaves through onHover, onSelect and onStep; a pick is stored here before it is reported, while
 * a hover is only reported and shows once setHover() is called.
 */
#include "App/Pages/Qt/HistoryChartCard.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "App/Pages/HistoryTimeAxis.h"
#include "DesignSystem/Qt/DateTimeText.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/ThemeStatus.h"

namespace quillmere {

namespace {

constexpr double headerHeight = 22;
constexpr double spacing = 8;
constexpr double axisLabelHeight = 14;
constexpr double emptyHeight = 44;
constexpr double valueLabelWidth = HistoryChartCard::valueAxisWidth;
constexpr double focusRoom = HistoryChartCard::focusRoom;
constexpr double focusRingWidth = 2;

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

QColor secondary() { return toQColor(DynamicColor::system(&SystemColors::secondaryLabel)); }

}  // namespace

// upper_ is computed from chart_, because the parameter has been moved from by then; chart_ must
// therefore be declared before upper_ in the class.
HistoryChartCard::HistoryChartCard(HistoryChartData chart, DateSpan domain,
                                   std::vector<DateSpan> bands, std::vector<Threshold> thresholds,
                                   bool showsTimeAxis, double chartHeight,
                                   Theme::ChartPalette palette, QWidget* parent)
    : QWidget(parent),
      chart_(std::move(chart)),
      domain_(domain),
      bands_(std::move(bands)),
      thresholds_(std::move(thresholds)),
      showsTimeAxis_(showsTimeAxis),
      chartHeight_(chartHeight),
      palette_(palette),
      upper_(chart_.valueUpperBound()) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would
    // report nothing.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    describe();
    // The height is fixed to sizeHint(), so whatever changes that height must also call
    // updateGeometry().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HistoryChartCard::describe() {
    // The title, and the spoken summary or what an empty card says in its
    // place. Qt tells a screen reader of every text set, so only a new one
    // is set: a reload that changes nothing says nothing.
    const QString name = QString::fromStdString(chart_.group.title);
    if (accessibleName() != name) {
        setAccessibleName(name);
    }
    const QString description =
        chart_.isEmpty() ? emptyText() : QString::fromStdString(descriptor().summary());
    if (accessibleDescription() != description) {
        setAccessibleDescription(description);
    }
}

void HistoryChartCard::setContent(HistoryChartData chart, DateSpan domain,
                                  std::vector<DateSpan> bands, std::vector<Threshold> thresholds,
                                  bool showsTimeAxis) {
    // Compared before the members are overwritten. Of the values passed in, only these two affect
    // the height in sizeHint().
    const bool resized = chart.isEmpty() != chart_.isEmpty() || showsTimeAxis != showsTimeAxis_;
    chart_ = std::move(chart);
    domain_ = domain;
    bands_ = std::move(bands);
    thresholds_ = std::move(thresholds);
    showsTimeAxis_ = showsTimeAxis;
    upper_ = chart_.valueUpperBound();
    // preparePaths() compares just the plot and the pixel ratio, which new data can leave as they
    // were, so the old paths have to be dropped here.
    paths_.clear();
    describe();
    if (resized) {
        updateGeometry();
    }
    update();
}

// With a chart height of 120 and the time axis on, this is 22 + 8 + 120 + 14 = 164 plus focusRoom
// twice. An empty card uses 44 in place of the 120.
QSize HistoryChartCard::sizeHint() const {
    double h = 2 * focusRoom + headerHeight + spacing;
    h += chart_.isEmpty() ? emptyHeight : chartHeight_;
    h += showsTimeAxis_ ? axisLabelHeight : 0;
    return {480, static_cast<int>(std::ceil(h))};
}

void HistoryChartCard::setHover(std::optional<Date> hover) {
    if (hover_ == hover) {
        return;
    }
    hover_ = hover;
    update();
}

void HistoryChartCard::setSelection(std::optional<Date> selection) {
    if (selection_ == selection) {
        return;
    }
    selection_ = selection;
    update();
}

// The cached paths need no clearing: a changed plot rectangle makes preparePaths() build them
// again.
void HistoryChartCard::setChartHeight(double height) {
    if (chartHeight_ == height) {
        return;
    }
    chartHeight_ = height;
    updateGeometry();
    update();
}

// Stores the date before reporting it, so the handler already finds the new selection in place.
// setSelection() itself reports nothing, so a handler may call it without starting a loop.
void HistoryChartCard::pick(std::optional<Date> date) {
    setSelection(date);
    if (onSelect) {
        onSelect(date);
    }
}

// The hovered time wins over the selected one. A line without a point to show gives the
// placeholder, and an index past the last line throws from at().
std::string HistoryChartCard::readout(std::size_t line) const {
    const auto& data = chart_.lines.at(line);
    const auto point = data.point(hover_ ? hover_ : selection_);
    return point ? historyFormatText(chart_.group.format, point->value) : "\xE2\x80\x94";
}

QRectF HistoryChartCard::plotRect() const {
    // Half a label of room above and below, so the end marks' labels fit.
    const double inset = 7;
    const double top = focusRoom + headerHeight + spacing + inset;
    // A chart height of 120 leaves a plot 106 high. The lower limit of 1 keeps the width usable as
    // a divisor in dateAt() when the card is very narrow.
    return QRectF(focusRoom, top, std::max(1.0, width() - valueLabelWidth - 2 * focusRoom),
                  std::max(1.0, chartHeight_ - 2 * inset));
}

QRectF HistoryChartCard::timeAxisRect() const {
    if (!showsTimeAxis_) {
        return {};
    }
    const QRectF plot = plotRect();
    // Under an empty chart the labels keep the distance they have from a plot.
    const double top =
        chart_.isEmpty() ? focusRoom + headerHeight + spacing + emptyHeight - 7 : plot.bottom();
    return QRectF(plot.left(), top, plot.width(), std::max(0.0, height() - top));
}

// The inverse of xOf(): with a domain of 3600 seconds and a plot 360 wide, a pointer 90 from the
// left edge means 900 seconds after the start. Outside the plot, or on an empty chart, there is no
// date.
std::optional<HistoryChartCard::Date> HistoryChartCard::dateAt(QPointF position) const {
    const QRectF plot = plotRect();
    if (chart_.isEmpty() || !plot.contains(position)) {
        return std::nullopt;
    }
    const double start = wallSeconds(domain_.lower);
    // At least one second, as in xOf(), so that both agree and a domain of no length does not
    // divide by zero there.
    const double span = std::max(1.0, wallSeconds(domain_.upper) - start);
    return dateOfWallSeconds(start + span * (position.x() - plot.left()) / plot.width());
}

// Not clamped: a date before the domain lands left of the plot.
double HistoryChartCard::xOf(Date date, const QRectF& plot) const {
    const double start = wallSeconds(domain_.lower);
    const double span = std::max(1.0, wallSeconds(domain_.upper) - start);
    return plot.left() + plot.width() * (wallSeconds(date) - start) / span;
}

double HistoryChartCard::yOf(double value, const QRectF& plot) const {
    // Stops extreme values just outside the plot. With an upper bound of 100, a value of 130 is
    // placed as if it were 105.
    const double fraction = std::clamp(value / upper_, -0.05, 1.05);
    return plot.bottom() - plot.height() * fraction;
}

void HistoryChartCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor hue = toQColor(Theme::hue(palette_, chart_.group.metric));
    const QColor grey = secondary();
    const QColor high = toQColor(Theme::color(Theme::status(StatusLevel::high)));

    // Header: title, then the legend entries flush right.
    p.setFont(Theme::Typography::headline());
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF headline(Theme::Typography::headline());
    p.drawText(QPointF(focusRoom, focusRoom + headline.ascent() + 2),
               QString::fromStdString(chart_.group.title));
    const QFont caption = Theme::Typography::chartLabel();
    const QFontMetricsF cm(caption);
    p.setFont(caption);
    double x = width() - focusRoom;
    // Runs from the last line to the first while x moves left, so the legend ends flush right and
    // still reads in line order.
    for (std::size_t i = chart_.lines.size(); i-- > 0;) {
        const auto& line = chart_.lines[i];
        const QString value = QString::fromStdString(readout(i));
        const QString name = QString::fromStdString(line.spec.name);
        const double valueWidth = cm.horizontalAdvance(value);
        const double nameWidth = cm.horizontalAdvance(name);
        // A 14 wide line sample, a gap, the name, a gap and the value: widths of 30 and 40 make an
        // entry of 92. Another 12 separates neighbouring entries.
        const double entry = 14 + 4 + nameWidth + 4 + valueWidth;
        x -= entry;
        const double baseline = focusRoom + headline.ascent() + 2;
        QPen pen(withAlpha(hue, line.spec.opacity), 1.5);
        if (line.spec.opacity < 1) {
            // Qt measures dashes in pen widths, so dividing by the width of 1.5 gives the theme's
            // lengths in logical pixels.
            pen.setDashPattern({Theme::Stroke::dash[0] / 1.5, Theme::Stroke::dash[1] / 1.5});
        }
        p.setPen(pen);
        p.drawLine(QPointF(x, baseline - cm.ascent() / 2 + 1), QPointF(x + 14, baseline - cm.ascent() / 2 + 1));
        p.setPen(grey);
        p.drawText(QPointF(x + 18, baseline), name);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QPointF(x + 22 + nameWidth, baseline), value);
        x -= 12;
    }

    // The ring is inset by half its pen width, 1 of 2, so the whole stroke stays inside the
    // widget.
    if (hasFocus()) {
        // The design system's keyboard-focus colour, hugging the card.
        const double half = focusRingWidth / 2;
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), focusRoom,
                            focusRoom);
        p.setPen(QPen(toQColor(DynamicColor::system(&SystemColors::selectedContentBackground)),
                      focusRingWidth));
        p.setBrush(Qt::NoBrush);
        p.drawPath(ring);
    }

    // An empty card shows its text and, if wanted, the time axis, then stops before anything that
    // needs values or paths.
    if (chart_.isEmpty()) {
        p.setFont(Theme::Typography::caption());
        p.setPen(grey);
        const QRectF plot = plotRect();
        p.drawText(
            QRectF(plot.left(), focusRoom + headerHeight + spacing, plot.width(), emptyHeight),
            Qt::AlignCenter | Qt::TextWordWrap, emptyText());
        paintTimeAxis(p, plot.left(), plot.width(), timeAxisRect().top());
        return;
    }

    const QRectF plot = plotRect();
    const QColor grid = toQColor(Theme::Chart::gridlineColor());

    // Throttling bands.
    for (const auto& band : bands_) {
        const double left = xOf(band.lower, plot);
        // Keeps a short period visible: 10 seconds of a day on a plot 400 wide would cover about
        // 0.05, and is drawn 1.5 wide.
        const double right = std::max(left + 1.5, xOf(band.upper, plot));
        p.fillRect(QRectF(left, plot.top(), right - left, plot.height()), withAlpha(high, 0.12));
    }

    // Value axis: grid lines and labels at the trailing edge.
    p.setFont(caption);
    for (const double mark : HistoryChartData::axisValues(0, upper_)) {
        const double y = yOf(mark, plot);
        p.setPen(QPen(grid, 0.5));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(grey);
        const QString text = QString::fromStdString(historyFormatText(chart_.group.format, mark));
        p.drawText(QRectF(plot.right() + 6, y - cm.height() / 2, valueLabelWidth - 6, cm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    // Has to run before the loop below, which indexes paths_ by line and relies on one entry for
    // each.
    preparePaths(plot, devicePixelRatioF());
    p.save();
    // Two extra units above and below leave room for the full stroke of a line lying on the plot's
    // edge, while points outside the domain are cut off at the sides.
    p.setClipRect(plot.adjusted(0, -2, 0, 2));
    for (std::size_t l = 0; l < chart_.lines.size(); ++l) {
        const auto& spec = chart_.lines[l].spec;
        // The fill fades with its line: a line at opacity 0.5 gets a band at 0.09.
        const QColor fill = withAlpha(hue, spec.opacity * 0.18);
        QPen pen(withAlpha(hue, spec.opacity), 1.5);
        pen.setMiterLimit(10);
        if (spec.opacity < 1) {
            pen.setDashPattern({Theme::Stroke::dash[0] / 1.5, Theme::Stroke::dash[1] / 1.5});
        }
        for (const auto& segment : paths_[l]) {
            if (!segment.band.isEmpty()) {
                // The translucent band needs no smoothing behind its
                // smoothed line, and filling it aliased is many times faster.
                p.setRenderHint(QPainter::Antialiasing, false);
                p.fillPath(segment.band, fill);
                p.setRenderHint(QPainter::Antialiasing, true);
            }
            p.strokePath(segment.line, pen);
        }
    }
    // Ends the clip, so the threshold labels and time rules that follow are not cut by it.
    p.restore();

    // Alert thresholds.
    for (const auto& threshold : thresholds_) {
        const double y = yOf(threshold.value, plot);
        QPen pen(toQColor(Theme::color(Theme::status(threshold.level))), 1);
        // This pen is 1 wide, so the dash lengths need no division as they do for the lines.
        pen.setDashPattern({Theme::Chart::thresholdDash[0], Theme::Chart::thresholdDash[1]});
        p.setPen(pen);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.drawText(QPointF(plot.left() + 4, y - 3), QString::fromStdString(threshold.label));
    }

    // The selected time, and the time under the pointer in a fainter rule.
    if (selection_) {
        const double sx = xOf(*selection_, plot);
        p.setPen(QPen(grey, 0.5));
        p.drawLine(QPointF(sx, plot.top()), QPointF(sx, plot.bottom()));
    }
    // When both times are equal only the selection's rule is drawn; with no selection, a hover
    // differs from it and is shown.
    if (hover_ && hover_ != selection_) {
        const double hx = xOf(*hover_, plot);
        p.setPen(QPen(toQColor(DynamicColor::system(&SystemColors::tertiaryLabel)), 0.5));
        p.drawLine(QPointF(hx, plot.top()), QPointF(hx, plot.bottom()));
    }

    paintTimeAxis(p, plot.left(), plot.width(), plot.bottom());
}

void HistoryChartCard::paintTimeAxis(QPainter& p, double left, double width, double top) {
    if (!showsTimeAxis_) {
        return;
    }
    const QFont caption = Theme::Typography::chartLabel();
    const QFontMetricsF cm(caption);
    p.setPen(secondary());
    p.setFont(caption);
    const double start = wallSeconds(domain_.lower);
    const double span = std::max(1.0, wallSeconds(domain_.upper) - start);
    for (const auto& [t, text] : timeAxisLabels()) {
        // The same mapping as xOf(), but from seconds, since the ticks come as wall seconds and
        // not as dates.
        const double tx = left + width * (t - start) / span;
        const double w = cm.horizontalAdvance(text);
        p.drawText(QPointF(std::clamp(tx - w / 2, left, left + width - w), top + cm.ascent() + 3),
                   text);
    }
}

// Pairs each tick's wall seconds with its text, so that paintTimeAxis() can place it; the list is
// empty while the axis is hidden.
std::vector<std::pair<double, QString>> HistoryChartCard::timeAxisLabels() const {
    std::vector<std::pair<double, QString>> labels;
    if (!showsTimeAxis_) {
        return labels;
    }
    for (const double t :
         HistoryTimeAxis::ticks(wallSeconds(domain_.lower), wallSeconds(domain_.upper))) {
        labels.emplace_back(t, DateTimeText::timeOfDay(t));
    }
    return labels;
}

// Builds the paths for each line, one entry per unbroken segment, in widget coordinates. That is
// why they depend on the plot rectangle, and the pixel ratio matters because it sets how finely
// the points are reduced.
void HistoryChartCard::preparePaths(const QRectF& plot, double pixelRatio) {
    if (!paths_.empty() && plot == pathsPlot_ && pixelRatio == pathsRatio_) {
        return;
    }
    pathsPlot_ = plot;
    pathsRatio_ = pixelRatio;
    paths_.assign(chart_.lines.size(), {});
    // Pressure readings are drawn as steps, holding each value until the next point instead of
    // sloping towards it.
    const bool steps = chart_.group.format == HistoryFormat::memoryPressure ||
                       chart_.group.format == HistoryFormat::thermalPressure;
    const double start = wallSeconds(domain_.lower);
    const double scale = plot.width() / std::max(1.0, wallSeconds(domain_.upper) - start);
    for (std::size_t l = 0; l < chart_.lines.size(); ++l) {
        const auto& points = chart_.lines[l].points;
        std::size_t i = 0;
        while (i < points.size()) {
            std::size_t j = i;
            bool anyBand = false;
            placed_.clear();
            // Collects a run of neighbouring points with the same segment number. Segments 1, 1, 2
            // give two separate paths, so no line bridges the gap. The first point always matches
            // itself, so each pass moves on by at least one.
            while (j < points.size() && points[j].segment == points[i].segment) {
                const auto& pt = points[j];
                anyBand = anyBand || pt.high > pt.low;
                placed_.push_back({plot.left() + scale * (wallSeconds(pt.date) - start),
                                   pt.value, pt.low, pt.high});
                ++j;
            }
            // The column width is one device pixel in logical units: 0.5 at a pixel ratio of 2.
            reduceHistoryColumns(placed_, 1 / pixelRatio, reducedLine_, reducedBand_);
            SegmentPaths segment;
            if (anyBand) {
                // One polygon: along the highs, then back along the lows.
                segment.band.reserve(static_cast<int>(2 * reducedBand_.size() + 1));
                segment.band.moveTo(reducedBand_.front().x, yOf(reducedBand_.front().high, plot));
                for (std::size_t k = 1; k < reducedBand_.size(); ++k) {
                    segment.band.lineTo(reducedBand_[k].x, yOf(reducedBand_[k].high, plot));
                }
                // Counts down with the test before the decrement, because an unsigned index cannot
                // go below zero.
                for (std::size_t k = reducedBand_.size(); k-- > 0;) {
                    segment.band.lineTo(reducedBand_[k].x, yOf(reducedBand_[k].low, plot));
                }
                segment.band.closeSubpath();
            }
            segment.line.reserve(static_cast<int>((steps ? 2 : 1) * reducedLine_.size()));
            segment.line.moveTo(reducedLine_.front().x, yOf(reducedLine_.front().value, plot));
            for (std::size_t k = 1; k < reducedLine_.size(); ++k) {
                if (steps) {
                    // From 10 to 20 with values a and b, the line first runs level at a to x = 20,
                    // and the next call takes it straight to b.
                    segment.line.lineTo(reducedLine_[k].x, yOf(reducedLine_[k - 1].value, plot));
                }
                segment.line.lineTo(reducedLine_[k].x, yOf(reducedLine_[k].value, plot));
            }
            paths_[l].push_back(std::move(segment));
            // Continues with the first point of the next segment.
            i = j;
        }
    }
}

// Off the plot the date is empty and is still reported, which lets the owner clear the hover.
void HistoryChartCard::mouseMoveEvent(QMouseEvent* event) {
    const auto date = dateAt(event->position());
    if (onHover) {
        onHover(date);
    }
    // Dragging with the button held picks along the way.
    if (date && (event->buttons() & Qt::LeftButton)) {
        pick(date);
    }
}

void HistoryChartCard::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // A press on the header, the axis or an empty chart leaves the selection as it was.
    if (const auto date = dateAt(event->position())) {
        pick(date);
    }
}

// A fast pointer can leave the card without a last move outside the plot, so the hover is ended
// here as well.
void HistoryChartCard::leaveEvent(QEvent*) {
    if (onHover) {
        onHover(std::nullopt);
    }
}

// Escape is used up only while there is a selection to clear. Otherwise it goes to the base class,
// like the other unhandled keys, so that a parent can act on it.
void HistoryChartCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && selection_) {
        pick(std::nullopt);
        return;
    }
    if ((event->key() != Qt::Key_Left && event->key() != Qt::Key_Right) || !onStep) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Only the direction is passed on; the selection changes when the handler sets it.
    onStep(event->key() == Qt::Key_Left ? -1 : 1);
}

// Focus changes repaint the card because the focus ring is part of paintEvent().
void HistoryChartCard::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void HistoryChartCard::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace quillmere
