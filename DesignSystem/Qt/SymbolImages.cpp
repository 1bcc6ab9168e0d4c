#include "DesignSystem/Qt/SymbolImages.h"

#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QPixmap>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

#include "DesignSystem/Qt/QtColor.h"

namespace quillmere {

namespace {

// Drawings are authored on a grid this many units high.
constexpr double gridHeight = 16;

// How much thicker or thinner than regular the strokes of each weight are.
double strokeFactor(SymbolWeight weight) {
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
    QFile file(resourceFolder() + QLatin1Char('/') +
               QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) +
               QStringLiteral(".svg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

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
    return box.width() * pointSize / box.height();
}

std::optional<QImage> SymbolImages::load(std::string_view name, double pointSize,
                                         SymbolWeight weight, double scale) {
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
    const QSize pixels(static_cast<int>(std::ceil(logicalWidth * scale)),
                       static_cast<int>(std::ceil(pointSize * scale)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, logicalWidth * scale, pointSize * scale));
    }
    image.setDevicePixelRatio(scale);
    return image;
}

QImage SymbolImages::tinted(const QImage& image, const QColor& color) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), result.deviceIndependentSize()), color);
    painter.end();
    return result;
}

bool SymbolImages::paint(QPainter& painter, std::string_view name, const QRectF& target,
                         const QColor& color, SymbolWeight weight) {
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

class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(std::string name, double pointSize, double width, DynamicColor color,
                     std::optional<DynamicColor> disabled)
        : name_(std::move(name)),
          pointSize_(pointSize),
          width_(width),
          color_(std::move(color)),
          disabled_(std::move(disabled)) {}

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return natural().scaled(size.boundedTo(natural()), Qt::KeepAspectRatio);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return drawn(size, ink(mode), 0);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const qreal ratio =
            painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1;
        const QPixmap image = drawn(rect.size() * ratio, ink(mode), ratio);
        const QSizeF shown = image.deviceIndependentSize();
        const QPointF centre = QRectF(rect).center();
        painter->drawPixmap(
            QPointF(centre.x() - shown.width() / 2, centre.y() - shown.height() / 2), image);
    }

    QIconEngine* clone() const override { return new SymbolIconEngine(*this); }
    QString key() const override { return QStringLiteral("quillmere-symbol"); }

private:
    // A pixmap drawn before, for a room of `pixels`, in `ink`, at the
    // device pixel ratio `ratio` (0: as rendered, for pixmap()).
    struct Drawn {
        QSize pixels;
        QRgb ink;
        qreal ratio;
        QPixmap pixmap;
    };
    // Buttons repaint their icons on every hover, press and focus change,
    // and rendering the drawing costs some forty times as much as drawing a
    // kept pixmap. The ink is resolved at each paint and is part of the
    // key, so a switch between light and dark draws anew in the new ink.
    // A few entries cover the normal and disabled inks of both appearances
    // at one or two ratios; beyond that the least recently used goes.
    static constexpr std::size_t keptPixmaps = 8;

    QSize natural() const {
        return QSize(static_cast<int>(std::ceil(width_)), static_cast<int>(std::ceil(pointSize_)));
    }

    QColor ink(QIcon::Mode mode) const {
        return toQColor(mode == QIcon::Disabled && disabled_ ? *disabled_ : color_);
    }

    QPixmap drawn(const QSize& pixels, const QColor& ink, qreal ratio) {
        const QRgb rgba = ink.rgba();
        const auto found = std::find_if(drawn_.begin(), drawn_.end(), [&](const Drawn& d) {
            return d.pixels == pixels && d.ink == rgba && d.ratio == ratio;
        });
        if (found != drawn_.end()) {
            std::rotate(found, found + 1, drawn_.end());
            return drawn_.back().pixmap;
        }
        QPixmap image = render(pixels, ink);
        if (ratio > 0 && !image.isNull()) {
            image.setDevicePixelRatio(ratio);
        }
        if (drawn_.size() == keptPixmaps) {
            drawn_.erase(drawn_.begin());
        }
        drawn_.push_back({pixels, rgba, ratio, image});
        return image;
    }

    // As large as the room allows in whole multiples of the natural size, so
    // a request at twice the size (a high-density screen) gets a sharp image.
    QPixmap render(const QSize& size, const QColor& ink) const {
        const QSize n = natural();
        if (n.isEmpty() || size.isEmpty()) {
            return {};
        }
        const double room =
            std::min(double(size.width()) / n.width(), double(size.height()) / n.height());
        const double scale = room >= 1 ? std::floor(room) : room;
        const auto image = SymbolImages::load(name_, pointSize_, SymbolWeight::regular, scale);
        if (!image) {
            return {};
        }
        return QPixmap::fromImage(SymbolImages::tinted(*image, ink));
    }

    std::string name_;
    double pointSize_;
    double width_;
    DynamicColor color_;
    std::optional<DynamicColor> disabled_;
    std::vector<Drawn> drawn_;  // the most recently used last
};

}  // namespace

QIcon SymbolImages::icon(std::string_view name, double pointSize, DynamicColor color,
                         std::optional<DynamicColor> disabled) {
    const auto width = SymbolImages::width(name, pointSize);
    if (!width || !(pointSize > 0)) {
        return {};
    }
    return QIcon(new SymbolIconEngine(std::string(name), pointSize, *width, std::move(color),
                                      std::move(disabled)));
}

}  // namespace quillmere
