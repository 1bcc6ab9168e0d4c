#pragma once

#include <memory>
#include <string>

#include "App/Models/CPUModel.h"
#include "App/Models/ItemModel.h"
#include "App/Models/MemoryModel.h"
#include "App/Models/RendererSpec.h"

namespace quillmere {

// The compact item: CPU and memory in two lines, over the registry's own CPU
// and memory models (no feed of its own). Every style draws the same content:
// the CPU load, the memory used as second line, and the worse of the two
// statuses.
//
//   auto compact = std::make_shared<CompactModel>(models.cpu, models.memory);
//   auto lease = compact->lease(std::chrono::seconds(2));   // CPU, then memory
//   auto token = compact->observe(item, [](Item& i) { i.redraw(); });
//
// Main thread only.
class CompactModel final : public ItemModel {
public:
    CompactModel(std::shared_ptr<CPUModel> cpu, std::shared_ptr<MemoryModel> memory);

    // The CPU lease, then the memory lease, released in that order.
    SamplingLeasePtr lease(Duration every) override;
    // Runs after every CPU reading and after every memory reading.
    ObserverToken observe(WeakObserver observer) override;
    using ItemModel::observe;

    ItemContent itemContent(ItemStyle style) const override;
    std::string accessibilityLabel() const override;

    // The widths of the compact item, the same in every style.
    static RendererSpec rendererSpec();

    const std::shared_ptr<CPUModel>& cpu() const { return cpu_; }
    const std::shared_ptr<MemoryModel>& memory() const { return memory_; }

private:
    std::shared_ptr<CPUModel> cpu_;
    std::shared_ptr<MemoryModel> memory_;
};

}  // namespace quillmere
