/*
 * Joins the CPU and memory models into one item by passing each request to both and merging the
 * two answers. A single lease or token stands for the pair, so a caller never handles the halves
 * separately. Content is read from the models on every call and nothing is cached here.
 */
#include "App/MenuBar/CompactModel.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "App/Models/CompositeLease.h"

namespace quillmere {

CompactModel::CompactModel(std::shared_ptr<CPUModel> cpu, std::shared_ptr<MemoryModel> memory)
    : cpu_(std::move(cpu)), memory_(std::move(memory)) {}

SamplingLeasePtr CompactModel::lease(Duration every) {
    std::vector<SamplingLeasePtr> leases;
    leases.push_back(cpu_->lease(every));
    leases.push_back(memory_->lease(every));
    return std::make_unique<CompositeLease>(std::move(leases));
}

ObserverToken CompactModel::observe(WeakObserver observer) {
    std::vector<ObserverToken> tokens;
    // The first model gets a copy and the second takes the original, so the move has to come last.
    tokens.push_back(cpu_->observe(observer));
    tokens.push_back(memory_->observe(std::move(observer)));
    return ObserverToken::merging(std::move(tokens));
}

ItemContent CompactModel::itemContent(ItemStyle) const {
    ItemContent content;
    const auto& load = cpu_->load();
    // The two lines are filled independently: while one model has no reading, the other still
    // shows its value.
    content.value =
        DisplayValue::fromFraction(load ? std::optional<float>(load->total) : std::nullopt);
    const auto& usage = memory_->usage();
    content.secondary = DisplayValue::fromFraction(
        usage ? std::optional<float>(usage->usedFraction()) : std::nullopt);
    // std::max gives the worse status only while the status values are ordered from good to bad.
    content.status = std::max(cpu_->status(), memory_->status());
    return content;
}

std::string CompactModel::accessibilityLabel() const {
    return cpu_->accessibilityLabel() + ", " + memory_->accessibilityLabel();
}

RendererSpec CompactModel::rendererSpec() {
    return RendererSpec{.widestTexts = {"100%"},
                        .symbols = {},
                        .widestSecondaryTexts = {"100%"},
                        .linePrefixes = {"CPU", "MEM"},
                        .stackedSymbols = {}};
}

}  // namespace quillmere
