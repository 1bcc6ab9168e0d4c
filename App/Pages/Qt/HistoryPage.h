#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "App/Foundation/ObserverToken.h"
#include "App/Pages/Qt/HistoryChartCard.h"
#include "Platform/MainExecutor.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillmere {

class DesktopSession;
class EventStrip;
class HistoryContent;
class HistoryPageModel;
class PageContainer;
class PageHeader;
class SegmentedPicker;
class TextLine;
class TopList;

// The History section: a header with the range picker, the store and
// recording notices, and one card that holds either the panel (the event
// strip, the explanation of a picked event, the busiest processes of the
// focus and one chart per chart group) or the empty state. Everything it
// shows comes from the session's History model; the loads run through
// HistoryContent while the window is visible. Without a History model the
// section is the placeholder.
//
// Changes are gathered and applied once per turn of the event loop; a
// moving selection or pointer only moves the charts' rules and readouts.
// The panel's widgets are made once and refilled, so the keyboard focus
// survives reloads, and Tab follows the page from top to bottom.
class HistoryPage final : public QWidget {
    Q_OBJECT

public:
    // `main` is where the store's replies land; the app's event loop when
    // none is given.
    HistoryPage(DesktopSession& session, QWidget* parent = nullptr,
                std::shared_ptr<MainExecutor> main = {});
    ~HistoryPage() override;

    // For tests and the gallery.
    const std::shared_ptr<HistoryContent>& content() const { return content_; }
    QString subtitle() const;
    QWidget* storeNotice() const { return storeNotice_; }
    QWidget* recordingNotice() const { return recordingNotice_; }
    QWidget* emptyState() const { return emptyState_; }
    QWidget* panel() const { return panel_; }
    EventStrip* eventStrip() const { return strip_; }
    QWidget* explanationRow() const { return explanation_; }
    QWidget* topProcesses() const { return topProcesses_; }
    const std::vector<HistoryChartCard*>& chartCards() const { return cards_; }
    SegmentedPicker* rangePicker() const { return rangePicker_; }
    // Applies whatever changed now instead of on the next turn.
    void flush();

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum Part : unsigned {
        header = 1,
        notices = 2,
        events = 4,
        processes = 8,
        charts = 16,
        selection = 32,
    };
    class ChartList;

    void bindModel();
    void invalidate(unsigned parts);
    void rebuildHeader();
    void rebuildNotices();
    void rebuildEvents();
    void makeProcesses();
    void updateProcesses();
    void rebuildCharts();
    void updateSelection();
    void layoutCharts();
    void orderFocusChain();
    // The controls Tab reaches, in the page's order.
    std::vector<QWidget*> focusOrder() const;
    // Moves a focus inside `going` to the next control of the page that stays.
    void handOffFocus(const std::vector<QWidget*>& going) const;
    std::vector<HistoryChartCard::Threshold> thresholdsOf(const std::string& id) const;
    bool showsTopProcesses() const;
    bool showsPanel() const;

    DesktopSession& session_;
    std::shared_ptr<HistoryPageModel> model_;
    std::shared_ptr<HistoryContent> content_;
    std::shared_ptr<HistoryPage*> self_;
    std::vector<ObserverToken> tokens_;
    unsigned dirty_ = 0;
    bool flushPosted_ = false;

    PageContainer* container_ = nullptr;
    QWidget* headerSlot_ = nullptr;
    QWidget* noticeSlot_ = nullptr;
    QWidget* cardSlot_ = nullptr;
    PageHeader* header_ = nullptr;
    QLabel* subtitle_ = nullptr;
    SegmentedPicker* rangePicker_ = nullptr;
    QWidget* storeNotice_ = nullptr;
    QWidget* recordingNotice_ = nullptr;
    QWidget* card_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QWidget* panel_ = nullptr;
    QVBoxLayout* panelStack_ = nullptr;
    QWidget* eventsBlock_ = nullptr;
    EventStrip* strip_ = nullptr;
    QWidget* explanation_ = nullptr;
    QWidget* topProcesses_ = nullptr;
    TextLine* focusCaption_ = nullptr;
    QPushButton* wholeRange_ = nullptr;
    SegmentedPicker* rankPicker_ = nullptr;
    std::vector<ProcessRanking> rankings_;  // the picker's segments
    QWidget* offerNotice_ = nullptr;
    QWidget* processList_ = nullptr;
    TopList* topList_ = nullptr;
    TextLine* processesEmpty_ = nullptr;
    QWidget* processesBlock_ = nullptr;
    ChartList* chartList_ = nullptr;
    std::vector<HistoryChartCard*> cards_;
};

}  // namespace quillmere
