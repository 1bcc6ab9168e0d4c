#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include "App/Desktop/Qt/PlaceholderPage.h"
#include "App/Pages/HistoryPageTexts.h"
#include "App/Pages/InsightsContent.h"
#include "App/Pages/Qt/AlertSettings.h"
#include "App/Pages/Qt/EventStrip.h"
#include "App/Pages/Qt/HistoryChartCard.h"
#include "App/SharedViews/Qt/SegmentedPicker.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "App/SharedViews/Qt/ValueStepper.h"
#include "DesignSystem/Qt/DateTimeText.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/SystemColors.h"
#include "Providers/LinuxProcessSource.h"
#include "tests/Pages/ActivityPagesFixture.h"
#include "tests/SupportQt/HeardAccessibility.h"
#include "tests/SupportQt/ImageChecks.h"
#include "tests/SupportQt/Screenshots.h"
#include "tests/SupportQt/UserLocale.h"

namespace quillmere {
namespace {

using testing::ActivityPageHarness;
using Page = ActivityPageHarness::Page;

HistoryPage* historyOf(ActivityPageHarness& h) {
    return qobject_cast<HistoryPage*>(h.page);
}

TEST(HistoryPageTests, ADayShowsEveryChartWithOnlyTheLastLabellingTime) {
    ActivityPageHarness h(Page::history, Theme::Density::comfortable, [](ActivityPageHarness& f) {
        f.fixture.settings->setHistoryEnabled(true);
    });
    h.loadDay();
    auto* page = historyOf(h);
    ASSERT_TRUE(page->panel());
    EXPECT_FALSE(page->emptyState());
    EXPECT_FALSE(page->recordingNotice());
    EXPECT_EQ(page->subtitle(), "24 Hours · Recording");
    ASSERT_EQ(page->chartCards().size(), 11u);
    for (std::size_t i = 0; i < page->chartCards().size(); ++i) {
        SCOPED_TRACE(i);
        // The battery card is the last one on a Mac with a battery.
        EXPECT_EQ(
            page->chartCards()[i]->sizeHint().height() > page->chartCards()[0]->sizeHint().height(),
            i == 10);
    }
    EXPECT_EQ(page->chartCards().back()->accessibleName(), "Battery");
    // The spoken summary of each card is its description.
    const QString cpuSummary = page->chartCards()[0]->accessibleDescription();
    EXPECT_TRUE(cpuSummary.startsWith("Total averaged ")) << cpuSummary.toStdString();
    EXPECT_TRUE(cpuSummary.contains(". User averaged ")) << cpuSummary.toStdString();
}

// The range is one choice of several: a screen reader hears each choice as
// a radio button, the chosen one checked, and hears the check move with
// the range, whether picked here or elsewhere.
TEST(HistoryPageTests, TheRangeChoicesReadAsARadioGroup) {
    ActivityPageHarness h(Page::history, Theme::Density::comfortable, [](ActivityPageHarness& f) {
        f.fixture.settings->setHistoryEnabled(true);
    });
    h.loadDay();
    SegmentedPicker* range = historyOf(h)->rangePicker();
    ASSERT_TRUE(range);
    testing::HeardAccessibility heard;
    const auto checked = [range] {
        QStringList names;
        for (int i = 0; range->segment(i); ++i) {
            QAccessibleInterface* choice = QAccessible::queryAccessibleInterface(range->segment(i));
            EXPECT_EQ(choice->role(), QAccessible::RadioButton);
            EXPECT_EQ(choice->text(QAccessible::Name), range->segment(i)->text());
            EXPECT_TRUE(choice->state().checkable);
            if (choice->state().checked) {
                names << choice->text(QAccessible::Name);
            }
        }
        return names;
    };
    EXPECT_EQ(checked(), QStringList{range->segment(range->selected())->text()});

    // The choices stand in one group named "Range", so a screen reader
    // names the group and says which of how many it is on.
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(range->segment(0));
    QAccessibleInterface* group = first->parent();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Range"));
    int choices = 0;
    for (; range->segment(choices); ++choices) {
        QAccessibleInterface* choice =
            QAccessible::queryAccessibleInterface(range->segment(choices));
        EXPECT_EQ(group->indexOfChild(choice), choices);
    }
    EXPECT_EQ(group->childCount(), choices);

    ASSERT_TRUE(first->actionInterface());
    first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    h.settle();
    EXPECT_EQ(range->selected(), 0);
    EXPECT_EQ(checked(), QStringList{range->segment(0)->text()});
    EXPECT_FALSE(heard.about(range->segment(0), QAccessible::StateChanged).empty()) << heard.told();
}

// On a desktop without a battery the last chart is Thermal Pressure, which
// Linux never records: it still labels the time axis for every chart above.
// Each chart this machine cannot read says why, with its sampler's reason,
// until the sampler reads again.
TEST(HistoryPageTests, WithoutABatteryEachUnreadableChartSaysWhyAndTheLastLabelsTheTime) {
    testing::UserLocale user(QLocale::c(), "UTC");
    ActivityPageHarness h(Page::history, Theme::Density::comfortable, [](ActivityPageHarness& f) {
        f.recordDesktop();
        f.withoutBattery();
    });
    h.loadDesktopDay();
    auto* page = historyOf(h);
    const auto& cards = page->chartCards();
    ASSERT_EQ(cards.size(), 10u);
    const auto card = [&](const std::string& id) {
        return *std::find_if(cards.begin(), cards.end(),
                             [&](auto* c) { return c->chart().id() == id; });
    };
    const struct {
        const char* id;
        std::string text;
    } empty[] = {
        {"clusters", testing::desktopClustersReason},
        {"gpu", testing::desktopGPUReason},
        {"power", testing::desktopPowerReason},
        {"thermal", "Thermal pressure is not available on this computer"},
    };
    for (const auto& e : empty) {
        SCOPED_TRACE(e.id);
        auto* c = card(e.id);
        ASSERT_TRUE(c->chart().isEmpty());
        EXPECT_EQ(c->emptyText().toStdString(), e.text);
        EXPECT_EQ(c->accessibleDescription(), c->emptyText()) << "read out as shown";
    }
    EXPECT_FALSE(card("cpu")->chart().isEmpty());

    auto* last = cards.back();
    EXPECT_EQ(last->accessibleName(), "Thermal Pressure");
    for (auto* c : cards) {
        EXPECT_EQ(c->showsTimeAxis(), c == last) << c->accessibleName().toStdString();
    }
    EXPECT_EQ(last->timeAxisLabels().size(), 6u);

    // The labels are drawn, under the empty text and inside the card.
    const QImage image = testing::renderWidget(*last);
    testing::saveScreenshot(image, "History/thermal-unavailable-with-time-axis");
    testing::saveScreenshot(testing::renderWidget(*card("gpu")), "History/gpu-unavailable");
    const QRect axisRow = last->timeAxisRect().toAlignedRect();
    ASSERT_GT(axisRow.top(), image.height() / 2);
    const QRect ink = testing::inkBox(image, axisRow);
    ASSERT_FALSE(ink.isEmpty()) << "no time labels under the last card";
    EXPECT_GT(ink.width(), image.width() / 2) << "labels across the plot's width";
    EXPECT_LT(ink.bottom(), image.height() - 1) << "nothing clipped at the bottom";

    // The GPU reads from now on: its empty range is only empty.
    GPUSample gpu;
    gpu.activeResidency = 0.25;
    h.gpuScript->push(gpu);
    h.tick();
    EXPECT_EQ(card("gpu")->emptyText(), "No readings in this range");
    EXPECT_EQ(card("gpu")->accessibleDescription(), "No readings in this range");
    EXPECT_EQ(card("power")->emptyText().toStdString(), testing::desktopPowerReason);
}

// The enabled alert rules draw their lines on the charts they watch, and on
// no other chart.
TEST(HistoryPageTests, TheDefaultAlertRulesDrawTheirThresholdLines) {
    ActivityPageHarness h(Page::history, Theme::Density::comfortable, [](ActivityPageHarness& f) {
        f.fixture.settings->setHistoryEnabled(true);
    });
    h.loadDay();
    auto* page = historyOf(h);
    using Threshold = HistoryChartCard::Threshold;
    const struct {
        const char* chart;
        std::vector<Threshold> lines;
    } cases[] = {
        {"CPU", {{0.9f, StatusLevel::high, "Alert at 90%"}}},
        {"Memory Pressure", {{2, StatusLevel::critical, "Alert at High"}}},
        {"Battery", {{0.1f, StatusLevel::high, "Alert at 10%"}}},
        {"GPU", {}},
        {"Memory", {}},
        {"Thermal Pressure", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chart);
        const auto card =
            std::find_if(page->chartCards().begin(), page->chartCards().end(),
                         [&](HistoryChartCard* card) { return card->accessibleName() == c.chart; });
        ASSERT_NE(card, page->chartCards().end());
        const auto& lines = (*card)->thresholds();
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].value, c.lines[i].value);
            EXPECT_EQ(lines[i].level, c.lines[i].level);
            EXPECT_EQ(lines[i].label, c.lines[i].label);
        }
    }

    // A rule turned off takes its line away.
    auto rules = AlertRule::defaults();
    rules[0].isEnabled = false;
    h.fixture.settings->setAlertRules(rules);
    h.fixture.services->insights->observers().notify();
    h.settle();
    EXPECT_TRUE(page->chartCards()[0]->thresholds().empty());
}

