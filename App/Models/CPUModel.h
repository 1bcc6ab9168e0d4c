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
#include "Core/StatusEvaluator.h"
#include "Platform/MainExecutor.h"
#include "Providers/CPUProvider.h"

namespace quillmere {

// The CPU module's model: the latest load, a status level that rises only
// after three busy readings in a row and falls with a margin, and the item's
// content and spoken label.
//
// Ring buffers of the feed: 0 total, 1 user, 2 system.
//
// Each accepted reading stores load, reason and status, then bumps revision,
// then tells the observers. load, reason and status tell their own watchers
// only when they change; revision on every reading.
//
// Main thread only.
class CPUModel final : public ModuleModel {
    struct PassKey {};

public:
    using Feed = MetricFeed<CPUProvider>;
    enum class Property { load, unavailableReason, status, revision };

    static std::shared_ptr<CPUModel> create(
        std::shared_ptr<Scheduler> scheduler, std::shared_ptr<MainExecutor> main,
        std::function<CPUProvider()> makeProvider = &CPUProvider::live);

    CPUModel(PassKey, std::shared_ptr<Scheduler> scheduler, std::shared_ptr<MainExecutor> main,
             std::function<CPUProvider()> makeProvider);
    ~CPUModel() override;

    using ItemModel::observe;
    SamplingLeasePtr lease(Duration every) override;
    ObserverToken observe(WeakObserver observer) override;
    ItemContent itemContent(ItemStyle style) const override;
    // "CPU 42 percent"; "CPU unavailable" without a load.
    std::string accessibilityLabel() const override;

    MenuBarModule module() const override { return MenuBarModule::cpu; }
    StatusLevel status() const override { return status_.get(); }
    const std::optional<std::string>& unavailableReason() const override { return reason_.get(); }
    const std::optional<CPULoad>& load() const { return load_.get(); }
    std::int64_t revision() const { return revision_.get(); }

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
    ObservableValue<std::optional<CPULoad>> load_{std::nullopt};
    ObservableValue<std::optional<std::string>> reason_{std::nullopt};
    ObservableValue<StatusLevel> status_{StatusLevel::normal};
    ObservableValue<std::int64_t> revision_{0};
    StatusEvaluator evaluator_;
    Observers observers_;
    FeedListener listener_;
};

}  // namespace quillmere
