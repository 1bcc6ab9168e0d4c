/*
 * Turns a widget that was never shown into an image, and stores images as PNG files. Rendering
 * settles style, layout and size in that order before it paints, since a hidden widget has not had
 * these done by the event loop. Saving checks the name before it touches the disk, and reports
 * each failure as an exception.
 */
#include "tests/SupportQt/Screenshots.h"

#include <QLayout>
#include <QPainter>
#include <QWidget>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace quillmere::testing {

QImage renderWidget(QWidget& widget, qreal scale, std::optional<QColor> background) {
    widget.ensurePolished();
    if (QLayout* layout = widget.layout()) {
        layout->activate();
    }
    // Qt sets WA_Resized when a size is set explicitly; without it the size is still a default
    // that says nothing about the content.
    if (!widget.testAttribute(Qt::WA_Resized)) {
        const QSize hint = widget.sizeHint();
        if (hint.isValid()) {
            // The larger of the three in each direction wins: a hint of 40x30 with a minimum width
            // of 50 gives 50x30.
            widget.resize(hint.expandedTo(widget.minimumSizeHint()).expandedTo(widget.minimumSize()));
        }
    }
    // Activated again because the size may have just changed, and the children must be placed for
    // the new one.
    if (QLayout* layout = widget.layout()) {
        layout->activate();
    }
    const QSize logical = widget.size();
    QImage image(logical * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised pixels, so it has to be filled before anything is drawn
    // over it.
    image.fill(background.value_or(QColor(Qt::transparent)));
    if (!logical.isEmpty()) {
        // A window's background is drawn only when the widget asks for it, so
        // a test sees the widget's own ink on the background it chose.
        QWidget::RenderFlags flags = QWidget::DrawChildren;
        if (widget.autoFillBackground()) {
            flags |= QWidget::DrawWindowBackground;
        }
        widget.render(&image, QPoint(), QRegion(), flags);
    }
    return image;
}

std::filesystem::path screenshotDirectory() {
    // A variable set to an empty string counts as not set.
    if (const char* overridden = std::getenv("QUILLMERE_SCREENSHOTS_DIR");
        overridden != nullptr && *overridden != '\0') {
        return overridden;
    }
    return QUILLMERE_SCREENSHOTS_DIR;
}

std::filesystem::path saveScreenshot(const QImage& image, std::string_view name) {
    return saveScreenshot(image, screenshotDirectory(), name);
}

std::filesystem::path saveScreenshot(const QImage& image, const std::filesystem::path& directory,
                                     std::string_view name) {
    const std::filesystem::path relative{std::string(name)};
    bool escapes = name.empty() || relative.is_absolute();
    // Compared part by part, so "a..b" is allowed while ".." is refused anywhere, even in
    // "a/../b", which would stay inside the folder.
    for (const auto& part : relative) {
        escapes = escapes || part == "..";
    }
    if (escapes) {
        throw std::runtime_error("Screenshot name must be a relative path inside the folder: " +
                                 std::string(name));
    }
    auto path = directory / relative;
    // Appended rather than set as the extension, so "v1.2" becomes "v1.2.png" and not "v1.png".
    path += ".png";
    std::error_code error;
    // Folders that already exist are no error here.
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        throw std::runtime_error("Could not make " + path.parent_path().string() + ": " +
                                 error.message());
    }
    if (image.isNull() || !image.save(QString::fromStdString(path.string()), "PNG")) {
        throw std::runtime_error("Could not write the screenshot " + path.string());
    }
    return path;
}

}  // namespace quillmere::testing
