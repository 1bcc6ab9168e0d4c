/*
 * Keeps the latest top-process snapshot, the reason when there is none, and a cache of row
 * identities. Readings reach handle through the listener that create registers; it stores the
 * outcome, prunes the cache if needed and then tells the observers. The cache fills from the other
 * side, when a caller asks identity for a row.
 */
#include "App/Models/ProcessesModel.h"

#include <unordered_set>
#include <utility>

#include "App/Models/CurrentReading.h"

namespace quillmere {

std::size_t ProcessesModel::KeyHash::operator()(const Key& key) const noexcept {
    const std::size_t a = std::hash<std::int32_t>{}(key.pid);
    const std::size_t b = std::hash<std::string>{}(key.name);
    return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
}

// Registers no listener: the weak pointer it needs exists only once a shared_ptr owns the model,
// so create does that afterwards.
ProcessesModel::ProcessesModel(PassKey, std::shared_ptr<Scheduler> scheduler,
                               std::shared_ptr<MainExecutor> main,
                               std::shared_ptr<RunningApplications> applications,
                               std::function<ProcessProvider()> makeProvider)
    : feed_(std::move(scheduler), SubscriptionKind::interactive, 1, {}, std::move(makeProvider),
            std::move(main)),
      applications_(std::move(applications)) {}

std::shared_ptr<ProcessesModel> ProcessesModel::create(
    std::shared_ptr<Scheduler> scheduler, std::shared_ptr<MainExecutor> main,
    std::shared_ptr<RunningApplications> applications,
    std::function<ProcessProvider()> makeProvider) {
    auto model = std::make_shared<ProcessesModel>(PassKey{}, std::move(scheduler), std::move(main),
                                                  std::move(applications), std::move(makeProvider));
    // The feed outlives no model, but a reading may still be on its way when
    // the model goes: the listener holds it weakly.
    model->listener_ = model->feed_.addListener(
        [weak = std::weak_ptr<ProcessesModel>(model)](const auto& reading) {
            // The locked pointer keeps the model alive until handle returns, even if an observer
            // drops the last other owner.
            if (auto self = weak.lock()) {
                self->handle(reading);
            }
        });
    return model;
}

const std::optional<ProcessSnapshot>& ProcessesModel::currentSnapshot() const {
    return currentReading(feed_, snapshot_.get());
}

void ProcessesModel::handle(const Feed::Reading& reading) {
    if (const MetricError* error = reading.error()) {
        snapshot_.set(std::nullopt);
        unavailableReason_.set(error->reason());
    } else {
        const ProcessSnapshot& top = reading.sample()->top;
        snapshot_.set(top);
        unavailableReason_.set(std::nullopt);
        // A trigger, not a cap: 64 entries stay untouched, 65 are pruned at the next good reading,
        // and lookups in between can exceed the limit.
        if (identities_.size() > identityCacheLimit) {
            prune(top);
        }
    }
    observers_.notify();
}

void ProcessesModel::prune(const ProcessSnapshot& snapshot) {
    std::unordered_set<std::int32_t> listed;
    for (const auto* list : {&snapshot.topCPU, &snapshot.topMemory, &snapshot.topEnergy}) {
        for (const auto& process : *list) {
            listed.insert(process.pid);
        }
    }
    // Only the pid is compared, so two entries for pid 412 under different names both stay while
    // 412 is in any of the three lists.
    std::erase_if(identities_,
                  [&](const auto& entry) { return !listed.contains(entry.first.pid); });
}

ProcessIdentity ProcessesModel::identity(const ProcessUsage& process) {
    Key key{process.pid, process.name};
    if (const auto it = identities_.find(key); it != identities_.end()) {
        return it->second;
    }
    ProcessIdentity found = lookupIdentity(*applications_, process.pid, process.name);
    // A fallback to the sampled name is cached too, so an application that becomes known later
    // shows only after its entry is pruned.
    identities_.emplace(std::move(key), found);
    return found;
}

ProcessIdentity ProcessesModel::lookupIdentity(RunningApplications& applications, std::int32_t pid,
                                               const std::string& sampledName) {
    const auto application = matchingApplication(applications.application(pid), sampledName);
    if (!application) {
        return ProcessIdentity{sampledName, std::nullopt};
    }
    return ProcessIdentity{application->localizedName.value_or(sampledName), application->icon};
}

std::optional<RunningApplication> ProcessesModel::matchingApplication(
    std::optional<RunningApplication> application, std::string_view sampledName) {
    // The empty name needs its own test, since every file name starts with it.
    if (!application || !application->executableFileName || sampledName.empty()) {
        return std::nullopt;
    }
    const std::string_view fileName = *application->executableFileName;
    // A shortened sample matches: "Text Ed" finds "Text Editor", but "Text Editor" does not find
    // "Text Ed".
    if (!fileName.starts_with(sampledName)) {
        return std::nullopt;
    }
    return application;
}

}  // namespace quillmere
