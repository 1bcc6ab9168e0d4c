#pragma once

#include <QPushButton>

namespace quillmere {

// A link-style button ("Show in History"): flat, in the caption font, with
// the pointing hand. With the keyboard focus it wears the focus ring in the
// design system's focus colour, which the style does not draw on a flat
// button, and Return follows it as Space does, as on every link.
class LinkButton final : public QPushButton {
    Q_OBJECT

public:
    explicit LinkButton(const QString& title, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillmere
