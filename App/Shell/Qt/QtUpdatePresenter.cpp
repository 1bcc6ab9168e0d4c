#include "App/Shell/Qt/QtUpdatePresenter.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QPushButton>
#include <QUrl>

#include "App/Shell/UpdateConfiguration.h"

namespace quillmere {

namespace {

QString text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QtUpdatePresenter::~QtUpdatePresenter() { delete window_.data(); }

bool QtUpdatePresenter::appIsActive() const {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void QtUpdatePresenter::activateApp() {
    // A desktop session decides focus itself; the window that follows asks
    // for it when it shows.
}

QMessageBox* QtUpdatePresenter::replaceWindow(QMessageBox::Icon icon) {
    if (window_) {
        window_->close();
        window_->deleteLater();
    }
    auto* box = new QMessageBox(icon, QString::fromUtf8(windowTitle), QString());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::NonModal);
    window_ = box;
    return box;
}

void QtUpdatePresenter::showUpdate(const UpdateRelease& release, const std::string& currentVersion,
                                   std::function<void()> dismissed) {
    QMessageBox* box = replaceWindow(QMessageBox::Information);
    QString message = QStringLiteral("Quillmere %1 is available. You have %2.")
                          .arg(text(release.displayVersion), text(currentVersion));
    if (!release.notes.empty()) {
        message += QStringLiteral("\n\n") + text(release.notes);
    }
    box->setText(message);
    QPushButton* open = box->addButton(QString::fromUtf8(openPageButton), QMessageBox::AcceptRole);
    box->addButton(QString::fromUtf8(laterButton), QMessageBox::RejectRole);
    box->setDefaultButton(open);
    const std::string page = release.page;
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, open, page, dismissed = std::move(dismissed)](int) {
                         // The feed checked the page already; it is checked
                         // again where it leaves the app.
                         if (box->clickedButton() == open &&
                             UpdateConfiguration::isSecureAddress(page)) {
                             QDesktopServices::openUrl(QUrl(QString::fromStdString(page),
                                                            QUrl::StrictMode));
                         }
                         if (dismissed) {
                             dismissed();
                         }
                     });
    box->show();
    box->raise();
    box->activateWindow();
}

void QtUpdatePresenter::showUpToDate(const std::string& currentVersion) {
    QMessageBox* box = replaceWindow(QMessageBox::Information);
    box->setText(QStringLiteral("You\u2019re up to date.\n\nQuillmere %1 is the newest version available.")
                     .arg(text(currentVersion)));
    box->addButton(QMessageBox::Ok);
    box->show();
    box->raise();
    box->activateWindow();
}

void QtUpdatePresenter::showFailure(const std::string& sentence) {
    QMessageBox* box = replaceWindow(QMessageBox::Warning);
    box->setText(QStringLiteral("Update check failed.\n\n") + text(sentence));
    box->addButton(QMessageBox::Ok);
    box->show();
    box->raise();
    box->activateWindow();
}

}  // namespace quillmere
