#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "Core/DisplayValue.h"
#include "Core/StatusLevel.h"
#include "DesignSystem/DynamicColor.h"

namespace quillmere {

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
};

}  // namespace quillmere
