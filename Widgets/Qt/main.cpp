// quillmere-widgets: the app's desktop widgets, or with --render one widget
// drawn into a PNG without a display.

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "DesignSystem/Qt/AppearanceMonitor.h"
#include "Widgets/Qt/ReloadListener.h"
#include "Widgets/Qt/WidgetHost.h"
#include "Widgets/Qt/WidgetRenderCommand.h"
#include "Widgets/RenderOptions.h"
#include "Widgets/WidgetPlacements.h"

namespace {

using namespace quillmere;

double wallClockNow() {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

// A click on a widget opens the app, as activating it by its bus name does;
// the bus starts it when it is not running.
void activateApp() {
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("com.kestrova.quillmere"), QStringLiteral("/com/kestrova/quillmere"),
        QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    call << QVariantMap{};
    QDBusConnection::sessionBus().asyncCall(call);
}

int render(const std::vector<std::string>& arguments, int argc, char** argv) {
    const auto parsed = RenderOptions::parse(arguments);
    if (const auto* message = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "quillmere-widgets: %s\n%s\n", message->c_str(), RenderOptions::usage);
        return 64;
    }
    // No display is needed to draw into an image.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    std::string error;
    const int status = renderWidgetToFile(std::get<RenderOptions>(parsed),
                                          WidgetSnapshotStore::shared(), wallClockNow(), error);
    if (status != 0) {
        std::fprintf(stderr, "quillmere-widgets: %s\n", error.c_str());
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (RenderOptions::isRender(arguments)) {
        return render(arguments, argc, argv);
    }
    if (!arguments.empty()) {
        std::fprintf(stderr, "%s\n", RenderOptions::usage);
        return arguments.front() == "--help" ? 0 : 64;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmere-widgets"));
    QApplication::setQuitOnLastWindowClosed(false);

    auto bus = QDBusConnection::sessionBus();
    AppearanceMonitor appearance(bus, AppearanceMonitor::schemeOf(QApplication::palette()));
    appearance.start();

    WidgetHost host({WidgetPlacementFile::shared(), [] { return WidgetSnapshotStore::shared(); },
                     wallClockNow, activateApp, true});
    ReloadListener listener(bus, [&host] { host.reloadTimelines(); });
    host.start();
    return application.exec();
}
