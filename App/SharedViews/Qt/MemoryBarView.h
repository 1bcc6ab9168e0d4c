#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

#include "App/Models/PopoverSpec.h"

namespace quillmere {

// The memory breakdown as one bar: a segment per kind of memory, its width
// its share of the total, 1 point apart, in a bar with corners of radius 2.
// Read as one element, "Memory breakdown", with each segment's size.
class MemoryBarView final : public QWidget {
    Q_OBJECT

public:
    MemoryBarView(std::vector<PopoverSpec::Segment> segments, std::uint64_t total,
                  std::string accessibilityValue, double height, QWidget* parent = nullptr);

    void setSegments(std::vector<PopoverSpec::Segment> segments, std::uint64_t total,
                     const std::string& accessibilityValue);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<PopoverSpec::Segment> segments_;
    std::uint64_t total_;
};

}  // namespace quillmere
