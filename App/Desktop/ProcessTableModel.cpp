/*
 * Sorts and filters process rows for a table, and decides when their order on screen holds still.
 * Hover and selection changes lead to updateHeldOrder(), which stores the ids in sorted order when
 * the first of the two begins and drops them when both are over. A refresh replaces the rows,
 * clears a selection whose row is gone and then tries the pending focus, leaving the held ids
 * alone. displayedRows() brings the two together: held ids first, newcomers after, or a fresh sort
 * when nothing is held, with the search applied last.
 */
#include "App/Desktop/ProcessTableModel.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <clocale>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "App/Desktop/ProcessRowFilter.h"

namespace quillmere {
namespace {

// The collation locale of the C library's LC_COLLATE ("de_DE.UTF-8" is
// "de_DE"); the C and POSIX locales take Unicode's root order, since ICU's
// POSIX tailoring sorts every capital before every small letter.
std::string collationLocale() {
    // A null second argument only asks for the current locale and changes nothing.
    const char* current = std::setlocale(LC_COLLATE, nullptr);
    std::string name = current ? current : "";
    // Without a "." or "@" the search gives npos, and substr keeps the whole name. An empty result
    // stands for the root order in nameCollator().
    name = name.substr(0, name.find_first_of(".@"));
    return name == "C" || name == "POSIX" ? std::string() : name;
}

// Names as a file manager lists them: letter case ignored, accents only
// breaking ties, runs of digits compared by their value ("cc2" before
// "cc10"). One collator per thread, made again when the locale changes.
const icu::Collator& nameCollator() {
    thread_local std::string locale;
    thread_local std::unique_ptr<icu::Collator> collator;
    std::string wanted = collationLocale();
    if (!collator || wanted != locale) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(
            wanted.empty() ? icu::Locale::getRoot() : icu::Locale(wanted.c_str()), status));
        if (U_FAILURE(status) || !made) {
            // ICU calls do nothing when handed a failed status, so it has to be cleared before the
            // second try.
            status = U_ZERO_ERROR;
            made.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        }
        // Letter case is a tertiary difference, so stopping at the secondary level makes "Bash"
        // and "bash" equal and leaves the tie to the next sort key.
        made->setStrength(icu::Collator::SECONDARY);
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        collator = std::move(made);
        // The wanted name is kept even when the root collator stood in for it, so a locale ICU
        // can't serve is not tried again on each comparison.
        locale = std::move(wanted);
    }
    return *collator;
}

template <class T>
int compareValues(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareColumn(const ProcessesPageState::Row& a, const ProcessesPageState::Row& b,
                  ProcessColumn column) {
    switch (column) {
        case ProcessColumn::name:
            return compareProcessNames(a.name, b.name);
        case ProcessColumn::cpu:
            return compareValues(a.cpu, b.cpu);
        case ProcessColumn::memory:
            return compareValues(a.memory, b.memory);
        case ProcessColumn::watts:
            return compareValues(a.watts, b.watts);
        case ProcessColumn::diskRead:
            // The 0 never decides a sort: sortProcessRows() settles pairs with an unread figure
            // before it calls this.
            return compareValues(a.diskRead.value_or(0), b.diskRead.value_or(0));
        case ProcessColumn::diskWrite:
            return compareValues(a.diskWrite.value_or(0), b.diskWrite.value_or(0));
        case ProcessColumn::pid:
            return compareValues(a.pid, b.pid);
    }
    return 0;
}

// Whether the row's figure in the column could not be read.
bool isUnread(const ProcessesPageState::Row& row, ProcessColumn column) {
    switch (column) {
        case ProcessColumn::diskRead:
            return !row.diskRead;
        case ProcessColumn::diskWrite:
            return !row.diskWrite;
        default:
            return false;
    }
}

struct RowIDHash {
    // The pid goes through an unsigned 32-bit type so that a negative one does not spread its sign
    // over the upper half of the hash.
    std::size_t operator()(const ProcessRowID& id) const noexcept {
        return std::hash<std::uint64_t>()(id.start * 0x9E3779B97F4A7C15ull ^
                                          static_cast<std::uint32_t>(id.pid));
    }
};

}  // namespace

int compareProcessNames(std::string_view a, std::string_view b) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = nameCollator().compareUTF8(
        icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())), status);
    // If collation fails, the names are compared by their bytes, so the sort still gets a definite
    // answer.
    if (U_FAILURE(status)) {
        return compareValues(a, b);
    }
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

void sortProcessRows(std::vector<ProcessesPageState::Row>& rows, const ProcessSortOrder& order) {
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        for (const ProcessSortKey& key : order) {
            // A figure that was not read is no smaller or larger than any
            // other: it goes after every measured one, whichever the
            // direction, and unread rows keep their order among themselves.
            const bool unreadA = isUnread(a, key.column);
            const bool unreadB = isUnread(b, key.column);
            if (unreadA != unreadB) {
                // True when only b is unread, which puts a first; key.descending is not consulted.
                return unreadB;
            }
            if (unreadA) {
                // Two unread figures tie under this key, and the later keys may still part the
                // rows.
                continue;
            }
            const int c = compareColumn(a, b, key.column);
            if (c != 0) {
                // With cpu 30 in a and 10 in b, c is 1: descending puts a first, ascending puts b
                // first. Ties never get here, so equal rows yield false both ways, as
                // std::stable_sort requires.
                return key.descending ? c > 0 : c < 0;
            }
        }
        return false;
    });
}

