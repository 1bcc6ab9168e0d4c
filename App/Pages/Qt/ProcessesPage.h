#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "App/MenuBar/Observers.h"

class QLabel;
class QLineEdit;
class QMessageBox;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace quillmere {

class DesktopSession;
class PageHeader;
class ProcessTableItemModel;
struct ProcessTarget;

// The Processes section: every process the app can read in a table sortable
// by seven columns, a search by name or PID, quit, force quit, show in the
// file manager and copy PID, and a footer that accounts for the CPU of the
// processes it cannot read. Holds no state of its own: it shows the
// session's process list, table model and actions model, and writes back
// only what the user does.
class ProcessesPage final : public QWidget {
    Q_OBJECT

public:
    ProcessesPage(std::shared_ptr<DesktopSession> session, QWidget* parent = nullptr);
    ~ProcessesPage() override;

    // For tests and the gallery.
    QTableView* table() const { return table_; }
    QToolButton* quitButton() const { return quitButton_; }
    QToolButton* revealButton() const { return revealButton_; }
    QLineEdit* searchField() const { return search_; }
    QWidget* failureNotice() const { return notice_; }
    QWidget* footer() const { return footer_; }
    QMessageBox* confirmationDialog() const { return dialog_; }
    QString subtitle() const;
    // The context menu's entries for the row at `row` of the table, built as
    // the menu shows them (empty for no row).
    std::vector<std::pair<QString, bool>> contextMenuEntries(int row) const;
    void copyPID(int row) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateState();
    void updateRows();
    void updateSelectionFromModel();
    void updateButtons();
    void updateFailure();
    void updateConfirmation();
    void updateFooter();
    std::optional<ProcessTarget> target() const;
    std::optional<ProcessTarget> targetAt(int row) const;
    void showContextMenu(const QPoint& position);

    std::shared_ptr<DesktopSession> session_;
    std::shared_ptr<ProcessesPage*> self_;
    std::vector<ObserverToken> tokens_;

    QVBoxLayout* stack_ = nullptr;
    PageHeader* header_ = nullptr;
    QWidget* trailing_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* quitButton_ = nullptr;
    QToolButton* revealButton_ = nullptr;
    QWidget* unavailable_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* contentStack_ = nullptr;
    QWidget* notice_ = nullptr;
    QTableView* table_ = nullptr;
    ProcessTableItemModel* model_ = nullptr;
    QWidget* footer_ = nullptr;
    QLabel* otherCPU_ = nullptr;
    QLabel* unreadable_ = nullptr;
    QMessageBox* dialog_ = nullptr;
    QString shownSubtitle_;
    bool updatingSelection_ = false;
};

}  // namespace quillmere
