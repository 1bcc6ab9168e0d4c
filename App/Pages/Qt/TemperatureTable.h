#pragma once

#include <QWidget>

#include <vector>

#include "App/Pages/SiliconPageContent.h"
#include "DesignSystem/DynamicColor.h"

class QGridLayout;

namespace quillmere {

class MeterRow;

// The Sensors page's temperatures: one meter row per group (its hottest
// reading against 110 °C, the average as detail) in as many columns of at
// least 240 points as the width holds, 24 points apart; "No temperature
// sensors" when there are none. Row spacing follows the density.
class TemperatureTable final : public QWidget {
    Q_OBJECT

public:
    // `meters`: one per group (SiliconPageContent::temperatureMeters).
    TemperatureTable(const std::vector<SiliconPageContent::Meter>& meters, DynamicColor color,
                     QWidget* parent = nullptr);

    int columns() const { return columns_; }
    const std::vector<MeterRow*>& rows() const { return rows_; }

    // As many columns as `width` holds, at least one.
    static int columnsFor(double width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int columns);

    QGridLayout* grid_ = nullptr;
    std::vector<MeterRow*> rows_;
    int columns_ = 0;
};

}  // namespace quillmere
