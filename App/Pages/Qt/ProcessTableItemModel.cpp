/*
 * Holds the current process rows and turns them into cell, header and accessibility texts for the
 * view. setRows compares each new snapshot with the stored one and takes one of two paths: cell
 * updates in place when the ids and their order match, or a layout change that remaps persistent
 * indexes when they do not. setSort only records which column is sorted, for the header's texts;
 * the rows must already arrive in that order. The static text functions serve both the painted
 * cells and the spoken label, so the two agree.
 */
#include "App/Pages/Qt/ProcessTableItemModel.h"

#include <QImage>
#include <QLocale>
#include <QTextDocument>

#include <unordered_map>

#include "App/SharedViews/Qt/PopoverText.h"
#include "Core/DisplayValue.h"
#include "DesignSystem/Qt/Typography.h"

namespace quillmere {

ProcessTableItemModel::ProcessTableItemModel(QObject* parent) : QAbstractTableModel(parent) {}

bool ProcessTableItemModel::setRows(std::vector<Row> rows) {
    // The sizes are compared first because std::equal reads as many elements of rows_ as the new
    // list has. Only ids count here; changed values are looked for below.
    const bool sameOrder = rows.size() == rows_.size() &&
                           std::equal(rows.begin(), rows.end(), rows_.begin(),
                                      [](const Row& a, const Row& b) { return a.id == b.id; });
    if (sameOrder) {
        // Only the cells of rows whose values changed, in runs.
        bool changed = false;
        // Neighbouring changed rows share one signal: if rows 1, 2 and 4 of 6 changed, the view
        // hears of 1 to 2 and then of 4.
        std::size_t i = 0;
        while (i < rows.size()) {
            if (rows[i] == rows_[i]) {
                ++i;
                continue;
            }
            const std::size_t first = i;
            while (i < rows.size() && !(rows[i] == rows_[i])) {
                // The run is stored before its signal goes out, since the view may read the new
                // values while handling it.
                rows_[i] = std::move(rows[i]);
                ++i;
            }
            changed = true;
            // The loop stops one past the run, so its last row is i - 1.
            emit dataChanged(index(static_cast<int>(first), 0),
                             index(static_cast<int>(i - 1), columnCountValue - 1));
        }
        return changed;
    }
    // Rows came, went or moved: a layout change that carries the view's
    // persistent indexes (selection, current row) to the same processes.
    emit layoutAboutToBeChanged();
    // Taken after layoutAboutToBeChanged, because listeners may create persistent indexes in
    // response to that signal. The ids must be read before rows_ is replaced, as the old row
    // numbers mean nothing afterwards.
    const QModelIndexList before = persistentIndexList();
    std::vector<ProcessRowID> beforeIDs;
    beforeIDs.reserve(before.size());
    for (const QModelIndex& old : before) {
        beforeIDs.push_back(rows_[static_cast<std::size_t>(old.row())].id);
    }
    rows_ = std::move(rows);
    // Grouping the new rows by pid saves a full scan for each persistent index. The map is filled
    // from the row's pid and searched with the id's, so the two must be equal.
    std::unordered_map<std::int32_t, std::vector<std::pair<std::uint64_t, int>>> byPID;
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        byPID[rows_[static_cast<std::size_t>(r)].pid].emplace_back(
            rows_[static_cast<std::size_t>(r)].id.start, r);
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (int k = 0; k < before.size(); ++k) {
        // Stays invalid when the process is gone, which makes Qt drop the persistent index and
        // with it that part of the selection.
        QModelIndex moved;
        if (auto it = byPID.find(beforeIDs[static_cast<std::size_t>(k)].pid); it != byPID.end()) {
            for (const auto& [start, r] : it->second) {
                // The pid alone is not enough, as the system reuses pids. If a selected process
                // with pid 500 and start 10 gives way to one with pid 500 and start 90, the
                // selection is dropped, not handed on.
                if (start == beforeIDs[static_cast<std::size_t>(k)].start) {
                    moved = index(r, before[k].column());
                }
            }
        }
        // Pushed for missing processes too, since changePersistentIndexList pairs the two lists by
        // position.
        after.push_back(moved);
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
    return true;
}

// A linear search, run for nearly every query an accessible row element answers. The result holds
// only until the next setRows.
std::optional<int> ProcessTableItemModel::indexOf(const ProcessRowID& id) const {
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (rows_[r].id == id) {
            return static_cast<int>(r);
        }
    }
    return std::nullopt;
}

int ProcessTableItemModel::rowCount(const QModelIndex& parent) const {
    // A table has no tree below its cells, so Qt's convention is to report no rows under a valid
    // parent.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ProcessTableItemModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCountValue;
}

QVariant ProcessTableItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const ProcessColumn column = columns[index.column()];
    switch (role) {
        case Qt::DisplayRole:
            return cellText(row, column);
        case Qt::TextAlignmentRole:
            return column == ProcessColumn::name ? QVariant(Qt::AlignLeading | Qt::AlignVCenter)
                                                 : QVariant(Qt::AlignTrailing | Qt::AlignVCenter);
        case Qt::FontRole:
            // Digits of equal width keep the right-aligned numbers in line and stop them shifting
            // as values refresh.
            return column == ProcessColumn::name
                       ? Theme::Typography::body()
                       : PopoverText::monospacedDigits(Theme::Typography::body());
        case Qt::ForegroundRole:
            if (column == ProcessColumn::pid) {
                return PopoverText::color(PopoverText::Tone::secondary);
            }
            // An empty variant leaves the text colour to the view's palette.
            return {};
        case Qt::AccessibleTextRole:
            return accessibilityLabel(row);
        case Qt::DecorationRole:
            // The callback is optional, and calling an empty std::function throws, so it is tested
            // first.
            if (column == ProcessColumn::name && icon) {
                if (auto image = icon(row.id)) {
                    return *image;
                }
            }
            return {};
        case Qt::ToolTipRole:
            // A tooltip that looks like markup is drawn as rich text; the
            // process's owner chose its name, so it goes in escaped.
            return column == ProcessColumn::name
                       ? Qt::convertFromPlainText(PopoverText::text(row.name), Qt::WhiteSpacePre)
                       : QVariant();
        default:
            return {};
    }
}

