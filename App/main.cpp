// The entry point of the menu-bar app: the intent command, --help and
// --version, the application object, an orderly quit on SIGTERM, SIGINT and SIGHUP, one copy per
// session, and the app delegate that builds and stops everything else.

#include <QApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Foundation/ActivationPolicyApplying.h"
#include "App/Foundation/Qt/QtMainExecutor.h"
#include "App/Publishing/Qt/IntentCommand.h"
#include "App/Shell/AppDelegate.h"
#include "App/Shell/CommandLine.h"
#include "App/Shell/LaunchEnvironment.h"
#include "App/Shell/Qt/AboutBox.h"
#include "App/Shell/Qt/AppAssembly.h"
#include "App/Shell/Qt/SingleInstance.h"
#include "DesignSystem/Qt/ApplicationIcon.h"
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

// Runs the delegate's termination steps before Qt closes the windows. Qt
// answers a quit by closing every window first and only then, once the event
// loop has ended, says aboutToQuit; the termination steps would find the
// windows gone and the history would be written last, not first. So the
// first quit, from wherever it comes (a signal, the tray's Quit item, the
// palette), is held back: the steps run from the event loop, where no caller
// of quit is still on the stack, and then the quit goes on as Qt does it.
class OrderedQuit final : public QObject {
public:
    explicit OrderedQuit(AppDelegate& delegate) : delegate_(delegate) {}

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() != QEvent::Quit || receiver != QCoreApplication::instance() ||
            stopping_) {
            return false;
        }
        stopping_ = true;
        // Nothing opens from here on, also what the event loop delivers
        // before the steps run.
        delegate_.beginQuitting();
        QMetaObject::invokeMethod(
            this,
            [this] {
                delegate_.applicationWillTerminate();
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
        return true;
    }

private:
    AppDelegate& delegate_;
    bool stopping_ = false;
};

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
    QApplication::setApplicationVersion(AboutBox::aboutVersion());
    QApplication::setDesktopFileName(QStringLiteral("com.kestrova.quillmere"));
    // Every window carries the app's icon; the window class (WM_CLASS
    // "quillmere", "Quillmere", from the program and application names) is
    // the desktop entry's StartupWMClass.
    QApplication::setWindowIcon(applicationIcon());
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
                                                   std::make_shared<LinuxPolicyApplier>(), main});
    AppAssembly assembly(main, delegate);
    std::unique_ptr<SingleInstance> instance;

    delegate.applicationWillFinishLaunching();
    OrderedQuit orderedQuit(delegate);
    application.installEventFilter(&orderedQuit);
    // A quit that skipped the event filter (the loop ended some other way)
    // still stops everything; the steps run once.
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
                if (delegate.applicationShouldHandleReopen()) {
                    assembly.activated();
                }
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
    // --help, --version and a wrong command line print and leave before
    // anything starts: no bus name is taken and no window opens.
    const CommandLine commandLine =
        CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!commandLine.run) {
        std::fputs(commandLine.output.c_str(), stdout);
        std::fputs(commandLine.error.c_str(), stderr);
        return commandLine.status;
    }
    const int status = runApp(argc, argv);
    // The history's final write was waited for at quit; whatever store or
    // sampling task still runs must end before static destruction and exit.
    SerialQueue::stopSharedPools();
    return status;
}
