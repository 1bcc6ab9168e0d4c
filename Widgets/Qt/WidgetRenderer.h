#pragma once

#include <QImage>

#include <optional>

#include "DesignSystem/Appearance.h"
#include "Integration/WidgetSnapshotFile.h"
#include "Widgets/QuillmereWidgets.h"
#include "Widgets/WidgetValueKind.h"

namespace quillmere {

// One widget as it stands at a moment: which widget, its family, the kind a
// metric widget shows, the file (absent when there is none) and the entry's
// date.
struct WidgetRenderRequest {
    WidgetConfiguration::Widget widget = WidgetConfiguration::Widget::metric;
    WidgetFamily family = WidgetFamily::small;
    WidgetValueKind kind = WidgetValueKind::cpu;
    std::optional<WidgetSnapshotFile> file;
    double now = 0;
};

// Draws widgets into images and painters, the same way for windows, the
// gallery's previews and `--render`.
namespace WidgetRenderer {

// The widget at its family's size times `scale` pixels (the image keeps the
// ratio), on a clear background outside the rounded container.
QImage render(const WidgetRenderRequest& request, const Appearance& appearance, double scale = 1);

// The container and the content, filling `rect`.
void paint(QPainter& painter, const QRectF& rect, const WidgetRenderRequest& request,
           const Appearance& appearance);

}  // namespace WidgetRenderer
}  // namespace quillmere
