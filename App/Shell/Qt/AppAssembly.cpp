/*
 * Wires the application together: the constructor hands the delegate launch steps, termination
 * steps and handlers, and builds no service itself. Launch steps create objects into members that
 * other steps dereference without a check, so they must run in an order that meets those needs,
 * such as the one they are registered in here. The shared services_ hub is filled in as the steps
 * go. Termination steps and handlers, by contrast, test their member first, so they can run when
 * its launch step never did. Closures here hold a bare this, so the assembly must outlive the
 * delegate's use of them.
 */
#include "App/Shell/Qt/AppAssembly.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QMenuBar>
#include <QUrl>

#include <algorithm>
#include <chrono>

#include "App/Desktop/DesktopServices.h"
#include "App/Desktop/DesktopWindowController.h"
#include "App/Desktop/OverviewTiles.h"
#include "App/Pages/OverviewConfiguration.h"
#include "App/Desktop/Qt/DesktopSidebar.h"
#include "App/Desktop/Qt/QtDesktopWindow.h"
#include "App/MenuBar/StatusBarController.h"
#include "App/MenuBar/StatusItemController.h"
#include "App/MenuBar/SystemMenuBarLayout.h"
#include "App/MenuBar/TrayHostProfile.h"
#include "App/MenuBar/Qt/DesktopTray.h"
#include "App/MenuBar/Qt/LinuxMenuBarEventSource.h"
#include "App/MenuBar/Qt/PanelPaletteReader.h"
#include "App/MenuBar/Qt/XfceTrayList.h"
#include "App/MenuBar/Qt/PortalDisplayOptions.h"
#include "App/MenuBar/Qt/StatusBarPopovers.h"
#include "App/MenuBar/Qt/TrayIconStatusItemHost.h"
#include "App/Pages/Qt/FileManagerReveal.h"
#include "App/Publishing/IntentContext.h"
#include "App/Publishing/LiveSnapshotService.h"
#include "App/Publishing/LiveSnapshotSource.h"
#include "App/Publishing/MetricsEndpoint.h"
#include "App/Publishing/WidgetSnapshotWriter.h"
#include "App/Publishing/Qt/IntentsService.h"
#include "App/Publishing/Qt/SystemWidgetPresence.h"
#include "App/Shell/DesktopWindowRouter.h"
#include "App/Shell/Qt/AppActivation.h"
#include "App/Shell/Qt/QtMainMenu.h"
#include "App/Shell/CommandPaletteModel.h"
#include "App/Shell/PaletteCommand.h"
#include "App/Shell/Qt/CommandPaletteView.h"
#include "App/Shell/Qt/QtFeedFetcher.h"
#include "App/Shell/Qt/QtUpdatePresenter.h"
#include "App/Shell/Qt/QtWelcomeWindow.h"
#include "App/Shell/Qt/SelfMonitorPanelController.h"
#include "App/Shell/SelfMonitorModel.h"
#include "App/Shell/UpdateController.h"
#include "App/Shell/WelcomeWindowController.h"
#include "DesignSystem/Qt/AppearanceMonitor.h"
#include "Integration/AppGroup.h"
#include "Integration/WidgetSnapshotStore.h"
#include "Widgets/WidgetPlacements.h"

#include "App/Foundation/ActivationPolicyController.h"
#include "App/Foundation/AppSettings.h"
#include "App/Foundation/Qt/IniUserDefaults.h"
#include "App/Foundation/Qt/QtMainExecutor.h"
#include "App/MenuBar/MenuBarSettings.h"
#include "App/Models/ModuleModels.h"
#include "App/Recording/HistoryController.h"
#include "App/Recording/InsightsController.h"
#include "App/Recording/InsightsFeeds.h"
#include "App/Recording/Qt/LinuxSystemEvents.h"
#include "App/Recording/Qt/SystemInsightNotifier.h"
#include "App/Shell/MainAppLoginItem.h"
#include "App/Shell/Qt/LinuxConditionsSource.h"
#include "App/Shell/Qt/WindowPages.h"
#include "App/Shell/SystemConditionsMonitor.h"
#include "Core/LogSubsystem.h"
#include "Core/MonotonicClock.h"
#include "Platform/SystemClockChanges.h"
#include "Providers/BatteryPresence.h"
#include "Store/WallClock.h"

