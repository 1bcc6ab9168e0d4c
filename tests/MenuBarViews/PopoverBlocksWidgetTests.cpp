#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "App/MenuBar/Qt/PopoverHeader.h"
#include "App/MenuBar/Qt/PopoverLayout.h"
#include "App/SharedViews/Qt/HeroValue.h"
#include "App/SharedViews/Qt/LiveChartWidget.h"
#include "App/SharedViews/Qt/SectionLabel.h"
#include "App/SharedViews/Qt/StatBlock.h"
#include "App/SharedViews/Qt/StatBlocks.h"
#include "App/SharedViews/Qt/TopList.h"
#include "App/SharedViews/Qt/UnavailableNotice.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "tests/SupportQt/HeardAccessibility.h"
#include "tests/SupportQt/ImageChecks.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere {
namespace {

class PopoverBlocksWidgetTests : public ::testing::Test {
protected:
    void SetUp() override { ApplicationAppearance::apply(Appearance::light()); }
};

PopoverLayout::Content cpuContent(bool available, int* opened = nullptr) {
    PopoverLayout::Content c;
    c.heading.title = "CPU";
    c.heading.hero = DisplayValue::fromFraction(0.37f);
    c.heading.heroCaption = "User 24% · System 13%";
    c.heading.status = StatusLevel::high;
    if (!available) {
        c.unavailableReason = "CPU load could not be read.";
    }
    c.heading.metric = Theme::Metric::cpu;
    c.onOpenWindow = [opened] {
        if (opened != nullptr) {
            ++*opened;
        }
    };
    c.chart = std::make_unique<LiveChartWidget>();
    c.stats = std::make_unique<StatBlocks>(
        std::vector<std::pair<std::string, std::string>>{{"Cores", "8"}}, std::nullopt);
    c.list = std::make_unique<TopList>("Top Processes", std::vector<TopList::Row>{}, 5, true, "");
    return c;
}

TEST_F(PopoverBlocksWidgetTests, LayoutWithDataShowsChartStatsAndList) {
    PopoverLayout layout(cpuContent(true));
    const QImage image = testing::renderWidget(layout, 2);
    testing::saveScreenshot(image, "MenuBarViews/popover-layout");
    EXPECT_EQ(layout.width(), 340);
    auto* chart = layout.findChild<LiveChartWidget*>();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->height(), 72);
    EXPECT_NE(layout.findChild<StatBlocks*>(), nullptr);
    EXPECT_NE(layout.findChild<TopList*>(), nullptr);
    EXPECT_EQ(layout.findChild<UnavailableNotice*>(), nullptr);
    // The chart fills the card's width inside the 16-point padding and the
    // card's 12-point padding.
    EXPECT_EQ(chart->width(), 340 - 2 * 16 - 2 * 12);
}

