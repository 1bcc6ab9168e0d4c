#include "App/SharedViews/Qt/AccessibleElement.h"

#include <QAccessible>
#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace quillmere::AccessibleElement {

namespace {

constexpr const char* combinesParts = "quillmereCombinesParts";
// The texts of a live widget assistive tools were last told.
constexpr const char* toldName = "quillmereToldName";
constexpr const char* toldDescription = "quillmereToldDescription";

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

// A widget named by its LiveName as it is now.
class LiveNamedAccessible final : public QAccessibleWidget {
public:
    explicit LiveNamedAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            if (const auto* named = dynamic_cast<const LiveNamed*>(object())) {
                return named->liveName().current();
            }
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* liveNamedFactory(const QString&, QObject* object) {
    if (object->isWidgetType() && dynamic_cast<LiveNamed*>(object) && !isCombinedPart(object)) {
        return new LiveNamedAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

// Tells assistive tools of a text of `widget` they have not been told yet.
void tellLive(QWidget& widget, const QString& now, const char* told, QAccessible::Event type) {
    if (const QVariant before = widget.property(told); before.isValid() && before == now) {
        return;
    }
    widget.setProperty(told, now);
    QAccessibleEvent changed(&widget, type);
    QAccessible::updateAccessibility(&changed);
}

// Tells a live widget's new texts as the keyboard comes to it: before the
// widget sees the focus, and so before Qt tells of it.
class LiveFocus final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            auto& widget = *static_cast<QWidget*>(watched);
            tellLive(widget, widget.accessibleName(), toldName, QAccessible::NameChanged);
            tellLive(widget, widget.accessibleDescription(), toldDescription,
                     QAccessible::DescriptionChanged);
        }
        return false;
    }
};

// Installed again, a filter still sees each event once.
void watchFocus(QWidget& widget) {
    static LiveFocus focus;
    widget.installEventFilter(&focus);
}

void untold(QAccessibleEvent*) {}

// Runs `change`, which sets one of the widget's texts, dropping the event
// the setter sends: it reaches neither the bus nor any other listener.
template <typename Change>
void quietly(Change&& change) {
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&untold);
    change();
    QAccessible::installUpdateHandler(previous);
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

void LiveName::tellOnFocus(QWidget& element) {
    if (current_ == told_) {
        return;
    }
    told_ = current_;
    QAccessibleEvent renamed(&element, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

// Only a text set quietly has anything left to tell, so the focus is watched
// from the first change on, not at every refill with the same text.
void setLiveName(QWidget& widget, const QString& name) {
    if (widget.accessibleName() != name) {
        quietly([&] { widget.setAccessibleName(name); });
        watchFocus(widget);
    }
}

void setLiveDescription(QWidget& widget, const QString& description) {
    if (widget.accessibleDescription() != description) {
        quietly([&] { widget.setAccessibleDescription(description); });
        watchFocus(widget);
    }
}

LiveNamed::LiveNamed() {
    static const bool installed = [] {
        QAccessible::installFactory(liveNamedFactory);
        return true;
    }();
    (void)installed;
}

CombinedAccessible::CombinedAccessible(QWidget* element, QAccessible::Role role)
    : QAccessibleWidget(element, role) {}

}  // namespace quillmere::AccessibleElement
