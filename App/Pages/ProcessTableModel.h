#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "App/MenuBar/ObservableValue.h"
#include "App/Pages/ProcessesPageState.h"

namespace quillmere {

// The process table's rows, its selection and a pending process to select
// once it shows up (a process opened from the menu bar before the first
// listing arrived).
//
// Main thread only.
class ProcessTableModel {
public:
    using Row = ProcessesPageState::Row;
    // After this many updates without the pending process, it is dropped.
    static constexpr int focusMissLimit = 4;

    const std::vector<Row>& rows() const { return rows_.get(); }
    ObservableValue<std::vector<Row>>& rowsValue() { return rows_; }

    const std::optional<ProcessRowID>& selection() const { return selection_.get(); }
    ObservableValue<std::optional<ProcessRowID>>& selectionValue() { return selection_; }
    // A changed selection drops the pending focus; an equal one changes nothing.
    void storeSelection(std::optional<ProcessRowID> selection) {
        if (selection_.set(selection)) {
            focusPID = std::nullopt;
        }
    }

    std::optional<std::int32_t> focusPID;
    int focusMisses = 0;

    // Selects the pending process's row and clears the focus; without such a
    // row counts a miss, and drops the focus at the limit.
    void applyFocus() {
        if (!focusPID) {
            return;
        }
        for (const Row& row : rows()) {
            if (row.pid == *focusPID) {
                focusPID = std::nullopt;
                focusMisses = 0;
                storeSelection(row.id);
                return;
            }
        }
        if (++focusMisses >= focusMissLimit) {
            focusPID = std::nullopt;
            focusMisses = 0;
        }
    }

    // New rows; a selection whose row is gone is cleared; then the focus.
    void update(std::vector<Row> rows) {
        rows_.set(std::move(rows));
        if (const auto& selected = selection()) {
            bool present = false;
            for (const Row& row : this->rows()) {
                present = present || row.id == *selected;
            }
            if (!present) {
                storeSelection(std::nullopt);
            }
        }
        applyFocus();
    }

private:
    ObservableValue<std::vector<Row>> rows_{{}};
    ObservableValue<std::optional<ProcessRowID>> selection_{std::nullopt};
};

}  // namespace quillmere
