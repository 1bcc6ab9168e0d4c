#pragma once

#include "App/Desktop/Qt/DesktopRootView.h"

namespace quillmere {

// The desktop window's pages for every section this folder draws: the
// overview (when the window's tiles are the editable configuration), the
// module pages, Processes, History and Insights. Any other section goes to
// `others` (the settings page is the shell's); a section nobody draws shows
// PlaceholderPage.
DesktopRootView::PageFactory pagesFactory(DesktopRootView::PageFactory others = {});

}  // namespace quillmere
