#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "Core/DisplayValue.h"
#include "Core/StatusLevel.h"
#include "DesignSystem/DynamicColor.h"

class QVBoxLayout;

namespace quillmere {

class HeroValue;
class ModuleLabel;
class StatusBadge;
class TextLine;

// The top of a popover: the module's label, its large value and a caption
// on the left, its status badge on the right. Assistive tools read it as one
// element: title, value, caption and status in that order.
class PopoverHeader final : public QWidget {
    Q_OBJECT

public:
    struct Content {
        std::string title;
        DisplayValue hero;
        std::optional<std::string> caption;
        std::optional<StatusLevel> status;
        std::optional<std::string> statusText;
        std::optional<std::string> symbol;
        std::optional<DynamicColor> hue;
    };

    explicit PopoverHeader(Content content, QWidget* parent = nullptr);

    // New figures in the same header. The label is made anew only for
    // another title or symbol: its hue is taken to be the one it has, as
    // the palette stays for the popover's life.
    void setContent(Content content);

private:
    QVBoxLayout* stack_ = nullptr;
    ModuleLabel* label_ = nullptr;
    HeroValue* hero_ = nullptr;
    TextLine* caption_ = nullptr;
    StatusBadge* badge_ = nullptr;
    std::string title_;
    std::optional<std::string> symbol_;
};

}  // namespace quillmere