TEST_F(PopoverBlocksWidgetTests, AnEmptyListSaysWhyOnItsFirstLine) {
    TopList list("Top Processes", {}, 5, true, "");
    list.setEmptyText("Reading processes\u2026");
    list.resize(300, list.sizeHint().height());
    const QImage waiting = testing::renderWidget(list, 2);
    testing::saveScreenshot(waiting, "MenuBarViews/top-list-empty");
    QWidget* first = list.findChild<QWidget*>(QStringLiteral("emptyListText"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(testing::spokenName(first), QStringLiteral("Reading processes\u2026"));
    const QRect line(first->geometry().topLeft() * 2, first->geometry().size() * 2);
    EXPECT_FALSE(testing::inkBox(waiting, line).isEmpty()) << "the text is drawn";

    list.setRows({{"1", "init", "1.0%", false, std::nullopt, nullptr}});
    EXPECT_EQ(list.findChild<QWidget*>(QStringLiteral("emptyListText")), nullptr)
        << "a row takes the line";
    list.setRows({});
    EXPECT_NE(list.findChild<QWidget*>(QStringLiteral("emptyListText")), nullptr);
}

TEST_F(PopoverBlocksWidgetTests, UnavailableLayoutShowsTheReasonInsteadOfChartStatsAndList) {
    PopoverLayout layout(cpuContent(false));
    testing::saveScreenshot(testing::renderWidget(layout, 2), "MenuBarViews/popover-unavailable");
    auto* notice = layout.findChild<UnavailableNotice*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->accessibleName(), QStringLiteral("CPU load could not be read."));
    EXPECT_GE(notice->height(), 72);
    // They step aside, kept for when data comes back.
    const auto shown = [&layout](const QWidget* part) {
        return part != nullptr && part->isVisibleTo(&layout);
    };
    EXPECT_FALSE(shown(layout.findChild<LiveChartWidget*>()));
    EXPECT_FALSE(shown(layout.findChild<StatBlocks*>()));
    EXPECT_FALSE(shown(layout.findChild<TopList*>()));
    EXPECT_NE(layout.openWindowButton(), nullptr);

    layout.setUnavailableReason(std::nullopt);
    EXPECT_FALSE(shown(notice));
    EXPECT_TRUE(shown(layout.findChild<LiveChartWidget*>()));
    EXPECT_TRUE(shown(layout.findChild<StatBlocks*>()));
    EXPECT_TRUE(shown(layout.findChild<TopList*>()));
}

TEST_F(PopoverBlocksWidgetTests, FooterButtonOpensTheWindow) {
    int opened = 0;
    PopoverLayout layout(cpuContent(true, &opened));
    QPushButton* button = layout.openWindowButton();
    EXPECT_EQ(button->text(), QStringLiteral("Open in Window"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Open in Window (Ctrl+O)"));
    EXPECT_EQ(button->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    button->click();
    EXPECT_EQ(opened, 1);
}

TEST_F(PopoverBlocksWidgetTests, HeaderIsReadAsOneElement) {
    struct Case {
        const char* name;
        std::optional<std::string> caption;
        std::optional<StatusLevel> status;
        std::optional<std::string> statusText;
        QString spoken;
    };
    const Case cases[] = {
        {"no status, no caption", std::nullopt, std::nullopt, std::nullopt, "Memory, 64%"},
        {"normal reads its name", std::nullopt, StatusLevel::normal, std::nullopt,
         "Memory, 64%, Normal"},
        {"status text replaces the name", std::string("12.4 GB of 16 GB"), StatusLevel::high,
         std::string("Pressure High"), "Memory, 64%, 12.4 GB of 16 GB, Pressure High"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PopoverHeader header({"Memory", DisplayValue::fromFraction(0.64f), c.caption, c.status,
                              c.statusText, std::nullopt, std::nullopt});
        EXPECT_EQ(header.accessibleName(), c.spoken);
    }
}

TEST_F(PopoverBlocksWidgetTests, HeroValueWithoutUnitIsTheNumberAlone) {
    HeroValue placeholder(DisplayValue::placeholder(), HeroValue::Size::hero);
    HeroValue percent(DisplayValue::fromFraction(0.42f), HeroValue::Size::hero);
    EXPECT_LT(placeholder.sizeHint().width(), percent.sizeHint().width());
    const QImage image = testing::renderWidget(placeholder, 2);
    EXPECT_FALSE(testing::inkBox(image).isEmpty());
    HeroValue display(DisplayValue::fromFraction(0.42f), HeroValue::Size::display);
    EXPECT_GT(display.sizeHint().height(), percent.sizeHint().height());
}

TEST_F(PopoverBlocksWidgetTests, StatBlocksGridRows) {
    struct Case {
        std::optional<int> columns;
        int items;
        int rows;  // distinct block tops
    };
    const Case cases[] = {{std::nullopt, 5, 1}, {0, 3, 3}, {1, 3, 3}, {3, 5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.items << " items, columns " << c.columns.value_or(-1));
        std::vector<std::pair<std::string, std::string>> pairs;
        for (int i = 0; i < c.items; ++i) {
            pairs.push_back({"Label " + std::to_string(i), std::to_string(i) + " GB"});
        }
        StatBlocks blocks(pairs, c.columns);
        blocks.resize(308, blocks.sizeHint().height());
        testing::renderWidget(blocks);
        std::set<int> tops;
        for (auto* block : blocks.findChildren<StatBlock*>()) {
            tops.insert(block->y());
            // Nothing clipped: every block gets its full height.
            EXPECT_EQ(block->height(), block->sizeHint().height());
        }
        EXPECT_EQ(static_cast<int>(tops.size()), c.rows);
    }
}

TEST_F(PopoverBlocksWidgetTests, TopListKeepsItsHeightWithPlaceholderRows) {
    std::vector<TopList::Row> two{{"1", "firefox-esr", "23%", false, std::nullopt, nullptr},
                                  {"2", "Kernel and unlisted", "4%", true, std::nullopt, nullptr}};
    TopList partial("Top Processes", two, 5, true, "");
    std::vector<TopList::Row> five;
    for (int i = 0; i < 5; ++i) {
        five.push_back({std::to_string(i), "process " + std::to_string(i), "1%", false,
                        std::nullopt, nullptr});
    }
    TopList full("Top Processes", five, 5, true, "");
    EXPECT_EQ(partial.findChildren<QWidget*>(QStringLiteral("placeholderRow")).size(), 3);
    EXPECT_EQ(full.findChildren<QWidget*>(QStringLiteral("placeholderRow")).size(), 0);
    EXPECT_EQ(partial.sizeHint().height(), full.sizeHint().height());
    auto* label = partial.findChild<SectionLabel*>();
    ASSERT_NE(label, nullptr);
    QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(heading->text(QAccessible::Name), QStringLiteral("Top Processes"));
    TopList untitled("", two, 0, false, "");
    EXPECT_EQ(untitled.findChild<SectionLabel*>(), nullptr);
}

// A list refilled with a new ranking moves the entries' rows rather than
// writing other entries into them.
TEST_F(PopoverBlocksWidgetTests, EachEntryKeepsItsRowAsTheRankingChanges) {
    const auto row = [](const char* id) {
        return TopList::Row{id, std::string("process ") + id, "1%", false, std::nullopt, [] {}};
    };
    TopList list("Top Processes", {row("1"), row("2"), row("3")}, 5, true, "");
    list.resize(308, list.sizeHint().height());
    const QPointer<QWidget> one = list.findChild<QWidget*>(QStringLiteral("1"));
    const QPointer<QWidget> three = list.findChild<QWidget*>(QStringLiteral("3"));
    const int height = list.sizeHint().height();

    list.setRows({row("3"), row("4"), row("1")});
    testing::renderWidget(list);
    EXPECT_EQ(list.findChild<QWidget*>(QStringLiteral("3")), three.data());
    EXPECT_EQ(list.findChild<QWidget*>(QStringLiteral("1")), one.data());
    EXPECT_EQ(list.findChild<QWidget*>(QStringLiteral("2")), nullptr);
    QWidget* four = list.findChild<QWidget*>(QStringLiteral("4"));
    ASSERT_NE(four, nullptr);
    EXPECT_LT(three->y(), four->y());
    EXPECT_LT(four->y(), one->y());
    EXPECT_EQ(list.entries(), (std::vector<QWidget*>{three.data(), four, one.data()}));
    EXPECT_EQ(list.sizeHint().height(), height);
}

TEST_F(PopoverBlocksWidgetTests, ARowWithAnActionIsAButtonForTheKeyboard) {
    struct Case {
        const char* name;
        Qt::Key key;
        bool runs;
    };
    const Case cases[] = {{"Return", Qt::Key_Return, true},
                          {"Enter", Qt::Key_Enter, true},
                          {"Space", Qt::Key_Space, true},
                          {"a letter", Qt::Key_A, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ran = 0;
        TopList list("Top Processes",
                     {{"42", "firefox", "9%", false, std::nullopt, [&ran] { ++ran; }},
                      {"rest", "Kernel and unlisted", "4%", true, std::nullopt, nullptr}},
                     5, true, "Shows it on the Processes page");
        auto* button = list.findChild<QWidget*>(QStringLiteral("42"));
        auto* remainder = list.findChild<QWidget*>(QStringLiteral("rest"));
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus);
        EXPECT_EQ(remainder->focusPolicy(), Qt::NoFocus);
        QTest::keyClick(button, c.key);
        EXPECT_EQ(ran, c.runs ? 1 : 0);
        QTest::keyClick(remainder, Qt::Key_Return);
        EXPECT_EQ(ran, c.runs ? 1 : 0);
    }
}

// A row's name moves with every listing. A screen reader reads the newest
// when it asks and is told nothing as the shares move, not even of the
// focused row, whose every new name it would speak; it is told a row's new
// name as the keyboard comes to the row, just before the focus.
TEST_F(PopoverBlocksWidgetTests, ARowsMovingShareIsToldOnlyAsTheKeyboardComesToIt) {
    const auto listing = [](const char* init, const char* sshd) {
        return std::vector<TopList::Row>{{"1", "init", init, false, std::nullopt, [] {}},
                                         {"2", "sshd", sshd, false, std::nullopt, [] {}}};
    };
    TopList list("Top Processes", listing("1.0%", "2.0%"), 5, true,
                 "Shows it on the Processes page");
    list.show();
    QApplication::setActiveWindow(&list);
    QWidget* init = list.findChild<QWidget*>(QStringLiteral("1"));
    QWidget* sshd = list.findChild<QWidget*>(QStringLiteral("2"));
    ASSERT_TRUE(init && sshd);
    init->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(init->hasFocus());

    testing::HeardAccessibility heard;
    list.setRows(listing("5.0%", "7.0%"));
    EXPECT_TRUE(heard.about(init, QAccessible::NameChanged).empty());
    EXPECT_TRUE(heard.about(sshd, QAccessible::NameChanged).empty());
    EXPECT_EQ(testing::spokenName(init), QStringLiteral("init, 5.0%"));
    EXPECT_EQ(testing::spokenName(sshd), QStringLiteral("sshd, 7.0%"));

    heard.clear();
    sshd->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(heard.typesAbout(sshd), (std::vector{QAccessible::NameChanged, QAccessible::Focus}));
}

TEST_F(PopoverBlocksWidgetTests, ClickingARowRunsItsAction) {
    int clicked = 0;
    std::vector<TopList::Row> rows{
        {"42", "<b>evil</b>", "9%", false, std::nullopt, [&clicked] { ++clicked; }},
        {"rest", "Kernel and unlisted", "4%", true, std::nullopt, nullptr}};
    TopList list("Top Processes", rows, 5, true, "Shows it on the Processes page");
    list.resize(308, list.sizeHint().height());
    testing::renderWidget(list);
    auto* row = list.findChild<QWidget*>(QStringLiteral("42"));
    ASSERT_NE(row, nullptr);
    // Outside names are read as they are, never as markup.
    EXPECT_EQ(testing::spokenName(row), QStringLiteral("<b>evil</b>, 9%"));
    EXPECT_EQ(row->toolTip(), QStringLiteral("Shows it on the Processes page"));
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(clicked, 1);
    auto* remainder = list.findChild<QWidget*>(QStringLiteral("rest"));
    ASSERT_NE(remainder, nullptr);
    EXPECT_TRUE(remainder->toolTip().isEmpty());
    QTest::mouseClick(remainder, Qt::LeftButton);
    EXPECT_EQ(clicked, 1);
}

// A window with the list between two buttons, its rows opening their
// entries: where Tab comes from and goes to.
class TopListKeyboard : public PopoverBlocksWidgetTests {
protected:
    void SetUp() override {
        PopoverBlocksWidgetTests::SetUp();
        auto* column = new QVBoxLayout(&window);
        before = new QPushButton(QStringLiteral("Before"), &window);
        before->setObjectName(QStringLiteral("before"));
        list = new TopList("Top Processes", {}, 5, true, "Shows it on the Processes page", &window);
        after = new QPushButton(QStringLiteral("After"), &window);
        after->setObjectName(QStringLiteral("after"));
        for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(list),
                           static_cast<QWidget*>(after)}) {
            w->setFocusPolicy(w == list ? Qt::NoFocus : Qt::StrongFocus);
            column->addWidget(w);
        }
        window.show();
        QApplication::setActiveWindow(&window);
        before->setFocus(Qt::OtherFocusReason);
    }

    // Entries by id, as "1 2 rest": "rest" stands for everything not
    // listed and opens nothing.
    void list_(const std::string& ids) {
        std::vector<TopList::Row> rows;
        std::istringstream words(ids);
        for (std::string id; words >> id;) {
            TopList::Row row{id, "process " + id, id + "%", id == "rest", std::nullopt, nullptr};
            if (id != "rest") {
                row.action = [this, id] { opened.push_back(id); };
            }
            rows.push_back(std::move(row));
        }
        list->setRows(std::move(rows));
    }

    void press(Qt::Key key) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, key);
    }

    // The object name of the widget with the keyboard; "list" for the list
    // itself.
    QString focused() const {
        QWidget* w = QApplication::focusWidget();
        if (w == nullptr) {
            return QStringLiteral("(nothing)");
        }
        if (w->parentWidget() == list && w->findChildren<QWidget*>().size() > 0) {
            return QStringLiteral("list");
        }
        return w->objectName();
    }

    QWidget window;
    QPushButton* before = nullptr;
    TopList* list = nullptr;
    QPushButton* after = nullptr;
    std::vector<std::string> opened;
};

// One stop of Tab, as a list view: Up and Down (Home, End) walk the rows,
// the remainder too, and Tab and Shift+Tab leave the list from any row,
// coming back to the row it left from.
TEST_F(TopListKeyboard, TheListIsOneTabStopWhoseRowsUpAndDownWalk) {
    list_("1 2 3 4 rest");
    struct Step {
        Qt::Key key;
        const char* focused;
    };
    const Step walk[] = {
        {Qt::Key_Tab, "1"},          {Qt::Key_Up, "1"},      {Qt::Key_Down, "2"},
        {Qt::Key_Down, "3"},         {Qt::Key_Up, "2"},      {Qt::Key_End, "rest"},
        {Qt::Key_Down, "rest"},      {Qt::Key_Home, "1"},    {Qt::Key_Down, "2"},
        {Qt::Key_Down, "3"},         {Qt::Key_Tab, "after"}, {Qt::Key_Backtab, "3"},
        {Qt::Key_Backtab, "before"}, {Qt::Key_Tab, "3"},     {Qt::Key_Return, "3"},
    };
    for (std::size_t i = 0; i < std::size(walk); ++i) {
        SCOPED_TRACE("key " + std::to_string(i + 1));
        press(walk[i].key);
        EXPECT_EQ(focused(), QString::fromUtf8(walk[i].focused));
        EXPECT_LE(list->controls().size(), 1u) << "one row takes Tab";
    }
    EXPECT_EQ(opened, std::vector<std::string>{"3"});
}

// The rows change between every two key presses, the one with the keyboard
// among them: the keyboard stays on the list, on the entry while it is
// listed, else on the row now in its place; Tab and Shift+Tab still leave
// the list in one press. The row with the keyboard always has words for a
// screen reader.
TEST_F(TopListKeyboard, TabLeavesTheListWhileRowsComeAndGoBetweenEveryTwoKeys) {
    struct Step {
        const char* listing;  // the rows now; nullptr: as before
        const char* held;     // where the keyboard is after the refill
        Qt::Key key;
        const char* focused;  // where it is after the key
    };
    const Step walk[] = {
        {"1 2 3 4 rest", "before", Qt::Key_Tab, "1"},
        {nullptr, nullptr, Qt::Key_Down, "2"},
        {"1 2 3 4 rest", "2", Qt::Key_Down, "3"},
        {nullptr, nullptr, Qt::Key_Down, "4"},
        // Its entry leaves: the row now in its place.
        {"1 2 3 5 rest", "5", Qt::Key_Tab, "after"},
        {nullptr, nullptr, Qt::Key_Backtab, "5"},
        // Its entry moves: the keyboard goes with it.
        {"5 1 2 3 rest", "5", Qt::Key_Down, "1"},
        {nullptr, nullptr, Qt::Key_Backtab, "before"},
        // Away from the list, its place follows the entries as well.
        {"6 7 rest", "before", Qt::Key_Tab, "7"},
        {nullptr, nullptr, Qt::Key_Up, "6"},
        // No entry is left: the list itself holds the keyboard.
        {"", "list", Qt::Key_Tab, "after"},
        {nullptr, nullptr, Qt::Key_Backtab, "before"},
        {"8 9", "before", Qt::Key_Tab, "8"},
        {nullptr, nullptr, Qt::Key_Down, "9"},
        {"", "list", Qt::Key_Backtab, "before"},
        {nullptr, nullptr, Qt::Key_Tab, "after"},
        {"10 11 12", "after", Qt::Key_Backtab, "10"},
        {nullptr, nullptr, Qt::Key_End, "12"},
        // Fewer entries: the last row.
        {"10", "10", Qt::Key_Tab, "after"},
    };
    for (std::size_t i = 0; i < std::size(walk); ++i) {
        const Step& step = walk[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        if (step.listing != nullptr) {
            list_(step.listing);
            EXPECT_EQ(focused(), QString::fromUtf8(step.held));
        }
        press(step.key);
        EXPECT_EQ(focused(), QString::fromUtf8(step.focused));
        QWidget* keyboard = QApplication::focusWidget();
        ASSERT_NE(keyboard, nullptr);
        EXPECT_FALSE(testing::spokenName(keyboard).isEmpty()) << focused().toStdString();
    }
}

// Assistive tools read the list as a list of the rows seen, so a screen
// reader can say "2 of 5"; blank rows that only keep the height are none
// of its items, and an empty list reads the words it shows.
TEST_F(TopListKeyboard, AssistiveToolsReadTheRowsAsItemsOfTheList) {
    list_("1 2 3 rest");
    press(Qt::Key_Tab);
    press(Qt::Key_Down);
    QWidget* two = list->findChild<QWidget*>(QStringLiteral("2"));
    ASSERT_EQ(QApplication::focusWidget(), two);
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(two);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("process 2, 2%"));
    EXPECT_TRUE(item->state().focused);
    EXPECT_TRUE(item->state().focusable);
    QAccessibleInterface* element = item->parent();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::List);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Top Processes"));
    EXPECT_EQ(element->childCount(), 4) << "the entries, not the blank rows";
    EXPECT_EQ(element->indexOfChild(item), 1);
    std::vector<QString> names;
    for (int i = 0; i < element->childCount(); ++i) {
        QAccessibleInterface* child = element->child(i);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(element->indexOfChild(child), i);
        EXPECT_EQ(child->parent()->object(), element->object());
        names.push_back(child->text(QAccessible::Name));
    }
    EXPECT_EQ(names, (std::vector<QString>{"process 1, 1%", "process 2, 2%", "process 3, 3%",
                                           "process rest, rest%"}));
    EXPECT_FALSE(
        QAccessible::queryAccessibleInterface(list->findChild<QWidget*>("1"))->state().focused);

    // The entry above leaves and another comes last: the row with the
    // keyboard is now the first of four.
    list_("2 3 4 rest");
    EXPECT_EQ(QApplication::focusWidget(), two);
    EXPECT_EQ(element->indexOfChild(item), 0);
    EXPECT_EQ(element->childCount(), 4);

    list->setEmptyText("Reading processes\u2026");
    list_("");
    ASSERT_EQ(element->childCount(), 1);
    EXPECT_EQ(element->child(0)->role(), QAccessible::StaticText);
    EXPECT_EQ(element->child(0)->text(QAccessible::Name),
              QStringLiteral("Reading processes\u2026"));
    EXPECT_TRUE(element->state().focused) << "the list itself holds the keyboard";
}

