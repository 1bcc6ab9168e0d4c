// What one new value costs a tray item: drawing it in the presentation the
// tray shows and turning both densities into the bytes the StatusNotifierItem
// protocol carries. Each iteration draws a different value, so nothing is
// skipped as unchanged.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>

#include "App/MenuBar/PanelInk.h"
#include "App/MenuBar/Qt/SniStatusItemHost.h"
#include "App/Models/MenuBarModule.h"

namespace quillmere {
namespace {

ItemContent content(int i, ItemStyle style) {
    ItemContent c;
    c.symbol = "cpu";
    c.value = DisplayValue::fromFraction(static_cast<float>(i % 100) / 100.0f);
    c.fraction = static_cast<float>(i % 100) / 100.0f;
    c.sparkline = {2,  6,  10, 8,  14, 20, 18,
                   12, 16, 22, 26, 20, 18, static_cast<std::uint8_t>(i % 28)};
    if (style == ItemStyle::twoLine) {
        c.secondary = DisplayValue::fromFraction(0.5f);
    }
    return c;
}

void trayItemDraw(benchmark::State& state) {
    const auto style = static_cast<ItemStyle>(state.range(0));
    const auto presentation = static_cast<StatusItemPresentation>(state.range(1));
    const MenuBarModule module =
        style == ItemStyle::twoLine ? MenuBarModule::network : MenuBarModule::cpu;
    // Never shown: the cost measured is drawing and encoding, not the bus.
    SniStatusItemHost item(std::make_shared<SniTray>(QStringLiteral("unix:path=/nonexistent")),
                           {"cpu", "CPU"}, presentation, panelInkFor(PanelBackground::light()));
    item.setVisible(false);
    item.setRenderer(rendererSpec(module), style);
    int i = 0;
    for (auto _ : state) {
        item.draw(content(i++, style));
    }
    const char* names[] = {"wide", "iconAndLabel", "squareValue"};
    state.SetLabel(std::string(rawValue(style)) + " " + names[state.range(1)]);
}
BENCHMARK(trayItemDraw)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillmere

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
