#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

#include "DesignSystem/Appearance.h"
#include "Integration/WidgetSnapshotStore.h"
#include "Widgets/Qt/WidgetRenderer.h"
#include "Widgets/QuillmereWidgets.h"

class QScrollArea;
class QToolButton;

namespace quillmere {

// The Add Widget gallery: the metric widget first, then the overview, each
// with its name, its description and a preview of every family it comes in,
// drawn from the built-in sample as this machine can show it (no power or
// thermal figure the machine's own snapshot lacks; a note under the
// overview says why those read "–"). Choosing a preview places that widget.
// The previews scroll where the screen is too short for them all.
//
// The previews are pictures, so a new palette does not restyle them by
// itself: they are drawn again in the app's appearance whenever the
// palette changes (a switch between light and dark, or the desktop's answer
// arriving after the gallery opened) and when the gallery is shown on a
// screen of another pixel density.
class AddWidgetGallery : public QDialog {
public:
    // The least height of the scrolling previews: the gallery fits a laptop
    // screen under a panel however tall the previews are.
    static constexpr int minimumPreviewHeight = 240;

    using Add = std::function<void(const WidgetConfiguration&, WidgetFamily)>;

    // `store` is where the app writes this machine's snapshot; none when
    // there is no container to read.
    AddWidgetGallery(double now, const std::optional<WidgetSnapshotStore>& store, Add add,
                     QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Preview {
        QToolButton* button = nullptr;
        WidgetRenderRequest request;
    };

    // Draws every preview for the app's appearance and this window's pixel
    // density, unless they already show them.
    void drawPreviews();
    // Sizes the window to show every preview, or as many as the screen has
    // room for.
    void fitScreen();

    QScrollArea* scrollArea_ = nullptr;
    std::vector<Preview> previews_;
    std::optional<Appearance> drawnAppearance_;
    double drawnScale_ = 0;
};

}  // namespace quillmere
