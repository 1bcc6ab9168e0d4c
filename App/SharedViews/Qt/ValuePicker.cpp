#include "App/SharedViews/Qt/ValuePicker.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>

namespace quillmere {

namespace {

// The picker to a screen reader: a combo box named by its label, whose value
// and text are the chosen entry and whose one child is the list it pops up.
// Qt 6.4 hands screen readers no selected entry of a combo box, so Orca reads
// the value from the text; and it speaks new text of the focused box only
// when that text is selected, as in a combo box whose field the list fills,
// so the whole value reads as selected.
class ValuePickerAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ValuePickerAccessible(ValuePicker* picker)
        : QAccessibleWidget(picker, QAccessible::ComboBox), picker_(picker) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return picker_->spokenValue();
        }
        return QAccessibleWidget::text(t);
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(picker_->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == picker_->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& name) override {
        if (name == showMenuAction() || name == pressAction()) {
            picker_->showPopup();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // The text: the spoken value, all of it selected, read only.
    QString text(int start, int end) const override {
        return picker_->spokenValue().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(picker_->spokenValue().size()); }
    int selectionCount() const override { return characterCount() > 0 ? 1 : 0; }
    void selection(int index, int* start, int* end) const override {
        *start = 0;
        *end = index == 0 ? characterCount() : 0;
    }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    ValuePicker* picker_;
};

QAccessibleInterface* pickerAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("quillmere::ValuePicker") && object->isWidgetType()) {
        return new ValuePickerAccessible(static_cast<ValuePicker*>(object));
    }
    return nullptr;
}

}  // namespace

ValuePicker::ValuePicker(const std::string& label, QWidget* parent) : QComboBox(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(pickerAccessibleFactory);
        return true;
    }();
    (void)installed;
    setAccessibleName(QString::fromStdString(label));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        const QString value = spokenValue();
        if (value == told_) {
            return;
        }
        // Told as inserted text alone: the old value's removal would be read
        // out too ("Selection deleted").
        if (QAccessible::isActive()) {
            QAccessibleTextInsertEvent event(this, 0, value);
            QAccessible::updateAccessibility(&event);
        }
        told_ = value;
    });
}

QString ValuePicker::spokenValue() const {
    const QVariant spoken = currentData(Qt::AccessibleTextRole);
    return spoken.isValid() ? spoken.toString() : currentText();
}

}  // namespace quillmere
