/*
 * Builds the warning shown before history is deleted and ties each of its buttons to an action.
 * The call returns while the box is still open; the answer arrives later through the box's
 * finished signal.
 */
#include "App/Desktop/Qt/DeleteHistoryBox.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

#include "App/Desktop/DeleteHistoryConfirmation.h"
#include "App/SharedViews/Qt/DialogTitle.h"

namespace quillmere {

QMessageBox* DeleteHistoryBox::open(const std::shared_ptr<HistoryController>& history,
                                    QWidget* parent, std::function<void()> answered) {
    auto* box = new QMessageBox(parent);
    // The box deletes itself after closing, so a caller that keeps the returned pointer must
    // notice when it goes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    // Plain text keeps Qt from reading anything in the wording as markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(QString::fromUtf8(DeleteHistoryConfirmation::title));
    box->setText(QString::fromUtf8(DeleteHistoryConfirmation::title));
    box->setInformativeText(QString::fromStdString(DeleteHistoryConfirmation::message()));
    std::vector<std::pair<QPushButton*, std::function<void()>>> actions;
    for (auto& action : DeleteHistoryConfirmation::actions(history)) {
        QPushButton* button = box->addButton(
            QString::fromStdString(action.title),
            action.destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
        // Each button is kept with its action, because the box reports only which button was
        // clicked.
        actions.emplace_back(button, std::move(action.perform));
    }
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    DialogTitle::keepWhole(*box);
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, actions, answered = std::move(answered)](int) {
                         if (answered) {
                             answered();
                         }
                         // Cancel is not in the list, so choosing it matches no button and
                         // performs nothing.
                         for (const auto& [button, perform] : actions) {
                             if (box->clickedButton() == button) {
                                 perform();
                             }
                         }
                     });
    box->open();
    return box;
}

}  // namespace quillmere
