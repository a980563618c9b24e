// The colour scale, the contour layer (opaque cells, skipped white cells, flagged
// cells, hit test), the colour-bar legend and the shared handler routines (display
// range, number text, cell statistics), drawn headless where they draw.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "platform/ui/graphics.h"
#include "plot/color_scale.h"
#include "plot/contour_layer.h"
#include "plot/handler_routines.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

TEST(ColorScaleTest, LooksUpAndInterpolatesChannelByChannel) {
    ColorScale grey;
    grey.AddStop(0, 0, 0, 0);
    grey.AddStop(10, 255, 255, 255);
    // The stops are unevenly spaced, so a value has to be weighed between its two neighbours: 2 is
    // halfway from 1 to 3.
    ColorScale three;
    three.AddStop(0, 255, 0, 0);
    three.AddStop(1, 0, 0, 255);
    three.AddStop(3, 0, 255, 0);
    const ColorScale none;
    struct Case {
        const char* what;
        const ColorScale* scale;
        double value;
        uint32_t colorRef;
    } cases[] = {
        {"no stops: black", &none, 5, 0},
        {"a stop's own value takes its colour", &three, 1, ColorRefOf(0, 0, 255)},
        {"the first stop's own value", &three, 0, ColorRefOf(255, 0, 0)},
        {"halfway between black and white is grey 127", &grey, 5, ColorRefOf(127, 127, 127)},
        {"below the scale: the first colour", &three, -7, ColorRefOf(255, 0, 0)},
        {"above the scale: the last colour", &three, 9, ColorRefOf(0, 255, 0)},
        {"a falling channel truncates toward the previous stop", &three, 0.5,
         ColorRefOf(128, 0, 127)},
        {"between later stops", &three, 2, ColorRefOf(0, 127, 128)},
    };
    // The change in a channel is truncated, not the result. At 0.5, red falls by 127.5, cut to
    // 127, and ends at 128, while blue rises by 127 to 127.
    for (const Case& c : cases) EXPECT_EQ(c.scale->ColorOf(c.value), c.colorRef) << c.what;
    // The second argument lands in the top byte, with red, green and blue below it in that order.
    EXPECT_EQ(ArgbOf(ColorRefOf(0x12, 0x34, 0x56), 0x20), 0x20123456u);
}

// A 200 x 100 picture whose plot rectangle is the whole bitmap: x from 0 to 20, depth
// from 0 (top) to 10 (bottom), so data (x, y) is at pixel (10x, 10y).
class ContourPicture : public ::testing::Test {
protected:
    // The middle stop is white on purpose, since cells whose colour comes out white are left
    // unpainted.
    void SetUp() override {
        scale.AddStop(0, 0, 0, 255);      // blue
        scale.AddStop(1, 255, 255, 255);  // white
        scale.AddStop(2, 255, 0, 0);      // red
    }
    // Starts from a fresh green bitmap, a colour no stop uses, so an unpainted pixel cannot be
    // mistaken for a painted one. The layer gets pointers to the fixture's ranges, and these must
    // be set before Draw.
    void Render(IGraphicsLayer& layer, int width = 200, int height = 100) {
        bitmap = ui::Bitmap(width, height, ui::Color(0xFF00FF00u));  // green: not painted
        ui::Graphics g(bitmap);
        layer.SetRanges(&x, &y);
        layer.Draw(g, 0, 0, width, height, 0);
    }
    // Builds a column whose cell i covers depths 1 + 2i to 3 + 2i, which is pixel rows 10 + 20i to
    // 30 + 20i. Four cells therefore end at depth 9, row 90.
    static std::unique_ptr<ContourColumn> Column(double xl, double xr, std::vector<float> values,
                                                 std::vector<uint8_t> flags) {
        auto c = std::make_unique<ContourColumn>();
        c->xLeft = xl;
        c->xRight = xr;
        c->yTop = 1;
        c->cellHeight = 2;
        // Has to come before the move below, which empties `values`.
        c->yBottom = 1 + 2.0 * double(values.size());
        c->values = std::move(values);
        c->flags = std::move(flags);
        return c;
    }
    // Drops the alpha byte, so comparisons read as plain red, green, blue.
    uint32_t Pixel(int px, int py) const { return bitmap.GetPixel(px, py).argb & 0xFFFFFF; }

