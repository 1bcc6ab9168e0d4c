#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "DesignSystem/DynamicColor.h"

namespace quillmere {

// A ring: the track all round, the fraction (clamped; none shows only the
// track) as an arc from the top, and the label in the middle. Its user sizes
// it. Read as one element: the title with the label as value, or the label
// alone when the title is empty.
class RingGauge final : public QWidget {
    Q_OBJECT

public:
    RingGauge(std::optional<float> fraction, DynamicColor color, std::string label, std::string title,
              double lineWidth, QWidget* parent = nullptr);

    void setContent(std::optional<float> fraction, DynamicColor color, std::string label,
                    const std::string& title);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<float> fraction_;
    DynamicColor color_;
    std::string label_;
    double lineWidth_;
};

}  // namespace quillmere
