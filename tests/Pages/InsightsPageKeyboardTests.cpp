// The Insights & Alerts page from the keyboard and to a screen reader: where
// the focus goes when the control holding it goes, the way Tab takes through
// the page, and what assistive tools read and hear of its rows and alert
// controls.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "App/Desktop/DesktopPalette.h"
#include "App/Desktop/Qt/DesktopRootView.h"
#include "App/Desktop/Qt/DesktopSidebar.h"
#include "App/Pages/Qt/AlertSettings.h"
#include "App/SharedViews/Qt/LinkButton.h"
#include "App/SharedViews/Qt/ValuePicker.h"
#include "App/SharedViews/Qt/ValueStepper.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/SystemColors.h"
#include "tests/Pages/ActivityPagesFixture.h"
#include "tests/SupportQt/HeardAccessibility.h"
#include "tests/SupportQt/ImageChecks.h"
#include "tests/SupportQt/Screenshots.h"
#include "tests/SupportQt/UserLocale.h"

namespace quillmere {
namespace {

using testing::ActivityPageHarness;
using Page = ActivityPageHarness::Page;
using Insight = InsightsController::Insight;

Insight insightOf(FindingKind kind, StatusLevel level, std::string headline, double minutesAgo,
                  std::optional<double> endedMinutesAgo = {}) {
    Insight insight;
    insight.id = FindingID{kind, std::nullopt};
    insight.finding.id = insight.id;
    insight.finding.severity = level;
    // The detector dates a finding on the monotonic clock, here a day's
    // seconds; the page shows the date the controller works out from it.
    insight.finding.start = 86400 - minutesAgo * 60;
    insight.explanation.headline = std::move(headline);
    insight.started = testing::activityDayEnd - minutesAgo * 60;
    if (endedMinutesAgo) {
        insight.ended = testing::activityDayEnd - *endedMinutesAgo * 60;
    }
    return insight;
}

Insight battery(bool ended = false) {
    return insightOf(FindingKind::batteryAlert, StatusLevel::high, "The battery is at 9%.", 20,
                     ended ? std::optional<double>(1) : std::nullopt);
}

Insight cpuAlert() {
    return insightOf(FindingKind::cpuAlert, StatusLevel::high,
                     "CPU has been above 90% for 5 minutes.", 6);
}

// Findings that ended earlier in the run, enough for the page to scroll.
std::vector<Insight> endedEarlier() {
    return {insightOf(FindingKind::cpuAnomaly, StatusLevel::elevated,
                      "CPU load was unusually high.", 120, 90),
            insightOf(FindingKind::fanSpinUp, StatusLevel::elevated, "The fans spun up.", 200, 180),
            insightOf(FindingKind::powerAnomaly, StatusLevel::elevated,
                      "Power draw was unusually high.", 300, 280)};
}

InsightsPageState stateOf(std::vector<Insight> active, std::vector<Insight> recent,
                          bool analyzesInBackground = true) {
    InsightsPageState state;
    state.active = std::move(active);
    state.recent = std::move(recent);
    state.analyzesInBackground = analyzesInBackground;
    state.notificationsEnabled = true;
    state.rules = AlertRule::defaults();
    return state;
}

// The page on a window short enough to scroll, recording history, with the
// keyboard in it.
struct ShownInsights {
    explicit ShownInsights(InsightsPageState first, int height = 320)
        : h(Page::insights, Theme::Density::comfortable, [&](ActivityPageHarness& f) {
              f.fixture.settings->setHistoryEnabled(true);
              f.showChangingInsights(std::move(first));
          }) {
        page = qobject_cast<InsightsPage*>(h.page);
        h.resize(900, height);
        QApplication::setActiveWindow(&h);
        h.settle();
        area = page->findChild<QScrollArea*>();
    }

    // "Show in History" of the row with this headline, under "Now" or
    // "Recent".
    QWidget* showInHistory(QWidget* card, const std::string& headline) const {
        for (auto* row : card->findChildren<InsightRow*>()) {
            if (row->isVisibleTo(page) && row->insight().explanation.headline == headline) {
                return row->findChild<QPushButton*>("showInHistory");
            }
        }
        return nullptr;
    }
    // "Show in History" of the row of this occurrence, under "Now" or
    // "Recent".
    QWidget* showInHistory(QWidget* card, const Insight& occurrence) const {
        for (auto* row : card->findChildren<InsightRow*>()) {
            if (row->isVisibleTo(page) && row->insight().id == occurrence.id &&
                row->insight().finding.start == occurrence.finding.start) {
                return row->findChild<QPushButton*>("showInHistory");
            }
        }
        return nullptr;
    }
    QWidget* noticeButton() const { return page->notice()->findChild<QPushButton*>(); }
    RuleRow* rule(int index) const { return page->alerts()->findChildren<RuleRow*>().value(index); }

