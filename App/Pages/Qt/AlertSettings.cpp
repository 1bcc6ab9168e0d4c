/*
 * Builds the alerts card and keeps it in step with the page state. A click, step or pick turns the
 * row's stored rule into an edited copy, which goes through `change` and the row's callback to the
 * insights controller. The stored rule changes when `setState` hands the next one to
 * `RuleRow::setRule`. The handlers listen to signals that Qt sends for user input alone
 * (`clicked`, `activated`), so filling the controls from a state does not send an edit back.
 */
#include "App/Pages/Qt/AlertSettings.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "App/Pages/AlertSettingsModel.h"
#include "App/Recording/InsightsController.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "App/SharedViews/Qt/ValuePicker.h"
#include "App/SharedViews/Qt/ValueStepper.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

using PopoverText::Tone;

constexpr const char* backgroundHelp =
    "Keeps alerts, throttling, and memory-leak detection working while Quillmere's windows are "
    "closed. Quillmere then samples every 10 seconds and reads the process list every minute. "
    "Nothing leaves this computer.";
constexpr const char* notificationsHelp =
    "For alerts, throttling, memory leaks, and high memory pressure; at most one of each kind "
    "every 30 minutes. Notifications never name an app.";

constexpr int helpWidth = 560;

QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

QLabel* helpText(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::Typography::caption());
    PopoverText::setTone(*label, Tone::secondary);
    label->setMaximumWidth(helpWidth);
    return label;
}

// Each option supplies a shown title, a spoken text for assistive tools and a number. The number
// is stored as the entry's item data, which is what `pickerIndex` searches and what the row's
// handlers read back as a double.
ValuePicker* makePicker(const std::string& label, const auto& options, QWidget* parent) {
    auto* combo = new ValuePicker(label, parent);
    for (const auto& option : options) {
        combo->addItem(qs(option.title), option.value);
        combo->setItemData(combo->count() - 1, qs(option.spoken), Qt::AccessibleTextRole);
    }
    return combo;
}

// Thresholds are fractions; the stepper shows and steps them in percent.
constexpr double percent = 100;

// The entry of the value, none when no entry has it.
int pickerIndex(const QComboBox& combo, double value) {
    for (int i = 0; i < combo.count(); ++i) {
        // Compares with a small tolerance, since a fraction that went through arithmetic may
        // differ from the stored one in its last digits.
        if (std::abs(combo.itemData(i).toDouble() - value) < 1e-9) {
            return i;
        }
    }
    // Qt takes -1 as "no current entry", so an unlisted value leaves the picker blank rather than
    // showing a wrong choice.
    return -1;
}

}  // namespace

// Creates just the controls this kind of rule uses; `stepper_` and `picker_` stay null otherwise,
// and `setRule` tests them for that reason. `onChange` may be empty, in which case edits go
// nowhere.
RuleRow::RuleRow(AlertRule rule, std::function<void(const AlertRule&)> onChange, QWidget* parent)
    : QWidget(parent), rule_(rule), onChange_(std::move(onChange)) {
    const std::string title(AlertRuleEditing::title(rule.kind));
    setAccessibleName(QString::fromStdString(title));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    enabled_ = new QCheckBox(QString::fromStdString(title), this);
    // `clicked` rather than `toggled`: `setRule` calls `setChecked`, which emits `toggled` and
    // would send the incoming state out again as an edit.
    connect(enabled_, &QCheckBox::clicked, this,
            [this](bool on) { change(AlertRuleEditing::withEnabled(rule_, on)); });
    row->addWidget(enabled_);
    row->addStretch(1);

    controls_ = new QWidget(this);
    auto* controls = new QHBoxLayout(controls_);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    // Kinds without stepper bounds get no stepper. The bounds are fractions like the threshold, so
    // a minimum of 0.5 and a step of 0.05 reach the stepper as 50 and 5.
    if (const auto bounds = AlertRuleEditing::stepper(rule.kind)) {
        stepper_ = new ValueStepper(
            title + " threshold",
            {bounds->minimum * percent, bounds->maximum * percent, bounds->step * percent},
            PopoverText::monospacedDigits(Theme::Typography::body()), QStringLiteral("100%"),
            controls_);
        // The step starts from the stored rule and not from the displayed percentage, so rounding
        // in the display cannot creep into the threshold.
        stepper_->onStep = [this](int direction) {
            change(AlertRuleEditing::stepped(rule_, direction));
        };
        // A value set directly arrives in percent and is divided back: 85 becomes a threshold of
        // 0.85.
        stepper_->onSet = [this](double value) {
            change(AlertRuleEditing::withThreshold(rule_, value / percent));
        };
        controls->addWidget(stepper_);
    }
    if (rule.kind == AlertRule::Kind::cpuAbove) {
        picker_ = makePicker(title + " duration", AlertRuleEditing::durationOptions(), controls_);
        connect(picker_, &QComboBox::activated, this, [this](int index) {
            change(AlertRuleEditing::withDuration(rule_, picker_->itemData(index).toDouble()));
        });
        controls->addWidget(picker_);
    } else if (rule.kind == AlertRule::Kind::memoryPressure) {
        // A pressure level is stored in the rule's threshold, so this picker edits the same field
        // that the stepper edits for other kinds.
        picker_ = makePicker(title + " level", AlertRuleEditing::pressureOptions(), controls_);
        connect(picker_, &QComboBox::activated, this, [this](int index) {
            change(AlertRuleEditing::withThreshold(rule_, picker_->itemData(index).toDouble()));
        });
        controls->addWidget(picker_);
    }
    row->addWidget(controls_);
    // Comes last because it fills the controls made above, and sets whether they are greyed.
    setRule(rule);
}

