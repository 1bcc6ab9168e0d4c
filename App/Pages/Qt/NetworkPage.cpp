/*
 * Builds the Network section from the session's network state and keeps it current. The
 * constructor subscribes to the network revision and then calls refresh(), which builds the page
 * through makePage() the first time and hands it to updatePage() afterwards, so the widgets stay
 * in place. Both paths shape the state with the same content() and rowsOf(), so a first build and
 * an update agree for the same state.
 */
#include "App/Pages/Qt/NetworkPage.h"

#include <QVBoxLayout>

#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/ModuleSummaries.h"
#include "App/Desktop/Qt/ModulePage.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Pages/InterfaceNames.h"
#include "App/Pages/ModuleChartSpecs.h"
#include "App/Pages/Qt/InterfaceTable.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"

namespace quillmere {

namespace {

// Without rates the rows are asked for with nullopt, not with an empty list, which keeps a missing
// reading apart from one that has no interfaces.
std::vector<InterfaceRow> rowsOf(const NetworkPageState& state) {
    return interfaceRows(state.rates ? std::optional(state.rates->interfaces) : std::nullopt);
}

ModulePage::Content content(const NetworkPageState& state, const ChartSpec& chart,
                            std::int64_t revision) {
    ModulePage::Content out;
    out.summary = summary(state);
    out.metric = Theme::Metric::network;
    // The pointer to member picks the rate to read, so both heroes follow one rule: without rates
    // the value goes on as nullopt instead of 0.
    const auto rate = [&](double NetworkRates::*field) {
        return DisplayValue::fromByteRate(
            state.rates ? std::optional<double>((*state.rates).*field) : std::nullopt,
            ByteScale::decimal);
    };
    out.heroes = std::vector<HeroItem>{
        {std::string("Download"), rate(&NetworkRates::receivedPerSecond), std::nullopt},
        {std::string("Upload"), rate(&NetworkRates::sentPerSecond), std::nullopt}};
    out.chart = chart;
    out.revision = static_cast<int>(revision);
    return out;
}

}  // namespace

ModulePage* NetworkPage::makePage(const NetworkPageState& state, const ChartSpec& chart,
                                  std::int64_t revision, QWidget* parent) {
    auto* table = new InterfaceTable(rowsOf(state), parent);
    return new ModulePage(content(state, chart, revision),
                          new PageCard(std::string("Interfaces"), table), parent);
}

void NetworkPage::updatePage(ModulePage& page, const NetworkPageState& state,
                             const ChartSpec& chart, std::int64_t revision) {
    page.update(content(state, chart, revision));
    // makePage() put the table inside a card, so it is looked up below the detail; without a
    // detail or a table only the content is updated.
    if (page.detail()) {
        if (auto* table = page.detail()->findChild<InterfaceTable*>()) {
            table->setRows(rowsOf(state));
        }
    }
}

NetworkPage::NetworkPage(DesktopSession& session, QWidget* parent)
    : QWidget(parent), session_(session), self_(std::make_shared<NetworkPage*>(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tokens_.push_back(
        session_.network->observeRevision(self_, [](NetworkPage*& page) { page->refresh(); }));
    refreshInterfaceNames();
    refresh();
}

NetworkPage::~NetworkPage() = default;

void NetworkPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshInterfaceNames();
}

void NetworkPage::refresh() {
    const ChartSpec chart =
        modelChartSpec(DashboardModule::network, session_.models(), session_.memory->value(), false,
                       viewEnvironment(this).chartPalette);
    const auto& state = session_.network->value();
    if (page_) {
        updatePage(*page_, state, chart, session_.network->revision());
        return;
    }
    page_ = makePage(state, chart, session_.network->revision(), this);
    layout()->addWidget(page_);
}

}  // namespace quillmere
