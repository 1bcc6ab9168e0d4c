#include "App/Pages/Qt/AlertSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "App/Pages/AlertSettingsModel.h"
#include "App/Recording/InsightsController.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/TextLine.h"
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

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

QLabel* helpText(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::Typography::caption());
    PopoverText::setTone(*label, Tone::secondary);
    label->setMaximumWidth(helpWidth);
    return label;
}

// The threshold stepper: the value as a whole percent between a minus and a
// plus button.
QWidget* stepper(const AlertRule& rule, const std::function<void(const AlertRule&)>& onChange,
                 QWidget* parent) {
    auto* box = new QWidget(parent);
    const std::string title(AlertRuleEditing::title(rule.kind));
    const std::string value = AlertRuleEditing::thresholdText(rule);
    box->setAccessibleName(QString::fromStdString(title + " threshold"));
    box->setAccessibleDescription(QString::fromStdString(value));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* text = new TextLine(value, PopoverText::monospacedDigits(Theme::Typography::body()),
                              Tone::primary, box);
    text->setObjectName(QStringLiteral("thresholdValue"));
    // Wide enough for "100%", so the buttons stay put as the value changes.
    text->setMinimumWidth(QFontMetrics(PopoverText::monospacedDigits(Theme::Typography::body()))
                              .horizontalAdvance(QStringLiteral("100%")));
    row->addWidget(text);
    const auto bounds = AlertRuleEditing::stepper(rule.kind);
    for (const int direction : {-1, 1}) {
        auto* button = new QToolButton(box);
        button->setText(direction < 0 ? QStringLiteral("\u2212") : QStringLiteral("+"));
        button->setObjectName(direction < 0 ? QStringLiteral("stepDown") : QStringLiteral("stepUp"));
        button->setAccessibleName(QString::fromStdString(
            title + (direction < 0 ? " threshold down" : " threshold up")));
        button->setAutoRaise(false);
        if (bounds) {
            const bool atEnd = direction < 0 ? rule.threshold <= bounds->minimum + 1e-9
                                             : rule.threshold >= bounds->maximum - 1e-9;
            button->setEnabled(!atEnd);
        }
        QObject::connect(button, &QToolButton::clicked, box, [rule, direction, onChange] {
            const AlertRule next = AlertRuleEditing::stepped(rule, direction);
            if (!(next == rule)) {
                onChange(next);
            }
        });
        row->addWidget(button);
    }
    return box;
}

QComboBox* picker(const std::string& accessibleName, const auto& options, double current,
                  std::function<void(double)> pick, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setAccessibleName(QString::fromStdString(accessibleName));
    int selected = -1;
    for (std::size_t i = 0; i < options.size(); ++i) {
        combo->addItem(qs(options[i].title));
        if (std::abs(options[i].value - current) < 1e-9) {
            selected = static_cast<int>(i);
        }
    }
    combo->setCurrentIndex(selected);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    QObject::connect(combo, &QComboBox::activated, combo, [options, pick](int index) {
        if (index >= 0 && index < static_cast<int>(options.size())) {
            pick(options[static_cast<std::size_t>(index)].value);
        }
    });
    return combo;
}

}  // namespace

RuleRow::RuleRow(AlertRule rule, std::function<void(const AlertRule&)> onChange, QWidget* parent)
    : QWidget(parent), rule_(rule), onChange_(std::move(onChange)) {
    const std::string title(AlertRuleEditing::title(rule.kind));
    setAccessibleName(QString::fromStdString(title));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    enabled_ = new QCheckBox(QString::fromStdString(title), this);
    enabled_->setChecked(rule.isEnabled);
    const auto change = onChange_;
    connect(enabled_, &QCheckBox::clicked, this, [rule, change](bool on) {
        change(AlertRuleEditing::withEnabled(rule, on));
    });
    row->addWidget(enabled_);
    row->addStretch(1);

    controls_ = new QWidget(this);
    auto* controls = new QHBoxLayout(controls_);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    switch (rule.kind) {
        case AlertRule::Kind::cpuAbove:
            controls->addWidget(stepper(rule, change, controls_));
            controls->addWidget(picker(title + " duration", AlertRuleEditing::durationOptions(),
                                       rule.duration,
                                       [rule, change](double seconds) {
                                           const auto next = AlertRuleEditing::withDuration(rule, seconds);
                                           if (!(next == rule)) {
                                               change(next);
                                           }
                                       },
                                       controls_));
            break;
        case AlertRule::Kind::memoryPressure:
            controls->addWidget(picker(title + " level", AlertRuleEditing::pressureOptions(),
                                       rule.threshold,
                                       [rule, change](double level) {
                                           const auto next = AlertRuleEditing::withThreshold(rule, level);
                                           if (!(next == rule)) {
                                               change(next);
                                           }
                                       },
                                       controls_));
            break;
        case AlertRule::Kind::batteryBelow:
            controls->addWidget(stepper(rule, change, controls_));
            break;
    }
    // Off keeps the values, only greyed.
    controls_->setEnabled(rule.isEnabled);
    row->addWidget(controls_);
}

AlertSettings::AlertSettings(const InsightsPageState& state,
                             std::shared_ptr<InsightsController> controller, QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(static_cast<int>(Theme::stackSpacing(viewEnvironment(parent).density)));
    std::weak_ptr<InsightsController> weak = controller;
    for (const auto& rule : state.rules) {
        stack->addWidget(new RuleRow(rule, [weak](const AlertRule& edited) {
            if (auto c = weak.lock()) {
                c->updateRule(edited);
            }
        }, this));
    }
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    PopoverText::setTone(*line, Tone::tertiary);
    stack->addWidget(line);

    background_ = new QCheckBox(QStringLiteral("Analyze in Background"), this);
    background_->setChecked(state.analyzesInBackground);
    connect(background_, &QCheckBox::clicked, this, [this, weak, state](bool on) {
        // The box shows the page state; the next state confirms the change.
        background_->setChecked(state.analyzesInBackground);
        if (auto c = weak.lock()) {
            c->setAnalyzesInBackground(on);
        }
    });
    stack->addWidget(background_);
    stack->addWidget(helpText(backgroundHelp, this));

    notifications_ = new QCheckBox(QStringLiteral("Send Notifications"), this);
    notifications_->setChecked(state.notificationsEnabled);
    connect(notifications_, &QCheckBox::clicked, this, [this, weak, state](bool on) {
        notifications_->setChecked(state.notificationsEnabled);
        if (auto c = weak.lock()) {
            // Asks for permission when turning on; the answer arrives later.
            c->setNotificationsEnabled(on);
        }
    });
    stack->addWidget(notifications_);
    stack->addWidget(helpText(notificationsHelp, this));
}

}  // namespace quillmere
