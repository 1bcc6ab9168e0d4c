/*
 * Reads the memory source and converts the result, once per sample. No reading is kept between
 * calls, so there is no baseline to prepare and the first sample is already complete.
 */
#include "Providers/MemoryProvider.h"

#include <utility>

#include "Core/LogSubsystem.h"
#include "Providers/LinuxMemorySource.h"
#include "Providers/MemoryCalculator.h"

namespace quillmere {

MemoryProvider::MemoryProvider(std::unique_ptr<MemorySource> source)
    : source_(std::move(source)), signpost_(LogSubsystem::providers, "memory") {}

MemoryProvider MemoryProvider::live() {
    return MemoryProvider(std::make_unique<LinuxMemorySource>());
}

MemoryUsage MemoryProvider::sample() {
    return signpost_.interval("memory.sample",
                              [&] { return MemoryCalculator::usage(source_->read()); });
}

}  // namespace quillmere
