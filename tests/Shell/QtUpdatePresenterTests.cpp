/*
 * Checks the message boxes that tell the user about updates: a newer release, being up to date,
 * and a failed check. Addresses the app opens go to a recording object instead of a browser, so a
 * test can click a button found by its title and compare what was recorded. The presenter's
 * window() gives the box shown last, and the next show call replaces it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <functional>
#include <utility>
#include <vector>

#include "App/SharedViews/Qt/DialogTitle.h"
#include "App/Shell/Qt/QtUpdatePresenter.h"
#include "tests/SupportQt/Screenshots.h"

namespace quillmere {

// Stands in for the browser: records what the app asks it to open.
class RecordingBrowser : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // Called by name through Qt's meta-object system, so it has to stay a slot named `open` that
    // takes a QUrl.
    void open(const QUrl& url) { opened << url; }
};

namespace {

class QtUpdatePresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDesktopServices::setUrlHandler("https", &browser, "open");
        // http is caught as well: a page opened without https would land in the record and fail
        // the test, not start a real browser.
        QDesktopServices::setUrlHandler("http", &browser, "open");
    }
    void TearDown() override {
        // URL handlers are process-wide, so they are taken back before `browser` goes with the
        // fixture.
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
    }

    // Compares the button's whole text; null when none matches.
    QPushButton* button(QMessageBox& box, const char* title) {
        for (QAbstractButton* candidate : box.buttons()) {
            if (candidate->text() == QString::fromUtf8(title)) {
                return qobject_cast<QPushButton*>(candidate);
            }
        }
        return nullptr;
    }

    RecordingBrowser browser;
    QtUpdatePresenter presenter;
    // Not const, so a test can swap the page. The tag in the notes shows whether the box treats
    // them as markup.
    UpdateRelease release{"2.0.0", "2.0", "https://kestrova.com/quillmere/2.0",
                          "<b>Faster</b> charts.\nFewer wakeups."};
};

TEST_F(QtUpdatePresenterTest, OpeningTheReleasePageIsAllItDoes) {
    int dismissed = 0;
    presenter.showUpdate(release, "1.0.0", [&] { ++dismissed; });
    QMessageBox* box = presenter.window();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->textFormat(), Qt::PlainText) << "feed notes are never markup";
    EXPECT_TRUE(box->text().contains("<b>Faster</b>"));
    EXPECT_TRUE(box->text().startsWith("Quillmere 2.0 is available. You have 1.0.0."));
    testing::saveScreenshot(testing::renderWidget(*box), "Shell/update-available");

    // click() emits its signal before it returns, so the outcome can be checked at once.
    button(*box, QtUpdatePresenter::openPageButton)->click();
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl("https://kestrova.com/quillmere/2.0")});
    EXPECT_EQ(dismissed, 1);
}

TEST_F(QtUpdatePresenterTest, NotNowCountsAsAttentionAndOpensNothing) {
    int dismissed = 0;
    presenter.showUpdate(release, "1.0.0", [&] { ++dismissed; });
    button(*presenter.window(), QtUpdatePresenter::laterButton)->click();
    EXPECT_TRUE(browser.opened.isEmpty());
    EXPECT_EQ(dismissed, 1);
}

TEST_F(QtUpdatePresenterTest, APageThatIsNotHttpsIsNeverOpened) {
    release.page = "http://kestrova.com/quillmere/2.0";
    presenter.showUpdate(release, "1.0.0", [] {});
    button(*presenter.window(), QtUpdatePresenter::openPageButton)->click();
    EXPECT_TRUE(browser.opened.isEmpty());
}

TEST_F(QtUpdatePresenterTest, ANewWindowReplacesTheOneBefore) {
    presenter.showFailure("The update feed could not be read.");
    // Turns null if the box is deleted, so a new box at the old address cannot pass for the old
    // one.
    QPointer<QMessageBox> first = presenter.window();
    EXPECT_TRUE(first->text().endsWith("The update feed could not be read."));
    presenter.showUpToDate("1.0.0");
    EXPECT_NE(presenter.window(), first.data());
    EXPECT_TRUE(presenter.window()->text().contains("Quillmere 1.0.0 is the newest version"));
}

// Every window it shows is wide enough for a window manager to show its
// title whole beside its buttons, whatever its text.
TEST_F(QtUpdatePresenterTest, EveryWindowShowsItsTitleWhole) {
    const std::vector<std::pair<const char*, std::function<void()>>> windows = {
        {"update", [&] { presenter.showUpdate(release, "1.0.0", [] {}); }},
        {"up to date", [&] { presenter.showUpToDate("1.0.0"); }},
        {"failure", [&] { presenter.showFailure("No."); }},
    };
    for (const auto& [name, show] : windows) {
        SCOPED_TRACE(name);
        show();
        QMessageBox* box = presenter.window();
        ASSERT_NE(box, nullptr);
        // Lets pending show and layout events run before the width is measured.
        QApplication::processEvents();
        ASSERT_TRUE(box->isVisible());
        EXPECT_GE(box->width(), DialogTitle::barWidth(box->windowTitle())) << box->width();
    }
}

}  // namespace
}  // namespace quillmere

#include "QtUpdatePresenterTests.moc"
