/*
 * Hands pagesFactory a callback that builds the settings page from the session's services.
 */
#include "App/Shell/Qt/WindowPages.h"

#include "App/Desktop/DesktopSession.h"
#include "App/Pages/Qt/PageFactory.h"
#include "App/Shell/Qt/SettingsPage.h"

namespace quillmere {

DesktopRootView::PageFactory windowPages() {
    return pagesFactory(
        [](DesktopSection section, DesktopSession& session, QWidget* parent) -> QWidget* {
            if (section == DesktopSection::settings) {
                return new SettingsPage(session.services(), parent);
            }
            // Null says that this callback has no page for the section.
            return nullptr;
        });
}

}  // namespace quillmere