void ProcessTableModel::setSortOrder(ProcessSortOrder order) {
    // The order is stored before the capture because captureOrder() sorts by the stored one. The
    // new capture covers all current rows, so newcomers lose their place at the end and are sorted
    // in.
    sortOrder_.set(std::move(order));
    if (heldOrder()) {
        heldOrder_.set(captureOrder());
    }
}

void ProcessTableModel::storeSelection(std::optional<ProcessRowID> selection) {
    if (selection_.set(selection)) {
        focusPID = std::nullopt;
        updateHeldOrder();
    }
}

void ProcessTableModel::setHovering(bool hovering) {
    if (isHovering_.set(hovering)) {
        updateHeldOrder();
    }
}

void ProcessTableModel::resetInteraction() {
    isHovering_.set(false);
    storeSelection(std::nullopt);
    // Needed when nothing was selected: storeSelection() then returns without touching the held
    // order, and an order held by hovering alone would stay frozen.
    updateHeldOrder();
}

void ProcessTableModel::updateHeldOrder() {
    if (!isHovering() && !selection()) {
        heldOrder_.set(std::nullopt);
    } else if (!heldOrder()) {
        heldOrder_.set(captureOrder());
    }
}

std::vector<ProcessRowID> ProcessTableModel::captureOrder() const {
    // Sorts a copy, so the stored rows keep the listing's order. The search plays no part, and
    // rows it hides have their place too.
    std::vector<Row> sorted = rows();
    sortProcessRows(sorted, sortOrder());
    std::vector<ProcessRowID> ids;
    ids.reserve(sorted.size());
    for (const Row& r : sorted) {
        ids.push_back(r.id);
    }
    return ids;
}

void ProcessTableModel::update(std::vector<Row> rows) {
    rows_.set(std::move(rows));
    if (const auto& selected = selection()) {
        const bool present = std::any_of(this->rows().begin(), this->rows().end(),
                                         [&](const Row& r) { return r.id == *selected; });
        if (!present) {
            storeSelection(std::nullopt);
        }
    }
    applyFocus();
}

void ProcessTableModel::applyFocus() {
    if (!focusPID) {
        return;
    }
    for (const Row& r : rows()) {
        if (r.pid == *focusPID) {
            // Cleared here because storeSelection() leaves the request pending when this row is
            // already the selected one.
            focusPID = std::nullopt;
            storeSelection(r.id);
            return;
        }
    }
    // Counting from 0 with a limit of 4, the fourth update without the process drops the request.
    if (++focusMisses >= focusMissLimit) {
        focusPID = std::nullopt;
    }
}

std::optional<ProcessTableModel::Row> ProcessTableModel::row(const ProcessRowID& id) const {
    for (const Row& r : rows()) {
        if (r.id == id) {
            return r;
        }
    }
    return std::nullopt;
}

std::optional<ProcessTableModel::Row> ProcessTableModel::selectedRow(
    std::string_view search) const {
    if (!selection()) {
        return std::nullopt;
    }
    auto selected = row(*selection());
    // Running the table's own filter on this one row keeps the selection and the visible rows
    // under the same search rule.
    if (!selected || filteredProcessRows({*selected}, search).empty()) {
        return std::nullopt;
    }
    return selected;
}

std::vector<ProcessTableModel::Row> ProcessTableModel::displayedRows(
    std::string_view search) const {
    std::vector<Row> ordered;
    if (const auto& held = heldOrder()) {
        // The pointers refer into the stored rows, which must not be replaced while this map is in
        // use.
        std::unordered_map<ProcessRowID, const Row*, RowIDHash> byID;
        byID.reserve(rows().size());
        for (const Row& r : rows()) {
            byID.try_emplace(r.id, &r);
        }
        ordered.reserve(rows().size());
        // Holds ids whose rows are gone as well, so a row that comes back under the same id while
        // the order is held returns to its old place.
        std::unordered_set<ProcessRowID, RowIDHash> heldIDs(held->begin(), held->end());
        // With A, B, C held and rows C, E, A, D now, this loop gives A, C; D and E follow in sort
        // order.
        for (const ProcessRowID& id : *held) {
            if (auto it = byID.find(id); it != byID.end() && it->second) {
                ordered.push_back(*it->second);
                it->second = nullptr;  // a repeated held id shows its row once
            }
        }
        std::vector<Row> newcomers;
        for (const Row& r : rows()) {
            if (!heldIDs.contains(r.id)) {
                newcomers.push_back(r);
            }
        }
        sortProcessRows(newcomers, sortOrder());
        ordered.insert(ordered.end(), newcomers.begin(), newcomers.end());
    } else {
        ordered = rows();
        sortProcessRows(ordered, sortOrder());
    }
    return filteredProcessRows(ordered, search);
}

}  // namespace quillmere
