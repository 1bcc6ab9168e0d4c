#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Foundation/ObservableValue.h"
#include "App/Foundation/Observers.h"
#include "App/Foundation/WeakObserver.h"
#include "App/Models/ModuleModel.h"
#include "Core/FeedListener.h"
#include "Core/MetricFeed.h"
#include "Core/MetricProvider.h"
#include "Core/Scheduler.h"
#include "Platform/MainExecutor.h"

namespace quillmere {

// The observable model over one feed of any provider: the latest good sample,
// the sentence of the last failure and a counter of accepted readings. The
// registry builds one per silicon and disk feed; pages and the sensors model
// read them.
//
//   auto gpu = FeedModel<GPUProvider>::create(scheduler, main, {activeResidency},
//                                            GPUProvider::live);
//   auto lease = gpu->feed().lease(std::chrono::seconds(1));   // starts sampling
//   auto token = gpu->observe(view, [](GPUView& v) { v.refresh(); });
//
// Building one samples nothing; the feed samples while leased.
//
// Each accepted reading updates sample and reason, then revision, then tells
// the observers, so an observer sees all three new. The sample's watchers are
// told on every reading (samples need not be comparable); the reason's only
// when it changes; the revision's always.
//
// Main thread only.
template <MetricProvider P>
class FeedModel {
    struct PassKey {};

public:
    using Sample = typename P::Sample;
    using Feed = MetricFeed<P>;
    using Extractor = typename Feed::Extractor;
    using Reading = typename Feed::Reading;

    enum class Property { sample, unavailableReason, revision };

    static std::shared_ptr<FeedModel> create(std::shared_ptr<Scheduler> scheduler,
                                             std::shared_ptr<MainExecutor> main,
                                             std::vector<Extractor> extractors,
                                             std::function<P()> makeProvider) {
        auto model = std::make_shared<FeedModel>(PassKey{}, std::move(scheduler), std::move(main),
                                                 std::move(extractors), std::move(makeProvider));
        std::weak_ptr<FeedModel> weak = model;
        model->listener_ = model->feed_.addListener([weak](const Reading& reading) {
            if (auto self = weak.lock()) {
                self->accept(reading);
            }
        });
        return model;
    }

    FeedModel(PassKey, std::shared_ptr<Scheduler> scheduler, std::shared_ptr<MainExecutor> main,
              std::vector<Extractor> extractors, std::function<P()> makeProvider)
        : feed_(std::move(scheduler), SubscriptionKind::interactive, ModuleModel::historyCapacity,
                std::move(extractors), std::move(makeProvider), std::move(main)) {}

    FeedModel(const FeedModel&) = delete;
    FeedModel& operator=(const FeedModel&) = delete;

    // The feed dies with the model, so its registration goes too.
    ~FeedModel() { listener_.cancel(); }

    // The latest good sample; none before the first reading and after an
    // unavailable one.
    const std::optional<Sample>& sample() const { return sample_; }
    const std::optional<std::string>& unavailableReason() const { return reason_.get(); }
    std::int64_t revision() const { return revision_.get(); }

    // Lease with feed().lease(interval); ring buffers with feed().history(i).
    Feed& feed() { return feed_; }
    const Feed& feed() const { return feed_; }

    // Told after every accepted reading.
    ObserverToken observe(WeakObserver observer) {
        return observers_.add(std::move(observer));
    }
    template <class Owner, class Handle>
    ObserverToken observe(const std::shared_ptr<Owner>& owner, Handle handle) {
        return observe(WeakObserver::of(owner, std::move(handle)));
    }

    // Told when one property changes (the sample: on every reading).
    ObserverToken observe(Property property, WeakObserver observer) {
        switch (property) {
            case Property::sample:
                return sampleObservers_.add(std::move(observer));
            case Property::unavailableReason:
                return reason_.observe(std::move(observer));
            case Property::revision:
                break;
        }
        return revision_.observe(std::move(observer));
    }
    template <class Owner, class Handle>
    ObserverToken observe(Property property, const std::shared_ptr<Owner>& owner, Handle handle) {
        return observe(property, WeakObserver::of(owner, std::move(handle)));
    }

private:
    void accept(const Reading& reading) {
        // Both stored before either is announced, so each watcher sees both new.
        if (const MetricError* error = reading.error()) {
            sample_.reset();
            reason_.set(error->reason());
        } else {
            sample_ = *reading.sample();
            reason_.set(std::nullopt);
        }
        sampleObservers_.notify();
        revision_.set(revision_.get() + 1);
        observers_.notify();
    }

    Feed feed_;
    std::optional<Sample> sample_;
    Observers sampleObservers_;
    ObservableValue<std::optional<std::string>> reason_{std::nullopt};
    ObservableValue<std::int64_t> revision_{0};
    Observers observers_;
    FeedListener listener_;
};

}  // namespace quillmere
