/*
 * Records the accessibility events Qt sends while an instance lives and answers questions about
 * them. The constructor puts a static handler in Qt's place for one and switches the platform's
 * accessibility on; the handler appends a copy of each event to the live instance, and the query
 * methods scan that list in order of arrival. The destructor undoes both steps.
 */
#include "tests/SupportQt/HeardAccessibility.h"

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QWidget>

namespace quillmere::testing {

namespace {

// The update handler is a bare function pointer with no room for an instance, so `hear` finds its
// object here. A second instance would take the first one's place.
HeardAccessibility* listening = nullptr;

QPlatformAccessibility* platformAccessibility() {
    auto* integration = QGuiApplicationPrivate::platformIntegration();
    return integration ? integration->accessibility() : nullptr;
}

}  // namespace

HeardAccessibility::HeardAccessibility() {
    // Set before the handler goes in, so that the first event already finds its instance. Events
    // are not passed on to the previous handler meanwhile.
    listening = this;
    previous_ = QAccessible::installUpdateHandler(&HeardAccessibility::hear);
    if (auto* platform = platformAccessibility()) {
        platform->setActive(true);
    }
}

HeardAccessibility::~HeardAccessibility() {
    if (auto* platform = platformAccessibility()) {
        platform->setActive(false);
    }
    QAccessible::installUpdateHandler(previous_);
    listening = nullptr;
}

std::vector<HeardAccessibility::Event> HeardAccessibility::about(const QObject* object,
                                                                 QAccessible::Event type) const {
    std::vector<Event> found;
    for (const auto& event : events_) {
        if (event.object == object && event.type == type) {
            found.push_back(event);
        }
    }
    return found;
}

void HeardAccessibility::hear(QAccessibleEvent* event) {
    if (!listening) {
        return;
    }
    // Copies what is needed, since the event is not kept. The object goes into a QPointer, which
    // turns null when the object is destroyed; told() then prints "(gone)".
    Event heard{event->object(), event->type(), {}, event->child()};
    if (event->type() == QAccessible::ValueChanged) {
        // The type was checked just above; the cast relies on ValueChanged events being of this
        // class.
        heard.value = static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
    }
    listening->events_.push_back(std::move(heard));
}

std::string HeardAccessibility::told() const {
    std::string out;
    for (const Event& event : events_) {
        out += "\n  event " + std::to_string(static_cast<int>(event.type)) + " from ";
        if (!event.object) {
            out += "(gone)";
            continue;
        }
        out += event.object->metaObject()->className();
        out += " \"" + event.object->objectName().toStdString() + "\"";
        if (auto* widget = qobject_cast<QWidget*>(event.object.data())) {
            out += " named \"" + widget->accessibleName().toStdString() + "\"";
        }
    }
    return out;
}

std::vector<QAccessible::Event> HeardAccessibility::typesAbout(const QObject* object) const {
    std::vector<QAccessible::Event> types;
    for (const Event& event : events_) {
        if (event.object == object) {
            types.push_back(event.type);
        }
    }
    return types;
}

// Also null when the object of the last focus event has since been destroyed; an earlier focus
// event is not used instead.
QObject* HeardAccessibility::lastFocused() const {
    QObject* last = nullptr;
    for (const Event& event : events_) {
        if (event.type == QAccessible::Focus) {
            last = event.object;
        }
    }
    return last;
}

QString spokenName(QObject* object) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(object);
    // An object without an accessible interface gives an empty name.
    return element ? element->text(QAccessible::Name) : QString();
}

}  // namespace quillmere::testing
