/*
 * Keeps the list of earlier anomalies in step with the window's visibility and the recording
 * setting. Creation, a settings change and a visibility change all end in reload(), which compares
 * the load key and either empties the list or starts a read. Answers arrive later and are matched
 * by generation number, so only the latest request may change the list. After stop() no reload
 * runs and no pending answer is taken.
 */
#include "App/Pages/InsightsContent.h"

#include "App/Desktop/InsightsPageState.h"
#include "App/Foundation/AppSettings.h"
#include "App/Recording/HistoryController.h"
#include "App/Recording/InsightsController.h"
#include "Store/HistoryReader.h"

namespace quillmere {

std::shared_ptr<InsightsContent> InsightsContent::make(std::shared_ptr<InsightsController> controller,
                                                       std::shared_ptr<HistoryController> history,
                                                       std::shared_ptr<MainExecutor> main,
                                                       bool visible) {
    auto content = std::make_shared<InsightsContent>(std::move(controller), std::move(history),
                                                     std::move(main), visible);
    // Binding and loading wait until the shared pointer exists, because both take a shared or weak
    // pointer to this object, which a constructor cannot do.
    content->bind();
    content->reload();
    return content;
}

InsightsContent::InsightsContent(std::shared_ptr<InsightsController> controller,
                                 std::shared_ptr<HistoryController> history,
                                 std::shared_ptr<MainExecutor> main, bool visible)
    : controller_(std::move(controller)),
      history_(std::move(history)),
      main_(std::move(main)),
      visible_(visible) {}

InsightsContent::~InsightsContent() { stop(); }

void InsightsContent::bind() {
    const auto& settings = controller_ ? controller_->settings() : nullptr;
    if (history_ && settings) {
        tokens_.push_back(settings->observe(AppSettings::Property::historyEnabled, shared_from_this(),
                                            [](InsightsContent& content) { content.reload(); }));
    }
}

void InsightsContent::stop() {
    stopped_ = true;
    // Raising the generation makes an answer still under way fail its check when it arrives.
    ++generation_;
    for (auto& token : tokens_) {
        token.cancel();
    }
    tokens_.clear();
}

void InsightsContent::setVisible(bool visible) {
    visible_ = visible;
    reload();
}

InsightsContent::LoadKey InsightsContent::loadKey() const {
    const auto& settings = controller_ ? controller_->settings() : nullptr;
    return {visible_, history_ != nullptr && settings && settings->historyEnabled()};
}

bool InsightsContent::offersShowInHistory() const { return loadKey().recording; }

void InsightsContent::setEarlier(std::vector<HistoryEvent> events) {
    // An equal list returns early, so observers hear only of real changes.
    if (events == earlier_) {
        return;
    }
    earlier_ = std::move(events);
    observers_.notify();
}

void InsightsContent::reload() {
    if (stopped_) {
        return;
    }
    const LoadKey key = loadKey();
    // `key_` starts empty, so the first call always passes this test; later calls with an
    // unchanged key do nothing.
    if (key_ == key) {
        return;
    }
    key_ = key;
    // Whatever is still on its way belongs to the old key.
    const std::uint64_t generation = ++generation_;
    // A true `recording` already implies that both the controller and the history exist, so
    // testing it before the reader protects this dereference and the ones below.
    if (!key.visible || !key.recording || !history_->reader()) {
        setEarlier({});
        return;
    }
    const double startedAt = controller_->startedAt();
    // The callback holds only a weak pointer, so a slow read does not keep this object alive.
    std::weak_ptr<InsightsContent> weak = weak_from_this();
    history_->reader()->events(
        startedAt - 86400, startedAt,
        Reply<StoreResult<std::vector<HistoryEvent>>>(
            main_, [weak, generation, startedAt](StoreResult<std::vector<HistoryEvent>> result) {
                auto self = weak.lock();
                if (!self || self->generation_ != generation) {
                    return;
                }
                // A failed read counts as an empty list, which also clears anomalies shown before.
                self->setEarlier(earlierAnomalies(
                    result.ok() ? result.value() : std::vector<HistoryEvent>{}, startedAt));
            }));
}

void InsightsContent::turnOnBackgroundAnalysis() {
    if (controller_) {
        controller_->setAnalyzesInBackground(true);
    }
}

}  // namespace quillmere
