/*
 * Keeps the palette's rows and highlight in step with the typed query and the mode. A changed
 * query and each mode switch lead to refresh, which asks CommandMatcher for the ranked rows, adds
 * a process search row for the typed text, notifies the results observers and then highlights the
 * first enabled row. Running goes from submit through selectedCommand to activate, which records
 * the command if it is marked for that and then runs it or switches to the process search. The
 * returned bool tells the caller whether to close.
 */
#include "App/Shell/CommandPaletteModel.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "Platform/CountText.h"

namespace quillmere {

namespace {

// Tab is a control character to Unicode, so the category test alone would miss it. Space
// separators include the no-break space; line breaks fall outside both tests.
bool isSpaceOrTab(UChar32 c) {
    return c == U'\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

}  // namespace

// entries_ is built from commands_, not from the moved-out parameter, so commands_ must stay
// declared before it in the class.
CommandPaletteModel::CommandPaletteModel(std::vector<PaletteCommand> commands,
                                         std::shared_ptr<UserDefaults> defaults,
                                         FindProcess findProcess)
    : commands_(std::move(commands)),
      entries_(CommandMatcher::entries(commands_)),
      recents_{std::move(defaults)},
      findProcess_(std::move(findProcess)) {
    refresh();
}

std::shared_ptr<CommandPaletteModel> CommandPaletteModel::make(
    std::vector<PaletteCommand> commands, std::shared_ptr<UserDefaults> defaults,
    FindProcess findProcess) {
    return std::make_shared<CommandPaletteModel>(std::move(commands), std::move(defaults),
                                                 std::move(findProcess));
}

ObserverToken CommandPaletteModel::observe(Property property, WeakObserver observer) {
    switch (property) {
        case Property::query:
            return query_.observe(std::move(observer));
        case Property::mode:
            return mode_.observe(std::move(observer));
        case Property::results:
            return resultsObservers_.add(std::move(observer));
        case Property::selectedIndex:
            break;
    }
    return selectedIndex_.observe(std::move(observer));
}

void CommandPaletteModel::setQuery(std::string query) {
    if (query_.get() == query) {
        return;
    }
    // Observers hear the new text before the rows follow it.
    query_.set(std::move(query));
    refresh();
}

std::string CommandPaletteModel::trimmed(const std::string& text) {
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
    int32_t start = 0;
    int32_t end = source.length();
    // Indices count UTF-16 units and moveIndex32 steps by whole code points, so a surrogate pair
    // is never split. For "\t cpu " start stops at 2 and end at 5, leaving "cpu"; text of spaces
    // alone drives start up to end and gives an empty string.
    while (start < end && isSpaceOrTab(source.char32At(start))) {
        start = source.moveIndex32(start, 1);
    }
    while (end > start) {
        const int32_t before = source.moveIndex32(end, -1);
        if (!isSpaceOrTab(source.char32At(before))) {
            break;
        }
        end = before;
    }
    std::string out;
    source.tempSubStringBetween(start, end).toUTF8String(out);
    return out;
}

PaletteCommand CommandPaletteModel::typedFindCommand(const std::string& text) {
    PaletteCommand made;
    made.id = std::string(typedFindID);
    made.title = "Find Process \u201C" + text + "\u201D";
    made.category = PaletteCommand::Category::processes;
    made.symbol = "magnifyingglass";
    made.isRecorded = false;
    // The closure holds copies of the callback and the text rather than the model, so it still
    // works after refresh has replaced this row.
    made.action = PaletteCommand::Action::perform([find = findProcess_, text] {
        if (find) {
            find(text);
        }
    });
    return made;
}

void CommandPaletteModel::refresh() {
    if (mode_.get() == Mode::findProcess) {
        results_.clear();
        resultsObservers_.notify();
        selectedIndex_.set(0);
        return;
    }
    std::vector<PaletteCommand> rows =
        CommandMatcher::results(query_.get(), entries_, recents_.load());
    const std::string typed = trimmed(query_.get());
    // Blank text gets no search row, though the untrimmed query still went to the matcher above.
    if (!typed.empty()) {
        rows.push_back(typedFindCommand(typed));
    }
    results_ = std::move(rows);
    resultsObservers_.notify();
    // Between the notice and the set below, the old index may lie past the new rows;
    // selectedCommand returns null then. With no enabled row the highlight falls back to 0.
    const auto enabled =
        std::find_if(results_.begin(), results_.end(),
                     [](const PaletteCommand& row) { return !row.disabledReason.has_value(); });
    selectedIndex_.set(enabled == results_.end() ? 0
                                                 : static_cast<int>(enabled - results_.begin()));
}

const PaletteCommand* CommandPaletteModel::selectedCommand() const {
    const int index = selectedIndex_.get();
    if (index < 0 || index >= static_cast<int>(results_.size())) {
        return nullptr;
    }
    return &results_[static_cast<std::size_t>(index)];
}

std::string CommandPaletteModel::resultSummary() const {
    if (mode_.get() == Mode::findProcess) {
        return "Find Process";
    }
    return countText(static_cast<std::int64_t>(results_.size()), "result", "results");
}

void CommandPaletteModel::moveSelection(int step) {
    if (results_.empty()) {
        return;
    }
    const int last = static_cast<int>(results_.size()) - 1;
    selectedIndex_.set(std::clamp(selectedIndex_.get() + step, 0, last));
}

void CommandPaletteModel::select(int index) {
    if (index >= 0 && index < static_cast<int>(results_.size())) {
        selectedIndex_.set(index);
    }
}

bool CommandPaletteModel::submit() {
    if (mode_.get() == Mode::findProcess) {
        if (findProcess_) {
            findProcess_(trimmed(query_.get()));
        }
        return true;
    }
    if (const PaletteCommand* selected = selectedCommand()) {
        // A copy: running the command may replace the rows.
        const PaletteCommand chosen = *selected;
        return activate(chosen);
    }
    return false;
}

bool CommandPaletteModel::cancel() {
    if (mode_.get() == Mode::findProcess) {
        // The mode changes first so that the refresh inside setQuery sees it. The refresh after it
        // is needed when the query was already empty, as setQuery then returns early and would
        // leave the process search's empty rows.
        mode_.set(Mode::commands);
        setQuery(std::string());
        refresh();
        return false;
    }
    return true;
}

bool CommandPaletteModel::activate(const PaletteCommand& command) {
    if (command.disabledReason) {
        return false;
    }
    // Recorded first, so a command whose target is gone still counts.
    if (command.isRecorded) {
        recents_.record(command.id);
    }
    switch (command.action.kind) {
        case PaletteCommand::Action::Kind::run: {
            // Held here: the closure may drop the row it came from.
            const std::function<void()> run = command.action.run;
            if (run) {
                run();
            }
            return true;
        }
        case PaletteCommand::Action::Kind::findProcess:
            // Same order as in cancel: with the mode set first, refresh clears the rows instead of
            // matching commands.
            mode_.set(Mode::findProcess);
            setQuery(std::string());
            refresh();
            return false;
    }
    return false;
}

}  // namespace quillmere
