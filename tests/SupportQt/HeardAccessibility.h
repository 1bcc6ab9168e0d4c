#pragma once

#include <QAccessible>
#include <QPointer>
#include <QString>

#include <string>
#include <vector>

namespace quillmere::testing {

// What a screen reader would hear while this lives: the offscreen platform's
// accessibility is switched on, as a running screen reader switches the
// desktop's on, and every event the widgets send is kept. Off again, and the
// previous listener back, when it goes. One at a time.
class HeardAccessibility {
public:
    struct Event {
        QPointer<QObject> object;
        QAccessible::Event type;
        QString value;   // a value change's new value, as text
        int child = -1;  // the child of `object` the event is about; -1: itself
    };

    HeardAccessibility();
    ~HeardAccessibility();
    HeardAccessibility(const HeardAccessibility&) = delete;
    HeardAccessibility& operator=(const HeardAccessibility&) = delete;

    const std::vector<Event>& events() const { return events_; }
    // The events of this type about `object`.
    std::vector<Event> about(const QObject* object, QAccessible::Event type) const;
    // Every event heard, one a line: its type and the class, object name
    // and accessible name of what sent it; for a failure's message.
    std::string told() const;
    // The types of the events about `object`, in the order they came.
    std::vector<QAccessible::Event> typesAbout(const QObject* object) const;
    // What the last focus event was about, the one a screen reader reads;
    // none without one.
    QObject* lastFocused() const;
    void clear() { events_.clear(); }

private:
    static void hear(QAccessibleEvent* event);

    std::vector<Event> events_;
    QAccessible::UpdateHandler previous_ = nullptr;
};

// The name a screen reader reads for `object` when it asks: its accessible
// interface's, which for an element with a live name is not the widget's
// accessibleName property.
QString spokenName(QObject* object);

}  // namespace quillmere::testing
