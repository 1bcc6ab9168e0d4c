#include "App/Pages/Qt/TopProcessRows.h"

#include <QIcon>

#include "DesignSystem/Theme.h"

namespace quillmere {

std::vector<TopList::Row> topProcessRows(const std::optional<ProcessSnapshot>& snapshot,
                                         const ProcessList::Identity& identity,
                                         const ProcessList::Metric& metric,
                                         const std::function<void(std::int32_t)>& open) {
    std::vector<TopList::Row> rows;
    if (!identity) {
        return rows;
    }
    const int pixels = 2 * static_cast<int>(Theme::Layout::processIcon);
    for (const auto& row : ProcessList::rows(snapshot, identity, metric)) {
        TopList::Row out{row.id, row.name, row.value, row.isRemainder, std::nullopt, nullptr};
        if (row.icon) {
            const QIcon icon = QIcon::fromTheme(QString::fromStdString(row.icon->name));
            if (!icon.isNull()) {
                out.icon = icon.pixmap(pixels, pixels).toImage();
            }
        }
        if (row.processID && open) {
            out.action = [open, pid = *row.processID] { open(pid); };
        }
        rows.push_back(std::move(out));
    }
    return rows;
}

}  // namespace quillmere
