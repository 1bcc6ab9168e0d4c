// The desktop widgets in the screenshot gallery: the metric widget for every
// kind, the overview in both families, each with current data, stale data and
// no data, and the monochrome palette; and the Add Widget gallery.

#include <string>

#include "DesignSystem/Appearance.h"
#include "Widgets/Qt/AddWidgetGallery.h"
#include "Widgets/Qt/WidgetRenderer.h"
#include "Widgets/TimelineProviders.h"
#include "tests/SupportQt/Gallery.h"
#include "tests/Widgets/WidgetSamples.h"

namespace quillmere {
namespace {

constexpr double now = 1'797'000'000;  // a fixed moment, so pictures compare
// Device pixels per logical pixel in the rendered pictures.
constexpr double scale = 2;

Appearance appearanceOf(const gallery::Context& context) {
    return context.isDark() ? Appearance::dark() : Appearance::light();
}

enum class State { current, stale, missing };

// `desktop` matters only for current data; a stale file is the laptop's either way. The ages lie
// on both sides of the 5400 s limit of WidgetFreshness: 120 s is fresh, 7200 s is stale.
std::optional<WidgetSnapshotFile> fileFor(State state, bool desktop = false) {
    switch (state) {
        case State::current:
            return desktop ? testing::throttlingDesktopFile(now - 120)
                           : testing::busyLaptopFile(now - 120);
        case State::stale:
            return testing::busyLaptopFile(now - 7200);
        case State::missing:
            return std::nullopt;
    }
    // Every enumerator returns above; this covers the path after the switch, so the function
    // returns a value on all of them.
    return std::nullopt;
}

// Nothing is drawn here. The returned function renders when it is called with a context, as only
// then is it known whether the picture is light or dark. It holds its own copy of the request,
// since the parameter is gone by that time.
gallery::MakeSubject render(WidgetRenderRequest request) {
    return [request](const gallery::Context& context) {
        return gallery::Subject{WidgetRenderer::render(request, appearanceOf(context), scale)};
    };
}

WidgetRenderRequest metric(WidgetValueKind kind, std::optional<WidgetSnapshotFile> file) {
    return {WidgetConfiguration::Widget::metric, WidgetFamily::small, kind, std::move(file), now};
}

// The request needs a kind in any case; cpu fills the field for the overview, as the render tests
// do too.
WidgetRenderRequest overview(WidgetFamily family, std::optional<WidgetSnapshotFile> file) {
    return {WidgetConfiguration::Widget::overview, family, WidgetValueKind::cpu, std::move(file),
            now};
}

// The laptop's data with only the palette name changed. The name must be spelled exactly so, as
// widgetPalette falls back to standard for one it doesn't know.
std::optional<WidgetSnapshotFile> monochrome() {
    auto file = testing::busyLaptopFile(now - 60);
    file.chartPalette = "monochrome";
    return file;
}

// The file's time is replaced by one 30 s before the fixed `now`. With a time unrelated to `now`,
// the preview could turn out stale and lose its data.
std::optional<WidgetSnapshotFile> preview() {
    auto file = previewFile();
    file.writtenAt = now - 30;
    return file;
}

// This table is built during static initialisation, so the sample files are made then, while
// rendering waits for the call. previewFile runs at that stage too and must not need a global that
// is set up later. The battery-unavailable and throttling rows pass true to get the desktop file,
// the one without a battery.
const gallery::Registration entries[] = {
    {"Widgets", "add-widget-gallery",
     [](const gallery::Context&) {
         // Created inside the function, so each call gets a new widget and none is built before it
         // is asked for.
         return gallery::Subject{std::make_unique<AddWidgetGallery>(now, std::nullopt, nullptr)};
     }},
    {"Widgets", "metric-cpu-current",
     render(metric(WidgetValueKind::cpu, fileFor(State::current)))},
    {"Widgets", "metric-memory-current",
     render(metric(WidgetValueKind::memory, fileFor(State::current)))},
    {"Widgets", "metric-network-current",
     render(metric(WidgetValueKind::network, fileFor(State::current)))},
    {"Widgets", "metric-power-current",
     render(metric(WidgetValueKind::power, fileFor(State::current)))},
    {"Widgets", "metric-battery-current",
     render(metric(WidgetValueKind::battery, fileFor(State::current)))},
    {"Widgets", "metric-battery-unavailable",
     render(metric(WidgetValueKind::battery, fileFor(State::current, true)))},
    {"Widgets", "metric-cpu-stale", render(metric(WidgetValueKind::cpu, fileFor(State::stale)))},
    {"Widgets", "metric-cpu-missing",
     render(metric(WidgetValueKind::cpu, fileFor(State::missing)))},
    {"Widgets", "metric-cpu-monochrome", render(metric(WidgetValueKind::cpu, monochrome()))},
    {"Widgets", "metric-cpu-preview", render(metric(WidgetValueKind::cpu, preview()))},
    {"Widgets", "overview-medium-current",
     render(overview(WidgetFamily::medium, fileFor(State::current)))},
    {"Widgets", "overview-medium-throttling",
     render(overview(WidgetFamily::medium, fileFor(State::current, true)))},
    {"Widgets", "overview-medium-stale",
     render(overview(WidgetFamily::medium, fileFor(State::stale)))},
    {"Widgets", "overview-medium-missing",
     render(overview(WidgetFamily::medium, fileFor(State::missing)))},
    {"Widgets", "overview-medium-preview", render(overview(WidgetFamily::medium, preview()))},
    {"Widgets", "overview-large-current",
     render(overview(WidgetFamily::large, fileFor(State::current)))},
    {"Widgets", "overview-large-throttling",
     render(overview(WidgetFamily::large, fileFor(State::current, true)))},
    {"Widgets", "overview-large-monochrome", render(overview(WidgetFamily::large, monochrome()))},
    {"Widgets", "overview-large-stale",
     render(overview(WidgetFamily::large, fileFor(State::stale)))},
    {"Widgets", "overview-large-missing",
     render(overview(WidgetFamily::large, fileFor(State::missing)))},
};

}  // namespace
}  // namespace quillmere
