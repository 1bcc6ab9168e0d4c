/*
 * Builds one widget holding four tile contents with made-up readings and registers it as a gallery
 * subject. The helpers at the top make the insights state, which both insights tiles receive; the
 * two small tiles get summaries filled in by hand. All the work happens in the widget's
 * constructor, which lays out the cards, then shows the widget off screen, so it is already laid
 * out when the registered function returns it.
 */
#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "App/Desktop/ChartSpec.h"
#include "App/Pages/Qt/InsightsTileContent.h"
#include "App/Pages/Qt/SmallTileContent.h"
#include "App/SharedViews/Qt/CardBackground.h"
#include "DesignSystem/Theme.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

// The kind must be set before the id is copied into the finding, or the two ids would differ.
InsightsController::Insight insight(FindingKind kind, StatusLevel severity, std::string headline) {
    InsightsController::Insight out;
    out.id.kind = kind;
    out.finding.id = out.id;
    out.finding.severity = severity;
    out.explanation.headline = std::move(headline);
    return out;
}

InsightsPageState busyInsights() {
    InsightsPageState state;
    state.active = {
        insight(FindingKind::cpuAnomaly, StatusLevel::high,
                "CPU load has been unusually high for 6 minutes, mostly from “firefox”"),
        insight(FindingKind::fanSpinUp, StatusLevel::elevated, "The fans spun up to 4200 rpm"),
        insight(FindingKind::systemMemoryGrowth, StatusLevel::elevated,
                "Memory use grew by 2.1 GB in the last 20 minutes"),
    };
    // Both entries come from the same arguments, so they share kind, severity and headline.
    state.recent = {insight(FindingKind::powerAnomaly, StatusLevel::elevated, "Power draw"),
                    insight(FindingKind::powerAnomaly, StatusLevel::elevated, "Power draw")};
    return state;
}

// Tile contents on cards of a tile's size, side by side, for the states the
// laptop fixture of the page does not reach: findings, alerts, and a small
// tile with both a caption and a failure.
class TilesSubject final : public QWidget {
public:
    TilesSubject() {
        setAutoFillBackground(true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(12);
        const int pad = static_cast<int>(Theme::padding(Theme::Density::comfortable));
        // Takes content made without a parent and hands it to the box, itself a child of this
        // widget, so Qt's parent chain frees everything.
        const auto card = [&](QWidget* content, int width, int height) {
            auto* box = new CardBackground(Theme::Radius::tile, this);
            auto* inside = new QVBoxLayout(box);
            inside->setContentsMargins(pad, pad, pad, pad);
            content->setParent(box);
            inside->addWidget(content);
            box->setFixedSize(width, height);
            row->addWidget(box, 0, Qt::AlignTop);
        };
        card(new InsightsTileContent(busyInsights(), TileSize::medium, Theme::Density::comfortable),
             336, 204);
        card(new InsightsTileContent(busyInsights(), TileSize::large, Theme::Density::comfortable),
             336, 312);

        ModuleSummary alerting;
        alerting.title = "Memory";
        // The factor 1ull << 30 matches the binary scale: 14.2 × 1,073,741,824 bytes.
        alerting.hero = DisplayValue::fromBytes(14.2 * (1ull << 30), ByteScale::binary);
        alerting.caption = "of 16.0 GB used";
        alerting.status = StatusLevel::critical;
        alerting.statusText = "Pressure Critical";
        ChartSpec chart;
        auto* memory = new SmallTileContent(DashboardModule::memory, alerting, chart, 0,
                                            Theme::ChartPalette::standard);
        ModuleSummary failed;
        failed.title = "GPU";
        failed.caption = "Idle";
        failed.unavailableReason = "GPU data is not available on this computer";
        auto* gpu = new SmallTileContent(DashboardModule::gpu, failed, chart, 0,
                                         Theme::ChartPalette::standard);
        card(memory, 162, 96);
        card(gpu, 162, 96);
        // The height is the tallest card plus both margins: 312 + 16 + 16 = 344. The cards, gaps
        // and margins need 996 + 36 + 32 = 1064 across, so 1100 leaves 36 spare.
        resize(1100, 344);
        // Must come before show(), which then runs the usual layout without opening a window.
        setAttribute(Qt::WA_DontShowOnScreen);
        show();
        QApplication::processEvents();
    }
};

// The widget is made inside the lambda because this object is initialised at namespace scope, and
// a QWidget needs a QApplication first.
const gallery::Registration tiles{"Pages", "overview-tiles", [](const gallery::Context&) {
                                      return gallery::Subject{std::make_unique<TilesSubject>()};
                                  }};

}  // namespace
}  // namespace quillmere
