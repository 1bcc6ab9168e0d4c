#include "App/Shell/LaunchAtLoginModel.h"

namespace quillmere {

LaunchAtLoginModel::LaunchAtLoginModel(std::shared_ptr<LoginItemService> service)
    : service_(std::move(service)) {}

void LaunchAtLoginModel::refresh() {
    status_.set(service_ ? service_->status() : LoginItemStatus::disabled);
}

void LaunchAtLoginModel::setEnabled(bool enabled) {
    if (service_) {
        try {
            service_->setEnabled(enabled);
            errorMessage_.set(std::nullopt);
        } catch (const std::exception&) {
            // The service has logged the error; the user gets one plain
            // sentence, not the system's wording.
            errorMessage_.set(std::string(enabled ? addFailedMessage : removeFailedMessage));
        }
    }
    refresh();
}

void LaunchAtLoginModel::openSystemSettings() {
    if (service_) {
        service_->openSystemSettings();
    }
}

}  // namespace quillmere
