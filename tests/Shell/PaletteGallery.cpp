#include <QTest>

#include <memory>

#include "tests/Shell/PaletteWindowFixture.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

// The desktop window with the palette open, as the user meets it: the
// whole catalog, a typed query, the process search, and rows disabled by
// the compact item.
gallery::MakeSubject palette(bool compact, const char* typed, bool findProcess) {
    return [=](const gallery::Context&) {
        auto window = std::make_unique<testing::PaletteWindow>(compact);
        window->open();
        if (findProcess) {
            window->model()->activate(PaletteCommand::findProcessCommand());
        }
        QTest::keyClicks(window->palette()->field(), typed);
        if (!findProcess && typed[0] == '\0') {
            QTest::keyClick(window->palette()->field(), Qt::Key_Down);
            QTest::keyClick(window->palette()->field(), Qt::Key_Down);
        }
        QApplication::processEvents();
        return gallery::Subject{std::unique_ptr<QWidget>(std::move(window))};
    };
}

const gallery::Registration open{"Shell", "command-palette", palette(false, "", false)};
const gallery::Registration typed{"Shell", "command-palette-typed", palette(false, "chart", false)};
const gallery::Registration disabled{"Shell", "command-palette-compact",
                                     palette(true, "cpu style", false)};
const gallery::Registration find{"Shell", "command-palette-find-process",
                                 palette(false, "Safari", true)};

}  // namespace
}  // namespace quillmere
