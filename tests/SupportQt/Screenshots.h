#pragma once

#include <QColor>
#include <QImage>

#include <filesystem>
#include <optional>
#include <string_view>

class QWidget;

namespace quillmere::testing {

// Renders a widget as it would paint on screen, without showing it: polished,
// its layout done, at its current size when it was given one and at its size
// hint otherwise. `scale` is the device pixel ratio (2 for a high-density
// screen); the image has the widget's size times `scale` in pixels and keeps
// the ratio, so painters on it work in the widget's own coordinates. Pixels the
// widget leaves unpainted are `background` (transparent by default); the
// window colour is painted only for a widget that fills its background.
QImage renderWidget(QWidget& widget, qreal scale = 1.0,
                    std::optional<QColor> background = std::nullopt);

// build/<preset>/screenshots, or $QUILLMERE_SCREENSHOTS_DIR when set.
std::filesystem::path screenshotDirectory();

// Writes `image` as `<screenshotDirectory()>/<name>.png`, making folders on the
// way; `name` is relative, may hold folders ("MenuBar/cpu-item") and never
// "..". Returns the file's path; throws std::runtime_error when it cannot be
// written, so a test that meant to leave a picture does not pass without one.
std::filesystem::path saveScreenshot(const QImage& image, std::string_view name);
std::filesystem::path saveScreenshot(const QImage& image, const std::filesystem::path& directory,
                                     std::string_view name);

}  // namespace quillmere::testing
