#pragma once

#include <QWidget>

#include <memory>

#include "App/MenuBar/StatusItemPresentation.h"
#include "App/Models/ItemStyle.h"
#include "App/Models/MenuBarModule.h"

namespace quillmere {

class StatusItemRenderer;

// One tray item as it would look in the given style, drawn by the item's own
// renderer from invented readings (so it has the real item's width), tinted
// in the primary text colour on a small track-coloured plate. It draws what
// the panel shows: the square cell where the panel gives items a square,
// else the wide item. Decoration only: the picker and the switch beside it
// name the row for assistive tools.
class MenuBarStylePreview final : public QWidget {
    Q_OBJECT

public:
    static constexpr int horizontalPadding = 8;
    static constexpr int verticalPadding = 2;
    static constexpr double plateRadius = 4;

    MenuBarStylePreview(MenuBarModule module, ItemStyle style, QWidget* parent = nullptr,
                        StatusItemPresentation presentation = StatusItemPresentation::wide);
    ~MenuBarStylePreview() override;

    MenuBarModule module() const { return module_; }
    ItemStyle style() const { return style_; }
    StatusItemPresentation presentation() const { return presentation_; }
    // A new style redraws at once, with a renderer for it.
    void setStyle(ItemStyle style);
    // Dimmed while the item is off.
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MenuBarModule module_;
    ItemStyle style_;
    StatusItemPresentation presentation_;
    double opacity_ = 1.0;
    std::unique_ptr<StatusItemRenderer> renderer_;
};

}  // namespace quillmere
