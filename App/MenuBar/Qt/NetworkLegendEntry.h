#pragma once

#include <QFont>
#include <QWidget>

#include "App/Models/PopoverSpec.h"

namespace quillmere {

// One entry of the network popover's legend: a short line in the series'
// style (dashed for upload) and the label, then the value below; read as
// one "label, value".
class NetworkLegendEntry final : public QWidget {
    Q_OBJECT

public:
    NetworkLegendEntry(PopoverSpec::LegendEntry entry, DynamicColor hue, QWidget* parent = nullptr);

    // New figures for the entry; its hue stays.
    void setEntry(PopoverSpec::LegendEntry entry);

    static constexpr double swatchWidth = 14;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PopoverSpec::LegendEntry entry_;
    DynamicColor baseHue_;
    DynamicColor hue_;
    QFont labelFont_;
    QFont valueFont_;
};

}  // namespace quillmere
