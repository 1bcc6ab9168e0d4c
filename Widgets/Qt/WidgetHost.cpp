/*
 * Keeps three things in step: the list of placements, a window for each of them keyed by id, and
 * one timeline that the windows share. A change to a placement updates the list first and then
 * saves it; adding a widget or choosing a metric also rebuilds the timeline. A reload goes back to
 * the first entry, hands it to the windows and arms a single-shot timer, which steps to the next
 * entry and arms itself again while entries remain. Requests from a window's menu come back
 * through the event loop, so the window is not changed or destroyed under its own menu.
 */
#include "Widgets/Qt/WidgetHost.h"

#include <QCoreApplication>
#include <QUuid>

#include <cmath>
#include <limits>

#include "Widgets/Qt/AddWidgetGallery.h"
#include "Widgets/Qt/DesktopWidgetWindow.h"

namespace quillmere {

WidgetHost::WidgetHost(Environment environment, QObject* parent)
    : QObject(parent),
      environment_(std::move(environment)),
      logger_("com.kestrova.quillmere.widgets", "widgets") {
    nextEntry_.setSingleShot(true);
    connect(&nextEntry_, &QTimer::timeout, this, [this] { showNextEntry(); });
}

WidgetHost::~WidgetHost() {
    // Deleting the gallery runs the destroyed handler below, which reads placements_, so this has
    // to happen here while the members still exist.
    delete gallery_;
}

void WidgetHost::start() {
    if (environment_.placements) {
        if (auto loaded = environment_.placements->read()) {
            placements_ = std::move(*loaded);
        } else {
            logger_.warning("Widget placements not readable; starting without widgets");
        }
    }
    for (const auto& placement : placements_) {
        makeWindow(placement);
    }
    reloadTimelines();
    if (placements_.empty()) {
        showGallery();
    }
}

void WidgetHost::reloadTimelines() {
    ++fileReads_;
    const auto store = environment_.store ? environment_.store() : std::nullopt;
    timeline_ = timelineEntries(environment_.clock(), store);
    // The index goes back before anything is drawn, because the new timeline may be shorter than
    // the old one.
    shown_ = 0;
    showCurrentEntry();
    scheduleNextEntry();
}

void WidgetHost::showNextEntry() {
    if (shown_ + 1 < timeline_.size()) {
        ++shown_;
        showCurrentEntry();
    }
    scheduleNextEntry();
}

void WidgetHost::showCurrentEntry() {
    if (timeline_.empty()) {
        return;
    }
    const auto& entry = timeline_[shown_];
    for (auto& [id, window] : windows_) {
        window->show(entry.file, entry.date);
    }
}

std::optional<int> WidgetHost::nextEntryDelay() const {
    if (shown_ + 1 >= timeline_.size()) {
        return std::nullopt;
    }
    const double seconds = timeline_[shown_ + 1].date - environment_.clock();
    // Rounded up so that the timer is not set short of the entry's date: 0.5 ms left becomes 1 ms.
    // A date already past gives 0, and a very distant one is capped so that the cast to int cannot
    // overflow.
    const double ms = std::ceil(std::max(0.0, seconds) * 1000);
    return static_cast<int>(std::min(ms, static_cast<double>(std::numeric_limits<int>::max())));
}

void WidgetHost::scheduleNextEntry() {
    nextEntry_.stop();
    if (const auto delay = nextEntryDelay()) {
        nextEntry_.start(*delay);
    }
}

void WidgetHost::makeWindow(const WidgetPlacement& placement) {
    DesktopWidgetWindow::Actions actions;
    actions.chooseMetric = [this](const std::string& id, WidgetMetric metric) {
        // Queued: the menu that asked is still on the stack.
        QMetaObject::invokeMethod(
            this, [this, id, metric] { chooseMetric(id, metric); }, Qt::QueuedConnection);
    };
    actions.remove = [this](const std::string& id) {
        QMetaObject::invokeMethod(
            this, [this, id] { remove(id); }, Qt::QueuedConnection);
    };
    // Called directly, unlike the two above: it only records coordinates and saves, and leaves the
    // window alone.
    actions.moved = [this](const std::string& id, QPoint at) { moved(id, at.x(), at.y()); };
    actions.addWidget = [this] { showGallery(); };
    actions.activateApp = environment_.activateApp;
    auto window = std::make_unique<DesktopWidgetWindow>(placement, std::move(actions));
    // At start the timeline is still empty here and the reload that follows fills the windows;
    // later a new window gets the current entry at once.
    if (!timeline_.empty()) {
        window->show(timeline_[shown_].file, timeline_[shown_].date);
    }
    if (environment_.showWindows) {
        // The qualified name is needed because the class's own show(file, date) hides QWidget's.
        window->QWidget::show();
    }
    windows_[placement.id] = std::move(window);
}

void WidgetHost::save() {
    if (!environment_.placements) {
        return;
    }
    try {
        environment_.placements->write(placements_);
    } catch (const std::exception& error) {
        // A failed write is only logged; the change stays in memory and goes out with the next
        // save that succeeds.
        logger_.error("Widget placements not saved: {}", error.what());
    }
}

void WidgetHost::add(const WidgetConfiguration& configuration, WidgetFamily family) {
    if (!configuration.supports(family)) {
        return;
    }
    WidgetPlacement placement;
    placement.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    placement.kind = std::string(configuration.kind);
    placement.family = family;
    placements_.push_back(placement);
    save();
    makeWindow(placement);
    reloadTimelines();
}

void WidgetHost::remove(const std::string& placementId) {
    // A copy: the caller may hand in the id of the placement erased here.
    const std::string id = placementId;
    std::erase_if(placements_, [&](const WidgetPlacement& p) { return p.id == id; });
    if (auto it = windows_.find(id); it != windows_.end()) {
        it->second->hide();
        // Deletion waits for the event loop, so handlers of this window still running can return.
        // The unique_ptr must let go first, or erasing the map entry would delete the window at
        // once.
        it->second->deleteLater();
        it->second.release();
        windows_.erase(it);
    }
    save();
    if (placements_.empty() && environment_.showWindows) {
        showGallery();
    }
}

void WidgetHost::chooseMetric(const std::string& id, WidgetMetric metric) {
    for (auto& placement : placements_) {
        if (placement.id == id) {
            placement.metric = metric;
            if (auto* w = window(id)) {
                w->setPlacement(placement);
            }
            save();
            reloadTimelines();
            return;
        }
    }
}

void WidgetHost::moved(const std::string& id, int x, int y) {
    for (auto& placement : placements_) {
        if (placement.id == id) {
            placement.x = x;
            placement.y = y;
            save();
            return;
        }
    }
}

void WidgetHost::showGallery() {
    if (!environment_.showWindows) {
        return;
    }
    if (!gallery_) {
        auto* gallery = new AddWidgetGallery(
            environment_.clock(), environment_.store ? environment_.store() : std::nullopt,
            [this](const WidgetConfiguration& configuration, WidgetFamily family) {
                add(configuration, family);
            });
        // Closing deletes the gallery, and the handler below then clears the pointer, so the next
        // call builds a new one instead of raising a deleted window.
        gallery->setAttribute(Qt::WA_DeleteOnClose);
        connect(gallery, &QObject::destroyed, this, [this] {
            gallery_ = nullptr;
            // Nothing placed and nowhere left to place something: the
            // program has nothing to show.
            if (placements_.empty()) {
                QCoreApplication::quit();
            }
        });
        gallery_ = gallery;
    }
    gallery_->show();
    gallery_->raise();
    gallery_->activateWindow();
}

DesktopWidgetWindow* WidgetHost::window(const std::string& id) const {
    const auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.get();
}

}  // namespace quillmere
