// What the samples page shows, without its window: columns per element, the cells,
// which refreshes write which cells, the grouped column menu and its edits, and the
// clipboard text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/samples_table.h"
#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/transect_data.h"
#include "tests/support/synthetic_transect.h"

namespace tessaro {
namespace {

// Records what the table writes.
class Recorder final : public ISamplesListView {
public:
    // Rows vanish here as they would in a list control, so the rows behind move up. The table
    // therefore has to delete from the end. Shades are a log of appends and are not shortened, so
    // compare them with the rows only where nothing was deleted.
    void DeleteRow(int row) override {
        deleted.push_back(row);
        rows.erase(rows.begin() + row);
    }
    void AppendRow(int row, const std::vector<SamplesCell>& cells, bool shaded) override {
        // Rows may be appended only at the end; a table that loses count of its rows fails here at
        // once.
        EXPECT_EQ(row, int(rows.size()));
        rows.push_back(cells);
        shades.push_back(shaded);
    }
    void SetCell(int row, int column, const SamplesCell& cell) override {
        // The write is logged and also applied, so a test can check both which cells were touched
        // and what the view shows afterwards. The row must already exist, as the indexing is
        // unchecked.
        writes.push_back({row, column});
        rows[size_t(row)][size_t(column)] = cell;
    }
    // This mirrors the visible list, while the members below are logs that grow until a test
    // clears them.
    std::vector<std::vector<SamplesCell>> rows;
    std::vector<bool> shades;
    std::vector<int> deleted;
    std::vector<std::pair<int, int>> writes;
};

class SamplesTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The captions expected below, such as depth in m, depend on metric units.
        catalog.unitSystem = kUnitsMetric;
        catalog.AppendDefaultLists();
        river.samples = 12;
        // The empty callback leaves the twelve generated records as they are. If recording fails,
        // GoogleTest skips the test body, so the tests may rely on twelve records.
        ASSERT_TRUE(river.Record(transect, [](int, SampleRecord&) {}));
    }
    // Replacing the list does not change the columns by itself. Setting the process again makes
    // the table rebuild them.
    void UseList(std::vector<ParameterColumn> columns) {
        catalog.ParameterLists()[kListSamples] = std::move(columns);
        table.SetProcess(1);
    }
    // The catalogue is built from the localizer and the table from the catalogue, so this order of
    // declaration must stay.
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    TransectData transect;
    SyntheticTransect river;
    SamplesTable table{catalog};
    Recorder view;
};

TEST_F(SamplesTableTest, ListsFollowTheProcess) {
    // Processes 0 and 1 share one list, process 2 has its own, and a process without a list gives
    // -1.
    EXPECT_EQ(SamplesTable::ListIndexFor(0), 1);
    EXPECT_EQ(SamplesTable::ListIndexFor(1), 1);
    EXPECT_EQ(SamplesTable::ListIndexFor(2), 3);
    EXPECT_EQ(SamplesTable::ListIndexFor(5), -1);
    table.SetProcess(5);
    EXPECT_EQ(table.CurrentList(), nullptr);
    EXPECT_TRUE(table.Columns().empty());
    EXPECT_TRUE(table.ColumnMenu().empty());
    // With no list to edit, a choice is refused even for a parameter that the menu normally
    // offers.
    EXPECT_FALSE(table.ChooseParameter(10059));
    table.Refresh(view, transect.listB, SamplesTable::Rewrite::kAll, {});
    EXPECT_TRUE(view.rows.empty()) << "no columns, no rows";
    // The set of parameters on offer does not depend on the process, so it is still complete here.
    EXPECT_EQ(SamplesTable::MenuParameters().size(), 42u);
}