    ColorScale scale;
    AxisRange x{0, 20, 5, 0};
    AxisRange y{0, 10, 2, 0};
    ui::Bitmap bitmap;
};

TEST_F(ContourPicture, PaintsCellsOpaqueLeavesWhiteUnpaintedAndFlaggedInTheInvalidColour) {
    ContourLayer layer(&scale);
    layer.SetInvalidColor(ColorRefOf(0, 0, 0));
    // Cells from depth 1: blue, white (value 1), red, and a flagged cell whose value is white.
    layer.AddColumn(Column(2, 6, {0, 1, 2, 1}, {0, 0, 0, 1}));
    Render(layer);
    // Pixel x 40 is data 4, the middle of the column from 2 to 6. Rows 20, 40, 60 and 80 are the
    // middles of its four cells.
    EXPECT_EQ(Pixel(40, 20), 0x0000FFu) << "cell 0, blue";
    EXPECT_EQ(Pixel(40, 40), 0x00FF00u) << "cell 1 is white: left unpainted";
    EXPECT_EQ(Pixel(40, 60), 0xFF0000u) << "cell 2, red";
    // The value 1 alone would leave this cell unpainted like cell 1, so the black shows that the
    // flag overrides the value's colour.
    EXPECT_EQ(Pixel(40, 80), 0x000000u) << "the flagged cell in the invalid colour";
    EXPECT_EQ(Pixel(10, 20), 0x00FF00u) << "left of the column";

    // An invalid colour of white leaves flagged cells unpainted too.
    layer.SetInvalidColor(0xFFFFFF);
    Render(layer);
    EXPECT_EQ(Pixel(40, 80), 0x00FF00u);
}

TEST_F(ContourPicture, HitTestFindsFlaggedCellsThatGetCellValueRefuses) {
    ContourLayer layer(&scale);
    layer.AddColumn(Column(2, 6, {0, 1, 2, 1.5f}, {0, 0, 0, 1}));
    layer.AddColumn(Column(6, 8, {2}, {0}));
    // HitTest takes pixels, so the layer must have been drawn once to know the ranges and the plot
    // rectangle.
    Render(layer);
    LayerHit hit;
    // Depth 8.5 is 7.5 below the column's top. Divided by the cell height 2 that gives 3.75, hence
    // cell 3.
    ASSERT_TRUE(layer.HitTest(45, 85, &hit));  // data (4.5, 8.5): column 0, cell 3
    EXPECT_NEAR(hit.x, 4.5, 1e-4);
    EXPECT_NEAR(hit.y, 8.5, 1e-4);
    EXPECT_EQ(hit.column, 0);
    EXPECT_EQ(hit.cell, 3);
    EXPECT_FLOAT_EQ(float(hit.value), 1.5f);
    double v = 0;
    EXPECT_FALSE(layer.GetCellValue(0, 3, &v)) << "flagged";
    ASSERT_TRUE(layer.GetCellValue(0, 2, &v));
    EXPECT_EQ(v, 2.0);
    EXPECT_TRUE(layer.HitTest(70, 20, &hit));
    EXPECT_EQ(hit.column, 1);
    // Pixel row 50 is depth 5, while the single cell of column 1 ends at depth 3.
    EXPECT_FALSE(layer.HitTest(70, 50, &hit)) << "below column 1's one cell";
    EXPECT_FALSE(layer.HitTest(150, 20, &hit)) << "right of every column";
    // In turn: a negative column, one past the last column, a negative cell, one past column 0's
    // four cells, and one past column 1's single cell.
    for (auto [column, cell] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 4}, {1, 1}})
        EXPECT_FALSE(layer.GetCellValue(column, cell, &v)) << column << " " << cell;
    // Unlike HitTest, Contains accepts a point outside the picture.
    EXPECT_TRUE(layer.Contains(-5, -5));
}