namespace quillmere {

using Step = AppDelegate::LaunchStep;
using Stop = AppDelegate::TerminationStep;

namespace {

// The app's desktop windows, each handed to `made` (for its main menu) as
// soon as it exists.
class AppWindowFactory final : public DesktopWindowFactory {
public:
    AppWindowFactory(std::shared_ptr<UserDefaults> defaults,
                     std::function<void(QtDesktopWindow&)> made,
                     DesktopRootView::PaletteViewFactory paletteView)
        : windows_(std::move(defaults), windowPages(), std::move(paletteView)),
          made_(std::move(made)) {}

    std::unique_ptr<DesktopWindowHost> makeWindow(
        const DesktopWindowSpec& spec, std::weak_ptr<DesktopWindowEvents> events) override {
        auto window = windows_.makeWindow(spec, std::move(events));
        // The callback runs before the caller has the window: it gets a reference only, and
        // ownership passes out through the return value. A host of another type, or an empty
        // callback, skips the call and is returned all the same.
        if (auto* qtWindow = dynamic_cast<QtDesktopWindow*>(window.get()); qtWindow && made_) {
            made_(*qtWindow);
        }
        return window;
    }

private:
    QtDesktopWindowFactory windows_;
    std::function<void(QtDesktopWindow&)> made_;
};

// The desktop window as the tray's routing shows it: through the delegate,
// which opens nothing once quitting has begun.
class DelegatedWindowShowing final : public DesktopWindowShowing {
public:
    DelegatedWindowShowing(AppDelegate& delegate, std::shared_ptr<DesktopWindowShowing> window)
        : delegate_(delegate), window_(std::move(window)) {}

