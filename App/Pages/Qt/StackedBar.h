#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "DesignSystem/DynamicColor.h"

namespace quillmere {

// A bar of segments side by side, each as wide as its share of the total
// (less a 1-point gap), in a rounded rectangle of radius 2. The power page
// draws its breakdown with it. Read as one element: the title, with the
// segments and their values as its value.
class StackedBar final : public QWidget {
    Q_OBJECT

public:
    struct Segment {
        std::string label;
        double value = 0;
        DynamicColor color;
    };

    StackedBar(std::vector<Segment> segments, double height, std::string title,
               std::function<std::string(double)> format, QWidget* parent = nullptr);

    // New segments under the same title and format; repaints.
    void setSegments(std::vector<Segment> segments);

    QSize sizeHint() const override;
    // The segments' widths at the bar's current width.
    std::vector<double> segmentWidths() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void describe();

    std::vector<Segment> segments_;
    double height_;
    std::function<std::string(double)> format_;
};

}  // namespace quillmere
