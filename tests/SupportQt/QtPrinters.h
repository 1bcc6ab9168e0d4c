#pragma once

#include <iosfwd>

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

// Readable GoogleTest output for the Qt value types views are tested with:
// QRect(2, 3 9x11) rather than a dump of bytes. Qt's types live in the global
// namespace, so these must too for GoogleTest to find them.
void PrintTo(const QPoint& point, std::ostream* out);
void PrintTo(const QPointF& point, std::ostream* out);
void PrintTo(const QSize& size, std::ostream* out);
void PrintTo(const QSizeF& size, std::ostream* out);
void PrintTo(const QRect& rect, std::ostream* out);
void PrintTo(const QRectF& rect, std::ostream* out);
void PrintTo(const QColor& color, std::ostream* out);
void PrintTo(const QString& text, std::ostream* out);
