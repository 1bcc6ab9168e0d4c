/*
 * Asks the desktop's file manager over D-Bus to select a file, and falls back to opening the
 * containing folder.
 */
#include "App/Pages/Qt/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace quillmere {

bool showInFileManager(const std::string& path) {
    const QString file = QString::fromStdString(path);
    auto bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems");
        // ShowItems takes file URIs, not plain paths, followed by a startup ID.
        call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
        // A short wait: the file manager may have to start first.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
        // An error reply or a timeout falls through to the folder.
        if (reply.type() == QDBusMessage::ReplyMessage) {
            return true;
        }
    }
    // For /a/b.txt this opens /a.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

}  // namespace quillmere
