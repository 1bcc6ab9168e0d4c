/*
 * Formats Qt geometry, colours and strings as one short text each, so that a failed expectation
 * shows values which can be compared by eye.
 */
#include "tests/SupportQt/QtPrinters.h"

#include <ostream>

void PrintTo(const QPoint& point, std::ostream* out) {
    *out << "QPoint(" << point.x() << ", " << point.y() << ")";
}

void PrintTo(const QPointF& point, std::ostream* out) {
    *out << "QPointF(" << point.x() << ", " << point.y() << ")";
}

void PrintTo(const QSize& size, std::ostream* out) {
    *out << "QSize(" << size.width() << "x" << size.height() << ")";
}

void PrintTo(const QSizeF& size, std::ostream* out) {
    *out << "QSizeF(" << size.width() << "x" << size.height() << ")";
}

void PrintTo(const QRect& rect, std::ostream* out) {
    *out << "QRect(" << rect.x() << ", " << rect.y() << " " << rect.width() << "x" << rect.height()
         << ")";
}

void PrintTo(const QRectF& rect, std::ostream* out) {
    *out << "QRectF(" << rect.x() << ", " << rect.y() << " " << rect.width() << "x"
         << rect.height() << ")";
}

// Alpha comes first: an opaque QColor(0, 128, 0) prints as #ff008000, and colours differing only
// in opacity stay distinguishable.
void PrintTo(const QColor& color, std::ostream* out) {
    *out << color.name(QColor::HexArgb).toStdString();
}

// The quotes make an empty string and spaces at either end visible.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
