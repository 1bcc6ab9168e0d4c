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
#include "Providers/NetworkProvider.h"

namespace quillmere {

// The network module's model: the latest download and upload rates, and the
// item's content in its three styles (two lines, icon and value, sparkline)
// and spoken label. It derives no status: always normal. Byte rates use the
// decimal scale.
//
// Ring buffers of the feed: 0 download (received), 1 upload (sent).
//
// Each accepted reading stores rates and reason, then bumps revision, then
// tells the observers. rates and reason tell their own watchers only when they
// change; revision on every reading.
//
// Main thread only.
class NetworkModel final : public ModuleModel {
    struct PassKey {};

public:
    using Feed = MetricFeed<NetworkProvider>;
    enum class Property { rates, unavailableReason, revision };

    static std::shared_ptr<NetworkModel> create(
        std::shared_ptr<Scheduler> scheduler, std::shared_ptr<MainExecutor> main,
        std::function<NetworkProvider()> makeProvider = &NetworkProvider::live);

    NetworkModel(PassKey, std::shared_ptr<Scheduler> scheduler, std::shared_ptr<MainExecutor> main,
                 std::function<NetworkProvider()> makeProvider);
    ~NetworkModel() override;

    using ItemModel::observe;
    SamplingLeasePtr lease(Duration every) override;
    ObserverToken observe(WeakObserver observer) override;
    // Two lines: upload over download. Sparkline: download with the levels of
    // its history, scaled to the busiest reading held. Any other style: the
    // glyph and the sum of both.
    ItemContent itemContent(ItemStyle style) const override;
    // "Network, download 1.00 MB/s, upload 0 B/s"; "Network unavailable".
    std::string accessibilityLabel() const override;

    MenuBarModule module() const override { return MenuBarModule::network; }
    StatusLevel status() const override { return StatusLevel::normal; }
    const std::optional<std::string>& unavailableReason() const override { return reason_.get(); }
    const std::optional<NetworkRates>& rates() const { return rates_.get(); }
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
    ObservableValue<std::optional<NetworkRates>> rates_{std::nullopt};
    ObservableValue<std::optional<std::string>> reason_{std::nullopt};
    ObservableValue<std::int64_t> revision_{0};
    Observers observers_;
    FeedListener listener_;
};

}  // namespace quillmere
