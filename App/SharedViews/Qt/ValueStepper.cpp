/*
 * Shows a value with a minus and a plus button, and passes on requests to change it without
 * changing it itself. Clicks, Up and Down, and a screen reader's actions end in onStep with a
 * direction of 1 or -1; a value entered through assistive tools goes to onSet. The new value
 * appears only when setValue is called, which also refreshes the text and the buttons and tells
 * assistive tools.
 */
#include "App/SharedViews/Qt/ValueStepper.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

#include "App/SharedViews/Qt/FocusRing.h"
#include "App/SharedViews/Qt/TextLine.h"

namespace quillmere {

namespace {

// Space kept free around the contents for the focus ring: child widgets paint over their parent,
// so they would cover a ring drawn beneath them.
constexpr int ringRoom = 3;

// The stepper to a screen reader: a spin button named by its label, whose
// value is the stepper's (with the text it shows) and which steps or takes
// a value as a spin box does. Its buttons are part of it, not elements.
class ValueStepperAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ValueStepperAccessible(ValueStepper* stepper)
        : QAccessibleWidget(stepper, QAccessible::SpinBox), stepper_(stepper) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return stepper_->text();
        }
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    // Qt finds the value interface only through this cast; without it a screen reader would get no
    // range and no way to set a value.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return stepper_->value(); }
    void setCurrentValue(const QVariant& value) override {
        bool isNumber = false;
        const double asked = value.toDouble(&isNumber);
        // What is not a number, or what the range does not accept, is dropped without a word, and
        // so is the value already held; onSet hears only of a real change.
        const auto wanted = isNumber ? stepper_->range().accepted(asked) : std::nullopt;
        if (wanted && stepper_->onSet && *wanted != stepper_->value()) {
            stepper_->onSet(*wanted);
        }
    }
    QVariant maximumValue() const override { return stepper_->range().maximum; }
    QVariant minimumValue() const override { return stepper_->range().minimum; }
    QVariant minimumStepSize() const override { return stepper_->range().step; }

    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override {
        // The same limit as for the buttons and keys applies here, so an action at the end of the
        // range does nothing.
        if (name == increaseAction() && stepper_->canStep(1) && stepper_->onStep) {
            stepper_->onStep(1);
        } else if (name == decreaseAction() && stepper_->canStep(-1) && stepper_->onStep) {
            stepper_->onStep(-1);
        }
    }

private:
    ValueStepper* stepper_;
};

// Qt offers the factory other classes as well; the null result leaves those to the other
// factories.
QAccessibleInterface* stepperAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("quillmere::ValueStepper") && object->isWidgetType()) {
        return new ValueStepperAccessible(static_cast<ValueStepper*>(object));
    }
    return nullptr;
}

}  // namespace

ValueStepper::ValueStepper(const std::string& label, Range range, const QFont& font,
                           const QString& widest, QWidget* parent)
    : QWidget(parent), range_(range), value_(range.minimum) {
    // The static's initializer runs once, so the factory is installed with the first stepper and
    // not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(stepperAccessibleFactory);
        return true;
    }();
    (void)installed;
    setAccessibleName(QString::fromStdString(label));
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    // The value keeps a little more room from the ring than the buttons do.
    row->setContentsMargins(2 * ringRoom, ringRoom, ringRoom, ringRoom);
    row->setSpacing(4);
    text_ = new TextLine(std::string(), font, PopoverText::Tone::primary, this);
    text_->setObjectName(QStringLiteral("stepperValue"));
    // Room for the widest text is reserved from the start, so the buttons do not shift as the
    // value changes.
    text_->setMinimumWidth(QFontMetrics(font).horizontalAdvance(widest));
    row->addWidget(text_);
    for (const int direction : {-1, 1}) {
        auto* button = new QToolButton(this);
        button->setText(direction < 0 ? QStringLiteral("\u2212") : QStringLiteral("+"));
        button->setObjectName(direction < 0 ? QStringLiteral("stepDown")
                                            : QStringLiteral("stepUp"));
        // The stepper itself takes the keyboard, so it is a single stop of Tab and a click on a
        // button does not move the focus into it.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(false);
        connect(button, &QToolButton::clicked, this, [this, direction] { step(direction); });
        row->addWidget(button);
        (direction < 0 ? down_ : up_) = button;
    }
}

QString ValueStepper::text() const {
    return QString::fromStdString(text_->text());
}

bool ValueStepper::canStep(int direction) const {
    // The tolerance absorbs floating-point error from repeated steps: 0.1 added eight times gives
    // 0.7999999999999999, which against a maximum of 0.8 counts as the end, so no further step is
    // offered.
    constexpr double tolerance = 1e-9;
    return direction < 0 ? value_ > range_.minimum + tolerance
                         : value_ < range_.maximum - tolerance;
}

void ValueStepper::setValue(double value, const std::string& text) {
    // Compared before the members are overwritten. A new text alone counts as a change, since
    // assistive tools read the text as the value.
    const bool changed = !shown_ || value != value_ || text != text_->text();
    value_ = value;
    text_->setText(text);
    down_->setEnabled(canStep(-1));
    up_->setEnabled(canStep(1));
    // The first call only fills the stepper in and is not announced; later calls are, when
    // something changed.
    if (changed && shown_) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
    shown_ = true;
}

void ValueStepper::step(int direction) {
    // Up and Down arrive here without passing through a button, so a disabled button does not stop
    // them and the limit is checked again.
    if (canStep(direction) && onStep) {
        onStep(direction);
    }
}

void ValueStepper::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        step(event->key() == Qt::Key_Up ? 1 : -1);
        // Accepted even when no step was possible, so that Up at the maximum does not go on to the
        // parent and, say, scroll a page.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ValueStepper::paintEvent(QPaintEvent*) {
    FocusRing::paintOn(*this);
}

void ValueStepper::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The ring is drawn in paintEvent, so a change of focus asks for a repaint to show it, and
    // likewise to clear it when the focus leaves.
    update();
}

void ValueStepper::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace quillmere
