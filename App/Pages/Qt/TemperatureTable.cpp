/*
 * Shows meter rows in a grid that reflows with its width. The constructor creates the rows once;
 * each resize turns the new width into a column count, and arrange moves the same widgets when
 * that count differs. Without meters there is only a line of text, and grid_ stays null, which
 * resizeEvent checks.
 */
#include "App/Pages/Qt/TemperatureTable.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "App/Pages/Qt/SiliconMeterRow.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"

namespace quillmere {

namespace {

constexpr double minimumColumnWidth = 240;
constexpr int columnSpacing = 24;

}  // namespace

int TemperatureTable::columnsFor(double width) {
    // n columns need n * 240 + (n - 1) * 24 points, so with one spacing added to the width each
    // column costs 264. A width of 504 gives 528 / 264 = 2 columns, 503 gives 1.
    const int fit = static_cast<int>(
        std::floor((width + columnSpacing) / (minimumColumnWidth + columnSpacing)));
    return std::max(1, fit);
}

TemperatureTable::TemperatureTable(const std::vector<SiliconPageContent::Meter>& meters,
                                   DynamicColor color, QWidget* parent)
    : QWidget(parent) {
    if (meters.empty()) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* text = new TextLine("No temperature sensors", Theme::Typography::body(),
                                  PopoverText::Tone::secondary, this);
        text->setAccessibleName(QStringLiteral("No temperature sensors"));
        layout->addWidget(text);
        return;
    }
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(columnSpacing);
    // Read once, here; a later change of density does not alter the spacing of this table.
    const bool compact = viewEnvironment(parent).density == Theme::Density::compact;
    grid_->setVerticalSpacing(compact ? 8 : 12);
    for (const auto& meter : meters) {
        rows_.push_back(siliconMeterRow(meter, color, this));
    }
    arrange(1);
}

void TemperatureTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (grid_) {
        arrange(columnsFor(event->size().width()));
    }
}

void TemperatureTable::arrange(int columns) {
    if (columns == columns_) {
        return;
    }
    // Leaves the layout only; the row widgets live on and are added again below.
    for (auto* row : rows_) {
        grid_->removeWidget(row);
    }
    // Runs to the larger of the old and new counts, because a QGridLayout column keeps its stretch
    // when emptied. Going from 3 columns to 2 resets column 2 to 0; otherwise it would still claim
    // a third of the width.
    for (int column = 0; column < std::max(columns_, columns); ++column) {
        grid_->setColumnStretch(column, column < columns ? 1 : 0);
        grid_->setColumnMinimumWidth(column, 0);
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int index = static_cast<int>(i);
        grid_->addWidget(rows_[i], index / columns, index % columns, Qt::AlignTop);
    }
    columns_ = columns;
}

}  // namespace quillmere
