#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Foundation/ObservableValue.h"
#include "App/Foundation/Observers.h"
#include "App/Models/ModuleModel.h"
#include "App/Models/StatPair.h"
#include "Core/FeedListener.h"
#include "Core/MetricFeed.h"
#include "Core/StatusEvaluator.h"
#include "Providers/BatteryProvider.h"

namespace quillmere {

// The battery module's model: the latest battery status from its own feed
// (ring buffer 0: the charge), a status that rises as the charge falls while
// the machine runs on its battery, and the battery item's content and label.
// Beside it, the texts of the battery popover and page: time remaining,
// watts and the stat pairs.
//
// Built on every machine, with or without a battery; on one without, its
// readings are unavailable and whether anything is shown is decided by the
// status bar and the desktop window.
//
// Each accepted reading sets battery, reason and status (each telling its
// watchers only on a change), then the revision, then tells the observers.
//
// Main thread only.
class BatteryModel final : public ModuleModel {
    struct PassKey {};

public:
    using Feed = MetricFeed<BatteryProvider>;
    enum class Property { battery, unavailableReason, status, revision };

    // Builds the model and its feed; samples nothing.
    static std::shared_ptr<BatteryModel> create(
        std::shared_ptr<Scheduler> scheduler, std::shared_ptr<MainExecutor> main,
        std::function<BatteryProvider()> makeProvider = &BatteryProvider::live);

    BatteryModel(PassKey, std::shared_ptr<Scheduler> scheduler, std::shared_ptr<MainExecutor> main,
                 std::function<BatteryProvider()> makeProvider);
    BatteryModel(const BatteryModel&) = delete;
    BatteryModel& operator=(const BatteryModel&) = delete;
    // The feed dies with the model, so its registration goes too.
    ~BatteryModel() override { listener_.cancel(); }

    // ItemModel
    SamplingLeasePtr lease(Duration every) override;
    using ItemModel::observe;
    ObserverToken observe(WeakObserver observer) override;
    ItemContent itemContent(ItemStyle style) const override;
    std::string accessibilityLabel() const override;

    // ModuleModel
    MenuBarModule module() const override { return MenuBarModule::battery; }
    StatusLevel status() const override { return status_.get(); }
    const std::optional<std::string>& unavailableReason() const override {
        return unavailableReason_.get();
    }

    // The latest status; none before the first reading and after an
    // unavailable one.
    const std::optional<BatteryStatus>& battery() const { return battery_.get(); }
    std::int64_t revision() const { return revision_.get(); }
    Feed& feed() { return feed_; }
    const Feed& feed() const { return feed_; }

    // Told when one property changes (the revision: on every reading).
    ObserverToken observe(Property property, WeakObserver observer);
    template <class Owner, class Handle>
    ObserverToken observe(Property property, const std::shared_ptr<Owner>& owner, Handle handle) {
        return observe(property, WeakObserver::of(owner, std::move(handle)));
    }

    // "Estimating time remaining", "2:05 remaining", "0:40 until full"; none
    // without a status or without minutes.
    static std::optional<std::string> timeRemainingText(
        const std::optional<BatteryStatus>& battery);
    // Tenths of a watt without the sign ("12.3 W"); the placeholder for a
    // number that is not finite or too large to be a battery's.
    static std::string wattsText(float watts);
    // Power, Cycles, Health and, when the adapter reports it, Adapter.
    static std::vector<StatPair> statPairs(const std::optional<BatteryStatus>& battery);

private:
    void accept(const Feed::Reading& reading);

    Feed feed_;
    StatusEvaluator evaluator_{Thresholds::batteryCharge};
    ObservableValue<std::optional<BatteryStatus>> battery_{std::nullopt};
    ObservableValue<std::optional<std::string>> unavailableReason_{std::nullopt};
    ObservableValue<StatusLevel> status_{StatusLevel::normal};
    ObservableValue<std::int64_t> revision_{0};
    Observers observers_;
    FeedListener listener_;
};

}  // namespace quillmere
