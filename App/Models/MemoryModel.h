#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Foundation/ObservableValue.h"
#include "App/Models/ModuleModel.h"
#include "Core/FeedListener.h"
#include "Core/MetricFeed.h"
#include "Platform/MainExecutor.h"
#include "Providers/MemoryProvider.h"

namespace quillmere {

// The memory module's model: the latest usage, a status level taken from the
// system's memory pressure, and the item's content and spoken label.
//
// Ring buffer of the feed: 0 the used fraction (used / total, 0 when total is
// 0).
//
// Each accepted reading stores usage, reason and status, then bumps revision,
// then tells the observers. usage, reason and status tell their own watchers
// only when they change; revision on every reading.
//
// Main thread only.
class MemoryModel final : public ModuleModel {
    struct PassKey {};

public:
    using Feed = MetricFeed<MemoryProvider>;
    enum class Property { usage, unavailableReason, status, revision };

    static std::shared_ptr<MemoryModel> create(
        std::shared_ptr<Scheduler> scheduler, std::shared_ptr<MainExecutor> main,
        std::function<MemoryProvider()> makeProvider = &MemoryProvider::live);

    MemoryModel(PassKey, std::shared_ptr<Scheduler> scheduler, std::shared_ptr<MainExecutor> main,
             std::function<MemoryProvider()> makeProvider);
    ~MemoryModel() override;

    using ItemModel::observe;
    SamplingLeasePtr lease(Duration every) override;
    ObserverToken observe(WeakObserver observer) override;
    ItemContent itemContent(ItemStyle style) const override;
    // "Memory 42 percent used, pressure Normal"; "Memory unavailable" without
    // usage.
    std::string accessibilityLabel() const override;

    MenuBarModule module() const override { return MenuBarModule::memory; }
    StatusLevel status() const override { return status_.get(); }
    const std::optional<std::string>& unavailableReason() const override { return reason_.get(); }
    const std::optional<MemoryUsage>& usage() const { return usage_.get(); }
    std::int64_t revision() const { return revision_.get(); }

    // The status of a pressure: normal, elevated, critical; unknown is normal.
    static StatusLevel statusOf(MemoryPressure pressure);

    Feed& feed() { return feed_; }
    const Feed& feed() const { return feed_; }

    ObserverToken observe(Property property, WeakObserver observer);
    template <class Owner, class Handle>
    ObserverToken observe(Property property, const std::shared_ptr<Owner>& owner, Handle handle) {
        return observe(property, WeakObserver::of(owner, std::move(handle)));
    }

private:
    void accept(const Feed::Reading& reading);

    Feed feed_;
    ObservableValue<std::optional<MemoryUsage>> usage_{std::nullopt};
    ObservableValue<std::optional<std::string>> reason_{std::nullopt};
    ObservableValue<StatusLevel> status_{StatusLevel::normal};
    ObservableValue<std::int64_t> revision_{0};
    Observers observers_;
    FeedListener listener_;
};

}  // namespace quillmere
