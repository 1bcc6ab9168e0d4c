#pragma once

#include <QFont>
#include <QWidget>

#include <functional>
#include <string>

#include "App/Foundation/StepperRange.h"

class QToolButton;

namespace quillmere {

class TextLine;

// A value between a minus and a plus button (an alert rule's threshold),
// shown as its text with monospaced digits. To the keyboard and to
// assistive tools it is one control: Tab stops on it once and Up and Down
// step it (the buttons are for the pointer); a screen reader reads it as a
// spin button named by `label` with the value text as its value, and hears
// each new value once. It shows what it is given and reports the steps; the
// owner sets the value again from its model.
class ValueStepper final : public QWidget {
    Q_OBJECT

public:
    using Range = StepperRange;

    // `widest` is the longest text the value can have, so the buttons stay
    // put as the value changes.
    ValueStepper(const std::string& label, Range range, const QFont& font, const QString& widest,
                 QWidget* parent = nullptr);

    // Shows `value` as `text`; tells assistive tools when the value changed.
    void setValue(double value, const std::string& text);
    double value() const { return value_; }
    QString text() const;
    const Range& range() const { return range_; }
    bool canStep(int direction) const;

    // Told -1 or 1 for a step down or up.
    std::function<void(int)> onStep;
    // Told a value an assistive tool asks for, once the range accepted it:
    // on the grid within the range; a value that is not finite is refused.
    std::function<void(double)> onSet;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void step(int direction);

    Range range_;
    double value_;
    bool shown_ = false;
    TextLine* text_ = nullptr;
    QToolButton* down_ = nullptr;
    QToolButton* up_ = nullptr;
};

}  // namespace quillmere
