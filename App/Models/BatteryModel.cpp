/*
 * Turns each reading of the battery feed into observable values and builds from them what the menu
 * bar item, its spoken label and the battery texts show. create() ties the feed's listener to
 * accept(), the one place here that writes the stored values; itemContent() and
 * accessibilityLabel() only read them, so both describe the last accepted reading. The text
 * functions at the end take the status as an argument and touch no model state.
 */
#include "App/Models/BatteryModel.h"

#include <cmath>
#include <utility>

#include "App/Models/FeedSamplingLease.h"
#include "App/Models/SpokenNumber.h"
#include "Core/DisplayValue.h"

namespace quillmere {

namespace {

std::string placeholderText() {
    return std::string(DisplayValue::placeholderText);
}

}  // namespace

// PassKey is private to the class: std::make_shared needs a public constructor, yet a model built
// outside create() would have no listener and would take in no reading.
BatteryModel::BatteryModel(PassKey, std::shared_ptr<Scheduler> scheduler,
                           std::shared_ptr<MainExecutor> main,
                           std::function<BatteryProvider()> makeProvider)
    : feed_(std::move(scheduler), SubscriptionKind::interactive, ModuleModel::historyCapacity,
            {[](const BatteryStatus& battery) { return battery.charge; }}, std::move(makeProvider),
            std::move(main)) {}

std::shared_ptr<BatteryModel> BatteryModel::create(std::shared_ptr<Scheduler> scheduler,
                                                   std::shared_ptr<MainExecutor> main,
                                                   std::function<BatteryProvider()> makeProvider) {
    auto model = std::make_shared<BatteryModel>(PassKey{}, std::move(scheduler), std::move(main),
                                                std::move(makeProvider));
    // Added only after make_shared, since a weak_ptr needs an owner to exist already. The feed
    // belongs to the model, so a strong pointer in its listener could keep the model alive through
    // itself; the locked one lasts just for the call.
    model->listener_ =
        model->feed_.addListener([weak = std::weak_ptr<BatteryModel>(model)](const auto& reading) {
            if (auto self = weak.lock()) {
                self->accept(reading);
            }
        });
    return model;
}

// Watchers of the revision and the plain observers are told last, when battery, reason and status
// all belong to the same reading.
void BatteryModel::accept(const Feed::Reading& reading) {
    if (const MetricError* error = reading.error()) {
        battery_.set(std::nullopt);
        unavailableReason_.set(error->reason());
        status_.set(evaluator_.evaluate(std::nullopt));
    } else {
        const BatteryStatus& battery = *reading.sample();
        battery_.set(battery);
        unavailableReason_.set(std::nullopt);
        // A low charge matters only while the machine draws on the battery;
        // plugging in clears the status at once.
        status_.set(evaluator_.evaluate(battery.state == BatteryState::discharging
                                            ? std::optional<float>(battery.charge)
                                            : std::nullopt));
    }
    revision_.set(revision_.get() + 1);
    observers_.notify();
}

SamplingLeasePtr BatteryModel::lease(Duration every) {
    return FeedSamplingLease::wrapping(feed_.lease(every));
}

ObserverToken BatteryModel::observe(WeakObserver observer) {
    return observers_.add(std::move(observer));
}

// There is no default label, so a compiler can warn when a new property is left out. The revision
// shares the return after the switch, which gives every path a token.
ObserverToken BatteryModel::observe(Property property, WeakObserver observer) {
    switch (property) {
        case Property::battery:
            return battery_.observe(std::move(observer));
        case Property::unavailableReason:
            return unavailableReason_.observe(std::move(observer));
        case Property::status:
            return status_.observe(std::move(observer));
        case Property::revision:
            break;
    }
    return revision_.observe(std::move(observer));
}

// The style is ignored: the battery looks the same in each and fills in no sparkline.
ItemContent BatteryModel::itemContent(ItemStyle) const {
    const auto& battery = battery_.get();
    const std::optional<float> charge =
        battery ? std::optional<float>(battery->charge) : std::nullopt;
    ItemContent content;
    content.symbol =
        std::string(batterySymbol(charge, battery && battery->state == BatteryState::charging));
    content.value = DisplayValue::fromFraction(charge);
    // A charge that is NaN or infinite leaves the fraction unset, so it never carries a number
    // that can't be drawn.
    if (charge && std::isfinite(*charge)) {
        content.fraction = charge;
    }
    content.status = status_.get();
    return content;
}

std::string BatteryModel::accessibilityLabel() const {
    const auto& battery = battery_.get();
    if (!battery) {
        return "Battery unavailable";
    }
    std::string label = "Battery ";
    label += wholeNumberText(battery->charge * 100.0f);
    label += " percent, ";
    label += batteryStateName(battery->state);
    return label;
}

// Estimating is tested before the minutes, so minutes that come with an estimate still in progress
// are not shown. Only the charging state reads "until full"; any other state with minutes, 125 for
// example, gives "2:05 remaining".
std::optional<std::string> BatteryModel::timeRemainingText(
    const std::optional<BatteryStatus>& battery) {
    if (!battery) {
        return std::nullopt;
    }
    if (battery->isEstimating) {
        return "Estimating time remaining";
    }
    if (!battery->minutesRemaining) {
        return std::nullopt;
    }
    std::string text = DisplayValue::fromMinutes(battery->minutesRemaining).text();
    text += battery->state == BatteryState::charging ? " until full" : " remaining";
    return text;
}

std::string BatteryModel::wattsText(float watts) {
    const auto tenths = wholeNumber(std::fabs(static_cast<double>(watts)) * 10);
    if (!tenths) {
        return placeholderText();
    }
    return std::to_string(*tenths / 10) + "." + std::to_string(*tenths % 10) + " W";
}

// Power, Cycles and Health have a row even without a status, so the list keeps its order and its
// first three places; Adapter is appended last, only when known. The tests are for presence, not
// for zero: 0 cycles shows as "0", not as the placeholder.
std::vector<StatPair> BatteryModel::statPairs(const std::optional<BatteryStatus>& battery) {
    std::vector<StatPair> pairs;
    pairs.push_back({"Power", battery && battery->batteryWatts ? wattsText(*battery->batteryWatts)
                                                               : placeholderText()});
    pairs.push_back({"Cycles", battery && battery->cycleCount ? std::to_string(*battery->cycleCount)
                                                              : placeholderText()});
    pairs.push_back(
        {"Health", DisplayValue::fromFraction(battery ? battery->health : std::nullopt).text()});
    if (battery && battery->adapterWatts) {
        pairs.push_back({"Adapter", std::to_string(*battery->adapterWatts) + " W"});
    }
    return pairs;
}

}  // namespace quillmere