TEST(HistoryPageTests, NoticesAndEmptyStatesFollowRecordingAndTheLoad) {
    struct Case {
        const char* name;
        bool recording;
        bool loadsNothing;  // a completed load that found nothing
        bool panel;
        bool recordingNotice;
        QString emptyTitle;
    };
    const Case cases[] = {
        {"recording, not loaded yet: the panel without charts", true, false, true, false, {}},
        {"recording, nothing found", true, true, false, false, "Collecting History"},
        {"off, nothing found: the empty state offers the switch", false, true, false, false,
         "History Is Off"},
        {"off, not loaded: the notice over the panel", false, false, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActivityPageHarness h(
            Page::history, Theme::Density::comfortable,
            [&](ActivityPageHarness& f) { f.fixture.settings->setHistoryEnabled(c.recording); });
        if (c.loadsNothing) {
            h.session->history->apply({}, {}, HistoryRange::hour, testing::activityDayEnd - 3600,
                                      testing::activityDayEnd);
            h.settle();
        }
        auto* page = historyOf(h);
        EXPECT_EQ(page->panel() != nullptr, c.panel);
        EXPECT_EQ(page->recordingNotice() != nullptr, c.recordingNotice);
        EXPECT_EQ(page->emptyState() ? page->emptyState()->accessibleName() : QString(),
                  c.emptyTitle);
        if (!c.recording && c.loadsNothing) {
            auto* button = page->emptyState()->findChild<QPushButton*>();
            ASSERT_TRUE(button);
            EXPECT_EQ(button->text(), "Turn On Recording");
            button->click();
            EXPECT_TRUE(h.fixture.settings->historyEnabled());
            // The recorder opens its database and answers on the test's
            // queue; the page then waits for history to come in.
            h.settle();
            EXPECT_TRUE(h.session->history->controller()->state().isRecording());
            ASSERT_TRUE(page->emptyState());
            EXPECT_EQ(page->emptyState()->accessibleName(), "Collecting History");
        }
    }
}

QString noticeText(QWidget* notice) {
    auto* label = notice ? notice->findChild<QLabel*>() : nullptr;
    return label ? label->text() : QString();
}

TEST(HistoryPageTests, TheStoreNoticeTellsTheHistoryStateAboveTheRecordingNotice) {
    const QString newer =
        "The history file was saved by a newer version of Quillmere. It is kept as it is, and "
        "nothing new is saved.";
    const QString cannotSave =
        "History cannot be saved right now. Recent readings stay available until Quillmere quits.";
    struct Case {
        const char* name;
        HistoryState state;
        bool recording;
        QString storeNotice;
    };
    const Case cases[] = {
        {"a newer file", HistoryState::readOnly(3, 2), true, newer},
        {"a store that cannot be written", HistoryState::failed("History cannot be saved (io)."),
         true, cannotSave},
        {"a newer file with recording off", HistoryState::readOnly(3, 2), false, newer},
        {"recording: no notice", HistoryState::recording(), true, {}},
        {"stopped: no notice", HistoryState::stopped(), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActivityPageHarness h(
            Page::history, Theme::Density::comfortable,
            [&](ActivityPageHarness& f) { f.fixture.settings->setHistoryEnabled(c.recording); });
        h.loadDay();
        h.fixture.services->history->stateValue().set(c.state);
        h.settle();
        auto* page = historyOf(h);
        EXPECT_EQ(noticeText(page->storeNotice()), c.storeNotice);
        EXPECT_EQ(page->recordingNotice() != nullptr, !c.recording);
        EXPECT_TRUE(page->panel()) << "the loaded day stays on screen";
        if (page->storeNotice() && page->recordingNotice()) {
            EXPECT_LT(page->storeNotice()->mapTo(page, QPoint()).y(),
                      page->recordingNotice()->mapTo(page, QPoint()).y());
        }
    }
}

TEST(HistoryPageTests, PickingATimeMovesEveryCardAndTheFocusCaption) {
    ActivityPageHarness h(Page::history, Theme::Density::comfortable, [](ActivityPageHarness& f) {
        f.fixture.settings->setHistoryEnabled(true);
    });
    h.loadDay();
    auto* page = historyOf(h);
    const auto date = dateOfWallSeconds(testing::activityDayEnd - 86400 + 15.25 * 3600);
    page->chartCards()[3]->onSelect(date);
    h.settle();
    for (auto* card : page->chartCards()) {
        EXPECT_EQ(card->selection(), date);
    }
    EXPECT_EQ(h.session->history->processFocus(), ProcessFocus::time(date));
    EXPECT_NE(page->subtitle(), "24 Hours · Recording") << "the header names the picked time";
}

// Every time of day on the page reads as the user's locale writes it: in a
// 12-hour locale 3 PM and 3 AM never read alike. The day ends at 22:20 UTC.
TEST(HistoryPageTests, TimesOfDayFollowTheUsersLocale) {
    const struct {
        const char* name;
        QLocale locale;
        std::vector<QString> axis;  // the last card's labels, 00:20 UTC to 20:20 UTC
        QString throttling;         // the marker of the throttling at 13:20 UTC
        QString subtitle;           // a time picked at 03:20:30 UTC
    } cases[] = {
        {"C",
         QLocale::c(),
         {"00:00", "04:00", "08:00", "12:00", "16:00", "20:00"},
         "Throttling at 13:20 for 42 min",
         "14 Nov 2023, 03:20:30"},
        {"de_DE",
         QLocale(QLocale::German, QLocale::Germany),
         {"00:00", "04:00", "08:00", "12:00", "16:00", "20:00"},
         "Throttling at 13:20 for 42 min",
         "14. Nov. 2023, 03:20:30"},
        {"en_US",
         QLocale(QLocale::English, QLocale::UnitedStates),
         {"12:00 AM", "4:00 AM", "8:00 AM", "12:00 PM", "4:00 PM", "8:00 PM"},
         "Throttling at 1:20 PM for 42 min",
         "Nov 14, 2023, 3:20:30 AM"},
    };
    const auto plain = [](QString text) {
        return text.replace(QChar(0x202F), QLatin1Char(' '))
            .replace(QChar(0x00A0), QLatin1Char(' '));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::UserLocale user(c.locale, "UTC");
        ActivityPageHarness h(
            Page::history, Theme::Density::comfortable,
            [](ActivityPageHarness& f) { f.fixture.settings->setHistoryEnabled(true); });
        h.loadDay();
        auto* page = historyOf(h);
        ASSERT_FALSE(page->chartCards().empty());
        std::vector<QString> axis;
        for (const auto& [t, text] : page->chartCards().back()->timeAxisLabels()) {
            axis.push_back(plain(text));
        }
        EXPECT_EQ(axis, c.axis);

        const auto markers = page->eventStrip()->markers();
        const auto throttling = std::find_if(
            markers.begin(), markers.end(),
            [](QAbstractButton* m) { return m->accessibleName().startsWith("Throttling"); });
        ASSERT_NE(throttling, markers.end());
        EXPECT_EQ(plain((*throttling)->toolTip()), c.throttling);

        page->chartCards()[0]->onSelect(dateOfWallSeconds(testing::activityDayEnd - 68400 + 30));
        h.settle();
        EXPECT_EQ(plain(page->subtitle()), c.subtitle);
    }
}

// Each marker is a control: named and explained for assistive technologies,
// reached with Tab and pressed with Space or Return like a click.
TEST(HistoryPageTests, EventMarkersAreLabelledControlsReachedByKeyboard) {
    testing::UserLocale user(QLocale::c(), "UTC");
    ActivityPageHarness h(Page::history, Theme::Density::comfortable, [](ActivityPageHarness& f) {
        f.fixture.settings->setHistoryEnabled(true);
    });
    auto events = testing::activityEvents();
    // Began before the window: its band shows, but it has no marker.
    events.push_back(testing::activityEvent(EventKind::thermalThrottle, -1, 2));
    h.session->history->apply(testing::activityDay(), events, HistoryRange::day,
                              testing::activityDayEnd - 86400, testing::activityDayEnd);
    h.settle();
    auto* page = historyOf(h);
    const auto& markers = page->eventStrip()->markers();
    const auto& model = h.session->history;
    const std::vector<HistoryEvent> inside(model->events().begin(), model->events().end() - 1);
    ASSERT_EQ(markers.size(), inside.size());
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const HistoryEvent& event = inside[i];
        SCOPED_TRACE(markers[i]->accessibleName().toStdString());
        const QString label = QString::fromStdString(HistoryPageTexts::stripLabel(
            event, [](double t) { return DateTimeText::timeOfDayText(t); }));
        EXPECT_EQ(markers[i]->accessibleName(), label);
        EXPECT_EQ(markers[i]->toolTip(), label);
        EXPECT_EQ(markers[i]->accessibleDescription(),
                  "Explains this event and shows the top processes during it");
        EXPECT_EQ(markers[i]->focusPolicy(), Qt::StrongFocus);
        // The hit area is the symbol plus 4 points around it, centred on the start.
        EXPECT_EQ(markers[i]->size(), QSize(20, 20));
        const double x = EventStrip::xPosition(model->domain(), page->eventStrip()->width(),
                                               dateOfWallSeconds(event.start));
        EXPECT_NEAR(markers[i]->geometry().center().x() + 0.5, x, 1.0);
    }
    EXPECT_EQ(markers[0]->accessibleName(), "Sleep at 00:20");

    // Tab moves from one marker to the next; Space and Return pick the event.
    QApplication::setActiveWindow(&h);
    markers[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(markers[0], Qt::Key_Tab);
    EXPECT_TRUE(markers[1]->hasFocus());
    QTest::keyClick(markers[1], Qt::Key_Space);
    h.settle();
    EXPECT_EQ(model->processFocus(), ProcessFocus::event(inside[1]));
    EXPECT_TRUE(page->eventStrip()->markers()[1]->hasFocus()) << "the focus stays on the marker";
    QTest::keyClick(page->eventStrip()->markers()[1], Qt::Key_Tab);
    QTest::keyClick(page->eventStrip()->markers()[2], Qt::Key_Return);
    h.settle();
    EXPECT_EQ(model->processFocus(), ProcessFocus::event(inside[2]));
}

// Tab walks the page as it reads, also after the focus and the charts
// changed: markers, the Top Processes controls, then the charts. A reload
// keeps the focused chart, which wears the focus ring.
TEST(HistoryPageTests, TabFollowsThePageAndAFocusedChartShowsIt) {
    ActivityPageHarness h(Page::history, Theme::Density::comfortable, [](ActivityPageHarness& f) {
        f.fixture.settings->setHistoryEnabled(true);
        f.fixture.settings->setHistoryProcesses(true);
    });
    h.loadDay();
    auto& model = *h.session->history;
    model.processSummaryValue().set(testing::busyProcesses());
    model.processesLoadedValue().set(true);
    auto* page = historyOf(h);
    // New readings, then a picked time, which brings "Whole Range".
    h.loadDay();
    page->chartCards()[3]->onSelect(dateOfWallSeconds(testing::activityDayEnd - 3 * 3600));
    h.settle();
    ASSERT_TRUE(page->topProcesses());

    std::vector<QWidget*> expected;
    expected.push_back(page->topProcesses()->findChild<QPushButton*>("wholeRange"));
    auto* rank = page->topProcesses()->findChild<SegmentedPicker*>();
    ASSERT_TRUE(rank);
    for (int i = 0; rank->segment(i); ++i) {
        expected.push_back(rank->segment(i));
    }
    for (auto* card : page->chartCards()) {
        expected.push_back(card);
    }
    QApplication::setActiveWindow(&h);
    page->eventStrip()->markers().back()->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> walked;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked.push_back(QApplication::focusWidget());
    }
    const auto names = [](const std::vector<QWidget*>& widgets) {
        std::vector<std::string> list;
        for (auto* w : widgets) {
            auto* button = qobject_cast<QAbstractButton*>(w);
            list.push_back(!w                               ? "(none)"
                           : !w->accessibleName().isEmpty() ? w->accessibleName().toStdString()
                           : button                         ? button->text().toStdString()
                                                            : w->metaObject()->className());
        }
        return list;
    };
    EXPECT_EQ(names(walked), names(expected));

    // A focused chart keeps the focus across a reload and draws the ring in
    // the design system's focus colour; an unfocused one draws none.
    auto* focused = page->chartCards()[2];
    focused->setFocus(Qt::TabFocusReason);
    h.loadDay();
    EXPECT_EQ(page->chartCards()[2], focused) << "the card is updated, not made anew";
    EXPECT_TRUE(page->chartCards()[2]->hasFocus());
    focused = page->chartCards()[2];
    focused->setFocus(Qt::TabFocusReason);
    const QColor ring = toQColor(DynamicColor::system(&SystemColors::selectedContentBackground));
    const QImage withFocus = testing::renderWidget(*focused);
    testing::saveScreenshot(withFocus, "History/chart-focused");
    const QPoint edge(1, withFocus.height() / 2);
    EXPECT_TRUE(testing::pixelNear(withFocus, edge, ring, 40));
    const QImage without = testing::renderWidget(*page->chartCards()[1]);
    EXPECT_FALSE(testing::pixelNear(without, edge, ring, 40));
}

// Moving the pointer over a chart reads it without selecting: the header,
// the selection and the Top Processes focus stay, and leaving the chart
// gives the legends back. A click selects.
TEST(HistoryPageTests, AHoverShowsItsReadoutAndAClickSelects) {
    testing::UserLocale user(QLocale::c(), "UTC");
    ActivityPageHarness h(Page::history, Theme::Density::comfortable, [](ActivityPageHarness& f) {
        f.fixture.settings->setHistoryEnabled(true);
    });
    h.loadDay();
    auto* page = historyOf(h);
    auto& model = *h.session->history;
    auto* memory = page->chartCards()[3];
    ASSERT_EQ(memory->accessibleName(), "Memory");
    const QString subtitle = page->subtitle();
    const std::string latest = memory->readout(0);
    // A quarter into the day: the memory in use was smaller then.
    const QPointF over(memory->width() * 0.25, memory->height() / 2.0);
    const auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, over, memory->mapToGlobal(over), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(memory, &event);
        h.settle();
    };

    h.settle();  // the page's layout done, scroll bar included
    send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(model.selection()) << "a hover selects nothing";
    EXPECT_EQ(model.processFocus(), ProcessFocus::wholeRange());
    EXPECT_EQ(page->subtitle(), subtitle);
    EXPECT_NE(memory->readout(0), latest) << "the legend reads the hovered time";
    ASSERT_TRUE(memory->hover());
    EXPECT_EQ(page->chartCards()[0]->hover(), memory->hover()) << "every chart reads it";

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(memory, &leave);
    h.settle();
    EXPECT_FALSE(memory->hover());
    EXPECT_EQ(memory->readout(0), latest);

    send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    ASSERT_TRUE(memory->hover());
    const auto hovered = *memory->hover();
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(model.selection(), hovered);
    EXPECT_EQ(model.processFocus(), ProcessFocus::time(hovered));
    EXPECT_NE(page->subtitle(), subtitle);
    QApplication::sendEvent(memory, &leave);
    h.settle();
    EXPECT_EQ(model.selection(), hovered) << "the click's selection outlives the pointer";
    EXPECT_NE(memory->readout(0), latest);
}

