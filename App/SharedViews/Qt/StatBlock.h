#pragma once

#include <QFont>
#include <QWidget>

#include <optional>
#include <string>

#include "DesignSystem/DynamicColor.h"

namespace quillmere {

// A small labelled value: the label (after its legend swatch, if any) in the
// caption font and secondary colour, and under it the value in the headline
// font with monospaced digits; read as one "label, value".
class StatBlock final : public QWidget {
    Q_OBJECT

public:
    StatBlock(std::string label, std::string value, std::optional<DynamicColor> swatch,
              QWidget* parent = nullptr);

    void setContent(std::string label, std::string value, std::optional<DynamicColor> swatch);

    // A smaller value, for a place too narrow for the headline size (the
    // header of a medium overview tile); off at first.
    void setCompact(bool compact);
    // The width the block asks for at the regular size.
    int regularWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string label_;
    std::string value_;
    std::optional<DynamicColor> swatch_;
    QFont labelFont_;
    QFont valueFont_;
    bool compact_ = false;
};

}  // namespace quillmere
