/*
 * Connects the placement computed by TileGrid to Qt's layout protocol. entries_ holds the items
 * with their spans in the order added, which is the order handed to TileGrid. The setters call
 * invalidate() only when a value really changes, which makes Qt ask for sizes again.
 * heightForWidth and setGeometry pass the same inputs to the same calculation, so the height
 * reported for a width agrees with the frames placed at it.
 */
#include "App/Pages/Qt/TileGridLayout.h"

#include <QWidget>

#include <cmath>

#include "App/Pages/TileGrid.h"

namespace quillmere {

TileGridLayout::TileGridLayout(QWidget* parent) : QLayout(parent) {
    // setGeometry fills the whole rectangle without looking at margins, so they are kept at zero.
    setContentsMargins(0, 0, 0, 0);
}

TileGridLayout::~TileGridLayout() {
    // A layout owns its items but not the widgets inside them; takeAt gives up one item at a time
    // and returns null once the list is empty.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void TileGridLayout::addWidget(QWidget* widget, Theme::Tile::Span span) {
    QLayout::addWidget(widget);  // lands in addItem with the small span
    setSpan(widget, span);
}

void TileGridLayout::setSpan(QWidget* widget, Theme::Tile::Span span) {
    for (Entry& entry : entries_) {
        // A widget without an entry is ignored, and an equal span causes no new layout pass.
        if (entry.item->widget() == widget && !(entry.span == span)) {
            entry.span = span;
            invalidate();
        }
    }
}

void TileGridLayout::setCellHeight(double height) {
    if (cellHeight_ != height) {
        cellHeight_ = height;
        invalidate();
    }
}

void TileGridLayout::setGutter(double gutter) {
    if (gutter_ != gutter) {
        gutter_ = gutter;
        invalidate();
    }
}

void TileGridLayout::setAvailableHeight(std::optional<double> height) {
    if (availableHeight_ != height) {
        availableHeight_ = height;
        invalidate();
    }
}

void TileGridLayout::addItem(QLayoutItem* item) {
    entries_.push_back({item, Theme::Tile::small});
}

QLayoutItem* TileGridLayout::itemAt(int index) const {
    // Qt walks a layout by raising the index until it gets null, so an index out of range must
    // return null.
    return index >= 0 && index < count() ? entries_[static_cast<std::size_t>(index)].item : nullptr;
}

QLayoutItem* TileGridLayout::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    QLayoutItem* item = entries_[static_cast<std::size_t>(index)].item;
    // The caller now owns the item. Later entries move down one index, so their tiles may be
    // placed elsewhere on the next pass.
    entries_.erase(entries_.begin() + index);
    invalidate();
    return item;
}

int TileGridLayout::count() const {
    return static_cast<int>(entries_.size());
}

std::vector<Theme::Tile::Span> TileGridLayout::spans() const {
    std::vector<Theme::Tile::Span> out;
    out.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        out.push_back(entry.span);
    }
    return out;
}

int TileGridLayout::heightForWidth(int width) const {
    const auto layout = TileGrid::layout(spans(), width, cellHeight_, gutter_, availableHeight_);
    // Rounded up so that a fraction of the last row is not lost: 203.2 becomes 204.
    return static_cast<int>(std::ceil(layout.height));
}

QSize TileGridLayout::sizeHint() const {
    // No width has been offered at this point, so the hint takes TileGrid's default for the gutter
    // and the height that goes with it.
    const double width = TileGrid::unproposedWidth(gutter_);
    return {static_cast<int>(width), heightForWidth(static_cast<int>(width))};
}

QSize TileGridLayout::minimumSize() const {
    // One column of the narrowest width; the height follows the width.
    return {static_cast<int>(Theme::Tile::minColumnWidth), 0};
}

void TileGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const auto layout =
        TileGrid::layout(spans(), rect.width(), cellHeight_, gutter_, availableHeight_);
    // Relies on layout.frames having one frame per entry, in the same order.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto& frame = layout.frames[i];
        // Edges rounded, not sizes, so gutters stay even across the row.
        const int left = rect.x() + static_cast<int>(std::round(frame.x));
        const int top = rect.y() + static_cast<int>(std::round(frame.y));
        // With columns 100.4 wide and a gutter of 12, the edges 100.4, 112.4, 212.8 and 224.8
        // become 100, 112, 213 and 225: both gutters stay 12, while the tiles are 100 and 101
        // wide.
        const int right = rect.x() + static_cast<int>(std::round(frame.x + frame.width));
        const int bottom = rect.y() + static_cast<int>(std::round(frame.y + frame.height));
        entries_[i].item->setGeometry(QRect(left, top, right - left, bottom - top));
    }
}

}  // namespace quillmere
