// The legend, track legend and north arrow layers: entry texts, sizes that follow the
// measured texts, corners, the scale bar of the track legend, and the series colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "plot/legend_layer.h"
#include "plot/track_legend_layer.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;
using Texts = std::vector<std::string>;

LegendItem Item(int32_t id, int32_t kind, std::vector<double> values,
                std::u16string unit = u"m/s") {
    LegendItem item;
    item.id = id;
    item.caption = u"Quantity";
    item.unit = std::move(unit);
    item.kind = kind;
    int32_t code = 0;
    for (double v : values) item.stops.push_back({v, code++});
    return item;
}

TEST(LegendLayer, EntryTextsFollowTheItemKind) {
    LegendLayer layer(nullptr, nullptr);
    EXPECT_EQ(layer.EntryTexts(Item(10059, kLegendThresholds, {0, 1, 2, 3})),
              (Texts{"< 1.0m/s", "1.0 <> 2.0m/s", "2.0 <> 3.0m/s", "> 3.0m/s"}));
    EXPECT_EQ(layer.EntryTexts(Item(10059, kLegendPerComponent, {0, 0, 0})),
              (Texts{" 1", " 2", " 3"}));

    // Pitch, roll and magnetic error show only their name line with a symbol.
    for (int32_t id : {10002, 10003, 10192}) {
        const LegendItem item = Item(id, kLegendThresholds, {0, 5, 10});
        EXPECT_TRUE(layer.IsOneSymbolItem(item)) << id;
        EXPECT_TRUE(layer.EntryTexts(item).empty()) << id;
    }

    // Cut to the maximum, the last entry shown is labelled as the last one.
    layer.SetMaximumEntries(2);
    EXPECT_EQ(layer.EntryTexts(Item(10059, kLegendThresholds, {0, 1, 2, 3, 4}, u"")),
              (Texts{"< 1.0", "> 1.0"}));
    layer.Clear();
    EXPECT_EQ(layer.maximumEntries(), LegendLayer::kAllEntries);

    // A single stop has no second value to read: it is shown as the last entry.
    EXPECT_EQ(layer.EntryTexts(Item(10059, kLegendThresholds, {0.5}, u"")), (Texts{"> 0.5"}));
}

TEST(LegendLayer, BottomTrackEntriesAreTheVelocityComponentNames) {
    Localizer localizer;
    localizer.SetLanguage(0);
    ParameterCatalog catalog(localizer, 0);
    LegendLayer layer(&catalog, nullptr);  // no session: beam coordinates
    EXPECT_EQ(layer.EntryTexts(Item(10101, kLegendPerComponent, {0, 0, 0, 0})),
              (Texts{"1", "2", "3", "4"}));
}

// A legend drawn into a 300 x 200 picture whose plot rectangle is all of it.
class LegendPicture : public ::testing::Test {
protected:
    ui::Bitmap Draw(IGraphicsLayer& layer) {
        ui::Bitmap picture(300, 200, ui::Color(0xFFC0C0C0));
        ui::Graphics g(picture);
        layer.Draw(g, 0, 0, 300, 200, 0);
        return picture;
    }
    int TextWidth(const std::string& text) {
        ui::Bitmap scratch(10, 10);
        ui::Graphics g(scratch);
        return int(g.MeasureString(text, font_).width);
    }
    const ui::Font font_{"Liberation Sans", 10, ui::kFontRegular, true};
};

TEST_F(LegendPicture, SizeFollowsTheWidestTextAndTheLinesOfEachItem) {
    LegendLayer layer(nullptr, nullptr);
    layer.SetFont(&font_);
    LegendItem speed = Item(10059, kLegendThresholds, {0, 1, 2, 3});
    speed.caption = u"A rather long caption";
    LegendItem roll = Item(10003, kLegendThresholds, {0});
    roll.caption = u"Roll";
    layer.Add(&speed);
    layer.Add(&roll);
    const ui::Bitmap picture = Draw(layer);
    const int widest =
        std::max(TextWidth("A rather long caption"), TextWidth("1.0 <> 2.0m/s") + 10);
    // Spacing 2: the box is 3 spacings wider than its widest line, two name lines and
    // four entries of 12 pixels each high, 4 pixels inside the top left corner.
    EXPECT_EQ(layer.rect(), (ui::Rect{4, 4, 4 + widest + 6, 4 + 4 + 6 * 12}));
    EXPECT_EQ(picture.GetPixel(4, 20), ui::Color(0xFF000000)) << "framed";
    EXPECT_EQ(picture.GetPixel(7, 30), ui::Color(0xFFFFFFFF)) << "filled with the background";
    // The first entry's symbol: a horizontal line (style 1) in colour code 0 (blue).
    EXPECT_EQ(picture.GetPixel(12, 4 + 2 + 12 + 6), ui::Color(0xFF0000FF));
    EXPECT_TRUE(layer.Contains(5, 5));
    EXPECT_FALSE(layer.Contains(layer.rect().right, 5));
}

