#pragma once

#include <QComboBox>

#include <string>

namespace quillmere {

// A pop-up list of a few values shown without a label beside it (an alert
// rule's duration or level). Assistive tools read it by `label` ("CPU Above
// duration") with the chosen entry as its value ("for 5 min"); Qt's own
// combo box would give them the chosen entry as its name on Linux. A new
// value is told to them once, by the combo box itself.
class ValuePicker final : public QComboBox {
    Q_OBJECT

public:
    explicit ValuePicker(const std::string& label, QWidget* parent = nullptr);
};

}  // namespace quillmere