// Gives each pending column two cells of the value of its key, and records the keys
// asked for; key 99 has no values.
struct KeyedCells : ContourColumnSource {
    bool FillColumn(int32_t key, ContourColumn& column) override {
        // Recorded before the refusal, so an attempt that yields nothing appears in the list too.
        asked.push_back(key);
        if (key == 99) return false;
        column.values = {float(key), float(key)};
        column.flags = {0, 0};
        return true;
    }
    std::vector<int32_t> asked;
};

TEST_F(ContourPicture, PendingColumnsAreFilledWhereTheyPaintOrAreLookedAt) {
    ContourLayer layer(&scale);
    KeyedCells source;
    layer.SetColumnSource(&source);
    // Adds a column that knows its extent and cell count but has no values yet. Column derives
    // yBottom from the empty list and gives 1, so it is set again to 5, the bottom of two cells of
    // height 2.
    auto pending = [&](double xl, double xr, int32_t key) {
        auto c = Column(xl, xr, {}, {});
        c->yBottom = 5;
        c->sourceKey = key;
        c->pendingCells = 2;
        c->pending = true;
        // The layer takes ownership; the returned plain pointer lets the test watch the column
        // afterwards.
        return layer.AddColumn(std::move(c));
    };
    ContourColumn* red = pending(2, 6, 2);
    // The edges map to pixels 60.2 and 60.5, so no whole pixel is covered and the draw never asks
    // for key 0.
    ContourColumn* narrow = pending(6.02, 6.05, 0);  // within pixel 60: paints nothing
    ContourColumn* empty = pending(8, 10, 99);
    Render(layer);
    EXPECT_EQ(source.asked, (std::vector<int32_t>{2, 99}));
    EXPECT_EQ(Pixel(40, 20), 0xFF0000u) << "the filled column, red";
    EXPECT_EQ(Pixel(90, 20), 0x00FF00u) << "a column without values is drawn empty";
    EXPECT_FALSE(red->pending);
    EXPECT_TRUE(narrow->pending);
    EXPECT_TRUE(narrow->values.empty());
    // While a column is pending, the count comes from pendingCells, not from the empty value list.
    EXPECT_EQ(narrow->CellCount(), 2u);
    // A refused fill also ends the pending state, and the count drops from the announced 2 to 0.
    // The column is not asked for again.
    EXPECT_FALSE(empty->pending);
    EXPECT_EQ(empty->CellCount(), 0u);

    // A value lookup fills a column once; a hit test over one left out of the last draw
    // fills it too.
    double v = -1;
    // Column 1 is the narrow one the draw passed over, so this lookup triggers its fill. Starting
    // v at -1 makes the expected 0 distinguishable from an untouched result.
    ASSERT_TRUE(layer.GetCellValue(1, 1, &v));
    EXPECT_EQ(v, 0.0);
    EXPECT_TRUE(layer.GetCellValue(1, 0, &v));
    // Added after the last Render. The hit test still uses that draw's mapping, where pixel 130 is
    // data 13, inside 12 to 14.
    pending(12, 14, 1);
    LayerHit hit;
    ASSERT_TRUE(layer.HitTest(130, 20, &hit));
    EXPECT_EQ(hit.column, 3);
    EXPECT_EQ(hit.cell, 0);
    EXPECT_EQ(hit.value, 1.0);
    // 2 and 99 come from the draw, 0 from the first value lookup and 1 from the hit test. No key
    // repeats, although column 1 was read twice.
    EXPECT_EQ(source.asked, (std::vector<int32_t>{2, 99, 0, 1}));
    EXPECT_FALSE(layer.HitTest(90, 20, &hit)) << "the empty column holds no cell";

    // Without a source a pending column stays empty.
    layer.SetColumnSource(nullptr);
    pending(14, 16, 3);
    EXPECT_FALSE(layer.GetCellValue(4, 0, &v));
}

