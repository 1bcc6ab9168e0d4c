#include "App/SharedViews/Qt/LiveChartWidget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "App/SharedViews/Qt/AccessibleElement.h"
#include "Core/LogSubsystem.h"
#include "Core/Signpost.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/Theme.h"
#include "DesignSystem/ThemeStatus.h"

namespace quillmere {

namespace {

const Signpost& signpost() {
    static const Signpost instance(LogSubsystem::menuBar, "live-chart");
    return instance;
}

// The chart is one accessible element, an image whose name is its summary,
// unless it is drawn inside an element that speaks for it (a tile).
QAccessibleInterface* chartAccessible(const QString&, QObject* object) {
    if (AccessibleElement::isCombinedPart(object)) {
        return nullptr;
    }
    if (auto* chart = qobject_cast<LiveChartWidget*>(object)) {
        return new QAccessibleWidget(chart, QAccessible::Graphic);
    }
    return nullptr;
}

QRectF flipped(const LayoutRect& r, double height) {
    return {r.x, height - r.y - r.height, r.width, r.height};
}

QPointF flipped(const LayoutPoint& p, double height) {
    return {p.x, height - p.y};
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

double lineHeight(const QFont& font) {
    const QFontMetricsF metrics(font);
    return std::ceil(metrics.ascent() + metrics.descent());
}

}  // namespace

LiveChartWidget::LiveChartWidget(QWidget* parent)
    : QWidget(parent), labelFont_(Theme::Typography::chartLabel()) {
    static const bool installed = [] {
        QAccessible::installFactory(chartAccessible);
        return true;
    }();
    (void)installed;
    hintFont_ = QFont(Theme::Typography::monospacedDigitFamily());
    hintFont_.setPixelSize(Theme::Typography::Size::small - 1);
    setObjectName(QStringLiteral("liveChart"));
}

QSize LiveChartWidget::sizeHint() const {
    return {300, static_cast<int>(Theme::Chart::popoverHeight)};
}

void LiveChartWidget::redraw() {
    signpost().interval("Chart update", [this] {
        LiveChart::Metrics metrics;
        metrics.hintLineHeight = lineHeight(hintFont_);
        metrics.labelLineHeight = lineHeight(labelFont_);
        const QFontMetricsF labelMetrics(labelFont_);
        metrics.labelTextWidth = [&labelMetrics](const std::string& text) {
            return labelMetrics.horizontalAdvance(qs(text));
        };
        const double gridWidth =
            Theme::Stroke::edge(ApplicationAppearance::current().increasedContrast);
        LiveChart::Frame next = LiveChart::layoutLiveChart(settings_, width(), height(), gridWidth,
                                                           metrics, automaticMaximum_);
        // A chart without room keeps what it showed.
        if (next.hasArea) {
            frame_ = std::move(next);
            AccessibleElement::setLiveName(*this, qs(frame_.spokenText));
        }
    });
    update();
}

void LiveChartWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    redraw();
}

void LiveChartWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::ApplicationPaletteChange) {
        redraw();
    }
}

void LiveChartWidget::stroke(QPainter& p, const QPainterPath& path, QPen pen) {
    const QColor color = pen.color();
    if (color.alpha() == 255) {
        p.strokePath(path, pen);
        return;
    }
    // Qt's raster painter hands a translucent fill of many spans, such as a
    // line across the chart, to its pooled threads, waking them at every
    // reading; an opaque one it fills on its own. So a translucent line is
    // drawn opaque into a layer, and the layer laid down at the colour's
    // opacity, which gives the same pixels.
    // At the pixel ratio of what is painted on: the screen, or an image the
    // chart is rendered into.
    const QPaintDevice* target = p.paintEngine() ? p.paintEngine()->paintDevice() : p.device();
    const qreal ratio = target ? target->devicePixelRatioF() : devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (layer_.size() != pixels) {
        layer_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    }
    layer_.setDevicePixelRatio(ratio);
    layer_.fill(Qt::transparent);
    {
        QPainter layer(&layer_);
        layer.setRenderHints(p.renderHints());
        QColor solid = color;
        solid.setAlpha(255);
        pen.setColor(solid);
        layer.strokePath(path, pen);
    }
    p.save();
    p.setOpacity(p.opacity() * color.alphaF());
    p.drawImage(QPointF(0, 0), layer_);
    p.restore();
}