TEST(HistoryPageTests, TopProcessesRankByEnergyOnlyWhereEnergyIsMeasured) {
    ActivityPageHarness h(Page::history, Theme::Density::comfortable, [](ActivityPageHarness& f) {
        f.fixture.settings->setHistoryEnabled(true);
    });
    h.loadDay();
    auto& model = *h.session->history;
    h.fixture.settings->setHistoryProcesses(true);
    model.processSummaryValue().set(testing::busyProcesses());
    model.processSummaryWindowValue().set(model.processWindow());
    model.processesLoadedValue().set(true);
    h.settle();
    auto* page = historyOf(h);
    ASSERT_TRUE(page->topProcesses());
    SegmentedPicker* rank = page->topProcesses()->findChild<SegmentedPicker*>();
    ASSERT_TRUE(rank);
    QStringList titles;
    for (int i = 0; rank->segment(i); ++i)
        titles << rank->segment(i)->text();
    const QStringList expected = LinuxProcessSource::measuresEnergy
                                     ? QStringList{"CPU", "Energy", "Memory"}
                                     : QStringList{"CPU", "Memory"};
    EXPECT_EQ(titles, expected);
    // Each segment picks its own ranking.
    rank->onPick(static_cast<int>(expected.indexOf("Memory")));
    EXPECT_EQ(model.processRanking(), ProcessRanking::memory);
}

