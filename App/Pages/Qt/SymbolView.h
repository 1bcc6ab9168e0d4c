#pragma once

#include <QWidget>

#include <string>

#include "DesignSystem/DynamicColor.h"

namespace quillmere {

// One symbol image in a colour, a square `side` points wide: the severity
// mark of an insight, an event kind's symbol. Decorative unless given an
// accessible name.
class SymbolView final : public QWidget {
    Q_OBJECT

public:
    SymbolView(std::string name, DynamicColor color, double side, QWidget* parent = nullptr);

    const std::string& name() const { return name_; }
    // Another symbol or colour in the same place.
    void setSymbol(std::string name, DynamicColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    DynamicColor color_;
};

}  // namespace quillmere
