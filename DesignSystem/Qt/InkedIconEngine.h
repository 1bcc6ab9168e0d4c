#pragma once

#include <QColor>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>

#include <functional>
#include <memory>
#include <vector>

namespace quillmere {

// An icon drawn as a shape filled with one ink, the ink read at each draw so
// that it follows the appearance: the symbol images in their colours, and
// the style's dialog button icons in the button text colour. Inked pixmaps
// (SymbolImages::tinted) are kept: buttons repaint their icons on every hover, press and focus
// change, and drawing and inking a shape costs many times what drawing a kept
// pixmap does. The ink is part of a kept pixmap's key, so a palette switch
// inks anew and nothing else does. A few entries cover the normal and
// disabled inks of both appearances at one or two ratios; beyond that the
// least recently used goes.
class InkedIconEngine final : public QIconEngine {
public:
    // What gives the icon its shape: only the alpha of what it draws counts.
    class Shape {
    public:
        virtual ~Shape() = default;
        virtual QSize actualSize(const QSize& room, QIcon::Mode mode, QIcon::State state) const = 0;
        virtual QList<QSize> availableSizes(QIcon::Mode, QIcon::State) const { return {}; }
        // The shape for a room of `room` at the device pixel ratio `ratio`,
        // or, with a ratio of 0, in a room of `room` pixels as QIcon::pixmap
        // asks.
        virtual QImage draw(const QSize& room, qreal ratio, QIcon::State state) const = 0;
    };
    using Ink = std::function<QColor(QIcon::Mode)>;

    InkedIconEngine(std::shared_ptr<const Shape> shape, Ink ink);

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    struct Kept {
        QSize room;
        qreal ratio;
        QIcon::State state;
        QRgb ink;
        QPixmap pixmap;
    };
    static constexpr std::size_t keptPixmaps = 8;

    QPixmap drawn(const QSize& room, qreal ratio, QIcon::Mode mode, QIcon::State state);

    std::shared_ptr<const Shape> shape_;
    Ink ink_;
    std::vector<Kept> kept_;  // the most recently used last
};

}  // namespace quillmere
