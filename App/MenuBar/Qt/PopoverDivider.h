#pragma once

#include <QWidget>

namespace quillmere {

// A hairline across a popover or panel, in the separator colour.
class PopoverDivider final : public QWidget {
public:
    explicit PopoverDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillmere
