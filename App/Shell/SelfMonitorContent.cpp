/*
 * Turns the state of SelfMonitorModel into finished strings, so that a view has nothing left to
 * compute. SelfMonitorContent::of reads the model's values once and returns an independent
 * snapshot, passing numbers through the Formats it is given and optional readings through
 * orMissing. Formats::english supplies one fixed set of such formats.
 */
#include "App/Shell/SelfMonitorContent.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cmath>

#include "App/Shell/SelfMonitorModel.h"
#include "Platform/CountText.h"

namespace quillmere {

namespace {

// The format is not called for an empty value, so formatters need not deal with missing readings.
template <class T, class Format>
std::string orMissing(const std::optional<T>& value, const Format& format) {
    return value ? format(*value) : std::string(SelfMonitorContent::missing);
}

}  // namespace

SelfMonitorContent::Formats SelfMonitorContent::Formats::english() {
    Formats formats;
    formats.percent = [](double fraction) { return fmt::format("{:.1f}%", fraction * 100); };
    formats.number = [](double value) { return fmt::format("{:.1f}", value); };
    formats.bytes = [](std::int64_t count) -> std::string {
        if (count == 0) {
            return "Zero KB";
        }
        if (count < 1024) {
            return countText(count, "byte", "bytes");
        }
        // The loop stops at the last unit. A signed 64-bit count ends near 8 EB, so no larger one
        // is needed.
        static constexpr std::array<const char*, 6> units{"KB", "MB", "GB", "TB", "PB", "EB"};
        // Starts in kilobytes: 1,572,864 bytes give 1536, one more division gives 1.5 and the text
        // is "1.5 MB".
        double value = static_cast<double>(count) / 1024;
        std::size_t unit = 0;
        // Rounded first, so 1023.96 KB moves up to "1 MB" instead of "1,024 KB".
        while (unit + 1 < units.size() && std::round(value * 10) / 10 >= 1024) {
            value /= 1024;
            ++unit;
        }
        // Whole kilobytes, one decimal from megabytes up, as memory sizes read.
        if (unit == 0) {
            return fmt::format("{:.0f} {}", value, units[unit]);
        }
        return fmt::format("{:.1f} {}", value, units[unit]);
    };
    formats.interval = [](Duration interval) -> std::string {
        using namespace std::chrono;
        // Parts of a millisecond are cut off, not rounded.
        const auto whole = duration_cast<milliseconds>(interval);
        const auto seconds = whole.count() / 1000;
        const auto millis = whole.count() % 1000;
        // 1500 ms reads "1 sec, 500 ms", 250 ms reads "250 ms" and 2000 ms reads "2 sec". Zero
        // falls through to the last line as "0 sec".
        if (seconds != 0 && millis != 0) {
            return fmt::format("{} sec, {} ms", seconds, millis);
        }
        if (millis != 0) {
            return fmt::format("{} ms", millis);
        }
        return fmt::format("{} sec", seconds);
    };
    return formats;
}

SelfMonitorContent SelfMonitorContent::of(const SelfMonitorModel& model, const Formats& formats) {
    SelfMonitorContent content;
    const auto& usage = model.usage().get();
    const auto& minute = model.cpuMinute().get();

    // Takes a pointer to a member of the usage and gives its value, or nothing while there is no
    // usage. The decltype is not evaluated, so an empty usage is not dereferenced there.
    auto field = [&](auto member) {
        using Value = std::decay_t<decltype((*usage).*member)>;
        return usage ? std::optional<Value>((*usage).*member) : std::nullopt;
    };
    const auto bytes = [&](std::uint64_t count) {
        return formats.bytes(static_cast<std::int64_t>(count));
    };
    const auto percent = [&](float value) { return formats.percent(value); };
    const auto number = [&](float value) { return formats.number(value); };

    content.currentCPU = orMissing(field(&SelfUsage::cpu), percent);
    // The minute's figures come from a separate source, so they can be missing while the current
    // CPU is known, and the other way round.
    std::optional<float> mean = minute ? std::optional(minute->mean) : std::nullopt;
    std::optional<float> max = minute ? std::optional(minute->max) : std::nullopt;
    std::optional<float> interrupts =
        usage ? usage->interruptWakeupsPerSecond : std::optional<float>();
    // The rows keep their number and order; a missing reading changes the value, not the layout.
    content.rows = {
        {"CPU, last minute avg", orMissing(mean, percent)},
        {"CPU, last minute max", orMissing(max, percent)},
        {"Memory (footprint)", orMissing(field(&SelfUsage::footprintBytes), bytes)},
        {"Resident size", orMissing(field(&SelfUsage::residentBytes), bytes)},
        {"Idle wakeups/s", orMissing(field(&SelfUsage::idleWakeupsPerSecond), number)},
        {"Interrupt wakeups/s", orMissing(interrupts, number)},
    };
    for (const auto& metric : model.activeMetrics().get()) {
        Timer timer;
        timer.metric = std::string(metric.id.name());
        // A metric without an interval still gets its row, with the field left empty to mark it as
        // paused.
        if (metric.interval) {
            timer.interval = formats.interval(*metric.interval);
        }
        // The escaped bytes are the multiplication sign in UTF-8.
        timer.subscribers = fmt::format("\xC3\x97{}", static_cast<long long>(metric.subscribers));
        content.timers.push_back(std::move(timer));
    }
    content.warning = model.unavailableReason().get();
    return content;
}

}  // namespace quillmere
