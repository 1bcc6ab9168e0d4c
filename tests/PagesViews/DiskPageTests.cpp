/*
 * Checks the Disk page from the outside: which cards and texts it shows for a given state, how its
 * rings and process table are laid out, and how a live page takes new data. A test adjusts a
 * fixture, renders it and asks the result for its visible titles and texts. Visibility matters
 * throughout, because a page keeps blocks that it has hidden, and merely finding a widget does not
 * prove that it is shown. The last test follows one page through an update, a failure and a
 * recovery.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

#include "App/Desktop/Qt/InlineNotice.h"
#include "App/Desktop/Qt/ModulePage.h"
#include "App/Desktop/Qt/PageCard.h"
#include "App/Pages/Qt/DiskPage.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "App/SharedViews/Qt/UnavailableNotice.h"
#include "tests/PagesViews/DiskPageFixtures.h"

namespace quillmere {
namespace {

// The host owns the page, so the page pointer and the widgets found through it end with this
// object.
struct Rendered {
    std::unique_ptr<QWidget> host;
    ModulePage* page = nullptr;

    std::vector<std::string> cardTitles() const {
        std::vector<std::string> titles;
        for (auto* card : page->findChildren<PageCard*>()) {
            // Asks whether the card would be visible if the page were, so it works although most
            // tests never show the host.
            if (!card->isVisibleTo(page)) {
                continue;  // a live page keeps blocks it does not show
            }
            titles.push_back(card->accessibleName().toStdString());
        }
        return titles;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (auto* line : page->findChildren<TextLine*>()) {
            if (!line->isVisibleTo(page)) {
                continue;
            }
            out.push_back(line->text());
        }
        return out;
    }
    bool hasText(const std::string& text) const {
        const auto all = texts();
        // Compares whole lines, so a text that merely contains the words does not count.
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    bool hasCard(const std::string& title) const {
        const auto all = cardTitles();
        return std::find(all.begin(), all.end(), title) != all.end();
    }
};

Rendered render(const DiskPageState& state, const ProcessesPageState& processes) {
    Rendered r;
    r.host = std::make_unique<QWidget>();
    r.host->resize(1000, 1200);
    auto* layout = new QVBoxLayout(r.host.get());
    // The 3 is the revision; updates in the tests go on from 4.
    r.page = DiskPage::makePage(state, processes,
                                fixtures::diskChart(Theme::ChartPalette::standard), 3, {},
                                r.host.get());
    layout->addWidget(r.page);
    return r;
}

ProcessesPageState busy(int count) {
    ProcessesPageState state = fixtures::busyProcesses();
    // Keeps the first rows of the fixture, in its order. The fixture has seven, and a larger count
    // would add blank rows.
    state.rows.resize(static_cast<std::size_t>(count));
    return state;
}

TEST(DiskPageTests, CardsFollowWhatTheSampleHolds) {
    struct Case {
        const char* label;
        DiskPageState state;
        bool chart;
        bool drives;
        bool volumeList;
    };
    DiskPageState noRates = fixtures::laptopDisk();
    noRates.disk.sample->io.reset();
    noRates.disk.sample->ioUnavailableReason = "no counters";
    DiskPageState noVolumes = fixtures::laptopDisk();
    // The sample stays and just its volumes go, with the reason in their place.
    noVolumes.disk.sample->volumes.clear();
    noVolumes.disk.sample->volumesUnavailableReason = "mounts unreadable";
    const Case cases[] = {
        {"laptop: two drives and an image", fixtures::laptopDisk(), true, true, true},
        {"one drive: no Drives card", fixtures::virtualMachineDisk(), true, false, true},
        {"rates unavailable: no chart, no drives", noRates, false, false, true},
        {"volumes unavailable: no volume list", noVolumes, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Rendered r = render(c.state, fixtures::busyProcesses());
        // The page gives no chart card when the rates are missing, rather than an empty one.
        EXPECT_EQ(r.page->chartCard() != nullptr, c.chart);
        // These two cards stay in every case, including the one where the volumes could not be
        // read.
        EXPECT_TRUE(r.hasCard("Volumes"));
        EXPECT_TRUE(r.hasCard("Top Processes"));
        EXPECT_EQ(r.hasCard("Drives"), c.drives);
        EXPECT_EQ(r.hasCard("Volume List"), c.volumeList);
    }
}

TEST(DiskPageTests, RatesNoticeAndVolumeReasonAreShownWhereTheirDataWouldBe) {
    DiskPageState state = fixtures::laptopDisk();
    state.disk.sample->io.reset();
    state.disk.sample->ioUnavailableReason = "no counters";
    // The volumes are left in the sample on purpose: a reason has to be shown even when there are
    // old volumes beside it.
    state.disk.sample->volumesUnavailableReason = "mounts unreadable";
    const Rendered r = render(state, fixtures::busyProcesses());
    bool ratesNotice = false;
    for (auto* notice : r.page->findChildren<InlineNotice*>()) {
        for (auto* label : notice->findChildren<QLabel*>()) {
            // The page puts its own words before the reason, so the whole sentence is compared.
            ratesNotice |= label->text() == "Read and write rates are unavailable: no counters";
        }
    }
    EXPECT_TRUE(ratesNotice);
    int shownNotices = 0;
    for (auto* notice : r.page->findChildren<UnavailableNotice*>()) {
        shownNotices += notice->isVisibleTo(r.page) ? 1 : 0;
    }
    // The missing rates use the inline kind of notice, so the one counted here is for the volumes.
    EXPECT_EQ(shownNotices, 1);
}

TEST(DiskPageTests, TheDiskImageLineOnlyComesWithTheDrivesCard) {
    const Rendered laptop = render(fixtures::laptopDisk(), fixtures::busyProcesses());
    EXPECT_TRUE(laptop.hasText("Disk Images"));
    EXPECT_TRUE(laptop.hasText("1 mounted"));
    EXPECT_TRUE(laptop.hasText("Not in totals"));
    DiskPageState oneDrive = fixtures::laptopDisk();
    // Removes the external drive and leaves the built-in one and the image. An image does not
    // count as a second drive, so the Drives card goes and takes the image line with it.
    oneDrive.disk.sample->io->drives.erase(oneDrive.disk.sample->io->drives.begin() + 1);
    EXPECT_FALSE(render(oneDrive, fixtures::busyProcesses()).hasText("Disk Images"));
}

TEST(DiskPageTests, TheProcessTableIsAlwaysFiveRowsTall) {
    struct Case {
        const char* label;
        ProcessesPageState processes;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
        // How many of the five rows are filled with a single space to hold the height: a message
        // or three processes leave 4 or 2.
        int blanks;
    };
    ProcessesPageState loadedIdle;
    loadedIdle.isLoaded = true;
    const Case cases[] = {
        {"before the first listing", ProcessesPageState{}, {"Reading processes\u2026"}, {}, 4},
        {"loaded, nothing busy", loadedIdle, {"No disk activity"}, {}, 4},
        {"three busy", busy(3), {"Firefox", "Visual Studio Code"}, {"No disk activity"}, 2},
        {"seven rows, six busy", busy(7), {"Firefox", "systemd-journald"}, {"rsync", "idle"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Rendered r = render(fixtures::laptopDisk(), c.processes);
        for (const auto& text : c.shown) {
            EXPECT_TRUE(r.hasText(text)) << text;
        }
        for (const auto& text : c.hidden) {
            EXPECT_FALSE(r.hasText(text)) << text;
        }
        const auto all = r.texts();
        // Counts over the whole page, so no other line on it may consist of a single space.
        EXPECT_EQ(std::count(all.begin(), all.end(), std::string(" ")), c.blanks);
    }
}

TEST(DiskPageTests, VolumeRingsTakeAsManyColumnsOf132PointsAsFit) {
    struct Width {
        double points;
        int columns;
    };
    // Columns of at least 132 points, 16 apart, as many as fit.
    const Width widths[] = {{0, 1},   {131, 1}, {279, 1}, {280, 2},
                            {427, 2}, {428, 3}, {576, 4}, {1020, 7}};
    for (const Width& w : widths) {
        SCOPED_TRACE(w.points);
        // n columns need 132 * n + 16 * (n - 1) points: 280 for two, 428 for three, 1020 for
        // seven. One point less gives one column less, and even no width gives one.
        EXPECT_EQ(DiskPage::ringColumns(w.points), w.columns);
    }

    // Seven volumes on a page wide enough to stack its cards: the rings fill
    // the card's width in as many columns as fit, not three.
    DiskPageState many = fixtures::laptopDisk();
    auto& volumes = many.disk.sample->volumes;
    // The fixture has three volumes, so four sticks are added, each with its own name and mount
    // point.
    for (int i = 0; volumes.size() < 7; ++i) {
        // A copy and not a reference, since push_back may move the vector's elements.
        Volume extra = volumes[2];
        extra.name = "Stick " + std::to_string(i + 1);
        extra.mountPoint = "/run/media/stick" + std::to_string(i + 1);
        volumes.push_back(extra);
    }
    for (const int hostWidth : {700, 1000}) {
        SCOPED_TRACE(hostWidth);
        Rendered r = render(many, fixtures::busyProcesses());
        // The page was made in a host 1000 points wide, so the rings must also follow a later
        // change of width.
        r.host->resize(hostWidth, 1600);
        r.host->setAttribute(Qt::WA_DontShowOnScreen);
        r.host->show();
        // Lets the layout run, because the widths and positions read below exist only after it.
        QApplication::processEvents();
        auto* rings = r.page->findChild<QWidget*>(QStringLiteral("volumeRings"));
        ASSERT_NE(rings, nullptr);
        // Worked out from the width the rings really got, so the test does not depend on the
        // page's margins.
        const int columns = DiskPage::ringColumns(rings->width());
        std::vector<QWidget*> cells;
        for (auto* cell : rings->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // A volume's cell carries an accessible name; direct children without one are passed
            // over.
            if (!cell->accessibleName().isEmpty()) {
                cells.push_back(cell);
            }
        }
        ASSERT_EQ(cells.size(), 7u);
        int firstRow = 0;
        for (QWidget* cell : cells) {
            EXPECT_GE(cell->width(), 132);
            // In Qt right() is x + width - 1, so the last point inside the rings is their width
            // less one.
            EXPECT_LE(cell->geometry().right(), rings->width() - 1);
            // Cells level with the first one make up the first row.
            firstRow += cell->y() == cells.front()->y() ? 1 : 0;
        }
        // A card may have room for more columns than there are volumes, so the count stops at
        // seven.
        EXPECT_EQ(firstRow, std::min(columns, 7));
        if (hostWidth == 700) {
            // More than three in a row shows that the columns come from the width and not from a
            // fixed number.
            EXPECT_GT(firstRow, 3);
        }
    }
}

// On Linux the Free and Available columns are one statvfs figure, read at
// different times; the note under the table says so rather than leave the
// reader to wonder what sets them apart.
TEST(DiskPageTests, TheVolumeListSaysWhyAvailableMatchesFree) {
    const Rendered r = render(fixtures::laptopDisk(), fixtures::busyProcesses());
    QStringList notes;
    for (auto* note : r.page->findChildren<Footnote*>()) {
        for (auto* label : note->findChildren<QLabel*>()) {
            notes << label->text();
        }
    }
    const QString expected = QStringLiteral(
        "Available matches Free on Linux, which keeps no purgeable space to add to it: both are "
        "the space your apps may still write, without the blocks reserved for the system. "
        "Available is measured once a minute while this page is open.");
    // The note must match in full. On failure the notes that were found are printed, so a changed
    // wording is easy to see.
    EXPECT_TRUE(notes.contains(expected)) << notes.join(QStringLiteral(" | ")).toStdString();
}

TEST(DiskPageTests, AnUnavailableFeedShowsOnlyItsReason) {
    DiskPageState state;
    state.disk.unavailableReason = "Disk statistics are not available.";
    // Busy processes are passed in, and still their card must not appear: a failed disk feed hides
    // the whole page body.
    const Rendered r = render(state, fixtures::busyProcesses());
    EXPECT_FALSE(r.page->chartCard());
    EXPECT_FALSE(r.hasCard("Volumes"));
    EXPECT_FALSE(r.hasCard("Top Processes"));
}

// A live page is refilled, not rebuilt: the widgets that show a figure stay
// and only their texts change; a feed that fails and comes back hides and
// shows the same blocks.
TEST(DiskPageTests, ANewRevisionUpdatesThePageInPlace) {
    Rendered r = render(fixtures::laptopDisk(), busy(3));
    // Pointers in tree order, so a widget that was replaced or moved shows up as well as one added
    // or removed.
    const auto before = r.page->findChildren<QWidget*>();
    const auto* chart = r.page->chartCard();
    ASSERT_NE(chart, nullptr);

    DiskPageState next = fixtures::laptopDisk();
    next.disk.sample->volumes.front().availableBytes /= 2;
    // One process more than before, yet no new widget is allowed: it has to take over one of the
    // rows that were blank.
    ProcessesPageState processes = busy(4);
    DiskPage::updatePage(*r.page, next, processes,
                         fixtures::diskChart(Theme::ChartPalette::standard), 4, {});
    EXPECT_EQ(r.page->findChildren<QWidget*>(), before) << "no widget made or destroyed";
    EXPECT_EQ(r.page->chartCard(), chart);
    // The fourth row of the fixture, dnf, which the first listing did not have.
    EXPECT_TRUE(r.hasText(processes.rows[3].name));

    // A new state without a sample, so the page cannot fall back on the figures of the update
    // before.
    DiskPageState failed;
    failed.disk.unavailableReason = "Disk statistics are not available.";
    DiskPage::updatePage(*r.page, failed, processes,
                         fixtures::diskChart(Theme::ChartPalette::standard), 5, {});
    // Hidden counts as none here, although the card itself is kept for the return.
    EXPECT_FALSE(r.page->chartCard());
    EXPECT_FALSE(r.hasCard("Volumes"));

    DiskPage::updatePage(*r.page, fixtures::laptopDisk(), busy(3),
                         fixtures::diskChart(Theme::ChartPalette::standard), 6, {});
    // The same pointer as at the start proves that the chart card outlived the failure.
    EXPECT_EQ(r.page->chartCard(), chart);
    EXPECT_TRUE(r.hasCard("Volumes"));
    EXPECT_TRUE(r.hasCard("Drives"));
    int shownNotices = 0;
    for (auto* notice : r.page->findChildren<UnavailableNotice*>()) {
        // A hidden notice may remain in the tree, so the visible ones are counted and not those
        // found.
        shownNotices += notice->isVisibleTo(r.page) ? 1 : 0;
    }
    EXPECT_EQ(shownNotices, 0);
}

}  // namespace
}  // namespace quillmere
