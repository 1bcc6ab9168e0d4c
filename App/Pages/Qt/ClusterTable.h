#pragma once

#include <QWidget>

#include <vector>

#include "App/Desktop/FeedState.h"
#include "Providers/CPUClusterSample.h"

class QVBoxLayout;

namespace quillmere {

class MeterRow;
class TextLine;
class UnavailableNotice;

// The CPU clusters of the CPU page: the feed's failure sentence, or one meter
// row per cluster (efficiency clusters in the fainter CPU hue), or the
// placeholder dash while there is no sample or no cluster. Refilled in place.
class ClusterTable final : public QWidget {
    Q_OBJECT

public:
    explicit ClusterTable(const FeedState<CPUClusterSample>& state, QWidget* parent = nullptr);

    void setState(const FeedState<CPUClusterSample>& state);

private:
    QVBoxLayout* stack_;
    UnavailableNotice* notice_;
    TextLine* placeholder_;
    QWidget* meters_;
    std::vector<MeterRow*> rows_;
};

}  // namespace quillmere
