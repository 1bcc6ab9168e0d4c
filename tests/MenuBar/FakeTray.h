#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Foundation/Observers.h"
#include "App/MenuBar/StatusBarHost.h"
#include "App/MenuBar/StatusItemHost.h"
#include "App/Models/ItemModel.h"

namespace quillmere::testing {

// What a fake tray item went through. Kept apart from the item so a test
// can read it after the item's controller is gone.
struct FakeItemRecord {
    StatusItemIdentity identity;
    bool hasButton = true;
    bool visible = true;
    // Whether a tray shows the item while it is visible (none may run yet).
    bool shownByTray = true;
    bool removed = false;
    double length = 0;
    std::optional<std::string> autosaveName;
    bool removalAllowed = false;
    std::optional<ItemStyle> rendererStyle;
    std::vector<ItemContent> draws;
    std::string accessibilityLabel;
    std::vector<TrayMenu> menusShown;
    int menuChanges = 0;
    // Every popover showing and closing the item was told of.
    std::vector<bool> popoverShown;
    std::weak_ptr<StatusItemHost::Events> events;
};

// Renderer widths by style, so a style change shows in the length.
inline double fakeRendererWidth(ItemStyle style) {
    switch (style) {
        case ItemStyle::glyphValue:
            return 50;
        case ItemStyle::sparkline:
            return 70;
        case ItemStyle::tinyBar:
            return 40;
        case ItemStyle::twoLine:
            return 36;
        case ItemStyle::miniPie:
            return 48;
    }
    return 0;
}

// A tray item that records what it is told. Like the platform's own, it
// reports every change of its visibility at once, also the ones its
// controller makes.
class FakeStatusItemHost final : public StatusItemHost {
public:
    explicit FakeStatusItemHost(std::shared_ptr<FakeItemRecord> record)
        : record_(std::move(record)) {}

    const FakeItemRecord& record() const { return *record_; }

    void setEvents(std::weak_ptr<Events> events) override { record_->events = std::move(events); }
    bool hasButton() const override { return record_->hasButton; }
    void setRenderer(const RendererSpec&, ItemStyle style) override {
        record_->rendererStyle = style;
    }
    double rendererWidth() const override {
        return record_->rendererStyle ? fakeRendererWidth(*record_->rendererStyle) : 0;
    }
    void setLength(double length) override { record_->length = length; }
    double length() const override { return record_->length; }
    void setAutosaveName(const std::string& name) override { record_->autosaveName = name; }
    void setRemovalAllowed(bool allowed) override { record_->removalAllowed = allowed; }
    bool isVisible() const override { return record_->visible; }
    bool isShown() const override { return record_->visible && record_->shownByTray; }
    void setVisible(bool visible) override {
        if (record_->visible == visible) {
            return;
        }
        record_->visible = visible;
        if (auto events = record_->events.lock()) {
            events->visibilityChanged(visible);
        }
    }
    void draw(const ItemContent& content) override { record_->draws.push_back(content); }
    void setAccessibilityLabel(const std::string& label) override {
        record_->accessibilityLabel = label;
    }
    void showMenu(const TrayMenu& menu) override { record_->menusShown.push_back(menu); }
    void menuChanged() override { ++record_->menuChanges; }
    void setPopoverShown(bool shown) override { record_->popoverShown.push_back(shown); }
    void remove() override {
        record_->removed = true;
        record_->visible = false;
    }

private:
    std::shared_ptr<FakeItemRecord> record_;
};

// The tray: keeps the record of every item made, in the order made.
class FakeStatusBarHost final : public StatusBarHost {
public:
    std::unique_ptr<StatusItemHost> addItem(const StatusItemIdentity& identity) override {
        auto record = std::make_shared<FakeItemRecord>();
        record->identity = identity;
        record->hasButton = nextHasButton;
        record->shownByTray = traysShow;
        records.push_back(record);
        return std::make_unique<FakeStatusItemHost>(record);
    }

    // The newest item with this id.
    std::shared_ptr<FakeItemRecord> item(const std::string& id) const {
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            if ((*it)->identity.id == id) {
                return *it;
            }
        }
        return nullptr;
    }

    // The user takes the item out of the tray.
    static void userRemoves(FakeItemRecord& record) {
        record.visible = false;
        if (auto events = record.events.lock()) {
            events->visibilityChanged(false);
        }
    }

    // A tray takes the item in, or lets it go (the panel quit, say).
    static void setShownByTray(FakeItemRecord& record, bool shown) {
        record.shownByTray = shown;
        if (auto events = record.events.lock()) {
            events->shownChanged();
        }
    }

    static void click(FakeItemRecord& record, StatusItemClick click) {
        if (auto events = record.events.lock()) {
            events->clicked(click);
        }
    }

    bool nextHasButton = true;
    // Whether a tray shows the items made from now on.
    bool traysShow = true;
    std::vector<std::shared_ptr<FakeItemRecord>> records;
};

// A lease that counts itself in and out of a shared counter.
class CountingLease final : public SamplingLease {
public:
    explicit CountingLease(std::shared_ptr<int> active) : active_(std::move(active)) { ++*active_; }
    void release() override {
        if (active_) {
            --*active_;
            active_.reset();
        }
    }

private:
    std::shared_ptr<int> active_;
};

// A status item's model whose content the test sets and whose leases are
// counted.
class FakeItemModel final : public ItemModel {
public:
    SamplingLeasePtr lease(Duration every) override {
        intervals.push_back(every);
        return std::make_unique<CountingLease>(activeLeases);
    }
    ObserverToken observe(WeakObserver observer) override {
        return observers.add(std::move(observer));
    }
    using ItemModel::observe;
    ItemContent itemContent(ItemStyle style) const override {
        ItemContent made = content;
        if (style == ItemStyle::sparkline) {
            made.sparkline = {1, 2, 3};
        }
        return made;
    }
    std::string accessibilityLabel() const override { return label; }

    // A new reading: the content changes and observers hear of it.
    void publish(ItemContent next) {
        content = std::move(next);
        observers.notify();
    }

    ItemContent content;
    std::string label = "CPU 42 percent";
    Observers observers;
    std::vector<Duration> intervals;
    std::shared_ptr<int> activeLeases = std::make_shared<int>(0);
};

}  // namespace quillmere::testing
