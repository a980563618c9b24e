// The discharge summary page without its window: rows of the column set, the colours of
// outlying transects, the statistics rows, the column menu and the clipboard text.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/transect_list.h"
#include "reports/discharge_summary_table.h"
#include "tests/support/summary_records.h"

namespace tessaro {
namespace {

// Gives a test an empty transect list and a catalogue holding the default column sets. The members
// are built in the order they are declared: the catalogue takes the localizer, and the table takes
// the catalogue and the list, so the table has to stay last.
class SummaryTableTest : public ::testing::Test {
protected:
    SummaryTableTest() { catalog.AppendDefaultLists(); }

    void AddTransect(const char* name, double q, bool use, int64_t start) {
        ASSERT_TRUE(AddSummaryTransect(list, name, q, use, start));
    }
    // Finds the place of a parameter in set 4, the one the summary table shows. An id outside the
    // set gives -1, which becomes a huge index once cast to size_t, so callers pass ids that are
    // in the set or check the result first.
    int Column(int32_t id) const {
        const ParameterColumnList& set = catalog.ParameterLists()[4];
        for (size_t c = 0; c < set.size(); ++c)
            if (set[c].parameterId == id) return int(c);
        return -1;
    }
    // The statistics rows follow the transects, heading first and mean second. With three
    // transects the heading is row 3 and the mean row 4, hence the + 1. The text is the one made
    // by the last Fill.
    std::string Mean(int32_t id) {
        return table.Rows()[size_t(table.TransectRows() + 1)].cells[size_t(Column(id))].text;
    }

    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    TransectList list;
    DischargeSummaryTable table{catalog, list};
};

// The included flows 100, 110 and 90 average 100, so the first row lies on the mean and the next
// two are 10 % off it and turn red. Had the excluded 400 counted, the mean would be 700 / 4 = 175.
TEST_F(SummaryTableTest, OutlyingIncludedTransectsAreRedOnWhite) {
    AddTransect("T100", 100, true, 1);
    AddTransect("T110", 110, true, 2);
    AddTransect("T90", 90, true, 3);
    AddTransect("Far", 400, false, 4);  // excluded: never red, whatever its distance
    table.Fill({});
    // Four transects and the four statistics rows.
    ASSERT_EQ(table.Rows().size(), 4u + 4u);
    EXPECT_EQ(Mean(10053), "100.000");
    const uint32_t alternate = catalog.AlternateRowColour();
    struct Expect {
        uint32_t text, background;
    } rows[] = {{DischargeSummaryTable::kWindowText, DischargeSummaryTable::kWhite},
                {DischargeSummaryTable::kRed, DischargeSummaryTable::kWhite},
                {DischargeSummaryTable::kRed, DischargeSummaryTable::kWhite},
                {DischargeSummaryTable::kWindowText, alternate}};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(table.Rows()[size_t(r)].text, rows[r].text);
        EXPECT_EQ(table.Rows()[size_t(r)].background, rows[r].background);
    }
    // The rows are read again without a new Fill, so switching the highlight must recolour the
    // rows already there. Row 1 then goes from red on white to the alternate colour of an odd row.
    table.SetHighlight(false);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(table.Rows()[size_t(r)].text, DischargeSummaryTable::kWindowText);
        EXPECT_EQ(table.Rows()[size_t(r)].background,
                  r % 2 ? alternate : DischargeSummaryTable::kWhite);
    }
    EXPECT_TRUE(table.Rows()[0].cells[0].checked);
    EXPECT_FALSE(table.Rows()[3].cells[0].checked);
}

// With C left out the mean is (100 + 110) / 2 = 105. SetIncluded takes a row number, and row 3 is
// already the statistics heading here, so it is refused.
TEST_F(SummaryTableTest, UntickingATransectRecomputesTheMeanRow) {
    AddTransect("A", 100, true, 1);
    AddTransect("B", 110, true, 2);
    AddTransect("C", 90, true, 3);
    table.Fill({});
    EXPECT_EQ(Mean(10053), "100.000");
    ASSERT_TRUE(table.SetIncluded(2, false));
    table.Fill({});
    EXPECT_EQ(Mean(10053), "105.000");
    EXPECT_FALSE(table.SetIncluded(3, false));  // a statistics row
}