TEST_F(SamplesTableTest, AMultiElementEntryTakesAColumnPerElementAndTheUseBoxStillFindsItsEntry) {
    // Column and entry numbers drift apart here: entry 0 is column 0, entry 1 takes columns 1 to
    // 4, and entries 2, 3 and 4 land on columns 5, 6 and 7.
    UseList({{10086, 0, 0}, {10155, 0, 0}, {10002, 0, 0}, {10089, 4, 0}, {12345, 0, 0}});
    const std::vector<SamplesColumn>& c = table.Columns();
    ASSERT_EQ(c.size(), 8u);  // 1 + 4 + Pitch alone + Use + an unknown id
    EXPECT_EQ(c[1].component, 0);
    EXPECT_EQ(c[4].component, 3);
    EXPECT_EQ(c[5].id, 10002);
    // -2 marks an entry shown as a single column, in contrast to the element numbers 0 to 3 of the
    // beams.
    EXPECT_EQ(c[5].component, -2);
    EXPECT_EQ(table.EntryOfColumn(6), 3) << "the Use box after the four beam depths";
    // Eight columns end at index 7, so 8 lies just past them and has no entry.
    EXPECT_EQ(table.EntryOfColumn(8), -1);
    EXPECT_EQ(table.Caption(0), "Step");
    EXPECT_EQ(table.Caption(7), "") << "no entry, no caption";
    EXPECT_NE(table.Caption(1).find('\n'), std::string::npos) << "unit on the second line";

    // One record is excluded before the first refresh, so the box in row 2 must start unticked
    // while its neighbours are ticked.
    transect.listB.At(2)->use = 0;
    table.Refresh(view, transect.listB, SamplesTable::Rewrite::kNone, {});
    ASSERT_EQ(view.rows.size(), 12u);
    EXPECT_TRUE(view.rows[1][6].checkBox);
    EXPECT_TRUE(view.rows[1][6].checked);
    EXPECT_FALSE(view.rows[2][6].checked);
    EXPECT_EQ(view.rows[2][6].text, "0");
    // An unknown id keeps its column and gets empty cells, which leaves the columns after an entry
    // where they are expected.
    EXPECT_EQ(view.rows[0][7].text, "");
    EXPECT_EQ(view.shades, (std::vector<bool>{false, true, false, true, false, true, false, true,
                                              false, true, false, true}));
}