void RuleRow::change(const AlertRule& edited) {
    // Drops edits that change nothing, for example when the entry already chosen is picked again,
    // which still emits `activated`.
    if (!(edited == rule_) && onChange_) {
        onChange_(edited);
    }
}

// Stores the rule first, so the next edit builds on these values. The check box is compared with
// what it shows, not with the former rule, because a click has already flipped it; a state that
// refuses the change therefore flips it back.
void RuleRow::setRule(const AlertRule& rule) {
    rule_ = rule;
    if (enabled_->isChecked() != rule.isEnabled) {
        enabled_->setChecked(rule.isEnabled);
    }
    if (stepper_) {
        stepper_->setValue(rule.threshold * percent, AlertRuleEditing::thresholdText(rule));
    }
    if (picker_) {
        // A CPU rule has both controls: its threshold is in the stepper, so its picker shows the
        // duration. For memory pressure the picker shows the threshold.
        const int index = pickerIndex(
            *picker_, rule.kind == AlertRule::Kind::cpuAbove ? rule.duration : rule.threshold);
        if (picker_->currentIndex() != index) {
            picker_->setCurrentIndex(index);
        }
    }
    // Off keeps the values, only greyed.
    controls_->setEnabled(rule.isEnabled);
}

// Holds the controller weakly, so the card does not keep it alive, and edits made after it is gone
// are dropped. The rule rows are added before the line and the switches; `setState` relies on them
// filling the first positions of the stack.
AlertSettings::AlertSettings(const InsightsPageState& state,
                             std::shared_ptr<InsightsController> controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(static_cast<int>(Theme::stackSpacing(viewEnvironment(parent).density)));
    for (const auto& rule : state.rules) {
        rows_.push_back(makeRow(rule));
        stack_->addWidget(rows_.back());
    }
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    PopoverText::setTone(*line, Tone::tertiary);
    stack_->addWidget(line);

    // The switches show the page state; the next state confirms a change.
    background_ = new QCheckBox(QStringLiteral("Analyze in Background"), this);
    connect(background_, &QCheckBox::clicked, this, [this](bool on) {
        // Qt has flipped the box before this handler runs, so it is put back while `on` keeps the
        // request. With the state off, a click gives `on` = true, the box returns to off, and it
        // turns on once `setState` brings the new value.
        background_->setChecked(analyzesInBackground_);
        if (auto c = controller_.lock()) {
            c->setAnalyzesInBackground(on);
        }
    });
    stack_->addWidget(background_);
    stack_->addWidget(helpText(backgroundHelp, this));

    notifications_ = new QCheckBox(QStringLiteral("Send Notifications"), this);
    connect(notifications_, &QCheckBox::clicked, this, [this](bool on) {
        notifications_->setChecked(notificationsEnabled_);
        if (auto c = controller_.lock()) {
            // Asks for permission when turning on; the answer arrives later.
            c->setNotificationsEnabled(on);
        }
    });
    stack_->addWidget(notifications_);
    stack_->addWidget(helpText(notificationsHelp, this));
    setState(state);
}

// Makes the row without placing it: the caller adds it to `rows_` and to the layout, at the same
// index in both.
RuleRow* AlertSettings::makeRow(const AlertRule& rule) {
    return new RuleRow(
        rule,
        [weak = controller_](const AlertRule& edited) {
            if (auto c = weak.lock()) {
                c->updateRule(edited);
            }
        },
        this);
}

void AlertSettings::setState(const InsightsPageState& state) {
    // With both end iterators given, `std::equal` also compares the lengths, so an added or
    // removed rule counts as a change of kinds, as does a new order. The index loop below depends
    // on that.
    const bool sameKinds = std::equal(
        rows_.begin(), rows_.end(), state.rules.begin(), state.rules.end(),
        [](const RuleRow* row, const AlertRule& rule) { return row->rule().kind == rule.kind; });
    if (sameKinds) {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            rows_[i]->setRule(state.rules[i]);
        }
    } else {
        // `deleteLater` keeps a row alive until control is back in the event loop, so a row whose
        // own handler led here is not destroyed under it. Hiding it takes it off the screen in the
        // meantime.
        for (RuleRow* row : rows_) {
            stack_->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
        rows_.clear();
        for (const auto& rule : state.rules) {
            rows_.push_back(makeRow(rule));
            // The row was just pushed, so size minus one is its own index: the first goes to
            // position 0, the second to 1, all ahead of the separator line.
            stack_->insertWidget(static_cast<int>(rows_.size()) - 1, rows_.back());
        }
    }
    // These copies are what the click handlers restore, so they must follow each state together
    // with the boxes.
    analyzesInBackground_ = state.analyzesInBackground;
    notificationsEnabled_ = state.notificationsEnabled;
    background_->setChecked(analyzesInBackground_);
    notifications_->setChecked(notificationsEnabled_);
}

}  // namespace quillmere
