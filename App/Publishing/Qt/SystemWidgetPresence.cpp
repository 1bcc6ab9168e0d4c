#include "App/Publishing/Qt/SystemWidgetPresence.h"

#include <QDBusMessage>

#include <utility>

namespace quillmere {
namespace {

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

SystemWidgetPresence::SystemWidgetPresence(std::optional<WidgetPlacementFile> placements,
                                           QDBusConnection bus,
                                           std::shared_ptr<MainExecutor> main)
    : placements_(std::move(placements)), bus_(std::move(bus)), main_(std::move(main)) {}

void SystemWidgetPresence::hasWidgets(std::function<void(std::optional<bool>)> done) {
    // The file is small and capped, so it is read here; the answer still
    // arrives as a later main-thread turn, as the writer expects.
    const auto answer = placements_ ? placements_->hasWidgets() : std::nullopt;
    main_->post([done = std::move(done), answer] { done(answer); });
}

void SystemWidgetPresence::reloadAllTimelines() {
    if (!bus_.isConnected()) {
        return;
    }
    bus_.send(QDBusMessage::createSignal(text(WidgetBus::path), text(WidgetBus::interface),
                                         text(WidgetBus::reloadSignal)));
}

}  // namespace quillmere
