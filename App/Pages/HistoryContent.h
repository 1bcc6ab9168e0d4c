#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/HistoryPageModel.h"
#include "App/Foundation/ObserverToken.h"
#include "Platform/MainExecutor.h"
#include "Store/HistoryState.h"

namespace quillmere {

class AppSettings;

// What the History page does besides drawing: it runs the model's two loads
// while the window is visible (each restarted when its key changes, the old
// one cancelled first), lets the Top Processes focus follow the selected
// time and the range, switches recording on, and speaks the explanation of
// an event the user picked once it is in. The view makes one per page and
// tells it when the window shows or hides; everything else it observes.
//
// Main thread only. Loads run on the reader's queue and come back through
// `main`; nothing here waits.
class HistoryContent : public std::enable_shared_from_this<HistoryContent> {
public:
    // The identity of the chart load.
    struct LoadKey {
        bool visible = false;
        HistoryRange range = HistoryRange::hour;
        HistoryState state = HistoryState::stopped();
        std::int64_t generation = 0;
        friend bool operator==(const LoadKey&, const LoadKey&) = default;
    };
    // The identity of the process load.
    struct ProcessLoadKey {
        bool visible = false;
        WallWindow window;
        std::int64_t generation = 0;
        bool recordsProcesses = false;
        friend bool operator==(const ProcessLoadKey&, const ProcessLoadKey&) = default;
    };

    using Announce = std::function<void(const std::string&)>;

    // Starts the loads at once when `visible`. `timeText` is the view's time
    // formatter, for the spoken explanation.
    static std::shared_ptr<HistoryContent> make(std::shared_ptr<HistoryPageModel> model,
                                                std::shared_ptr<AppSettings> settings,
                                                std::shared_ptr<MainExecutor> main, bool visible,
                                                Announce announce,
                                                HistoryPageModel::TimeText timeText);
    ~HistoryContent();
    HistoryContent(const HistoryContent&) = delete;
    HistoryContent& operator=(const HistoryContent&) = delete;

    void setVisible(bool visible);
    // Cancels the chart load and lets go of every observation; the view calls
    // it when the page goes away.
    void stop();

    LoadKey loadKey() const;
    ProcessLoadKey processLoadKey() const;
    // The running chart load; none while hidden or stopped.
    const std::shared_ptr<HistoryPageModel::Task>& chartLoad() const { return chartLoad_; }
    // How many process loads were started (each key change starts one).
    int processLoadsStarted() const { return processLoadsStarted_; }

    // Recording on (stored at once) and started; nothing when it is on.
    void turnOnRecording();
    // The user clicked an event marker: it becomes the focus, and its
    // explanation is spoken once it is available, unless it was already the
    // focus.
    void selectEvent(const HistoryEvent& event);
    bool announcesExplanation() const { return announcesExplanation_; }
    // "Whole Range": no selection, the whole range in focus.
    void focusWholeRange();

    // --- The pointer and the keys over the charts. ---
    using Date = HistoryPageModel::Date;
    // The time under the pointer while it rests on a chart; none once it
    // left. A hover only moves the readouts: the selection, and with it the
    // header and the Top Processes focus, stays until a click or a key picks.
    const std::optional<Date>& hover() const { return hover_.get(); }
    ObservableValue<std::optional<Date>>& hoverValue() { return hover_; }
    void hoverAt(std::optional<Date> date);
    // The time the legends read: the hovered one, else the selected one;
    // none reads the latest values.
    std::optional<Date> readoutTime() const;
    // A click at a time selects it; none (Escape) clears the selection.
    void selectAt(std::optional<Date> date);
    // The arrow keys: the selection moves by a 120th of the shown domain,
    // starting from the domain's end when nothing is selected, and stays
    // within the domain.
    void stepSelection(int steps);

    const std::shared_ptr<HistoryPageModel>& model() const { return model_; }
    const std::shared_ptr<AppSettings>& settings() const { return settings_; }

    HistoryContent(std::shared_ptr<HistoryPageModel> model, std::shared_ptr<AppSettings> settings,
                   std::shared_ptr<MainExecutor> main, bool visible, Announce announce,
                   HistoryPageModel::TimeText timeText);

private:
    void bind();
    void updateLoads();
    void explanationMayHaveChanged();

    std::shared_ptr<HistoryPageModel> model_;
    std::shared_ptr<AppSettings> settings_;
    std::shared_ptr<MainExecutor> main_;
    Announce announce_;
    HistoryPageModel::TimeText timeText_;
    bool visible_;
    bool stopped_ = false;
    std::optional<LoadKey> runningKey_;
    std::optional<ProcessLoadKey> runningProcessKey_;
    std::shared_ptr<HistoryPageModel::Task> chartLoad_;
    int processLoadsStarted_ = 0;
    bool announcesExplanation_ = false;
    std::optional<EventExplanation> lastExplanation_;
    ObservableValue<std::optional<Date>> hover_{std::nullopt};
    std::vector<ObserverToken> tokens_;
};

}  // namespace quillmere
