#pragma once

#include <QWidget>

#include <string>
#include <vector>

namespace quillmere {

// The last text of a one-cell overview tile (its caption, or the module's
// unavailable reason) in the caption font, secondary style, monospaced
// digits, on the lines its tile gives it. The whole text is its accessible
// name and tooltip.
class TileTextLines final : public QWidget {
    Q_OBJECT

public:
    explicit TileTextLines(std::string text, QWidget* parent = nullptr);

    const std::string& text() const { return text_; }
    // Another text, shown whole until its place breaks it anew (setLines).
    void setText(std::string text);
    // The lines shown.
    const std::vector<std::string>& lines() const { return lines_; }
    int lineHeight() const;

    // The text as broken for its place (App/Pages/TileTextFit.h), each line
    // cut with an ellipsis where it is still too wide; no lines hide it.
    void setLines(std::vector<std::string> lines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string text_;
    std::vector<std::string> lines_;
};

}  // namespace quillmere
