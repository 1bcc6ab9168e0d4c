/*
 * Keeps a grid with titles in row 0, a divider in row 1 and entries from row 2 on. setRows matches
 * the new rows to the cells already there: it drops the surplus, asks each kept row's cells to
 * take their new content, and replaces the whole row when a cell refuses or the number of cells
 * differs. rows_ holds the last data and allows an early return, cells_ holds the widgets, and
 * both have one entry per row when setRows returns.
 */
#include "App/Desktop/Qt/PageTable.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>

#include "App/SharedViews/Qt/AccessibleElement.h"
#include "App/SharedViews/Qt/TextLine.h"
#include "DesignSystem/Qt/Typography.h"
#include "DesignSystem/Qt/ViewEnvironmentProperty.h"
#include "DesignSystem/Theme.h"

namespace quillmere {

namespace {

constexpr int columnSpacing = 16;
constexpr int captionSpacing = 8;

}  // namespace

// One cell: the text and, when there is one, its caption.
class PageTable::CellView final : public QWidget {
public:
    CellView(const Cell& cell, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(captionSpacing);
        text_ = new TextLine(cell.text, font(cell), cell.tone, this);
        if (cell.middleElide) {
            text_->setElideMode(Qt::ElideMiddle);
        }
        row->addWidget(text_, 0, Qt::AlignBaseline);
        caption_ = new TextLine(cell.caption.value_or(""), Theme::Typography::caption(),
                                PopoverText::Tone::secondary, this);
        caption_->setAccessibleName(QString());
        caption_->setVisible(cell.caption.has_value());
        row->addWidget(caption_, 0, Qt::AlignBottom);
        row->addStretch(1);
        digits_ = cell.digits;
    }

    // False when the cell's font differs: the row is made anew then.
    bool set(const Cell& cell) {
        // The font depends on digits alone and is set only at construction, so this is the one
        // change a cell can't take. It is tested before anything in the cell is touched.
        if (cell.digits != digits_) {
            return false;
        }
        // Set both ways, since a reused cell may have been elided in the middle before.
        text_->setElideMode(cell.middleElide ? Qt::ElideMiddle : Qt::ElideRight);
        text_->setText(cell.text);
        text_->setTone(cell.tone);
        caption_->setText(cell.caption.value_or(""));
        // isVisibleTo gives the caption's own state even while the table itself is not shown.
        if (caption_->isVisibleTo(this) != cell.caption.has_value()) {
            caption_->setVisible(cell.caption.has_value());
        }
        return true;
    }

private:
    static QFont font(const Cell& cell) {
        return cell.digits ? PopoverText::monospacedDigits(Theme::Typography::body())
                           : Theme::Typography::body();
    }

    TextLine* text_;
    TextLine* caption_;
    bool digits_;
};

PageTable::PageTable(std::vector<std::string> titles, int numericFrom, QWidget* parent)
    : QWidget(parent), columns_(static_cast<int>(titles.size())), numericFrom_(numericFrom) {
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(columnSpacing);
    grid_->setVerticalSpacing(viewEnvironment(parent).density == Theme::Density::compact ? 4 : 6);
    grid_->setColumnStretch(0, 1);
    for (int column = 0; column < columns_; ++column) {
        auto* title =
            new TextLine(titles[static_cast<std::size_t>(column)], Theme::Typography::caption(),
                         PopoverText::Tone::secondary, this);
        title->setAccessibleName(QString());
        // With three titles and a numericFrom of 1, column 0 is leading and columns 1 and 2 are
        // trailing; a numericFrom of 3 makes none trailing. setRows applies the same test to its
        // cells, so figures line up under their title.
        grid_->addWidget(
            title, 0, column,
            (column >= numericFrom_ ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    // The divider spans the table without widening any column.
    divider->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    PopoverText::setTone(*divider, PopoverText::Tone::tertiary);
    grid_->addWidget(divider, 1, 0, 1, columns_);
}

void PageTable::setRows(std::vector<Row> rows) {
    // The comparison covers the spoken texts too, so a change in them alone still goes through.
    if (rows == rows_) {
        return;
    }
    while (cells_.size() > rows.size()) {
        for (CellView* cell : cells_.back()) {
            delete cell;
        }
        cells_.pop_back();
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        if (r < cells_.size()) {
            // Stops at the first cell that refuses. Cells before it may already show new content,
            // which does not matter because the whole row is then deleted; its emptied entry marks
            // it for building.
            bool fits = cells_[r].size() == row.cells.size();
            for (std::size_t c = 0; fits && c < row.cells.size(); ++c) {
                fits = cells_[r][c]->set(row.cells[c]);
            }
            if (!fits) {
                for (CellView* cell : cells_[r]) {
                    delete cell;
                }
                cells_[r].clear();
            }
        }
        // The bounds test has to come first: a row past the end has no entry to look into.
        if (r >= cells_.size() || cells_[r].empty()) {
            std::vector<CellView*> made;
            for (std::size_t c = 0; c < row.cells.size(); ++c) {
                const int column = static_cast<int>(c);
                made.push_back(new CellView(row.cells[c], this));
                grid_->addWidget(
                    made.back(), static_cast<int>(r) + 2, column,
                    (column >= numericFrom_ ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            }
            // A rebuilt row goes back into its own entry. Otherwise r equals cells_.size(), as
            // rows are visited in order, so appending puts the row at its own index.
            if (r < cells_.size()) {
                cells_[r] = std::move(made);
            } else {
                cells_.push_back(std::move(made));
            }
        }
        // Done for kept and new cells alike: the first speaks for the row, and the others are
        // given empty texts.
        for (std::size_t c = 0; c < cells_[r].size(); ++c) {
            CellView* cell = cells_[r][c];
            AccessibleElement::setLiveName(
                *cell, c == 0 ? QString::fromStdString(row.spokenLabel) : QString());
            AccessibleElement::setLiveDescription(
                *cell, c == 0 ? QString::fromStdString(row.spokenValue) : QString());
        }
    }
    // Moved last, because the loop reads its rows by reference.
    rows_ = std::move(rows);
}

}  // namespace quillmere
