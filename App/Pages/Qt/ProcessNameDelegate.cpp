/*
 * Paints a process name cell in two passes. The style first draws the item with its text and icon
 * removed, which leaves the background and selection, and then the icon and the name are drawn on
 * top at fixed offsets.
 */
#include "App/Pages/Qt/ProcessNameDelegate.h"

#include <QImage>
#include <QPainter>

#include <optional>

#include "App/SharedViews/Qt/ProcessIcon.h"

namespace quillmere {

void ProcessNameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Name and icon must be taken before the option is stripped below.
    const QString name = opt.text;
    std::optional<QImage> icon;
    if (opt.features & QStyleOptionViewItem::HasDecoration) {
        icon = index.data(Qt::DecorationRole).value<QImage>();
    }
    opt.text.clear();
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    const QRect r = opt.rect.adjusted(8, 0, -4, 0);
    // In a cell 200 wide and 24 high at the origin, the icon spans x 8 to 24 and y 4 to 20; the
    // text starts at 32 and is 164 wide.
    const QRectF iconRect(r.left(), r.center().y() - 8 + 1, 16, 16);
    painter->save();
    ProcessIcon::paint(*painter, iconRect, icon, false);
    painter->setFont(opt.font);
    painter->setPen(opt.state & QStyle::State_Selected
                        ? opt.palette.color(QPalette::HighlightedText)
                        : opt.palette.color(QPalette::Text));
    const QRect textRect = r.adjusted(16 + 8, 0, 0, 0);
    // Eliding in the middle keeps both the start and the end of a long name readable.
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(opt.font).elidedText(name, Qt::ElideMiddle, textRect.width()));
    painter->restore();
}

}  // namespace quillmere
