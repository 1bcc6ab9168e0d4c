/*
 * Registers pictures of the CPU, Memory and Network pages in the gallery, each page in a usual,
 * compact and narrow form and in states such as no reading yet or an unreadable source. A
 * registration holds a name and a function; when called, the function gives page() a maker, a
 * density and a size, and page() returns a laid-out host widget. Apart from two of the network
 * ones, makers start from the laptop snapshot and change what their state needs, so whatever they
 * leave alone is still the laptop's.
 */
#include <QApplication>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "App/Desktop/Qt/ModulePage.h"
#include "App/Pages/ModuleChartSpecs.h"
#include "App/Pages/Qt/CPUPage.h"
#include "App/Pages/Qt/MemoryPage.h"
#include "App/Pages/Qt/NetworkPage.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "tests/PagesViews/ModulePageFixtures.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

using MakePage = std::function<ModulePage*(Theme::ChartPalette, QWidget*)>;

// Builds one picture's widget. The environment is set on the host before make runs, so the page is
// created under a parent that already has the density, and the palette given to make comes from
// that same environment. With the margins at zero the page gets the full width and height.
gallery::Subject page(const MakePage& make, Theme::Density density, int width, int height) {
    auto widget = std::make_unique<QWidget>();
    ViewEnvironment environment;
    environment.density = density;
    setViewEnvironment(*widget, environment);
    widget->resize(width, height);
    widget->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(widget.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(make(environment.chartPalette, widget.get()));
    // Must precede show(): the widget is then polished and laid out as if shown, without a window
    // appearing.
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    // Delivers events posted by show(), such as layout requests, so that geometry has settled
    // before the subject is handed over.
    QApplication::processEvents();
    return gallery::Subject{std::move(widget)};
}

// CPU

ModulePage* cpuPage(const CPUPage::Inputs& inputs, QWidget* parent) {
    return CPUPage::makePage(inputs, parent);
}

const gallery::Registration cpuLaptop{"Pages", "cpu-laptop", [](const gallery::Context&) {
    return page([](auto palette, auto* parent) { return cpuPage(fixtures::laptopCPU(palette), parent); },
                Theme::Density::comfortable, 1000, 1000);
}};

const gallery::Registration cpuCompact{"Pages", "cpu-laptop-compact", [](const gallery::Context&) {
    return page([](auto palette, auto* parent) { return cpuPage(fixtures::laptopCPU(palette), parent); },
                Theme::Density::compact, 1000, 900);
}};

const gallery::Registration cpuNarrow{"Pages", "cpu-laptop-narrow", [](const gallery::Context&) {
    return page([](auto palette, auto* parent) { return cpuPage(fixtures::laptopCPU(palette), parent); },
                Theme::Density::comfortable, 600, 1200);
}};

// A small virtual machine: two cores of no known kind, no cluster figures.
const gallery::Registration cpuVirtualMachine{
    "Pages", "cpu-virtual-machine", [](const gallery::Context&) {
        return page(
            [](auto palette, auto* parent) {
                CPUPage::Inputs inputs = fixtures::laptopCPU(palette);
                // Two per-core values in place of eight; kinds is reset below because the laptop's
                // eight core kinds would not match them.
                inputs.cpu.load = CPULoad{0.07f, 0.05f, 0.02f, {0.09f, 0.05f}};
                inputs.kinds.reset();
                inputs.clusters = {};
                // Set after clusters is cleared, as the assignment above would wipe it.
                inputs.clusters.unavailableReason =
                    "Cluster frequencies are not available on this system.";
                return cpuPage(inputs, parent);
            },
            Theme::Density::comfortable, 1000, 1000);
    }};

// An Intel hybrid laptop under intel_pstate: clusters by core kind, whose
// frequencies the kernel does not count.
const gallery::Registration cpuIntelHybrid{
    "Pages", "cpu-intel-hybrid", [](const gallery::Context&) {
        return page(
            [](auto palette, auto* parent) {
                CPUPage::Inputs inputs = fixtures::laptopCPU(palette);
                // Both frequency fields are empty while the busy share stays, so the page has to
                // present a cluster without a clock. Core kinds, load and chart remain the
                // laptop's.
                inputs.clusters.sample = CPUClusterSample{
                    {{"PCPU", CoreKind::performance, std::nullopt, std::nullopt, 0.58},
                     {"ECPU", CoreKind::efficiency, std::nullopt, std::nullopt, 0.21}}};
                return cpuPage(inputs, parent);
            },
            Theme::Density::comfortable, 1000, 1000);
    }};

// The first moments: no load, no clusters, no processes, nothing charted.
const gallery::Registration cpuNoLoad{"Pages", "cpu-no-load", [](const gallery::Context&) {
    return page(
        [](auto palette, auto* parent) {
            CPUPage::Inputs inputs = fixtures::laptopCPU(palette);
            inputs.cpu.load.reset();
            inputs.clusters = {};
            inputs.processes.reset();
            // The laptop's own spec holds five minutes of history, so it is replaced by one from
            // the unfed models.
            inputs.chart = modelChartSpec(DashboardModule::cpu, fixtures::freshModels().models,
                                          MemoryPageState{}, true, palette);
            return cpuPage(inputs, parent);
        },
        Theme::Density::comfortable, 1000, 1000);
}};

const gallery::Registration cpuUnavailable{"Pages", "cpu-unavailable", [](const gallery::Context&) {
    return page(
        [](auto palette, auto* parent) {
            CPUPage::Inputs inputs = fixtures::laptopCPU(palette);
            // An empty load alone is the waiting state of cpu-no-load; the reason is what marks
            // this one as a failure. Clusters, processes and chart stay filled, so the page is
            // given everything but its main reading.
            inputs.cpu.load.reset();
            inputs.cpu.unavailableReason = "/proc/stat could not be read.";
            return cpuPage(inputs, parent);
        },
        Theme::Density::comfortable, 1000, 320);
}};

// Memory

const gallery::Registration memoryLaptop{"Pages", "memory-laptop", [](const gallery::Context&) {
    return page([](auto palette,
                   auto* parent) { return MemoryPage::makePage(fixtures::laptopMemory(palette), parent); },
                Theme::Density::comfortable, 1000, 1000);
}};

const gallery::Registration memoryCompact{
    "Pages", "memory-laptop-compact", [](const gallery::Context&) {
        return page([](auto palette, auto* parent) {
            return MemoryPage::makePage(fixtures::laptopMemory(palette), parent);
        }, Theme::Density::compact, 1000, 900);
    }};

const gallery::Registration memoryNarrow{"Pages", "memory-laptop-narrow", [](const gallery::Context&) {
    return page([](auto palette,
                   auto* parent) { return MemoryPage::makePage(fixtures::laptopMemory(palette), parent); },
                Theme::Density::comfortable, 600, 1200);
}};

// The first moments: no usage read yet, no processes.
const gallery::Registration memoryWaiting{"Pages", "memory-no-usage", [](const gallery::Context&) {
    return page(
        [](auto palette, auto* parent) {
            MemoryPage::Inputs inputs = fixtures::laptopMemory(palette);
            inputs.memory.usage.reset();
            inputs.processes.reset();
            // Comes after the reset because the spec reads inputs.memory: without usage there is
            // no total to label in bytes. The unfed models leave the plot empty as well.
            inputs.chart = modelChartSpec(DashboardModule::memory, fixtures::freshModels().models,
                                          inputs.memory, false, palette);
            return MemoryPage::makePage(inputs, parent);
        },
        Theme::Density::comfortable, 1000, 1000);
}};

const gallery::Registration memoryUnavailable{
    "Pages", "memory-unavailable", [](const gallery::Context&) {
        return page(
            [](auto palette, auto* parent) {
                MemoryPage::Inputs inputs = fixtures::laptopMemory(palette);
                // Unlike memory-no-usage, this state gives a reason and keeps the processes and
                // the laptop's chart, whose labels were made while the total was known.
                inputs.memory.usage.reset();
                inputs.memory.unavailableReason = "/proc/meminfo could not be read.";
                return MemoryPage::makePage(inputs, parent);
            },
            Theme::Density::comfortable, 1000, 320);
    }};

// Network

ModulePage* networkPage(const NetworkPageState& state, Theme::ChartPalette palette,
                        QWidget* parent) {
    // Pairs any state with the laptop's charted history, so a picture that needs an empty chart
    // has to call NetworkPage directly. The revision can stay at 1, since these pages are not
    // updated after they are made.
    return NetworkPage::makePage(state, fixtures::networkChart(palette), 1, parent);
}

const gallery::Registration networkLaptop{"Pages", "network-laptop", [](const gallery::Context&) {
    return page([](auto palette,
                   auto* parent) { return networkPage(fixtures::laptopNetwork(), palette, parent); },
                Theme::Density::comfortable, 1000, 800);
}};

const gallery::Registration networkCompact{
    "Pages", "network-laptop-compact", [](const gallery::Context&) {
        return page([](auto palette, auto* parent) {
            return networkPage(fixtures::laptopNetwork(), palette, parent);
        }, Theme::Density::compact, 1000, 720);
    }};

const gallery::Registration networkNarrow{"Pages", "network-laptop-narrow", [](const gallery::Context&) {
    return page([](auto palette,
                   auto* parent) { return networkPage(fixtures::laptopNetwork(), palette, parent); },
                Theme::Density::comfortable, 600, 900);
}};

// Offline: only idle interfaces, behind the toggle.
const gallery::Registration networkOffline{"Pages", "network-offline", [](const gallery::Context&) {
    return page(
        [](auto palette, auto* parent) {
            NetworkPageState state = fixtures::laptopNetwork();
            // Totals and rows are separate fields, so both are zeroed: the 1,840,000 received in
            // total here, and wlp2s0's 1,472,000 in the loop. The rows keep their other fields, so
            // it is the lack of traffic that makes them idle. The chart still holds the earlier
            // history.
            state.rates->receivedPerSecond = 0;
            state.rates->sentPerSecond = 0;
            for (auto& interface : state.rates->interfaces) {
                interface.receivedPerSecond = 0;
                interface.sentPerSecond = 0;
            }
            return networkPage(state, palette, parent);
        },
        Theme::Density::comfortable, 1000, 800);
}};

// The first moments: no rates yet, nothing charted.
const gallery::Registration networkNoRates{"Pages", "network-no-rates", [](const gallery::Context&) {
    return page(
        [](auto palette, auto* parent) {
            // Bypasses networkPage() to chart the unfed models. The empty state has neither rates
            // nor a reason, which means waiting and not failure.
            return NetworkPage::makePage(
                {}, fixtures::networkChart(palette, fixtures::freshModels().models), 1, parent);
        },
        Theme::Density::comfortable, 1000, 800);
}};

const gallery::Registration networkUnavailable{
    "Pages", "network-unavailable", [](const gallery::Context&) {
        return page(
            [](auto palette, auto* parent) {
                NetworkPageState state;
                // rates is already empty in a new state, so the reason is all that has to be
                // added.
                state.unavailableReason = "/proc/net/dev could not be read.";
                return networkPage(state, palette, parent);
            },
            Theme::Density::comfortable, 1000, 320);
    }};

}  // namespace
}  // namespace quillmere
