/*
 * Merges the sensors and thermal feed models into one state and derives from it the status item,
 * its spoken label, the status level and the popover's pairs. A notice from either model runs
 * refresh, which copies both models' current values into state_ and then tells the watchers. The
 * builders read only state_, so they agree with each other between refreshes. Sampling is
 * separate: it runs through the feeds that lease holds.
 */
#include "App/Models/SensorsModuleModel.h"

#include <algorithm>
#include <utility>

#include "App/Models/CompositeLease.h"
#include "App/Models/FeedSamplingLease.h"
#include "App/Models/ThermalAlert.h"
#include "Core/DisplayValue.h"

namespace quillmere {

namespace {

constexpr std::string_view thermometer = "thermometer.medium";

std::string placeholderText() {
    return std::string(DisplayValue::placeholderText);
}

// The fastest fan's speed; none without fans.
std::optional<double> fastestRPM(const SensorsSample& sample) {
    // Stays empty without fans, which keeps "no fan" apart from a fan standing at 0. Speeds of
    // 1200 and 1850 give 1850.
    std::optional<double> fastest;
    for (const auto& fan : sample.fans) {
        if (!fastest || fan.rpm > *fastest) {
            fastest = fan.rpm;
        }
    }
    return fastest;
}

std::string celsiusText(const std::optional<TemperatureSummary>& summary) {
    return summary ? DisplayValue::fromCelsius(summary->maximum).text() : placeholderText();
}

}  // namespace

SensorsModuleModel::SensorsModuleModel(PassKey, std::shared_ptr<SensorsFeedModel> sensors,
                                       std::shared_ptr<ThermalFeedModel> thermal)
    : sensorsModel_(std::move(sensors)), thermalModel_(std::move(thermal)) {}

std::shared_ptr<SensorsModuleModel> SensorsModuleModel::create(
    std::shared_ptr<SensorsFeedModel> sensors, std::shared_ptr<ThermalFeedModel> thermal) {
    auto model =
        std::make_shared<SensorsModuleModel>(PassKey{}, std::move(sensors), std::move(thermal));
    // Observing needs the shared owner, so it happens here and not in the constructor. create does
    // not call refresh itself; state_ starts out empty.
    model->tokens_.push_back(
        model->sensorsModel_->observe(model, [](SensorsModuleModel& self) { self.refresh(); }));
    model->tokens_.push_back(
        model->thermalModel_->observe(model, [](SensorsModuleModel& self) { self.refresh(); }));
    return model;
}

SensorsModuleModel::~SensorsModuleModel() {
    for (auto& token : tokens_) {
        token.cancel();
    }
}

void SensorsModuleModel::refresh() {
    // Replaced as a whole before anyone is told, so watchers never see a new sample beside an old
    // reason. State watchers run while revision() still gives the previous number; the general
    // observers run last and see both updated.
    state_ = SensorsItemState{sensorsModel_->sample(), thermalModel_->sample(),
                              sensorsModel_->unavailableReason()};
    stateObservers_.notify();
    revision_.set(revision_.get() + 1);
    observers_.notify();
}

// Both feeds are leased while the vector is built; the caller gets one handle, and releasing it is
// the caller's duty.
SamplingLeasePtr SensorsModuleModel::lease(Duration every) {
    std::vector<SamplingLeasePtr> leases;
    leases.push_back(FeedSamplingLease::wrapping(sensorsModel_->feed().lease(every)));
    leases.push_back(FeedSamplingLease::wrapping(thermalModel_->feed().lease(every)));
    return std::make_unique<CompositeLease>(std::move(leases));
}

ObserverToken SensorsModuleModel::observe(WeakObserver observer) {
    return observers_.add(std::move(observer));
}

ObserverToken SensorsModuleModel::observe(Property property, WeakObserver observer) {
    if (property == Property::state) {
        return stateObservers_.add(std::move(observer));
    }
    return revision_.observe(std::move(observer));
}

StatusLevel SensorsModuleModel::status() const {
    // Only the thermal state counts here: a high temperature alone leaves the status normal.
    const auto alert = ThermalAlert::of(state_.thermal);
    return alert ? alert->level : StatusLevel::normal;
}

std::optional<TemperatureSummary> SensorsModuleModel::hottest(
    std::span<const TemperatureGroup> groups, const std::optional<SensorsSample>& sample) {
    if (!sample) {
        return std::nullopt;
    }
    std::optional<TemperatureSummary> best;
    for (const auto& summary : sample->temperatures) {
        // Groups not asked for are skipped before comparing: with cpuGroups, a GPU at 78 loses to
        // performance cores at 71.
        if (std::find(groups.begin(), groups.end(), summary.group) == groups.end()) {
            continue;
        }
        if (!best || summary.maximum > best->maximum) {
            best = summary;
        }
    }
    return best;
}

std::optional<TemperatureSummary> SensorsModuleModel::headline(
    const std::optional<SensorsSample>& sample) {
    // The fallback runs only when the sample has no headline group at all, so a hotter sensor
    // elsewhere never displaces a cooler CPU, GPU or SoC figure.
    if (auto found = hottest(headlineGroups, sample)) {
        return found;
    }
    return sample ? sample->hottest() : std::nullopt;
}

ItemContent SensorsModuleModel::itemContent(ItemStyle style) const {
    const auto top = headline(state_.sample);
    ItemContent content;
    content.symbol = std::string(thermometer);
    content.value = top ? DisplayValue::fromCelsius(top->maximum) : DisplayValue::placeholder();
    // A sample without fans leaves the second line out, as does an unavailable feed; the
    // placeholder is only for the wait before either is known.
    if (style == ItemStyle::twoLine) {
        if (state_.sample) {
            if (const auto rpm = fastestRPM(*state_.sample)) {
                content.secondary = DisplayValue::fromRPM(*rpm);
            }
        } else if (!state_.unavailableReason) {
            // Still waiting for the first reading: keep the second line's place.
            content.secondary = DisplayValue::placeholder();
        }
    }
    content.status = status();
    return content;
}

std::string SensorsModuleModel::accessibilityLabel() const {
    // Returns before the thermal alert is considered, so the alert is spoken only along with a
    // sample.
    if (!state_.sample) {
        return "Sensors unavailable";
    }
    std::vector<std::string> parts{"Sensors"};
    if (const auto top = headline(state_.sample)) {
        // Takes the bare number because the unit is spelled out in words for speech.
        parts.push_back(std::string(state_.sample->groupTitle(top->group)) + " " +
                        DisplayValue::fromCelsius(top->maximum).parts().number +
                        " degrees Celsius");
    }
    if (const auto rpm = fastestRPM(*state_.sample)) {
        parts.push_back(std::string(state_.sample->fans.size() == 1 ? "fan" : "fastest fan") + " " +
                        DisplayValue::fromRPM(*rpm).text());
    }
    if (const auto alert = ThermalAlert::of(state_.thermal)) {
        parts.push_back(alert->sentence);
    }
    std::string label;
    for (const auto& part : parts) {
        if (!label.empty()) {
            label += ", ";
        }
        label += part;
    }
    return label;
}

std::vector<StatPair> SensorsModuleModel::statPairs() const {
    std::vector<StatPair> pairs;
    const auto& sample = state_.sample;
    const auto cpu = hottest(cpuGroups, sample);
    const auto gpu = sample ? sample->summary(TemperatureGroup::gpu) : std::nullopt;
    const auto soc = sample ? sample->summary(TemperatureGroup::soc) : std::nullopt;
    // The SoC die stands in only when neither CPU nor GPU has a figure. With a CPU at 62 and no
    // GPU, both rows appear, the GPU's as a placeholder, and the SoC is left out.
    if (sample && !cpu && !gpu && soc) {
        pairs.push_back({std::string(sample->groupTitle(TemperatureGroup::soc)), celsiusText(soc)});
    } else {
        pairs.push_back({"CPU", celsiusText(cpu)});
        pairs.push_back({"GPU", celsiusText(gpu)});
    }
    // A sample without fans gives no fan row, while a missing sample keeps the row with a
    // placeholder.
    if (sample) {
        if (const auto rpm = fastestRPM(*sample)) {
            pairs.push_back({sample->fans.size() == 1 ? "Fan" : "Fastest Fan",
                             DisplayValue::fromRPM(*rpm).text()});
        }
    } else {
        pairs.push_back({"Fan", placeholderText()});
    }
    // Comes from the other feed, so it can hold a value while the sensor rows show placeholders.
    pairs.push_back({"Thermal State", state_.thermal ? std::string(title(state_.thermal->level))
                                                     : placeholderText()});
    return pairs;
}

}  // namespace quillmere
