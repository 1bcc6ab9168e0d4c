#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Desktop/DashboardModule.h"
#include "App/Desktop/DesktopSection.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Density.h"

namespace quillmere {

class AppSettings;
struct DesktopServices;
class DesktopSession;
class OverviewConfiguration;
struct TileConfig;

// One row of the command palette: what it shows, how the matcher finds it and
// what running it does.
//
// The catalog is a snapshot of the moment the palette opens: titles, check
// marks and disabled reasons show the state then, and a toggle captures the
// state it shows and sets the opposite when run. Running a command closes
// the palette, and the next opening builds a fresh catalog.
//
// Ownership of the actions: those that act on the desktop session, the
// services hub, the menu-bar controller or the overview configuration hold
// it weakly and do nothing once it is gone; those that act on the settings,
// the history or insights controller, the endpoint or the updater keep them.
//
// Main thread only.
struct PaletteCommand {
    // The raw value is the case name.
    enum class Category {
        page,
        history,
        menuBar,
        insights,
        integration,
        appearance,
        app,
        overview,
        processes,
        debug,
    };

    // What running the command does: call `run` (on the main thread), or
    // switch the palette into its process search.
    struct Action {
        enum class Kind { run, findProcess };
        Kind kind = Kind::run;
        std::function<void()> run;

        static Action perform(std::function<void()> body) { return {Kind::run, std::move(body)}; }
        static Action findProcess() { return {Kind::findProcess, {}}; }
    };

    std::string id;
    std::string title;
    Category category = Category::app;
    std::string symbol;
    std::vector<std::string> keywords;
    // Display only; page commands alone have one.
    std::optional<std::string> shortcut;
    bool isChecked = false;
    // When present the command is disabled and the row shows the reason.
    std::optional<std::string> disabledReason;
    // Activating the command puts its id among the recent commands.
    bool isRecorded = true;
    Action action;

    // Every group in palette order, then "processes.find" and, with
    // `includeDebug` and a self-monitor opener, "debug.selfMonitor". Reads
    // state only.
    static std::vector<PaletteCommand> catalog(DesktopSession& session, bool includeDebug);

    static std::vector<PaletteCommand> pageCommands(DesktopSession& session);
    static std::vector<PaletteCommand> historyCommands(DesktopSession& session);
    static std::vector<PaletteCommand> menuBarCommands(const DesktopServices& services);
    static std::vector<PaletteCommand> insightsCommands(const DesktopServices& services);
    static std::vector<PaletteCommand> integrationCommands(const DesktopServices& services);
    static std::vector<PaletteCommand> appearanceCommands(
        const std::shared_ptr<AppSettings>& settings);
    static std::vector<PaletteCommand> appCommands(const DesktopServices& services);
    // Nothing when the session's overview is not the user's tile configuration.
    static std::vector<PaletteCommand> overviewCommands(
        const std::shared_ptr<OverviewConfiguration>& overview);

    static PaletteCommand pageCommand(DesktopSection section, DesktopSession& session);
    static PaletteCommand densityCommand(Theme::Density density,
                                         const std::shared_ptr<AppSettings>& settings);
    static PaletteCommand chartPaletteCommand(Theme::ChartPalette palette,
                                              const std::shared_ptr<AppSettings>& settings);
    static PaletteCommand tileCommand(const TileConfig& tile,
                                      const std::shared_ptr<OverviewConfiguration>& overview);
    static PaletteCommand findProcessCommand();
};

inline constexpr std::array<PaletteCommand::Category, 10> allPaletteCategories{
    PaletteCommand::Category::page,        PaletteCommand::Category::history,
    PaletteCommand::Category::menuBar,     PaletteCommand::Category::insights,
    PaletteCommand::Category::integration, PaletteCommand::Category::appearance,
    PaletteCommand::Category::app,         PaletteCommand::Category::overview,
    PaletteCommand::Category::processes,   PaletteCommand::Category::debug};

std::string_view rawValue(PaletteCommand::Category category);
// "Page", "History", "Menu Bar", ...: the trailing text of a row.
std::string_view title(PaletteCommand::Category category);

}  // namespace quillmere
