/*
 * Keeps a history page's loads, focus and spoken explanation in step with its model. Changes seen
 * by the observers lead to two checks: one compares the load keys with those last acted on and
 * restarts what differs, the other compares the explanation with the last one seen. User actions
 * mostly just set the selection or focus and let the observers do the rest. An instance has to be
 * created, bound and then given its first load check, in that order; stopping is final.
 */
#include "App/Pages/HistoryContent.h"

#include <algorithm>

#include "App/Foundation/AppSettings.h"
#include "App/Recording/HistoryController.h"

namespace quillmere {

std::shared_ptr<HistoryContent> HistoryContent::make(std::shared_ptr<HistoryPageModel> model,
                                                     std::shared_ptr<AppSettings> settings,
                                                     std::shared_ptr<MainExecutor> main,
                                                     bool visible, Announce announce,
                                                     HistoryPageModel::TimeText timeText) {
    auto content =
        std::make_shared<HistoryContent>(std::move(model), std::move(settings), std::move(main),
                                         visible, std::move(announce), std::move(timeText));
    // Binding needs shared_from_this, which works only once a shared_ptr owns the object, so the
    // constructor cannot do it.
    content->bind();
    content->updateLoads();
    return content;
}

HistoryContent::HistoryContent(std::shared_ptr<HistoryPageModel> model,
                               std::shared_ptr<AppSettings> settings,
                               std::shared_ptr<MainExecutor> main, bool visible, Announce announce,
                               HistoryPageModel::TimeText timeText)
    : model_(std::move(model)),
      settings_(std::move(settings)),
      main_(std::move(main)),
      announce_(std::move(announce)),
      timeText_(std::move(timeText)),
      visible_(visible) {
    // Records the explanation already present, so that it does not count as a change later.
    lastExplanation_ = model_->explanation(timeText_);
}

// The page may have been stopped before; a second stop finds no tokens and no load, and does
// nothing more.
HistoryContent::~HistoryContent() { stop(); }

void HistoryContent::bind() {
    auto self = shared_from_this();
    const auto reload = [](HistoryContent& content) { content.updateLoads(); };
    const auto explain = [](HistoryContent& content) { content.explanationMayHaveChanged(); };

    // The focus follows the selection and the range; neither handler runs
    // for the values the page found.
    tokens_.push_back(model_->selectionValue().observe(self, [](HistoryContent& content) {
        // A cleared selection leaves the focus where it was. Code that wants the whole range back
        // has to set that focus itself, as focusWholeRange does.
        if (const auto& date = content.model_->selection()) {
            content.model_->setProcessFocus(ProcessFocus::time(*date));
        }
    }));
    tokens_.push_back(model_->rangeValue().observe(self, [](HistoryContent& content) {
        content.model_->resetProcessFocus();
        // The range is part of the chart key, so the loads are checked here even if the reset
        // leaves the focus as it was.
        content.updateLoads();
    }));

    // Whatever moves a key: the focus window (focus, range, domain), the
    // store's state and generation, and process recording.
    tokens_.push_back(model_->processFocusValue().observe(self, [](HistoryContent& content) {
        content.updateLoads();
        content.explanationMayHaveChanged();
    }));
    tokens_.push_back(model_->domainValue().observe(self, reload));
    if (const auto& controller = model_->controller()) {
        tokens_.push_back(controller->stateValue().observe(self, reload));
        tokens_.push_back(controller->generationValue().observe(self, reload));
    }
    if (settings_) {
        tokens_.push_back(settings_->observe(AppSettings::Property::historyProcesses, self, reload));
    }

    // What the explanation is made of.
    tokens_.push_back(model_->processSummaryValue().observe(self, explain));
    tokens_.push_back(model_->processSummaryWindowValue().observe(self, explain));
    tokens_.push_back(model_->eventsValue().observe(self, explain));
    tokens_.push_back(model_->chartsObservers().add(self, explain));
}

void HistoryContent::stop() {
    // Set before anything is torn down, and not cleared again: a later setVisible still records
    // its value, but updateLoads returns at once.
    stopped_ = true;
    for (auto& token : tokens_) {
        token.cancel();
    }
    tokens_.clear();
    if (chartLoad_) {
        chartLoad_->cancel();
        chartLoad_.reset();
    }
    runningKey_.reset();
    runningProcessKey_.reset();
}

void HistoryContent::setVisible(bool visible) {
    visible_ = visible;
    updateLoads();
}

HistoryContent::LoadKey HistoryContent::loadKey() const {
    LoadKey key;
    key.visible = visible_;
    key.range = model_->range();
    // Without a controller the state and generation keep their defaults, so just visibility and
    // range can change this key.
    if (const auto& controller = model_->controller()) {
        key.state = controller->state();
        key.generation = controller->generation();
    }
    return key;
}

HistoryContent::ProcessLoadKey HistoryContent::processLoadKey() const {
    ProcessLoadKey key;
    key.visible = visible_;
    key.window = model_->processWindow();
    if (const auto& controller = model_->controller()) {
        key.generation = controller->generation();
    }
    // Without settings, process recording counts as off.
    key.recordsProcesses = settings_ && settings_->historyProcesses();
    return key;
}

// Does nothing for a key that has not changed, so several observers may call it for one event
// without starting a load twice. Before the first call the stored keys are empty, and an empty
// optional differs from any key, so that call goes through for both.
void HistoryContent::updateLoads() {
    if (stopped_) {
        return;
    }
    const LoadKey key = loadKey();
    if (!(runningKey_ == key)) {
        // The old load goes first; a read it has under way still installs
        // its result only if the range is the same.
        if (chartLoad_) {
            chartLoad_->cancel();
            chartLoad_.reset();
        }
        // The key is stored while hidden too. Hiding the page thus cancels the chart load and
        // records a hidden key; showing it again gives a different key and starts a fresh load.
        runningKey_ = key;
        if (key.visible) {
            chartLoad_ = model_->load(main_);
        }
    }
    const ProcessLoadKey processKey = processLoadKey();
    if (!(runningProcessKey_ == processKey)) {
        // No task is kept for this load, so there is nothing here to cancel when the key changes
        // or the page stops.
        runningProcessKey_ = processKey;
        if (processKey.visible) {
            ++processLoadsStarted_;
            // A load for a window the focus has left is dropped by the model.
            model_->loadProcesses(main_);
        }
    }
}

void HistoryContent::explanationMayHaveChanged() {
    auto explanation = model_->explanation(timeText_);
    if (explanation == lastExplanation_) {
        return;
    }
    // Stored even when the explanation has gone away. The request to announce then stays set and
    // is met by the next explanation that arrives.
    lastExplanation_ = explanation;
    if (explanation && announcesExplanation_) {
        // Cleared before the callback runs, so one pick is spoken at most once, even if the
        // callback leads back here.
        announcesExplanation_ = false;
        if (announce_) {
            announce_(explanation->text());
        }
    }
}

void HistoryContent::turnOnRecording() {
    // When recording is already on, or there are no settings to store it in, the controller is not
    // touched.
    if (!settings_ || settings_->historyEnabled()) {
        return;
    }
    settings_->setHistoryEnabled(true);
    if (const auto& controller = model_->controller()) {
        controller->start();
    }
}

void HistoryContent::selectEvent(const HistoryEvent& event) {
    const HistoryEvent* focused = model_->processFocus().focusedEvent();
    // Must be set before the focus changes: the focus observer checks the explanation and reads
    // this flag. The comparison also needs the focus from before the change.
    announcesExplanation_ = focused == nullptr || !(*focused == event);
    model_->setProcessFocus(ProcessFocus::event(event));
}

// Clearing the selection does not move the focus by itself, hence the second call.
void HistoryContent::focusWholeRange() {
    model_->setSelection(std::nullopt);
    model_->setProcessFocus(ProcessFocus::wholeRange());
}

// Nothing in this class observes the hover, so moving the pointer starts no load and leaves the
// focus alone.
void HistoryContent::hoverAt(std::optional<Date> date) {
    hover_.set(date);
}

std::optional<HistoryContent::Date> HistoryContent::readoutTime() const {
    return hover_.get() ? hover_.get() : model_->selection();
}

// The selection observer does the rest: a time also becomes the process focus, which in turn
// rechecks the loads.
void HistoryContent::selectAt(std::optional<Date> date) {
    model_->setSelection(date);
}

void HistoryContent::stepSelection(int steps) {
    const double start = wallSeconds(model_->domain().lower);
    // Keeps the end from falling before the start, since std::clamp below requires ordered bounds.
    const double end = std::max(start, wallSeconds(model_->domain().upper));
    // A one-hour domain gives steps of 3600 / 120 = 30 seconds, so -2 with nothing selected picks
    // the time 60 seconds before the end. A domain shorter than a second is stepped as if it were
    // one second long, but the result still stays inside it.
    const double step = std::max(1.0, end - start) / 120;
    const double from = model_->selection() ? wallSeconds(*model_->selection()) : end;
    model_->setSelection(dateOfWallSeconds(std::clamp(from + steps * step, start, end)));
}

}  // namespace quillmere
