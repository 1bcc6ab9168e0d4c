#pragma once

#include <QLayout>

#include <optional>
#include <vector>

#include "DesignSystem/Theme.h"

namespace quillmere {

// The overview's grid as a Qt layout: equal columns whose count follows the
// width, rows of `cellHeight` stretched toward `availableHeight` (at most
// 1.6 times), each widget at the first free place that fits its span, in the
// order added. Everything is computed afresh on each pass (TileGrid); the
// layout's height follows its width.
class TileGridLayout final : public QLayout {
public:
    explicit TileGridLayout(QWidget* parent = nullptr);
    ~TileGridLayout() override;

    // Adds `widget` with a span; widgets added through addWidget() are small.
    void addWidget(QWidget* widget, Theme::Tile::Span span);
    void setSpan(QWidget* widget, Theme::Tile::Span span);

    void setCellHeight(double height);
    void setGutter(double gutter);
    // The height the rows should fill when they can; none keeps them nominal.
    void setAvailableHeight(std::optional<double> height);
    double cellHeight() const { return cellHeight_; }
    double gutter() const { return gutter_; }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    std::vector<Theme::Tile::Span> spans() const;

    struct Entry {
        QLayoutItem* item;
        Theme::Tile::Span span;
    };
    std::vector<Entry> entries_;
    double cellHeight_ = 96;
    double gutter_ = 12;
    std::optional<double> availableHeight_;
};

}  // namespace quillmere
