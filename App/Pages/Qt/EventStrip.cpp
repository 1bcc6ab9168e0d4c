#include "App/Pages/Qt/EventStrip.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

#include "App/Pages/HistoryPageTexts.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/ThemeStatus.h"

namespace quillmere {

namespace {

constexpr double symbolSize = 12;
constexpr double hitPadding = 4;

bool startsInside(const HistoryEvent& event, const DateSpan& domain) {
    return event.start >= wallSeconds(domain.lower) && event.start <= wallSeconds(domain.upper);
}

}  // namespace

EventStrip::EventStrip(std::vector<HistoryEvent> events, DateSpan domain, QWidget* parent)
    : QWidget(parent), events_(std::move(events)), domain_(domain) {
    setFixedHeight(static_cast<int>(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
}

double EventStrip::xPosition(const DateSpan& domain, double width,
                             std::chrono::system_clock::time_point date) {
    const double start = wallSeconds(domain.lower);
    const double span = std::max(1.0, wallSeconds(domain.upper) - start);
    return width * (wallSeconds(date) - start) / span;
}

const HistoryEvent* EventStrip::eventAt(double x) const {
    const double half = symbolSize / 2 + hitPadding;
    for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
        if (!startsInside(*it, domain_)) {
            continue;
        }
        const double cx = xPosition(domain_, width(), dateOfWallSeconds(it->start));
        if (x >= cx - half && x <= cx + half) {
            return &*it;
        }
    }
    return nullptr;
}

bool EventStrip::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto* e = eventAt(help->pos().x()); e && timeText) {
            QToolTip::showText(help->globalPos(),
                               QString::fromStdString(HistoryPageTexts::stripLabel(*e, timeText)), this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

void EventStrip::mousePressEvent(QMouseEvent* event) {
    if (const auto* e = eventAt(event->position().x()); e && onSelect) {
        const HistoryEvent picked = *e;
        onSelect(picked);
    }
}

void EventStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = QWidget::height();
    p.fillRect(QRectF(0, h / 2 - 0.25, w, 0.5), toQColor(Theme::Chart::gridlineColor()));

    const QColor high = toQColor(Theme::color(Theme::status(StatusLevel::high)));
    QColor shade = high;
    shade.setAlphaF(0.24f);
    for (const auto& band : throttleBands(events_, domain_)) {
        const double left = xPosition(domain_, w, band.lower);
        const double right = xPosition(domain_, w, band.upper);
        p.fillRect(QRectF(left, 0, std::max(1.5, right - left), h), shade);
    }

    const QColor secondary = toQColor(DynamicColor::system(&SystemColors::secondaryLabel));
    if (events_.empty()) {
        p.setFont(Theme::Typography::caption());
        p.setPen(secondary);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("No events in this range"));
        return;
    }
    for (const auto& event : events_) {
        if (!startsInside(event, domain_)) {
            continue;
        }
        const double cx = xPosition(domain_, w, dateOfWallSeconds(event.start));
        const QRectF target(cx - symbolSize / 2, h / 2 - symbolSize / 2, symbolSize, symbolSize);
        const QColor tint = event.kind == EventKind::thermalThrottle ? high : secondary;
        SymbolImages::paint(p, HistoryPageTexts::eventSymbolName(event.kind), target, tint);
    }
}

}  // namespace quillmere
