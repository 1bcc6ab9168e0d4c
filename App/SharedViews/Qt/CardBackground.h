#pragma once

#include <QWidget>

namespace quillmere {

// The card surface behind a group of views: a rounded rectangle in the card
// colour with a hairline border (1 point with increased contrast). Children
// are laid out by the layout the owner sets on it.
class CardBackground final : public QWidget {
    Q_OBJECT

public:
    explicit CardBackground(double cornerRadius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double cornerRadius_;
};

}  // namespace quillmere
