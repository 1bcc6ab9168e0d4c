/*
 * Turns a symbol name into SVG text read from the Qt resources, and that text into images, painted
 * symbols and icons. A name is checked before a path is built from it; load then scales the stroke
 * widths for the weight and renders at a device scale, and tinted recolours the result through its
 * alpha. paint runs both steps at once, while icon only stores the name in a shape that calls load
 * when it is drawn. Images are not cached here, so each load reads and parses the drawing again.
 */
#include "DesignSystem/Qt/SymbolImages.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

#include "DesignSystem/Qt/InkedIconEngine.h"
#include "DesignSystem/Qt/QtColor.h"

namespace quillmere {

namespace {

// Drawings are authored on a grid this many units high.
constexpr double gridHeight = 16;

// How much thicker or thinner than regular the strokes of each weight are.
double strokeFactor(SymbolWeight weight) {
    // With no default label, a compiler can warn about a weight that has no case; the return after
    // the switch covers a value outside the enum.
    switch (weight) {
        case SymbolWeight::ultraLight:
            return 0.45;
        case SymbolWeight::thin:
            return 0.6;
        case SymbolWeight::light:
            return 0.8;
        case SymbolWeight::regular:
            return 1.0;
        case SymbolWeight::medium:
            return 1.12;
        case SymbolWeight::semibold:
            return 1.25;
        case SymbolWeight::bold:
            return 1.4;
        case SymbolWeight::heavy:
            return 1.6;
        case SymbolWeight::black:
            return 1.8;
    }
    return 1.0;
}

QString resourceFolder() {
    return QStringLiteral(":/quillmere/symbols");
}

// Symbol names are lower-case words, digits and dots; anything else (a
// slash, "..") names no drawing and never reaches a path.
bool isSymbolName(std::string_view name) {
    // Dots are allowed inside a name, so the ends are checked apart: "bolt.fill" passes, ".." and
    // "bolt." do not.
    if (name.empty() || name.front() == '.' || name.back() == '.') {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
    });
}

std::optional<QByteArray> drawing(std::string_view name) {
    if (!isSymbolName(name)) {
        return std::nullopt;
    }
    // A string_view need not end in a null character, so its size is passed along.
    QFile file(resourceFolder() + QLatin1Char('/') +
               QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
               QStringLiteral(".svg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

// Edits the SVG as text before it is parsed: what lies between matches is copied and each width is
// multiplied, so 1.5 at bold becomes 1.5 * 1.4 = 2.1. Only a plain number in a double-quoted
// attribute matches; a width with a unit or inside a style keeps its value.
QByteArray weighted(const QByteArray& svg, SymbolWeight weight) {
    const double factor = strokeFactor(weight);
    if (factor == 1.0) {
        return svg;
    }
    static const QRegularExpression strokeWidth(QStringLiteral("stroke-width=\"([0-9.]+)\""));
    QString text = QString::fromUtf8(svg);
    QString result;
    qsizetype last = 0;
    auto matches = strokeWidth.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        result += text.mid(last, match.capturedStart() - last);
        result += QStringLiteral("stroke-width=\"%1\"")
                      .arg(match.captured(1).toDouble() * factor, 0, 'g', 4);
        last = match.capturedEnd();
    }
    // The tail after the last match; with no match, last is still 0 and the whole text is copied.
    result += text.mid(last);
    return result.toUtf8();
}

}  // namespace

bool SymbolImages::exists(std::string_view name) {
    return isSymbolName(name) &&
           QFile::exists(resourceFolder() + QLatin1Char('/') +
                         QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
                         QStringLiteral(".svg"));
}

std::vector<std::string> SymbolImages::names() {
    std::vector<std::string> names;
    const QStringList files =
        QDir(resourceFolder()).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        names.push_back(file.chopped(4).toStdString());
    }
    // The listing was ordered with the suffix still on, which puts "bolt.fill.svg" before
    // "bolt.svg"; without it "bolt" comes first.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<double> SymbolImages::width(std::string_view name, double pointSize) {
    const auto svg = drawing(name);
    if (!svg) {
        return std::nullopt;
    }
    QSvgRenderer renderer(*svg);
    if (!renderer.isValid()) {
        return std::nullopt;
    }
    const QRectF box = renderer.viewBoxF();
    // A view box 24 by 16 at 12 points gives 24 * 12 / 16 = 18.
    return box.width() * pointSize / box.height();
}

std::optional<QImage> SymbolImages::load(std::string_view name, double pointSize,
                                         SymbolWeight weight, double scale) {
    // Written as !(x > 0) so that NaN, for which every comparison is false, is turned away too.
    if (!(pointSize > 0) || !std::isfinite(pointSize) || !(scale > 0) || !std::isfinite(scale)) {
        return std::nullopt;
    }
    const auto svg = drawing(name);
    if (!svg) {
        return std::nullopt;
    }
    QSvgRenderer renderer(weighted(*svg, weight));
    if (!renderer.isValid()) {
        return std::nullopt;
    }
    const QRectF box = renderer.viewBoxF();
    const double logicalWidth = box.width() * pointSize / box.height();
    // Rounded up so that a partly covered last column has a pixel: 20 units wide at 13 points is
    // 16.25, so 17 pixels at scale 1. The drawing itself is still rendered 16.25 wide, which keeps
    // its proportions.
    const QSize pixels(static_cast<int>(std::ceil(logicalWidth * scale)),
                       static_cast<int>(std::ceil(pointSize * scale)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, logicalWidth * scale, pointSize * scale));
    }
    // Set only after rendering: until then the painter's units are pixels, the units of the
    // rectangle given to render.
    image.setDevicePixelRatio(scale);
    return image;
}

