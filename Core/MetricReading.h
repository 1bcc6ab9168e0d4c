#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "Core/MetricError.h"

namespace quillmere {

// What one sampling tick delivers: a sample with its monotonic timestamp, or
// the error that made the metric unavailable. The sample is immutable and
// shared, so handing one reading to several subscribers copies no sample.
template <class Sample>
class MetricReading {
public:
    static MetricReading value(Sample sample, std::uint64_t at) {
        return MetricReading(Value{std::make_shared<const Sample>(std::move(sample)), at});
    }
    static MetricReading value(std::shared_ptr<const Sample> sample, std::uint64_t at) {
        return MetricReading(Value{std::move(sample), at});
    }
    static MetricReading unavailable(MetricError error) { return MetricReading(std::move(error)); }

    bool isValue() const { return std::holds_alternative<Value>(storage_); }

    // The sample of a value reading; null for an unavailable one.
    const Sample* sample() const {
        const auto* v = std::get_if<Value>(&storage_);
        return v ? v->sample.get() : nullptr;
    }
    // Nanoseconds of MonotonicClock of a value reading.
    std::optional<std::uint64_t> timestamp() const {
        const auto* v = std::get_if<Value>(&storage_);
        return v ? std::optional(v->at) : std::nullopt;
    }
    // The error of an unavailable reading; null for a value.
    const MetricError* error() const { return std::get_if<MetricError>(&storage_); }

    // A reading of another sample type: the transformed sample with the same
    // timestamp, or the same error without calling `transform`.
    template <class Transform>
    auto map(Transform&& transform) const
        -> MetricReading<std::decay_t<std::invoke_result_t<Transform, const Sample&>>> {
        using Mapped = std::decay_t<std::invoke_result_t<Transform, const Sample&>>;
        if (const auto* v = std::get_if<Value>(&storage_)) {
            return MetricReading<Mapped>::value(std::forward<Transform>(transform)(*v->sample),
                                                v->at);
        }
        return MetricReading<Mapped>::unavailable(std::get<MetricError>(storage_));
    }

private:
    struct Value {
        std::shared_ptr<const Sample> sample;
        std::uint64_t at;
    };

    explicit MetricReading(Value value) : storage_(std::move(value)) {}
    explicit MetricReading(MetricError error) : storage_(std::move(error)) {}

    std::variant<Value, MetricError> storage_;
};

}  // namespace quillmere
