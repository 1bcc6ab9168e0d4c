/*
 * Builds the palette's list of commands from the present state of the session and its services.
 * catalog calls one builder per group and joins the results in a fixed order; a builder whose
 * service is absent leaves its commands out. Titles, check marks and disabled reasons are a
 * snapshot, so the list must be built again to show later changes. Actions run later: they hold
 * what they need by weak or shared pointer, and switches carry the state to set, worked out when
 * the command was built.
 */
#include "App/Shell/PaletteCommand.h"

#include <algorithm>

#include "App/Desktop/DesktopServices.h"
#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/HistoryRange.h"
#include "App/Foundation/AppSettings.h"
#include "App/Foundation/UpdateChecking.h"
#include "App/MenuBar/MenuBarControlling.h"
#include "App/MenuBar/MenuBarSettings.h"
#include "App/Pages/OverviewConfiguration.h"
#include "App/Publishing/MetricsEndpoint.h"
#include "App/Recording/HistoryController.h"
#include "App/Recording/InsightsController.h"

namespace quillmere {

namespace {

using Category = PaletteCommand::Category;
using Action = PaletteCommand::Action;

// The raw name and the displayed title of one category.
struct CategoryRow {
    std::string_view raw;
    std::string_view title;
};

// Indexed by the enumerator's value, so the rows must follow the order of Category. Adding or
// moving an enumerator means changing the table with it.
constexpr std::array<CategoryRow, 10> categoryRows{{
    {"page", "Page"},
    {"history", "History"},
    {"menuBar", "Panel"},
    {"insights", "Insights"},
    {"integration", "Integration"},
    {"appearance", "Appearance"},
    {"app", "App"},
    {"overview", "Overview"},
    {"processes", "Processes"},
    {"debug", "Debug"},
}};

// Shared by the item and style commands, so both give the same explanation.
constexpr std::string_view compactReason = "The compact item is on";

// Fills the parts a command is given at creation. Shortcut, check mark and disabled reason keep
// their defaults unless the caller sets them afterwards.
PaletteCommand command(std::string id, std::string title, Category category, std::string symbol,
                       std::vector<std::string> keywords, Action action) {
    PaletteCommand made;
    made.id = std::move(id);
    made.title = std::move(title);
    made.category = category;
    made.symbol = std::move(symbol);
    made.keywords = std::move(keywords);
    made.action = std::move(action);
    return made;
}

// Makes an owning string, which can be joined with + and outlives the view.
std::string text(std::string_view view) {
    return std::string(view);
}

// The item and style commands of one menu-bar module.
void appendModuleCommands(std::vector<PaletteCommand>& out, MenuBarModule module,
                          const MenuBarSettings& settings,
                          const std::weak_ptr<MenuBarControlling>& menuBar) {
    const bool compact = settings.compactEnabled();
    const auto enabledEntry = settings.enabled().find(module);
    // A module with no stored entry counts as off.
    const bool itemOn = enabledEntry != settings.enabled().end() && enabledEntry->second;
    const std::string moduleTitle = text(title(module));
    const std::string moduleRaw = text(rawValue(module));

    // The target is fixed when the command is built. With the item on, the title says "Hide" and
    // target is false, so running the same command twice still leaves it off instead of toggling
    // it back.
    PaletteCommand item = command("menuBar.item." + moduleRaw,
                                  (itemOn ? "Hide " : "Show ") + moduleTitle + " in Panel",
                                  Category::menuBar, text(symbol(module)), {"status item"},
                                  Action::perform([menuBar, module, target = !itemOn] {
                                      if (auto live = menuBar.lock()) {
                                          live->setEnabled(target, module);
                                      }
                                  }));
    // While the compact item is on, the command stays in the list with a reason instead of
    // vanishing.
    if (compact) {
        item.disabledReason = text(compactReason);
    }
    out.push_back(std::move(item));

    const auto styleEntry = settings.styles().find(module);
    // Without a stored style the module's default is the one that gets the check mark.
    const ItemStyle current =
        styleEntry != settings.styles().end() ? styleEntry->second : defaultStyle(module);
    for (ItemStyle style : supportedStyles(module)) {
        PaletteCommand row = command("menuBar.style." + moduleRaw + "." + text(rawValue(style)),
                                     moduleTitle + " Style: " + text(title(style)),
                                     Category::menuBar, text(symbol(module)), {"status item"},
                                     Action::perform([menuBar, module, style] {
                                         if (auto live = menuBar.lock()) {
                                             live->setStyle(style, module);
                                         }
                                     }));
        row.isChecked = style == current;
        // The compact reason comes first: with compact on and the item off, the row names the
        // compact item, as showing the module would not be possible from here either.
        if (compact) {
            row.disabledReason = text(compactReason);
        } else if (!itemOn) {
            row.disabledReason = moduleTitle + " is not in the panel";
        }
        out.push_back(std::move(row));
    }
}

}  // namespace

std::string_view rawValue(PaletteCommand::Category category) {
    // at throws std::out_of_range for a value beyond the table rather than reading past it.
    return categoryRows.at(static_cast<std::size_t>(category)).raw;
}

std::string_view title(PaletteCommand::Category category) {
    return categoryRows.at(static_cast<std::size_t>(category)).title;
}

// The session must have its services set, since they are dereferenced without a check.
std::vector<PaletteCommand> PaletteCommand::catalog(DesktopSession& session, bool includeDebug) {
    const DesktopServices& services = *session.services();
    std::vector<PaletteCommand> all;
    // Each group arrives as its own vector and its commands are moved, not copied, into the list.
    const auto append = [&all](std::vector<PaletteCommand> group) {
        std::move(group.begin(), group.end(), std::back_inserter(all));
    };
    append(pageCommands(session));
    append(historyCommands(session));
    append(menuBarCommands(services));
    append(insightsCommands(services));
    append(integrationCommands(services));
    append(appearanceCommands(services.appSettings));
    append(appCommands(services));
    // Yields null when the session has no overview or one of another type; overviewCommands then
    // returns an empty list.
    append(overviewCommands(std::dynamic_pointer_cast<OverviewConfiguration>(session.overview())));
    all.push_back(findProcessCommand());
    // Both are needed: the caller's wish for debug commands and a function that shows the monitor.
    if (includeDebug && services.showSelfMonitor) {
        all.push_back(command("debug.selfMonitor", "Show Self-Monitor", Category::debug,
                              "gauge.with.dots.needle.33percent", {"wakeups", "quillmere"},
                              Action::perform(services.showSelfMonitor)));
    }
    return all;
}

PaletteCommand PaletteCommand::pageCommand(DesktopSection section, DesktopSession& session) {
    // The session must be owned by a shared_ptr; otherwise this pointer is empty and the action
    // does nothing. Holding it weakly keeps a list of commands from prolonging the session's life.
    std::weak_ptr<DesktopSession> weak = session.weak_from_this();
    // symbol is qualified because the member of the same name would hide the free function here.
    PaletteCommand made = command("page." + text(rawValue(section)),
                                  text(displayTitle(section, session.hasBattery())), Category::page,
                                  text(quillmere::symbol(section)), {"go to", "open"},
                                  Action::perform([weak, section] {
                                      if (auto live = weak.lock()) {
                                          live->setSelection(section);
                                      }
                                  }));
    const auto& shortcuts = shortcutSections();
    if (const auto found = std::find(shortcuts.begin(), shortcuts.end(), section);
        found != shortcuts.end()) {
        // The position is counted from one, so the third shortcut section gets "Ctrl+3". Sections
        // outside the list keep no shortcut.
        made.shortcut = "Ctrl+" + std::to_string(found - shortcuts.begin() + 1);
    }
    made.isChecked = session.selection() == section;
    return made;
}

std::vector<PaletteCommand> PaletteCommand::pageCommands(DesktopSession& session) {
    std::vector<PaletteCommand> out;
    // Commands follow the sidebar, group by group.
    for (const SidebarGroup& group : sidebarGroups()) {
        for (DesktopSection section : group.sections) {
            out.push_back(pageCommand(section, session));
        }
    }
    return out;
}

std::vector<PaletteCommand> PaletteCommand::historyCommands(DesktopSession& session) {
    std::vector<PaletteCommand> out;
    std::weak_ptr<DesktopSession> weak = session.weak_from_this();
    // The range commands depend on the session's own history, while recording and deleting below
    // depend on the services, so either part can appear without the other.
    if (session.history) {
        for (HistoryRange range : allHistoryRanges) {
            PaletteCommand made =
                command("history.range." + text(rawValue(range)),
                        "Show Last " + text(quillmere::title(range)), Category::history,
                        "clock.arrow.circlepath", {"range"}, Action::perform([weak, range] {
                            if (auto live = weak.lock()) {
                                live->showHistoryRange(range);
                            }
                        }));
            made.isChecked = session.history->range() == range;
            out.push_back(std::move(made));
        }
    }
    const std::shared_ptr<HistoryController>& history = session.services()->history;
    const std::shared_ptr<AppSettings>& settings = session.services()->appSettings;
    // The range commands gathered so far are still returned.
    if (!history || !settings) {
        return out;
    }
    const bool recording = settings->historyEnabled();
    out.push_back(
        command("history.recording", recording ? "Stop Recording History" : "Record History",
                Category::history, recording ? "stop.circle" : "record.circle",
                {"start", "turn on", "turn off"},
                // Writes the setting, then starts, or stops with a paused event and
                // queues the upkeep; nothing when the setting already is the target.
                Action::perform([history, target = !recording] { history->setEnabled(target); })));

    // Deletes nothing by itself: it goes to the settings page and raises the request for
    // confirmation there.
    PaletteCommand erase = command("history.delete", "Delete History…", Category::history, "trash",
                                   {"erase", "clear", "remove"}, Action::perform([weak] {
                                       if (auto live = weak.lock()) {
                                           live->setSelection(DesktopSection::settings);
                                           // A request already raised is left as it is.
                                           if (!live->confirmsHistoryDelete()) {
                                               live->setConfirmsHistoryDelete(true);
                                           }
                                       }
                                   }));
    // The size is read while building, so the reason reflects what was stored at that moment.
    if (history->location().totalSize() <= 0) {
        erase.disabledReason = "Nothing recorded";
    }
    out.push_back(std::move(erase));
    return out;
}

std::vector<PaletteCommand> PaletteCommand::menuBarCommands(const DesktopServices& services) {
    std::vector<PaletteCommand> out;
    // The strong pointer lasts for this call, while the actions get the weak one below. A panel
    // that is gone gives an empty list now, and a command run after it has gone does nothing.
    const std::shared_ptr<MenuBarControlling> menuBar = services.menuBar.lock();
    if (!menuBar || !services.menuBarSettings) {
        return out;
    }
    const MenuBarSettings& settings = *services.menuBarSettings;
    const std::weak_ptr<MenuBarControlling> weak = menuBar;
    // Each module contributes its item command followed by its styles; the two commands for the
    // whole panel come after them.
    for (MenuBarModule module : menuBar->modules()) {
        appendModuleCommands(out, module, settings, weak);
    }
    const bool compact = settings.compactEnabled();
    // The id stays the same in both states; the title and target swap. With compact on, the title
    // offers to stop and target is false.
    out.push_back(command("menuBar.compact",
                          compact ? "Stop Using Compact Item" : "Use Compact Item",
                          Category::menuBar, "rectangle.compress.vertical",
                          {"notch", "status item"}, Action::perform([weak, target = !compact] {
                              if (auto live = weak.lock()) {
                                  live->setCompactEnabled(target);
                              }
                          })));
    // Asked of the live panel, unlike the compact state, which comes from the settings.
    const bool paused = menuBar->paused();
    out.push_back(command("menuBar.pause",
                          paused ? "Resume Panel Sampling" : "Pause Panel Sampling",
                          Category::menuBar, paused ? "play.circle" : "pause.circle",
                          {"status item"}, Action::perform([weak, target = !paused] {
                              if (auto live = weak.lock()) {
                                  live->setPaused(target);
                              }
                          })));
    return out;
}

std::vector<PaletteCommand> PaletteCommand::insightsCommands(const DesktopServices& services) {
    std::vector<PaletteCommand> out;
    const std::shared_ptr<InsightsController>& insights = services.insights;
    if (!insights) {
        return out;
    }
    // The controller must have settings; they are not checked for null.
    const AppSettings& settings = *insights->settings();
    const bool background = settings.insightsInBackground();
    // The action shares ownership of the controller, so it stays alive as long as the command
    // does, unlike the session and panel, which are held weakly.
    out.push_back(command("insights.background",
                          background ? "Stop Analyzing in Background" : "Analyze in Background",
                          Category::insights, "lightbulb", {"alerts", "detect"},
                          // Writes the setting, tells the controller's observers and starts or
                          // stops the background loops while the controller runs.
                          Action::perform([insights, target = !background] {
                              insights->setAnalyzesInBackground(target);
                          })));
    const bool notifications = settings.insightNotifications();
    out.push_back(
        command("insights.notifications",
                notifications ? "Turn Off Alert Notifications" : "Turn On Alert Notifications",
                Category::insights, notifications ? "bell.slash" : "bell", {"alerts", "notify"},
                // Returns at once; turning on asks the notification server first and
                // stores the answer later.
                Action::perform([insights, target = !notifications] {
                    insights->setNotificationsEnabled(target);
                })));
    return out;
}

std::vector<PaletteCommand> PaletteCommand::integrationCommands(const DesktopServices& services) {
    std::vector<PaletteCommand> out;
    const std::shared_ptr<MetricsEndpoint>& endpoint = services.endpoint;
    const std::shared_ptr<AppSettings>& settings = services.appSettings;
    // The switch needs both: the setting to record the choice and the endpoint to carry it out.
    if (!endpoint || !settings) {
        return out;
    }
    const bool on = settings->endpointEnabled();
    out.push_back(command(
        "integration.endpoint", on ? "Turn Off Metrics Endpoint" : "Turn On Metrics Endpoint",
        Category::integration, "point.3.connected.trianglepath.dotted",
        {"prometheus", "http", "server"}, Action::perform([endpoint, settings, wasOn = on] {
            // The setting is written before the endpoint is started or stopped. Both follow the
            // state captured at build time: if it was on, the setting becomes false and the
            // endpoint stops.
            settings->setEndpointEnabled(!wasOn);
            if (wasOn) {
                endpoint->stop();
            } else {
                endpoint->start();
            }
        })));
    return out;
}

// Needs non-null settings, which appearanceCommands checks before calling.
PaletteCommand PaletteCommand::densityCommand(Theme::Density density,
                                              const std::shared_ptr<AppSettings>& settings) {
    PaletteCommand made =
        command("appearance.density." + text(Theme::rawValue(density)),
                "Density: " + text(Theme::title(density)), Category::appearance,
                "rectangle.compress.vertical", {"layout", "spacing"},
                Action::perform([settings, density] { settings->setDensity(density); }));
    // Compared at build time, so the command for the density in use carries the check mark.
    made.isChecked = settings->density() == density;
    return made;
}

// Follows the same pattern as densityCommand, including the need for non-null settings.
PaletteCommand PaletteCommand::chartPaletteCommand(Theme::ChartPalette palette,
                                                   const std::shared_ptr<AppSettings>& settings) {
    PaletteCommand made =
        command("appearance.palette." + text(Theme::rawValue(palette)),
                "Chart Colors: " + text(Theme::title(palette)), Category::appearance,
                "paintpalette", {"palette", "theme"},
                Action::perform([settings, palette] { settings->setChartPalette(palette); }));
    made.isChecked = settings->chartPalette() == palette;
    return made;
}

std::vector<PaletteCommand> PaletteCommand::appearanceCommands(
    const std::shared_ptr<AppSettings>& settings) {
    std::vector<PaletteCommand> out;
    if (!settings) {
        return out;
    }
    // Densities come first, then chart palettes, each in the order the theme lists them.
    for (Theme::Density density : Theme::allDensities) {
        out.push_back(densityCommand(density, settings));
    }
    for (Theme::ChartPalette palette : Theme::allChartPalettes) {
        out.push_back(chartPaletteCommand(palette, settings));
    }
    return out;
}

std::vector<PaletteCommand> PaletteCommand::appCommands(const DesktopServices& services) {
    // No "Show in Dock" here: a Linux desktop has no Dock icon to keep.
    std::vector<PaletteCommand> out;
    // An empty function means there is no welcome window to show, so the command is left out.
    if (services.showWelcome) {
        out.push_back(command("app.welcome", "Welcome to Quillmere", Category::app, "hand.wave",
                              {"getting started", "first launch", "notch", "help"},
                              Action::perform(services.showWelcome)));
    }
    if (const std::shared_ptr<UpdateChecking>& updates = services.updates) {
        // A known version changes just the title: "1.2" would give "Update to Quillmere 1.2…". The
        // id and action are the same either way.
        const std::optional<std::string> version = updates->availableVersion();
        PaletteCommand made =
            command("app.checkForUpdates",
                    version ? "Update to Quillmere " + *version + "…" : "Check for Updates…",
                    Category::app, "arrow.down.circle", {"update", "upgrade", "new version"},
                    Action::perform([updates] { updates->checkForUpdates(); }));
        // Disabled but still listed while the updater cannot take a request.
        if (!updates->canCheckForUpdates()) {
            made.disabledReason = "Checking for updates";
        }
        out.push_back(std::move(made));
    }
    return out;
}

// Module and target are copied into the action, so the tile reference need not outlive this call.
// A visible tile is titled "Hide" and carries target false.
PaletteCommand PaletteCommand::tileCommand(const TileConfig& tile,
                                           const std::shared_ptr<OverviewConfiguration>& overview) {
    std::weak_ptr<OverviewConfiguration> weak = overview;
    return command(
        "overview.tile." + text(rawValue(tile.module)),
        (tile.isVisible ? "Hide " : "Show ") + text(quillmere::title(tile.module)) + " Tile",
        Category::overview, text(quillmere::symbol(tile.module)), {"dashboard"},
        Action::perform([weak, module = tile.module, target = !tile.isVisible] {
            if (auto live = weak.lock()) {
                live->setVisible(module, target);
            }
        }));
}

std::vector<PaletteCommand> PaletteCommand::overviewCommands(
    const std::shared_ptr<OverviewConfiguration>& overview) {
    std::vector<PaletteCommand> out;
    if (!overview) {
        return out;
    }
    // Hidden tiles are listed too, which is how they can be shown again from the palette.
    for (const TileConfig& tile : overview->tiles()) {
        out.push_back(tileCommand(tile, overview));
    }
    std::weak_ptr<OverviewConfiguration> weak = overview;
    // Added after the tiles and listed even when the tile list is empty.
    out.push_back(command("overview.reset", "Reset Overview Tiles", Category::overview,
                          "arrow.counterclockwise", {"dashboard", "default"},
                          Action::perform([weak] {
                              if (auto live = weak.lock()) {
                                  live->resetToDefaults();
                              }
                          })));
    return out;
}

PaletteCommand PaletteCommand::findProcessCommand() {
    // Uses its own kind of action in place of a closure, so it needs neither session nor services
    // and is part of each catalog.
    return command("processes.find", "Find Process…", Category::processes, "magnifyingglass",
                   {"search", "pid", "app"}, Action::findProcess());
}

}  // namespace quillmere
