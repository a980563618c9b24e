/*
 * Checks two ways of recording which directions have been visited. The direction grid sorts
 * vectors into latitude bands of cells and then yields one mean per occupied cell. The coverage
 * map collects heading and angle points, and Compute turns them into layers of rows and columns
 * with a covered range from low to high. A grid has to be built before vectors are added, and a
 * map needs Compute or SetRange before it has a layer to ask for.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "compass/coverage_map.h"
#include "compass/direction_grid.h"

namespace tessaro {
namespace {

TEST(DirectionGrid, BandAndCellCounts) {
    struct Case {
        // The cell size is in degrees. Sizes 1.5, 3 and 6 give one band fewer than 180 / size,
        // while 1, 2, 4 and 10 give the full number, so these counts are sensitive to how the band
        // limits are rounded.
        double size;
        int bands;
        size_t cells;  // 0 = not checked
    };
    const Case cases[] = {{1, 180, 41616}, {1.5, 119, 0}, {2, 90, 10496}, {3, 59, 0},
                          {4, 45, 2674},   {6, 29, 0},    {10, 18, 0}};
    for (const Case& c : cases) {
        DirectionGrid grid;
        grid.Build(c.size);
        EXPECT_EQ(grid.BandCount(), c.bands) << c.size;
        if (c.cells) {
            EXPECT_EQ(grid.CellCount(), c.cells) << c.size;
        }
    }
    DirectionGrid one;
    one.Build(1);
    // Bands near a pole hold few cells and the band at the equator a full 360, which keeps the
    // cells of similar area.
    EXPECT_EQ(one.Bands().front().cells.size(), 6u);
    EXPECT_EQ(one.Bands()[90].cells.size(), 360u);
    DirectionGrid none;
    none.Build(0);
    EXPECT_EQ(none.BandCount(), 0);
    none.Add({1, 0, 0});  // nothing to add to, nothing breaks
}

TEST(DirectionGrid, VectorsFallIntoTheirCells) {
    // Ten-degree cells give 18 bands from south to north, so band 9 begins at the equator.
    DirectionGrid grid;
    grid.Build(10);
    grid.Add({0, 0, 1});
    grid.Add({0, 0, -2});
    // Longitude just below 2 pi: the last cell of the equator band, not cell 0.
    grid.Add({1, -0.001, 0});
    const auto& bands = grid.Bands();
    // A vector along the pole has no definite longitude, so either end of the band is accepted as
    // long as exactly one cell received it.
    EXPECT_EQ(bands.back().cells.back().size() + bands.back().cells.front().size(), 1u);
    EXPECT_EQ(bands.front().cells.front().size() + bands.front().cells.back().size(), 1u);
    const GridBand& equator = bands[9];
    EXPECT_EQ(equator.cells.back().size(), 1u);
    EXPECT_TRUE(equator.cells.front().empty());

    std::vector<Vector3> means;
    std::vector<double> magnitudes;
    grid.CellMeans(means);
    grid.CellMeanMagnitudes(magnitudes);
    // Three vectors went into three separate cells; empty cells add no entry.
    ASSERT_EQ(means.size(), 3u);
    // South first: the downward vector comes back as it went in.
    EXPECT_DOUBLE_EQ(means[0].z, -2);
    EXPECT_DOUBLE_EQ(magnitudes[0], 2);

    DirectionGrid opposite;
    opposite.Build(10);
    opposite.Add({1, 0, 0});
    opposite.Add({-1, 0, 0});
    opposite.Add({1, 0.01, 0});
    opposite.Add({1, -0.01, 0.001});  // same cell as the first, on the other side of 0
    opposite.CellMeans(means);
    // Only a non-empty result is required here; how the vectors share out among the cells is left
    // open.
    ASSERT_FALSE(means.empty());

    DirectionGrid cancel;
    cancel.Build(180);  // one band, two cells: v and -v share a cell
    ASSERT_EQ(cancel.BandCount(), 1);
    cancel.Add({0, 0, 1});
    cancel.Add({0, 0, -1});
    // The two vectors sum to zero, which has no direction. The cell is still reported, as
    // not-a-number, so a caller has to be ready for such entries.
    cancel.CellMeans(means);
    ASSERT_EQ(means.size(), 1u);
    EXPECT_TRUE(std::isnan(means[0].x));

    DirectionGrid empty;
    empty.Build(4);
    // Both vectors still hold earlier results, so this also shows that the calls clear their
    // output.
    empty.CellMeans(means);
    empty.CellMeanMagnitudes(magnitudes);
    EXPECT_TRUE(means.empty());
    EXPECT_TRUE(magnitudes.empty());
}

// The row size applies to the angle and the column size to the heading, both in degrees. A row
// size of 0 asks Compute to choose it by refinement.
CoverageSettings Fixed(double rowCell, double columnCell) {
    CoverageSettings s;
    s.rowCell = rowCell;
    s.columnCell = columnCell;
    return s;
}

TEST(CoverageMap, SinglePointAndAFullRow) {
    CoverageMap single;
    single.AddPoint(45, 5);
    single.Compute(Fixed(20, 10));
    CoverageLayer* layer = single.LastLayer();
    ASSERT_NE(layer, nullptr);
    const CoverageCell* cell = layer->CellAt(45, 5);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->count, 1u);
    EXPECT_EQ(cell->state, 1);
    // One occupied cell does not make a covered row, so the range stays empty at 0.
    EXPECT_EQ(layer->low, 0);
    EXPECT_EQ(layer->high, 0);

    CoverageMap row;
    // Puts two points into each of the 36 columns, all within one row, so that the row closes
    // round the full circle.
    for (int h = 0; h < 360; h += 10) {
        row.AddPoint(h + 2, 2);
        row.AddPoint(h + 7, 7);
    }
    row.Compute(Fixed(20, 10));
    layer = row.LastLayer();
    ASSERT_NE(layer, nullptr);
    // 95 / 20 truncates to row 4, whose lower edge is -90 + 4 * 20 = -10.
    const int covered = int((5 - -90) / 20);  // row 4 holds [-10, 10)
    for (uint32_t c = 0; c < layer->columns; ++c) {
        EXPECT_EQ(layer->CellAtIndex(covered, int(c)).state, 3) << c;
        EXPECT_EQ(layer->CellAtIndex(covered - 1, int(c)).state, 0) << c;
        EXPECT_EQ(layer->CellAtIndex(covered + 1, int(c)).state, 0) << c;
    }
    // The range is given by the edges of the covered row, not by the extreme points 2 and 7.
    EXPECT_EQ(layer->low, -10);
    EXPECT_EQ(layer->high, 10);
}

TEST(CoverageMap, HeadingsWrapAndTheRowMaximumIsOutside) {
    CoverageMap map;
    map.Compute(Fixed(10, 20));
    CoverageLayer* layer = map.LastLayer();
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->columns, 18u);
    // Comparing addresses proves that the lookup returns the stored cell itself. Angle 0 is in row
    // (0 + 90) / 10 = 9.
    EXPECT_EQ(layer->CellAt(360, 0), &layer->rows[9].cells[0]);
    EXPECT_EQ(layer->CellAt(-10, 0), &layer->rows[9].cells[0]);
    EXPECT_EQ(layer->CellAt(-30, 0), &layer->rows[9].cells[17]);
    // Rows include their lower edge but not their upper one, so -90 has a cell and 90 has none.
    EXPECT_EQ(layer->CellAt(0, 90), nullptr);
    EXPECT_EQ(layer->CellAt(0, -90), &layer->rows[0].cells[0]);
    // A row index outside the layer gives an empty cell, while a column index wraps, so -1 means
    // column 17.
    EXPECT_EQ(layer->CellAtIndex(-1, 0).count, 0u);
    EXPECT_EQ(&layer->CellAtIndex(9, -1), &layer->rows[9].cells[17]);
}

TEST(CoverageMap, SetRangeAndRefinement) {
    CoverageMap map;
    // Creates a layer without any points: 16 rows of 10 degrees span -80 to 80.
    map.SetRange(-30, 30);
    CoverageLayer* layer = map.LastLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->settings.rowCell, 10);
    EXPECT_EQ(layer->settings.rowMin, -80);
    EXPECT_EQ(layer->settings.rowMax, 80);
    EXPECT_EQ(layer->rows.size(), 16u);
    EXPECT_EQ(layer->low, -30);
    EXPECT_EQ(layer->high, 30);

    // Points filling -30..30 at every heading: 20 -> 15 -> 10, then stop (60 > 45).
    CoverageMap refine;
    for (int h = 0; h < 360; h += 2)
        for (double a = -29.5; a < 30; a += 1) refine.AddPoint(h, a);
    CoverageSettings automatic = Fixed(0, 10);
    refine.Compute(automatic);
    // Each row size tried leaves its own layer, and the last one is the finest.
    EXPECT_EQ(refine.LayerCount(), 3u);
    EXPECT_EQ(refine.LastLayer()->settings.rowCell, 10);
    EXPECT_EQ(refine.LastLayer()->low, -30);
    EXPECT_EQ(refine.LastLayer()->high, 30);
    refine.Clear();
    EXPECT_EQ(refine.LastLayer(), nullptr);
    EXPECT_TRUE(refine.Points().empty());

    CoverageMap odd;
    odd.SetRange(-INFINITY, 10);  // no endless loop, nothing covered but the range kept
    EXPECT_NE(odd.LastLayer(), nullptr);
}

}  // namespace
}  // namespace tessaro
