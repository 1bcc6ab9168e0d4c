/*
 * Sets history events out along a horizontal time span, as symbols that can be pressed over a
 * painted centre line and shaded throttle bands. setEvents() takes new events or a new domain,
 * makeMarkers() matches the events that start inside the domain with existing markers, and
 * placeMarkers() moves them into position. Symbols and bands both go through xPosition(), which
 * keeps them aligned. markers_ and markerEvents_ run in parallel, index by index, and select()
 * relies on this to turn a pressed marker back into its event.
 */
#include "App/Pages/Qt/EventStrip.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>

#include "App/Pages/HistoryPageTexts.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Surface.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/ThemeStatus.h"

namespace quillmere {

namespace {

constexpr double symbolSize = 12;
// The hit area reaches this far beyond the image on every side.
constexpr double hitPadding = 4;
constexpr double focusRingWidth = 2;

// Only the start counts, and both ends of the domain are included. An event that began earlier and
// reaches into the domain gets no marker, but it is still passed to throttleBands() when painting.
bool startsInside(const HistoryEvent& event, const DateSpan& domain) {
    return event.start >= wallSeconds(domain.lower) && event.start <= wallSeconds(domain.upper);
}

DynamicColor tint(EventKind kind) {
    return kind == EventKind::thermalThrottle ? Theme::color(Theme::status(StatusLevel::high))
                                              : DynamicColor::system(&SystemColors::secondaryLabel);
}

}  // namespace

// One event's symbol: a button whose hit area is the image plus the padding,
// or, when nothing can be selected, a plain image that takes no focus.
class EventStrip::Marker final : public QAbstractButton {
public:
    Marker(EventKind kind, const QString& label, bool selectable, QWidget* parent)
        : QAbstractButton(parent), kind_(kind) {
        // 12 for the image plus 4 on either side makes a square of 20, all of which reacts to the
        // pointer.
        const int side = static_cast<int>(symbolSize + 2 * hitPadding);
        setFixedSize(side, side);
        setLabel(label);
        // Left enabled either way, so that the tooltip still shows.
        if (selectable) {
            setCursor(Qt::PointingHandCursor);
            setFocusPolicy(Qt::StrongFocus);
            setAccessibleDescription(QString::fromUtf8(markerHint));
        } else {
            setFocusPolicy(Qt::NoFocus);
        }
    }

    // The label of the same event read anew (an event that goes on ends
    // later); told only when it changed.
    void setLabel(const QString& label) {
        setToolTip(label);
        AccessibleElement::setName(*this, label);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF target(hitPadding, hitPadding, symbolSize, symbolSize);
        SymbolImages::paint(p, HistoryPageTexts::eventSymbolName(kind_), target,
                            toQColor(tint(kind_)));
        if (hasFocus()) {
            // A pen is centred on its path, so a ring drawn along the edge would lose its outer
            // half to clipping. Moving the path in by half the pen width, 1 of 2, keeps the full
            // ring visible.
            const double half = focusRingWidth / 2;
            QPainterPath ring;
            ring.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 4, 4);
            p.setPen(QPen(palette().color(QPalette::Highlight), focusRingWidth));
            p.drawPath(ring);
        }
    }

