#pragma once

#include <QFont>
#include <QWidget>

#include <optional>
#include <string>

#include "Core/StatusLevel.h"

namespace quillmere {

// A status in words: "Normal" alone in the secondary colour; "Elevated",
// "High" or "Critical" (or the given text) after the level's warning symbol,
// both in the level's colour. Caption font at medium weight, one line.
class StatusBadge final : public QWidget {
    Q_OBJECT

public:
    StatusBadge(StatusLevel status, std::optional<std::string> text, QWidget* parent = nullptr);

    void setStatus(StatusLevel status, const std::optional<std::string>& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StatusLevel status_;
    std::string text_;
    QFont font_;
};

}  // namespace quillmere