TEST_F(ContourPicture, RemovesColumnsWithTheCountCutToTheEnd) {
    struct Case {
        int index, count;
        // The number of columns left out of four. A count of 10 from index 2 is cut to the two
        // that exist, while an index of -1 or 4, or a count of 0, removes nothing.
        size_t left;
    } cases[] = {{1, 1, 3}, {2, 10, 2}, {-1, 1, 4}, {4, 1, 4}, {0, 0, 4}, {0, 4, 0}};
    for (const Case& c : cases) {
        ContourLayer layer(&scale);
        // Each column carries its own index as its value, so the survivors can be identified: once
        // column 1 is gone, position 1 holds 2.
        for (int i = 0; i < 4; ++i) layer.AddColumn(Column(i, i + 1, {float(i)}, {0}));
        layer.RemoveColumns(c.index, c.count);
        ASSERT_EQ(layer.Columns().size(), c.left) << c.index << " " << c.count;
        if (c.index == 1 && c.count == 1) {
            EXPECT_EQ(layer.Columns()[1]->values[0], 2.0f);
        }
    }
    ContourLayer layer(&scale);
    EXPECT_EQ(layer.AddColumn(nullptr), nullptr);
}

TEST_F(ContourPicture, SkipsCellsInsideThePreviousColumnsPixelsOnlyOutsideThePlot) {
    // Two columns on the same pixels: inside the plot the second paints over the first.
    ContourLayer layer(&scale);
    layer.AddColumn(Column(2, 6, {0}, {0}));
    layer.AddColumn(Column(2, 6, {2}, {0}));
    Render(layer);
    EXPECT_EQ(Pixel(40, 20), 0xFF0000u);
    // Reaching past the plot's left edge, the second column's cell lies in the first's
    // painted box and not wholly inside the plot: skipped.
    ContourLayer outside(&scale);
    // Data -2 maps to pixel -20, so this cell is only partly inside the plot. That is the
    // condition under which a cell hidden in the previous column's box is skipped.
    outside.AddColumn(Column(-2, 6, {0}, {0}));
    outside.AddColumn(Column(-2, 6, {2}, {0}));
    Render(outside);
    EXPECT_EQ(Pixel(40, 20), 0x0000FFu);
}

