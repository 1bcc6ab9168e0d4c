#pragma once

#include <QWidget>

#include "DesignSystem/DynamicColor.h"

namespace quillmere {

// A capsule track across the offered width with a bar of the fraction
// (clamped to 0...1) over it. Decoration for assistive tools: the row around
// it says the value.
class MeterBar final : public QWidget {
    Q_OBJECT

public:
    MeterBar(float fraction, DynamicColor color, double height, QWidget* parent = nullptr);

    void setFraction(float fraction, DynamicColor color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float fraction_;
    DynamicColor color_;
    double height_;
};

}  // namespace quillmere
