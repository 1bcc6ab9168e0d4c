/*
 * Keeps a view environment in a dynamic property of a widget and finds it again by walking up the
 * parents.
 */
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"

#include <QVariant>
#include <QWidget>

namespace quillmere {

namespace {
constexpr const char* propertyName = "quillmereViewEnvironment";
}

void setViewEnvironment(QWidget& widget, const ViewEnvironment& environment) {
    widget.setProperty(propertyName, QVariant::fromValue(environment));
}

ViewEnvironment viewEnvironment(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        const QVariant value = w->property(propertyName);
        // An unset property reads as an invalid QVariant, which cannot convert, so the walk goes
        // on upwards.
        if (value.canConvert<ViewEnvironment>()) {
            return value.value<ViewEnvironment>();
        }
    }
    return ViewEnvironment{};
}

}  // namespace quillmere
