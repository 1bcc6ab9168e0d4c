/*
 * Checks that the Qt layout puts real child widgets at the expected pixel rectangles and reports a
 * matching height for a given width. A small fixture builds a hidden parent with one child per
 * span, and the tests call the layout directly instead of waiting for layout events. The expected
 * numbers rest on 96-high rows, 12 gutters and columns that share the width. A QApplication must
 * exist before the fixture is built.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <vector>

#include "App/Pages/Qt/TileGridLayout.h"

namespace quillmere {
namespace {

using Theme::Tile::Span;

// Members initialise in declaration order, so host must stay above layout, which takes its
// pointer. The tiles are children of host and are deleted with it; the vector only borrows them,
// in span order.
struct Grid {
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    TileGridLayout* layout = new TileGridLayout(host.get());
    std::vector<QWidget*> tiles;

    explicit Grid(const std::vector<Span>& spans) {
        for (const Span& span : spans) {
            auto* tile = new QWidget(host.get());
            layout->addWidget(tile, span);
            tiles.push_back(tile);
        }
    }

    void place(int width, int height) { layout->setGeometry(QRect(0, 0, width, height)); }
};

TEST(TileGridLayoutTests, PlacesTilesOnTheGridAtTheirSpans) {
    // Four columns of 150 at 636 wide: medium, small, small, then a large
    // under the two smalls.
    Grid grid({Theme::Tile::medium, Theme::Tile::small, Theme::Tile::small, Theme::Tile::large});
    // The height of 400 does not squeeze the rows: the large tile still ends at 108 + 312 = 420.
    grid.place(636, 400);
    EXPECT_EQ(grid.tiles[0]->geometry(), QRect(0, 0, 312, 204));
    EXPECT_EQ(grid.tiles[1]->geometry(), QRect(324, 0, 150, 96));
    EXPECT_EQ(grid.tiles[2]->geometry(), QRect(486, 0, 150, 96));
    EXPECT_EQ(grid.tiles[3]->geometry(), QRect(324, 108, 312, 312));
    EXPECT_EQ(grid.layout->heightForWidth(636), 4 * 96 + 3 * 12);
}

TEST(TileGridLayoutTests, HeightFollowsWidthAndTheAvailableHeight) {
    Grid grid({Theme::Tile::medium, Theme::Tile::medium, Theme::Tile::small, Theme::Tile::small});
    struct Case {
        int width;
        std::optional<double> available;
        int height;
    };
    const Case cases[] = {
        {636, std::nullopt, 3 * 96 + 24},  // two mediums side by side, smalls below
        {400, std::nullopt, 5 * 96 + 48},  // two columns: mediums stacked
        {200, std::nullopt, 6 * 96 + 60},  // one column
        {636, 500.0, 3 * 153 + 24},        // stretched, capped at 1.6 × nominal
    };
    // One grid serves all the cases, and the first and last share a width, so a height cached by
    // width alone would fail here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        grid.layout->setAvailableHeight(c.available);
        EXPECT_EQ(grid.layout->heightForWidth(c.width), c.height);
    }
    Grid empty({});
    EXPECT_EQ(empty.layout->heightForWidth(636), 0);
}

TEST(TileGridLayoutTests, ResizingATileReflowsTheGrid) {
    Grid grid({Theme::Tile::small, Theme::Tile::small});
    grid.place(636, 200);
    EXPECT_EQ(grid.tiles[1]->geometry().topLeft(), QPoint(162, 0));
    grid.layout->setSpan(grid.tiles[0], Theme::Tile::large);
    // The rectangle is unchanged, so only the new span can cause the reflow: 2 × 150 + 12 = 312
    // wide, which pushes the next tile to 324.
    grid.place(636, 200);
    EXPECT_EQ(grid.tiles[0]->geometry().size(), QSize(312, 312));
    EXPECT_EQ(grid.tiles[1]->geometry().topLeft(), QPoint(324, 0));
}

}  // namespace
}  // namespace quillmere
