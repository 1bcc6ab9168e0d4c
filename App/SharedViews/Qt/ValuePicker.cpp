#include "App/SharedViews/Qt/ValuePicker.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>

namespace quillmere {

namespace {

// The picker to a screen reader: a combo box named by its label, whose
// value is the chosen entry and whose one child is the list it pops up.
class ValuePickerAccessible final : public QAccessibleWidget {
public:
    explicit ValuePickerAccessible(ValuePicker* picker)
        : QAccessibleWidget(picker, QAccessible::ComboBox), picker_(picker) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return picker_->currentText();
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
}

}  // namespace quillmere
