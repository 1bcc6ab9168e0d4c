/*
 * Tests the Network page and the interface table inside it. The page tests render fixture states
 * in a host widget and check the headline rates, the listed interfaces and that a new revision
 * refills the same table. The table tests build InterfaceTable directly from hand-made rows, so
 * they can choose which interfaces are idle, renamed or left out of the totals. names() reduces a
 * table to its first column, which lets order and filtering be compared in one step.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/Qt/ModulePage.h"
#include "App/Desktop/Qt/PageTable.h"
#include "App/Pages/InterfaceNames.h"
#include "App/Pages/Qt/InterfaceTable.h"
#include "App/Pages/Qt/NetworkPage.h"
#include "tests/PagesViews/ModulePageFixtures.h"
#include "tests/PagesViews/PageProbe.h"

namespace quillmere {
namespace {

using testing::PageProbe;
using Tone = PopoverText::Tone;

struct Rendered {
    std::unique_ptr<QWidget> host;
    ModulePage* page = nullptr;
    PageProbe probe() const { return {page}; }
};

Rendered render(const NetworkPageState& state) {
    Rendered r;
    r.host = std::make_unique<QWidget>();
    r.host->resize(1000, 900);
    auto* layout = new QVBoxLayout(r.host.get());
    // The 1 is the starting revision; the test that updates the page passes 2.
    r.page = NetworkPage::makePage(state, fixtures::networkChart(Theme::ChartPalette::standard), 1,
                                   r.host.get());
    layout->addWidget(r.page);
    return r;
}

// Arguments follow the field order of InterfaceRow. With counts false the table adds "not in
// totals" to the kind, and active decides whether the row waits behind the toggle.
InterfaceRow row(std::string name, std::string kind, bool counts, bool active,
                 std::string download = "0 B/s", std::string upload = "0 B/s") {
    return {std::move(name), std::move(kind), counts, active, std::move(download),
            std::move(upload)};
}

// Reads the rows the table presents at the moment, top to bottom, so idle interfaces still behind
// the toggle are absent from the result.
std::vector<std::string> names(const InterfaceTable& table) {
    std::vector<std::string> out;
    for (const auto& r : table.table()->rows()) {
        out.push_back(r.cells[0].text);
    }
    return out;
}

TEST(NetworkPageTests, HeroesAndInterfacesFollowTheRates) {
    struct Case {
        const char* label;
        NetworkPageState state;
        std::vector<std::string> spoken;
        bool noInterfaces;
    };
    // Rates step by 1000, unlike memory sizes: the fixture's 1,840,000 reads 1.84 MB/s and its
    // 96,400 reads 96.4 KB/s.
    const Case cases[] = {
        {"a laptop on Wi-Fi with a VPN", fixtures::laptopNetwork(),
         {"Download, 1.84 MB/s", "Upload, 96.4 KB/s"}, false},
        {"no rates yet", NetworkPageState{}, {"Download, \u2013", "Upload, \u2013"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Rendered r = render(c.state);
        for (const auto& text : c.spoken) {
            EXPECT_TRUE(r.probe().says(text)) << text;
        }
        EXPECT_TRUE(r.probe().hasCard("Interfaces"));
        EXPECT_EQ(r.probe().hasText("No active interfaces"), c.noInterfaces);
        EXPECT_NE(r.page->chartCard(), nullptr);
    }
}

TEST(NetworkPageTests, ANewRevisionRefillsTheInterfaces) {
    Rendered r = render(fixtures::laptopNetwork());
    auto* table = r.page->findChild<InterfaceTable*>();
    ASSERT_NE(table, nullptr);
    // The fixture has four interfaces, but enp0s31f6 and docker0 carry no traffic and are left
    // out; wlp2s0 leads with 1,472,000 received against 368,000.
    EXPECT_EQ(names(*table), (std::vector<std::string>{"wlp2s0", "tun0"}));
    NetworkPageState next = fixtures::laptopNetwork();
    // Lifts tun0 above wlp2s0's 1,472,000, so the swapped order below shows that the rows were
    // sorted again.
    next.rates->interfaces[1].receivedPerSecond = 9'000'000;
    NetworkPage::updatePage(*r.page, next, fixtures::networkChart(Theme::ChartPalette::standard), 2);
    // A new table would forget whether idle rows were being shown, so the old one has to be kept.
    EXPECT_EQ(r.page->findChild<InterfaceTable*>(), table);
    EXPECT_EQ(names(*table), (std::vector<std::string>{"tun0", "wlp2s0"}));
}

// Idle interfaces wait behind a toggle; the choice stays while the table
// does, across new rows.
TEST(InterfaceTableTests, IdleInterfacesAreShownOnlyOnRequest) {
    struct Case {
        const char* label;
        std::vector<InterfaceRow> rows;
        bool pressToggle;
        bool emptyText;
        std::string toggle;  // empty: no toggle
        std::vector<std::string> shown;
    };
    // Active and idle rows alternate, so the expected lists show the two groups being separated
    // while each keeps its given order.
    const std::vector<InterfaceRow> mixed = {
        row("wlp2s0", "Physical", true, true), row("enp0s31f6", "Physical", true, false),
        row("tun0", "VPN Tunnel", false, true), row("wwan0", "Physical", true, false)};
    const std::vector<InterfaceRow> allIdle = {row("enp0s31f6", "Physical", true, false),
                                               row("wwan0", "Physical", true, false)};
    const Case cases[] = {
        {"no rows", {}, false, true, "", {}},
        {"all active", {row("wlp2s0", "Physical", true, true)}, false, false, "", {"wlp2s0"}},
        {"active first, idle hidden", mixed, false, false, "Show Inactive (2)", {"wlp2s0", "tun0"}},
        {"idle shown after the active ones", mixed, true, false, "Hide Inactive",
         {"wlp2s0", "tun0", "enp0s31f6", "wwan0"}},
        {"none active: header only", allIdle, false, false, "Show Inactive (2)", {}},
        {"none active, shown", allIdle, true, false, "Hide Inactive", {"enp0s31f6", "wwan0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        InterfaceTable table(c.rows);
        if (c.pressToggle) {
            table.toggle()->click();
        }
        const PageProbe probe{&table};
        EXPECT_EQ(probe.hasText("No active interfaces"), c.emptyText);
        // isVisibleTo asks whether the toggle would be visible if the table were shown, which it
        // never is in this test.
        EXPECT_EQ(table.toggle()->isVisibleTo(&table), !c.toggle.empty());
        if (!c.toggle.empty()) {
            EXPECT_EQ(table.toggle()->text().toStdString(), c.toggle);
        }
        // Idle rows alone still bring up the table, with just its header; only an empty input
        // hides it.
        EXPECT_EQ(table.table()->isVisibleTo(&table), !c.rows.empty());
        EXPECT_EQ(names(table), c.shown);
        for (const auto& shown : table.table()->rows()) {
            // Activity is judged by name, so a new case with another active interface needs its
            // name added here.
            const bool active = shown.cells[0].text == "wlp2s0" || shown.cells[0].text == "tun0";
            EXPECT_EQ(shown.cells[0].tone, active ? Tone::primary : Tone::secondary)
                << shown.cells[0].text;
        }
    }
}

TEST(InterfaceTableTests, TheChoiceOutlivesNewRows) {
    InterfaceTable table({row("wlp2s0", "Physical", true, true), row("eth0", "Physical", true, false)});
    table.toggle()->click();
    table.setRows({row("wlp2s0", "Physical", true, true), row("eth0", "Physical", true, false),
                   row("eth1", "Physical", true, false)});
    EXPECT_EQ(names(table), (std::vector<std::string>{"wlp2s0", "eth0", "eth1"}));
    table.toggle()->click();
    // Counts eth0 and eth1: the number follows the new rows, not the single idle one the table
    // began with.
    EXPECT_EQ(table.toggle()->text(), "Show Inactive (2)");
    table.setRows({row("wlp2s0", "Physical", true, true)});
    EXPECT_FALSE(table.toggle()->isVisibleTo(&table));
}

// A row is read as its display name with the kind and both rates; the system
// name sits beside the display name only when they differ.
TEST(InterfaceTableTests, RowsSayTheirKindAndShowTheSystemNameWhenRenamed) {
    struct Case {
        const char* label;
        InterfaceRow row;
        std::string text;
        std::optional<std::string> caption;
        std::string kind;
        std::string spokenValue;
    };
    const Case cases[] = {
        {"no display name", row("wlp2s0", "Physical", true, true, "1.47 MB/s", "67.5 KB/s"),
         "wlp2s0", std::nullopt, "Physical", "Physical, download 1.47 MB/s, upload 67.5 KB/s"},
        {"renamed", row("enp0s31f6", "Physical", true, true), "Ethernet", "enp0s31f6", "Physical",
         "Physical, download 0 B/s, upload 0 B/s"},
        {"a VPN with traffic", row("tun0", "VPN Tunnel", false, true, "368 KB/s", "28.9 KB/s"),
         "tun0", std::nullopt, "VPN Tunnel, not in totals",
         "VPN Tunnel, not in totals, download 368 KB/s, upload 28.9 KB/s"},
    };
    // Display names are shared state and not an argument of the table, so they must be in place
    // before the tables are built. Only enp0s31f6 is mapped; the other rows keep their system name
    // and have no caption.
    replaceInterfaceDisplayNames({{"enp0s31f6", "Ethernet"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        InterfaceTable table({c.row});
        ASSERT_EQ(table.table()->rows().size(), 1u);
        const auto& shown = table.table()->rows()[0];
        EXPECT_EQ(shown.cells[0].text, c.text);
        EXPECT_EQ(shown.cells[0].caption, c.caption);
        EXPECT_EQ(shown.cells[1].text, c.kind);
        EXPECT_EQ(shown.cells[2].text, c.row.download);
        EXPECT_EQ(shown.cells[3].text, c.row.upload);
        EXPECT_TRUE(shown.cells[2].digits && shown.cells[3].digits);
        EXPECT_EQ(shown.spokenLabel, c.text);
        EXPECT_EQ(shown.spokenValue, c.spokenValue);
    }
    // Has to stay after the loop, as the renamed case depends on the mapping set above.
    refreshInterfaceNames();
}

}  // namespace
}  // namespace quillmere
