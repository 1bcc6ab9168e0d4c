/*
 * Builds the two factories through which a status bar controller gets its popovers: one makes the
 * host window, the other the view shown in it. Both are closures that outlive this call, so they
 * own what they use: the host factory shares the tray record and the Sway object, the content
 * factory keeps the models. The tray is read through `current` each time a kind or a cover is
 * asked for, not once when the factories are made.
 */
#include "App/MenuBar/Qt/StatusBarPopovers.h"

#include <QByteArray>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "App/MenuBar/Qt/PopoverViews.h"
#include "App/MenuBar/Qt/QtPopoverHost.h"
#include "Platform/Qt/SwayCompositor.h"

namespace quillmere {

StatusBarController::PopoverFactories statusBarPopovers(
    ModuleModels models, std::shared_ptr<const CurrentTrayHost> current) {
    StatusBarController::PopoverFactories factories;
    // Where Sway's bars are, known before the first popover shows.
    std::shared_ptr<SwayCompositor> compositor = SwayCompositor::fromEnvironment();
    // Null when SWAYSOCK is unset or empty; every host is then handed a null compositor.
    if (compositor) {
        compositor->learnWorkspaces(std::chrono::seconds(2));
    }
    factories.makeHost = [current, compositor = std::move(compositor)] {
        auto kindNow = [current] { return trayHostProfile(current->get()).popoverKind; };
        auto host = std::make_unique<QtPopoverHost>(kindNow());
        host->setKindSource(std::move(kindNow));
        host->setCoverSource([current] {
            return popoverCoversTheDesktop(
                current->get(), [](std::string_view name) -> std::optional<std::string> {
                    const QByteArray value = qgetenv(std::string(name).c_str());
                    // A variable set to nothing comes back as an empty string; only an unset one
                    // is nullopt.
                    return value.isNull() ? std::nullopt
                                          : std::optional<std::string>(value.toStdString());
                });
        });
        host->setCompositor(compositor);
        return host;
    };
    factories.makeContent = [models = std::move(models)](const PopoverContentRequest& request) {
        std::unique_ptr<QWidget> view =
            request.module
                ? PopoverViews::module(*request.module, models, request.environment,
                                       request.openInWindow)
                : PopoverViews::compact(models, request.environment, request.openInWindow);
        return PopoverContentPtr(std::make_unique<QtPopoverContent>(std::move(view)));
    };
    return factories;
}

}  // namespace quillmere
