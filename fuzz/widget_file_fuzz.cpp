// Feeds arbitrary bytes to the widget file's decoder (what the widget
// program reads from a folder another process writes), then puts whatever
// decodes through every consumer of a snapshot.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Integration/PrometheusEncoder.h"
#include "Integration/SnapshotText.h"
#include "Integration/WidgetDisplay.h"
#include "Integration/WidgetSnapshotStore.h"
#include "Integration/WireCoding.h"

namespace {

using namespace quillmere;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Every sample line ends in its value; labels may hold any text (an insight
// kind or a name can well contain "inf"), so only the value is looked at.
bool everySampleIsFinite(std::string_view text) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::string_view value = line.substr(line.rfind(' ') + 1);
        if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
            value.remove_prefix(1);
        }
        if (value.empty() || value.front() == 'N' || value.front() == 'n' || value.front() == 'I' ||
            value.front() == 'i') {
            return false;
        }
    }
    return true;
}

void useSnapshot(const MetricsSnapshot& snapshot) {
    const auto clean = snapshot.droppingNonFiniteValues();
    // Nothing a decoder accepts may make the publishers fail.
    const auto line = WireCoding::line(clean);
    check(!line.empty() && line.back() == '\n');
    const auto text = PrometheusEncoder::encode(clean.redacted());
    check(everySampleIsFinite(text));
    const auto status = SnapshotText::status(clean);
    check(!status.empty() && status.back() == '\n');
    for (auto section : allSnapshotSections) {
        (void)SnapshotText::value(clean, section);
    }
    WidgetDisplay display(clean);
    (void)display.isSignificantChange(WidgetDisplay{});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Bytes with a raw NUL are never JSON, wherever the NUL stands.
    const bool holdsNul = bytes.find('\0') != std::string_view::npos;

    if (auto file = WidgetSnapshotStore::decode(bytes)) {
        check(!holdsNul);
        check(!file->snapshot.topProcesses.has_value());
        check(file->writtenAt >= 0 && file->writtenAt <= 1e11);
        // What was read can be written again and reads back the same.
        const auto encoded = WidgetSnapshotStore::encode(*file);
        const auto again = WidgetSnapshotStore::decode(encoded);
        check(again.has_value() && *again == *file);
        useSnapshot(file->snapshot);
    }

    try {
        const auto snapshot = WireCoding::decode<MetricsSnapshot>(bytes);
        check(!holdsNul);
        useSnapshot(snapshot);
    } catch (const DecodingError&) {
    }
    return 0;
}
