/*
 * A frameless window that stays below others and paints one placed widget. The placement says
 * which widget, family and metric to draw, and show() supplies the snapshot and date; both only
 * store their data and ask for a repaint, and paintEvent() builds a fresh render request from it.
 * Menu choices, finished drags and plain clicks are passed to the owner through the optional
 * callbacks in Actions, so the window itself does not change its placement in response.
 */
#include "Widgets/Qt/DesktopWidgetWindow.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "Widgets/Qt/WidgetRenderer.h"

namespace quillmere {
namespace {

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

WidgetRenderRequest requestFor(const WidgetPlacement& placement,
                               const std::optional<WidgetSnapshotFile>& file, double date) {
    const auto* configuration = QuillmereWidgets::configuration(placement.kind);
    // A kind without a known configuration is still drawn, as the metric widget.
    const auto widget = configuration ? configuration->widget : WidgetConfiguration::Widget::metric;
    return {widget, placement.family,
            valueKind(SelectMetricIntent{placement.metric}.resolvedMetric()), file, date};
}

}  // namespace

DesktopWidgetWindow::DesktopWidgetWindow(WidgetPlacement placement, Actions actions)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnBottomHint),
      placement_(std::move(placement)),
      actions_(std::move(actions)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing only hides the window, so a pointer its owner holds stays valid.
    setAttribute(Qt::WA_DeleteOnClose, false);
    const auto size = widgetSize(placement_.family);
    setFixedSize(static_cast<int>(size.width), static_cast<int>(size.height));
    const auto* configuration = QuillmereWidgets::configuration(placement_.kind);
    setWindowTitle(configuration ? text(configuration->displayName) : QStringLiteral("Quillmere"));
    setAccessibleName(windowTitle());
    // Both coordinates are needed; with one or none the initial position is left to the window
    // system.
    if (placement_.x && placement_.y) {
        move(*placement_.x, *placement_.y);
    }
}

// The painting and the next menu follow the new placement; size, title and position stay as they
// were.
void DesktopWidgetWindow::setPlacement(WidgetPlacement placement) {
    placement_ = std::move(placement);
    update();
}

// Does not make the window visible, unlike QWidget::show(): it replaces the data and schedules a
// repaint.
void DesktopWidgetWindow::show(const std::optional<WidgetSnapshotFile>& file, double date) {
    file_ = file;
    date_ = date;
    update();
}

void DesktopWidgetWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    WidgetRenderer::paint(painter, QRectF(rect()), requestFor(placement_, file_, date_),
                          ApplicationAppearance::current());
}

QMenu* DesktopWidgetWindow::makeMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    const auto* configuration = QuillmereWidgets::configuration(placement_.kind);
    if (configuration && configuration->isConfigurable) {
        auto* picker = menu->addMenu(text(SelectMetricIntent::title));
        // An action group is exclusive by default, so checking one metric unchecks the one before.
        auto* group = new QActionGroup(picker);
        const auto chosen = SelectMetricIntent{placement_.metric}.resolvedMetric();
        for (auto metric : allWidgetMetrics) {
            auto* action = picker->addAction(text(displayName(metric)));
            action->setCheckable(true);
            action->setChecked(metric == chosen);
            group->addAction(action);
            // Copied, so the choice goes to the widget the menu was opened for even if the
            // placement is replaced meanwhile.
            const auto id = placement_.id;
            QObject::connect(action, &QAction::triggered, menu, [this, id, metric] {
                if (actions_.chooseMetric) {
                    actions_.chooseMetric(id, metric);
                }
            });
        }
        menu->addSeparator();
    }
    QObject::connect(menu->addAction(QStringLiteral("Add Widget…")), &QAction::triggered, menu,
                     [this] {
                         if (actions_.addWidget) {
                             actions_.addWidget();
                         }
                     });
    const auto id = placement_.id;
    QObject::connect(menu->addAction(QStringLiteral("Remove Widget")), &QAction::triggered, menu,
                     [this, id] {
                         if (actions_.remove) {
                             actions_.remove(id);
                         }
                     });
    return menu;
}

void DesktopWidgetWindow::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = makeMenu(this);
    // popup() returns at once, so the menu cannot be deleted here; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void DesktopWidgetWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Where in the window the press landed. A press at (530, 420) on a window at (500, 400)
        // keeps (30, 20), and a pointer later at (540, 425) puts the window at (510, 405).
        pressOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        dragged_ = false;
    }
}

void DesktopWidgetWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!pressOffset_) {
        return;
    }
    const QPoint target = event->globalPosition().toPoint() - *pressOffset_;
    // A small shake still counts as a click: 2 across and 1 down makes 3, which is ignored. Once a
    // drag has begun the test is skipped, so the window follows even the smallest step.
    if (!dragged_ && (target - pos()).manhattanLength() < 4) {
        return;
    }
    dragged_ = true;
    move(target);
}

void DesktopWidgetWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressOffset_) {
        return;
    }
    pressOffset_.reset();
    // The position is reported once, at the end of the drag. The callback is tested inside this
    // branch, so a drag without a moved callback does not activate the app.
    if (dragged_) {
        if (actions_.moved) {
            actions_.moved(placement_.id, pos());
        }
    } else if (actions_.activateApp) {
        actions_.activateApp();
    }
}

}  // namespace quillmere
