#pragma once

#include <QStyledItemDelegate>

namespace quillmere {

// The process cell: the icon, then the name on one line, shortened in the
// middle so both ends of a long name stay readable.
class ProcessNameDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace quillmere
