#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "DesignSystem/DynamicColor.h"

namespace quillmere {

// A label and its value (with an optional secondary detail before it) over a
// 6-point meter. Read as one element: the spoken label, else the label; the
// spoken value, else "value, detail", else the value.
class MeterRow final : public QWidget {
    Q_OBJECT

public:
    struct Content {
        std::string label;
        std::string value;
        float fraction = 0;
        DynamicColor color = DynamicColor::fixed({0, 0, 0, 1});
        std::optional<std::string> detail;
        std::optional<std::string> spokenLabel;
        std::optional<std::string> spokenValue;
    };

    explicit MeterRow(Content content, QWidget* parent = nullptr);

    // Changes the texts, the bar and the spoken texts in place.
    void setContent(const Content& content);

private:
    class TextLine* label_;
    class TextLine* detail_;
    class TextLine* value_;
    class MeterBar* bar_;
};

}  // namespace quillmere
