#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "App/Foundation/ObservableValue.h"
#include "App/Foundation/Observers.h"
#include "App/Foundation/WeakObserver.h"
#include "App/Models/ProcessIdentity.h"
#include "App/Models/RunningApplications.h"
#include "Core/FeedListener.h"
#include "Core/MetricFeed.h"
#include "Providers/ProcessProvider.h"

namespace quillmere {

// The latest top processes (by CPU, memory and energy) for the popovers'
// process lists and the desktop window, and the name and icon each row shows.
//
// The model owns a feed of the process sampler that samples only while
// leased: holders lease `feed()` directly (this is no status-item model).
// After every accepted reading the observers run.
//
// A row's identity is looked up once per (pid, sampled name) and cached: the
// running application with that pid when its program's file name begins
// with the sampled name, else the sampled name alone. The cache is pruned
// when a reading arrives while it holds more than 64 entries.
//
// Main thread only.
class ProcessesModel : public std::enable_shared_from_this<ProcessesModel> {
public:
    using Feed = MetricFeed<ProcessProvider>;

    // The cache is pruned when it holds more entries than this.
    static constexpr std::size_t identityCacheLimit = 64;

    enum class Property { snapshot, unavailableReason };

    // Builds the model and its feed; samples nothing.
    static std::shared_ptr<ProcessesModel> create(
        std::shared_ptr<Scheduler> scheduler, std::shared_ptr<MainExecutor> main,
        std::shared_ptr<RunningApplications> applications,
        std::function<ProcessProvider()> makeProvider = &ProcessProvider::live);

    ProcessesModel(const ProcessesModel&) = delete;
    ProcessesModel& operator=(const ProcessesModel&) = delete;
    // The feed dies with the model, so its registration goes too.
    ~ProcessesModel() { listener_.cancel(); }

    // Lease with feed().lease(interval).
    Feed& feed() { return feed_; }

    // The latest top lists; absent before the first reading and after an
    // unavailable one.
    const std::optional<ProcessSnapshot>& snapshot() const { return snapshot_.get(); }
    // The latest top lists only while they are current (see
    // CurrentReading.h): absent from when the feed's last holder let go
    // until a fresh reading comes.
    const std::optional<ProcessSnapshot>& currentSnapshot() const;
    // The sentence of the last unavailable reading; absent after a good one.
    const std::optional<std::string>& unavailableReason() const { return unavailableReason_.get(); }

    // Told after every accepted reading.
    ObserverToken observe(WeakObserver observer) { return observers_.add(std::move(observer)); }
    template <class Owner, class Handle>
    ObserverToken observe(const std::shared_ptr<Owner>& owner, Handle handle) {
        return observe(WeakObserver::of(owner, std::move(handle)));
    }
    // Told when one property changes: two equal snapshots in a row tell once.
    ObserverToken observe(Property property, WeakObserver observer) {
        return property == Property::snapshot ? snapshot_.observe(std::move(observer))
                                              : unavailableReason_.observe(std::move(observer));
    }
    template <class Owner, class Handle>
    ObserverToken observe(Property property, const std::shared_ptr<Owner>& owner, Handle handle) {
        return observe(property, WeakObserver::of(owner, std::move(handle)));
    }

    // The name and icon of a top-list row, from the cache or looked up now
    // and cached. A cached identity is kept as first found until pruned.
    ProcessIdentity identity(const ProcessUsage& process);

    std::size_t cachedIdentityCount() const { return identities_.size(); }

    // The application when its program's file name begins with the sampled
    // name (byte for byte, no case folding); an empty name never matches.
    static std::optional<RunningApplication> matchingApplication(
        std::optional<RunningApplication> application, std::string_view sampledName);

    // What `identity` stores for a process it has not seen.
    static ProcessIdentity lookupIdentity(RunningApplications& applications, std::int32_t pid,
                                          const std::string& sampledName);

private:
    struct Key {
        std::int32_t pid = 0;
        std::string name;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept;
    };
    struct PassKey {};

public:
    ProcessesModel(PassKey, std::shared_ptr<Scheduler> scheduler,
                   std::shared_ptr<MainExecutor> main,
                   std::shared_ptr<RunningApplications> applications,
                   std::function<ProcessProvider()> makeProvider);

private:
    void handle(const Feed::Reading& reading);
    void prune(const ProcessSnapshot& snapshot);

    ObservableValue<std::optional<ProcessSnapshot>> snapshot_{std::nullopt};
    ObservableValue<std::optional<std::string>> unavailableReason_{std::nullopt};
    Feed feed_;
    FeedListener listener_;
    Observers observers_;
    std::unordered_map<Key, ProcessIdentity, KeyHash> identities_;
    std::shared_ptr<RunningApplications> applications_;
};

}  // namespace quillmere
