#include "DesignSystem/Qt/ApplicationIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace quillmere {

QIcon applicationIcon() {
    QSvgRenderer renderer(QStringLiteral(":/quillmere/app/com.kestrova.quillmere.svg"));
    QIcon icon;
    if (!renderer.isValid()) {
        return icon;
    }
    // Drawn ahead rather than left to an icon engine, so that the window
    // carries every size whether or not the SVG icon plugin is installed.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace quillmere