QVariant ProcessTableItemModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCountValue) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return header(columns[section]);
    }
    if (role == Qt::AccessibleTextRole) {
        // While nothing is sorted sortSection_ is -1, which equals no section that passed the
        // range check above.
        return section == sortSection_ ? sortedHeader(columns[section], sortDescending_)
                                       : header(columns[section]);
    }
    if (role == Qt::TextAlignmentRole) {
        return section == 0 ? QVariant(Qt::AlignLeading | Qt::AlignVCenter)
                            : QVariant(Qt::AlignTrailing | Qt::AlignVCenter);
    }
    if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) {
        const QString tip = headerToolTip(columns[section]);
        // An invalid variant, unlike an empty string, tells Qt that the column has no tooltip or
        // description at all.
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    return {};
}

QString ProcessTableItemModel::header(ProcessColumn column) {
    switch (column) {
        case ProcessColumn::name:
            return QStringLiteral("Process");
        case ProcessColumn::cpu:
            return QStringLiteral("CPU %");
        case ProcessColumn::memory:
            return QStringLiteral("Memory");
        case ProcessColumn::watts:
            return QStringLiteral("Energy");
        case ProcessColumn::diskRead:
            return QStringLiteral("Disk Read");
        case ProcessColumn::diskWrite:
            return QStringLiteral("Disk Write");
        case ProcessColumn::pid:
            return QStringLiteral("PID");
    }
    return {};
}

