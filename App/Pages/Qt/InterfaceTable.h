#pragma once

#include <QWidget>

#include <vector>

#include "App/Desktop/ModuleSummaries.h"

class QPushButton;

namespace quillmere {

class PageTable;
class TextLine;

// The network interfaces of the Network page under their display names:
// "No active interfaces" without rows; otherwise the active rows, then the
// idle ones while the user shows them ("Show Inactive (n)" / "Hide
// Inactive"). The choice lasts as long as the table. Refilled in place.
class InterfaceTable final : public QWidget {
    Q_OBJECT

public:
    explicit InterfaceTable(std::vector<InterfaceRow> rows, QWidget* parent = nullptr);

    void setRows(std::vector<InterfaceRow> rows);
    bool showsInactive() const { return showsInactive_; }
    QPushButton* toggle() const { return toggle_; }
    PageTable* table() const { return table_; }

private:
    void refill();

    std::vector<InterfaceRow> rows_;
    bool showsInactive_ = false;
    TextLine* empty_;
    QWidget* body_;
    PageTable* table_;
    QPushButton* toggle_;
};

}  // namespace quillmere