// Reloading the same readings changes nothing a screen reader reads: no
// card tells its name or summary again.
TEST(HistoryPageTests, ReloadingTheSameDayTellsAScreenReaderNothing) {
    ActivityPageHarness h(Page::history, Theme::Density::comfortable, [](ActivityPageHarness& f) {
        f.fixture.settings->setHistoryEnabled(true);
    });
    h.loadDay();
    h.settle();  // the scroll bar the loaded day needs
    auto* page = historyOf(h);
    ASSERT_FALSE(page->chartCards().empty());
    testing::HeardAccessibility heard;
    h.loadDay();
    h.loadDay();
    for (auto* card : page->chartCards()) {
        SCOPED_TRACE(card->accessibleName().toStdString());
        EXPECT_TRUE(heard.about(card, QAccessible::NameChanged).empty());
        EXPECT_TRUE(heard.about(card, QAccessible::DescriptionChanged).empty());
    }
    // Nor does anything else on the page: no element is renamed, shown or
    // hidden again.
    std::string told;
    for (const auto& event : heard.events()) {
        told += "\n  event " + std::to_string(static_cast<int>(event.type)) + " from " +
                (event.object ? event.object->metaObject()->className() : "(gone)");
        for (QObject* up = event.object ? event.object->parent() : nullptr; up; up = up->parent()) {
            told += std::string(" < ") + up->metaObject()->className() + ":" +
                    up->objectName().toStdString();
        }
    }
    EXPECT_TRUE(heard.events().empty()) << told;
}

