/*
 * Builds a desktop session whose readings are computed rather than measured, and puts an overview
 * page on it. A second number is turned into figures by a sine wave, pushed into the feed of each
 * model with a timestamp, and taken up by the session when its frame runs. feedSecond only pushes,
 * so its caller has to run the frame; the other feed methods do both. The subject widget wraps the
 * same steps for a page that is sized and shown without appearing on screen.
 */
#include "tests/PagesViews/OverviewPageFixture.h"

#include <QApplication>
#include <QVBoxLayout>

#include <cmath>

#include "App/Recording/InsightsController.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"

namespace quillmere::fixtures {

namespace {

// The feed names its own reading type, so one helper serves models with different samples. What
// feed() returns has to lose its reference before the nested type can be named.
template <class Model, class Sample>
void give(Model& model, Sample sample, std::uint64_t at) {
    using Reading = typename std::remove_reference_t<decltype(model.feed())>::Reading;
    model.feed().receive(Reading::value(std::move(sample), at));
}

// Sends a failure in place of a sample. It carries no timestamp, only the sentence a tile can show
// instead of figures.
template <class Model>
void fail(Model& model, const std::string& reason) {
    using Reading = typename std::remove_reference_t<decltype(model.feed())>::Reading;
    model.feed().receive(Reading::unavailable(MetricError::unavailable(reason)));
}

// A wave between `low` and `high` that repeats every `period` seconds.
float wave(int second, float low, float high, double period, double phase = 0) {
    // Dividing by a double keeps the fraction of a cycle. The sine is moved from -1..1 to 0..1, so
    // second 0 without a phase gives the midpoint: 0.18 to 0.46 starts at 0.32.
    const double t = std::sin(2 * M_PI * (second / period) + phase) * 0.5 + 0.5;
    return static_cast<float>(low + (high - low) * t);
}

}  // namespace

OverviewFixture::OverviewFixture(bool hasBattery) {
    models.silicon.topology = CPUTopology{
        {CoreKind::performance, CoreKind::performance, CoreKind::performance, CoreKind::performance,
         CoreKind::efficiency, CoreKind::efficiency, CoreKind::efficiency, CoreKind::efficiency}};
    InsightsController::Environment insightsEnvironment;
    insightsEnvironment.main = harness.executor;
    // Both insights clocks stand still, so neither gives a result that depends on when the test
    // runs.
    insightsEnvironment.monotonic = [] { return std::uint64_t{0}; };
    insightsEnvironment.currentDate = [] { return 0.0; };
    // Placed in services before the session is created from them below.
    services->insights = InsightsController::make(InsightsFeeds::from(models, hasBattery), settings,
                                                  hasBattery, nullptr, insightsEnvironment);
    configuration = std::make_shared<OverviewConfiguration>(defaults, hasBattery);
    auto clock = FrameClock::create(harness.executor);
    clock->attach(links);
    session = DesktopSession::create(models, configuration, services, hasBattery, defaults, clock,
                                     environment());
}

// Runs while the inherited models and services still exist; members and the base class are
// destroyed only after this body.
OverviewFixture::~OverviewFixture() {
    session->tearDown();
}

void OverviewFixture::frame() {
    session->refreshFrame();
}

void OverviewFixture::feedLaptop() {
    // The stamps run from 1000 to 1119, so a reading that follows needs a later second, such as
    // 1120.
    for (int s = 0; s < 120; ++s) {
        feedSecond(s, 1000 + static_cast<std::uint64_t>(s));
    }
    frame();
}

void OverviewFixture::feedSteady(std::uint64_t second) {
    // Wave second 0 is repeated while the stamp moves on, so time passes without a figure
    // changing.
    feedSecond(0, second);
    frame();
}

void OverviewFixture::feedSecond(int s, std::uint64_t second) {
    const std::uint64_t at = second * 1'000'000'000;
    CPULoad load;
    load.total = wave(s, 0.18f, 0.46f, 40);
    load.user = load.total * 0.7f;
    load.system = load.total * 0.3f;
    for (int core = 0; core < 8; ++core) {
        // Offsets and periods differ per core, 17 to 24 seconds, so the cores do not rise and fall
        // together. The first four match the performance cores of the topology and run higher.
        load.perCore.push_back(
            wave(s + core * 3, core < 4 ? 0.25f : 0.05f, core < 4 ? 0.92f : 0.35f, 17 + core));
    }
    give(*models.cpu, load, at);

    MemoryUsage memory;
    memory.total = 16ull << 30;
    memory.used = static_cast<std::uint64_t>(wave(s, 9.8f, 10.6f, 90) * (1ull << 30));
    memory.app = 6ull << 30;
    memory.wired = 2ull << 30;
    memory.compressed = 1200ull << 20;
    memory.swapUsed = 512ull << 20;
    memory.swapTotal = 2ull << 30;
    memory.pressure = MemoryPressure::normal;
    give(*models.memory, memory, at);

    NetworkRates rates;
    rates.receivedPerSecond = wave(s, 120e3f, 2.4e6f, 25);
    rates.sentPerSecond = wave(s, 20e3f, 310e3f, 33, 1);
    rates.interfaces = {
        {"wlp2s0", InterfaceKind::physical, true, rates.receivedPerSecond, rates.sentPerSecond}};
    give(*models.network, rates, at);

    BatteryStatus battery;
    // Falls by 0.0005 a second: 0.82 at second 0, 0.7605 at second 119.
    battery.charge = 0.82f - static_cast<float>(s) * 0.0005f;
    battery.state = BatteryState::discharging;
    battery.minutesRemaining = 312;
    battery.batteryWatts = -wave(s, 7.5f, 11.0f, 30);
    battery.cycleCount = 214;
    battery.health = 0.93f;
    give(*models.battery, battery, at);

    GPUSample gpu;
    gpu.activeResidency = wave(s, 0.04f, 0.31f, 21);
    gpu.frequencyMHz = 1100;
    give(*models.silicon.gpu, gpu, at);

    PowerSample power;
    power.cpu = wave(s, 2.1f, 6.4f, 40);
    power.gpu = wave(s, 0.2f, 1.8f, 21);
    // Reads back the two parts set above, so they must be assigned first. At second 0 it is 4.25 +
    // 1.0 + 4.2 = 9.45.
    power.system = *power.cpu + *power.gpu + 4.2;
    give(*models.silicon.power, power, at);

    SensorsSample sensors;
    sensors.temperatures = {{TemperatureGroup::cpuPerformance, 55, wave(s, 58, 71, 45), 4},
                            {TemperatureGroup::gpu, 48, wave(s, 49, 55, 45), 1},
                            {TemperatureGroup::battery, 31, 32.5, 2}};
    sensors.fans = {{0, wave(s, 1800, 2400, 60), 1200.0, 5600.0}};
    give(*models.silicon.sensors, sensors, at);
    give(*models.silicon.thermal, ThermalStatus{}, at);

    DiskSample disk;
    disk.io = DiskIORates{wave(s, 0, 48e6f, 30), wave(s, 2e5f, 9e6f, 50, 2), 120, 80, {}};
    give(*models.disk.disk, disk, at);

    ProcessSnapshot processes;
    processes.topCPU = {{2211, "firefox", 0.62f, 900ull << 20, 0},
                        {1804, "gnome-shell", 0.21f, 400ull << 20, 0},
                        {3120, "code", 0.17f, 700ull << 20, 0},
                        {988, "pipewire", 0.05f, 30ull << 20, 0}};
    // Counted in cores rather than as a share of the machine: a load of 0.32 on eight cores is
    // 2.56.
    processes.machineCPU = load.total * 8;
    processes.otherCPU = 0.3f;
    processes.processCount = 312;
    processes.coreCount = 8;
    give(*models.processes, ProcessSample{processes, std::nullopt}, at);
}

void OverviewFixture::feedUnavailable() {
    fail(*models.cpu, "CPU load is not available on this computer");
    fail(*models.memory, "Memory usage is not available on this computer");
    fail(*models.network, "Network statistics are not available on this computer");
    fail(*models.battery, "Battery information is not available on this computer");
    fail(*models.silicon.gpu, "GPU data is not available on this computer");
    fail(*models.silicon.power, "Power data is not available on this computer");
    fail(*models.silicon.sensors, "Temperature sensors are not available on this computer");
    fail(*models.disk.disk, "Disk activity is not available on this computer");
    fail(*models.silicon.thermal, "Thermal state is not available on this computer");
    frame();
}

std::unique_ptr<OverviewPage> OverviewFixture::makePage(QWidget* parent) {
    // The callback keeps a pointer to this fixture, so the page must be destroyed before it.
    return std::make_unique<OverviewPage>(
        session, configuration, [this](const std::string& text) { announcements.push_back(text); },
        parent);
}

OverviewSubject::OverviewSubject(int width, int height, Theme::Density density, bool laptop,
                                 bool allVisible, bool hasBattery, bool fed)
    : fixture_(std::make_unique<OverviewFixture>(hasBattery)) {
    ViewEnvironment environment;
    environment.density = density;
    setViewEnvironment(*this, environment);
    // Without feeding, `laptop` has no effect; the frame still runs, with no readings behind it.
    if (!fed) {
        fixture_->frame();
    } else if (laptop) {
        fixture_->feedLaptop();
    } else {
        fixture_->feedUnavailable();
    }
    if (allVisible) {
        fixture_->configuration->setVisible(DashboardModule::disk, true);
    }
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    page_ = new OverviewPage(
        fixture_->session, fixture_->configuration, [](const std::string&) {}, this);
    layout->addWidget(page_);
    resize(width, height);
    setAttribute(Qt::WA_DontShowOnScreen);
    show();
    QApplication::processEvents();
}

OverviewSubject::~OverviewSubject() {
    // The page is a child of this widget, and the QWidget destructor would delete it only after
    // fixture_ is gone. Deleting it here keeps the fixture alive until the page has finished.
    delete page_;
    fixture_.reset();
}

}  // namespace quillmere::fixtures
