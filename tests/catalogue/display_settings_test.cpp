// Display settings of the parameter catalogue: the defaults an empty "UiAdapter" node
// gives, loading stored values (and values of the wrong type), saving, and the records
// of tracks, tab layouts, legends and column lists.
#include <gtest/gtest.h>

#include <vector>

#include "base/collection_data.h"
#include "base/localizer.h"
#include "base/memory_stream.h"
#include "catalogue/parameter_catalog.h"
#include "tests/support/settings_tree.h"

namespace tessaro {
namespace {

using VexLib::CollectionRef;
using VexLib::Variant;

// GoogleTest builds a new fixture for each TEST_F, so edits to the catalogue in one test don't
// reach the next.
class DisplaySettingsTest : public ::testing::Test {
protected:
    // Must stay declared before the catalogue: members are built in declaration order, and the
    // catalogue's initializer takes this object.
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
};

TEST_F(DisplaySettingsTest, AnEmptyNodeLoadsTheDefaultsAndThenHoldsThem) {
    // Both values start away from the defaults, so the checks after the load prove that an empty
    // node resets them instead of leaving them alone.
    catalog.unitSystem = kUnitsEnglish;
    catalog.latLonFormat = 1;
    CollectionRef node;
    ASSERT_TRUE(catalog.LoadSettings(node));
    EXPECT_EQ(catalog.unitSystem, kUnitsMetric);
    EXPECT_EQ(catalog.latLonFormat, 0);
    EXPECT_EQ(catalog.automaticMatlabExport, 1);
    EXPECT_EQ(catalog.fasterBaudRate, 1);
    const DisplaySettings& ds = catalog.GetDisplaySettings();
    EXPECT_EQ(ds.showQcWindow, 1);
    EXPECT_EQ(ds.xAxisParameter, 10056);
    EXPECT_EQ(ds.trackDisplayMode, 0);
    // A fatal check, because the next lines index entry 0. The one default track is the pair (2,
    // 2); other tests build on it being there.
    ASSERT_EQ(ds.tracks.Count(), 1u);
    EXPECT_EQ(ds.tracks.Entries()[0].coordinates, 2);
    EXPECT_EQ(ds.tracks.Entries()[0].reference, 2);
    EXPECT_TRUE(ds.tabWindows.empty());

    const auto& lists = catalog.ParameterLists();
    ASSERT_EQ(lists.size(), 5u);
    EXPECT_EQ(lists[0].size(), 23u);
    EXPECT_EQ(lists[0], lists[2]);
    EXPECT_EQ(test::ColumnIds(lists[1]).front(), 10086);
    EXPECT_EQ(lists[1].size(), 16u);
    // The vector comparison covers the order of the columns as well as their ids.
    EXPECT_EQ(test::ColumnIds(lists[3]),
              (std::vector<int32_t>{10089, 10086, 10035, 10006, 10107, 10163, 10059, 10061, 10132,
                                    10053, 10129}));
    EXPECT_EQ(lists[3][0].format, 4);
    EXPECT_EQ(lists[3][5].format, 1);
    EXPECT_EQ(lists[4].size(), 23u);
    EXPECT_EQ(lists[4][1], (ParameterColumn{20030, 9, 0}));
    EXPECT_EQ(lists[4][7], (ParameterColumn{20011, 0, 0}));
    EXPECT_EQ(catalog.TransectColumns().size(), 19u);

    ASSERT_EQ(catalog.LegendItems().size(), 165u);
    const LegendItem* pitch = catalog.FindLegendItem(10002);
    ASSERT_EQ(pitch->stops.size(), 3u);
    EXPECT_EQ(pitch->stops[2].value, kLegendLowest);
    EXPECT_EQ(pitch->stops[2].colour, 4);
    const LegendItem* measured = catalog.FindLegendItem(10054);
    EXPECT_EQ(measured->kind, kLegendThresholds);
    EXPECT_EQ(measured->drawStyle, 0);
    ASSERT_EQ(measured->stops.size(), 3u);
    EXPECT_EQ(measured->stops[1].value, 5.0);
    const LegendItem* velocity = catalog.FindLegendItem(10001);
    EXPECT_EQ(velocity->kind, kLegendPerComponent);
    ASSERT_EQ(velocity->stops.size(), 4u);
    EXPECT_EQ(velocity->stops[3].colour, 4);
    EXPECT_EQ(velocity->caption, u"Velocity");
    EXPECT_EQ(velocity->unit, u"m/s");
    EXPECT_EQ(catalog.FindLegendItem(10143)->stops.size(), 9u);
    EXPECT_EQ(catalog.FindLegendItem(10035)->precision, 0);
    EXPECT_EQ(catalog.FindLegendItem(10056)->stops.size(), 1u);

    // The node now holds every value read, with its default.
    EXPECT_EQ(node.PeekValue("UnitSystem", Variant()), Variant::UI1(1));
    EXPECT_EQ(node.PeekValue("AutomaticMatlabExport", Variant()), Variant::UI1(1));
    CollectionRef display = node.FindNode("DisplaySettings");
    ASSERT_FALSE(display.IsNull());
    EXPECT_EQ(display.PeekValue("ShowQCWindow", Variant()), Variant::Int(1));
    EXPECT_EQ(display.PeekValue("XAxisParameter", Variant()), Variant::Int(10056));
    for (const char* child : {"LegendItems", "Tracks", "TabWindows", "Lists"})
        EXPECT_FALSE(display.FindNode(child).IsNull()) << child;
}

// Covers two properties: saving over an already filled node changes nothing, and a second
// catalogue that loads the node ends up with the edited values.
TEST_F(DisplaySettingsTest, SavingTwiceGivesTheSameTreeAndLoadingItRestoresTheSettings) {
    CollectionRef node;
    // Loading from the empty node first puts the defaults in place, so the edits below are made on
    // top of them; that is why the track added later is the second one.
    catalog.LoadSettings(node);
    catalog.unitSystem = kUnitsEnglish;
    catalog.FindEntry(10056)->precision = 4;
    // Only autoScale and maximum of this entry are edited. Its step is left alone and must come
    // back as 2.0, which shows that a save also writes the values nobody changed.
    catalog.FindEntry(10059)->autoScale = 0;
    catalog.FindEntry(10059)->maximum = 25.5;
    DisplaySettings& ds = catalog.GetDisplaySettings();
    ds.tracks.Add(2, 1);
    ds.xAxisParameter = 10035;
    ds.GetTabWindowLayout(1792).GetGraphLayout(1872, 10035, 10059, 10000, 10084, 0);
    catalog.ParameterLists()[1].push_back({10143, 0, 0});
    // Replaces the whole list of stops. Each pair is value, then colour, so {3.5, 7} is the stop
    // checked as stops[1] after the reload.
    catalog.FindLegendItem(10059)->stops = {{kLegendLowest, 2}, {3.5, 7}};

    ASSERT_TRUE(catalog.SaveSettings(node));
    // The bytes are copied out before the second save, since that save works on the same node.
    // Children appended instead of reused would make the two strings differ.
    const std::string first = test::TreeBytes(node);
    ASSERT_TRUE(catalog.SaveSettings(node));
    EXPECT_EQ(test::TreeBytes(node), first);

    Localizer otherLocalizer;
    ParameterCatalog other{otherLocalizer, 0};
    ASSERT_TRUE(other.LoadSettings(node));
    EXPECT_EQ(other.unitSystem, kUnitsEnglish);
    EXPECT_EQ(other.FindEntry(10056)->precision, 4);
    EXPECT_EQ(other.FindEntry(10059)->autoScale, 0);
    EXPECT_EQ(other.FindEntry(10059)->maximum, 25.5);
    EXPECT_EQ(other.FindEntry(10059)->step, 2.0);
    EXPECT_EQ(other.GetDisplaySettings().xAxisParameter, 10035);
    EXPECT_EQ(other.GetDisplaySettings().tracks.Count(), 2u);
    ASSERT_EQ(other.GetDisplaySettings().tabWindows.size(), 1u);
    // at(0) throws on an empty list, so a lost graph fails the test instead of reading past the
    // end.
    const GraphLayout& g = other.GetDisplaySettings().tabWindows[0].graphs.at(0);
    EXPECT_EQ(g.graphId, 1872);
    EXPECT_EQ(g.zAxis, 10084);
    EXPECT_EQ(g.legendPos, 4);
    EXPECT_EQ(other.ParameterLists()[1].back().parameterId, 10143);
    ASSERT_EQ(other.FindLegendItem(10059)->stops.size(), 2u);
    EXPECT_EQ(other.FindLegendItem(10059)->stops[1].value, 3.5);
    EXPECT_EQ(other.FindLegendItem(10059)->stops[1].colour, 7);

    // The reloaded catalogue and the first one are each saved twice into a node that starts empty.
    // Both trees thus have the same history, and any difference in their bytes comes from the
    // settings themselves.
    CollectionRef again;
    other.SaveSettings(again);
    other.SaveSettings(again);
    CollectionRef reference;  // the first catalogue into a fresh node, saved twice
    catalog.SaveSettings(reference);
    catalog.SaveSettings(reference);
    EXPECT_EQ(test::TreeBytes(again), test::TreeBytes(reference));
}

// Builds a partly filled tree by hand, loads it once and then checks, section by section, which
// stored values are taken, replaced by a default or ignored.
TEST_F(DisplaySettingsTest, StoredValuesAreReadWithTheirRules) {
    CollectionRef node;
    CollectionRef parameters = node.GetNode("Parameters");
    // A child that exists but lacks "Step" sets the step to 1.0, while an entry with no child at
    // all, such as 10057, keeps its built-in 2.0.
    parameters.GetNode("10056").SetValue("Precision", Variant::I4(5));  // no "Step"
    // A stored precision of 0 isn't taken: the entry stays at 3. Its step still becomes 1.0,
    // because the child is present without one.
    parameters.GetNode("10053").SetValue("Precision", Variant::I4(0));  // keeps its own
    parameters.GetNode("10011").SetValue("Precision", Variant::I4(7));  // no such entry
    parameters.GetNode("Speed").SetValue("Precision", Variant::I4(7));  // no number
    CollectionRef display = node.GetNode("DisplaySettings");
    CollectionRef tracks = display.GetNode("Tracks");
    // Both passes write the same pair (2, 1). The load keeps one track and removes the second
    // child from the tree, and the default (2, 2) isn't added to a list that has stored tracks.
    for (int i = 0; i < 2; ++i) {
        CollectionRef t = tracks.GetNode("");
        t.SetValue("Coordinates", Variant::I4(2));
        t.SetValue("Reference", Variant::I4(1));
    }
    // Lists are matched by position, so the order of the GetNode calls below decides which list
    // each child describes. Positions 0 and 3 get no columns and fall back to 23 and 11 default
    // ones.
    CollectionRef lists = display.GetNode("Lists");
    lists.GetNode("");  // list 0 without items
    CollectionRef samples = lists.GetNode("");
    CollectionRef column = samples.GetNode("");
    column.SetValue("ParameterId", Variant::I4(10004));
    CollectionRef third = lists.GetNode("");
    third.GetNode("").SetValue("ParameterId", Variant::I4(10005));
    lists.GetNode("");
    CollectionRef summary = lists.GetNode("");  // list 4: always the default
    summary.GetNode("").SetValue("ParameterId", Variant::I4(10004));
    CollectionRef legends = display.GetNode("LegendItems");
    // The stored colour 1 must have no effect: this legend keeps its three stops, with colour 4 in
    // the first.
    legends.GetNode("10002").GetNode("0").SetValue("Color", Variant::I4(1));
    CollectionRef speed = legends.GetNode("10058");
    speed.SetValue("DrawStyle", Variant::I4(2));
    // One stored stop replaces the legend's whole list, leaving a single stop. It has no "Color",
    // so the colour is read as 6.
    speed.GetNode("0").SetValue("Value", Variant::R8(1.5));

    catalog.LoadSettings(node);
    EXPECT_EQ(catalog.FindEntry(10056)->precision, 5);
    EXPECT_EQ(catalog.FindEntry(10056)->step, 1.0);  // not the built-in 2.0
    EXPECT_EQ(catalog.FindEntry(10053)->precision, 3);
    EXPECT_EQ(catalog.FindEntry(10053)->step, 1.0);
    EXPECT_EQ(catalog.FindEntry(10057)->step, 2.0);  // no child: untouched

    const TrackList& list = catalog.GetDisplaySettings().tracks;
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_TRUE(list.Contains(2, 1));
    EXPECT_EQ(tracks.Count(), 1);  // the repeated child is gone

    const auto& columns = catalog.ParameterLists();
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[0].size(), 23u);  // default
    EXPECT_EQ(columns[1], (ParameterColumnList{{10004, 0, 0}}));
    EXPECT_EQ(test::ColumnIds(columns[2]), (std::vector<int32_t>{10005}));
    EXPECT_EQ(columns[3].size(), 11u);  // default
    EXPECT_EQ(columns[4].size(), 23u);  // default

