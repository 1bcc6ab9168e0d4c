/*
 * Hosts the desktop's content in a main window and tells a DesktopWindowEvents object when the
 * window closes or its visibility may have changed. That object is held weakly and locked at each
 * use, so the window does not keep it alive. State changes, show, hide and expose events all lead
 * to visibilityChanged, which passes no state on; isShown, isMinimized and isExposed answer for
 * it. Content comes and goes apart from the window, through installContent and removeContent.
 */
#include "App/Desktop/Qt/QtDesktopWindow.h"

#include <QCloseEvent>
#include <QWindow>

#include "App/Foundation/UserDefaults.h"
#include "DesignSystem/Qt/ScreenFit.h"

namespace quillmere {

QtDesktopWindow::QtDesktopWindow(const DesktopWindowSpec& spec, std::weak_ptr<DesktopWindowEvents> events,
                                 std::shared_ptr<UserDefaults> defaults,
                                 DesktopRootView::PageFactory pages,
                                 DesktopRootView::PaletteViewFactory paletteView)
    : spec_(spec),
      events_(std::move(events)),
      defaults_(std::move(defaults)),
      pages_(std::move(pages)),
      paletteView_(std::move(paletteView)) {
    // The factory hands the window out in a unique_ptr, so Qt must not delete it on closing as
    // well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(spec_.minimumWidth, spec_.minimumHeight);
    resize(spec_.width, spec_.height);
    // A saved frame wins over the centring, as far as it fits the screen
    // now: it may have been saved on a larger one.
    bool restored = false;
    // Without defaults, without saved data or with data Qt cannot read, restored stays false.
    if (defaults_) {
        if (auto saved = defaults_->data(spec_.autosaveName)) {
            restored = restoreGeometry(QByteArray::fromStdString(*saved));
        }
    }
    ScreenFit::place(*this, QSize(spec_.width, spec_.height),
                     QSize(spec_.minimumWidth, spec_.minimumHeight), restored);
}

QtDesktopWindow::~QtDesktopWindow() {
    // The handle is null as long as no native window exists, and then there is no filter to
    // remove.
    if (windowHandle()) {
        windowHandle()->removeEventFilter(this);
    }
}

void QtDesktopWindow::setTitle(const std::string& title) {
    setWindowTitle(QString::fromStdString(title));
}

void QtDesktopWindow::installContent(std::shared_ptr<DesktopSession> session) {
    // Installing the content never moves or resizes the window.
    const QRect frame = geometry();
    // The main window takes ownership of root. The factories are not moved from, so content can be
    // installed again after removeContent.
    auto* root = new DesktopRootView(std::move(session), pages_, paletteView_);
    setCentralWidget(root);
    setGeometry(frame);
}

void QtDesktopWindow::removeContent() {
    // Taking the widget out passes its ownership to this method. Deletion waits for the event
    // loop, so the content may be removed from within one of its own handlers.
    if (QWidget* root = takeCentralWidget()) {
        root->deleteLater();
    }
}

DesktopRootView* QtDesktopWindow::rootView() const {
    return qobject_cast<DesktopRootView*>(centralWidget());
}

void QtDesktopWindow::bringToFront() {
    // Brought forward from outside (a tray menu, an intent, a second
    // launch), the window opens on its page with the keyboard in it: typed
    // keys go to the page, not to the sidebar's search by typing. From
    // inside (a menu of the window itself) the keyboard stays where it is.
    const bool fromOutside = !isActiveWindow();
    // Clears the minimised flag alone, so a maximised window comes back maximised.
    if (isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    show();
    raise();
    // After this the window may count as active, which is why fromOutside is read at the start.
    activateWindow();
    if (DesktopRootView* root = rootView(); root && fromOutside) {
        root->givePageTheKeyboard();
    }
    // The filter goes on after show(), which creates the native window if there was none. Repeated
    // calls leave it installed once.
    if (windowHandle()) {
        windowHandle()->removeEventFilter(this);
        windowHandle()->installEventFilter(this);
    }
}

bool QtDesktopWindow::isShown() const {
    return isVisible();
}

bool QtDesktopWindow::isMinimized() const {
    return windowState().testFlag(Qt::WindowMinimized);
}

bool QtDesktopWindow::isExposed() const {
    return windowHandle() != nullptr && windowHandle()->isExposed();
}

void QtDesktopWindow::closeEvent(QCloseEvent* event) {
    saveFrame();
    event->accept();
    // Qt hides the window only after this handler returns, so a visible window still counts as
    // shown during windowWillClose; the hide event then reports the change.
    if (auto events = events_.lock()) {
        events->windowWillClose();
    }
}

void QtDesktopWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        visibilityChanged();
    }
}

void QtDesktopWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    visibilityChanged();
}

void QtDesktopWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    visibilityChanged();
}

bool QtDesktopWindow::eventFilter(QObject* watched, QEvent* event) {
    // Expose events go to the native window, not to this widget's handlers, hence the filter. It
    // only listens and leaves the event to the base class.
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        visibilityChanged();
    }
    return QMainWindow::eventFilter(watched, event);
}

void QtDesktopWindow::visibilityChanged() {
    if (auto events = events_.lock()) {
        events->windowVisibilityChanged();
    }
}

void QtDesktopWindow::saveFrame() {
    if (defaults_) {
        // The geometry is binary; std::string keeps its zero bytes, and the constructor reads it
        // back under the same name.
        defaults_->setData(spec_.autosaveName, saveGeometry().toStdString());
    }
}

QtDesktopWindowFactory::QtDesktopWindowFactory(std::shared_ptr<UserDefaults> defaults,
                                               DesktopRootView::PageFactory pages,
                                               DesktopRootView::PaletteViewFactory paletteView)
    : defaults_(std::move(defaults)), pages_(std::move(pages)), paletteView_(std::move(paletteView)) {}

std::unique_ptr<DesktopWindowHost> QtDesktopWindowFactory::makeWindow(
    const DesktopWindowSpec& spec, std::weak_ptr<DesktopWindowEvents> events) {
    return std::make_unique<QtDesktopWindow>(spec, std::move(events), defaults_, pages_, paletteView_);
}

}  // namespace quillmere
