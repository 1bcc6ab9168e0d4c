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

#include "App/Shell/UpdateBuildConfiguration.h"
#include "DesignSystem/Qt/AppearanceMonitor.h"
#include "DesignSystem/Qt/ApplicationIcon.h"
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
        return WidgetsCommandLine::usageStatus;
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
    // --help, --version and a wrong command line print and leave before
    // anything starts.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto commandLine = WidgetsCommandLine::parse(arguments, build_configuration::appVersion);
    switch (commandLine.mode) {
        case WidgetsCommandLine::Mode::leave:
            std::fputs(commandLine.output.c_str(), stdout);
            std::fputs(commandLine.error.c_str(), stderr);
            return commandLine.status;
        case WidgetsCommandLine::Mode::render:
            return render(commandLine.arguments, argc, argv);
        case WidgetsCommandLine::Mode::widgets:
            break;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmere-widgets"));
    QApplication::setWindowIcon(applicationIcon());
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
