// The entry point of the menu-bar app: the intent command, the application
// object, an orderly quit on SIGTERM, SIGINT and SIGHUP, one copy per
// session, and the app delegate that builds and stops everything else.

#include <QApplication>
#include <QDBusConnection>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "App/Publishing/Qt/IntentCommand.h"
#include "App/Shell/ActivationPolicyApplying.h"
#include "App/Shell/AppDelegate.h"
#include "App/Shell/LaunchEnvironment.h"
#include "App/Shell/Qt/AppAssembly.h"
#include "App/Shell/Qt/QtMainExecutor.h"
#include "App/Shell/Qt/SingleInstance.h"
#include "Platform/SerialQueue.h"

using namespace quillmere;

namespace {

// Blocked before any thread starts, so every thread (the sampling pool,
// QtDBus) inherits the mask and the quitSignals arrive only through the
// descriptor, where the event loop turns them into a quit.
int blockQuitSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) {
        return -1;
    }
    return ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

std::optional<std::string> runtimeDirectory() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (value == nullptr || value[0] != '/') {
        return std::nullopt;
    }
    return std::string(value);
}

// The app from launch to quit; everything it made is gone when it returns.
int runApp(int argc, char* argv[]) {
    const int quitSignals = blockQuitSignals();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setDesktopFileName(QStringLiteral("com.kestrova.quillmere"));
    // Closing the last window never quits the app.
    QApplication::setQuitOnLastWindowClosed(
        AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    std::unique_ptr<QSocketNotifier> quitNotifier;
    if (quitSignals >= 0) {
        quitNotifier = std::make_unique<QSocketNotifier>(quitSignals, QSocketNotifier::Read);
        QObject::connect(quitNotifier.get(), &QSocketNotifier::activated, &application,
                         [quitSignals] {
                             signalfd_siginfo info{};
                             while (::read(quitSignals, &info, sizeof info) == sizeof info) {
                             }
                             QCoreApplication::quit();
                         });
    }

    auto main = std::make_shared<QtMainExecutor>();
    AppDelegate delegate(AppDelegate::Dependencies{LaunchEnvironment::process(argc, argv), nullptr,
                                                   std::make_shared<LinuxPolicyApplier>()});
    AppAssembly assembly(main, delegate);
    std::unique_ptr<SingleInstance> instance;

    delegate.applicationWillFinishLaunching();
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &application,
                     [&delegate] { delegate.applicationWillTerminate(); });

    QTimer::singleShot(0, &application, [&] {
        if (!delegate.isRunningTests()) {
            instance =
                std::make_unique<SingleInstance>(QDBusConnection::sessionBus(), runtimeDirectory());
            if (instance->claim() == SingleInstance::Role::secondary) {
                QCoreApplication::exit(0);
                return;
            }
            instance->onActivate = [&delegate, &assembly] {
                delegate.applicationShouldHandleReopen();
                assembly.activated();
            };
        }
        delegate.applicationDidFinishLaunching();
    });

    const int status = QApplication::exec();
    if (quitSignals >= 0) {
        quitNotifier.reset();
        ::close(quitSignals);
    }
    return status;
}

}  // namespace

int main(int argc, char* argv[]) {
    // `quillmere intent ...` asks the running app and never becomes one.
    if (IntentCommand::isRequested(argc, argv)) {
        return IntentCommand::main(argc, argv);
    }
    const int status = runApp(argc, argv);
    // The history's final write was waited for at quit; whatever store or
    // sampling task still runs must end before static destruction and exit.
    SerialQueue::stopSharedPools();
    return status;
}