TEST_F(SamplesTableTest, RowsFollowTheCursorAndNewDataWritesOnlyWhatChanged) {
    UseList({{10035, 0, 0}, {10059, 0, 0}, {10118, 0, 0}});
    // Rows run from the first record up to and including the cursor, so cursor 5 gives six rows.
    transect.listB.cursor = 5;
    table.Refresh(view, transect.listB, SamplesTable::Rewrite::kNone, {});
    EXPECT_EQ(view.rows.size(), 6u);
    EXPECT_EQ(view.rows[3][2].text, "--") << "no loop correction computed";
    // Back with the keyboard: the rows after the cursor go; forward again: they return.
    transect.listB.cursor = 2;
    table.Refresh(view, transect.listB, SamplesTable::Rewrite::kNone, {});
    // The rows go from the last one upwards, which keeps the numbers of those still to be deleted
    // valid.
    EXPECT_EQ(view.deleted, (std::vector<int>{5, 4, 3}));
    transect.listB.cursor = 4;
    table.Refresh(view, transect.listB, SamplesTable::Rewrite::kNone, {});
    ASSERT_EQ(view.rows.size(), 5u);
    EXPECT_EQ(view.rows[4][0].text, "4");

    // A new sample: its row is added, the row before is checked, nothing else written.
    transect.listB.cursor = 5;
    table.Refresh(view, transect.listB, SamplesTable::Rewrite::kNewData, {});
    EXPECT_EQ(view.rows.size(), 6u);
    // Row 4 was compared with its record and found equal. Adding row 5 is an append and does not
    // count as a cell write.
    EXPECT_TRUE(view.writes.empty());
    transect.listB.At(5)->data.sampleNumber = 50;  // the record before it grew
    transect.listB.At(1)->data.sampleNumber = 10;  // above it: a new sample changes none
    transect.listB.cursor = 6;
    table.Refresh(view, transect.listB, SamplesTable::Rewrite::kNewData, {});
    // Appending row 6 has the row before it checked, and its number now differs. Row 1 differs as
    // well but is not looked at until a refresh of everything.
    EXPECT_EQ(view.writes, (std::vector<std::pair<int, int>>{{5, 0}}));
    EXPECT_EQ(view.rows[5][0].text, "50");

    // The loop correction computed: every loop cell once.
    view.writes.clear();
    // The flag says that a correction exists, and the value is shown with three decimals, 12.3456
    // as 12.346.
    SamplesContext loop{true, 12.3456};
    transect.listB.cursor = 7;
    table.Refresh(view, transect.listB, SamplesTable::Rewrite::kNewData, loop);
    // Rows 0 to 6 already stood there with dashes and are each rewritten. Row 7 is appended with
    // the value in place, so there are seven writes and not eight.
    EXPECT_EQ(view.writes.size(), 7u);
    EXPECT_EQ(view.rows[0][2].text, "12.346");
    EXPECT_EQ(view.rows[7][2].text, "12.346");
    view.writes.clear();
    table.Refresh(view, transect.listB, SamplesTable::Rewrite::kNewData, loop);
    EXPECT_TRUE(view.writes.empty());
    // Settings changed: every cell is checked, the changed ones written.
    table.Refresh(view, transect.listB, SamplesTable::Rewrite::kAll, loop);
    // This is the number changed in record 1 further up, which the refreshes for new data had
    // passed over.
    EXPECT_EQ(view.writes, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(view.rows, table.Rows()) << "the table keeps what the view shows";
}

TEST_F(SamplesTableTest, AStationListShowsEveryRecordAndChecksAllOfThemOnNewData) {
    catalog.ParameterLists()[kListStationSamples] = {{10089, 4, 0}, {10035, 0, 0}};
    table.SetProcess(2);
    SampleList stations;
    for (int i = 0; i < 3; ++i) {
        SampleRecord r;
        r.data.process = 2;
        r.data.sampleNumber = uint32_t(i);
        ASSERT_TRUE(stations.Add(r));
    }
    // In a samples list cursor 0 would leave a single row; for stations it sets no limit.
    stations.cursor = 0;
    table.Refresh(view, stations, SamplesTable::Rewrite::kNone, {});
    EXPECT_EQ(view.rows.size(), 3u) << "every station whatever the cursor";
    // The user unticks a box: the table notes it; a refresh that checks the row puts
    // the station's own Use back.
    table.NoteUserCell(1, 0, {"0", true, false});
    table.Refresh(view, stations, SamplesTable::Rewrite::kNewData, {});
    // All three rows are checked, and only the noted cell differs from its record.
    EXPECT_EQ(view.writes, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_TRUE(view.rows[1][0].checked);
}

TEST_F(SamplesTableTest, TheColumnMenuGroupsByCatalogueGroupAndEditsTheList) {
    UseList({{10086, 0, 0}, {10059, 0, 0}});
    const std::vector<SamplesTable::MenuGroup> menu = table.ColumnMenu();
    ASSERT_FALSE(menu.empty());
    // Menu titles are UTF-8 and the catalogue's group names UTF-16, so one side is converted
    // before they are compared.
    EXPECT_EQ(Utf8ToUtf16(menu[0].title), catalog.GetGroupName(catalog.GetGroup(10043)));
    size_t items = 0;
    // Both start at the opposite of what is expected, so a parameter absent from the menu fails
    // the test too.
    bool depthChecked = false, voltageChecked = true;
    for (const auto& g : menu)
        for (const auto& item : g.items) {
            ++items;
            if (item.id == 10059) depthChecked = item.checked;
            if (item.id == 10043) voltageChecked = item.checked;
        }
    EXPECT_EQ(items, 42u);
    EXPECT_TRUE(depthChecked);
    EXPECT_FALSE(voltageChecked);

    struct Listener : UiEventHandler {
        int32_t OnUiEvent(int32_t code, int32_t value) override {
            events.push_back({code, value});
            return 0;
        }
        std::vector<std::pair<int32_t, int32_t>> events;
    } listener;
    // The listener lives on the stack and the catalogue outlives this function, so it must be
    // removed at the end. Use EXPECT rather than ASSERT until then, because an early return would
    // leave the catalogue with a dangling pointer.
    catalog.AddListener(&listener);
    EXPECT_TRUE(table.ChooseParameter(10059));  // a column already: removed
    EXPECT_TRUE(table.ChooseParameter(10089));  // "Use": a check box
    // This id is not among the parameters on offer, so the list stays as it is and no event is
    // sent.
    EXPECT_FALSE(table.ChooseParameter(10199));
    // A newly chosen parameter goes to the end of the list, and "Use" brings its check-box format
    // 4 with it.
    EXPECT_EQ(*table.CurrentList(), (ParameterColumnList{{10086, 0, 0}, {10089, 4, 0}}));
    // Choosing parameters edits the list only; the columns follow once they are rebuilt.
    table.RebuildColumns();
    EXPECT_TRUE(SamplesTable::IsNarrow(table.Columns()[1].format));
    // A header drag of "Use" onto "Step".
    EXPECT_TRUE(table.MoveColumn(1, 0));
    // There are just two columns, so a move to position 5 is refused.
    EXPECT_FALSE(table.MoveColumn(1, 5));
    EXPECT_EQ(*table.CurrentList(), (ParameterColumnList{{10089, 4, 0}, {10086, 0, 0}}));
    // Two choices and one move succeeded and sent one event each, while the two refused edits sent
    // none.
    EXPECT_EQ(listener.events, (std::vector<std::pair<int32_t, int32_t>>{{7, 1}, {7, 1}, {7, 1}}));
    catalog.RemoveListener(&listener);
}

TEST_F(SamplesTableTest, TheClipboardTextHasCaptionsUnitsAndTheRowsShown) {
    UseList({{10086, 0, 0}, {10059, 0, 0}, {20011, 0, 0}, {12345, 0, 0}});
    transect.listB.cursor = 1;
    table.Refresh(view, transect.listB, SamplesTable::Rewrite::kNone, {});
    const std::string text = table.ClipboardText();
    // Each cell ends with a tab, the last one too. "Step" has no unit and the unknown id has
    // neither caption nor unit, so their places stay empty but keep the columns aligned.
    const std::string head = "Step\tDepth\tLeft Distance\t\t\n\tm\tm\t\t\n";
    ASSERT_EQ(text.substr(0, head.size()), head);
    std::string rows;
    for (const auto& row : view.rows) {
        for (const SamplesCell& c : row) rows += c.text + '\t';
        rows += '\n';
    }
    EXPECT_EQ(text.substr(head.size()), rows);
    // Two heading lines plus the two rows up to cursor 1.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
}

// An on-demand list: what it is told, step by step.
class RowsRecorder final : public ISamplesRowsView {
public:
    // The count replaces the last one, while forgotten ranges pile up until the test clears them.
    void SetRowCount(int count) override { rows = count; }
    void ForgetRows(int first, int last) override { forgotten.push_back({first, last}); }
    int rows = 0;
    std::vector<std::pair<int, int>> forgotten;
};

TEST_F(SamplesTableTest, AnOnDemandListIsToldItsRowsAndWhichOfThemToAskForAgain) {
    UseList({{10035, 0, 0}, {10059, 0, 0}, {10118, 0, 0}});
    using R = SamplesTable::Rewrite;
    using Ranges = std::vector<std::pair<int, int>>;
    const SamplesContext none{}, loop{true, 12.3456};
    struct Step {
        const char* what;
        int cursor;
        R rewrite;
        SamplesContext context;
        int rows;
        // Ranges are pairs of first and last row, both included.
        Ranges forgotten;
    };
    // The steps build on one another because the table remembers the row count and loop text of
    // the last refresh, so their order matters. Ranges cover only rows that were there before:
    // going from 6 to 7 rows with a new loop text gives 0 to 5, as row 6 is new. A changed loop
    // text counts even when the rewrite is kNone.
    const Step steps[] = {
        {"first refresh: every row new", 5, R::kAll, none, 6, {}},
        {"cursor back: rows go, none asked again", 2, R::kNone, none, 3, {}},
        {"cursor forward: new rows only", 4, R::kNone, none, 5, {}},
        {"a new sample: the record before it too", 5, R::kNewData, none, 6, {{4, 4}}},
        {"the loop correction computed: every row", 6, R::kNewData, loop, 7, {{0, 5}}},
        {"the same loop text: the record before", 7, R::kNewData, loop, 8, {{6, 6}}},
        {"settings changed: every row", 7, R::kAll, loop, 8, {{0, 7}}},
        {"the loop text gone on a cursor move: every row kept", 3, R::kNone, none, 4, {{0, 3}}},
    };
    RowsRecorder rows;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Only the calls of the current step are to be compared.
        rows.forgotten.clear();
        transect.listB.cursor = step.cursor;
        table.Refresh(rows, transect.listB, step.rewrite, step.context);
        EXPECT_EQ(rows.rows, step.rows);
        EXPECT_EQ(table.RowCount(), step.rows);
        EXPECT_EQ(rows.forgotten, step.forgotten);
    }
    EXPECT_TRUE(table.Rows().empty()) << "the table keeps no cells for such a list";
    // The clipboard: the rows shown, made from their samples.
    const std::string text = table.ClipboardText(transect.listB, loop);
    // With no stored cells to draw on, this form of the call is given the list and the context.
    // The last step left the cursor at 3, so four rows follow the two heading lines.
    const std::string expected = "Sample\tDepth\tLoop Corrected Total Q\t\n";
    ASSERT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 4);
    const std::string depth = table.RowCells(*transect.listB.At(3), loop)[1].text;
    // The leading line break ties the 3 to the start of a row, so that another value ending in 3
    // cannot match.
    EXPECT_NE(text.find("\n3\t" + depth + "\t12.346\t\n"), std::string::npos);

    // A station list: every record may change on new data.
    catalog.ParameterLists()[kListStationSamples] = {{10089, 4, 0}, {10035, 0, 0}};
    table.SetProcess(2);
    SampleList stations;
    for (int i = 0; i < 3; ++i) {
        SampleRecord r;
        r.data.process = 2;
        ASSERT_TRUE(stations.Add(r));
    }
    RowsRecorder stationRows;
    // The first refresh only announces the rows. The second, for new data, must then ask for all
    // three again, not just for the one before the last.
    table.Refresh(stationRows, stations, R::kNone, none);
    table.Refresh(stationRows, stations, R::kNewData, none);
    EXPECT_EQ(stationRows.rows, 3);
    EXPECT_EQ(stationRows.forgotten, (Ranges{{0, 2}}));
}

}  // namespace
}  // namespace tessaro
