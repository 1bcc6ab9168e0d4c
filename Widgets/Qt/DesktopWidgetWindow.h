#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

#include "Integration/WidgetSnapshotFile.h"
#include "Widgets/WidgetPlacements.h"

namespace quillmere {

// One placed widget on the desktop: a frameless, translucent window the size
// of its family, kept below other windows where the window system allows,
// drawing the entry the host hands it. Dragging moves it; a click without a
// drag opens the app; the context menu chooses the metric of a metric widget,
// adds a widget or removes this one. Everything it learns goes to the host
// through `Actions`.
class DesktopWidgetWindow : public QWidget {
public:
    struct Actions {
        std::function<void(const std::string& id, WidgetMetric)> chooseMetric;
        std::function<void(const std::string& id)> remove;
        std::function<void(const std::string& id, QPoint)> moved;
        std::function<void()> addWidget;
        std::function<void()> activateApp;
    };

    DesktopWidgetWindow(WidgetPlacement placement, Actions actions);

    const WidgetPlacement& placement() const { return placement_; }
    void setPlacement(WidgetPlacement placement);

    // The timeline entry to draw: its file (absent without data) and date.
    void show(const std::optional<WidgetSnapshotFile>& file, double date);

    // The context menu as it is offered now (built anew on each opening).
    QMenu* makeMenu(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WidgetPlacement placement_;
    Actions actions_;
    std::optional<WidgetSnapshotFile> file_;
    double date_ = 0;
    std::optional<QPoint> pressOffset_;
    bool dragged_ = false;
};

}  // namespace quillmere
