#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Desktop/DesktopPalette.h"
#include "App/Foundation/ObservableValue.h"
#include "App/Foundation/Observers.h"
#include "App/Shell/CommandMatcher.h"
#include "App/Shell/CommandRecents.h"
#include "App/Shell/PaletteCommand.h"

namespace quillmere {

// The open command palette: the typed query, the mode, the rows to show and
// the highlighted row, and the keyboard and pointer operations on them. The
// desktop session makes one each time the palette opens and drops it when
// the palette closes; the view binds its field to `query`, shows `results`
// and closes the palette whenever an operation returns true.
//
//   auto model = CommandPaletteModel::make(catalog, defaults, findProcess);
//   model->setQuery("cpu");      // results: the matches, then Find Process “cpu”
//   if (model->submit()) { /* close */ }
//
// Notices: `query`, `mode` and `selectedIndex` only on a change; `results`
// on every assignment. Main thread only.
class CommandPaletteModel final : public DesktopPalette,
                                  public std::enable_shared_from_this<CommandPaletteModel> {
public:
    enum class Mode { commands, findProcess };
    enum class Property { query, mode, results, selectedIndex };

    using FindProcess = std::function<void(const std::string& text)>;

    static constexpr std::string_view typedFindID = "processes.find.typed";

    CommandPaletteModel(std::vector<PaletteCommand> commands,
                        std::shared_ptr<UserDefaults> defaults, FindProcess findProcess);
    static std::shared_ptr<CommandPaletteModel> make(std::vector<PaletteCommand> commands,
                                                     std::shared_ptr<UserDefaults> defaults,
                                                     FindProcess findProcess);

    const std::string& query() const { return query_.get(); }
    // A different text refreshes the results; an equal one does nothing.
    void setQuery(std::string query);
    Mode mode() const { return mode_.get(); }
    const std::vector<PaletteCommand>& results() const { return results_; }
    int selectedIndex() const { return selectedIndex_.get(); }
    const std::vector<PaletteCommand>& commands() const { return commands_; }
    const std::vector<CommandMatcher::Entry>& entries() const { return entries_; }
    const CommandRecents& recents() const { return recents_; }

    // The rows for the query and mode; the first enabled row is selected.
    void refresh();
    // The command at the highlighted row, when the row exists.
    const PaletteCommand* selectedCommand() const;
    // What a screen reader hears: "Find Process", "1 result", "12 results".
    std::string resultSummary() const;

    // One row up (-1) or down (+1); stops at both ends.
    void moveSelection(int step);
    // Highlights a row inside the results; anything else does nothing.
    void select(int index);
    // Return: the process search, or the highlighted command.
    bool submit();
    // Escape: back to the commands from the process search, else close.
    bool cancel();
    // A disabled command does nothing and keeps the palette open; the process
    // search command switches modes and keeps it open; any other runs.
    bool activate(const PaletteCommand& command);

    ObserverToken observe(Property property, WeakObserver observer);
    template <class Owner, class Handle>
    ObserverToken observe(Property property, const std::shared_ptr<Owner>& owner, Handle handle) {
        return observe(property, WeakObserver::of(owner, std::move(handle)));
    }

    // Leading and trailing spaces and tabs removed (not line breaks).
    static std::string trimmed(const std::string& text);

private:
    PaletteCommand typedFindCommand(const std::string& text);

    std::vector<PaletteCommand> commands_;
    std::vector<CommandMatcher::Entry> entries_;
    CommandRecents recents_;
    FindProcess findProcess_;
    ObservableValue<std::string> query_{std::string()};
    ObservableValue<Mode> mode_{Mode::commands};
    std::vector<PaletteCommand> results_;
    Observers resultsObservers_;
    ObservableValue<int> selectedIndex_{0};
};

}  // namespace quillmere
