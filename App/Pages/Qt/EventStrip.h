#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "App/Pages/HistoryPageModel.h"
#include "Store/HistoryEvent.h"

namespace quillmere {

// The thin time line under "Events": a baseline, the throttling periods
// shaded, and one symbol per event that began inside the domain. Clicking a
// symbol calls onSelect with its event; its label is the tooltip.
class EventStrip final : public QWidget {
    Q_OBJECT

public:
    static constexpr double height = 22;

    EventStrip(std::vector<HistoryEvent> events, DateSpan domain, QWidget* parent = nullptr);

    std::function<void(const HistoryEvent&)> onSelect;
    // Time of day of wall seconds, for the labels.
    std::function<std::string(double)> timeText;

    // The horizontal position of a date in a strip `width` wide; a domain of
    // no length counts as one second.
    static double xPosition(const DateSpan& domain, double width,
                            std::chrono::system_clock::time_point date);

    QSize sizeHint() const override { return {480, static_cast<int>(height)}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The event whose marker (plus 4 points around it) holds x, if any.
    const HistoryEvent* eventAt(double x) const;

    std::vector<HistoryEvent> events_;
    DateSpan domain_;
};

}  // namespace quillmere
