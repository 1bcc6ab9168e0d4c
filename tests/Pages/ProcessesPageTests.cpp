#include <gtest/gtest.h>

#include <QClipboard>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "App/Pages/Qt/ProcessTableItemModel.h"
#include "tests/Pages/ProcessesPageFixture.h"

namespace quillmere {
namespace {

using testing::ProcessesPageHarness;
using testing::sampleProcessRows;

ProcessRow processRow(std::int32_t pid, std::string name, float cpu = 0.01f) {
    ProcessRow r;
    r.pid = pid;
    r.start = 77;
    r.name = std::move(name);
    r.cpu = cpu;
    return r;
}

TEST(ProcessesPageTests, FooterShowsAllItsTextsInFull) {
    ProcessesPageHarness h;
    h.show();
    h.deliver(sampleProcessRows(30));
    QApplication::processEvents();
    for (QLabel* label : h.page->footer()->findChildren<QLabel*>()) {
        if (label->text().isEmpty() || label->isHidden()) continue;
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_GE(label->height(), label->sizeHint().height());
        EXPECT_GE(label->width(), label->sizeHint().width());
    }
    EXPECT_GE(h.page->footer()->height(), h.page->footer()->minimumSizeHint().height());
}

}  // namespace
}  // namespace quillmere
