#pragma once

#include <QWidget>

#include "Core/StatusLevel.h"

namespace quillmere {

// A status level's symbol alone, in the level's colour, as high as the
// caption font; read aloud as `spoken` (the level's name by default).
class StatusSymbol final : public QWidget {
    Q_OBJECT

public:
    StatusSymbol(StatusLevel level, QString spoken, QWidget* parent = nullptr);

    StatusLevel level() const { return level_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StatusLevel level_;
};

}  // namespace quillmere
