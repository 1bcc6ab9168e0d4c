#include "App/Shell/Qt/QtWelcomeWindow.h"

#include <QCloseEvent>
#include <QShortcut>
#include <QVBoxLayout>

#include "App/Shell/Qt/WelcomeView.h"
#include "DesignSystem/Qt/ScreenFit.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

QtWelcomeWindow::QtWelcomeWindow(std::weak_ptr<WelcomeWindowEvents> events)
    : QWidget(nullptr, Qt::Window), events_(std::move(events)) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Welcome to Quillmere"));
    setMinimumSize(static_cast<int>(Theme::Welcome::width), static_cast<int>(Theme::Welcome::minHeight));
    resize(static_cast<int>(Theme::Welcome::width), static_cast<int>(Theme::Welcome::height));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Escape belongs to this window only; elsewhere it reaches its own window.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (auto events = events_.lock()) {
            events->escapePressed();
        }
    });
}

QtWelcomeWindow::~QtWelcomeWindow() = default;

void QtWelcomeWindow::installContent(std::shared_ptr<WelcomeModel> model,
                                     std::function<void()> onOpenOverview,
                                     std::function<void()> onDone) {
    const QRect frame = geometry();
    removeContent();
    content_ = new WelcomeView(std::move(model), std::move(onOpenOverview), std::move(onDone), this);
    layout()->addWidget(content_);
    setGeometry(frame);
}

void QtWelcomeWindow::removeContent() {
    if (content_) {
        layout()->removeWidget(content_);
        // Hidden at once, so that its shortcuts stop answering before it goes
        // and never make a reopened window's Return ambiguous.
        content_->hide();
        content_->deleteLater();
        content_ = nullptr;
    }
}

void QtWelcomeWindow::center() {
    // As tall as it likes where the screen has room, else as the room
    // allows: the cards scroll, the buttons stay whole.
    ScreenFit::place(
        *this,
        QSize(static_cast<int>(Theme::Welcome::width), static_cast<int>(Theme::Welcome::height)),
        QSize(static_cast<int>(Theme::Welcome::width), static_cast<int>(Theme::Welcome::minHeight)),
        false);
}

void QtWelcomeWindow::bringToFront() {
    show();
    raise();
    activateWindow();
}

void QtWelcomeWindow::close() { QWidget::close(); }

void QtWelcomeWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (auto events = events_.lock()) {
        events->windowWillClose();
    }
}

void QtWelcomeWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (auto events = events_.lock()) {
            events->windowDidBecomeKey();
        }
    }
}

WelcomeWindowFactory QtWelcomeWindow::factory() {
    return [](std::weak_ptr<WelcomeWindowEvents> events) {
        return std::make_unique<QtWelcomeWindow>(std::move(events));
    };
}

}  // namespace quillmere
