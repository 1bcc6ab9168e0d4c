#pragma once

#include <QWidget>

#include <optional>

#include "Providers/MemoryUsage.h"

namespace quillmere {

// Memory pressure as three segments, Normal, Warning and Critical, sharing
// the width equally; the current level's segment is filled (secondary for
// normal, the elevated or critical status colour otherwise) and its name
// under it is primary. Read as one element: "Memory pressure" and the level.
class PressureIndicator final : public QWidget {
    Q_OBJECT

public:
    explicit PressureIndicator(std::optional<MemoryPressure> pressure, QWidget* parent = nullptr);

    void setPressure(std::optional<MemoryPressure> pressure);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<MemoryPressure> pressure_;
};

}  // namespace quillmere
