/*
 * Keeps the latest CPU load, or the reason there is none, and derives the item's content, status
 * and spoken label from it. Readings arrive through the listener that create() adds and end in
 * accept(), which replaces the stored values and then tells the observers. itemContent() combines
 * those values with the feed's own history of totals when a sparkline is wanted.
 */
#include "App/Models/CPUModel.h"

#include <cmath>

#include "App/Models/FeedSamplingLease.h"
#include "App/Models/SparklineLevels.h"
#include "App/Models/SpokenNumber.h"
#include "Core/SubscriptionKind.h"
#include "Core/Thresholds.h"

namespace quillmere {

std::shared_ptr<CPUModel> CPUModel::create(std::shared_ptr<Scheduler> scheduler,
                                           std::shared_ptr<MainExecutor> main,
                                           std::function<CPUProvider()> makeProvider) {
    auto model = std::make_shared<CPUModel>(PassKey{}, std::move(scheduler), std::move(main),
                                            std::move(makeProvider));
    // Captured weakly because the model owns the feed that holds this listener: a strong pointer
    // would form a cycle and the model might never be destroyed.
    std::weak_ptr<CPUModel> weak = model;
    model->listener_ = model->feed_.addListener([weak](const Feed::Reading& reading) {
        if (auto self = weak.lock()) {
            self->accept(reading);
        }
    });
    return model;
}

// The order of these functions numbers the ring buffers. itemContent() draws history(0), so the
// total has to stay first.
CPUModel::CPUModel(PassKey, std::shared_ptr<Scheduler> scheduler,
                   std::shared_ptr<MainExecutor> main, std::function<CPUProvider()> makeProvider)
    : feed_(std::move(scheduler), SubscriptionKind::interactive, historyCapacity,
            {[](const CPULoad& load) { return load.total; },
             [](const CPULoad& load) { return load.user; },
             [](const CPULoad& load) { return load.system; }},
            std::move(makeProvider), std::move(main)),
      evaluator_(Thresholds::cpuLoad) {}

// The feed dies with the model, so its registration goes too.
CPUModel::~CPUModel() {
    listener_.cancel();
}

SamplingLeasePtr CPUModel::lease(Duration every) {
    return FeedSamplingLease::wrapping(feed_.lease(every));
}

ObserverToken CPUModel::observe(WeakObserver observer) {
    return observers_.add(std::move(observer));
}

ObserverToken CPUModel::observe(Property property, WeakObserver observer) {
    switch (property) {
        case Property::load:
            return load_.observe(std::move(observer));
        case Property::unavailableReason:
            return reason_.observe(std::move(observer));
        case Property::status:
            return status_.observe(std::move(observer));
        case Property::revision:
            break;
    }
    return revision_.observe(std::move(observer));
}

// The evaluator judges readings in a row, so it gets one call for each reading, a failed one
// included as an absent value. Clearing the load on an error is what makes the label say "CPU
// unavailable" instead of repeating an old number.
void CPUModel::accept(const Feed::Reading& reading) {
    if (const MetricError* error = reading.error()) {
        load_.set(std::nullopt);
        reason_.set(error->reason());
        status_.set(evaluator_.evaluate(std::nullopt));
    } else {
        const CPULoad& load = *reading.sample();
        load_.set(load);
        reason_.set(std::nullopt);
        status_.set(evaluator_.evaluate(load.total));
    }
    revision_.set(revision_.get() + 1);
    observers_.notify();
}

ItemContent CPUModel::itemContent(ItemStyle style) const {
    ItemContent content;
    content.symbol = std::string(symbol(module()));
    const auto& load = load_.get();
    if (load && std::isfinite(load->total)) {
        content.fraction = load->total;
    }
    // Made from the fraction, not from the load, so that text and drawing agree: a total that
    // isn't finite counts as absent in both.
    content.value = DisplayValue::fromFraction(content.fraction);
    if (style == ItemStyle::sparkline) {
        content.sparkline = sparklineLevels(feed_.history(0), 1.0f);
    }
    content.status = status_.get();
    return content;
}

std::string CPUModel::accessibilityLabel() const {
    const auto& load = load_.get();
    if (!load) {
        return "CPU unavailable";
    }
    // The total is a fraction of one, so 0.42 is spoken as 42 percent.
    return "CPU " + wholeNumberText(load->total * 100.0f) + " percent";
}

}  // namespace quillmere
