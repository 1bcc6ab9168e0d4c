/*
 * Shows network interfaces in a table, active ones first, with a button that reveals or hides the
 * idle ones. The last rows given are kept in rows_, so both new data and a click on the button end
 * in refill, which derives the table, the visibility of the parts and the button's title from
 * rows_ and showsInactive_.
 */
#include "App/Pages/Qt/InterfaceTable.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "App/Desktop/Qt/PageTable.h"
#include "App/Pages/InterfaceNames.h"
#include "App/SharedViews/Qt/ShowIf.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"

namespace quillmere {

namespace {

using PopoverText::Tone;

PageTable::Row tableRow(const InterfaceRow& row) {
    const std::string name = interfaceDisplayName(row.name);
    // The raw name becomes a caption only when the display name differs from it, so the same text
    // is not shown twice.
    const std::optional<std::string> caption =
        name != row.name ? std::optional<std::string>(row.name) : std::nullopt;
    // An interface left out of the sums says so in its kind, which thus also reaches the row's
    // closing description: kind "VPN" gives "VPN, not in totals, download …, upload …".
    const std::string kind = row.kind + (row.countsTowardTotal ? "" : ", not in totals");
    const Tone tone = row.isActive ? Tone::primary : Tone::secondary;
    return {{{name, caption, tone, false, false},
             {kind, std::nullopt, Tone::secondary, false, false},
             {row.download, std::nullopt, Tone::primary, true, false},
             {row.upload, std::nullopt, Tone::primary, true, false}},
            name,
            kind + ", download " + row.download + ", upload " + row.upload};
}

}  // namespace

InterfaceTable::InterfaceTable(std::vector<InterfaceRow> rows, QWidget* parent) : QWidget(parent) {
    const bool compact = viewEnvironment(parent).density == Theme::Density::compact;
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    empty_ = new TextLine("No active interfaces", Theme::Typography::body(), Tone::secondary, this);
    stack->addWidget(empty_);
    body_ = new QWidget(this);
    auto* body = new QVBoxLayout(body_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(compact ? 4 : 6);
    table_ = new PageTable({"Interface", "Kind", "Download", "Upload"}, 2, body_);
    body->addWidget(table_);
    toggle_ = new QPushButton(body_);
    toggle_->setFlat(true);
    toggle_->setCursor(Qt::PointingHandCursor);
    toggle_->setFont(Theme::Typography::caption());
    toggle_->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; padding: 0; color: palette(link); text-align: left; }"));
    // Only the flag changes here; the rows come from the stored copy, so a click needs no new
    // data.
    connect(toggle_, &QPushButton::clicked, this, [this] {
        showsInactive_ = !showsInactive_;
        refill();
    });
    body->addWidget(toggle_, 0, Qt::AlignLeft);
    stack->addWidget(body_);
    // Has to come last, because refill uses the empty text, the body, the table and the button.
    setRows(std::move(rows));
}

void InterfaceTable::setRows(std::vector<InterfaceRow> rows) {
    rows_ = std::move(rows);
    refill();
}

void InterfaceTable::refill() {
    showIf(empty_, rows_.empty());
    showIf(body_, !rows_.empty());
    std::vector<PageTable::Row> shown;
    int inactive = 0;
    // Two passes put the active rows before the idle ones while keeping the given order inside
    // each group.
    for (const auto& row : rows_) {
        if (row.isActive) {
            shown.push_back(tableRow(row));
        }
    }
    for (const auto& row : rows_) {
        if (!row.isActive) {
            // Idle rows are counted even while hidden, because the button's title needs the
            // number. One active and two idle rows give one table row and "Show Inactive (2)".
            ++inactive;
            if (showsInactive_) {
                shown.push_back(tableRow(row));
            }
        }
    }
    table_->setRows(std::move(shown));
    // With no idle rows the button disappears, but showsInactive_ keeps its value, so idle rows
    // that turn up later follow the user's earlier choice.
    showIf(toggle_, inactive > 0);
    const QString title = showsInactive_ ? QStringLiteral("Hide Inactive")
                                         : QStringLiteral("Show Inactive (%1)").arg(inactive);
    if (toggle_->text() != title) {
        toggle_->setText(title);
    }
}

}  // namespace quillmere
