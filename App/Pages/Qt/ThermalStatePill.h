#pragma once

#include <QWidget>

#include <optional>

#include "App/Pages/SiliconPageContent.h"
#include "Providers/ThermalStatus.h"

namespace quillmere {

// The Sensors page's thermal state in the title font: with an alert, its
// status symbol and text in the status colour; otherwise the level's title
// (or "–" with no status) in the primary colour. Read as "Thermal state".
class ThermalStatePill final : public QWidget {
    Q_OBJECT

public:
    explicit ThermalStatePill(const std::optional<ThermalStatus>& thermal,
                              QWidget* parent = nullptr);

    // Repaints only when what it shows changes.
    void setThermal(const std::optional<ThermalStatus>& thermal);

    const SiliconPageContent::ThermalPill& pill() const { return pill_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double symbolSide() const;

    SiliconPageContent::ThermalPill pill_;
};

}  // namespace quillmere
