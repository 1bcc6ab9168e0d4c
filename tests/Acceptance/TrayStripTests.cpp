// How the journeys read the items off a picture of Xfce's tray: one item
// per cell, whatever the items read. Figures that fill their cells leave
// no wider gap between two items than inside one.

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <utility>
#include <vector>

#include "tests/Acceptance/TrayHostDesktop.h"

namespace quillmere::acceptance {
namespace {

// Xfce's panel, never started: only the pictures it would draw are read.
class XfceTrayStrip : public XfceDesktop {
protected:
    void SetUp() override {}
    void TearDown() override {}

    // The panel along the top, light, with ink drawn in the tray's cells
    // (22 pixels from x = 1): each cell's spans of columns, from the cell's
    // left edge, drawn in two rows as an item draws its caption over its
    // value.
    static QImage panelWith(const std::vector<std::vector<std::pair<int, int>>>& cells) {
        QImage screen(1280, 800, QImage::Format_RGB32);
        screen.fill(qRgb(0xf5, 0xf4, 0xf2));
        for (std::size_t cell = 0; cell < cells.size(); ++cell) {
            const int left = 1 + 22 * static_cast<int>(cell);
            for (const auto& [from, to] : cells[cell]) {
                for (int x = left + from; x <= left + to; ++x) {
                    for (int y = 8; y <= 23; ++y) {
                        if (y != 14 && y != 15) {
                            screen.setPixel(x, y, qRgb(0x20, 0x20, 0x20));
                        }
                    }
                }
            }
        }
        return screen;
    }
};

TEST_F(XfceTrayStrip, EachItemIsCountedInItsCellWhateverItReads) {
    // The network item: its arrows and values, one blank column apart.
    const std::vector<std::pair<int, int>> network = {{2, 3}, {5, 8}, {10, 16}};
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<int, int>>> cells;
    };
    const Case cases[] = {
        {"symbols, far apart", {{{5, 16}}, {{4, 17}}, network}},
        {"CPU at 100% beside a wide memory figure, one blank column apart",
         {{{2, 21}}, {{1, 19}}, network}},
        {"every figure filling its cell, touching the next", {{{0, 21}}, {{0, 21}}, {{0, 21}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<QRect> drawn = drawnItems(panelWith(c.cells));
        ASSERT_EQ(drawn.size(), 3U);
        // Each item found lies in its own cell, where a click opens it.
        for (int cell = 0; cell < 3; ++cell) {
            const QRect place(1 + 22 * cell, 0, 22, 32);
            EXPECT_TRUE(place.contains(drawn[static_cast<std::size_t>(cell)].center()))
                << "item " << cell << " centred at "
                << drawn[static_cast<std::size_t>(cell)].center().x();
        }
    }
}

TEST_F(XfceTrayStrip, TwoItemsFillingTheirCellsAreTwo) {
    // Memory turned off: CPU and Network, both as wide as their cells.
    EXPECT_EQ(drawnItems(panelWith({{{0, 21}}, {{0, 21}}})).size(), 2U);
    EXPECT_EQ(drawnItems(panelWith({{{0, 21}}})).size(), 1U);
    EXPECT_TRUE(drawnItems(panelWith({})).empty());
}

}  // namespace
}  // namespace quillmere::acceptance
