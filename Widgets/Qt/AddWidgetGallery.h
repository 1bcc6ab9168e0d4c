#pragma once

#include <QDialog>

#include <functional>

#include "Widgets/QuillmereWidgets.h"

namespace quillmere {

// The Add Widget gallery: the metric widget first, then the overview, each
// with its name, its description and a preview of every family it comes in,
// drawn from the built-in sample. Choosing a preview places that widget.
class AddWidgetGallery : public QDialog {
public:
    using Add = std::function<void(const WidgetConfiguration&, WidgetFamily)>;

    AddWidgetGallery(double now, Add add, QWidget* parent = nullptr);
};

}  // namespace quillmere