// Both fields are set before any signal, because ProcessTableHeader rereads headerData inside its
// handler. Moving the sort from section 2 to 1 signals 2 and then 1; reversing the direction on 2
// signals 2 once. A section of -1 clears the sort and signals only the old column.
void ProcessTableItemModel::setSort(int section, bool descending) {
    if (section == sortSection_ && descending == sortDescending_) {
        return;
    }
    const int before = sortSection_;
    sortSection_ = section;
    sortDescending_ = descending;
    if (before >= 0 && before != section) {
        emit headerDataChanged(Qt::Horizontal, before, before);
    }
    if (section >= 0) {
        emit headerDataChanged(Qt::Horizontal, section, section);
    }
}

QString ProcessTableItemModel::sortedHeader(ProcessColumn column, bool descending) {
    return header(column) + (descending ? QStringLiteral(", sorted descending")
                                        : QStringLiteral(", sorted ascending"));
}

QString ProcessTableItemModel::sortAnnouncement(ProcessColumn column, bool descending) {
    return QStringLiteral("Sorted by ") + header(column) +
           (descending ? QStringLiteral(", descending") : QStringLiteral(", ascending"));
}

QString ProcessTableItemModel::headerToolTip(ProcessColumn column) {
    // The column counts what the process alone holds (status RssAnon +
    // VmSwap), so a program's share of libraries and files both it and
    // others map is not charged to it; resident size counts those too.
    if (column == ProcessColumn::memory) {
        return QStringLiteral(
            "Memory this process alone holds, in RAM or swapped out. Shared libraries and "
            "files mapped from disk are not counted, so this is less than the resident size "
            "other system monitors show.");
    }
    return {};
}

QString ProcessTableItemModel::cellText(const Row& row, ProcessColumn column, bool measuresEnergy) {
    switch (column) {
        case ProcessColumn::name:
            return PopoverText::text(row.name);
        case ProcessColumn::cpu:
            // One decimal in the user's locale, so 12.34 reads 12.3 or 12,3. The percent sign is
            // left to the column title.
            return QLocale().toString(row.cpu, 'f', 1);
        case ProcessColumn::memory:
            // Memory is scaled in binary units and the disk rates below in decimal ones, so equal
            // byte counts can show different figures in the two kinds of column.
            return PopoverText::text(
                DisplayValue::fromBytes(static_cast<double>(row.memory), ByteScale::binary).text());
        case ProcessColumn::watts:
            // Without a value DisplayValue gives its placeholder, which keeps an unmeasured 0 from
            // reading as a real one.
            return PopoverText::text(DisplayValue::fromWatts(measuresEnergy
                                                                 ? std::optional<double>(row.watts)
                                                                 : std::nullopt)
                                         .text());
        case ProcessColumn::diskRead:
            return PopoverText::text(
                DisplayValue::fromByteRate(row.diskRead, ByteScale::decimal).text());
        case ProcessColumn::diskWrite:
            return PopoverText::text(
                DisplayValue::fromByteRate(row.diskWrite, ByteScale::decimal).text());
        case ProcessColumn::pid:
            return QString::number(row.pid);
    }
    return {};
}

// Joins the cell texts with their column names, since a listener has no header to look at; the
// percent sign is added here for the same reason. A row begins like "name, CPU 12.3%, Memory".
// Where energy is not measured its part is left out altogether, not read as a placeholder.
QString ProcessTableItemModel::accessibilityLabel(const Row& row, bool measuresEnergy) {
    const QString energy = measuresEnergy
                               ? ", Energy " + cellText(row, ProcessColumn::watts, measuresEnergy)
                               : QString();
    return PopoverText::text(row.name) + ", CPU " + cellText(row, ProcessColumn::cpu) +
           "%, Memory " + cellText(row, ProcessColumn::memory) + energy + ", Disk Read " +
           cellText(row, ProcessColumn::diskRead) + ", " + "Disk Write " +
           cellText(row, ProcessColumn::diskWrite) + ", PID " + QString::number(row.pid);
}

}  // namespace quillmere
