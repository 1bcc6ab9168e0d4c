#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "App/Desktop/HistoryPageModel.h"
#include "Store/HistoryEvent.h"

namespace quillmere {

// The thin time line under "Events": a baseline, the throttling periods
// shaded, and one marker per event that began inside the domain. Each marker
// carries the event's label as tooltip and accessible name. With `onSelect`
// a marker is a button (reached with Tab, pressed with the pointer, Space or
// Return) that calls it with its event; without, it is the image alone.
class EventStrip final : public QWidget {
    Q_OBJECT

public:
    static constexpr double height = 22;
    // Said by assistive technologies about a marker that can be pressed.
    static constexpr const char* markerHint =
        "Explains this event and shows the top processes during it";

    using TimeText = std::function<std::string(double)>;
    using Select = std::function<void(const HistoryEvent&)>;

    // `timeText` reads wall seconds as a time of day, for the labels.
    EventStrip(std::vector<HistoryEvent> events, DateSpan domain, TimeText timeText,
               Select onSelect, QWidget* parent = nullptr);

    // The horizontal position of a date in a strip `width` wide; a domain of
    // no length counts as one second.
    static double xPosition(const DateSpan& domain, double width,
                            std::chrono::system_clock::time_point date);

    // A new reading: an event that stays (same kind, start second, series
    // and tag) keeps its marker, moved and relabelled; a new event gets a
    // new marker, and the marker of an event that went goes.
    void setEvents(std::vector<HistoryEvent> events, DateSpan domain);

    // The markers in event order, one per event that began inside the domain.
    const std::vector<QAbstractButton*>& markers() const { return markers_; }

    QSize sizeHint() const override { return {480, static_cast<int>(height)}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Marker;

    void makeMarkers();
    void placeMarkers();
    // Calls onSelect with the marker's event.
    void select(const QAbstractButton* marker);

    std::vector<HistoryEvent> events_;
    DateSpan domain_;
    TimeText timeText_;
    Select onSelect_;
    // Parallel to markers_: each marker's event.
    std::vector<HistoryEvent> markerEvents_;
    std::vector<QAbstractButton*> markers_;
};

}  // namespace quillmere
