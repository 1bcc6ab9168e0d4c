#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "App/Desktop/InsightsPageState.h"
#include "Insights/AlertRule.h"

class QCheckBox;

namespace quillmere {

class InsightsController;

// One alert rule: a tick box named after the rule, then its threshold
// stepper or level picker (and for CPU the duration), greyed while the rule
// is off. Keeps nothing: every edit hands a copy of the rule to `onChange`.
class RuleRow final : public QWidget {
    Q_OBJECT

public:
    RuleRow(AlertRule rule, std::function<void(const AlertRule&)> onChange,
            QWidget* parent = nullptr);

    QCheckBox* enabledBox() const { return enabled_; }
    QWidget* controls() const { return controls_; }

private:
    AlertRule rule_;
    std::function<void(const AlertRule&)> onChange_;
    QCheckBox* enabled_ = nullptr;
    QWidget* controls_ = nullptr;
};

// The "Alerts" card of the Insights & Alerts page: one row per rule, then
// the "Analyze in Background" and "Send Notifications" switches with their
// help texts. Edits go straight to the insights controller; what it shows
// comes back with the next page state.
class AlertSettings final : public QWidget {
    Q_OBJECT

public:
    AlertSettings(const InsightsPageState& state, std::shared_ptr<InsightsController> controller,
                  QWidget* parent = nullptr);

    QCheckBox* backgroundSwitch() const { return background_; }
    QCheckBox* notificationsSwitch() const { return notifications_; }

private:
    QCheckBox* background_ = nullptr;
    QCheckBox* notifications_ = nullptr;
};

}  // namespace quillmere
