/*
 * Shows the updater's messages as non-modal boxes. The three show methods each build a box,
 * directly or through makeUpdateWindow, and hand it to present, which puts it in place of the
 * previous one. The boxes have no parent; they delete themselves on close, and window_, a
 * QPointer, turns null when that happens. Only the update offer reports back, through its finished
 * handler.
 */
#include "App/Shell/Qt/QtUpdatePresenter.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QPushButton>
#include <QUrl>

#include "App/SharedViews/Qt/DialogTitle.h"
#include "App/SharedViews/Qt/PopoverText.h"
#include "App/Shell/UpdateConfiguration.h"

namespace quillmere {

QtUpdatePresenter::~QtUpdatePresenter() {
    // Covers a box still open at this point; if it has already gone, the pointer is null and
    // delete does nothing.
    delete window_.data();
}

bool QtUpdatePresenter::appIsActive() const {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void QtUpdatePresenter::activateApp() {
    // A desktop session decides focus itself; the window that follows asks
    // for it when it shows.
}

QMessageBox* QtUpdatePresenter::makeMessageWindow(QMessageBox::Icon icon, const QString& message) {
    auto* box = new QMessageBox(icon, QString::fromUtf8(windowTitle), QString());
    // The feed's texts are outside text: never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(message);
    box->setWindowModality(Qt::NonModal);
    DialogTitle::keepWhole(*box);
    return box;
}

// The result must have the open button as its default, because showUpdate finds it through
// defaultButton().
QMessageBox* QtUpdatePresenter::makeUpdateWindow(const UpdateRelease& release,
                                                 const std::string& currentVersion) {
    QString message =
        QStringLiteral("Quillmere %1 is available. You have %2.")
            .arg(PopoverText::text(release.displayVersion), PopoverText::text(currentVersion));
    if (!release.notes.empty()) {
        message += QStringLiteral("\n\n") + PopoverText::text(release.notes);
    }
    QMessageBox* box = makeMessageWindow(QMessageBox::Information, message);
    QPushButton* open = box->addButton(QString::fromUtf8(openPageButton), QMessageBox::AcceptRole);
    // The reject role also makes this the button that Escape and the window's close stand for.
    box->addButton(QString::fromUtf8(laterButton), QMessageBox::RejectRole);
    box->setDefaultButton(open);
    return box;
}

void QtUpdatePresenter::present(QMessageBox* box) {
    // One window at a time: a new one replaces the one before.
    if (window_) {
        // Closing a visible offer emits its finished signal, so its dismissed callback runs before
        // the new box is stored in window_.
        window_->close();
        window_->deleteLater();
    }
    // Set here and not in the make functions, so a box that is never presented stays with its
    // caller.
    box->setAttribute(Qt::WA_DeleteOnClose);
    window_ = box;
    box->show();
    box->raise();
    box->activateWindow();
}

void QtUpdatePresenter::showUpdate(const UpdateRelease& release, const std::string& currentVersion,
                                   std::function<void()> dismissed) {
    QMessageBox* box = makeUpdateWindow(release, currentVersion);
    QAbstractButton* open = box->defaultButton();
    // Copied, since the handler runs after this call has returned and the release may be gone by
    // then.
    const std::string page = release.page;
    QObject::connect(
        box, &QMessageBox::finished, box, [box, open, page, dismissed = std::move(dismissed)](int) {
            // The feed checked the page already; it is checked
            // again where it leaves the app.
            if (box->clickedButton() == open && UpdateConfiguration::isSecureAddress(page)) {
                QDesktopServices::openUrl(QUrl(QString::fromStdString(page), QUrl::StrictMode));
            }
            // Reached however the box is closed, by either button, Escape or a replacement, and
            // after the page has been opened if that was chosen.
            if (dismissed) {
                dismissed();
            }
        });
    present(box);
}

void QtUpdatePresenter::showUpToDate(const std::string& currentVersion) {
    QMessageBox* box = makeMessageWindow(
        QMessageBox::Information,
        QStringLiteral("You\u2019re up to date.\n\nQuillmere %1 is the newest version available.")
            .arg(PopoverText::text(currentVersion)));
    // As the only button, it also answers Escape.
    box->addButton(QMessageBox::Ok);
    present(box);
}

void QtUpdatePresenter::showFailure(const std::string& sentence) {
    QMessageBox* box =
        makeMessageWindow(QMessageBox::Warning,
                          QStringLiteral("Update check failed.\n\n") + PopoverText::text(sentence));
    box->addButton(QMessageBox::Ok);
    present(box);
}

}  // namespace quillmere
