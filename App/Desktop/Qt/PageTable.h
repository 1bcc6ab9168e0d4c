#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "App/SharedViews/Qt/PopoverText.h"

class QGridLayout;

namespace quillmere {

class TextLine;

// A page's table: a header of captions (hidden from assistive tools), a
// divider, then one row per entry; the first column takes the free width and
// the columns from `numericFrom` on are trailing. A cell is a text with an
// optional caption after it on the same baseline. Each row is read as one
// element through its first cell.
//
// Rows are refilled in place: the same number of rows only changes texts and
// tones, and a longer or shorter list adds or removes rows at the end.
class PageTable final : public QWidget {
    Q_OBJECT

public:
    struct Cell {
        std::string text;
        std::optional<std::string> caption;
        PopoverText::Tone tone = PopoverText::Tone::primary;
        bool digits = false;       // monospaced digits, for figures
        bool middleElide = false;  // names shortened in the middle

        friend bool operator==(const Cell&, const Cell&) = default;
    };
    struct Row {
        std::vector<Cell> cells;
        std::string spokenLabel;
        std::string spokenValue;

        friend bool operator==(const Row&, const Row&) = default;
    };

    PageTable(std::vector<std::string> titles, int numericFrom, QWidget* parent = nullptr);

    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }

private:
    class CellView;

    QGridLayout* grid_;
    int columns_;
    int numericFrom_;
    std::vector<Row> rows_;
    std::vector<std::vector<CellView*>> cells_;
};

}  // namespace quillmere
