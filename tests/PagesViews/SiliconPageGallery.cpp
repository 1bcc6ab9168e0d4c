/*
 * Registers gallery pictures of the power, sensors and GPU pages in the states that the fixtures
 * describe. Each registration holds a lambda that wraps a fixture state in a MakePage closure and
 * hands it to page(). That function prepares a host widget, lets the closure build the page and
 * its chart inside it, and returns the host as the subject. The closure runs only once the host
 * has its environment and size, and the chart is drawn from the same state as the page.
 */
#include <QApplication>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>

#include "App/Desktop/Qt/ModulePage.h"
#include "App/Pages/Qt/GPUPage.h"
#include "App/Pages/Qt/PowerPage.h"
#include "App/Pages/Qt/SensorsPage.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "Providers/PowerCalculator.h"
#include "tests/PagesViews/SiliconPageFixtures.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

using MakePage = std::function<ModulePage*(QWidget* host, Theme::ChartPalette palette)>;

// Returns a host that has already been laid out and owns the page inside it. The height is fixed
// by the caller, so each registration picks one to suit how much its state shows.
gallery::Subject page(const MakePage& make, int width, int height,
                      Theme::Density density = Theme::Density::comfortable) {
    auto widget = std::make_unique<QWidget>();
    ViewEnvironment environment;
    environment.density = density;
    // Set before make() runs, so the density is already on the host while the page is being built.
    setViewEnvironment(*widget, environment);
    widget->resize(width, height);
    widget->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(widget.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(make(widget.get(), environment.chartPalette));
    // Has to come before show(): Qt then polishes and lays out the widget as for a shown window,
    // but opens none on the screen.
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    // Handles the events that show() left in the queue, such as layout requests, before the host
    // is handed over.
    QApplication::processEvents();
    return gallery::Subject{std::move(widget)};
}

// The closure owns its state and only reads it, so it can be called again with another host or
// palette and build the same page.
MakePage power(PowerPageState state, bool hasBattery) {
    return [state = std::move(state), hasBattery](QWidget* host, Theme::ChartPalette palette) {
        return PowerPage::makePage(state, hasBattery, fixtures::powerChart(state, palette), 1,
                                   host);
    };
}

MakePage sensors(SensorsPageState state) {
    return [state = std::move(state)](QWidget* host, Theme::ChartPalette palette) {
        return SensorsPage::makePage(state, fixtures::sensorsChart(state, palette), 1, host);
    };
}

MakePage gpu(GPUPageState state) {
    return [state = std::move(state)](QWidget* host, Theme::ChartPalette palette) {
        return GPUPage::makePage(state, fixtures::gpuChart(state, palette), 1, host);
    };
}

// Constructed during static initialisation. The widgets are created in the lambda's body, because
// a QWidget needs a running QApplication.
const gallery::Registration powerLaptop{
    "Pages", "power-laptop",
    [](const gallery::Context&) { return page(power(fixtures::laptopPower(), true), 1000, 900); }};
// The same readings as above at 600 wide, with more height for the content.
const gallery::Registration powerNarrow{
    "Pages", "power-laptop-narrow",
    [](const gallery::Context&) { return page(power(fixtures::laptopPower(), true), 600, 1100); }};
// A laptop whose energy counters stand still: the battery reads, the power
// figures are unavailable with the reason.
const gallery::Registration powerStuck{
    "Pages", "power-laptop-counters-not-updating", [](const gallery::Context&) {
        // Only the power sample is removed. The battery reading stays, which is why hasBattery is
        // still true below.
        PowerPageState state = fixtures::laptopPower();
        state.power.sample.reset();
        // Uses the calculator's own constant, so the picture follows any change in its wording.
        state.power.unavailableReason = std::string(PowerCalculator::stuckNote);
        return page(power(std::move(state), true), 1000, 900);
    }};
const gallery::Registration powerDesktop{"Pages", "power-desktop", [](const gallery::Context&) {
                                             return page(power(fixtures::desktopPower(), false),
                                                         1000, 760);
                                         }};
// Both feeds carry only a reason here, so a low host is enough.
const gallery::Registration powerVM{"Pages", "power-virtual-machine", [](const gallery::Context&) {
                                        return page(power(fixtures::virtualMachinePower(), false),
                                                    1000, 420);
                                    }};

const gallery::Registration sensorsLaptop{
    "Pages", "sensors-laptop",
    [](const gallery::Context&) { return page(sensors(fixtures::laptopSensors()), 1000, 1000); }};
// The same state as the previous picture; only the density and the height differ.
const gallery::Registration sensorsCompact{
    "Pages", "sensors-laptop-compact", [](const gallery::Context&) {
        return page(sensors(fixtures::laptopSensors()), 1000, 900, Theme::Density::compact);
    }};
const gallery::Registration sensorsIntel{
    "Pages", "sensors-intel-laptop",
    [](const gallery::Context&) { return page(sensors(fixtures::intelSensors()), 1000, 860); }};
const gallery::Registration sensorsVM{
    "Pages", "sensors-virtual-machine", [](const gallery::Context&) {
        return page(sensors(fixtures::virtualMachineSensors()), 1000, 320);
    }};

const gallery::Registration gpuLaptop{"Pages", "gpu-laptop", [](const gallery::Context&) {
                                          return page(gpu(fixtures::laptopGPU()), 1000, 900);
                                      }};
const gallery::Registration gpuIntel{"Pages", "gpu-intel-laptop", [](const gallery::Context&) {
                                         return page(gpu(fixtures::intelGPU()), 1000, 860);
                                     }};
// The GPU sample comes from the driver's statistics alone, so the meter shows utilization where
// the laptop's shows frequency.
const gallery::Registration gpuAMD{"Pages", "gpu-amd-desktop", [](const gallery::Context&) {
                                       return page(gpu(fixtures::amdGPU()), 1000, 860);
                                   }};
const gallery::Registration gpuVM{"Pages", "gpu-virtual-machine", [](const gallery::Context&) {
                                      return page(gpu(fixtures::virtualMachineGPU()), 1000, 320);
                                  }};
// Differs from the virtual machine in its GPU reason and in keeping a power sample; the page still
// shows no cards.
const gallery::Registration gpuStill{"Pages", "gpu-counter-still", [](const gallery::Context&) {
                                         return page(gpu(fixtures::stillCounterGPU()), 1000, 320);
                                     }};

}  // namespace
}  // namespace quillmere
