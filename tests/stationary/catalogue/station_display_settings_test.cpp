// The stationary display settings store: the built-in legends and column sets, what an
// empty "UiAdapter" node loads, the load rules of stored values (kept precisions and
// stops, repeated tracks, stored and preset lists, values of the wrong type) and saving.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/collection_data.h"
#include "base/localizer.h"
#include "base/memory_stream.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "tests/support/log_capture.h"
#include "tests/support/settings_tree.h"

namespace tessaro {
namespace {

using VexLib::CollectionRef;
using VexLib::Variant;

// Loads settings trees into a StationParameterCatalog and checks both sides of the result: the
// catalogue's fields and what loading wrote back into the tree. One test reads the built-in values
// before any load, one starts from an empty node, one from a node with deliberately odd values,
// and the last saves, turns the tree into bytes and loads it into a second catalogue. The
// CollectionRef handles taken while building a tree stay in use after the load, so the tests can
// see how their nodes were changed. The string module is declared before the catalogue because
// members are built in that order.
class StationDisplaySettingsTest : public ::testing::Test {
protected:
    test::ProgramStrings strings{StationaryStringModule()};
    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};
};

TEST_F(StationDisplaySettingsTest, TheBuiltInLegendsAndSummaryColumns) {
    ASSERT_EQ(catalog.LegendItems().size(), size_t(kStationParameterEntryCount));
    struct Case {
        int32_t id;
        int32_t precision, drawStyle, kind;
        // Pairs of value and colour. In this table the plain legends hold only kLegendLowest
        // stops, the threshold legends start with one and then rise, and the per-component legend
        // has a 0.0 stop for each of its four components.
        std::vector<LegendStop> stops;
    } cases[] = {
        {10002, 1, 1, kLegendPlain, {{kLegendLowest, 4}, {kLegendLowest, 4}, {kLegendLowest, 4}}},
        {10003, 1, 1, kLegendPlain, {{kLegendLowest, 6}, {kLegendLowest, 6}, {kLegendLowest, 6}}},
        {10100, 1, 1, kLegendPlain, {{kLegendLowest, 3}}},
        {10035, 0, 1, kLegendPlain, {{kLegendLowest, 0}}},
        {10054, 1, 1, kLegendThresholds, {{kLegendLowest, 3}, {5.0, 4}, {10.0, 1}}},
        {10129, 1, 0, kLegendThresholds, {{kLegendLowest, 3}, {5.0, 4}, {10.0, 1}}},
        {10064, 1, 0, kLegendThresholds, {{kLegendLowest, 3}, {1.0, 4}, {2.0, 1}}},
        {10063, 1, 2, kLegendPlain, {{kLegendLowest, 2}}},
        {10081, 1, 2, kLegendPlain, {{kLegendLowest, 1}}},
        {10141, 1, 1, kLegendPlain, {{kLegendLowest, 4}}},
        {10119, 1, 1, kLegendPlain, {{kLegendLowest, 3}}},
        {10120, 1, 1, kLegendPlain, {{kLegendLowest, 6}}},
        {10139, 1, 1, kLegendPlain, {{kLegendLowest, 7}}},
        // Four components by rule, whatever the entry says.
        {10001, 1, 1, kLegendPerComponent, {{0.0, 1}, {0.0, 0}, {0.0, 3}, {0.0, 4}}},
        {10163, 1, 1, kLegendPlain, {{kLegendLowest, 0}}},  // one component
    };
    for (const Case& c : cases) {
        const LegendItem* item = catalog.FindLegendItem(c.id);
        // Fatal, because the item is dereferenced on the following lines.
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_EQ(item->precision, c.precision) << c.id;
        EXPECT_EQ(item->drawStyle, c.drawStyle) << c.id;
        EXPECT_EQ(item->kind, c.kind) << c.id;
        // Also fatal: the loop below indexes the item's stops by the expected count.
        ASSERT_EQ(item->stops.size(), c.stops.size()) << c.id;
        for (size_t s = 0; s < c.stops.size(); ++s) {
            EXPECT_EQ(item->stops[s].value, c.stops[s].value) << c.id << " stop " << s;
            EXPECT_EQ(item->stops[s].colour, c.stops[s].colour) << c.id << " stop " << s;
        }
    }
    EXPECT_FALSE(catalog.FindLegendItem(10001)->caption.empty());
    EXPECT_EQ(catalog.SummaryColumns(0).size(), 17u);
    EXPECT_EQ(catalog.SummaryColumns(0).front().parameterId, 20001);
    EXPECT_EQ(test::ColumnIds(catalog.SummaryColumns(1)).back(), 10054);
    EXPECT_EQ(catalog.SummaryColumns(1).size(), 13u);
    EXPECT_TRUE(catalog.ColumnSets().empty()) << "nothing stored before the first load";
}

TEST_F(StationDisplaySettingsTest, AnEmptyNodeLoadsTheDefaultsAndThenHoldsThem) {
    // These three are moved away from their defaults first, so the checks after loading show that
    // an empty node resets them and does not merely leave them alone.
    catalog.unitSystem = kUnitsEnglish;
    catalog.averagingTime = 7;
    catalog.latLonFormat = 1;
    CollectionRef node;
    // The node starts with nothing in it and is filled by the load itself; the checks at the end
    // of the test read the defaults back out of it.
    EXPECT_EQ(catalog.LoadSettings(node), 1);
    EXPECT_EQ(catalog.unitSystem, kUnitsMetric);
    EXPECT_EQ(catalog.transducerDepth, 0u);
    EXPECT_EQ(catalog.averagingTime, 40);
    EXPECT_EQ(catalog.dischargeMethod, 0);
    EXPECT_EQ(catalog.latLonFormat, 0);
    const DisplaySettings& ds = catalog.GetDisplaySettings();
    EXPECT_EQ(ds.showQcWindow, 0);
    EXPECT_EQ(ds.xAxisParameter, 10163);
    ASSERT_EQ(ds.tracks.Count(), 1u);
    EXPECT_TRUE(ds.tracks.Contains(2, 0));
    const auto& sets = catalog.ColumnSets();
    ASSERT_EQ(sets.size(), 4u);
    // Before the first load there are no sets at all; now there are four, of which the first is
    // present but empty.
    EXPECT_TRUE(sets[0].empty());
    EXPECT_EQ(sets[1].size(), 25u);
    EXPECT_EQ(sets[2].size(), 16u);
    EXPECT_EQ(sets[2][0], (ParameterColumn{10089, kColumnFormatCheckBox, 0}));
    ASSERT_EQ(sets[3].size(), 20u);
    EXPECT_EQ(sets[3][1], (ParameterColumn{20030, kColumnFormatIcon, 0}));
    EXPECT_EQ(sets[3][7], (ParameterColumn{10045, kColumnFormatText, 0}));

    // A value that was not written would come back as the empty Variant given as the default and
    // fail the comparison. The metric system is stored as 1, not 0.
    EXPECT_EQ(node.PeekValue("UnitSystem", Variant()), Variant::UI1(1));
    EXPECT_EQ(node.PeekValue("TransducerDepth", Variant()), Variant::UInt(0));
    EXPECT_EQ(node.PeekValue("AveragingTime", Variant()), Variant::Int(40));
    EXPECT_EQ(node.PeekValue("DischargeMethod", Variant()), Variant::Int(0));
    EXPECT_EQ(node.PeekValue("LatLonUnitSystem", Variant()), Variant::UI1(0));
    // FindNode can answer a null node, which is what the IsNull checks on the children below rely
    // on.
    CollectionRef display = node.FindNode("DisplaySettings");
    EXPECT_EQ(display.PeekValue("ShowQCWindow", Variant()), Variant::Int(0));
    EXPECT_EQ(display.PeekValue("XAxisParameter", Variant()), Variant::UInt(10163));
    EXPECT_EQ(display.PeekValue("TrackDisplayMode", Variant()), Variant::UInt(0));
    for (const char* child : {"LegendItems", "Tracks", "TabWindows", "Lists"})
        EXPECT_FALSE(display.FindNode(child).IsNull()) << child;
}

TEST_F(StationDisplaySettingsTest, StoredValuesAreReadWithTheirRules) {
    CollectionRef node;
    node.SetValue("AveragingTime", Variant::Text("long"));  // no number: the default
    node.SetValue("TransducerDepth", Variant::I4(-3));      // does not fit: the default
    node.SetValue("DischargeMethod", Variant::Text("1"));   // a number as text converts
    CollectionRef parameters = node.GetNode("Parameters");
    // Both ids get a stored precision of 4, but only 10048 takes it; 10053 still has 3 after the
    // load.
    parameters.GetNode("10053").SetValue("Precision", Variant::I4(4));  // keeps its own
    parameters.GetNode("10048").SetValue("Precision", Variant::I4(4));
    parameters.GetNode("10048").SetValue("Maximum", Variant::Text("high"));
    CollectionRef display = node.GetNode("DisplaySettings");
    CollectionRef legends = display.GetNode("LegendItems");
    CollectionRef pitch = legends.GetNode("10002");
    // These two stops differ from the three built-in ones in number and colour, so it shows
    // whether 10002 takes them: it does not, and keeps three stops with colour 4.
    pitch.GetNode("0").SetValue("Color", Variant::I4(1));
    pitch.GetNode("1").SetValue("Color", Variant::I4(2));
    CollectionRef measured = legends.GetNode("10054");
    measured.SetValue("DrawStyle", Variant::I4(0));  // no stop children: the stops stay
    CollectionRef speed = legends.GetNode("10059");
    // One stored stop is enough for 10059: it ends with a single stop of value 1.5 and the default
    // colour 6.
    speed.GetNode("0").SetValue("Value", Variant::R8(1.5));  // "Color" missing: 6
    CollectionRef tracks = display.GetNode("Tracks");
    // Each pass adds one more child with the same pair, so the node holds two equal tracks before
    // the load.
    for (int i = 0; i < 2; ++i) {
        CollectionRef t = tracks.GetNode("");
        t.SetValue("Coordinates", Variant::I4(2));
        t.SetValue("Reference", Variant::I4(0));
    }
    CollectionRef lists = display.GetNode("Lists");
    // No format is stored for this column, so it is expected to load with format 0. The second
    // list below stores one.
    lists.GetNode("").GetNode("").SetValue("ParameterId", Variant::I4(10004));
    CollectionRef column = lists.GetNode("").GetNode("");
    column.SetValue("ParameterId", Variant::I4(10005));
    column.SetValue("ParameterFormat", Variant::I4(kColumnFormatCheckBox));

    // Has to exist before LoadSettings runs, since the messages checked below are written during
    // the load.
    LogCapture log;
    catalog.LoadSettings(node);
    EXPECT_EQ(catalog.averagingTime, 40);
    EXPECT_EQ(catalog.transducerDepth, 0u);
    EXPECT_EQ(catalog.dischargeMethod, 1);
    EXPECT_EQ(catalog.FindEntry(10053)->precision, 3);
    EXPECT_EQ(catalog.FindEntry(10048)->precision, 4);
    // The text "high" is no number, so the maximum keeps its built-in 10.0 and the failed read is
    // logged under the value's name.
    EXPECT_EQ(catalog.FindEntry(10048)->maximum, 10.0);
    EXPECT_TRUE(log.Has("settings", "AveragingTime"));
    EXPECT_TRUE(log.Has("settings", "Maximum"));

    const LegendItem* p = catalog.FindLegendItem(10002);
    ASSERT_EQ(p->stops.size(), 3u);
    EXPECT_EQ(p->stops[0].colour, 4);
    // Only "Color" was stored in this stop. The load went through it although 10002 keeps its own
    // stops, and left the default 0.0 in the tree as "Value".
    EXPECT_EQ(pitch.FindNode("1").PeekValue("Value", Variant()), Variant::R8(0.0))
        << "the stored stops are read all the same";
    EXPECT_EQ(catalog.FindLegendItem(10054)->drawStyle, 0);
    EXPECT_EQ(catalog.FindLegendItem(10054)->stops.size(), 3u);
    ASSERT_EQ(catalog.FindLegendItem(10059)->stops.size(), 1u);
    EXPECT_EQ(catalog.FindLegendItem(10059)->stops[0].value, 1.5);
    EXPECT_EQ(catalog.FindLegendItem(10059)->stops[0].colour, 6);

    // The pair is held once in the catalogue, and the tree is brought into line with it, so the
    // next load meets no repetition.
    ASSERT_EQ(catalog.GetDisplaySettings().tracks.Count(), 1u);
    EXPECT_EQ(tracks.Count(), 1) << "the repeated track is removed from the node";

    const auto& sets = catalog.ColumnSets();
    ASSERT_EQ(sets.size(), 4u);
    // Stored lists take the places of the first two sets by position; the places without a stored
    // list are filled from the presets.
    EXPECT_EQ(sets[0], (ParameterColumnList{{10004, 0, 0}}));
    EXPECT_EQ(sets[1], (ParameterColumnList{{10005, kColumnFormatCheckBox, 0}}));
    EXPECT_EQ(sets[2].size(), 16u);  // presets
    EXPECT_EQ(sets[3].size(), 20u);
}

TEST_F(StationDisplaySettingsTest, WhatWasArrangedSurvivesSavingAndLoading) {
    CollectionRef node;
    // Needed before the edits below: the column sets are empty until the first load, and the test
    // appends to set 2.
    catalog.LoadSettings(node);
    catalog.unitSystem = kUnitsEnglish;
    catalog.transducerDepth = 1500;
    catalog.averagingTime = 60;
    catalog.dischargeMethod = 1;
    catalog.FindEntry(10059)->precision = 3;
    catalog.FindEntry(10059)->maximum = 2.5;
    DisplaySettings& ds = catalog.GetDisplaySettings();
    ds.showQcWindow = 1;
    ds.xAxisParameter = 10180;
    // The default track (2, 0) is already there from the load, so this makes two, the count
    // expected after reloading.
    ds.tracks.Add(2, 1);
    // Asking for the layout is enough to create it: the reloaded catalogue has one tab window, and
    // the fifth argument, 10084, comes back as the graph's zAxis.
    ds.GetTabWindowLayout(1792).GetGraphLayout(1872, 10163, 10059, 10000, 10084, 0);
    catalog.ColumnSets()[2].push_back({10143, 0, 0});
    // A legend that loses stops after a save: the stale stop children must not come back.
    catalog.FindLegendItem(10054)->stops = {{kLegendLowest, 2}, {3.5, 7}};
    // This save writes two stop children for 10054. The next one has a single stop to write, so it
    // must also remove the second child.
    ASSERT_EQ(catalog.SaveSettings(node), 1);
    catalog.FindLegendItem(10054)->stops = {{kLegendLowest, 5}};

    ASSERT_EQ(catalog.SaveSettings(node), 1);
    // Taken after the second save, when the tree no longer depends on the two-stop legend. The
    // bytes serve as reference for the repeated save and for the second catalogue.
    const std::string first = test::TreeBytes(node);
    ASSERT_EQ(catalog.SaveSettings(node), 1);
    EXPECT_EQ(test::TreeBytes(node), first) << "saving twice gives the same tree";

    Localizer otherLocalizer;
    // A separate catalogue read from bytes shares neither fields nor nodes with the first, so
    // whatever it holds must have come through the saved form.
    StationParameterCatalog other{otherLocalizer, 0};
    MemoryFileStream file(first);
    CollectionRef stored;
    ASSERT_TRUE(stored.ReadNode(&file));
    other.LoadSettings(stored);
    EXPECT_EQ(other.unitSystem, kUnitsEnglish);
    EXPECT_EQ(other.transducerDepth, 1500u);
    EXPECT_EQ(other.averagingTime, 60);
    EXPECT_EQ(other.dischargeMethod, 1);
    EXPECT_EQ(other.FindEntry(10059)->precision, 3);
    EXPECT_EQ(other.FindEntry(10059)->maximum, 2.5);
    EXPECT_EQ(other.GetDisplaySettings().showQcWindow, 1);
    EXPECT_EQ(other.GetDisplaySettings().xAxisParameter, 10180);
    EXPECT_EQ(other.GetDisplaySettings().tracks.Count(), 2u);
    ASSERT_EQ(other.GetDisplaySettings().tabWindows.size(), 1u);
    EXPECT_EQ(other.GetDisplaySettings().tabWindows[0].graphs.at(0).zAxis, 10084);
    EXPECT_EQ(other.ColumnSets(), catalog.ColumnSets());
    // Two stops here would mean that the second child of the earlier save was still in the tree.
    ASSERT_EQ(other.FindLegendItem(10054)->stops.size(), 1u);
    EXPECT_EQ(other.FindLegendItem(10054)->stops[0].colour, 5);

    // The catalogue loaded from the file saves the same tree.
    CollectionRef resaved;
    // The reference bytes came from a node that had been saved into before, so this new node is
    // also saved into twice before the comparison.
    other.SaveSettings(resaved);
    other.SaveSettings(resaved);
    EXPECT_EQ(test::TreeBytes(resaved), first);
}

}  // namespace
}  // namespace tessaro