// A reload that brings one more event gives it a marker and keeps every
// other marker as it was: a screen reader hears of the new one only.
TEST(HistoryPageTests, ANewEventAddsItsMarkerAndKeepsTheOthers) {
    ActivityPageHarness h(Page::history, Theme::Density::comfortable, [](ActivityPageHarness& f) {
        f.fixture.settings->setHistoryEnabled(true);
    });
    h.loadDay();
    h.settle();
    EventStrip* strip = historyOf(h)->eventStrip();
    ASSERT_TRUE(strip);
    const std::vector<QAbstractButton*> before = strip->markers();
    ASSERT_FALSE(before.empty());
    testing::HeardAccessibility heard;
    auto events = testing::activityEvents();
    events.push_back(testing::activityEvent(EventKind::wake, 21));
    h.session->history->apply(testing::activityDay(), events, HistoryRange::day,
                              testing::activityDayEnd - 86400, testing::activityDayEnd);
    h.settle();
    const std::vector<QAbstractButton*> after = strip->markers();
    ASSERT_EQ(after.size(), before.size() + 1);
    QAbstractButton* added = nullptr;
    for (QAbstractButton* marker : after) {
        if (std::find(before.begin(), before.end(), marker) == before.end()) {
            added = marker;
        }
    }
    ASSERT_TRUE(added);
    EXPECT_FALSE(heard.about(added, QAccessible::ObjectShow).empty());
    for (const auto& event : heard.events()) {
        EXPECT_EQ(event.object, added)
            << "event " << event.type << " from "
            << (event.object ? event.object->metaObject()->className() : "(gone)");
    }
}