TEST_F(ContourPicture, LegendWidthFollowsThePlotWidthAndCornerZeroKeepsTheLastRectangle) {
    // A plot 1000 wide gives a fifth, 200. At 300 a fifth would be only 60, yet the legend is 100
    // wide.
    EXPECT_EQ(ContourLegendWidth(300), 100);
    EXPECT_EQ(ContourLegendWidth(1000), 200);
    for (auto [width, expected] : {std::pair{300, 100}, {1000, 200}}) {
        ContourLegendLayer legend(&scale);
        // Set after the legend was constructed: the legend holds a pointer to the scale, so the
        // change is there when it draws.
        scale.step = 0.5;
        legend.SetTitle(u"Velocity");
        Render(legend, width, 100);
        EXPECT_EQ(legend.rect().Width(), expected) << width;
        EXPECT_EQ(legend.rect().Height(), 50);
        EXPECT_EQ(legend.rect().left, 4);
        EXPECT_EQ(legend.rect().top, 4);
        // The bar: blue at its left end, red at its right, framed black.
        const ui::Rect bar = legend.barRect();
        EXPECT_EQ(bar.Height(), 10);
        // Both samples sit one pixel inside the frame. The right edge is exclusive, so right - 1
        // is the frame and right - 2 the last bar pixel.
        const uint32_t leftEnd = Pixel(bar.left + 1, bar.top + 5),
                       rightEnd = Pixel(bar.right - 2, bar.top + 5);
        EXPECT_LT(leftEnd >> 16, 0x20u) << std::hex << leftEnd;  // blue, hardly any red
        EXPECT_GT(leftEnd & 0xFF, 0xF0u) << std::hex << leftEnd;
        EXPECT_GT(rightEnd >> 16, 0xF0u) << std::hex << rightEnd;  // red
        EXPECT_LT(rightEnd & 0xFF, 0x20u) << std::hex << rightEnd;
        EXPECT_EQ(Pixel(bar.left, bar.top + 5), 0x000000u);
        EXPECT_EQ(legend.axis().font()->pointSize, 8.0f) << "the numbers' own 8-point font";
    }
    {
        // Numbers a step of 0.1 apart would run together on the narrow bar
        // ("0.00.10.2..."): the step widens until they fit with room between.
        ContourLegendLayer narrow(&scale);
        const double span = scale.Stops().back().value - scale.Stops().front().value;
        // The scale spans 2, so the step is 0.1. On a bar no wider than the 100-pixel legend, such
        // ticks are at most 5 pixels apart.
        scale.step = span / 20;
        Render(narrow, 300, 100);
        EXPECT_GT(narrow.tickStep(), span / 20);
        // Turns the chosen step back into pixels: neighbouring numbers must be at least 18 pixels
        // apart.
        EXPECT_GE(narrow.tickStep() / span * narrow.barRect().Width(), 18.0);
        scale.step = 0.5;
        Render(narrow, 1000, 100);
        EXPECT_EQ(narrow.tickStep(), 0.5) << "a step that fits stays";
    }
    ContourLegendLayer legend(&scale);
    legend.SetCorner(4);
    Render(legend, 300, 100);
    const ui::Rect last = legend.rect();
    // The same 4-pixel margin as before, now measured from the right edge of a plot 300 wide.
    EXPECT_EQ(last.right, 296);
    EXPECT_TRUE(legend.Contains(last.left, last.top));
    // The right edge is exclusive, so a point exactly on it is outside.
    EXPECT_FALSE(legend.Contains(last.right, last.bottom - 1));
    legend.SetCorner(0);
    Render(legend, 300, 100);
    // Pixel x 250 lies within 196 to 296, the columns the legend occupied in corner 4, and a new
    // bitmap shows nothing drawn there.
    EXPECT_EQ(Pixel(250, 80), 0x00FF00u) << "corner 0 draws nothing";
    EXPECT_TRUE(legend.Contains(last.left + 1, last.top + 1)) << "the rectangle of the last draw";

    // Fewer than two stops: background and frame, no bar.
    ColorScale one;
    one.AddStop(0, 255, 0, 0);
    ContourLegendLayer bare(&one);
    Render(bare, 300, 100);
    EXPECT_EQ(bare.barRect().Width(), 0);
    // The pixel is inside the legend's rectangle, so white is its background; the bitmap itself is
    // green.
    EXPECT_EQ(Pixel(50, 30), 0xFFFFFFu);
}

TEST(HandlerRoutinesTest, DisplayRangeConvertsTheStepByTheScaleOnly) {
    ParameterEntry entry;
    entry.rawScale = 1;
    entry.englishFactor = 1.8;
    entry.englishOffset = 32;
    entry.minimum = 0;
    entry.maximum = 10;
    entry.step = 2;
    const DisplayRange english = GetDisplayRange(entry, kUnitsEnglish);
    // 0 and 10 convert with factor and offset to 32 and 50, while the step 2 takes the factor
    // alone and becomes 3.6.
    EXPECT_DOUBLE_EQ(english.minimum, 32);
    EXPECT_DOUBLE_EQ(english.maximum, 50);
    EXPECT_DOUBLE_EQ(english.step, 3.6) << "a step is a difference: no offset";
    const DisplayRange metric = GetDisplayRange(entry, kUnitsMetric);
    EXPECT_DOUBLE_EQ(metric.minimum, 0);
    EXPECT_DOUBLE_EQ(metric.maximum, 10);
    EXPECT_DOUBLE_EQ(metric.step, 2);
}

TEST(HandlerRoutinesTest, FormatNumberFollowsTheUsersNumberFormat) {
    Localizer english;
    ParameterCatalog catalog(english, 0);
    EXPECT_EQ(FormatNumber(catalog, 2, 3.14159), u"3.14");
    // The number is rounded, not cut: truncating -2.6 would give -2.
    EXPECT_EQ(FormatNumber(catalog, 0, -2.6), u"-3");
    Localizer german;
    ParameterCatalog germanCatalog(german, 6);
    EXPECT_EQ(FormatNumber(germanCatalog, 2, 3.14159), u"3,14");
}

