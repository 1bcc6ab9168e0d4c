#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "App/Desktop/Qt/PageKeyboardEntry.h"
#include "App/Foundation/ObserverToken.h"
#include "App/Recording/InsightsController.h"
#include "Platform/MainExecutor.h"
#include "Store/HistoryEvent.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace quillmere {

class AlertSettings;
class DesktopSession;
class InsightsContent;
class LinkButton;
class PageContainer;
class PageHeader;
class SymbolView;
class TextLine;

// One insight of this run: its severity symbol (in the status colour while
// active, grey once ended), the headline, the explanation's details, and
// the time span with "Show in History" when history records. A screen
// reader reads the row as one element, named by all it says, whose one
// child is "Show in History".
class InsightRow final : public QWidget {
    Q_OBJECT

public:
    InsightRow(const InsightsController::Insight& insight,
               std::function<void(double started)> showHistory, QWidget* parent = nullptr);

    const InsightsController::Insight& insight() const { return insight_; }
    // The same insight's next reading, shown in the widgets the row has.
    // A "Show in History" it no longer offers leaves the row's layout and is
    // returned, still shown, for the caller to discard once the keyboard
    // focus is safe; none otherwise.
    [[nodiscard]] QWidget* setInsight(const InsightsController::Insight& insight,
                                      std::function<void(double started)> showHistory);
    // "Show in History", while the row offers it.
    QWidget* showInHistory() const;

private:
    InsightsController::Insight insight_;
    std::function<void(double started)> showHistory_;
    SymbolView* symbol_ = nullptr;
    QLabel* headline_ = nullptr;
    QVBoxLayout* words_ = nullptr;
    std::vector<QLabel*> details_;
    QHBoxLayout* footer_ = nullptr;
    TextLine* span_ = nullptr;
    LinkButton* link_ = nullptr;
};

// An anomaly recorded before this run: a grey severity symbol, the title
// of the finding kind in its payload and its time span; one element to a
// screen reader.
class StoredInsightRow final : public QWidget {
    Q_OBJECT

public:
    StoredInsightRow(const HistoryEvent& event, QWidget* parent = nullptr);
    void setEvent(const HistoryEvent& event);

private:
    SymbolView* symbol_;
    TextLine* title_;
    TextLine* span_;
};

// The Insights & Alerts section: the header with the worst active severity,
// the background-analysis notice while it is off, then the "Now" and
// "Recent" cards beside the "Alerts" card. It draws the session's insights
// page state, refreshed on the window's frame clock, and the anomalies
// recorded before this run. Without insights control it is the placeholder.
//
// Tab follows the page from the top. A row is one occurrence of an insight:
// the same kind later again is a row of its own. When the control with the
// keyboard focus goes (its insight ended, the notice was answered), the
// focus goes to the same occurrence's row under "Recent", else to the next
// control of the page; a row that comes or goes above the focused control
// leaves that control where it was on the screen. The same holds while the
// keyboard is away (another window active, the palette open): it comes back
// to the control that took the place of the one it left. The page given the
// keyboard as a whole hands it to that control, else to its first one; the
// window hands it there directly (keyboardEntry).
class InsightsPage final : public QWidget, public PageKeyboardEntry {
    Q_OBJECT

public:
    // `main` is where the store's replies land; the app's event loop when
    // none is given.
    InsightsPage(DesktopSession& session, QWidget* parent = nullptr,
                 std::shared_ptr<MainExecutor> main = {});
    ~InsightsPage() override;

    // For tests and the gallery.
    const std::shared_ptr<InsightsContent>& content() const { return content_; }
    // The notice stays while hidden, and so does the "Recent" card.
    QWidget* notice() const { return notice_; }
    QWidget* nowCard() const { return now_; }
    QWidget* recentCard() const { return recent_; }
    AlertSettings* alerts() const { return alerts_; }

    // The control it left or the one that took its place, else the first.
    QWidget* keyboardEntry() override;

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void build();
    // Refills the page from the session's state and the earlier anomalies:
    // rows come and go with their insights, everything else stays.
    void refresh();
    std::function<void(double)> showHistoryAction() const;
    // The "Show in History" of the row of this occurrence of an insight
    // that stays, if any.
    QWidget* showInHistoryOf(const InsightsController::Insight& insight,
                             const std::vector<QWidget*>& leaving) const;

    DesktopSession& session_;
    std::shared_ptr<InsightsContent> content_;
    std::shared_ptr<InsightsPage*> self_;
    std::vector<ObserverToken> tokens_;
    PageContainer* container_ = nullptr;
    QWidget* body_ = nullptr;
    PageHeader* header_ = nullptr;
    QWidget* notice_ = nullptr;
    QWidget* now_ = nullptr;
    QVBoxLayout* nowStack_ = nullptr;
    QWidget* nothingUnusual_ = nullptr;
    QLabel* nothingUnusualText_ = nullptr;
    std::vector<InsightRow*> activeRows_;
    QWidget* recent_ = nullptr;
    QVBoxLayout* recentStack_ = nullptr;
    std::vector<InsightRow*> recentRows_;
    std::vector<StoredInsightRow*> storedRows_;
    AlertSettings* alerts_ = nullptr;
    // The control of the page the keyboard was last on, or the one that took
    // its place when it went while the keyboard was elsewhere.
    QPointer<QWidget> place_;
};

}  // namespace quillmere