    EXPECT_EQ(catalog.FindLegendItem(10002)->stops.size(), 3u);  // never changed
    EXPECT_EQ(catalog.FindLegendItem(10002)->stops[0].colour, 4);
    const LegendItem* boat = catalog.FindLegendItem(10058);
    EXPECT_EQ(boat->drawStyle, 2);
    ASSERT_EQ(boat->stops.size(), 1u);
    EXPECT_EQ(boat->stops[0].value, 1.5);
    EXPECT_EQ(boat->stops[0].colour, 6);
}

TEST_F(DisplaySettingsTest, ValuesOfAnotherTypeAreConvertedOrReadAsTheirDefault) {
    CollectionRef node;
    // Text that holds a number is converted. The result 0 differs from the default 1, so it can't
    // come from a fallback; "decimal" on the next line can't be converted and reads as the default
    // 0.
    node.SetValue("UnitSystem", Variant::Text("0"));
    node.SetValue("LatLonUnitSystem", Variant::Text("decimal"));
    // 300 is above 255, the largest byte, so the default 1 is used. Cutting it down to a byte
    // would have given 44.
    node.SetValue("FasterBaudRate", Variant::I4(300));  // no byte
    node.SetValue("AutomaticMatlabExport", Variant::R8(0.0));
    CollectionRef display = node.GetNode("DisplaySettings");
    display.SetValue("XAxisParameter", Variant::Null());
    // A false Bool reads as 0, where the default is 1, so this too shows a conversion. The Null
    // above it gives the default 10056.
    display.SetValue("ShowQCWindow", Variant::Bool(false));
    catalog.LoadSettings(node);
    EXPECT_EQ(catalog.unitSystem, 0);
    EXPECT_EQ(catalog.latLonFormat, 0);
    EXPECT_EQ(catalog.fasterBaudRate, 1);
    EXPECT_EQ(catalog.automaticMatlabExport, 0);
    EXPECT_EQ(catalog.GetDisplaySettings().xAxisParameter, 10056);
    EXPECT_EQ(catalog.GetDisplaySettings().showQcWindow, 0);
}

// Emptying the node and loading again restores plain values such as the unit system, but the
// tracks and tab layouts held in memory survive.
TEST_F(DisplaySettingsTest, AResetKeepsTracksAndLayouts) {
    CollectionRef node;
    catalog.LoadSettings(node);
    // Joins the default track (2, 2), making two. A load that started the list afresh would leave
    // only one.
    catalog.GetDisplaySettings().tracks.Add(1, 1);
    catalog.GetDisplaySettings().GetTabWindowLayout(513);
    catalog.unitSystem = kUnitsEnglish;
    catalog.SaveSettings(node);
    node.RemoveAll();
    catalog.LoadSettings(node);
    EXPECT_EQ(catalog.unitSystem, kUnitsMetric);
    EXPECT_EQ(catalog.GetDisplaySettings().tracks.Count(), 2u);
    EXPECT_EQ(catalog.GetDisplaySettings().tabWindows.size(), 1u);
}

TEST_F(DisplaySettingsTest, RecordsOfTracksLayoutsAndLegends) {
    TrackList tracks;
    EXPECT_TRUE(tracks.Add(2, 1));
    EXPECT_FALSE(tracks.Add(2, 1));
    EXPECT_EQ(tracks.Count(), 1u);

    DisplaySettings ds;
    // Non-default values first, so InitFields has something to change. It sets showQcWindow to 0,
    // whereas loading an empty node gives 1; the two sets of defaults aren't the same.
    ds.showQcWindow = 1;
    ds.xAxisParameter = 1;
    EXPECT_TRUE(ds.InitFields());
    EXPECT_EQ(ds.showQcWindow, 0);
    EXPECT_EQ(ds.xAxisParameter, 10056);
    TabWindowLayout& first = ds.GetTabWindowLayout(1792);
    // Compares addresses, not contents: asking again for a known window id must return the
    // existing record, not an equal copy.
    EXPECT_EQ(&ds.GetTabWindowLayout(1792), &first);
    EXPECT_EQ(ds.tabWindows.size(), 1u);
    GraphLayout& g = first.GetGraphLayout(1872, 10035, 10059, 10000, 10084, 0);
    g.xAxis = 10006;
    ds.GetTabWindowLayout(2048);  // another window: the first's records stay where they are
    // The graph id 1872 already exists, so the other arguments are ignored: xAxis stays at the
    // edited 10006, and neither 10035 nor 10056 replaces it. It also uses "first" after another
    // window was added, which requires records that don't move.
    GraphLayout& same = first.GetGraphLayout(1872, 10056, 10000, 10000, 10000, -2);
    EXPECT_EQ(&same, &g);
    EXPECT_EQ(same.xAxis, 10006);
    EXPECT_EQ(same.legendPos, 4);

    EXPECT_EQ(ParameterCatalog::GetTrackColor(2, 2), 0xFF8B008Bu);
    EXPECT_EQ(ParameterCatalog::GetTrackColor2(1, 1), 0xFF90EE90u);
    EXPECT_EQ(ParameterCatalog::GetTrackColor(0, 0), 0xFF000000u);

    // A wrong caption is planted so that UpdateCaption has to put "Depth" back. For an id without
    // a legend it returns null, so callers must check before using the result.
    catalog.FindLegendItem(10059)->caption = u"old";
    EXPECT_EQ(catalog.UpdateCaption(10059)->caption, u"Depth");
    EXPECT_EQ(catalog.UpdateCaption(10011), nullptr);
    catalog.ParameterLists().clear();
    // There is no default for list 9, yet an empty list is still appended. AppendDefaultLists then
    // adds its five behind it, giving six, with the 23-column list 4 at index 5.
    catalog.AppendDefaultList(9);
    catalog.AppendDefaultLists();
    ASSERT_EQ(catalog.ParameterLists().size(), 6u);
    EXPECT_TRUE(catalog.ParameterLists()[0].empty());
    EXPECT_EQ(catalog.ParameterLists()[5].size(), 23u);
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// Fills the two fields after the id with 0, so expected lists can be written as ids alone and
// still be compared as whole records.
ParameterColumnList Columns(std::initializer_list<int32_t> ids) {
    ParameterColumnList list;
    for (int32_t id : ids) list.push_back({id, 0, 0});
    return list;
}

TEST(ColumnSet, MoveKeepsTheOrderOfTheOthers) {
    // A..E as 1..5.
    struct Case {
        int from, to;
        bool ok;
        ParameterColumnList expected;
    };
    // "to" is the column's index after the move. For 0 -> 3, taking out 1 leaves 2 3 4 5, and
    // putting it back at index 3 gives 2 3 4 1 5. Moving a column onto itself succeeds; index 5 is
    // refused because the last one is 4, and a refusal leaves the list as it was.
    const Case cases[] = {
        {0, 3, true, Columns({2, 3, 4, 1, 5})},   {3, 0, true, Columns({4, 1, 2, 3, 5})},
        {2, 2, true, Columns({1, 2, 3, 4, 5})},   {4, 0, true, Columns({5, 1, 2, 3, 4})},
        {-1, 2, false, Columns({1, 2, 3, 4, 5})}, {1, 5, false, Columns({1, 2, 3, 4, 5})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        ParameterColumnList list = Columns({1, 2, 3, 4, 5});
        EXPECT_EQ(MoveColumn(list, c.from, c.to), c.ok);
        EXPECT_EQ(list, c.expected);
    }
}

TEST(ColumnSet, RemoveAtCutsTheCountAndRefusesWhatIsNotThere) {
    struct Case {
        int index, count;
        bool ok;
        ParameterColumnList expected;
    };
    // A count that runs past the end is cut: index 3 with count 5 removes just the two columns
    // left. An index equal to the size, a negative index and a count of 0 are refused without
    // changing the list.
    const Case cases[] = {
        {3, 5, true, Columns({1, 2, 3})},         {0, 1, true, Columns({2, 3, 4, 5})},
        {1, 2, true, Columns({1, 4, 5})},         {5, 1, false, Columns({1, 2, 3, 4, 5})},
        {-1, 1, false, Columns({1, 2, 3, 4, 5})}, {2, 0, false, Columns({1, 2, 3, 4, 5})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << ", " << c.count);
        ParameterColumnList list = Columns({1, 2, 3, 4, 5});
        EXPECT_EQ(RemoveColumnsAt(list, c.index, c.count), c.ok);
        EXPECT_EQ(list, c.expected);
    }
    ParameterColumnList empty;
    EXPECT_FALSE(RemoveColumnsAt(empty, 0, 1));
}

TEST(ColumnSet, AddGrowsByTwentyPlacesWhenFull) {
    ParameterColumnList list;
    std::vector<size_t> capacities;
    // 41 is the smallest number of additions that shows three sizes: 20 places at the first, 40 at
    // the 21st and 60 at the 41st.
    for (int i = 0; i < 41; ++i) {
        ASSERT_TRUE(AddColumn(list, {10000 + i, 0, 0}));
        // Records a capacity only when it changes, so the result lists the growth steps and not
        // one value per addition.
        if (capacities.empty() || capacities.back() != list.capacity())
            capacities.push_back(list.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<size_t>{20, 40, 60}));
    EXPECT_EQ(list.back().parameterId, 10040);
}

TEST(ColumnSet, TheSummaryTabsLayoutIsMadeOnce) {
    DisplaySettings settings;
    TabWindowLayout& first = settings.GetTabWindowLayout(1792);
    TabWindowLayout& second = settings.GetTabWindowLayout(1792);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(settings.tabWindows.size(), 1u);
}

}  // namespace
}  // namespace tessaro
