#pragma once

#include <QPainter>
#include <QWidget>

#include "DesignSystem/DynamicColor.h"

namespace quillmere {

// A legend entry's line, 16 x 4 points: a 2.25-point line through the middle
// with round caps, dashed 3 on and 2.5 off when the series is dashed.
class LineSwatch final : public QWidget {
    Q_OBJECT

public:
    LineSwatch(DynamicColor color, bool dashed, QWidget* parent = nullptr);

    static void paint(QPainter& painter, const QRectF& rect, const QColor& color, bool dashed);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DynamicColor color_;
    bool dashed_;
};

}  // namespace quillmere
