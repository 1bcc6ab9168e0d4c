/*
 * Decides whether a page is wide from its viewport less both paddings; a content width exactly at
 * the limit counts.
 */
#include "App/Desktop/PageLayout.h"

#include "DesignSystem/Theme.h"

namespace quillmere::PageLayout {

PageEnvironment pageEnvironment(double viewportWidth, double viewportHeight, Theme::Density density) {
    const double content = viewportWidth - 2 * Theme::padding(density);
    return {content >= Theme::Layout::wideContentWidth, viewportHeight};
}

}  // namespace quillmere::PageLayout
