#include "App/SharedViews/Qt/AccessibleElement.h"

#include <QAccessible>
#include <QVariant>
#include <QWidget>

namespace quillmere::AccessibleElement {

namespace {

constexpr const char* combinesParts = "quillmereCombinesParts";

// A widget inside a combined element. Qt drops every event of an interface
// that is not valid, and the element reports no children, so no assistive
// tool meets it.
class CombinedPart final : public QAccessibleWidget {
public:
    explicit CombinedPart(QWidget* part) : QAccessibleWidget(part, QAccessible::NoRole) {}
    bool isValid() const override { return false; }
};

QAccessibleInterface* partFactory(const QString&, QObject* object) {
    if (object->isWidgetType() && isCombinedPart(object)) {
        return new CombinedPart(static_cast<QWidget*>(object));
    }
    return nullptr;
}

}  // namespace

void setName(QWidget& widget, const QString& name) {
    if (widget.accessibleName() != name) {
        widget.setAccessibleName(name);
    }
}

void setDescription(QWidget& widget, const QString& description) {
    if (widget.accessibleDescription() != description) {
        widget.setAccessibleDescription(description);
    }
}

void combineParts(QWidget& element) {
    element.setProperty(combinesParts, true);
    // Qt asks the factory installed last first: put this one there again,
    // ahead of any installed since, so it answers for the parts.
    QAccessible::removeFactory(partFactory);
    QAccessible::installFactory(partFactory);
}

bool isCombinedPart(const QObject* object) {
    for (const QObject* up = object ? object->parent() : nullptr; up; up = up->parent()) {
        if (up->property(combinesParts).toBool()) {
            return true;
        }
    }
    return false;
}

CombinedAccessible::CombinedAccessible(QWidget* element, QAccessible::Role role)
    : QAccessibleWidget(element, role) {}

}  // namespace quillmere::AccessibleElement
