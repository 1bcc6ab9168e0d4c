#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Foundation/ObservableValue.h"
#include "App/Models/ProcessesPageState.h"

namespace quillmere {

// The columns the process table sorts by.
enum class ProcessColumn { name, cpu, memory, watts, diskRead, diskWrite, pid };

// One key of the table's sort: a row field and a direction.
struct ProcessSortKey {
    ProcessColumn column = ProcessColumn::cpu;
    bool descending = false;

    friend bool operator==(const ProcessSortKey&, const ProcessSortKey&) = default;
};

// The first key decides; each later key only breaks the ties of those before.
using ProcessSortOrder = std::vector<ProcessSortKey>;

// Names in the order a file manager lists them: the locale's collation
// (Unicode's root order under C), letter case ignored, accents only breaking
// ties, runs of digits compared by their value ("cc2" before "cc10").
// Negative, zero or positive.
int compareProcessNames(std::string_view a, std::string_view b);

// Sorts stably by `order`: rows equal under every key keep their order.
void sortProcessRows(std::vector<ProcessesPageState::Row>& rows, const ProcessSortOrder& order);

// The process table's interaction state: its sort, the single selected row,
// whether the pointer is over it, the display order held still while the
// user works in the table, the latest rows, and a pending process to select
// once it shows up (a process opened from the menu bar before its row).
//
// While the pointer is over the table or a row is selected, the order of the
// rows already shown is frozen and newcomers are appended at the end, sorted
// among themselves; a new sort order re-sorts at once and stays held.
//
// Main thread only.
class ProcessTableModel {
public:
    using Row = ProcessesPageState::Row;
    // After this many updates without the pending process, it is dropped.
    static constexpr int focusMissLimit = 4;

    const ProcessSortOrder& sortOrder() const { return sortOrder_.get(); }
    ObservableValue<ProcessSortOrder>& sortOrderValue() { return sortOrder_; }
    // Stores the order; a held order is captured again with it.
    void setSortOrder(ProcessSortOrder order);

    const std::optional<ProcessRowID>& selection() const { return selection_.get(); }
    ObservableValue<std::optional<ProcessRowID>>& selectionValue() { return selection_; }
    void setSelection(std::optional<ProcessRowID> selection) { storeSelection(selection); }
    // A changed selection drops the pending focus and re-evaluates the held
    // order; an equal one changes nothing.
    void storeSelection(std::optional<ProcessRowID> selection);

    bool isHovering() const { return isHovering_.get(); }
    ObservableValue<bool>& isHoveringValue() { return isHovering_; }
    void setHovering(bool hovering);

    const std::optional<std::vector<ProcessRowID>>& heldOrder() const { return heldOrder_.get(); }
    ObservableValue<std::optional<std::vector<ProcessRowID>>>& heldOrderValue() {
        return heldOrder_;
    }

    const std::vector<Row>& rows() const { return rows_.get(); }
    ObservableValue<std::vector<Row>>& rowsValue() { return rows_; }

    std::optional<std::int32_t> focusPID;
    int focusMisses = 0;

    // New rows (in the listing's order); a selection whose row is gone is
    // cleared; then the pending focus is tried.
    void update(std::vector<Row> rows);
    // Selects the pending process's row; without one counts a miss and gives
    // the request up at the limit.
    void applyFocus();
    // The page left the screen: no hover, no selection, order free again.
    void resetInteraction();
    // Holds the order while hovering or selected, frees it otherwise.
    void updateHeldOrder();

    std::optional<Row> row(const ProcessRowID& id) const;
    // The selected row, when it passes the search.
    std::optional<Row> selectedRow(std::string_view search) const;
    // The rows in display order, filtered by the search.
    std::vector<Row> displayedRows(std::string_view search) const;

private:
    std::vector<ProcessRowID> captureOrder() const;

    ObservableValue<ProcessSortOrder> sortOrder_{{{ProcessColumn::cpu, true}}};
    ObservableValue<std::optional<ProcessRowID>> selection_{std::nullopt};
    ObservableValue<bool> isHovering_{false};
    ObservableValue<std::optional<std::vector<ProcessRowID>>> heldOrder_{std::nullopt};
    ObservableValue<std::vector<Row>> rows_{{}};
};

}  // namespace quillmere
