#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/Qt/ModulePage.h"
#include "App/Pages/Qt/CPUPage.h"
#include "App/Pages/Qt/DiskPage.h"
#include "App/Pages/Qt/GPUPage.h"
#include "App/Pages/Qt/MemoryPage.h"
#include "App/Pages/Qt/NetworkPage.h"
#include "App/Pages/Qt/PowerPage.h"
#include "App/Pages/Qt/SensorsPage.h"
#include "tests/PagesViews/DiskPageFixtures.h"
#include "tests/PagesViews/ModulePageFixtures.h"
#include "tests/PagesViews/SiliconPageFixtures.h"
#include "tests/SupportQt/HeardAccessibility.h"

namespace quillmere {
namespace {

// A page shown again for readings that hold still, as every frame of an
// idle machine shows it: `make` builds it, `refresh` shows the same
// readings once more under a new revision.
struct Case {
    std::string page;
    std::function<ModulePage*(QWidget*)> make;
    std::function<void(ModulePage&, int revision)> refresh;
};

std::vector<Case> cases() {
    const auto palette = Theme::ChartPalette::standard;
    return {
        {"CPU",
         [=](QWidget* host) { return CPUPage::makePage(fixtures::laptopCPU(palette), host); },
         [=](ModulePage& page, int) { CPUPage::updatePage(page, fixtures::laptopCPU(palette)); }},
        {"Memory",
         [=](QWidget* host) { return MemoryPage::makePage(fixtures::laptopMemory(palette), host); },
         [=](ModulePage& page, int) {
             MemoryPage::updatePage(page, fixtures::laptopMemory(palette));
         }},
        {"Network",
         [=](QWidget* host) {
             return NetworkPage::makePage(fixtures::laptopNetwork(),
                                          fixtures::networkChart(palette), 1, host);
         },
         [=](ModulePage& page, int revision) {
             NetworkPage::updatePage(page, fixtures::laptopNetwork(),
                                     fixtures::networkChart(palette), revision);
         }},
        {"Disk",
         [=](QWidget* host) {
             return DiskPage::makePage(fixtures::laptopDisk(), fixtures::busyProcesses(),
                                       fixtures::diskChart(palette), 1, {}, host);
         },
         [=](ModulePage& page, int revision) {
             DiskPage::updatePage(page, fixtures::laptopDisk(), fixtures::busyProcesses(),
                                  fixtures::diskChart(palette), revision, {});
         }},
        {"GPU",
         [=](QWidget* host) {
             const auto state = fixtures::laptopGPU();
             return GPUPage::makePage(state, fixtures::gpuChart(state, palette), 1, host);
         },
         [=](ModulePage& page, int revision) {
             const auto state = fixtures::laptopGPU();
             GPUPage::updatePage(page, state, fixtures::gpuChart(state, palette), revision);
         }},
        {"Power",
         [=](QWidget* host) {
             const auto state = fixtures::laptopPower();
             return PowerPage::makePage(state, true, fixtures::powerChart(state, palette), 1,
                                        host);
         },
         [=](ModulePage& page, int revision) {
             const auto state = fixtures::laptopPower();
             PowerPage::updatePage(page, state, true, fixtures::powerChart(state, palette),
                                   revision);
         }},
        {"Sensors",
         [=](QWidget* host) {
             const auto state = fixtures::laptopSensors();
             return SensorsPage::makePage(state, fixtures::sensorsChart(state, palette), 1, host);
         },
         [=](ModulePage& page, int revision) {
             const auto state = fixtures::laptopSensors();
             SensorsPage::updatePage(page, state, fixtures::sensorsChart(state, palette),
                                     revision);
         }},
    };
}

// A module page shown again for the readings it already shows tells a
// screen reader nothing: an element sends an event only when what it says
// changed, so an idle page costs the reader nothing.
TEST(PageRefreshSpeechTests, ThePagesShownAgainForTheSameReadingsTellNothing) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.page);
        QWidget host;
        host.resize(1000, 1100);
        auto* layout = new QVBoxLayout(&host);
        ModulePage* page = c.make(&host);
        layout->addWidget(page);
        host.show();
        QApplication::processEvents();
        c.refresh(*page, 2);
        QApplication::processEvents();

        testing::HeardAccessibility heard;
        for (int revision = 3; revision < 6; ++revision) {
            c.refresh(*page, revision);
            QApplication::processEvents();
        }
        EXPECT_TRUE(heard.events().empty()) << heard.told();
    }
}

}  // namespace
}  // namespace quillmere
