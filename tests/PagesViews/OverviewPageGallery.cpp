#include <QApplication>

#include <memory>

#include "DesignSystem/Theme.h"
#include "tests/PagesViews/OverviewPageFixture.h"
#include "tests/SupportQt/Gallery.h"

namespace quillmere {
namespace {

gallery::MakeSubject overview(int width, int height, Theme::Density density, bool laptop = true,
                              bool allVisible = false, bool hasBattery = true) {
    return [=](const gallery::Context&) {
        return gallery::Subject{std::make_unique<fixtures::OverviewSubject>(
            width, height, density, laptop, allVisible, hasBattery)};
    };
}

// The detail area of the window at its narrowest (720 points less the
// sidebar), without a battery so the cores tile takes one cell.
constexpr int narrowestWidth = 720 - static_cast<int>(Theme::Tile::sidebarWidth);

// The window's detail area at its usual size, at the width of a narrow
// window, and on a wide screen with every tile shown.
const gallery::Registration wide{"Pages", "overview-wide",
                                 overview(1240, 760, Theme::Density::comfortable, true, true)};
const gallery::Registration standard{"Pages", "overview",
                                     overview(900, 720, Theme::Density::comfortable)};
const gallery::Registration narrow{"Pages", "overview-narrow",
                                   overview(520, 1100, Theme::Density::comfortable)};
const gallery::Registration compact{"Pages", "overview-compact",
                                    overview(900, 640, Theme::Density::compact)};
const gallery::Registration unavailable{"Pages", "overview-unavailable",
                                        overview(900, 720, Theme::Density::comfortable, false)};
const gallery::Registration narrowest{
    "Pages", "overview-narrowest-window",
    overview(narrowestWidth, 640, Theme::Density::comfortable, true, false, false)};
const gallery::Registration narrowestUnavailable{
    "Pages", "overview-narrowest-window-unavailable",
    overview(narrowestWidth, 640, Theme::Density::comfortable, false, false, false)};
// The window just opened: no reading has come in yet.
const gallery::Registration waiting{
    "Pages", "overview-waiting", [](const gallery::Context&) {
        return gallery::Subject{std::make_unique<fixtures::OverviewSubject>(
            900, 720, Theme::Density::comfortable, true, false, true, false)};
    }};
const gallery::Registration empty{
    "Pages", "overview-empty", [](const gallery::Context&) {
        auto subject =
            std::make_unique<fixtures::OverviewSubject>(900, 400, Theme::Density::comfortable);
        auto& configuration = *subject->fixture().configuration;
        for (const TileConfig& tile : OverviewConfiguration::defaultTiles(true)) {
            configuration.hide(tile.module);
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        return gallery::Subject{std::move(subject)};
    }};

}  // namespace
}  // namespace quillmere
