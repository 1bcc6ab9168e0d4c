/*
 * Describes a single table row as a leaf in the accessibility tree, with its actions offered
 * through the second base class. The process id is the only row state it keeps; position and
 * validity are worked out from the view on each query, so elements need no notice when rows move
 * or vanish.
 */
#pragma once

#include <QAccessibleInterface>
#include <QPointer>

#include <optional>

#include "App/Desktop/ProcessActionsModel.h"
#include "Providers/ProcessSample.h"

namespace quillmere {

class ProcessTableView;

// One row of the process table to assistive tools. It follows its process,
// not a row position, and is gone when the process's row is.
class ProcessRowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ProcessRowAccessible(ProcessTableView* view, ProcessRowID id);

    const ProcessRowID& id() const { return id_; }

    bool isValid() const override { return row().has_value(); }
    // With no QObject behind it, the element gets its accessible id only by being registered by
    // hand, as ProcessTableAccessible::child does.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    std::optional<int> row() const;
    std::optional<ProcessTarget> target() const;

    // Clears itself when the view is destroyed, so an element that outlives the view turns invalid
    // and does not dangle.
    QPointer<ProcessTableView> view_;
    ProcessRowID id_;
};

}  // namespace quillmere