    // Brings the control into view and gives it the focus, as Tab does.
    void focus(QWidget* control) {
        area->ensureWidgetVisible(control);
        control->setFocus(Qt::TabFocusReason);
        h.settle();
    }
    bool inView(QWidget* control) const {
        const QRect shown(control->mapTo(area->viewport(), QPoint()), control->size());
        return area->viewport()->rect().contains(shown);
    }
    int topInView(QWidget* control) const { return control->mapTo(area->viewport(), QPoint()).y(); }

    ActivityPageHarness h;
    InsightsPage* page = nullptr;
    QScrollArea* area = nullptr;
};

QString described(const QWidget* w) {
    if (!w) {
        return QStringLiteral("(none)");
    }
    auto* button = qobject_cast<const QAbstractButton*>(w);
    const QString text = button ? button->text() : QString();
    return QStringLiteral("%1 %2 %3")
        .arg(w->metaObject()->className(), w->accessibleName(), text)
        .trimmed();
}

// The control with the keyboard focus stays on the page when what holds it
// goes: the same insight's row under "Recent" when the insight ended, else
// the next control of the page, and it is scrolled into view.
TEST(InsightsPageKeyboardTests, TheFocusOfAControlThatGoesStaysOnThePage) {
    using Pick = std::function<QWidget*(ShownInsights&)>;
    const struct {
        const char* name;
        InsightsPageState before;
        Pick focused;
        InsightsPageState after;
        Pick expected;
    } cases[] = {
        {"the battery alert ended: its row under Recent", stateOf({battery()}, endedEarlier()),
         [](ShownInsights& s) {
             return s.showInHistory(s.page->nowCard(), battery().explanation.headline);
         },
         stateOf({},
                 [] {
                     auto recent = endedEarlier();
                     recent.insert(recent.begin(), battery(true));
                     return recent;
                 }()),
         [](ShownInsights& s) {
             return s.showInHistory(s.page->recentCard(), battery().explanation.headline);
         }},
        {"the battery alert ended at the bottom of Recent", stateOf({battery()}, endedEarlier()),
         [](ShownInsights& s) {
             return s.showInHistory(s.page->nowCard(), battery().explanation.headline);
         },
         stateOf({},
                 [] {
                     auto recent = endedEarlier();
                     recent.push_back(battery(true));
                     return recent;
                 }()),
         [](ShownInsights& s) {
             return s.showInHistory(s.page->recentCard(), battery().explanation.headline);
         }},
        {"an insight gone from both lists: the next row", stateOf({battery(), cpuAlert()}, {}),
         [](ShownInsights& s) {
             return s.showInHistory(s.page->nowCard(), battery().explanation.headline);
         },
         stateOf({cpuAlert()}, {}),
         [](ShownInsights& s) {
             return s.showInHistory(s.page->nowCard(), cpuAlert().explanation.headline);
         }},
        {"the last row gone: the first alert rule", stateOf({battery()}, {}),
         [](ShownInsights& s) {
             return s.showInHistory(s.page->nowCard(), battery().explanation.headline);
         },
         stateOf({}, {}), [](ShownInsights& s) -> QWidget* { return s.rule(0)->enabledBox(); }},
        {"Turn On answered: the notice gives way to the first row", stateOf({battery()}, {}, false),
         [](ShownInsights& s) { return s.noticeButton(); }, stateOf({battery()}, {}, true),
         [](ShownInsights& s) {
             return s.showInHistory(s.page->nowCard(), battery().explanation.headline);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShownInsights s(c.before);
        QWidget* control = c.focused(s);
        ASSERT_TRUE(control);
        s.focus(control);
        ASSERT_EQ(QApplication::focusWidget(), control);

        s.h.pushInsights(c.after);
        QWidget* expected = c.expected(s);
        ASSERT_TRUE(expected);
        EXPECT_EQ(described(QApplication::focusWidget()), described(expected));
        EXPECT_EQ(QApplication::focusWidget(), expected);
        EXPECT_TRUE(s.inView(expected)) << "the focused control is scrolled into view";
    }
}

// A row is one occurrence of an insight. When a later battery alert ends,
// the focused "Show in History" of an earlier one stays with that one, in
// place on the screen, and the later one gets a row of its own.
TEST(InsightsPageKeyboardTests, TheFocusStaysWithTheOccurrenceItWasOn) {
    const Insight earlier =
        insightOf(FindingKind::batteryAlert, StatusLevel::high, "The battery is at 8%.", 300, 280);
    ShownInsights s(stateOf({battery()}, {earlier}));
    QWidget* link = s.showInHistory(s.page->recentCard(), earlier);
    ASSERT_TRUE(link);
    s.focus(link);
    const int top = s.topInView(link);

    s.h.pushInsights(stateOf({}, {battery(true), earlier}));
    QWidget* stays = s.showInHistory(s.page->recentCard(), earlier);
    QWidget* later = s.showInHistory(s.page->recentCard(), battery(true));
    ASSERT_TRUE(stays && later);
    EXPECT_NE(stays, later);
    EXPECT_EQ(QApplication::focusWidget(), stays)
        << described(QApplication::focusWidget()).toStdString();
    EXPECT_EQ(s.topInView(stays), top);
}

// An insight that ends while the keyboard is away from the page (another
// window active, the palette open) hands the keyboard on as it does while
// the keyboard is there: coming back to the window, or closing the
// palette, finds it on the same insight's row under "Recent". A keyboard
// that was in the sidebar when the palette opened goes back there.
TEST(InsightsPageKeyboardTests, AnInsightEndingWhileTheKeyboardIsAwayHandsItOn) {
    const InsightsPageState before = stateOf({battery()}, endedEarlier());
    const InsightsPageState after = stateOf({}, [] {
        auto recent = endedEarlier();
        recent.insert(recent.begin(), battery(true));
        return recent;
    }());
    {
        SCOPED_TRACE("another window active");
        ShownInsights s(before);
        s.focus(s.showInHistory(s.page->nowCard(), battery()));
        QWidget elsewhere;
        elsewhere.setAttribute(Qt::WA_DontShowOnScreen);
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        ASSERT_FALSE(s.page->isActiveWindow());

        s.h.pushInsights(after);
        QApplication::setActiveWindow(&s.h);
        QWidget* expected = s.showInHistory(s.page->recentCard(), battery(true));
        ASSERT_TRUE(expected);
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << described(QApplication::focusWidget()).toStdString();
        EXPECT_TRUE(s.inView(expected));
    }
    struct Palette final : DesktopPalette {};
    for (const bool fromSidebar : {false, true}) {
        SCOPED_TRACE(fromSidebar ? "the palette opened from the sidebar"
                                 : "the palette opened from the page");
        ShownInsights s(before);
        // The window as the app has it: the sidebar beside this page.
        auto main = s.h.fixture.harness.executor;
        DesktopRootView root(s.h.session,
                             [main](DesktopSection, DesktopSession& session, QWidget* parent) {
                                 return new InsightsPage(session, parent, main);
                             });
        root.setAnimatesPalette(false);
        root.setAttribute(Qt::WA_DontShowOnScreen);
        root.resize(1100, 320);
        root.show();
        QApplication::setActiveWindow(&root);
        s.h.settle();
        auto* page = qobject_cast<InsightsPage*>(root.page());
        ASSERT_TRUE(page);
        const auto batteryLink = [page](QWidget* card) -> QWidget* {
            for (auto* row : card->findChildren<InsightRow*>()) {
                if (row->isVisibleTo(page) && row->insight().id == battery().id) {
                    return row->showInHistory();
                }
            }
            return nullptr;
        };
        QWidget* link = batteryLink(page->nowCard());
        ASSERT_TRUE(link);
        link->setFocus(Qt::TabFocusReason);
        if (fromSidebar) {
            root.sidebar()->setFocus(Qt::BacktabFocusReason);
        }

        s.h.session->setPalette(std::make_shared<Palette>());
        auto* field = new QLineEdit(root.paletteOverlay());
        field->show();
        field->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), field);
        s.h.pushInsights(after);
        testing::HeardAccessibility heard;
        s.h.session->setPalette(nullptr);
        s.h.settle();

        QWidget* expected = fromSidebar ? root.sidebar() : batteryLink(page->recentCard());
        ASSERT_TRUE(expected);
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << described(QApplication::focusWidget()).toStdString();
        // A screen reader is told of that control last, not of the page
        // that handed it on.
        EXPECT_EQ(heard.lastFocused(), expected) << heard.told();
    }
}

// Tab takes the page from the top, whatever order the rows came in: the
// notice, "Now" (a CPU alert that came later drawn above the battery),
// "Recent", then the alert rules and switches.
TEST(InsightsPageKeyboardTests, TabFollowsThePageFromTheTop) {
    ShownInsights s(stateOf({battery()}, {endedEarlier()[0]}, false), 1400);
    s.h.pushInsights(stateOf({cpuAlert(), battery()}, {endedEarlier()[0]}, false));

    std::vector<QWidget*> expected{
        s.showInHistory(s.page->nowCard(), cpuAlert().explanation.headline),
        s.showInHistory(s.page->nowCard(), battery().explanation.headline),
        s.showInHistory(s.page->recentCard(), endedEarlier()[0].explanation.headline),
    };
    for (int i = 0; i < 3; ++i) {
        RuleRow* rule = s.rule(i);
        ASSERT_TRUE(rule);
        expected.push_back(rule->enabledBox());
        if (rule->stepper()) {
            expected.push_back(rule->stepper());
        }
        if (rule->picker()) {
            expected.push_back(rule->picker());
        }
    }
    expected.push_back(s.page->alerts()->backgroundSwitch());
    expected.push_back(s.page->alerts()->notificationsSwitch());

    s.noticeButton()->setFocus(Qt::TabFocusReason);
    std::vector<QString> walked;
    std::vector<QString> wanted;
    for (QWidget* control : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked.push_back(described(QApplication::focusWidget()));
        wanted.push_back(described(control));
    }
    EXPECT_EQ(walked, wanted);
}

// A row that comes above the focused control leaves it where it was on the
// screen, and the page scrolls along.
TEST(InsightsPageKeyboardTests, ARowComingAboveLeavesTheFocusedControlInPlace) {
    ShownInsights s(stateOf({battery()}, endedEarlier()));
    QWidget* control =
        s.showInHistory(s.page->recentCard(), endedEarlier()[1].explanation.headline);
    ASSERT_TRUE(control);
    s.focus(control);
    const int top = s.topInView(control);
    const int scrolled = s.area->verticalScrollBar()->value();

    s.h.pushInsights(stateOf({cpuAlert(), battery()}, endedEarlier()));
    EXPECT_EQ(QApplication::focusWidget(), control);
    EXPECT_EQ(s.topInView(control), top);
    EXPECT_GT(s.area->verticalScrollBar()->value(), scrolled);
}

// "Show in History" is flat; with the focus it wears the ring in the design
// system's focus colour.
TEST(InsightsPageKeyboardTests, ShowInHistoryWearsTheFocusRing) {
    ShownInsights s(stateOf({battery(), cpuAlert()}, {}), 1400);
    auto* focused = s.showInHistory(s.page->nowCard(), battery().explanation.headline);
    auto* other = s.showInHistory(s.page->nowCard(), cpuAlert().explanation.headline);
    ASSERT_TRUE(focused && other);
    focused->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(focused->hasFocus());
    const QColor ring = toQColor(DynamicColor::system(&SystemColors::selectedContentBackground));
    const QImage withFocus = testing::renderWidget(*focused);
    testing::saveScreenshot(withFocus, "Insights/show-in-history-focused");
    const QPoint edge(1, withFocus.height() / 2);
    EXPECT_TRUE(testing::pixelNear(withFocus, edge, ring, 40));
    EXPECT_FALSE(testing::pixelNear(testing::renderWidget(*other), edge, ring, 40));
}

// "Show in History" follows Return, Enter and Space, as every link does.
TEST(InsightsPageKeyboardTests, ShowInHistoryFollowsReturnAsWellAsSpace) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        ShownInsights s(stateOf({battery()}, {}), 1400);
        QWidget* link = s.showInHistory(s.page->nowCard(), battery());
        ASSERT_TRUE(link);
        s.focus(link);
        QTest::keyClick(link, key);
        EXPECT_EQ(s.h.session->selection(), DesktopSection::history);
    }
}

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

