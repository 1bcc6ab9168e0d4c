#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "App/Desktop/InsightsPageState.h"
#include "Insights/AlertRule.h"

class QCheckBox;
class QVBoxLayout;

namespace quillmere {

class InsightsController;
class ValuePicker;
class ValueStepper;

// One alert rule: a tick box named after the rule, then its threshold
// stepper or level picker (and for CPU the duration), greyed while the rule
// is off. Every edit hands the shown rule, edited, to `onChange`; the rule
// comes back through `setRule`.
class RuleRow final : public QWidget {
    Q_OBJECT

public:
    RuleRow(AlertRule rule, std::function<void(const AlertRule&)> onChange,
            QWidget* parent = nullptr);

    const AlertRule& rule() const { return rule_; }
    // The rule's next values, in the controls the row has. The kind stays.
    void setRule(const AlertRule& rule);

    QCheckBox* enabledBox() const { return enabled_; }
    QWidget* controls() const { return controls_; }
    // The threshold's stepper and the duration's or level's picker, where
    // the rule has them.
    ValueStepper* stepper() const { return stepper_; }
    ValuePicker* picker() const { return picker_; }

private:
    void change(const AlertRule& edited);

    AlertRule rule_;
    std::function<void(const AlertRule&)> onChange_;
    QCheckBox* enabled_ = nullptr;
    QWidget* controls_ = nullptr;
    ValueStepper* stepper_ = nullptr;
    ValuePicker* picker_ = nullptr;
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

    // The next page state, in the controls the card has; rows are made anew
    // only when the list of rules changes its kinds.
    void setState(const InsightsPageState& state);

    QCheckBox* backgroundSwitch() const { return background_; }
    QCheckBox* notificationsSwitch() const { return notifications_; }

private:
    RuleRow* makeRow(const AlertRule& rule);

    std::weak_ptr<InsightsController> controller_;
    QVBoxLayout* stack_ = nullptr;
    std::vector<RuleRow*> rows_;
    QCheckBox* background_ = nullptr;
    QCheckBox* notifications_ = nullptr;
    bool analyzesInBackground_ = false;
    bool notificationsEnabled_ = false;
};

}  // namespace quillmere
