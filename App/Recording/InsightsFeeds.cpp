/*
 * Collects pointers to the module models' feeds into one struct for the insights controller. No
 * feed is copied, so the struct is valid only while the models live.
 */
#include "App/Recording/InsightsFeeds.h"

#include "App/Models/ModuleModels.h"

namespace quillmere {

InsightsFeeds InsightsFeeds::from(const ModuleModels& models, bool hasBattery) {
    InsightsFeeds feeds;
    feeds.cpu = &models.cpu->feed();
    feeds.memory = &models.memory->feed();
    feeds.thermal = &models.silicon.thermal->feed();
    feeds.clusters = &models.silicon.clusters->feed();
    feeds.gpu = &models.silicon.gpu->feed();
    feeds.power = &models.silicon.power->feed();
    feeds.sensors = &models.silicon.sensors->feed();
    feeds.processList = &models.processList->feed();
    // Null here stands for a machine without a battery.
    feeds.battery = hasBattery ? &models.battery->feed() : nullptr;
    return feeds;
}

}  // namespace quillmere