void LiveChartWidget::paintEvent(QPaintEvent*) {
    if (!frame_.hasArea) {
        return;
    }
    const Appearance appearance = ApplicationAppearance::current();
    const double h = height();
    const LayoutRect& plot = frame_.plot;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Gridlines.
    const double gridWidth = Theme::Stroke::edge(appearance.increasedContrast);
    p.setPen(QPen(toQColor(Theme::Chart::gridlineColor(), appearance), gridWidth));
    for (const double y : frame_.gridYs) {
        p.drawLine(QPointF(plot.minX(), h - y), QPointF(plot.maxX(), h - y));
    }

    // Thresholds, dashed, in the colour of the most severe.
    if (!frame_.thresholdYs.empty() && frame_.thresholdLevel) {
        QPen pen(withAlpha(
                     toQColor(Theme::foreground(Theme::status(*frame_.thresholdLevel)), appearance),
                     0.7),
                 1);
        // Qt measures dashes in pen widths; the pen is one point wide.
        pen.setDashPattern({Theme::Chart::thresholdDash[0], Theme::Chart::thresholdDash[1]});
        pen.setCapStyle(Qt::FlatCap);
        QPainterPath lines;
        for (const double y : frame_.thresholdYs) {
            lines.moveTo(QPointF(plot.minX(), h - y));
            lines.lineTo(QPointF(plot.maxX(), h - y));
        }
        stroke(p, lines, pen);
    }

    // Fill under the primary series: each segment closed down to the bottom,
    // fading from the top of the chart.
    if (frame_.fillLine) {
        const auto& line = frame_.lines[*frame_.fillLine];
        const QColor color = toQColor(settings_.series[line.seriesIndex].color, appearance);
        QPainterPath area;
        for (const auto& segment : line.paths.segments) {
            area.moveTo(flipped(segment.front(), h));
            for (std::size_t i = 1; i < segment.size(); ++i) {
                area.lineTo(flipped(segment[i], h));
            }
            area.lineTo(QPointF(segment.back().x, h - plot.minY()));
            area.lineTo(QPointF(segment.front().x, h - plot.minY()));
            area.closeSubpath();
        }
        QLinearGradient gradient(QPointF(0, 0), QPointF(0, h));
        gradient.setColorAt(0, withAlpha(color, Theme::Chart::fillOpacity));
        gradient.setColorAt(1, withAlpha(color, 0));
        p.fillPath(area, gradient);
    }

    // The lines, in series order.
    for (const auto& line : frame_.lines) {
        const LiveChart::Series& series = settings_.series[line.seriesIndex];
        QPen pen(toQColor(series.color, appearance), Theme::Stroke::line, Qt::SolidLine,
                 Qt::RoundCap, Qt::RoundJoin);
        if (series.dash && !series.dash->empty()) {
            QList<qreal> pattern;
            for (const double d : *series.dash) {
                pattern.append(d / Theme::Stroke::line);
            }
            pen.setDashPattern(pattern);
        }
        QPainterPath path;
        for (const auto& segment : line.paths.segments) {
            path.moveTo(flipped(segment.front(), h));
            for (std::size_t i = 1; i < segment.size(); ++i) {
                path.lineTo(flipped(segment[i], h));
            }
        }
        stroke(p, path, pen);
    }

    // The end dot and its value label.
    if (frame_.dot && frame_.fillLine) {
        const auto& line = frame_.lines[*frame_.fillLine];
        p.setPen(Qt::NoPen);
        p.setBrush(toQColor(settings_.series[line.seriesIndex].color, appearance));
        p.drawEllipse(flipped(*frame_.dot, h));
    }
    if (frame_.valueLabel) {
        const QRectF box = flipped(frame_.valueLabel->frame, h);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(toQColor(Theme::Surface::card(), appearance), 0.85));
        p.drawRoundedRect(box, 3, 3);
        p.setFont(labelFont_);
        p.setPen(toQColor(SystemColors::of(appearance).label));
        p.drawText(box, Qt::AlignCenter, qs(frame_.valueLabel->text));
    }

    // Page furniture: the threshold caption and the time hints.
    p.setFont(hintFont_);
    if (frame_.thresholdCaption) {
        p.setPen(
            toQColor(Theme::foreground(Theme::status(frame_.thresholdCaption->level)), appearance));
        p.drawText(flipped(frame_.thresholdCaption->frame, h), Qt::AlignLeft | Qt::AlignVCenter,
                   qs(frame_.thresholdCaption->text));
    }
    p.setPen(toQColor(SystemColors::of(appearance).secondaryLabel));
    if (frame_.startHint) {
        p.drawText(flipped(*frame_.startHint, h), Qt::AlignLeft | Qt::AlignVCenter,
                   qs(frame_.startHintText));
    }
    if (frame_.endHint) {
        p.drawText(flipped(*frame_.endHint, h), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("now"));
    }
}

}  // namespace quillmere
