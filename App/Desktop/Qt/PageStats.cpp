/*
 * Two lists of label and value rows that refresh their texts in place where they can. Each
 * constructor first installs the vertical layout through rowStack and then adds rows, since the
 * row code reaches that layout through layout(). PageStats reuses rows by position; SwatchedStats
 * reuses them only when the new list has the same shape, and otherwise deletes them all and builds
 * again.
 */
#include "App/Desktop/Qt/PageStats.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "App/Desktop/ModulePageLayout.h"
#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/LegendSwatch.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/SharedViews/Qt/StatRow.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"

namespace quillmere {

namespace {

QVBoxLayout* rowStack(QWidget* owner, QWidget* parent) {
    auto* stack = new QVBoxLayout(owner);
    stack->setContentsMargins(0, 0, 0, 0);
    // Read once, from the parent's environment; later calls to setRows leave the spacing as it is.
    stack->setSpacing(static_cast<int>(Theme::rowSpacing(viewEnvironment(parent).density)));
    return stack;
}

}  // namespace

PageStats::PageStats(const std::vector<std::pair<std::string, std::string>>& rows, QWidget* parent)
    : QWidget(parent) {
    rowStack(this, parent);
    setRows(rows);
}

void PageStats::setRows(const std::vector<std::pair<std::string, std::string>>& rows) {
    // Surplus rows go from the end, and a deleted widget leaves its layout by itself. From three
    // rows to two, the third is deleted and two are rewritten; from three to four, three are
    // rewritten and one is added.
    while (rows_.size() > rows.size()) {
        delete rows_.back();
        rows_.pop_back();
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i < rows_.size()) {
            rows_[i]->setContent(rows[i].first, rows[i].second);
        } else {
            rows_.push_back(new StatRow(rows[i].first, rows[i].second, this));
            layout()->addWidget(rows_.back());
        }
    }
}

SwatchedStats::SwatchedStats(const std::vector<StatBlocks::Item>& rows, QWidget* parent)
    : QWidget(parent) {
    rowStack(this, parent);
    build(rows);
}

void SwatchedStats::setRows(const std::vector<StatBlocks::Item>& rows) {
    // The sizes are compared first because std::equal walks the whole new list and would run past
    // the end of a shorter rows_. Going from one swatched and one plain row to two swatched ones
    // keeps the size but still rebuilds both.
    const bool sameRows = rows.size() == rows_.size() &&
                          std::equal(rows.begin(), rows.end(), rows_.begin(),
                                     [](const StatBlocks::Item& item, const Row& row) {
                                         return item.swatch.has_value() == row.swatched;
                                     });
    if (!sameRows) {
        build(rows);
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows_[i].label->setText(rows[i].label);
        rows_[i].value->setText(rows[i].value);
        AccessibleElement::setLiveName(
            *rows_[i].widget, QString::fromStdString(rows[i].label + ", " + rows[i].value));
    }
}

void SwatchedStats::build(const std::vector<StatBlocks::Item>& rows) {
    // Deleting a row's widget takes its swatch and texts with it, so the pointers in rows_ dangle
    // until the clear.
    for (const Row& row : rows_) {
        delete row.widget;
    }
    rows_.clear();
    for (const auto& item : rows) {
        auto* rowWidget = new QWidget(this);
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(static_cast<int>(ModulePageLayout::swatchedRowSpacing));
        if (item.swatch) {
            row->addWidget(new LegendSwatch(*item.swatch, rowWidget), 0, Qt::AlignVCenter);
        }
        auto* label = new TextLine(item.label, Theme::Typography::body(),
                                   PopoverText::Tone::secondary, rowWidget);
        row->addWidget(label);
        row->addStretch(1);
        auto* value =
            new TextLine(item.value, PopoverText::monospacedDigits(Theme::Typography::body()),
                         PopoverText::Tone::primary, rowWidget);
        row->addWidget(value);
        // The row carries both texts as one name, such as "Used, 12 GB"; setRows has to renew it
        // along with them.
        AccessibleElement::setLiveName(*rowWidget,
                                       QString::fromStdString(item.label + ", " + item.value));
        layout()->addWidget(rowWidget);
        rows_.push_back({rowWidget, item.swatch.has_value(), label, value});
    }
}

}  // namespace quillmere
