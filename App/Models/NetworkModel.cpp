/*
 * Turns readings of a network feed into three observable values and, on request, into text and
 * bars for a menu bar item and a spoken label. create() connects the feed to accept(), the one
 * place here that writes those values. itemContent() and accessibilityLabel() only read them back,
 * and the sparkline also reads the feed's own download history. Formatting happens when content is
 * asked for, not when a reading arrives.
 */
#include "App/Models/NetworkModel.h"

#include <cmath>

#include "App/Models/FeedSamplingLease.h"
#include "App/Models/SparklineLevels.h"
#include "Core/SubscriptionKind.h"

namespace quillmere {

// The listener is added after make_shared returns because no weak pointer to the model exists
// before then. The lambda holds the model weakly: the model owns the feed and the registration, so
// a strong capture would form a cycle and the model would never be destroyed. A reading that comes
// once the model is gone is dropped.
std::shared_ptr<NetworkModel> NetworkModel::create(std::shared_ptr<Scheduler> scheduler,
                                                   std::shared_ptr<MainExecutor> main,
                                                   std::function<NetworkProvider()> makeProvider) {
    auto model = std::make_shared<NetworkModel>(PassKey{}, std::move(scheduler), std::move(main),
                                                std::move(makeProvider));
    std::weak_ptr<NetworkModel> weak = model;
    model->listener_ = model->feed_.addListener([weak](const Feed::Reading& reading) {
        if (auto self = weak.lock()) {
            self->accept(reading);
        }
    });
    return model;
}

// The order of the two lambdas sets the history indexes. itemContent() asks for history(0) and
// expects received rates there, so swapping them would draw uploads under a download figure.
NetworkModel::NetworkModel(PassKey, std::shared_ptr<Scheduler> scheduler,
                           std::shared_ptr<MainExecutor> main,
                           std::function<NetworkProvider()> makeProvider)
    : feed_(std::move(scheduler), SubscriptionKind::interactive, historyCapacity,
            {[](const NetworkRates& rates) { return static_cast<float>(rates.receivedPerSecond); },
             [](const NetworkRates& rates) { return static_cast<float>(rates.sentPerSecond); }},
            std::move(makeProvider), std::move(main)) {}

// The feed dies with the model, so its registration goes too.
NetworkModel::~NetworkModel() {
    listener_.cancel();
}

SamplingLeasePtr NetworkModel::lease(Duration every) {
    return FeedSamplingLease::wrapping(feed_.lease(every));
}

ObserverToken NetworkModel::observe(WeakObserver observer) {
    return observers_.add(std::move(observer));
}

ObserverToken NetworkModel::observe(Property property, WeakObserver observer) {
    switch (property) {
        case Property::rates:
            return rates_.observe(std::move(observer));
        case Property::unavailableReason:
            return reason_.observe(std::move(observer));
        case Property::revision:
            // Breaks out to the shared return below, so the function returns a token on every
            // path.
            break;
    }
    return revision_.observe(std::move(observer));
}

// Each branch sets one value and clears the other, so after a reading there are either rates or a
// reason, not both. The general observers are told last and so find all three values from the same
// reading.
void NetworkModel::accept(const Feed::Reading& reading) {
    if (const MetricError* error = reading.error()) {
        rates_.set(std::nullopt);
        reason_.set(error->reason());
    } else {
        rates_.set(*reading.sample());
        reason_.set(std::nullopt);
    }
    // Adding one makes the value differ even when a reading equals the last one, so its watchers
    // are told where those of the rates are not.
    revision_.set(revision_.get() + 1);
    observers_.notify();
}

namespace {

DisplayValue rate(const std::optional<NetworkRates>& rates, double NetworkRates::*field) {
    // Without rates this passes nullopt instead of 0, which keeps a missing reading apart from an
    // idle link. The inner std::optional gives both branches of the conditional a common type.
    return DisplayValue::fromByteRate(rates ? std::optional((*rates).*field) : std::nullopt,
                                      ByteScale::decimal);
}

}  // namespace

ItemContent NetworkModel::itemContent(ItemStyle style) const {
    const auto& rates = rates_.get();
    ItemContent content;
    content.status = StatusLevel::normal;
    switch (style) {
        case ItemStyle::twoLine:
            content.value = rate(rates, &NetworkRates::sentPerSecond);
            content.secondary = rate(rates, &NetworkRates::receivedPerSecond);
            break;
        case ItemStyle::sparkline: {
            content.value = rate(rates, &NetworkRates::receivedPerSecond);
            const MetricRingBuffer& download = feed_.history(0);
            float peak = 0;
            if (const auto statistics = download.statistics(0)) {
                peak = statistics->max;
            }
            // An overflowing reading would flatten every other bar to nothing.
            if (!std::isfinite(peak)) {
                peak = 0;
            }
            // The scale has a floor of 1, so an empty history, an idle link or a peak reset above
            // never yields a zero scale. A peak of 0.4 becomes 1, while 250000 is used as it is.
            content.sparkline = sparklineLevels(download, peak > 1 ? peak : 1.0f);
            break;
        }
        default:
            content.symbol = std::string(symbol(module()));
            // The sum is taken before formatting, so it is rounded once: 1500 received and 500
            // sent are formatted as 2000.
            content.value = DisplayValue::fromByteRate(
                rates ? std::optional(rates->receivedPerSecond + rates->sentPerSecond)
                      : std::nullopt,
                ByteScale::decimal);
            break;
    }
    return content;
}

std::string NetworkModel::accessibilityLabel() const {
    const auto& rates = rates_.get();
    if (!rates) {
        return "Network unavailable";
    }
    return "Network, download " + rate(rates, &NetworkRates::receivedPerSecond).text() +
           ", upload " + rate(rates, &NetworkRates::sentPerSecond).text();
}

}  // namespace quillmere
