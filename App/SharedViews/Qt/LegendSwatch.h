#pragma once

#include <QPainter>
#include <QWidget>

#include "DesignSystem/DynamicColor.h"

namespace quillmere {

// The 8-point rounded square that ties a value to its line or segment.
// Decoration only: assistive tools skip it.
class LegendSwatch final : public QWidget {
    Q_OBJECT

public:
    explicit LegendSwatch(DynamicColor color, QWidget* parent = nullptr);

    static constexpr double side = 8;
    static constexpr double cornerRadius = 2;

    // Paints a swatch into `rect` (side x side), for views that draw their own.
    static void paint(QPainter& painter, const QRectF& rect, const QColor& color);

    QSize sizeHint() const override { return {static_cast<int>(side), static_cast<int>(side)}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DynamicColor color_;
};

}  // namespace quillmere