TEST_F(LegendPicture, CornersPlaceTheBoxAndCornerNoneHidesItButKeepsItsRectangle) {
    LegendLayer layer(nullptr, nullptr);
    LegendItem item = Item(10059, kLegendPerComponent, {0, 0});
    layer.Add(&item);
    for (int32_t corner :
         {kCornerTopLeft, kCornerTopRight, kCornerBottomLeft, kCornerBottomRight}) {
        layer.SetCorner(corner);
        Draw(layer);
        const ui::Rect r = layer.rect();
        const bool right = corner == kCornerTopRight || corner == kCornerBottomRight;
        const bool bottom = corner >= kCornerBottomLeft;
        EXPECT_EQ(right ? r.right : r.left, right ? 296 : 4) << corner;
        EXPECT_EQ(bottom ? r.bottom : r.top, bottom ? 196 : 4) << corner;
    }
    const ui::Rect last = layer.rect();
    layer.SetCorner(kCornerNone);
    const ui::Bitmap picture = Draw(layer);
    EXPECT_EQ(picture.GetPixel(last.left + 1, last.top + 1), ui::Color(0xFFC0C0C0))
        << "nothing drawn";
    EXPECT_EQ(layer.rect(), last);
    EXPECT_TRUE(layer.Contains(last.left, last.top));
}

TEST(TrackLegend, ScaleValueIsANiceStepOfSeventyPercentOfTheWidestName) {
    EXPECT_DOUBLE_EQ(TrackScaleValue(100, 40), 1);  // 1.75 in one part
    EXPECT_DOUBLE_EQ(TrackScaleValue(300, 40), 5);  // 5.25
    EXPECT_DOUBLE_EQ(TrackScaleValue(100, 0), 0) << "no arrow scale, no bar";
}

TEST_F(LegendPicture, TrackLegendDrawsAScaleBarOfTheScaleValueInArrowPixels) {
    TrackLegendLayer layer;
    layer.SetFont(&font_);
    AxisRange x{0, 150, 10, 0}, y{100, 0, 10, 0};
    layer.SetRanges(&x, &y);
    layer.arrowScale = 20;  // 2 pixels per unit of x: 40 pixels per unit of velocity
    layer.velocityUnits = "m/s";
    layer.distanceUnits = "m";
    layer.AddEntry({"GPS-GGA ENU", 0xFF008000, 0xFF00C000});
    const ui::Bitmap picture = Draw(layer);
    EXPECT_DOUBLE_EQ(layer.scaleValue(), TrackScaleValue(TextWidth("GPS-GGA ENU"), 40));
    EXPECT_EQ(layer.scaleBarPixels(), int(layer.scaleValue() * 40));
    EXPECT_EQ(layer.rect().right, 296) << "top right by default";
    EXPECT_TRUE(layer.overlay());
    EXPECT_FALSE(layer.Contains(layer.rect().left + 1, layer.rect().top + 1));

    // The bar: its top-left quarter black, its top-right quarter white inside the frame.
    const int x0 =
        layer.rect().left + 4 + TextWidth(LocalTickLabel(layer.scaleValue(), 0, {}) + " m/s");
    const int yBar = layer.rect().top + 2 + 12 + 2;
    const int w = layer.scaleBarPixels();
    EXPECT_EQ(picture.GetPixel(x0 + w / 4, yBar + 2), ui::Color(0xFF000000));
    EXPECT_EQ(picture.GetPixel(x0 + 3 * w / 4, yBar + 2), ui::Color(0xFFFFFFFF));
    EXPECT_EQ(picture.GetPixel(x0 + 3 * w / 4, yBar + 6), ui::Color(0xFF000000));

    // Without usable ranges neither overlay draws.
    AxisRange flat{1, 1, 1, 0};
    layer.SetRanges(&flat, &y);
    NorthArrowLayer arrow;
    arrow.SetRanges(&flat, &y);
    const ui::Bitmap empty = Draw(layer);
    ui::Bitmap none(300, 200, ui::Color(0xFFC0C0C0));
    {
        ui::Graphics g(none);
        arrow.Draw(g, 0, 0, 300, 200, 0);
    }
    EXPECT_EQ(empty.GetPixel(layer.rect().left + 1, layer.rect().top + 1), ui::Color(0xFFC0C0C0));
    EXPECT_EQ(none.GetPixel(14, 14), ui::Color(0xFFC0C0C0));
}

TEST(SeriesColors, CodesGiveTheFixedColourReferences) {
    const uint32_t expected[] = {0xFF0000, 0x0000FF, 0x800000, 0x008000, 0x00A5FF,
                                 0x00FFFF, 0,        0xC80050, 0xFFFF00};
    for (int32_t code = 0; code < 9; ++code)
        EXPECT_EQ(GetSeriesColor(code), expected[code]) << code;
    EXPECT_EQ(GetSeriesColor(9), 0u);
    EXPECT_EQ(GetSeriesColor(-1), 0u);
}

}  // namespace
}  // namespace tessaro
