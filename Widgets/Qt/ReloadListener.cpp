/*
 * Registers one D-Bus signal match on construction and, when a signal arrives, looks up who owns
 * the app's bus name before running a plain callback.
 */
#include "Widgets/Qt/ReloadListener.h"

#include <QDBusConnectionInterface>

#include "Widgets/WidgetPlacements.h"

namespace quillmere {
namespace {

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

ReloadListener::ReloadListener(QDBusConnection bus, std::function<void()> onReload, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), onReload_(std::move(onReload)) {
    if (bus_.isConnected()) {
        listening_ = bus_.connect(text(WidgetBus::appService), text(WidgetBus::path),
                                  text(WidgetBus::interface), text(WidgetBus::reloadSignal), this,
                                  SLOT(handle(QDBusMessage)));
    }
}

void ReloadListener::handle(const QDBusMessage& message) {
    auto* interface = bus_.interface();
    if (!interface) {
        return;
    }
    const auto owner = interface->serviceOwner(text(WidgetBus::appService));
    // The message carries the sender's unique connection name, so it is compared with the owner
    // just looked up, not with the well-known name; a failed lookup drops the signal.
    if (!owner.isValid() || owner.value().isEmpty() || message.service() != owner.value()) {
        return;
    }
    if (onReload_) {
        onReload_();
    }
}

}  // namespace quillmere
