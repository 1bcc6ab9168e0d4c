#pragma once

#include <optional>
#include <string>
#include <vector>

#include "App/Desktop/ChartSpec.h"
#include "App/Desktop/ModulePageLayout.h"
#include "App/Desktop/ModuleSummary.h"
#include "App/Desktop/Qt/PageContainer.h"
#include "App/SharedViews/Qt/StatBlocks.h"
#include "DesignSystem/ThemeMetric.h"

namespace quillmere {

class HeroRow;
class MainChartCard;
class PageCard;
class PageHeader;
class UnavailableNotice;

// The frame every module page shares: the header (symbol and hue of the
// metric from the view environment's chart palette, status badge); then
// either one untitled card with the reason the data is unavailable, or the
// hero row with the key figures, the "Last 5 Minutes" chart when there is
// one, and the page's own detail.
//
// A live page is built once and then updated in place: `update` changes the
// texts, figures and chart of the widgets it has, makes a block only the
// first time it is needed and hides what the new content lacks, so a frame
// costs what changed rather than a new page. The detail belongs to the page
// that made it and updates itself; while the data is unavailable it is
// hidden, not destroyed.
class ModulePage final : public PageContainer {
    Q_OBJECT

public:
    struct Content {
        ModuleSummary summary;
        Theme::Metric metric = Theme::Metric::cpu;
        std::optional<std::string> symbol;
        std::optional<std::vector<HeroItem>> heroes;  // none: one hero from the summary
        std::vector<StatBlocks::Item> kpis;
        std::optional<ChartSpec> chart;
        int revision = 0;
    };

    // The page takes `detail` (may be null), shown last.
    ModulePage(Content content, QWidget* detail, QWidget* parent = nullptr);

    // Shows new content in the widgets already made. The metric and symbol
    // are the page's own and stay.
    void update(Content content);
    void setRevision(int revision);

    // The blocks on show; null while hidden or never needed.
    HeroRow* heroRow() const;
    MainChartCard* chartCard() const;
    QWidget* detail() const { return detail_; }

private:
    enum class Block { header, notice, heroes, chart, detail };
    void place(Block block, QWidget* widget);

    PageHeader* header_ = nullptr;
    PageCard* noticeCard_ = nullptr;
    UnavailableNotice* notice_ = nullptr;
    HeroRow* heroRow_ = nullptr;
    MainChartCard* chartCard_ = nullptr;
    QWidget* detail_ = nullptr;
    std::vector<Block> placed_;
};

}  // namespace quillmere
