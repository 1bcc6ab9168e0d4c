/*
 * Carries out a single `--render` run from start to finish. It settles the moment to draw, asks
 * the provider for an entry at that moment, passes the entry's file to the renderer and encodes
 * the image as PNG. The one failure it reports is the writing.
 */
#include "Widgets/Qt/WidgetRenderCommand.h"

#include <QImageWriter>

#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "Widgets/Qt/WidgetRenderer.h"
#include "Widgets/TimelineProviders.h"

namespace quillmere {

int renderWidgetToFile(const RenderOptions& options,
                       const std::optional<WidgetSnapshotStore>& store, double wallClockNow,
                       std::string& error) {
    const double now = options.now.value_or(wallClockNow);
    // The first entry of the widget's timeline at that moment: the file as it
    // is, or the sample for a preview.
    const WidgetContext context{options.preview};
    // The overview provider serves the metric widget too, because an entry's file does not depend
    // on the metric; that travels separately in `options.kind`.
    const auto entry = OverviewProvider::snapshot(context, now, store);
    const WidgetRenderRequest request{options.widget, options.family, options.kind, entry.file,
                                      now};
    const auto appearance = options.dark ? Appearance::dark() : Appearance::light();
    ApplicationAppearance::apply(appearance);
    const QImage image = WidgetRenderer::render(request, appearance, options.scale);
    // Naming the format makes the output a PNG whatever suffix the path has.
    QImageWriter writer(QString::fromStdString(options.output), "png");
    if (!writer.write(image)) {
        error = "Cannot write " + options.output + ": " + writer.errorString().toStdString();
        return 1;
    }
    return 0;
}

}  // namespace quillmere
