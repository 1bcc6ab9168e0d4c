#pragma once

#include <QMetaType>

#include "DesignSystem/ViewEnvironment.h"

class QWidget;

Q_DECLARE_METATYPE(quillmere::ViewEnvironment)

namespace quillmere {

// The view environment travels down the widget tree: a window's root widget
// sets it, and every view below reads it from its nearest ancestor that has
// one (itself included). A view with none above it reads the defaults.
void setViewEnvironment(QWidget& widget, const ViewEnvironment& environment);
ViewEnvironment viewEnvironment(const QWidget* widget);

}  // namespace quillmere
