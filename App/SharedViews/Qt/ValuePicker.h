#pragma once

#include <QComboBox>
#include <QString>

#include <string>

namespace quillmere {

// A pop-up list of a few values shown without a label beside it (an alert
// rule's duration or level). Assistive tools read it by `label` ("CPU Above
// duration") with the chosen entry as its value and text ("for 5 minutes":
// an entry's Qt::AccessibleTextRole where it has one, else its text); Qt's
// own combo box would give them the chosen entry as its name on Linux. A new
// value is told to them as new text of the picker, which screen readers
// speak while it has the focus.
class ValuePicker final : public QComboBox {
    Q_OBJECT

public:
    explicit ValuePicker(const std::string& label, QWidget* parent = nullptr);

    // The chosen entry as a screen reader says it; empty when none is.
    QString spokenValue() const;

private:
    QString told_;  // the value assistive tools were last told
};

}  // namespace quillmere
