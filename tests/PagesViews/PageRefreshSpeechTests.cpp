#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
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
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "Core/MetricRingBuffer.h"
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
             return PowerPage::makePage(state, true, fixtures::powerChart(state, palette), 1, host);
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
             SensorsPage::updatePage(page, state, fixtures::sensorsChart(state, palette), revision);
         }},
    };
}

// The page `make` builds, laid out in `host` and shown.
ModulePage* showPageIn(QWidget& host, const std::function<ModulePage*(QWidget*)>& make) {
    host.resize(1000, 1100);
    auto* layout = new QVBoxLayout(&host);
    ModulePage* page = make(&host);
    layout->addWidget(page);
    host.show();
    QApplication::processEvents();
    return page;
}

// A module page shown again for the readings it already shows tells a
// screen reader nothing: an element sends an event only when what it says
// changed, so an idle page costs the reader nothing.
TEST(PageRefreshSpeechTests, ThePagesShownAgainForTheSameReadingsTellNothing) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.page);
        QWidget host;
        ModulePage* page = showPageIn(host, c.make);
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

// A page fed a reading a second on a busy machine, every figure moving: the
// memory breakdown, swap and processes' footprints, the disk rates, volumes'
// free space and processes' reads and writes, and the chart's newest point.
struct MovingCase {
    std::string page;
    std::function<ModulePage*(QWidget*)> make;
    std::function<void(ModulePage&, int second)> feed;
};

constexpr std::uint64_t oneSecond = 1'000'000'000;  // ns

// The chart's newest reading at `second`.
ChartSpec movingChart(ChartSpec chart, MetricRingBuffer& history, int second, float value) {
    history.append((9000 + static_cast<std::uint64_t>(second)) * oneSecond, value);
    for (auto& series : chart.series) {
        series.history = &history;
    }
    return chart;
}

MemoryPage::Inputs movingMemory(MetricRingBuffer& history, int second) {
    auto in = fixtures::laptopMemory(Theme::ChartPalette::standard);
    auto& usage = *in.memory.usage;
    const std::uint64_t step = static_cast<std::uint64_t>(second) * 37 * 1024 * 1024;
    usage.app += step;
    usage.used += step;
    usage.free -= step;
    usage.swapUsed += step / 4;
    for (auto& process : in.processes->topMemory) {
        process.footprint += step;
    }
    in.chart = movingChart(in.chart, history, second,
                           static_cast<float>(usage.used) / static_cast<float>(usage.total));
    in.revision = second + 1;
    return in;
}

DiskPageState movingDisk(int second) {
    auto state = fixtures::laptopDisk();
    auto& io = *state.disk.sample->io;
    const double step = second * 731'000.0;
    io.readPerSecond += step;
    io.writePerSecond += step / 3;
    io.readsPerSecond += second * 7;
    io.writesPerSecond += second * 3;
    for (auto& drive : io.drives) {
        drive.readPerSecond += step;
        drive.writePerSecond += step / 3;
    }
    for (auto& volume : state.disk.sample->volumes) {
        volume.availableBytes -= static_cast<std::uint64_t>(second) * 9'000'000'000;
        volume.freeBytes -= static_cast<std::uint64_t>(second) * 9'000'000'000;
    }
    return state;
}

ProcessesPageState movingProcesses(int second) {
    auto state = fixtures::busyProcesses();
    for (auto& row : state.rows) {
        *row.diskRead += second * 211'000.0;
        *row.diskWrite += second * 97'000.0;
    }
    return state;
}

std::vector<MovingCase> movingCases() {
    const auto palette = Theme::ChartPalette::standard;
    auto memoryHistory = std::make_shared<MetricRingBuffer>(300);
    auto diskHistory = std::make_shared<MetricRingBuffer>(300);
    return {
        {"Memory",
         [=](QWidget* host) { return MemoryPage::makePage(movingMemory(*memoryHistory, 0), host); },
         [=](ModulePage& page, int second) {
             MemoryPage::updatePage(page, movingMemory(*memoryHistory, second));
         }},
        {"Disk",
         [=](QWidget* host) {
             return DiskPage::makePage(
                 movingDisk(0), movingProcesses(0),
                 movingChart(fixtures::diskChart(palette), *diskHistory, 0, 30e6f), 1, {}, host);
         },
         [=](ModulePage& page, int second) {
             DiskPage::updatePage(page, movingDisk(second), movingProcesses(second),
                                  movingChart(fixtures::diskChart(palette), *diskHistory, second,
                                              30e6f + static_cast<float>(second) * 731'000.0f),
                                  second + 1, {});
         }},
    };
}

// A minute of moving readings, nothing on the page having the focus, tells a
// screen reader no figure: every one is read when the reader asks, and told
// only as the keyboard comes to it. What the page shows or hides is still
// told. The counts by type are printed for the record.
TEST(PageRefreshSpeechTests, AMinuteOfMovingReadingsTellsNoFigure) {
    for (const MovingCase& c : movingCases()) {
        SCOPED_TRACE(c.page);
        QWidget host;
        ModulePage* page = showPageIn(host, c.make);

        testing::HeardAccessibility heard;
        for (int second = 1; second <= 60; ++second) {
            c.feed(*page, second);
            QApplication::processEvents();
        }
        std::map<int, int> byType;
        for (const auto& event : heard.events()) {
            ++byType[static_cast<int>(event.type)];
        }
        std::string counts;
        for (const auto& [type, count] : byType) {
            counts +=
                " 0x" + QString::number(type, 16).toStdString() + ": " + std::to_string(count);
        }
        std::printf("%s: %zu events a minute;%s\n", c.page.c_str(), heard.events().size(),
                    counts.c_str());
        for (const auto type : {QAccessible::NameChanged, QAccessible::DescriptionChanged,
                                QAccessible::ValueChanged}) {
            EXPECT_EQ(byType[static_cast<int>(type)], 0) << heard.told();
        }
    }
}

// A live figure's new name and description are read when a screen reader
// asks and told only as the keyboard comes to it, just before the focus.
TEST(PageRefreshSpeechTests, ALiveFigureIsToldOnlyAsTheKeyboardComesToIt) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* other = new QWidget(&host);
    other->setFocusPolicy(Qt::StrongFocus);
    auto* figure = new QWidget(&host);
    AccessibleElement::setLiveName(*figure, QStringLiteral("Read, 1 MB/s"));
    figure->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(other);
    layout->addWidget(figure);
    host.show();
    QApplication::setActiveWindow(&host);
    other->setFocus(Qt::TabFocusReason);

    testing::HeardAccessibility heard;
    for (int rate = 2; rate <= 4; ++rate) {
        AccessibleElement::setLiveName(*figure, QStringLiteral("Read, %1 MB/s").arg(rate));
        AccessibleElement::setLiveDescription(*figure, QStringLiteral("%1 reads").arg(rate));
    }
    EXPECT_TRUE(heard.events().empty()) << heard.told();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(figure);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Read, 4 MB/s"));
    EXPECT_EQ(element->text(QAccessible::Description), QStringLiteral("4 reads"));

    figure->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(heard.typesAbout(figure),
              (std::vector{QAccessible::NameChanged, QAccessible::DescriptionChanged,
                           QAccessible::Focus}));

    // Told once: coming back with nothing new tells only the focus.
    heard.clear();
    other->setFocus(Qt::TabFocusReason);
    figure->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(heard.typesAbout(figure), (std::vector{QAccessible::Focus}));
}

}  // namespace
}  // namespace quillmere
