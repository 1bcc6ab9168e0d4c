/*
 * Converts pictures between QImage and the byte form sent on the bus, and gives QtDBus the
 * streaming operators for the tray and menu structures. Each operator pair writes and reads the
 * same fields in the same order, and that order fixes the D-Bus signature, so both halves must
 * change together. registerDBusTrayTypes has to run before QtDBus meets one of these types inside
 * a variant, a list or a call, since it looks the operators up by metatype. Menu trees recurse
 * through that lookup, as each child is boxed in a variant.
 */
#include "App/MenuBar/Qt/DBusTrayTypes.h"

#include <QDBusMetaType>
#include <QImage>
#include <QtEndian>

#include <cstring>
#include <mutex>

namespace quillmere {

// A null image gives a 0 by 0 pixmap with no bytes, which fromDBusPixmap turns back into a null
// image.
DBusPixmap toDBusPixmap(const QImage& image) {
    // The bus carries physical pixels; the device pixel ratio stays behind.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    DBusPixmap pixmap;
    pixmap.width = argb.width();
    pixmap.height = argb.height();
    // Widened before multiplying, so the product isn't computed in int; a 22 by 22 icon takes 1936
    // bytes.
    pixmap.bytes.resize(static_cast<qsizetype>(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<uchar*>(pixmap.bytes.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            // A pixel is one host-order number, 0xAARRGGBB: opaque red, 0xffff0000, goes out as ff
            // ff 00 00 whatever the host's byte order.
            qToBigEndian<quint32>(line[x], out);
            out += 4;
        }
    }
    return pixmap;
}

QImage fromDBusPixmap(const DBusPixmap& pixmap) {
    // The reading loop below has no bounds check of its own and relies on this exact match: 2 by 2
    // needs 16 bytes, and 15 or 17 give a null image.
    if (pixmap.width <= 0 || pixmap.height <= 0 ||
        pixmap.bytes.size() != static_cast<qsizetype>(pixmap.width) * pixmap.height * 4) {
        return {};
    }
    // The new image's pixels start uninitialised; the loops overwrite each one.
    QImage image(pixmap.width, pixmap.height, QImage::Format_ARGB32);
    const auto* in = reinterpret_cast<const uchar*>(pixmap.bytes.constData());
    for (int y = 0; y < pixmap.height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < pixmap.width; ++x) {
            line[x] = qFromBigEndian<quint32>(in);
            in += 4;
        }
    }
    return image;
}

// The flag is shared by the whole process: later calls do nothing, and a concurrent one waits
// until the first has finished.
void registerDBusTrayTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<DBusPixmap>();
        qDBusRegisterMetaType<DBusPixmapList>();
        qDBusRegisterMetaType<DBusToolTip>();
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
    });
}

// Signature (iiay).
QDBusArgument& operator<<(QDBusArgument& argument, const DBusPixmap& value) {
    argument.beginStructure();
    argument << value.width << value.height << value.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusPixmap& value) {
    argument.beginStructure();
    argument >> value.width >> value.height >> value.bytes;
    argument.endStructure();
    return argument;
}

// Signature (sa(iiay)ss); the picture list goes through the DBusPixmap operator.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusToolTip& value) {
    argument.beginStructure();
    argument << value.iconName << value.iconPixmap << value.title << value.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusToolTip& value) {
    argument.beginStructure();
    argument >> value.iconName >> value.iconPixmap >> value.title >> value.text;
    argument.endStructure();
    return argument;
}

// Signature (ia{sv}av). A D-Bus signature can't refer to itself, so the variants are what lets the
// tree have any depth.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& value) {
    argument.beginStructure();
    argument << value.id << value.properties;
    // The element type is stated up front because a leaf writes no element from which it could be
    // told.
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayoutItem& child : value.children) {
        argument << QDBusVariant(QVariant::fromValue(child));
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& value) {
    argument.beginStructure();
    argument >> value.id >> value.properties;
    argument.beginArray();
    // Children are appended below, so a reused value would otherwise keep its old ones.
    value.children.clear();
    while (!argument.atEnd()) {
        QDBusVariant wrapped;
        argument >> wrapped;
        const QVariant inner = wrapped.variant();
        DBusMenuLayoutItem child;
        // QtDBus leaves a structure inside a received variant as an unread QDBusArgument, which is
        // demarshalled here by recursion; a variant already holding the finished type takes the
        // other branch.
        if (inner.canConvert<QDBusArgument>()) {
            inner.value<QDBusArgument>() >> child;
        } else {
            // A variant of some unrelated type yields a default item with id 0.
            child = inner.value<DBusMenuLayoutItem>();
        }
        value.children.append(child);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& value) {
    argument.beginStructure();
    argument << value.id << value.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& value) {
    argument.beginStructure();
    argument >> value.id >> value.properties;
    argument.endStructure();
    return argument;
}

// Signature (ias): only property names travel, without values.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& value) {
    argument.beginStructure();
    argument << value.id << value.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& value) {
    argument.beginStructure();
    argument >> value.id >> value.names;
    argument.endStructure();
    return argument;
}

// Signature (isvu); the payload stays a variant, so its type may differ from event to event.
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& value) {
    argument.beginStructure();
    argument << value.id << value.eventId << value.data << value.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& value) {
    argument.beginStructure();
    argument >> value.id >> value.eventId >> value.data >> value.timestamp;
    argument.endStructure();
    return argument;
}

}  // namespace quillmere
