/*
 * Builds a fixed-width list of section rows under optional group headers, and calls onSelect when
 * the selection lands on a different section. Each section row carries its section as item data,
 * which turns a section into a row and back. The current section is kept beside the list's own
 * selection, so that an emptied selection can be restored, and a flag mutes the selection signal
 * while code moves it. Icons hold fixed colours, so a palette change draws them again.
 */
#include "App/Desktop/Qt/DesktopSidebar.h"

#include <QEvent>
#include <QPainter>

#include "App/SharedViews/Qt/PopoverText.h"
#include "DesignSystem/Qt/ApplicationAppearance.h"
#include "DesignSystem/Qt/QtColor.h"
#include "DesignSystem/Qt/SymbolImages.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/SystemColors.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

// Set on section rows only; a header has no data under this role, and that is how the loops below
// tell the two apart.
constexpr int sectionRole = Qt::UserRole + 1;
constexpr int iconSide = 16;

QString qs(std::string_view text) {
    // The size is passed because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

DesktopSidebar::DesktopSidebar(bool hasBattery, QWidget* parent) : QListWidget(parent) {
    setFixedWidth(static_cast<int>(Theme::Tile::sidebarWidth));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setIconSize(QSize(iconSide, iconSide));
    setSpacing(1);
    setFont(Theme::Typography::body());
    setAccessibleName(QStringLiteral("Sections"));
    // The margins around the rows take the list's own colour.
    setViewportMargins(8, 8, 8, 8);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    for (const auto& group : sidebarGroups()) {
        if (group.title) {
            auto* header = new QListWidgetItem(qs(*group.title), this);
            // Disabled rows are neither chosen nor reached by the arrow keys.
            header->setFlags(Qt::NoItemFlags);
            QFont font = Theme::Typography::caption();
            font.setWeight(QFont::DemiBold);
            header->setFont(font);
            header->setSizeHint(QSize(0, 26));
            header->setTextAlignment(Qt::AlignLeft | Qt::AlignBottom);
        }
        for (DesktopSection section : group.sections) {
            auto* row = new QListWidgetItem(qs(displayTitle(section, hasBattery)), this);
            row->setData(sectionRole, static_cast<int>(section));
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            row->setSizeHint(QSize(0, 28));
        }
    }
    // Needs the rows in place, as it walks the items already in the list.
    paintIcons();
    connect(this, &QListWidget::itemSelectionChanged, this, &DesktopSidebar::selectionChangedByUser);
    showSelection(DesktopSection::overview);
}

QListWidgetItem* DesktopSidebar::itemFor(DesktopSection section) const {
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* row = item(i);
        // The validity check matters: a header's missing data would read as 0 and match a section
        // whose value is 0.
        if (row->data(sectionRole).isValid() && row->data(sectionRole).toInt() == static_cast<int>(section)) {
            return row;
        }
    }
    return nullptr;
}

void DesktopSidebar::showSelection(DesktopSection section) {
    current_ = section;
    // The list signals selection changes during the calls below; the flag makes
    // selectionChangedByUser ignore them, so onSelect stays silent.
    updating_ = true;
    if (QListWidgetItem* row = itemFor(section)) {
        setCurrentItem(row);
        row->setSelected(true);
    }
    updating_ = false;
}

void DesktopSidebar::selectionChangedByUser() {
    if (updating_) {
        return;
    }
    const auto chosen = selectedItems();
    if (chosen.isEmpty()) {
        // Nothing chosen (a click on empty space): the current section stays.
        showSelection(current_);
        return;
    }
    const auto section = static_cast<DesktopSection>(chosen.front()->data(sectionRole).toInt());
    if (section == current_) {
        return;
    }
    // Stored before the call, so a selection signal for this same section raised inside onSelect
    // counts as no change.
    current_ = section;
    onSelect(section);
}

void DesktopSidebar::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        paintIcons();
    }
}

void DesktopSidebar::paintIcons() {
    const QColor tint = PopoverText::color(PopoverText::Tone::secondary);
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* row = item(i);
        if (!row->data(sectionRole).isValid()) {
            row->setForeground(tint);
            continue;
        }
        const auto section = static_cast<DesktopSection>(row->data(sectionRole).toInt());
        auto draw = [&](const QColor& color) {
            // 32 by 32 pixels at a ratio of 2 make a 16-unit square, so the painting below works
            // in units of iconSide and stays sharp on dense screens.
            QPixmap pixmap(iconSide * 2, iconSide * 2);
            pixmap.setDevicePixelRatio(2);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            // One unit is left free above and below, giving the symbol an area 16 wide and 14
            // high.
            SymbolImages::paint(p, symbol(section), QRectF(0, 1, iconSide, iconSide - 2), color);
            return pixmap;
        };
        // The accent on plain rows; the highlighted text colour on the chosen
        // row, whose background is the accent.
        QIcon icon;
        icon.addPixmap(draw(toQColor(DynamicColor::system(&SystemColors::blue))), QIcon::Normal);
        icon.addPixmap(draw(palette().color(QPalette::HighlightedText)), QIcon::Selected);
        row->setIcon(icon);
    }
}

}  // namespace quillmere
