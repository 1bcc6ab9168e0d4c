#include "App/Pages/Qt/AccessibilityAnnouncement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>

#include "App/Foundation/Qt/QtMainExecutor.h"
#include "Core/LogSubsystem.h"
#include "Platform/Logger.h"
#include "Platform/MainExecutor.h"

namespace quillmere {

namespace {

constexpr const char* noticeName = "quillmere-announcement";

const Logger& log() {
    static const Logger logger(LogSubsystem::app, "accessibility");
    return logger;
}

// The active window's invisible notice: to assistive tools a notification,
// the role whose appearing they speak. No focus, no pointer.
class AnnouncementNotice final : public QWidget {
    Q_OBJECT

public:
    explicit AnnouncementNotice(QWidget* window) : QWidget(window) {
        setObjectName(QLatin1String(noticeName));
        setFixedSize(1, 1);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        lower();
    }
};

QAccessibleInterface* noticeAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(AnnouncementNotice::staticMetaObject.className()) &&
        object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    }
    return nullptr;
}

QWidget* makeNotice(QWidget* window) {
    static const bool installed = [] {
        QAccessible::installFactory(noticeAccessibleFactory);
        return true;
    }();
    (void)installed;
    return new AnnouncementNotice(window);
}

// The window an announcement goes to: the active one; while the app is
// active without one (a dialog has just closed, and the window it came from
// is not yet active again), its first shown window.
QWidget* announcementWindow() {
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) {
        return nullptr;
    }
    const auto windows = QApplication::topLevelWidgets();
    const auto shown = std::find_if(windows.begin(), windows.end(), [](const QWidget* window) {
        return window->isVisible() &&
               (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog);
    });
    return shown != windows.end() ? *shown : nullptr;
}

}  // namespace

std::vector<QWidget*> announcementNotices(const QWidget* window) {
    std::vector<QWidget*> notices;
    if (window) {
        for (QWidget* notice :
             window->findChildren<QWidget*>(noticeName, Qt::FindDirectChildrenOnly)) {
            notices.push_back(notice);
        }
    }
    // Each is lowered under the window's other children as it comes, which
    // puts the newest first.
    std::reverse(notices.begin(), notices.end());
    return notices;
}

void postAccessibilityAnnouncement(std::string_view text) {
    // The app's event loop, made once by the only caller, the main thread,
    // and kept to the end: a timer still waiting at exit must not outlive
    // the executor it runs on.
    static QtMainExecutor* const main = new QtMainExecutor;
    postAccessibilityAnnouncement(text, *main);
}

void postAccessibilityAnnouncement(std::string_view text, MainExecutor& main) {
    if (!QAccessible::isActive()) {
        log().debug("Announcement dropped, no assistive technology: {}", text);
        return;
    }
    QWidget* window = announcementWindow();
    if (window == nullptr) {
        log().debug("Announcement dropped, the app is not active: {}", text);
        return;
    }
    // An element of its own: renaming one that is still waiting to be read
    // would lose its text.
    QWidget* notice = makeNotice(window);
    notice->setAccessibleName(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    notice->show();
    (void)main.postAfter(announcementLifetime,
                         [notice = QPointer<QWidget>(notice)] { delete notice.data(); });
}

}  // namespace quillmere

#include "AccessibilityAnnouncement.moc"
