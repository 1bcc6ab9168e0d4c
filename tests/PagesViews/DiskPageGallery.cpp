/*
 * Registers pictures of the Disk page with the gallery, one for each size, density or state worth
 * looking at. Each registration is a constant set up when the program starts; its function runs
 * later, builds a state from the fixtures and passes it to a shared helper. That helper makes the
 * page in a host of the given size, and a second one settles the layout before handing the host
 * over.
 */
#include <QApplication>
#include <QVBoxLayout>

#include <memory>

#include "App/Desktop/Qt/ModulePage.h"
#include "App/Pages/Qt/DiskPage.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "tests/PagesViews/DiskPageFixtures.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

gallery::Subject laidOutThrice(std::unique_ptr<QWidget> widget) {
    // Layout needs a shown widget; this attribute keeps it off the screen.
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    // The volume rings take their columns from the width they are given, and
    // the page is laid out again once they have moved.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
    }
    // Ownership goes to the gallery's subject, and the page goes along as a child of the widget.
    return gallery::Subject{std::move(widget)};
}

gallery::Subject diskPage(const DiskPageState& state, const ProcessesPageState& processes,
                          Theme::Density density, int width, int height) {
    auto widget = std::make_unique<QWidget>();
    ViewEnvironment environment;
    environment.density = density;
    // Set before the page is made inside the widget, so the density is already in place while it
    // is built.
    setViewEnvironment(*widget, environment);
    widget->resize(width, height);
    widget->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(widget.get());
    // Without margins the page gets the full width and height named in the registration.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DiskPage::makePage(state, processes,
                                         fixtures::diskChart(environment.chartPalette), 1, {},
                                         widget.get()));
    return laidOutThrice(std::move(widget));
}

const gallery::Registration laptop{"Pages", "disk-laptop", [](const gallery::Context&) {
    return diskPage(fixtures::laptopDisk(), fixtures::busyProcesses(),
                    Theme::Density::comfortable, 1000, 1240);
}};

// The same data and width as the comfortable picture, so density is the difference to look for.
const gallery::Registration compact{"Pages", "disk-laptop-compact", [](const gallery::Context&) {
    return diskPage(fixtures::laptopDisk(), fixtures::busyProcesses(), Theme::Density::compact,
                    1000, 1120);
}};

const gallery::Registration narrow{"Pages", "disk-laptop-narrow", [](const gallery::Context&) {
    return diskPage(fixtures::laptopDisk(), fixtures::busyProcesses(),
                    Theme::Density::comfortable, 600, 1600);
}};

// This machine: one virtio drive, no important-use figures, no process list yet.
const gallery::Registration virtualMachine{
    "Pages", "disk-virtual-machine", [](const gallery::Context&) {
        return diskPage(fixtures::virtualMachineDisk(), ProcessesPageState{},
                        Theme::Density::comfortable, 1000, 1000);
    }};

const gallery::Registration ratesUnavailable{
    "Pages", "disk-rates-unavailable", [](const gallery::Context&) {
        DiskPageState state = fixtures::virtualMachineDisk();
        // The sample itself stays, so the volumes are still shown and just the rates are missing.
        state.disk.sample->io.reset();
        state.disk.sample->ioUnavailableReason = "/proc/diskstats could not be read";
        ProcessesPageState processes;
        // Loaded but empty, which is the idle table and not the one that waits for a first
        // listing.
        processes.isLoaded = true;
        return diskPage(state, processes, Theme::Density::comfortable, 1000, 900);
    }};

const gallery::Registration feedUnavailable{
    "Pages", "disk-unavailable", [](const gallery::Context&) {
        DiskPageState state;
        // There is no sample at all, so the page is little more than this reason and a low picture
        // is enough.
        state.disk.unavailableReason = "Disk statistics are not available on this system.";
        return diskPage(state, ProcessesPageState{}, Theme::Density::comfortable, 1000, 320);
    }};

}  // namespace
}  // namespace quillmere