// An object keeps its role for as long as assistive tools know it: they
// ask an object's role once and keep it (AT-SPI has no word for a new
// one). A row that turns from the empty list's words into an entry, or
// back, is a new object to them; else Orca took the entries for text, said
// "List with 1 item" of a list of five, and gave no row its place.
TEST_F(TopListKeyboard, ARowThatChangesRoleIsANewObjectToAssistiveTools) {
    testing::HeardAccessibility heard;
    list->setEmptyText("Reading processes\u2026");
    std::map<QAccessible::Id, QAccessible::Role> known;
    for (const char* listing : {"", "1 2 3 rest", "1", "", "4 5"}) {
        SCOPED_TRACE(listing);
        list_(listing);
        for (QWidget* row : list->findChildren<QWidget*>()) {
            QAccessibleInterface* object = QAccessible::queryAccessibleInterface(row);
            if (object == nullptr) {
                continue;
            }
            const QAccessible::Id id = QAccessible::uniqueId(object);
            const auto [at, first] = known.emplace(id, object->role());
            EXPECT_EQ(at->second, object->role())
                << row->objectName().toStdString() << " changed role under the same id";
        }
    }
}

// What a screen reader is told as the keyboard moves and the rows change:
// the row the keyboard comes to, once; the entry that comes into the row
// with the keyboard; nothing for a share that moves, nor for the list.
TEST_F(TopListKeyboard, AScreenReaderIsToldWhereTheKeyboardGoesAndNothingElse) {
    list_("1 2 3 rest");
    press(Qt::Key_Tab);
    QWidget* one = list->findChild<QWidget*>(QStringLiteral("1"));
    QWidget* two = list->findChild<QWidget*>(QStringLiteral("2"));
    QWidget* three = list->findChild<QWidget*>(QStringLiteral("3"));
    ASSERT_TRUE(one && two && three);

    testing::HeardAccessibility heard;
    press(Qt::Key_Down);
    EXPECT_EQ(heard.lastFocused(), two) << heard.told();
    EXPECT_EQ(heard.about(two, QAccessible::Focus).size(), 1u) << heard.told();
    EXPECT_TRUE(heard.about(one, QAccessible::Focus).empty()) << heard.told();

    // At the end of the list the key moves nothing and tells nothing.
    press(Qt::Key_Up);
    heard.clear();
    press(Qt::Key_Up);
    EXPECT_TRUE(heard.events().empty()) << heard.told();
    press(Qt::Key_Down);

    // The same entries with new shares: nothing.
    heard.clear();
    std::vector<TopList::Row> moved;
    for (const char* id : {"1", "2", "3"}) {
        moved.push_back({id, std::string("process ") + id, "9%", false, std::nullopt, [] {}});
    }
    list->setRows(std::move(moved));
    EXPECT_TRUE(heard.events().empty()) << heard.told();

    // The entry with the keyboard leaves and a new one comes into its place:
    // the keyboard goes to the new entry's row, which is told as the
    // keyboard comes to it, once, with its words. (Orca says nothing of an
    // item's new name, so the row that held the entry gives it up.)
    heard.clear();
    list_("1 4 3 rest");
    QWidget* four = list->findChild<QWidget*>(QStringLiteral("4"));
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), four);
    EXPECT_NE(four, two);
    EXPECT_EQ(heard.lastFocused(), four) << heard.told();
    EXPECT_EQ(heard.about(four, QAccessible::Focus).size(), 1u) << heard.told();
    EXPECT_EQ(testing::spokenName(four), QStringLiteral("process 4, 4%"));
    EXPECT_TRUE(heard.about(list, QAccessible::Focus).empty()) << heard.told();
}

}  // namespace
}  // namespace quillmere
