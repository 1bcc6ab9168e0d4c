/*
 * Keeps the latest memory reading from a metric feed in observable values and derives the menu-bar
 * content and spoken label from them. Each reading reaches accept through the listener, which
 * stores the values first and notifies afterwards. Holding a lease is what makes the feed sample.
 * Instances have to come from create, because the constructor alone registers no listener.
 */
#include "App/Models/MemoryModel.h"

#include "App/Models/FeedSamplingLease.h"
#include "App/Models/SparklineLevels.h"
#include "App/Models/SpokenNumber.h"
#include "Core/SubscriptionKind.h"

namespace quillmere {

std::shared_ptr<MemoryModel> MemoryModel::create(std::shared_ptr<Scheduler> scheduler,
                                                 std::shared_ptr<MainExecutor> main,
                                                 std::function<MemoryProvider()> makeProvider) {
    auto model = std::make_shared<MemoryModel>(PassKey{}, std::move(scheduler), std::move(main),
                                               std::move(makeProvider));
    // The callback holds the model weakly: the feed is a member of the model, so a strong capture
    // could keep both alive for good. Locking also keeps the model alive while accept runs. This
    // cannot move into the constructor, where no shared_ptr to the model exists yet.
    std::weak_ptr<MemoryModel> weak = model;
    model->listener_ = model->feed_.addListener([weak](const Feed::Reading& reading) {
        if (auto self = weak.lock()) {
            self->accept(reading);
        }
    });
    return model;
}

// The single extractor fills history 0, the buffer itemContent reads for its sparkline.
MemoryModel::MemoryModel(PassKey, std::shared_ptr<Scheduler> scheduler,
                         std::shared_ptr<MainExecutor> main,
                         std::function<MemoryProvider()> makeProvider)
    : feed_(std::move(scheduler), SubscriptionKind::interactive, historyCapacity,
            {[](const MemoryUsage& usage) { return usage.usedFraction(); }},
            std::move(makeProvider), std::move(main)) {}

// The feed dies with the model, so its registration goes too.
MemoryModel::~MemoryModel() {
    listener_.cancel();
}

StatusLevel MemoryModel::statusOf(MemoryPressure pressure) {
    switch (pressure) {
        case MemoryPressure::warning:
            return StatusLevel::elevated;
        case MemoryPressure::critical:
            return StatusLevel::critical;
        case MemoryPressure::normal:
        case MemoryPressure::unknown:
            break;
    }
    return StatusLevel::normal;
}

SamplingLeasePtr MemoryModel::lease(Duration every) {
    return FeedSamplingLease::wrapping(feed_.lease(every));
}

ObserverToken MemoryModel::observe(WeakObserver observer) {
    return observers_.add(std::move(observer));
}

ObserverToken MemoryModel::observe(Property property, WeakObserver observer) {
    switch (property) {
        case Property::usage:
            return usage_.observe(std::move(observer));
        case Property::unavailableReason:
            return reason_.observe(std::move(observer));
        case Property::status:
            return status_.observe(std::move(observer));
        case Property::revision:
            break;
    }
    return revision_.observe(std::move(observer));
}

void MemoryModel::accept(const Feed::Reading& reading) {
    if (const MetricError* error = reading.error()) {
        // A failed reading clears the usage and resets the status, so an earlier critical pressure
        // does not linger beside the error.
        usage_.set(std::nullopt);
        reason_.set(error->reason());
        status_.set(StatusLevel::normal);
    } else {
        // The dereference relies on a reading without an error carrying a sample.
        const MemoryUsage& usage = *reading.sample();
        usage_.set(usage);
        reason_.set(std::nullopt);
        status_.set(statusOf(usage.pressure));
    }
    // The number grows each time, so its watchers also hear of readings that repeat the same
    // usage.
    revision_.set(revision_.get() + 1);
    observers_.notify();
}

ItemContent MemoryModel::itemContent(ItemStyle style) const {
    ItemContent content;
    content.symbol = std::string(symbol(module()));
    if (const auto& usage = usage_.get()) {
        content.fraction = usage->usedFraction();
    }
    // Has to follow the block above, since the value is built from the fraction set there.
    content.value = DisplayValue::fromFraction(content.fraction);
    if (style == ItemStyle::sparkline) {
        // The history holds fractions, so 1.0 is passed as their upper end.
        content.sparkline = sparklineLevels(feed_.history(0), 1.0f);
    }
    content.status = status_.get();
    return content;
}

std::string MemoryModel::accessibilityLabel() const {
    const auto& usage = usage_.get();
    if (!usage) {
        return "Memory unavailable";
    }
    return "Memory " + wholeNumberText(usage->usedFraction() * 100.0f) +
           " percent used, pressure " + std::string(memoryPressureName(usage->pressure));
}

}  // namespace quillmere
