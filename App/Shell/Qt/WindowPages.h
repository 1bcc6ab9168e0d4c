#pragma once

#include "App/Desktop/Qt/DesktopRootView.h"

namespace quillmere {

// Every page the app's desktop window shows: the Pages folder's, with the
// settings page beside them.
DesktopRootView::PageFactory windowPages();

}  // namespace quillmere
