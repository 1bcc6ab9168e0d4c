/*
 * Assembles a page from blocks that are made when first needed and afterwards updated, shown or
 * hidden. The constructor places the header and the detail, then hands over to update, which
 * chooses between the notice and the data blocks. Each new block goes through place, which keeps
 * the order of the Block enum whatever the order of creation.
 */
#include "App/Desktop/Qt/ModulePage.h"

#include <algorithm>

#include "App/Desktop/Qt/HeroRow.h"
#include "App/Desktop/Qt/MainChartCard.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Desktop/Qt/PageHeader.h"
#include "App/SharedViews/Qt/ShowIf.h"
#include "App/SharedViews/Qt/UnavailableNotice.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

// Asks whether the widget is hidden in its own parent, so a block counts as shown even while the
// page is not on screen. Null gives false.
bool isShown(const QWidget* widget) {
    return widget && widget->isVisibleTo(widget->parentWidget());
}

}  // namespace

ModulePage::ModulePage(Content content, QWidget* detail, QWidget* parent) : PageContainer(parent) {
    setAccessibleName(QString::fromStdString(content.summary.title));
    // The hue is taken once, from the parent's environment; update passes no symbol or colour to
    // the header.
    const auto palette = viewEnvironment(parent).chartPalette;
    header_ = new PageHeader({content.summary.title,
                              ModulePageLayout::headerSymbol(content.symbol, content.metric),
                              Theme::color(palette, content.metric), std::nullopt,
                              content.summary.status, content.summary.statusText});
    place(Block::header, header_);
    if (detail) {
        detail_ = detail;
        // Made before the page, the detail stands ahead of it in the
        // window's chain of Tab, and so do the rows it makes later beside
        // its own; out of its parent, it joins the chain after the page as
        // the page takes it in, and the page's own stop leads its controls.
        detail_->setParent(nullptr);
        place(Block::detail, detail_);
    }
    update(std::move(content));
}

void ModulePage::place(Block block, QWidget* widget) {
    // Blocks keep the page's order whenever they are first made.
    const auto at = std::lower_bound(placed_.begin(), placed_.end(), block);
    const int index = static_cast<int>(at - placed_.begin());
    placed_.insert(at, block);
    insertBlock(index, widget);
}

void ModulePage::update(Content content) {
    header_->setContent({content.summary.title, std::nullopt, std::nullopt, std::nullopt,
                         content.summary.status, content.summary.statusText});
    // Computed before the key figures are moved out of content below, since it asks whether there
    // are some.
    const auto blocks = ModulePageLayout::blocks(content.summary, content.heroes,
                                                 !content.kpis.empty(), content.chart.has_value());
    if (blocks.unavailableReason) {
        if (!noticeCard_) {
            notice_ = new UnavailableNotice(*blocks.unavailableReason, this);
            noticeCard_ = new PageCard(std::nullopt, notice_);
            place(Block::notice, noticeCard_);
        }
        notice_->setReason(*blocks.unavailableReason);
        showIf(noticeCard_, true);
        // On a page that starts out unavailable these pointers are still null, so showIf has to
        // accept null.
        showIf(heroRow_, false);
        showIf(chartCard_, false);
        showIf(detail_, false);
        // The hidden blocks keep their old content until data returns, when the code below
        // refreshes them before showing them.
        return;
    }
    showIf(noticeCard_, false);
    if (heroRow_) {
        heroRow_->setContent(blocks.heroes, std::move(content.kpis));
    } else {
        heroRow_ = new HeroRow(blocks.heroes, std::move(content.kpis));
        place(Block::heroes, heroRow_);
    }
    showIf(heroRow_, true);
    if (content.chart) {
        if (chartCard_) {
            chartCard_->setChart(*content.chart, content.revision);
        } else {
            chartCard_ = new MainChartCard(*content.chart, content.revision,
                                           std::string(ModulePageLayout::chartTitle),
                                           Theme::Chart::pageWindowSeconds, this);
            place(Block::chart, chartCard_);
        }
    }
    // Without a chart in the new content, an existing card is kept but hidden, and the next chart
    // goes into it through setChart.
    showIf(chartCard_, content.chart.has_value());
    showIf(detail_, true);
}

void ModulePage::setRevision(int revision) {
    // No card exists until some content has brought a chart. A hidden card still receives the
    // revision.
    if (chartCard_) {
        chartCard_->setRevision(revision);
    }
}

HeroRow* ModulePage::heroRow() const {
    return isShown(heroRow_) ? heroRow_ : nullptr;
}

MainChartCard* ModulePage::chartCard() const {
    return isShown(chartCard_) ? chartCard_ : nullptr;
}

}  // namespace quillmere
