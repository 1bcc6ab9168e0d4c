/*
 * Picks and builds the page widget for one section of the desktop window. The callable that
 * pagesFactory returns asks makePage first, then the `others` factory, and ends with
 * PlaceholderPage. A null pointer is the sign to pass the request on, so a section without a page
 * here still gets a widget.
 */
#include "App/Pages/Qt/PageFactory.h"

#include "App/Desktop/DesktopSession.h"
#include "App/Desktop/Qt/PlaceholderPage.h"
#include "App/Pages/OverviewConfiguration.h"
#include "App/Pages/Qt/CPUPage.h"
#include "App/Pages/Qt/DiskPage.h"
#include "App/Pages/Qt/GPUPage.h"
#include "App/Pages/Qt/HistoryPage.h"
#include "App/Pages/Qt/InsightsPage.h"
#include "App/Pages/Qt/MemoryPage.h"
#include "App/Pages/Qt/NetworkPage.h"
#include "App/Pages/Qt/OverviewPage.h"
#include "App/Pages/Qt/PowerPage.h"
#include "App/Pages/Qt/ProcessesPage.h"
#include "App/Pages/Qt/SensorsPage.h"

namespace quillmere {

namespace {

QWidget* makePage(DesktopSection section, DesktopSession& session, QWidget* parent) {
    switch (section) {
        case DesktopSection::overview:
            // The overview's page needs the configuration it edits, not only
            // the visible modules the window samples.
            if (auto tiles = std::dynamic_pointer_cast<OverviewConfiguration>(session.overview())) {
                // The page takes shared ownership of the session, so the session must already be
                // held by a shared_ptr; shared_from_this throws std::bad_weak_ptr otherwise.
                return new OverviewPage(session.shared_from_this(), std::move(tiles), {}, parent);
            }
            // The cast is null both when the session has no overview and when its overview is of
            // another type; in either case the request goes on to `others`.
            break;
        case DesktopSection::cpu:
            return new CPUPage(session, parent);
        case DesktopSection::gpu:
            return new GPUPage(session, parent);
        case DesktopSection::memory:
            return new MemoryPage(session, parent);
        case DesktopSection::disk:
            return new DiskPage(session, parent);
        case DesktopSection::network:
            return new NetworkPage(session, parent);
        case DesktopSection::sensors:
            return new SensorsPage(session, parent);
        case DesktopSection::battery:
            return new PowerPage(session, parent);
        case DesktopSection::processes:
            return new ProcessesPage(session.shared_from_this(), parent);
        case DesktopSection::history:
            return new HistoryPage(session, parent);
        case DesktopSection::insights:
            return new InsightsPage(session, parent);
        case DesktopSection::settings:
            break;
    }
    return nullptr;
}

}  // namespace

DesktopRootView::PageFactory pagesFactory(DesktopRootView::PageFactory others) {
    // Moving `others` into the closure lets the returned factory outlive the argument it was made
    // from.
    return [others = std::move(others)](DesktopSection section, DesktopSession& session,
                                        QWidget* parent) -> QWidget* {
        if (QWidget* page = makePage(section, session, parent)) {
            return page;
        }
        // `others` is empty by default, and calling an empty std::function throws.
        if (others) {
            if (QWidget* page = others(section, session, parent)) {
                return page;
            }
        }
        // An overview without an editable tile list has nothing to arrange.
        return new PlaceholderPage(section, parent);
    };
}

}  // namespace quillmere
