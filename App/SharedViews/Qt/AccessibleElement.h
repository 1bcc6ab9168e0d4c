#pragma once

#include <QAccessibleWidget>
#include <QString>

class QObject;
class QWidget;

// What assistive tools are told of a widget, and only when it changes.
//
// Qt 6.4 sends a name or description event over the accessibility bus for
// every one set, equal or not, and a screen reader works through each of
// them, so a view refilled with every reading tells it only what changed.
// Main thread only.
namespace quillmere::AccessibleElement {

// Sets the accessible name (description) unless the widget has it already.
void setName(QWidget& widget, const QString& name);
void setDescription(QWidget& widget, const QString& description);

// Makes `element` one accessibility element standing for everything drawn
// inside it (a tile, a row), its name saying what they say: the widgets
// inside are no elements of their own. They are not in the tree assistive
// tools read, and nothing they do (a new name, being shown, hidden or
// refilled) reaches the bus. A widget is judged when Qt first asks about it,
// in its constructor as a rule, so make the parts inside the element, with
// their parent given, after this call; the element holds no control. Its
// interface derives from `CombinedAccessible`, which has no children.
void combineParts(QWidget& element);

// Whether `object` stands inside a combined element (the element itself
// does not). A factory of accessible interfaces leaves such a widget alone.
bool isCombinedPart(const QObject* object);

// The interface of a combined element: a widget without children.
class CombinedAccessible : public QAccessibleWidget {
public:
    CombinedAccessible(QWidget* element, QAccessible::Role role);

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

}  // namespace quillmere::AccessibleElement
