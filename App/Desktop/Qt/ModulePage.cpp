#include "App/Desktop/Qt/ModulePage.h"

#include "App/Desktop/Qt/HeroRow.h"
#include "App/Desktop/Qt/MainChartCard.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Desktop/Qt/PageHeader.h"
#include "App/MenuBar/Qt/UnavailableNotice.h"
#include "DesignSystem/ChartPalette.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

ModulePage::ModulePage(Content content, QWidget* detail, QWidget* parent) : PageContainer(parent) {
    const auto palette = viewEnvironment(parent).chartPalette;
    addBlock(new PageHeader({content.summary.title,
                             ModulePageLayout::headerSymbol(content.symbol, content.metric),
                             Theme::color(palette, content.metric), std::nullopt, content.summary.status,
                             content.summary.statusText}));
    const auto blocks = ModulePageLayout::blocks(content.summary, content.heroes, !content.kpis.empty(),
                                                 content.chart.has_value());
    if (blocks.unavailableReason) {
        addBlock(new PageCard(std::nullopt, new UnavailableNotice(*blocks.unavailableReason)));
        delete detail;
        return;
    }
    heroRow_ = new HeroRow(blocks.heroes, std::move(content.kpis));
    addBlock(heroRow_);
    if (content.chart) {
        chartCard_ = new MainChartCard(*content.chart, content.revision,
                                       std::string(ModulePageLayout::chartTitle),
                                       Theme::Chart::pageWindowSeconds, this);
        addBlock(chartCard_);
    }
    if (detail) {
        addBlock(detail);
    }
}

void ModulePage::setRevision(int revision) {
    if (chartCard_) {
        chartCard_->setRevision(revision);
    }
}

}  // namespace quillmere