// Each insight row is one element, named by all it says, with "Show in
// History" as its only child; a stored anomaly's row has none.
TEST(InsightsPageKeyboardTests, EachInsightRowIsOneElement) {
    testing::UserLocale user(QLocale::c(), "UTC");
    ShownInsights s(testing::busyInsightsState(), 1400);
    auto* row = s.page->nowCard()->findChild<InsightRow*>();
    ASSERT_TRUE(row);
    QAccessibleInterface* element = accessible(row);
    EXPECT_EQ(element->role(), QAccessible::Grouping);
    EXPECT_EQ(element->text(QAccessible::Name).toStdString(),
              "High, The CPU is being slowed down to keep the computer cool. Thermal pressure "
              "has been Heavy for 12 minutes. Busiest: firefox (180% CPU), gnome-shell (35% "
              "CPU). Since 21:40");
    ASSERT_EQ(element->childCount(), 1);
    EXPECT_EQ(element->child(0)->object(), row->findChild<QPushButton*>("showInHistory"));
    EXPECT_EQ(element->indexOfChild(element->child(0)), 0);

    HistoryEvent event;
    event.kind = EventKind::anomaly;
    event.start = 1699980000;
    event.end = 1699980900;
    event.severity = 1;
    event.payload = EventPayload::make("cpu-anomaly");
    StoredInsightRow stored(event);
    QAccessibleInterface* storedElement = accessible(&stored);
    EXPECT_EQ(storedElement->text(QAccessible::Name), "Elevated, Unusual CPU load, 16:40 to 16:55");
    EXPECT_EQ(storedElement->childCount(), 0);
}

