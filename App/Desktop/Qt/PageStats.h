#pragma once

#include <QWidget>

#include <string>
#include <utility>
#include <vector>

#include "App/SharedViews/Qt/StatBlocks.h"

namespace quillmere {

// Label and value rows, spaced by the density's row spacing. With swatches
// (SwatchedStats) each row starts with its legend swatch.
class PageStats final : public QWidget {
    Q_OBJECT

public:
    explicit PageStats(const std::vector<std::pair<std::string, std::string>>& rows,
                       QWidget* parent = nullptr);

    // New texts in the same rows; another number of rows adds or removes
    // rows at the end.
    void setRows(const std::vector<std::pair<std::string, std::string>>& rows);

private:
    std::vector<class StatRow*> rows_;
};

class SwatchedStats final : public QWidget {
    Q_OBJECT

public:
    explicit SwatchedStats(const std::vector<StatBlocks::Item>& rows, QWidget* parent = nullptr);

    // New texts in the same rows. Colours resolve only when painted and
    // cannot be compared: another number of rows, or a swatch gained or
    // lost, lays the rows out anew; a new palette rebuilds the view.
    void setRows(const std::vector<StatBlocks::Item>& rows);

private:
    struct Row {
        QWidget* widget;
        bool swatched;
        class TextLine* label;
        class TextLine* value;
    };

    void build(const std::vector<StatBlocks::Item>& rows);

    std::vector<Row> rows_;
};

}  // namespace quillmere
