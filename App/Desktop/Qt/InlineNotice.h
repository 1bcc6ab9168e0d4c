#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QPushButton;

namespace quillmere {

// A short secondary note after its symbol, wrapping at most 784 points wide;
// with an action title and an action, a small button at the trailing end.
// Footnote is the note with the "info.circle" symbol and no button.
class InlineNotice : public QWidget {
    Q_OBJECT

public:
    InlineNotice(std::string text, std::string symbol, std::optional<std::string> actionTitle = {},
                 std::function<void()> action = {}, QWidget* parent = nullptr);

    QPushButton* button() const { return button_; }

private:
    QPushButton* button_ = nullptr;
};

class Footnote final : public InlineNotice {
    Q_OBJECT

public:
    explicit Footnote(std::string text, QWidget* parent = nullptr);
};

}  // namespace quillmere
