/*
 * Keeps the newest full process listing and turns it into page rows on demand. Readings reach
 * handle(), which stores a listing or clears it, tells the observers and trims the identity cache.
 * pageState() later builds the rows, filling that cache with names and icons, and icon() only
 * reads it, so a row has an icon only after pageState() has built it. lease() ties the feed's
 * sampling to the claim that asks for full listings.
 */
#include "App/Models/ProcessListModel.h"

#include <unordered_set>
#include <utility>

#include "App/Models/CurrentReading.h"
#include "App/Models/FeedSamplingLease.h"
#include "App/Models/ProcessesModel.h"

namespace quillmere {

namespace {

// A feed lease together with the full-listing claim it needs. Destroyed
// without release(), it drops both references: the feed lease keeps its
// subscription, as every lease does, while the claim (which withdraws
// itself when the last reference goes) ends.
class ProcessListLease final : public SamplingLease {
public:
    ProcessListLease(SamplingLeasePtr feed, std::shared_ptr<ProcessListDemand::Claim> claim)
        : feed_(std::move(feed)), claim_(std::move(claim)) {}

    // Each member is emptied before its release() is called, so a second call, or one made from
    // inside the first, finds null and does nothing. The feed goes first, so this lease does not
    // keep sampling after its claim has ended.
    void release() override {
        if (auto feed = std::exchange(feed_, nullptr)) {
            feed->release();
        }
        if (auto claim = std::exchange(claim_, nullptr)) {
            claim->release();
        }
    }

private:
    SamplingLeasePtr feed_;
    std::shared_ptr<ProcessListDemand::Claim> claim_;
};

}  // namespace

// The feed gets a history capacity of 1 and an empty list of value functions, because this model
// reads only whole listings and no numeric series.
ProcessListModel::ProcessListModel(PassKey, std::shared_ptr<Scheduler> scheduler,
                                   std::shared_ptr<MainExecutor> main,
                                   std::shared_ptr<RunningApplications> applications,
                                   std::shared_ptr<ProcessListDemand> demand,
                                   std::function<ProcessProvider()> makeProvider)
    : feed_(std::move(scheduler), SubscriptionKind::interactive, 1, {}, std::move(makeProvider),
            std::move(main)),
      applications_(std::move(applications)),
      demand_(std::move(demand)) {}

std::shared_ptr<ProcessListModel> ProcessListModel::create(
    std::shared_ptr<Scheduler> scheduler, std::shared_ptr<MainExecutor> main,
    std::shared_ptr<RunningApplications> applications, std::shared_ptr<ProcessListDemand> demand,
    std::function<ProcessProvider()> makeProvider) {
    auto model = std::make_shared<ProcessListModel>(PassKey{}, std::move(scheduler),
                                                    std::move(main), std::move(applications),
                                                    std::move(demand), std::move(makeProvider));
    // The weak capture avoids a cycle: the model owns both the feed and the registration, so a
    // strong pointer would keep it alive for good.
    model->listener_ =
        model->feed_.addListener([weak = std::weak_ptr<ProcessListModel>(model)](const auto& r) {
            if (auto self = weak.lock()) {
                self->handle(r);
            }
        });
    return model;
}

SamplingLeasePtr ProcessListModel::lease(Duration interval) {
    // This test has to run before the new lease is taken, while a missing latest reading still
    // tells that the kept listing is left over from an earlier holder. With no listing kept,
    // nothing changes and nobody is told.
    if (!feed_.latest() && list_.get()) {
        list_.set(std::nullopt);
        observers_.notify();
    }
    auto claim = demand_->claim();
    auto feedLease = FeedSamplingLease::wrapping(feed_.lease(interval));
    return std::make_unique<ProcessListLease>(std::move(feedLease), std::move(claim));
}

void ProcessListModel::handle(const Feed::Reading& reading) {
    if (const MetricError* error = reading.error()) {
        list_.set(std::nullopt);
        // Every error clears the listing, but only an unavailable one leaves a reason. After
        // another kind of error the model has neither, and the page is simply not loaded.
        unavailableReason_.set(error->isUnavailable() ? std::optional(error->reason())
                                                      : std::nullopt);
    } else {
        const auto& listing = reading.sample()->listing;
        if (!listing) {
            // Sampled before the claim reached the sampler: the page keeps
            // what it shows.
            return;
        }
        list_.set(*listing);
        unavailableReason_.set(std::nullopt);
        // The slack spares most readings the cost of a prune. With 300 rows the cache may hold 364
        // identities, and the 365th makes the next listing trim it.
        if (identities_.size() > listing->rows.size() + identitySlack) {
            prune(*listing);
        }
    }
    observers_.notify();
}

// Collecting the listed ids in a set first makes each cached entry cost one hash lookup instead of
// a scan of all rows. An id dropped here is looked up afresh if it is listed again.
void ProcessListModel::prune(const ProcessListing& listing) {
    std::unordered_set<ProcessRowID> listed;
    listed.reserve(listing.rows.size());
    for (const auto& row : listing.rows) {
        listed.insert(row.id());
    }
    std::erase_if(identities_, [&](const auto& entry) { return !listed.contains(entry.first); });
}

const std::optional<ProcessListing>& ProcessListModel::currentList() const {
    return currentReading(feed_, list_.get());
}

ProcessesPageState ProcessListModel::pageState() {
    ProcessesPageState state;
    // The reason passes through the same currency check as the listing, so one left from an
    // earlier holder of the feed is not shown as present.
    state.unavailableReason = currentReading(feed_, unavailableReason_.get());
    const auto& listing = currentList();
    if (!listing) {
        return state;
    }
    state.isLoaded = true;
    // Shares are stored as fractions and shown as percentages, so 0.25 becomes 25. The same holds
    // for each row's figure below.
    state.otherCPU = static_cast<double>(listing->otherCPU) * 100;
    state.unreadableCount = listing->unreadableCount;
    state.rows.reserve(listing->rows.size());
    for (const auto& row : listing->rows) {
        const ProcessRowID id = row.id();
        auto it = identities_.find(id);
        if (it == identities_.end()) {
            // The lookup runs once for each cached id, and the returned iterator serves the row
            // below. The name shown is the cached one, so a sampled name that changes later does
            // not appear while the entry stays.
            it = identities_
                     .insert_or_assign(
                         id, ProcessesModel::lookupIdentity(*applications_, row.pid, row.name))
                     .first;
        }
        ProcessesPageState::Row out;
        out.id = id;
        out.pid = row.pid;
        out.name = it->second.name;
        out.cpu = static_cast<double>(row.cpu) * 100;
        out.memory = row.footprint;
        out.watts = static_cast<double>(row.watts);
        out.diskRead = row.diskReadPerSecond;
        out.diskWrite = row.diskWritePerSecond;
        state.rows.push_back(std::move(out));
    }
    return state;
}

// The answer is a copy, so it stays valid after handle() prunes the entry it came from.
std::optional<IconRef> ProcessListModel::icon(const ProcessRowID& id) const {
    const auto it = identities_.find(id);
    return it == identities_.end() ? std::nullopt : it->second.icon;
}

}  // namespace quillmere