// A screen reader hears a row's name when what the row says changed, once,
// and nothing when a new state says the same.
TEST(InsightsPageKeyboardTests, ARowsNameIsToldOnlyWhenItChanges) {
    const InsightsPageState first = testing::busyInsightsState();
    ShownInsights s(first, 1400);
    auto* row = s.page->nowCard()->findChild<InsightRow*>();
    ASSERT_TRUE(row);
    testing::HeardAccessibility heard;

    s.h.pushInsights(first);
    InsightsPageState same = first;
    same.notificationsEnabled = !first.notificationsEnabled;  // a new state, same rows
    s.h.pushInsights(same);
    EXPECT_TRUE(heard.about(row, QAccessible::NameChanged).empty());

    InsightsPageState longer = same;
    longer.active[0].explanation.details[0] = "Thermal pressure has been Heavy for 13 minutes.";
    s.h.pushInsights(longer);
    s.h.pushInsights(longer);
    EXPECT_EQ(heard.about(row, QAccessible::NameChanged).size(), 1u);
    EXPECT_TRUE(row->accessibleName().contains("13 minutes"));
}

// The pickers read by their labels with the chosen entry as their value; a
// stepper is one spin button named by its label with the value text as its
// value.
TEST(InsightsPageKeyboardTests, AlertControlsReadAsTheirLabelWithTheirValue) {
    ShownInsights s(stateOf({}, {}), 1400);
    const struct {
        const char* name;
        QWidget* control;
        QAccessible::Role role;
        QString value;
    } cases[] = {
        {"CPU Above threshold", s.rule(0)->stepper(), QAccessible::SpinBox, "90%"},
        {"CPU Above duration", s.rule(0)->picker(), QAccessible::ComboBox, "for 5 minutes"},
        {"Memory Pressure level", s.rule(1)->picker(), QAccessible::ComboBox, "High"},
        {"Battery Below threshold", s.rule(2)->stepper(), QAccessible::SpinBox, "10%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.control);
        QAccessibleInterface* element = accessible(c.control);
        EXPECT_EQ(element->text(QAccessible::Name), c.name);
        EXPECT_EQ(element->text(QAccessible::Value), c.value);
        EXPECT_EQ(element->role(), c.role);
        EXPECT_TRUE(c.control->focusPolicy() & Qt::TabFocus);
    }
    // The stepper's buttons are part of it: the pointer's, not Tab's.
    for (auto* button : s.rule(0)->stepper()->findChildren<QToolButton*>()) {
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
    QAccessibleValueInterface* value = accessible(s.rule(0)->stepper())->valueInterface();
    ASSERT_TRUE(value);
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 90);
    EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), 50);
    EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), 100);
}