TEST(HandlerRoutinesTest, CellStatisticsCountOnlyValidValues) {
    // The 100 is flagged and left out of every figure: the sum is 1 + 5 - 2 = 4 and the squares
    // add up to 1 + 25 + 4 = 30.
    const CellStatistics s = ComputeCellStatistics({1, 5, -2, 100}, {0, 0, 0, 1});
    EXPECT_EQ(s.count, 3);
    EXPECT_EQ(s.minimum, -2);
    EXPECT_EQ(s.maximum, 5);
    EXPECT_EQ(s.sum, 4);
    EXPECT_EQ(s.sumOfSquares, 30);
    const CellStatistics none = ComputeCellStatistics({3, 4}, {1, 1});
    EXPECT_EQ(none.count, 0);
    // Without a valid value both limits keep their starting values, with the minimum above the
    // maximum, so the count has to be checked before they are used.
    EXPECT_EQ(none.minimum, 99999999.9);
    EXPECT_EQ(none.maximum, -99999999.9);
}

TEST(LegendEntryKindsTest, TitleAndOneComponentEntriesAndHiddenEntries) {
    LegendLayer legend(nullptr, nullptr);
    LegendItem title{10001, u"Velocity", u"", 1, 1, kLegendTitle, {{0, 0}, {0, 1}}};
    LegendItem one{10001, u"East", u"", 1, 1, kLegendOneComponent, {{0, 3}}};
    LegendItem thresholds{
        10001, u"Speed", u" m/s", 1, 1, kLegendThresholds, {{0, 0}, {1, 1}, {2, 3}}};
    EXPECT_FALSE(legend.IsOneSymbolItem(title));
    EXPECT_TRUE(legend.EntryTexts(title).empty()) << "a title is a name line alone";
    EXPECT_TRUE(legend.IsOneSymbolItem(one));
    EXPECT_TRUE(legend.EntryTexts(one).empty()) << "its symbol sits on its name line";
    EXPECT_EQ(legend.EntryTexts(thresholds).size(), 3u);
    // The switch acts on later EntryTexts calls: the same item that just gave three texts now
    // gives none.
    legend.SetShowEntries(false);
    EXPECT_TRUE(legend.EntryTexts(thresholds).empty());
}

TEST(LineLayerProfileModeTest, ThreeSeriesAreThreeLinesNotALimitPair) {
    // Level 50 is the middle of the y range and falls on pixel row 50, the row sampled below.
    AxisRange x{0, 100, 10, 0}, y{100, 0, 10, 0};
    for (bool profile : {false, true}) {
        LineLayer layer;
        layer.SetProfileMode(profile);
        for (double level : {20.0, 50.0, 80.0}) {
            // Only the middle of the three series is dashed, so its row shows whether the dash
            // style was honoured or overridden by profile mode.
            auto s = std::make_unique<LineSeries>(
                0xFF0000FF, 1.0f, false, level == 50.0 ? LineSeries::kDashed : LineSeries::kSolid);
            s->points = {{10, level}, {50, level}, {90, level}};
            layer.Add(std::move(s));
        }
        ui::Bitmap bitmap(100, 100, ui::Color(0xFFFFFFFFu));
        {
            // The inner scope ends the drawing object's life before the pixels are read back.
            ui::Graphics g(bitmap);
            layer.SetRanges(&x, &y);
            layer.Draw(g, 0, 0, 100, 100, 0);
        }
        // The middle series is solid in profile mode, a 10-on 10-off pattern otherwise.
        int blue = 0;
        // Samples 80 pixels. A solid line may lose two at its ends, hence 78, while equal dashes
        // and gaps colour about 40, well under 60.
        for (int px = 10; px < 90; ++px)
            blue += (bitmap.GetPixel(px, 50).argb & 0xFFFFFF) == 0x0000FF;
        if (profile) {
            EXPECT_GE(blue, 78);
        } else {
            EXPECT_LT(blue, 60);
        }
    }
}

}  // namespace
}  // namespace tessaro
