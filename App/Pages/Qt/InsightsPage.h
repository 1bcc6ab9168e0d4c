#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "App/Foundation/ObserverToken.h"
#include "App/Recording/InsightsController.h"
#include "Platform/MainExecutor.h"

namespace quillmere {

class AlertSettings;
class DesktopSession;
class InsightsContent;
class PageContainer;

// One insight of this run: its severity symbol (in the status colour while
// active, grey once ended), the headline, the explanation's details, and
// the time span with "Show in History" when history records.
class InsightRow final : public QWidget {
    Q_OBJECT

public:
    InsightRow(const InsightsController::Insight& insight,
               std::function<void(double started)> showHistory, QWidget* parent = nullptr);
};

// The Insights & Alerts section: the header with the worst active severity,
// the background-analysis notice while it is off, then the "Now" and
// "Recent" cards beside the "Alerts" card. It draws the session's insights
// page state, refreshed on the window's frame clock, and the anomalies
// recorded before this run. Without insights control it is the placeholder.
class InsightsPage final : public QWidget {
    Q_OBJECT

public:
    // `main` is where the store's replies land; the app's event loop when
    // none is given.
    InsightsPage(DesktopSession& session, QWidget* parent = nullptr,
                 std::shared_ptr<MainExecutor> main = {});
    ~InsightsPage() override;

    // For tests and the gallery.
    const std::shared_ptr<InsightsContent>& content() const { return content_; }
    QWidget* notice() const { return notice_; }
    QWidget* nowCard() const { return now_; }
    QWidget* recentCard() const { return recent_; }
    AlertSettings* alerts() const { return alerts_; }

private:
    void rebuild();

    DesktopSession& session_;
    std::shared_ptr<InsightsContent> content_;
    std::shared_ptr<InsightsPage*> self_;
    std::vector<ObserverToken> tokens_;
    PageContainer* container_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* notice_ = nullptr;
    QWidget* now_ = nullptr;
    QWidget* recent_ = nullptr;
    AlertSettings* alerts_ = nullptr;
};

}  // namespace quillmere