// "Turn On Recording" goes once pressed; the keyboard focus goes on to the
// next control of the page, not to the window (whose next Tab would be the
// sidebar's).
TEST(HistoryPageTests, TurnOnRecordingHandsTheFocusToTheNextControl) {
    const struct {
        const char* name;
        bool loadsNothing;  // the empty state's button, else the notice's
    } cases[] = {{"the notice over a loaded day", false}, {"the empty state", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActivityPageHarness h(
            Page::history, Theme::Density::comfortable,
            [](ActivityPageHarness& f) { f.fixture.settings->setHistoryEnabled(false); });
        if (c.loadsNothing) {
            h.session->history->apply({}, {}, HistoryRange::hour, testing::activityDayEnd - 3600,
                                      testing::activityDayEnd);
            h.settle();
        } else {
            h.loadDay();
        }
        auto* page = historyOf(h);
        QWidget* holder = c.loadsNothing ? page->emptyState() : page->recordingNotice();
        ASSERT_TRUE(holder);
        auto* button = holder->findChild<QPushButton*>();
        ASSERT_TRUE(button);
        ASSERT_EQ(button->text(), "Turn On Recording");
        QApplication::setActiveWindow(&h);
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Space);
        h.settle();
        ASSERT_TRUE(h.fixture.settings->historyEnabled());
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused) << "the focus was dropped";
        EXPECT_TRUE(page->isAncestorOf(focused)) << focused->metaObject()->className();
        if (c.loadsNothing) {
            // Nothing follows the empty state: the range picker before it.
            EXPECT_TRUE(page->rangePicker()->isAncestorOf(focused));
        } else {
            EXPECT_EQ(focused, page->eventStrip()->markers().front());
        }
    }
}

