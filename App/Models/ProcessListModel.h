#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "App/Foundation/ObservableValue.h"
#include "App/Foundation/Observers.h"
#include "App/Foundation/WeakObserver.h"
#include "App/Models/ProcessIdentity.h"
#include "App/Models/ProcessesPageState.h"
#include "App/Models/RunningApplications.h"
#include "App/Models/SamplingLease.h"
#include "Core/Duration.h"
#include "Core/FeedListener.h"
#include "Core/MetricFeed.h"
#include "Providers/ProcessListDemand.h"
#include "Providers/ProcessProvider.h"

namespace quillmere {

// The full process listing behind the Processes page and the disk page's
// process table: the newest listing, or why there is none, and the rows the
// pages show, with each process's application name and icon looked up once.
//
// It samples nothing by itself. A lease (lease()) claims the full listing
// from the process sampler and then leases the model's own process feed;
// while no lease is held the feed is idle. The insights controller may lease
// feed() directly with its own claim.
//
//   auto lease = processList->lease(std::chrono::seconds(2));
//   auto token = processList->observe(session, [](Session& s) { s.markDirty(); });
//   ProcessesPageState state = processList->pageState();   // on the next frame
//   lease->release();
//
// Main thread only.
class ProcessListModel : public std::enable_shared_from_this<ProcessListModel> {
    struct PassKey {};

public:
    using Feed = MetricFeed<ProcessProvider>;
    enum class Property { list, unavailableReason };

    // The identity cache is pruned when it holds more than this many entries
    // beyond the listing's row count.
    static constexpr std::size_t identitySlack = 64;

    // Builds the model and its feed; samples nothing. `demand` is the one the
    // provider reads (the process-wide demand in the app).
    static std::shared_ptr<ProcessListModel> create(
        std::shared_ptr<Scheduler> scheduler, std::shared_ptr<MainExecutor> main,
        std::shared_ptr<RunningApplications> applications,
        std::shared_ptr<ProcessListDemand> demand = ProcessListDemand::shared(),
        std::function<ProcessProvider()> makeProvider = &ProcessProvider::live);

    ProcessListModel(PassKey, std::shared_ptr<Scheduler> scheduler,
                     std::shared_ptr<MainExecutor> main,
                     std::shared_ptr<RunningApplications> applications,
                     std::shared_ptr<ProcessListDemand> demand,
                     std::function<ProcessProvider()> makeProvider);
    ProcessListModel(const ProcessListModel&) = delete;
    ProcessListModel& operator=(const ProcessListModel&) = delete;
    // The feed dies with the model, so its registration goes too.
    ~ProcessListModel() { listener_.cancel(); }

    // Claims the full listing, then leases the feed at `interval`. The claim
    // comes first so the first sample of the new subscription is already a
    // full one. Releasing ends the feed lease, then the claim, once. A lease
    // of a feed that nobody held drops the listing kept from before (and
    // tells the observers): a first reading sampled before the claim came
    // carries no listing and would otherwise make the old one current.
    SamplingLeasePtr lease(Duration interval);

    Feed& feed() { return feed_; }

    // The newest listing; none before the first and after an unavailable
    // reading.
    const std::optional<ProcessListing>& list() const { return list_.get(); }
    // The newest listing only while it is current (see CurrentReading.h):
    // none from when the feed's last holder let go until a fresh listing
    // comes, so that processes ended since are never listed as running.
    const std::optional<ProcessListing>& currentList() const;
    // Why the feed has no data; none while listings arrive.
    const std::optional<std::string>& unavailableReason() const { return unavailableReason_.get(); }

    // The page's rows and figures from the current listing: not loaded while
    // there is none. Looks up each process not seen before (and caches the
    // answer); notifies nobody.
    ProcessesPageState pageState();

    // The icon cached for a row by pageState(); none for a row never built
    // or built without one. Never looks anything up.
    std::optional<IconRef> icon(const ProcessRowID& id) const;

    std::size_t cachedIdentityCount() const { return identities_.size(); }

    // Told after every accepted reading that changes the model.
    ObserverToken observe(WeakObserver observer) {
        return observers_.add(std::move(observer));
    }
    template <class Owner, class Handle>
    ObserverToken observe(const std::shared_ptr<Owner>& owner, Handle handle) {
        return observe(WeakObserver::of(owner, std::move(handle)));
    }
    // Told when one property changes: an equal listing tells nobody.
    ObserverToken observe(Property property, WeakObserver observer) {
        return property == Property::list ? list_.observe(std::move(observer))
                                          : unavailableReason_.observe(std::move(observer));
    }
    template <class Owner, class Handle>
    ObserverToken observe(Property property, const std::shared_ptr<Owner>& owner, Handle handle) {
        return observe(property, WeakObserver::of(owner, std::move(handle)));
    }

private:
    void handle(const Feed::Reading& reading);
    void prune(const ProcessListing& listing);

    ObservableValue<std::optional<ProcessListing>> list_{std::nullopt};
    ObservableValue<std::optional<std::string>> unavailableReason_{std::nullopt};
    Feed feed_;
    FeedListener listener_;
    Observers observers_;
    std::unordered_map<ProcessRowID, ProcessIdentity> identities_;
    std::shared_ptr<RunningApplications> applications_;
    std::shared_ptr<ProcessListDemand> demand_;
};

}  // namespace quillmere