    void keyPressEvent(QKeyEvent* event) override {
        // Return presses a marker as Space does.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    // The image plus its padding, a rectangle.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    EventKind kind_;
};

EventStrip::EventStrip(std::vector<HistoryEvent> events, DateSpan domain, TimeText timeText,
                       Select onSelect, QWidget* parent)
    : QWidget(parent),
      events_(std::move(events)),
      domain_(domain),
      timeText_(std::move(timeText)),
      onSelect_(std::move(onSelect)) {
    setFixedHeight(static_cast<int>(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The markers depend on timeText_ for their labels and on onSelect_ for being selectable, so
    // both must be set before this call.
    makeMarkers();
    placeMarkers();
}

void EventStrip::setEvents(std::vector<HistoryEvent> events, DateSpan domain) {
    if (events == events_ && domain == domain_) {
        return;
    }
    // Has to be worked out before the move below overwrites events_.
    const bool eventsChanged = events != events_;
    events_ = std::move(events);
    domain_ = domain;
    if (eventsChanged) {
        // Focus is remembered as an event, not as an index, because makeMarkers() may shift the
        // indices.
        std::optional<HistoryEvent> focused;
        for (std::size_t i = 0; i < markers_.size(); ++i) {
            if (markers_[i]->hasFocus()) {
                focused = markerEvents_[i];
            }
        }
        makeMarkers();
        // If the focused event is gone, nothing matches and the focus stays wherever hiding its
        // marker sent it.
        for (std::size_t i = 0; focused && i < markers_.size(); ++i) {
            if (sameHistoryEvent(markerEvents_[i], *focused)) {
                markers_[i]->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    } else {
        // The same events over a moved domain: one may have left it or come in.
        std::vector<HistoryEvent> inside;
        for (const auto& event : events_) {
            if (startsInside(event, domain_)) {
                inside.push_back(event);
            }
        }
        // Both lists follow the order of events_, so equality means that the same markers are
        // needed and a moved domain only has to reposition them.
        if (inside != markerEvents_) {
            makeMarkers();
        }
    }
    // Needed in every case: new markers have no position yet, and under a new domain the kept ones
    // belong elsewhere.
    placeMarkers();
    update();
}

void EventStrip::makeMarkers() {
    // An event that stays keeps its marker, so neither the keyboard focus nor
    // a screen reader notices a reload; only new events get new markers.
    std::vector<QAbstractButton*> old = std::move(markers_);
    std::vector<HistoryEvent> oldEvents = std::move(markerEvents_);
    // A vector that has been moved from is valid but its contents are unspecified; clearing both
    // makes sure that they start out empty.
    markers_.clear();
    markerEvents_.clear();
    const bool selectable = static_cast<bool>(onSelect_);
    for (const auto& event : events_) {
        if (!startsInside(event, domain_)) {
            continue;
        }
        const QString label =
            timeText_ ? QString::fromStdString(HistoryPageTexts::stripLabel(event, timeText_))
                      : QString();
        Marker* marker = nullptr;
        for (std::size_t i = 0; i < old.size(); ++i) {
            if (old[i] && sameHistoryEvent(oldEvents[i], event)) {
                marker = static_cast<Marker*>(old[i]);
                // Emptying the slot lets an old marker be taken only once, so two matching events
                // cannot share one. Whatever is still set after the loop has no event left and is
                // removed below.
                old[i] = nullptr;
                marker->setLabel(label);
                break;
            }
        }
        if (!marker) {
            marker = new Marker(event.kind, label, selectable, this);
            if (selectable) {
                // The marker's address is captured, not its index, since later calls to
                // makeMarkers() may change the index while the marker lives on.
                connect(marker, &QAbstractButton::clicked, this,
                        [this, marker] { select(marker); });
            }
            // A child created in a parent that is already visible stays hidden until it is shown
            // explicitly.
            marker->show();
        }
        markers_.push_back(marker);
        markerEvents_.push_back(event);
    }
    for (QAbstractButton* gone : old) {
        if (gone) {
            // Hidden first, so that a marker with the focus hands it back at once.
            gone->hide();
            // Deletion waits for the event loop, because a click handler may itself lead to new
            // events, and the marker must outlive the signal it is still sending.
            gone->deleteLater();
        }
    }
}

void EventStrip::select(const QAbstractButton* marker) {
    const auto found = std::find(markers_.begin(), markers_.end(), marker);
    // A marker that was dropped but not yet deleted is no longer in the list, so a late click from
    // it does nothing.
    if (found != markers_.end() && onSelect_) {
        onSelect_(markerEvents_[static_cast<std::size_t>(found - markers_.begin())]);
    }
}

// Maps time linearly to the width: in a domain of 100 seconds and a width of 200, a date 25
// seconds after the start gives 50. Dates outside the domain are not clamped and give values below
// 0 or above the width.
double EventStrip::xPosition(const DateSpan& domain, double width,
                             std::chrono::system_clock::time_point date) {
    const double start = wallSeconds(domain.lower);
    // At least one second, so that a domain of no length does not divide by zero.
    const double span = std::max(1.0, wallSeconds(domain.upper) - start);
    return width * (wallSeconds(date) - start) / span;
}

void EventStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeMarkers();
}

void EventStrip::placeMarkers() {
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        auto* marker = markers_[i];
        const double cx = xPosition(domain_, width(), dateOfWallSeconds(markerEvents_[i].start));
        // Centres the marker on its time: a marker 20 wide at 50 starts at 40. The base class is
        // named because this class has its own height constant, which hides QWidget::height().
        marker->move(static_cast<int>(std::lround(cx - marker->width() / 2.0)),
                     static_cast<int>(std::lround((QWidget::height() - marker->height()) / 2.0)));
    }
}

void EventStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = QWidget::height();
    // Half a unit thick, so it starts a quarter above the middle to lie centred on it.
    p.fillRect(QRectF(0, h / 2 - 0.25, w, 0.5), toQColor(Theme::Chart::gridlineColor()));

    QColor shade = toQColor(Theme::color(Theme::status(StatusLevel::high)));
    shade.setAlphaF(0.24f);
    for (const auto& band : throttleBands(events_, domain_)) {
        const double left = xPosition(domain_, w, band.lower);
        const double right = xPosition(domain_, w, band.upper);
        // A very short band would be too thin to see, so it is widened to 1.5 from its left edge.
        // Markers are child widgets and appear on top of the shading.
        p.fillRect(QRectF(left, 0, std::max(1.5, right - left), h), shade);
    }

    if (events_.empty()) {
        p.setFont(Theme::Typography::caption());
        p.setPen(toQColor(DynamicColor::system(&SystemColors::secondaryLabel)));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("No events in this range"));
    }
}

}  // namespace quillmere