TEST(HistoryPageTests, WithoutHistoryControlThePageIsThePlaceholder) {
    testing::SessionFixture fixture;
    auto session = fixture.makeSession();
    HistoryPage page(*session);
    EXPECT_FALSE(page.content());
    auto* placeholder = page.findChild<PlaceholderPage*>();
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->section(), DesktopSection::history);
    session->tearDown();
}

TEST(InsightsPageTests, CardsAndNoticeFollowThePageState) {
    struct Case {
        const char* name;
        bool busy;
        bool recording;
        bool notice;
        bool recent;
        bool showInHistory;
    };
    const Case cases[] = {
        {"quiet, background on: no notice, no Recent card", false, true, false, false, false},
        {"busy, recording: rows offer the History", true, true, true, true, true},
        {"busy, recording off: no Show in History", true, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActivityPageHarness h(Page::insights, Theme::Density::comfortable,
                              [&](ActivityPageHarness& f) {
                                  f.fixture.settings->setHistoryEnabled(c.recording);
                                  InsightsPageState state;
                                  if (c.busy) {
                                      state = testing::busyInsightsState();
                                  } else {
                                      state.analyzesInBackground = true;
                                      state.rules = AlertRule::defaults();
                                  }
                                  f.showInsights(state);
                              });
        auto* page = qobject_cast<InsightsPage*>(h.page);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->notice() && page->notice()->isVisibleTo(page), c.notice);
        EXPECT_EQ(page->recentCard() && page->recentCard()->isVisibleTo(page), c.recent);
        EXPECT_EQ(page->findChild<QPushButton*>("showInHistory") != nullptr, c.showInHistory);
        if (!c.busy) {
            auto* text = page->nowCard()->findChild<QLabel*>("nothingUnusual");
            ASSERT_TRUE(text);
            EXPECT_EQ(text->text(), "Nothing unusual right now.");
        }
    }
}

