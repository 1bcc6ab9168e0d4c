#include "App/MenuBar/Qt/ModulePopoverView.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QVBoxLayout>

#include <variant>

#include "App/MenuBar/PopoverNotice.h"
#include "App/MenuBar/Qt/NetworkLegendEntry.h"
#include "App/MenuBar/Qt/PopoverLayout.h"
#include "App/MenuBar/Qt/PopoverNoticeLine.h"
#include "App/SharedViews/Qt/LiveChartWidget.h"
#include "App/SharedViews/Qt/MemoryBarView.h"
#include "App/SharedViews/Qt/StatBlocks.h"
#include "App/SharedViews/Qt/TopList.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr double memoryBarHeight = 8;
constexpr int memoryStatsSpacing = 8;
constexpr int legendSpacing = 24;
constexpr int iconPixels = 32;  // the 16-point icon at twice the density

std::vector<StatBlocks::Item> blockItems(const std::vector<PopoverSpec::StatItem>& items) {
    std::vector<StatBlocks::Item> result;
    result.reserve(items.size());
    for (const auto& item : items) {
        result.push_back({item.label, item.value, item.swatch});
    }
    return result;
}

}  // namespace

void ModulePopoverView::Refresher::operator()() const {
    if (view) {
        view->refresh();
    }
}

ModulePopoverView::ModulePopoverView(Make make, std::vector<Subscribe> subscriptions,
                                     PopoverEnvironment environment,
                                     std::function<void()> onOpenWindow, QWidget* parent)
    : QWidget(parent),
      make_(std::move(make)),
      environment_(std::move(environment)),
      onOpenWindow_(std::move(onOpenWindow)),
      refresher_(std::make_shared<Refresher>(Refresher{this})) {
    setViewEnvironment(*this, environment_.view);
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);
    stack_->setSizeConstraint(QLayout::SetFixedSize);
    chart_ = new LiveChartWidget(this);
    chart_->setObjectName(QStringLiteral("liveChart"));
    for (const auto& subscribe : subscriptions) {
        tokens_.push_back(subscribe(refresher_));
    }
    if (environment_.insights) {
        if (auto source = environment_.insights->source.lock()) {
            tokens_.push_back(source->observers().add(refresher_, [](Refresher& r) { r(); }));
        }
    }
    refresh();
}

ModulePopoverView::~ModulePopoverView() {
    refresher_->view = nullptr;
    for (auto& token : tokens_) {
        token.cancel();
    }
}

void ModulePopoverView::refresh() {
    PopoverSpec spec = make_(environment_.view.chartPalette);
    const bool available = !spec.unavailableReason.has_value();

    setUpdatesEnabled(false);
    // The chart outlives every frame: taken out of the old one before it goes.
    chart_->hide();
    chart_->setParent(this);
    if (frame_) {
        // Later, not now: the refresh may come from within one of its buttons.
        stack_->removeWidget(frame_);
        frame_->hide();
        frame_->deleteLater();
        frame_ = nullptr;
    }

    PopoverLayout::Content content;
    content.title = spec.title;
    content.hero = spec.hero;
    content.heroCaption = spec.heroCaption;
    content.status = spec.status;
    content.statusText = spec.statusText;
    content.unavailableReason = spec.unavailableReason;
    content.metric = spec.metric;
    content.onOpenWindow = onOpenWindow_;
    content.notice = makeNotice(spec);
    if (available) {
        chart_->setSettings(std::move(spec.chart));
        content.chart.reset(chart_);  // the frame's card takes it in
        content.stats = makeStats(spec.stats);
        if (spec.list) {
            content.list = makeList(*spec.list);
        }
    }
    frame_ = new PopoverLayout(std::move(content), this);
    stack_->addWidget(frame_);
    if (available) {
        chart_->show();
        chart_->redraw();
    }
    frame_->show();
    setUpdatesEnabled(true);
}

std::unique_ptr<QWidget> ModulePopoverView::makeNotice(const PopoverSpec& spec) const {
    if (!environment_.insights || !environment_.insights->active) {
        return nullptr;
    }
    auto notice = PopoverNotice::select(spec.metric, environment_.insights->active());
    if (!notice) {
        return nullptr;
    }
    return std::make_unique<PopoverNoticeLine>(std::move(*notice), environment_.insights->open);
}

std::unique_ptr<QWidget> ModulePopoverView::makeStats(const PopoverSpec::Stats& stats) const {
    if (const auto* blocks = std::get_if<PopoverSpec::StatBlocks>(&stats)) {
        return std::make_unique<StatBlocks>(blockItems(blocks->items), blocks->columns);
    }
    if (const auto* memory = std::get_if<PopoverSpec::MemoryStats>(&stats)) {
        auto box = std::make_unique<QWidget>();
        box->setObjectName(QStringLiteral("memoryStats"));
        // The bar spans the card's whole content width.
        box->setFixedWidth(static_cast<int>(Theme::Layout::popoverWidth - 2 * Theme::Space::l -
                                            2 * Theme::Space::m));
        auto* column = new QVBoxLayout(box.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(memoryStatsSpacing);
        if (!memory->bar.empty()) {
            column->addWidget(new MemoryBarView(memory->bar, memory->total,
                                                memory->barAccessibilityValue, memoryBarHeight));
        }
        column->addWidget(new StatBlocks(blockItems(memory->blocks.items), memory->blocks.columns));
        return box;
    }
    const auto& legend = std::get<PopoverSpec::Legend>(stats);
    auto row = std::make_unique<QWidget>();
    row->setObjectName(QStringLiteral("legend"));
    auto* line = new QHBoxLayout(row.get());
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(legendSpacing);
    for (const auto& entry : legend.entries) {
        line->addWidget(new NetworkLegendEntry(entry, legend.hue), 0, Qt::AlignVCenter);
    }
    line->addStretch(1);
    return row;
}

std::unique_ptr<QWidget> ModulePopoverView::makeList(const PopoverSpec::List& list) const {
    std::vector<TopList::Row> rows;
    rows.reserve(list.rows.size());
    for (const auto& row : list.rows) {
        TopList::Row out{row.id, row.name, row.value, row.isRemainder, std::nullopt, nullptr};
        if (row.icon) {
            const QIcon icon = QIcon::fromTheme(QString::fromStdString(row.icon->name));
            if (!icon.isNull()) {
                out.icon = icon.pixmap(iconPixels, iconPixels).toImage();
            }
        }
        if (row.processID && environment_.openProcess && environment_.openProcess->handler) {
            out.action = [handler = environment_.openProcess->handler, pid = *row.processID] {
                handler(pid);
            };
        }
        rows.push_back(std::move(out));
    }
    auto view = std::make_unique<TopList>(list.title, std::move(rows), list.placeholderRows,
                                          list.showsIcons, list.actionHint);
    view->setEmptyText(list.emptyText);
    return view;
}

}  // namespace quillmere