TEST_F(SummaryTableTest, StatisticsRowsAndTheLoopColumnWithoutALoopTest) {
    AddTransect("A", 100, true, 1);
    table.Fill({});
    const int n = table.TransectRows();
    const auto& header = table.Rows()[size_t(n)].cells;
    for (size_t c = 0; c < header.size(); ++c)
        EXPECT_EQ(header[c].text, c == 10 ? "Statistics" : "") << c;
    // The check also rejects the -1 of a missing column before it is used as an index below, and
    // keeps the loop column clear of column 10, which holds the row labels.
    const int loop = Column(10118);
    ASSERT_GT(loop, 10);
    EXPECT_EQ(table.Rows()[size_t(n + 1)].cells[size_t(loop)].text, "--");
    EXPECT_EQ(table.Rows()[size_t(n + 2)].cells[size_t(loop)].text, "--");
    // Without any loop value the COV row still shows a number, unlike the two rows above it.
    EXPECT_EQ(table.Rows()[size_t(n + 3)].cells[size_t(loop)].text, "0.000");
    EXPECT_EQ(table.Rows()[size_t(n + 1)].cells[10].text, "Mean");
    EXPECT_EQ(table.Rows()[size_t(n + 3)].cells[10].text, "COV");
    // The heading is a text of the chosen language like the rows under it.
    localizer.SetLanguage(6);
    table.Fill({});
    // The heading is fetched again through Rows(), because the header reference above belongs to
    // the rows before this Fill.
    EXPECT_EQ(table.Rows()[size_t(n)].cells[10].text, "Statistik");
    localizer.SetLanguage(0);
    table.Fill({});
    EXPECT_EQ(table.Rows()[0].cells[size_t(loop)].text, "--");  // no session, no correction
    // A loop test loaded that no included transect is corrected by: still no mean.
    SummaryContext loaded;
    loaded.loopTestLoaded = true;
    loaded.smbaTestLoaded = true;
    table.Fill(loaded);
    EXPECT_EQ(table.Rows()[size_t(n + 1)].cells[size_t(loop)].text, "--");
    EXPECT_EQ(table.Rows()[size_t(n + 2)].cells[size_t(loop)].text, "--");
}

// A menu command is the parameter id plus 8001, so 10005 is chosen with 18006. Choosing toggles:
// the first choice appends the column at the end of the set, the second takes it out again. The
// changes are read from the catalogue, since the table edits the set there and keeps no copy of
// its own.
TEST_F(SummaryTableTest, TheColumnMenuAppendsAndRemovesColumns) {
    const size_t before = catalog.ParameterLists()[4].size();
    const auto menu = table.ColumnMenu();
    ASSERT_EQ(menu.size(), 20u);
    EXPECT_EQ(menu[0].command, 10056 + 8001);
    EXPECT_TRUE(menu[0].checked);    // Track is in the default set
    EXPECT_FALSE(menu[12].checked);  // Temperature is not
    EXPECT_TRUE(table.ChooseMenuColumn(10005 + 8001));
    EXPECT_EQ(catalog.ParameterLists()[4].back().parameterId, 10005);
    EXPECT_TRUE(table.ChooseMenuColumn(10005 + 8001));
    EXPECT_EQ(catalog.ParameterLists()[4].size(), before);
    // 5501 is no column command (5501 - 8001 is negative), so it must be refused and leave the set
    // alone.
    EXPECT_FALSE(table.ChooseMenuColumn(5501));
    EXPECT_TRUE(table.MoveColumnPosition(2, 0));
    EXPECT_EQ(catalog.ParameterLists()[4][0].parameterId, 10044);
}

// The image is a column's base plus the value: 20004 with 2 gives 8 + 2 = 10, and 20005 with 1
// gives 12 + 1 = 13. For 20005 either flag replaces that sum with an image of its own, 20 or 21.
TEST_F(SummaryTableTest, IconsTakeTheirColumnsBase) {
    EXPECT_EQ(DischargeSummaryTable::IconImage(20001, 1, false, false), 19);
    EXPECT_EQ(DischargeSummaryTable::IconImage(20004, 2, false, false), 10);
    EXPECT_EQ(DischargeSummaryTable::IconImage(20005, 1, false, false), 13);
    EXPECT_EQ(DischargeSummaryTable::IconImage(20005, 1, true, false), 20);
    EXPECT_EQ(DischargeSummaryTable::IconImage(20005, 1, false, true), 21);
    EXPECT_EQ(DischargeSummaryTable::IconImage(20007, 0, false, false), 16);
    EXPECT_EQ(DischargeSummaryTable::IconImage(20030, 2, false, false), 2);
    // A value beyond the column's images gives -1, not the image of another column.
    EXPECT_EQ(DischargeSummaryTable::IconImage(20030, 40, false, false), -1);
}

// The start times are fixed numbers so the text does not change from run to run, and one transect
// is excluded so both states of the box are in the golden file.
TEST_F(SummaryTableTest, TheClipboardTextMatchesItsGoldenFile) {
    AddTransect("Bridge_000", 100, true, 1'000'000);
    AddTransect("Bridge_001", 110, false, 2'000'000);
    table.Fill({});
    const std::string text = table.ClipboardText();
    const std::string path = std::string(TESSARO_REPORTS_DATA) + "/discharge_summary_clipboard.txt";
    // With the variable set the file is written first and then read back below, so such a run only
    // renews it. Binary mode on both sides keeps the line ends byte for byte.
    if (std::getenv("TESSARO_WRITE_GOLDEN")) std::ofstream(path, std::ios::binary) << text;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str());
}

}  // namespace
}  // namespace tessaro
