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

// The name of an element whose words move with the readings (a tile's
// figures, a process's share of the CPU). Assistive tools read the newest
// when they ask, and are told of a new one only as the keyboard comes to
// the element, just before the focus, so a screen reader reads the new
// name there. Orca speaks every new name of the element that has the focus
// and works through those of every other: figures that move every few
// seconds would be spoken on the focused element as they come, and cost it
// its time on the rest.
class LiveName {
public:
    const QString& current() const { return current_; }
    void set(QString name) { current_ = std::move(name); }
    // From the element's focusInEvent, before its base class's: tells
    // assistive tools of a name they have not been told yet.
    void tellOnFocus(QWidget& element);

private:
    QString current_;
    QString told_;
};

// The same for a widget of any kind, its texts kept as its accessible name
// and description: a figure, a stat, a meter, a chart. Assistive tools read
// the newest when they ask and are told of a new one only as the keyboard
// comes to the widget, just before the focus.
void setLiveName(QWidget& widget, const QString& name);
void setLiveDescription(QWidget& widget, const QString& description);

// A widget named by a LiveName, and the interface assistive tools get for
// it: a plain widget's, whose name is the live one. The first one made
// puts the interface's factory in place.
class LiveNamed {
public:
    LiveNamed();
    virtual const LiveName& liveName() const = 0;

protected:
    ~LiveNamed() = default;
};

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