    void show(DesktopSection section) override { delegate_.showWindow(section); }
    // The delegate is asked only whether quitting has begun; the request itself goes straight to
    // the window, because showWindow takes a section and has no place for a process id.
    void focusProcess(std::int32_t pid) override {
        if (!delegate_.isQuitting()) {
            window_->focusProcess(pid);
        }
    }

private:
    AppDelegate& delegate_;
    std::shared_ptr<DesktopWindowShowing> window_;
};

}  // namespace

// The closures read members through this when a step runs and copy nothing here, so they can be
// registered before settings_, models_ and the rest exist.
AppAssembly::AppAssembly(std::shared_ptr<QtMainExecutor> main, AppDelegate& delegate)
    : main_(std::move(main)), delegate_(delegate) {
    fillSteps();
    fillHandlers();
}

AppAssembly::~AppAssembly() = default;

void AppAssembly::fillSteps() {
    AppDelegate& d = delegate_;

    // systemEvents_ comes first because the conditions source is built on it. The updater,
    // history, insights, widget writer and status bar steps use the same object, so they must run
    // after this one.
    d.setLaunchStep(Step::conditionsMonitor, [this](AppDelegate::Launch&) {
        // Sleep and Low Power Mode are watched once, for the conditions, the
        // history and the insights alike.
        systemEvents_ = std::make_shared<LinuxSystemEvents>(QDBusConnection::systemBus());
        conditionsSource_ = std::make_shared<LinuxConditionsSource>(
            QDBusConnection::systemBus(), QDBusConnection::sessionBus(), systemEvents_);
        conditionsMonitor_ =
            SystemConditionsMonitor::make(delegate_.scheduler(), conditionsSource_, main_);
    });
    d.setLaunchStep(Step::selfMonitor, [this](AppDelegate::Launch&) {
        // Samples nothing until its panel shows.
        selfMonitor_ = std::make_unique<SelfMonitorPanelController>(
            SelfMonitorModel::make(delegate_.scheduler(), main_));
    });
    // The answer travels in the Launch record, not in a member. Menu-bar settings, history,
    // insights, snapshots, the desktop window, the status bar and the main menu read it from
    // there, and a single probe keeps them in agreement; it has to run before them.
    d.setLaunchStep(Step::batteryProbe, [](AppDelegate::Launch& launch) {
        launch.hasBattery = BatteryPresence::isPresent();
    });
    d.setLaunchStep(Step::moduleModels, [this](AppDelegate::Launch&) {
        models_ = std::make_shared<ModuleModels>(delegate_.scheduler(), main_);
    });
    d.setLaunchStep(Step::appSettings, [this](AppDelegate::Launch&) {
        settings_ = std::make_shared<AppSettings>(IniUserDefaults::openStandard());
    });
    d.setLaunchStep(Step::menuBarSettings, [this](AppDelegate::Launch& launch) {
        // Uses the store that settings_ opened, so both classes work on one set of defaults. The
        // appSettings step must have run, or settings_ would be null here.
        menuBarSettings_ = std::make_shared<MenuBarSettings>(settings_->defaults(), launch.hasBattery);
    });
    d.setLaunchStep(Step::activationPolicy, [this](AppDelegate::Launch&) {
        policy_ = std::make_shared<ActivationPolicyController>(
            std::make_shared<LinuxPolicyApplier>(), Logger(LogSubsystem::app, "lifecycle"),
            settings_->showInDock());
        policy_->apply();
    });
    d.setLaunchStep(Step::loginItem, [this](AppDelegate::Launch&) {
        loginItem_ = std::make_shared<MainAppLoginItem>(
            Logger(LogSubsystem::app, "login-item"), MainAppLoginItem::Places::standard(),
            [](const std::filesystem::path& folder) {
                QDesktopServices::openUrl(
                    QUrl::fromLocalFile(QString::fromStdString(folder.string())));
            });
    });
    d.setLaunchStep(Step::desktopServices, [this](AppDelegate::Launch&) {
        // Every window and popover follows the desktop's light or dark
        // preference from here on.
        appearance_ = std::make_unique<AppearanceMonitor>(
            QDBusConnection::sessionBus(), AppearanceMonitor::schemeOf(QApplication::palette()),
            [this](const Appearance& appearance) {
                // The symbols of the items' menus follow the app's palette.
                if (tray_) {
                    // The monitor starts before the statusBar step makes the tray, hence the null
                    // test: a change of scheme reported earlier has no item menus to recolour.
                    tray_->setDarkAppearance(appearance.isDark());
                }
            });
        appearance_->start();
        // The hub starts with only the four objects passed here. The updater, history, insights,
        // endpoint, statusBar and welcome steps each add their part later, so code that reads the
        // hub during launch can still find those fields unset.
        services_ = std::make_shared<DesktopServices>(settings_, menuBarSettings_, policy_,
                                                      loginItem_);
        // Reduce motion, for the window and the tray alike.
        displayOptions_ = std::make_shared<PortalDisplayOptions>(QDBusConnection::sessionBus());
        displayOptions_->start();
        services_->displayOptions = displayOptions_;
        services_->showFile = showInFileManager;
        // Each opening of the palette gets a fresh catalog and model; the
        // process search goes to the session that opened it.
        services_->makePalette = [defaults = settings_->defaults()](
                                     DesktopSession& session,
                                     bool includeDebug) -> std::shared_ptr<DesktopPalette> {
            // The search callback holds the session weakly, so the palette's model does not keep a
            // closed session alive; text that arrives after the session is gone is ignored.
            std::weak_ptr<DesktopSession> weak = session.weak_from_this();
            return CommandPaletteModel::make(PaletteCommand::catalog(session, includeDebug),
                                             defaults, [weak](const std::string& text) {
                                                 if (const auto live = weak.lock()) {
                                                     live->findProcess(text);
                                                 }
                                             });
        };
        services_->showSelfMonitor = [this] { delegate_.showSelfMonitor(); };
    });
    d.setLaunchStep(Step::updater, [this](AppDelegate::Launch&) {
        // Only a build that carries a feed address and its key has an updater.
        if (!UpdateConfiguration::fromBuild()) {
            // updates_ stays null and the rest follows from that: the hub is given no updater, the
            // main menu gets no update item and canCheckForUpdates answers false.
            return;
        }
        // One presenter serves both closures below: the engine receives it as a dependency and the
        // activation callback calls activateApp on it, so each closure shares in its ownership.
        auto presenter = std::make_shared<QtUpdatePresenter>();
        updates_ = UpdateController::make(
            [this, presenter](std::weak_ptr<SignedFeedUpdater::Delegate> delegate) {
                SignedFeedUpdater::Dependencies engine;
                engine.info = UpdateConfiguration::buildInfoDictionary();
                engine.currentVersion = std::string(UpdateConfiguration::buildAppVersion());
                // Reads engine.currentVersion, so the line above must come first; otherwise the
                // fetcher would be given an empty version.
                engine.fetcher = std::make_shared<QtFeedFetcher>(engine.currentVersion);
                engine.presenter = presenter;
                engine.main = main_;
                engine.defaults = settings_->defaults();
                engine.now = [] { return SystemWallClock().now(); };
                return SignedFeedUpdater::make(std::move(engine), std::move(delegate));
            },
            [presenter] { presenter->activateApp(); });
        services_->updates = updates_;
        // Both observers below get a copy of this closure. It hands the work to the main executor
        // instead of calling reschedule directly, whichever source fires, and the weak pointer
        // means that neither an observer nor a queued task keeps the controller alive.
        auto rearm = [main = main_, updates = std::weak_ptr<UpdateController>(updates_)] {
            main->post([updates] {
                if (auto live = updates.lock()) {
                    live->reschedule();
                }
            });
        };
        SystemEvents::Handlers wake;
        wake.didWake = rearm;
        // Both observations are kept in members, because dropping the returned objects at the end
        // of this step would end the observing.
        updatesWake_ = std::shared_ptr<SystemEvents::Observation>(systemEvents_->observe(wake));
        updatesClock_ = std::shared_ptr<SystemClockChanges::Observation>(
            SystemClockChanges::system()->observe(rearm));
    });
    d.setLaunchStep(Step::history, [this](AppDelegate::Launch& launch) {
        history_ = HistoryController::live(settings_, delegate_.scheduler(), main_,
                                           launch.hasBattery, systemEvents_);
        // Set before the branch, so the controller can be reached through the hub even when
        // history is off and recording does not start here.
        services_->history = history_;
        if (settings_->historyEnabled()) {
            history_->start();
        } else {
            // Nothing watches the setting: a settings surface that turns it
            // on starts the controller itself.
            history_->enqueueUpkeep();
            // The History page says why a metric has no readings here also
            // before anything was recorded.
            history_->readAvailability();
        }
    });
    d.setLaunchStep(Step::insights, [this](AppDelegate::Launch& launch) {
        notifier_ = std::make_shared<SystemInsightNotifier>(QDBusConnection::sessionBus());
        InsightsController::Environment environment;
        environment.main = main_;
        environment.monotonic = [] { return MonotonicClock::now(); };
        environment.currentDate = [] { return SystemWallClock().now(); };
        environment.recorder = InsightsController::recorderOf(history_);
        environment.systemEvents = systemEvents_;
        // The feeds are built from models_ and the recorder from history_, so both of those steps
        // must come first. hasBattery goes to the feeds and to the controller alike, from the one
        // probe, so the two cannot disagree.
        insights_ = InsightsController::make(InsightsFeeds::from(*models_, launch.hasBattery),
                                             settings_, launch.hasBattery, notifier_,
                                             std::move(environment));
        services_->insights = insights_;
        // Started only after the hub has it, so anything that the start sets off can already find
        // the controller there.
        insights_->start();
    });
    d.setLaunchStep(Step::snapshots, [this](AppDelegate::Launch& launch) {
        // Takes insights_ as it is now, so this step must follow the insights step; run earlier,
        // it would pass a null controller.
        snapshots_ = LiveSnapshotService::create(*models_, insights_, launch.hasBattery, main_);
    });
    d.setLaunchStep(Step::endpoint, [this](AppDelegate::Launch&) {
        endpoint_ = MetricsEndpoint::create(snapshots_, settings_, main_);
        // The endpoint is created and put in the hub even when the setting is off, so code that
        // holds the hub can still reach it; only the start depends on endpointEnabled.
        services_->endpoint = endpoint_;
        if (settings_->endpointEnabled()) {
            endpoint_->start();
        }
    });
    d.setLaunchStep(Step::widgetWriter, [this](AppDelegate::Launch&) {
        const auto folder = AppGroup::containerDirectory();
        // Stays empty when the app group has no container directory; the presence object is then
        // made without a placement file, and the step goes on.
        std::optional<WidgetPlacementFile> placements;
        if (folder) {
            placements.emplace(*folder);
        }
        // Kept as a local because two places need it: writer.clock and the history seed each take
        // a copy.
        auto clock = [] { return SystemWallClock().now(); };
        WidgetSnapshotWriter::Dependencies writer;
        writer.snapshots = std::make_shared<LiveSnapshotSource>(snapshots_);
        writer.store = WidgetSnapshotStore::shared();
        writer.presence = std::make_shared<SystemWidgetPresence>(
            std::move(placements), QDBusConnection::sessionBus(), main_);
        writer.clock = clock;
        writer.seed = WidgetSnapshotWriter::historySeed(history_, settings_, clock, main_);
        // The palette is looked up at each call, so a change of the setting shows the next time
        // the writer asks. The weak capture keeps the writer from extending the life of the
        // settings; once they are gone the answer is nullopt.
        writer.palette = [settings = std::weak_ptr<AppSettings>(settings_)]()
            -> std::optional<std::string> {
            if (const auto live = settings.lock()) {
                return std::string(Theme::rawValue(live->chartPalette()));
            }
            return std::nullopt;
        };
        writer.main = main_;
        writer.systemEvents = systemEvents_;
        // A widget placed while the app runs is found at the next activation
        // (a click on any widget activates the app), not an hour later.
        activation_ = std::make_shared<AppActivation>();
        // The capture copies the shared pointer at this point, so activation_ must already be set;
        // a null copy would be dereferenced at the first observe. Requests to activate reach the
        // same object through AppAssembly::activated.
        writer.observeActivation = [activation = activation_](std::function<void()> handler) {
            return activation->observe(std::move(handler));
        };
        widgetWriter_ = WidgetSnapshotWriter::make(std::move(writer));
        widgetWriter_->start();
    });
    d.setLaunchStep(Step::desktopWindow, [this](AppDelegate::Launch& launch) {
        overview_ = std::make_shared<OverviewConfiguration>(settings_->defaults(), launch.hasBattery);
        auto factory = std::make_shared<AppWindowFactory>(
            settings_->defaults(), [this](QtDesktopWindow& window) { installMainMenu(window); },
            CommandPaletteView::factory(main_));
        // The window controller shares the hub while it still lacks the menu-bar controller; the
        // statusBar step adds that later to the same object.
        desktop_ = DesktopWindowController::create(services_, overview_, *models_,
                                                   launch.hasBattery, settings_->defaults(),
                                                   main_, std::move(factory));
        // The notifier has existed since the insights step, but its open action is set only here,
        // once there is a desktop window to show.
        notifier_->onOpen = [this] { delegate_.showWindow(DesktopSection::insights); };
    });
    d.setLaunchStep(Step::intents, [this](AppDelegate::Launch&) {
        auto context = std::make_shared<IntentContext>();
        context->snapshots = std::make_shared<LiveSnapshotSource>(snapshots_);
        context->insights = IntentContext::Insights::of(insights_);
        context->show = [this](DesktopSection section) { delegate_.showWindow(section); };
        // Published before the service registers, so a call that arrives as soon as the bus knows
        // the service already finds the context.
        IntentContext::publish(std::move(context));
        intents_ = std::make_unique<IntentsService>(main_);
        // A failed registration does not stop the launch: it is logged as a warning and the
        // following steps run as usual.
        if (!intents_->registerOn(QDBusConnection::sessionBus())) {
            Logger(LogSubsystem::app, "intents").warning("Intents are not on the session bus");
        }
    });
    d.setLaunchStep(Step::router, [this](AppDelegate::Launch&) {
        // desktop_ must exist by now. Wrapping it, instead of handing it to the router directly,
        // makes the tray's requests pass the delegate's quitting check.
        router_ = std::make_shared<DesktopWindowRouter>(std::make_shared<DelegatedWindowShowing>(
            delegate_, DesktopWindowShowing::of(desktop_)));
    });
    d.setLaunchStep(Step::statusBar, [this](AppDelegate::Launch& launch) {
        // The tray the items, their menus and the popovers serve: the one of
        // the session at launch, then whichever panel takes the watcher over.
        const SessionDescription desktopSession =
            readDesktopSession(QDBusConnection::sessionBus());
        // The host is kept in a shared object, not as a plain value, because the tray and the
        // popovers receive the same CurrentTrayHost and can see a later change through it.
        currentTrayHost_ = std::make_shared<CurrentTrayHost>(desktopSession.trayHost());
        // The items are drawn for the panel they stand on, whatever the
        // app's own look; a panel that takes the tray over is read anew.
        const auto readPanel = [this](TrayHost host) {
            // Replaces the reader of the previous panel. The first reader is made before tray_, so
            // its callback may find no tray; that ink is not lost, because makeDesktopTray is
            // given the reader's background directly.
            panelPalette_ = std::make_unique<PanelPaletteReader>(
                host, [this](const PanelBackground& background) {
                    if (tray_) {
                        tray_->setPanelInk(panelInkFor(background));
                    }
                });
        };
        // Some trays say how large their cells are (xfce4-panel).
        const auto readTrayCell = [this](TrayHost host) {
            // Dropped first, so that moving from a host that tells its cell side to one that does
            // not leaves trayCell_ null. The observer below then passes nullopt to the tray in
            // place of the old side.
            trayCell_.reset();
            if (trayHostProfile(host).tellsCellSide) {
                trayCell_ = std::make_unique<XfceTrayCellReader>(
                    QDBusConnection::sessionBus().name(), [this](std::optional<int> side) {
                        if (tray_) {
                            tray_->setTrayCellSide(side);
                        }
                    });
            }
        };
        // The panel reader must exist before makeDesktopTray is called: the tray takes its first
        // ink from panelPalette_, which would otherwise be null.
        readPanel(currentTrayHost_->get());
        readTrayCell(currentTrayHost_->get());
        tray_ = makeDesktopTray(desktopSession, panelInkFor(panelPalette_->background()),
                                currentTrayHost_, launch.trayFound);
        panelFollowsTray_ = currentTrayHost_->observe(WeakObserver{
            followingTrayHost_,
            [this, readPanel, readTrayCell, read = currentTrayHost_->get()]() mutable {
                // The captured read is the host last acted on, and it lives on between calls
                // because the closure is mutable. A notice that leaves the host unchanged returns
                // here. A real change stores the new host, so a second notice for the same one
                // does nothing.
                if (currentTrayHost_->get() == read) {
                    return;
                }
                read = currentTrayHost_->get();
                readPanel(read);
                readTrayCell(read);
                // Does not wait for the new readers' callbacks: what they know now is pushed to
                // the tray at once. tray_ needs no test here, since it was made before this
                // observer was registered.
                tray_->setPanelInk(panelInkFor(panelPalette_->background()));
                tray_->setTrayCellSide(trayCell_ ? trayCell_->side() : std::nullopt);
            }});
        // Only the XEmbed tray says where its items are.
        const bool trayGivesGeometry = dynamic_cast<TrayIconStatusBarHost*>(tray_.get()) != nullptr;
        // A session source of the menu bar's own, without sleep: its
        // "displays asleep" is then the screen saver alone, and sleep comes
        // from the shared system events.
        menuBarEvents_ = std::make_shared<LinuxMenuBarEventSource>(
            std::make_shared<LinuxConditionsSource>(QDBusConnection::systemBus(),
                                                    QDBusConnection::sessionBus(), nullptr),
            systemEvents_);
        auto session = [monitor = std::weak_ptr<SystemConditionsMonitor>(conditionsMonitor_)] {
            SessionReading reading;
            if (const auto live = monitor.lock()) {
                const SystemConditions& conditions = live->conditions();
                reading.screenIsLocked = conditions.screenLocked;
                reading.onConsole = conditions.sessionActive;
                // The monitor has a single flag for the displays, so that flag fills
                // displaysAsleep by itself. If the monitor is gone, the reading keeps its default
                // values throughout.
                reading.displaysAsleep = {conditions.displayAsleep};
            }
            return reading;
        };
        // Designated initializers have to follow the order in which Dependencies declares its
        // members, so a new entry goes in its declared place and not simply at the end. The values
        // come from many earlier steps; models_ in particular is dereferenced here and must not be
        // null.
        StatusBarController::Dependencies bar{
            .statusBar = tray_,
            .models = *models_,
            .settings = menuBarSettings_,
            .router = router_,
            .hasBattery = launch.hasBattery,
            .palette =
                [settings = std::weak_ptr<AppSettings>(settings_)] {
                    // With the settings gone this falls back to a value-initialized palette,
                    // because the return type has no way to say that there is none.
                    const auto live = settings.lock();
                    return live ? live->chartPalette() : Theme::ChartPalette{};
                },
            .layout = std::make_shared<SystemMenuBarLayout>(std::move(session), trayGivesGeometry),
            .clippingTiming = ClippingTiming{std::chrono::milliseconds(500), std::chrono::seconds(2)},
            .autosave = true,
            .main = main_,
            .popovers = statusBarPopovers(*models_, currentTrayHost_),
            .events = menuBarEvents_,
            .displayOptions = displayOptions_,
        };
        statusBar_ = StatusBarController::create(std::move(bar));
        // The insights, the updater, which may be null, and the two callbacks are assigned between
        // create and start, so the controller has them by the time it starts working.
        statusBar_->insights = insights_;
        statusBar_->updates = updates_;
        statusBar_->onShowSelfMonitor = [this] { delegate_.showSelfMonitor(); };
        statusBar_->onQuit = [] { QCoreApplication::quit(); };
        services_->menuBar = statusBar_;
        statusBar_->start();
    });
    d.setLaunchStep(Step::mainMenu, [this](AppDelegate::Launch& launch) {
        // No update item without an updater: a menu item that does nothing
        // is worse than none.
        mainMenu_ = makeMainMenu(
            MainMenuActions{"showSettings:", "showSection:", "showCommandPalette:",
                            std::string("showWelcome:"),
                            updates_ ? std::optional<std::string>("checkForUpdates:")
                                     : std::nullopt},
            launch.hasBattery);
        // A window made before the menu existed gets it now; later ones get
        // it from the factory as they are made.
        if (desktop_) {
            // window() can be null when no window has been made; the cast then yields null too and
            // nothing is installed.
            if (auto* window = dynamic_cast<QtDesktopWindow*>(desktop_->window())) {
                installMainMenu(*window);
            }
        }
    });
    d.setLaunchStep(Step::welcome, [this](AppDelegate::Launch& launch) {
        WelcomeWindowController::Dependencies welcome;
        welcome.services = services_;
        welcome.clippedItems = [bar = std::weak_ptr<StatusBarController>(statusBar_)] {
            const auto live = bar.lock();
            // Counted when asked, so the number follows the status bar as it changes; once the bar
            // is gone the answer is 0.
            return live ? static_cast<int>(live->clippedItems().size()) : 0;
        };
        welcome.openOverview = [this] { delegate_.showWindow(DesktopSection::overview); };
        welcome.main = main_;
        welcome.makeWindow = QtWelcomeWindow::factory();
        welcome_ = WelcomeWindowController::create(std::move(welcome));
        services_->showWelcome = [this] { delegate_.showWelcome(); };
        // Comes last, after welcome_ and services_->showWelcome are set, so a window that opens
        // here finds both the handler and the hub's entry in working order.
        welcome_->showIfNeeded(launch.launchedAsLoginItem);
    });

    // The null tests in these steps matter when the app quits before the launch step that fills
    // the member has run. Steps are registered by name; the delegate decides when each one runs.
    d.setTerminationStep(Stop::endpoint, [this] {
        if (endpoint_) {
            endpoint_->stopAtQuit();
        }
    });
    d.setTerminationStep(Stop::widgetWriter, [this] {
        if (widgetWriter_) {
            widgetWriter_->stop();
        }
    });
    d.setTerminationStep(Stop::snapshots, [this] {
        // An intent asked from here on finds no app to answer it: it leases
        // nothing while the app leaves.
        IntentContext::publish(nullptr);
        if (snapshots_) {
            snapshots_->stop();
        }
    });
    d.setTerminationStep(Stop::insights, [this] {
        if (insights_) {
            insights_->stop();
        }
    });
    d.setTerminationStep(Stop::history, [this] {
        if (history_) {
            // Called whether or not recording was ever started, since the history step creates
            // history_ even with the setting off.
            history_->flushAtQuit();
        }
    });
    d.setTerminationStep(Stop::selfMonitor, [this] {
        if (selfMonitor_) {
            selfMonitor_->close();
        }
    });
    d.setTerminationStep(Stop::welcome, [this] {
        if (welcome_) {
            welcome_->close();
        }
    });
    d.setTerminationStep(Stop::desktopWindow, [this] {
        // As if the user closed it: the frame is saved and the session ends.
        if (desktop_ && desktop_->window() != nullptr && desktop_->window()->isShown()) {
            if (auto* window = dynamic_cast<QtDesktopWindow*>(desktop_->window())) {
                // QWidget::close sends the window a close event, as the title bar's button does,
                // so its own closing code runs. A window that was never made or is not shown is
                // passed over.
                window->close();
            }
        }
    });
    d.setTerminationStep(Stop::statusBar, [this] {
        if (statusBar_) {
            // Has to come before finishLeaving: stopping may still change the items, and the tray
            // can answer only for changes already made.
            statusBar_->stop();
        }
        // The tray may still read an item's last change: answered before
        // the app goes.
        if (tray_) {
            tray_->finishLeaving();
        }
    });
    d.setTerminationStep(Stop::conditionsMonitor, [this] {
        if (conditionsMonitor_) {
            conditionsMonitor_->stop();
        }
    });
}

void AppAssembly::activated() {
    if (activation_) {
        // Before the widgetWriter step there is no activation_, and a request that arrives then is
        // dropped. Afterwards this runs the handlers registered through observe, among them any
        // that the widget writer added.
        activation_->activated();
    }
}

void AppAssembly::fillHandlers() {
    // The handlers are filled in place in the delegate's own structure, as soon as the assembly is
    // constructed. Each looks its member up when called, so the same closure does nothing early in
    // the launch and works once the member exists.
    AppDelegate::Handlers& handlers = delegate_.handlers();
    handlers.showSection = [this](DesktopSection section) {
        if (desktop_) {
            desktop_->show(section);
        }
    };
    handlers.quittingBegan = [this] {
        if (desktop_) {
            // Quiets things without taking them down: sampling ends and the status bar learns that
            // quitting has begun, while closing the window and stopping the bar are left to their
            // termination steps.
            desktop_->stopSampling();
        }
        if (statusBar_) {
            statusBar_->beginQuitting();
        }
    };
    handlers.toggleCommandPalette = [this](bool withDebugCommands) {
        if (desktop_) {
            desktop_->togglePalette(withDebugCommands);
        }
    };
    handlers.showWelcome = [this] {
        if (welcome_) {
            welcome_->show();
        }
    };
    handlers.showWindow = [this] {
        if (desktop_) {
            desktop_->show();
        }
    };
    handlers.checkForUpdates = [this] {
        if (updates_) {
            updates_->checkForUpdates();
        }
    };
    // A null updates_ answers false, so a build without an updater reports the check as
    // unavailable.
    handlers.canCheckForUpdates = [this] { return updates_ && updates_->canCheckForUpdates(); };
    handlers.closePopovers = [this] {
        if (statusBar_) {
            statusBar_->closePopovers();
        }
    };
    handlers.hasVisibleItem = [this] { return statusBar_ && statusBar_->hasVisibleItem(); };
    handlers.showSelfMonitor = [this] {
        if (selfMonitor_) {
            selfMonitor_->show();
        }
    };
    // As an item's sampling asks it: visible, and taken in by a tray that
    // shows it.
    handlers.trayShowsItems = [this] {
        if (!statusBar_) {
            return false;
        }
        const auto shown = [](const std::shared_ptr<StatusItemController>& item) {
            // A null item counts as not shown. An item must pass both tests: one whose isVisible
            // is true while isShown is still false does not count.
            return item && item->statusItem().isVisible() && item->statusItem().isShown();
        };
        // The compact item is tried first, and one success is enough. With no compact item and two
        // entries, one shown and one not, the answer is true; with no entries either, it is false.
        return shown(statusBar_->compactItem()) ||
               std::any_of(statusBar_->items().begin(), statusBar_->items().end(),
                           [&](const auto& entry) { return shown(entry.second); });
    };
    handlers.restoreDefaultItems = [this] {
        if (statusBar_) {
            statusBar_->restoreDefaultItems();
        }
    };
}

void AppAssembly::installMainMenu(QtDesktopWindow& made) {
    // Reached both from the window factory and from the mainMenu step. Before the menu is built
    // there is nothing to install, and the window filled last is not filled again, which could put
    // the menus in its bar twice.
    if (!mainMenu_ || mainMenuWindow_ == &made) {
        return;
    }
    mainMenuWindow_ = &made;
    QtDesktopWindow* window = &made;
    // The closures below capture the delegate and the window as plain pointers and not the
    // assembly, so the delegate must outlive the window whose menu uses them.
    AppDelegate* delegate = &delegate_;
    QtMainMenu::fill(
        *window->menuBar(), *window, *mainMenu_,
        [delegate, window](const std::string& action, const QVariant& data) {
            if (action == "showSettings:") {
                delegate->showSettings();
            } else if (action == "showSection:") {
                // Only a QString names a section. An item without data carries an invalid
                // QVariant, whose type is not QString, so it gives nullopt and leaves the choice
                // to the delegate.
                delegate->showSection(data.typeId() == QMetaType::QString
                                          ? std::optional<std::string>(data.toString().toStdString())
                                          : std::nullopt);
            } else if (action == "showCommandPalette:") {
                // Alt as the key or click that chose it had it, not as the
                // keyboard has it now: on a busy machine the keys of
                // Ctrl+Alt+K are up again before the app reads the chord.
                delegate->showCommandPalette(
                    QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier));
            } else if (action == "showWelcome:") {
                delegate->showWelcome();
            } else if (action == "checkForUpdates:") {
                delegate->checkForUpdates();
            } else if (action == "toggleSidebar:") {
                // The window outlives its menu bar, which it owns.
                if (DesktopRootView* root = window->rootView()) {
                    // isVisible is also false while a parent widget is hidden, so the toggle goes
                    // by what is on screen: in a hidden window it asks for the sidebar to be
                    // shown.
                    root->sidebar()->setVisible(!root->sidebar()->isVisible());
                }
            } else {
                // Names that match no branch above end up here, so a new action of the app's own
                // needs its branch before this one.
                QtMainMenu::performStandardAction(action);
            }
        },
        [delegate](const std::string& action) { return delegate->validateMenuItem(action); });
}

}  // namespace quillmere
