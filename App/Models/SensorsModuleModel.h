#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "App/Foundation/ObservableValue.h"
#include "App/Foundation/Observers.h"
#include "App/Models/FeedModel.h"
#include "App/Models/ModuleModel.h"
#include "App/Models/SensorsItemState.h"
#include "App/Models/StatPair.h"
#include "Providers/SensorsProvider.h"
#include "Providers/ThermalProvider.h"

namespace quillmere {

// The sensors module's model. It owns no feed: it combines the registry's
// temperatures-and-fans model and thermal-state model into one state, and
// builds the sensors item, its label and the popover's stat pairs from it.
//
// The headline temperature is the hottest of the CPU cores, the GPU and the
// SoC die, else the hottest of any group. The status is the thermal alert's
// level (high while throttling, elevated while limited), else normal.
//
// Every notice of either feed model refreshes the state (told to its
// watchers each time, equal or not), bumps the revision and tells the
// observers; one tick of both metrics thus gives two refreshes.
//
// Main thread only.
class SensorsModuleModel final : public ModuleModel {
    struct PassKey {};

public:
    using SensorsFeedModel = FeedModel<SensorsProvider>;
    using ThermalFeedModel = FeedModel<ThermalProvider>;
    enum class Property { state, revision };

    static constexpr std::array<TemperatureGroup, 5> headlineGroups{
        TemperatureGroup::cpuSuper, TemperatureGroup::cpuPerformance,
        TemperatureGroup::cpuEfficiency, TemperatureGroup::gpu, TemperatureGroup::soc};
    static constexpr std::array<TemperatureGroup, 3> cpuGroups{TemperatureGroup::cpuSuper,
                                                               TemperatureGroup::cpuPerformance,
                                                               TemperatureGroup::cpuEfficiency};

    static std::shared_ptr<SensorsModuleModel> create(std::shared_ptr<SensorsFeedModel> sensors,
                                                      std::shared_ptr<ThermalFeedModel> thermal);

    SensorsModuleModel(PassKey, std::shared_ptr<SensorsFeedModel> sensors,
                       std::shared_ptr<ThermalFeedModel> thermal);
    SensorsModuleModel(const SensorsModuleModel&) = delete;
    SensorsModuleModel& operator=(const SensorsModuleModel&) = delete;
    // The feed models outlive this model in the registry; its registrations
    // on them go with it.
    ~SensorsModuleModel() override;

    // ItemModel. The lease holds both feeds at the same interval, sensors
    // first.
    SamplingLeasePtr lease(Duration every) override;
    using ItemModel::observe;
    ObserverToken observe(WeakObserver observer) override;
    ItemContent itemContent(ItemStyle style) const override;
    std::string accessibilityLabel() const override;

    // ModuleModel
    MenuBarModule module() const override { return MenuBarModule::sensors; }
    StatusLevel status() const override;
    const std::optional<std::string>& unavailableReason() const override {
        return state_.unavailableReason;
    }

    const SensorsItemState& state() const { return state_; }
    std::int64_t revision() const { return revision_.get(); }
    const std::shared_ptr<SensorsFeedModel>& sensorsModel() const { return sensorsModel_; }
    const std::shared_ptr<ThermalFeedModel>& thermalModel() const { return thermalModel_; }

    // Told on every refresh (the state) or every change of the revision.
    ObserverToken observe(Property property, WeakObserver observer);
    template <class Owner, class Handle>
    ObserverToken observe(Property property, const std::shared_ptr<Owner>& owner, Handle handle) {
        return observe(property, WeakObserver::of(owner, std::move(handle)));
    }

    // The popover's pairs: temperatures (CPU and GPU, or the SoC die alone),
    // the fan, and the thermal state.
    std::vector<StatPair> statPairs() const;

    // The summary with the highest maximum among the groups given; of equal
    // maxima the first in the sample. None without a sample or such a group.
    static std::optional<TemperatureSummary> hottest(std::span<const TemperatureGroup> groups,
                                                     const std::optional<SensorsSample>& sample);
    // The hottest of the headline groups, else the hottest of all.
    static std::optional<TemperatureSummary> headline(const std::optional<SensorsSample>& sample);

private:
    void refresh();

    std::shared_ptr<SensorsFeedModel> sensorsModel_;
    std::shared_ptr<ThermalFeedModel> thermalModel_;
    SensorsItemState state_;
    Observers stateObservers_;
    ObservableValue<std::int64_t> revision_{0};
    Observers observers_;
    std::vector<ObserverToken> tokens_;
};

}  // namespace quillmere