// The rows' time spans read as the user's locale writes a time of day. The
// active finding began at 21:40 UTC; the ended one ran from 20:20 to 20:50.
TEST(InsightsPageTests, TimeSpansFollowTheUsersLocale) {
    const struct {
        const char* name;
        QLocale locale;
        QStringList spans;
    } cases[] = {
        {"C", QLocale::c(), {"Since 21:40", "20:20 to 20:50"}},
        {"de_DE", QLocale(QLocale::German, QLocale::Germany), {"Since 21:40", "20:20 to 20:50"}},
        {"en_US",
         QLocale(QLocale::English, QLocale::UnitedStates),
         {"Since 9:40 PM", "8:20 PM to 8:50 PM"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::UserLocale user(c.locale, "UTC");
        ActivityPageHarness h(
            Page::insights, Theme::Density::comfortable,
            [](ActivityPageHarness& f) { f.showInsights(testing::busyInsightsState()); });
        QStringList spans;
        for (const auto* line : h.page->findChildren<TextLine*>("timeSpan")) {
            spans << QString::fromStdString(line->text()).replace(QChar(0x202F), QLatin1Char(' '));
        }
        EXPECT_EQ(spans, c.spans);
    }
}

// Every sample brings a new page state while an insight is active. The page
// refills the widgets it has, so a control the keyboard is on keeps the
// focus, the page keeps its scroll position, and a new row or a notice that
// goes leaves the rest where it was.
TEST(InsightsPageTests, NewStatesRefillThePageInPlace) {
    using Insight = InsightsController::Insight;
    const InsightsPageState first = testing::busyInsightsState();
    // The next sample: the throttling has lasted a minute longer.
    InsightsPageState longer = first;
    longer.active[0].explanation.details[0] = "Thermal pressure has been Heavy for 13 minutes.";
    // Then a leak shows up beside it, and the CPU rule was stepped up.
    InsightsPageState wider = longer;
    Insight leak;
    leak.id = FindingID{FindingKind::processMemoryLeak, std::nullopt};
    leak.finding.severity = StatusLevel::elevated;
    leak.explanation.headline = "firefox kept using more memory.";
    leak.started = testing::activityDayEnd - 600;
    wider.active.push_back(leak);
    wider.rules[0].threshold = 0.95;
    // Then background analysis is turned on: the notice goes.
    InsightsPageState background = wider;
    background.analyzesInBackground = true;

    const struct {
        const char* name;
        std::function<QWidget*(InsightsPage&)> control;
    } cases[] = {
        {"a rule's stepper",
         [](InsightsPage& p) -> QWidget* {
             return p.alerts()->findChildren<ValueStepper*>().value(0);
         }},
        {"a rule's picker",
         [](InsightsPage& p) { return p.alerts()->findChildren<QComboBox*>().value(1); }},
        {"Analyze in Background",
         [](InsightsPage& p) -> QWidget* { return p.alerts()->backgroundSwitch(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ActivityPageHarness h(Page::insights, Theme::Density::comfortable,
                              [&](ActivityPageHarness& f) { f.showChangingInsights(first); });
        auto* page = qobject_cast<InsightsPage*>(h.page);
        ASSERT_TRUE(page && page->alerts());
        // A window short enough to scroll, scrolled part of the way down.
        h.resize(900, 260);
        QApplication::setActiveWindow(&h);
        h.settle();
        auto* area = page->findChild<QScrollArea*>();
        auto* scroll = area->verticalScrollBar();
        ASSERT_GT(scroll->maximum(), 60)
            << h.height() << " " << area->viewport()->height() << " " << area->widget()->height();
        scroll->setValue(60);
        QWidget* control = c.control(*page);
        ASSERT_TRUE(control);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), control);
        QWidget* nowCard = page->nowCard();
        auto* throttling = page->nowCard()->findChild<InsightRow*>();
        const auto ruleRows = page->alerts()->findChildren<RuleRow*>();

        for (const InsightsPageState& next : {longer, wider, background}) {
            h.pushInsights(next);
            EXPECT_EQ(QApplication::focusWidget(), control)
                << "the focus stays where the keyboard put it";
            EXPECT_EQ(scroll->value(), 60) << "the page stays where it was scrolled";
            EXPECT_EQ(page->nowCard(), nowCard);
            EXPECT_EQ(page->nowCard()->findChildren<InsightRow*>().value(0), throttling)
                << "the row of the same insight is the same row";
            EXPECT_EQ(page->alerts()->findChildren<RuleRow*>(), ruleRows);
        }

        // What the widgets show is the last state's.
        QStringList texts;
        for (const auto* label : page->nowCard()->findChildren<QLabel*>()) {
            texts << label->text();
        }
        EXPECT_TRUE(texts.contains("Thermal pressure has been Heavy for 13 minutes."))
            << texts.join(" | ").toStdString();
        EXPECT_FALSE(texts.contains("Thermal pressure has been Heavy for 12 minutes."));
        EXPECT_TRUE(texts.contains("firefox kept using more memory."));
        EXPECT_EQ(page->nowCard()->findChildren<InsightRow*>().size(), 2);
        EXPECT_EQ(ruleRows[0]->stepper()->text(), "95%");
        EXPECT_FALSE(page->notice() && page->notice()->isVisibleTo(page));
    }
}

TEST(InsightsPageTests, AlertEditsReachTheControllerAndTheSettings) {
    ActivityPageHarness h(Page::insights, Theme::Density::comfortable);
    h.session->insights->refresh();
    auto* page = qobject_cast<InsightsPage*>(h.page);
    ASSERT_TRUE(page && page->alerts());
    auto rows = page->alerts()->findChildren<RuleRow*>();
    ASSERT_EQ(rows.size(), 3);
    // CPU above 90 %: one step up stores 95 %.
    rows[0]->findChild<QToolButton*>("stepUp")->click();
    EXPECT_DOUBLE_EQ(h.fixture.settings->alertRules()[0].threshold, 0.95);
    // Unticking the battery rule greys its stepper and keeps its value.
    rows[2]->enabledBox()->click();
    EXPECT_FALSE(h.fixture.settings->alertRules()[2].isEnabled);
    EXPECT_DOUBLE_EQ(h.fixture.settings->alertRules()[2].threshold, 0.1);
    // Analyze in Background goes to the setting; the page shows it once its
    // state refreshes.
    page->alerts()->backgroundSwitch()->click();
    EXPECT_TRUE(h.fixture.settings->insightsInBackground());
}

}  // namespace
}  // namespace quillmere
