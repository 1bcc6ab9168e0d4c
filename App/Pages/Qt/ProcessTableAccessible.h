#pragma once

#include <QAccessibleWidget>

#include <unordered_map>

#include "Providers/ProcessSample.h"

namespace quillmere {

class ProcessTableView;

// The process table to assistive tools: the column header, then one
// element per row in display order. The row elements are kept per process,
// so a tool holding one keeps the same process across refreshes.
class ProcessTableAccessible final : public QAccessibleWidget {
public:
    explicit ProcessTableAccessible(ProcessTableView* view);
    ~ProcessTableAccessible() override;

    // Makes assistive tools see every ProcessTableView through this
    // interface; once per process, whoever calls it first.
    static void install();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    // Elements of processes that have left the table go once they clearly
    // outnumber the rows.
    void prune() const;

    ProcessTableView* view_;
    mutable std::unordered_map<ProcessRowID, QAccessible::Id> children_;
};

}  // namespace quillmere
