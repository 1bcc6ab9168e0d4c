#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QImage;

// The structures that the tray protocols put on the bus, with their
// marshalling. An item's picture travels as a list of (width, height, ARGB32
// bytes in network order), one entry per size; a menu as a tree of (id,
// properties, children), each child wrapped in a variant.
namespace quillmere {

struct DBusPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;

    friend bool operator==(const DBusPixmap&, const DBusPixmap&) = default;
};
using DBusPixmapList = QList<DBusPixmap>;

// The picture in the order the protocol wants (ARGB, big-endian,
// unpremultiplied), and back.
DBusPixmap toDBusPixmap(const QImage& image);
QImage fromDBusPixmap(const DBusPixmap& pixmap);

struct DBusToolTip {
    QString iconName;
    DBusPixmapList iconPixmap;
    QString title;
    QString text;
};

struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};

struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItemPropertiesList = QList<DBusMenuItemProperties>;

struct DBusMenuItemKeys {
    int id = 0;
    QStringList names;
};
using DBusMenuItemKeysList = QList<DBusMenuItemKeys>;

struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using DBusMenuEventList = QList<DBusMenuEvent>;

// Registers every type above with QtDBus; safe to call more than once.
void registerDBusTrayTypes();

QDBusArgument& operator<<(QDBusArgument& argument, const DBusPixmap& value);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusPixmap& value);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusToolTip& value);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusToolTip& value);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& value);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& value);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& value);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& value);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& value);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& value);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& value);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& value);

}  // namespace quillmere

Q_DECLARE_METATYPE(quillmere::DBusPixmap)
Q_DECLARE_METATYPE(quillmere::DBusPixmapList)
Q_DECLARE_METATYPE(quillmere::DBusToolTip)
Q_DECLARE_METATYPE(quillmere::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(quillmere::DBusMenuItemProperties)
Q_DECLARE_METATYPE(quillmere::DBusMenuItemPropertiesList)
Q_DECLARE_METATYPE(quillmere::DBusMenuItemKeys)
Q_DECLARE_METATYPE(quillmere::DBusMenuItemKeysList)
Q_DECLARE_METATYPE(quillmere::DBusMenuEvent)
Q_DECLARE_METATYPE(quillmere::DBusMenuEventList)
