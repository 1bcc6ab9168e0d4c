#pragma once

#include <QWidget>

#include <vector>

#include "DesignSystem/DynamicColor.h"
#include "Providers/FanReading.h"

namespace quillmere {

class MeterRow;

// The Sensors page's fans: one meter row per fan, its speed between its
// limits; "No fans" when the sample lists none, "–" when there is no sample.
class FanList final : public QWidget {
    Q_OBJECT

public:
    FanList(const std::vector<FanReading>& fans, bool available, DynamicColor color,
            QWidget* parent = nullptr);

    // The fans' rows, in list order (none while the list is empty).
    const std::vector<MeterRow*>& rows() const { return rows_; }

private:
    std::vector<MeterRow*> rows_;
};

}  // namespace quillmere
