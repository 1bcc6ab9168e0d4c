#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "Core/StatusLevel.h"
#include "DesignSystem/DynamicColor.h"

namespace quillmere {

// The title row of a page: the symbol in the hue (secondary without one) in
// a slot at least 24 points wide, the title in the title font and an optional
// one-line subtitle under it; then, after a spacer, the status badge when
// there is a status, and the trailing view. Without a symbol there is no slot.
class PageHeader final : public QWidget {
    Q_OBJECT

public:
    struct Content {
        std::string title;
        std::optional<std::string> symbol;
        std::optional<DynamicColor> hue;
        std::optional<std::string> subtitle;
        std::optional<StatusLevel> status;
        std::optional<std::string> statusText;
    };

    // `trailing` may be null.
    PageHeader(Content content, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    // The title, subtitle and status in place; the symbol and hue stay.
    void setContent(const Content& content);

private:
    class TextLine* title_;
    class TextLine* subtitle_;
    class StatusBadge* badge_;
};

}  // namespace quillmere
