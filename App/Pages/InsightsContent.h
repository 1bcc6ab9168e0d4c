#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "App/Foundation/Observers.h"
#include "Platform/MainExecutor.h"
#include "Store/HistoryEvent.h"

namespace quillmere {

class HistoryController;
class InsightsController;

// What the Insights & Alerts page does besides drawing: it lists the
// anomalies that history recorded in the 24 hours before the insights
// controller started ("earlier"), read on the reader's queue while the
// window is visible and recording is on, and it switches background
// analysis on from the page's notice. A change of the load key (visible,
// recording) drops the running read's answer and starts a new one.
//
// Main thread only.
class InsightsContent : public std::enable_shared_from_this<InsightsContent> {
public:
    struct LoadKey {
        bool visible = false;
        bool recording = false;
        friend bool operator==(const LoadKey&, const LoadKey&) = default;
    };

    // Loads at once when the key asks for it. `history` may be absent.
    static std::shared_ptr<InsightsContent> make(std::shared_ptr<InsightsController> controller,
                                                 std::shared_ptr<HistoryController> history,
                                                 std::shared_ptr<MainExecutor> main, bool visible);
    InsightsContent(std::shared_ptr<InsightsController> controller,
                    std::shared_ptr<HistoryController> history, std::shared_ptr<MainExecutor> main,
                    bool visible);
    ~InsightsContent();

    void setVisible(bool visible);
    void stop();

    LoadKey loadKey() const;
    // Anomalies recorded before this run, newest first.
    const std::vector<HistoryEvent>& earlier() const { return earlier_; }
    // Told when `earlier` changes.
    Observers& observers() { return observers_; }

    // Rows of this run offer "Show in History" only while history records.
    bool offersShowInHistory() const;

    // "Turn On": the setting on, observers told, background analysis started
    // when the controller runs; nothing when the setting is on already.
    void turnOnBackgroundAnalysis();

private:
    void bind();
    void reload();
    void setEarlier(std::vector<HistoryEvent> events);

    std::shared_ptr<InsightsController> controller_;
    std::shared_ptr<HistoryController> history_;
    std::shared_ptr<MainExecutor> main_;
    bool visible_;
    bool stopped_ = false;
    std::optional<LoadKey> key_;
    std::uint64_t generation_ = 0;
    std::vector<HistoryEvent> earlier_;
    Observers observers_;
    std::vector<ObserverToken> tokens_;
};

}  // namespace quillmere
