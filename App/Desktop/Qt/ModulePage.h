#pragma once

#include <optional>
#include <string>
#include <vector>

#include "App/Desktop/ChartSpec.h"
#include "App/Desktop/ModulePageLayout.h"
#include "App/Desktop/ModuleSummary.h"
#include "App/Desktop/Qt/PageContainer.h"
#include "App/MenuBar/Qt/StatBlocks.h"
#include "DesignSystem/ThemeMetric.h"

namespace quillmere {

class MainChartCard;
class HeroRow;

// The frame every module page shares: the header (symbol and hue of the
// metric from the view environment's chart palette, status badge); then
// either one untitled card with the reason the data is unavailable, or the
// hero row with the key figures, the "Last 5 Minutes" chart when there is
// one, and the page's own detail.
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

    void setRevision(int revision);

    HeroRow* heroRow() const { return heroRow_; }
    MainChartCard* chartCard() const { return chartCard_; }

private:
    HeroRow* heroRow_ = nullptr;
    MainChartCard* chartCard_ = nullptr;
};

}  // namespace quillmere
