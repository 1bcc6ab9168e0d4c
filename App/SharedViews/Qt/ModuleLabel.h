#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "DesignSystem/DynamicColor.h"

namespace quillmere {

// A module's name with its symbol, as headers and cards start: the symbol in
// the module's hue (or the secondary colour without one), then the title in
// the secondary colour, in the caption font at medium weight, on one line.
class ModuleLabel final : public QWidget {
    Q_OBJECT

public:
    ModuleLabel(std::string title, std::optional<std::string> symbol,
                std::optional<DynamicColor> hue, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string title_;
    std::optional<std::string> symbol_;
    std::optional<DynamicColor> hue_;
    QFont font_;
};

}  // namespace quillmere