QImage SymbolImages::tinted(const QImage& image, const QColor& color) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Every pixel, whatever the ratio: a fractional one would leave an edge.
    const qreal ratio = result.devicePixelRatio();
    result.setDevicePixelRatio(1);
    {
        QPainter painter(&result);
        // SourceIn multiplies the colour by the alpha already in the image, so a half-covered
        // pixel under a colour of alpha 0.5 ends at 0.25.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(result.rect(), color);
    }
    result.setDevicePixelRatio(ratio);
    return result;
}

bool SymbolImages::paint(QPainter& painter, std::string_view name, const QRectF& target,
                         const QColor& color, SymbolWeight weight) {
    // A painter without a device, or a device with a ratio below 1, is served an image at scale 1.
    const double scale = std::max<double>(
        1.0, painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0);
    const auto image = load(name, target.height(), weight, scale);
    if (!image) {
        return false;
    }
    const QSizeF size = image->deviceIndependentSize();
    const QPointF origin(target.center().x() - size.width() / 2,
                         target.center().y() - size.height() / 2);
    painter.drawImage(QRectF(origin, size), tinted(*image, color));
    return true;
}

namespace {

// A symbol's drawing as an icon's shape: as large as the room allows in whole
// multiples of its natural size, so a request at twice the size (a
// high-density screen) gets a sharp image.
class SymbolShape final : public InkedIconEngine::Shape {
public:
    SymbolShape(std::string name, double pointSize, double width)
        : name_(std::move(name)), pointSize_(pointSize), width_(width) {}

    QSize actualSize(const QSize& room, QIcon::Mode, QIcon::State) const override {
        // The room is first cut to the natural size, so the answer never grows past it: 18 by 12
        // in a room of 9 by 100 gives 9 by 6.
        return natural().scaled(room.boundedTo(natural()), Qt::KeepAspectRatio);
    }

    QImage draw(const QSize& room, qreal ratio, QIcon::State) const override {
        const QSize pixels = ratio > 0 ? room * ratio : room;
        const QSize n = natural();
        if (n.isEmpty() || pixels.isEmpty()) {
            return {};
        }
        const double fit =
            std::min(double(pixels.width()) / n.width(), double(pixels.height()) / n.height());
        // With a natural size of 18 by 12, 45 by 30 pixels fit 2.5 times and are drawn at 2, as 36
        // by 24. Below 1 the fraction is kept, since rounding down would leave nothing.
        const double scale = fit >= 1 ? std::floor(fit) : fit;
        auto image = SymbolImages::load(name_, pointSize_, SymbolWeight::regular, scale);
        if (!image) {
            return {};
        }
        if (ratio > 0) {
            // Replaces the ratio load has set, which was the drawing scale, with that of the
            // screen the caller asked for.
            image->setDevicePixelRatio(ratio);
        }
        return *image;
    }

private:
    QSize natural() const {
        return QSize(static_cast<int>(std::ceil(width_)), static_cast<int>(std::ceil(pointSize_)));
    }

    std::string name_;
    double pointSize_;
    double width_;
};

}  // namespace

QIcon SymbolImages::icon(std::string_view name, double pointSize, DynamicColor color,
                         std::optional<DynamicColor> disabled) {
    const auto width = SymbolImages::width(name, pointSize);
    // width does not check the size, so zero, negative and NaN are turned away here.
    if (!width || !(pointSize > 0)) {
        return {};
    }
    // The QIcon takes ownership of the engine. The shape holds its own copy of the name, because
    // the icon may outlive the text behind the string_view.
    return QIcon(new InkedIconEngine(
        std::make_shared<SymbolShape>(std::string(name), pointSize, *width),
        [color = std::move(color), disabled = std::move(disabled)](QIcon::Mode mode) {
            return toQColor(mode == QIcon::Disabled && disabled ? *disabled : color);
        }));
}

}  // namespace quillmere
