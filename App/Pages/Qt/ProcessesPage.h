#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Desktop/Qt/PageKeyboardEntry.h"
#include "App/Foundation/Observers.h"

class QLabel;
class QLineEdit;
class QMenu;
class QMessageBox;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace quillmere {

class DesktopSession;
class InlineNotice;
class PageHeader;
class ProcessTableItemModel;
class UnavailableNotice;
struct ProcessTarget;

// The Processes section: every process the app can read in a table sortable
// by seven columns, a search by name or PID, quit, force quit, show in the
// file manager and copy PID, and a footer that accounts for the CPU of the
// processes it cannot read. Holds no state of its own: it shows the
// session's process list, table model and actions model, and writes back
// only what the user does.
class ProcessesPage final : public QWidget, public PageKeyboardEntry {
    Q_OBJECT

public:
    // Tells a screen reader a text without moving its focus.
    using Announce = std::function<void(const std::string&)>;

    // `announce` tells a screen reader of a failed action and of a new sort
    // order; by default it posts an accessibility announcement.
    ProcessesPage(std::shared_ptr<DesktopSession> session, QWidget* parent = nullptr,
                  Announce announce = {});
    ~ProcessesPage() override;

    // For tests and the gallery.
    QTableView* table() const { return table_; }
    QToolButton* quitButton() const { return quitButton_; }
    QToolButton* revealButton() const { return revealButton_; }
    QLineEdit* searchField() const { return search_; }
    QWidget* failureNotice() const;
    QWidget* footer() const { return footer_; }
    QMessageBox* confirmationDialog() const { return dialog_; }
    QLabel* energyNote() const { return energyNote_; }
    QString subtitle() const;
    // The context menu for the row at `row` of the table, as it opens there;
    // none below the rows. Its actions hold the row's process, so a refresh
    // while it is open cannot point them at another one.
    std::unique_ptr<QMenu> contextMenu(int row);

    // What can be done to a process from its row: the menu's entries and the
    // row's actions for assistive tools.
    enum class RowAction { quit, forceQuit, reveal, copyPID };
    // The actions assistive tools offer on a row, in order; quitting only
    // where the process may be quit.
    std::vector<RowAction> accessibleActions(const ProcessTarget& target) const;
    static QString accessibleActionName(RowAction action);
    void perform(RowAction action, const ProcessTarget& target);

    // The search, as Find Process brings the page up.
    QWidget* keyboardEntry() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateState();
    void updateRows();
    void updateSelectionFromModel();
    void updateButtons();
    void updateFailure();
    void updateConfirmation();
    void updateFooter();
    // The sort indicator and the header's accessible texts follow the
    // table's first sort key; a change of it is told once.
    void updateSort();
    std::optional<ProcessTarget> target() const;
    std::optional<ProcessTarget> targetAt(int row) const;
    // `position` in the table's viewport.
    void showContextMenu(const QPoint& position);
    // The selected row's menu, under its name: the Menu key and Shift+F10.
    void showKeyboardContextMenu();
    // Down from the search field: the focus goes to the rows.
    void enterTable();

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
    UnavailableNotice* unavailableNotice_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* contentStack_ = nullptr;
    InlineNotice* notice_ = nullptr;
    // The keyboard left a notice that the next request cleared, not its
    // Dismiss: the table holds it until that request's failure, if any,
    // brings a notice to hand it back to.
    bool keyboardAwaitsFailure_ = false;
    bool dismissing_ = false;
    QTableView* table_ = nullptr;
    ProcessTableItemModel* model_ = nullptr;
    QWidget* footer_ = nullptr;
    QLabel* otherCPU_ = nullptr;
    QLabel* unreadable_ = nullptr;
    QLabel* energyNote_ = nullptr;
    QMessageBox* dialog_ = nullptr;
    QString shownSubtitle_;
    Announce announce_;
    // The first sort key the header shows; none before the first.
    std::optional<std::pair<int, bool>> shownSort_;
    bool updatingSelection_ = false;
};

}  // namespace quillmere