// Up and Down step a focused stepper, and an assistive tool can set it; the
// edits reach the settings rounded as every edit is.
TEST(InsightsPageKeyboardTests, AStepperStepsByKeyAndTakesAValueFromAssistiveTools) {
    ShownInsights s(stateOf({}, {}), 1400);
    ValueStepper* cpu = s.rule(0)->stepper();
    cpu->setFocus(Qt::TabFocusReason);
    // The ring goes round the value and both buttons.
    const QImage focused = testing::renderWidget(*cpu);
    testing::saveScreenshot(testing::renderWidget(*s.page->alerts()), "Insights/stepper-focused");
    const QColor ring = toQColor(DynamicColor::system(&SystemColors::selectedContentBackground));
    EXPECT_TRUE(testing::pixelNear(focused, {1, focused.height() / 2}, ring, 40));
    EXPECT_TRUE(testing::pixelNear(focused, {focused.width() - 2, focused.height() / 2}, ring, 40));
    QTest::keyClick(cpu, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(s.h.fixture.settings->alertRules()[0].threshold, 0.95);

    ValueStepper* battery = s.rule(2)->stepper();
    QTest::keyClick(battery, Qt::Key_Down);
    EXPECT_DOUBLE_EQ(s.h.fixture.settings->alertRules()[2].threshold, 0.05);

    QAccessibleValueInterface* value = accessible(cpu)->valueInterface();
    ASSERT_TRUE(value);
    value->setCurrentValue(70.000001);
    EXPECT_DOUBLE_EQ(s.h.fixture.settings->alertRules()[0].threshold, 0.7);
}

// What an assistive tool sets is checked where it enters: a value that is no
// number leaves the rule, the stepper and its buttons as they were, and one
// between two steps lands on the grid.
TEST(InsightsPageKeyboardTests, AStepperRefusesAValueThatIsNotFiniteAndKeepsToItsGrid) {
    ShownInsights s(stateOf({}, {}), 1400);
    ValueStepper* cpu = s.rule(0)->stepper();
    QAccessibleValueInterface* value = accessible(cpu)->valueInterface();
    ASSERT_TRUE(value);
    const auto buttonsEnabled = [&] {
        int enabled = 0;
        for (auto* button : cpu->findChildren<QToolButton*>()) {
            enabled += button->isEnabled() ? 1 : 0;
        }
        return enabled;
    };
    for (const double wanted :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(wanted);
        value->setCurrentValue(wanted);
        EXPECT_DOUBLE_EQ(s.h.fixture.settings->alertRules()[0].threshold, 0.9);
        EXPECT_EQ(accessible(cpu)->text(QAccessible::Value), "90%");
        EXPECT_EQ(buttonsEnabled(), 2);
    }
    value->setCurrentValue(QStringLiteral("ninety"));
    EXPECT_DOUBLE_EQ(s.h.fixture.settings->alertRules()[0].threshold, 0.9);

    value->setCurrentValue(92.5);
    EXPECT_DOUBLE_EQ(s.h.fixture.settings->alertRules()[0].threshold, 0.95);
    value->setCurrentValue(61);
    EXPECT_DOUBLE_EQ(s.h.fixture.settings->alertRules()[0].threshold, 0.6);
}

// A screen reader hears a control's new value once, and nothing from a state
// that leaves it as it was.
TEST(InsightsPageKeyboardTests, AlertControlsTellANewValueOnce) {
    const InsightsPageState first = stateOf({}, {});
    ShownInsights s(first, 1400);
    ValueStepper* stepper = s.rule(0)->stepper();
    ValuePicker* duration = s.rule(0)->picker();
    testing::HeardAccessibility heard;

    s.h.pushInsights(first);
    EXPECT_TRUE(heard.about(stepper, QAccessible::ValueChanged).empty());
    EXPECT_TRUE(heard.about(duration, QAccessible::ValueChanged).empty());

    InsightsPageState stepped = first;
    stepped.rules[0].threshold = 0.95;
    s.h.pushInsights(stepped);
    s.h.pushInsights(stepped);
    const auto values = heard.about(stepper, QAccessible::ValueChanged);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].value, "95");
    EXPECT_EQ(accessible(stepper)->text(QAccessible::Value), "95%");
    EXPECT_TRUE(heard.about(duration, QAccessible::ValueChanged).empty());

    InsightsPageState longer = stepped;
    longer.rules[0].duration = 600;
    s.h.pushInsights(longer);
    s.h.pushInsights(longer);
    EXPECT_EQ(heard.about(duration, QAccessible::ValueChanged).size(), 1u);
    EXPECT_EQ(heard.about(duration, QAccessible::TextInserted).size(), 1u);
    EXPECT_EQ(accessible(duration)->text(QAccessible::Value), "for 10 minutes");
    EXPECT_EQ(heard.about(stepper, QAccessible::ValueChanged).size(), 1u);
}

}  // namespace
}  // namespace quillmere
