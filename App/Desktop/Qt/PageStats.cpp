#include "App/Desktop/Qt/PageStats.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/Desktop/ModulePageLayout.h"
#include "App/MenuBar/Qt/LegendSwatch.h"
#include "App/MenuBar/Qt/PopoverText.h"
#include "App/MenuBar/Qt/StatRow.h"
#include "App/MenuBar/Qt/TextLine.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"

namespace quillmere {

namespace {

QVBoxLayout* rowStack(QWidget* owner, QWidget* parent) {
    auto* stack = new QVBoxLayout(owner);
    stack->setContentsMargins(0, 0, 0, 0);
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
    auto* stack = rowStack(this, parent);
    for (const auto& item : rows) {
        auto* rowWidget = new QWidget(this);
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(static_cast<int>(ModulePageLayout::swatchedRowSpacing));
        if (item.swatch) {
            row->addWidget(new LegendSwatch(*item.swatch, rowWidget), 0, Qt::AlignVCenter);
        }
        row->addWidget(new TextLine(item.label, Theme::Typography::body(), PopoverText::Tone::secondary,
                                    rowWidget));
        row->addStretch(1);
        row->addWidget(new TextLine(item.value, PopoverText::monospacedDigits(Theme::Typography::body()),
                                    PopoverText::Tone::primary, rowWidget));
        rowWidget->setAccessibleName(QString::fromStdString(item.label + ", " + item.value));
        stack->addWidget(rowWidget);
    }
}

}  // namespace quillmere
