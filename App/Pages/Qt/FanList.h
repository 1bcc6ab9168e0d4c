#pragma once

#include <QWidget>

#include <vector>

#include "DesignSystem/DynamicColor.h"
#include "Providers/FanReading.h"

namespace quillmere {

// The Sensors page's fans: one meter row per fan, its speed between its
// limits; "No fans" when the sample lists none, "–" when there is no sample.
class FanList final : public QWidget {
    Q_OBJECT

public:
    FanList(const std::vector<FanReading>& fans, bool available, DynamicColor color,
            QWidget* parent = nullptr);
};

}  // namespace quillmere
