// The stationary discharge summary tab without its window: one row per measurement with
// its section totals, the four statistics rows, the check box, the column menu and the
// clipboard text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/localizer.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"
#include "stationary/reports/station_discharge_summary.h"
#include "stationary/reports/station_summary_report.h"
#include "tests/support/station_report_section.h"

namespace tessaro {
namespace {

// Fills two measurements with the same section, moves one an hour later and takes a station out of
// it, then drives the summary table through refreshes, check box clicks, menu choices and a
// clipboard copy. Expected totals come from the summary report, a second route to the same section
// discharge, and expected texts from the localizer. The fixture also listens to the catalog, so a
// test can compare the exact notices a column change sends. The stationary string module has to be
// installed while the tests run, since captions and labels are compared as text.
struct DischargeSummaryStrings {
    DischargeSummaryStrings() { SetProgramStringModule(&StationaryStringModule()); }
    ~DischargeSummaryStrings() { SetProgramStringModule(nullptr); }
};

class StationDischargeSummaryTest : public ::testing::Test, public StationUiEventHandler {
protected:
    void SetUp() override {
        for (int set = 0; set < 4; ++set) catalog.ResetListPreset(set);
        test::FillReportSection(first);
        test::FillReportSection(second);
        // The second measurement an hour later, without its middle station.
        for (StationRecord& r : second.Model().stations.records) r.data.sampleTime += 3'600'000'000;
        // Without this station the second total is smaller than the first, which lets the tests
        // tell the two rows apart and gives the statistics a spread.
        second.Model().stations.records[2].data.stationSetup.active = 0;
        // Listening starts after the presets are reset, so events holds nothing from that step.
        catalog.AddListener(this);
    }
    // The catalog was given a pointer to this fixture, so it is withdrawn while both still exist.
    void TearDown() override { catalog.RemoveListener(this); }
    int32_t OnUiEvent(int32_t code, int32_t value,
                      const std::shared_ptr<const std::u16string>&) override {
        events.emplace_back(code, value);
        return 0;
    }

    double ReportTotal(StationSession& s) {
        StationSummaryReport report(catalog, kStationReportVersion);
        report.Attach(&s.Model().siteInfo, &s, ReportStateOf(s));
        return report.Results().totalQ;
    }
    // Returns -1 for a parameter that is not shown. Cell() uses the result as an index unchecked,
    // so it may be asked only for shown columns.
    int Column(int32_t id) const {
        const ParameterColumnList& set = *summary.Columns();
        for (size_t c = 0; c < set.size(); ++c)
            if (set[c].parameterId == id) return int(c);
        return -1;
    }
    std::string Cell(int row, int32_t id) const {
        return summary.Rows()[size_t(row)].cells[size_t(Column(id))].text;
    }
    std::string Number(double x, int decimals) const {
        return Utf16ToUtf8(localizer.LocalNumberText(x, decimals));
    }

    // Members are built in this order and destroyed in reverse: the strings are installed before
    // the localizer and catalog exist and are withdrawn after they are gone.
    DischargeSummaryStrings strings;
    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};
    StationSession first{&localizer};
    StationSession second{&localizer};
    StationSession empty{&localizer};
    StationDischargeSummary summary{catalog};
    std::vector<std::pair<int32_t, int32_t>> events;
};

TEST_F(StationDischargeSummaryTest, OneRowPerMeasurementWithItsSectionTotalsThenStatistics) {
    // The sessions are passed out of time order, with the empty one between them, so the row order
    // below can come only from sorting by start time.
    summary.Refresh({&second, &empty, &first});
    ASSERT_EQ(summary.MeasurementRows(), 2) << "a measurement without stations has no row";
    ASSERT_EQ(summary.Rows().size(), 6u);
    // Sorted by start time; each total is the report's discharge of the section.
    const double q1 = ReportTotal(first), q2 = ReportTotal(second);
    ASSERT_GT(q1, q2);
    const ParameterColumnList& set = *summary.Columns();
    ASSERT_EQ(set[0].parameterId, 10089);
    int32_t decimals = 0;
    EXPECT_TRUE(summary.Rows()[0].cells[0].checked);
    for (int row = 0; row < 2; ++row) {
        double value = 0;
        int32_t precision = 0;
        TransectEntry& entry = *summary.List().GetItem(row);
        // The catalog gives the precision along with the value; the cell text must use that many
        // decimals, and so must the mean and deviation further down.
        ASSERT_TRUE(catalog.GetTransectValue(entry.record, 10053, value, precision, 0));
        EXPECT_NEAR(value, row == 0 ? q1 : q2, 1e-4) << row;
        EXPECT_EQ(Cell(row, 10053), Number(row == 0 ? q1 : q2, precision)) << row;
        decimals = precision;
    }
    // The icon of the start bank: the parameter's first image plus its value.
    EXPECT_EQ(summary.Rows()[0].cells[size_t(Column(20001))].image,
              StationDischargeSummary::kFirstImageOfSetup20001);
    // Section duration: from the earliest station time to the latest.
    int64_t earliest = INT64_MAX, latest = INT64_MIN;
    for (const StationRecord& r : first.Model().stations.records) {
        earliest = std::min(earliest, int64_t(r.data.sampleTime));  // packed: copied
        latest = std::max(latest, int64_t(r.data.sampleTime));
    }
    ASSERT_GT(latest, earliest);
    EXPECT_EQ(int64_t(summary.List().GetItem(0)->record.startTime), earliest);
    EXPECT_EQ(int64_t(summary.List().GetItem(0)->record.durationUs), latest - earliest);

    // The statistics rows: labels in the ninth column, values from the tenth on.
    const auto label = [&](int k) { return summary.Rows()[size_t(2 + k)].cells[8].text; };
    EXPECT_EQ(label(0), "Statistics");
    EXPECT_EQ(label(1), "Mean");
    EXPECT_EQ(label(2), "Std Dev");
    EXPECT_EQ(label(3), "COV");
    for (size_t c = 0; c < set.size(); ++c) {
        if (c == 8) continue;
        EXPECT_EQ(summary.Rows()[2].cells[c].text, "") << c;
    }
    // Dividing by n = 2, the deviation of two values is half their difference; with n - 1 it would
    // be the difference over sqrt(2).
    const double mean = (q1 + q2) / 2, sd = std::abs(q1 - q2) / 2;  // population
    EXPECT_EQ(Cell(3, 10053), Number(mean, decimals));
    EXPECT_EQ(Cell(4, 10053), Number(sd, decimals));
    // The coefficient of variation is a ratio, so it has three decimals whatever the precision of
    // the discharge.
    EXPECT_EQ(Cell(5, 10053), Number(sd / mean, 3));
    EXPECT_EQ(summary.Rows()[5].cells[7].text, "") << "no statistics before the tenth column";

    // A station without a time yet (a live edge) does not start the span at 0: it
    // counts with its neighbour's time, the earliest left.
    first.Model().stations.records.front().data.sampleTime = 0;
    // The zero time was set after the first refresh, so the table has to be refreshed before its
    // duration can change. The latest time stays, and the span gets shorter from its start.
    summary.Refresh({&first});
    int64_t earliestTimed = INT64_MAX;
    for (const StationRecord& r : first.Model().stations.records) {
        const int64_t t = r.data.sampleTime;  // packed: copied
        if (t != 0) earliestTimed = std::min(earliestTimed, t);
    }
    EXPECT_GT(earliestTimed, earliest);
    EXPECT_EQ(int64_t(summary.List().GetItem(0)->record.durationUs), latest - earliestTimed);
}

TEST_F(StationDischargeSummaryTest, TheCheckBoxTakesAMeasurementOutOfTheStatisticsAndStays) {
    summary.Refresh({&first, &second});
    ASSERT_TRUE(summary.SetIncluded(1, false));
    EXPECT_FALSE(summary.Rows()[1].cells[0].checked);
    // With one measurement left the mean is that row's own value and the deviation is 0, so the
    // COV is 0 and not an undefined ratio.
    EXPECT_EQ(Cell(3, 10053), Cell(0, 10053)) << "the mean of the one left";
    EXPECT_EQ(Cell(5, 10053), Number(0, 3));
    summary.Refresh({&first, &second});
    EXPECT_FALSE(summary.Rows()[1].cells[0].checked) << "kept across a refresh";
    EXPECT_FALSE(summary.SetIncluded(2, true)) << "a statistics row has no box";
    ASSERT_TRUE(summary.SetIncluded(1, true));
    summary.Refresh({&first, &second});
    EXPECT_TRUE(summary.Rows()[1].cells[0].checked);
}

TEST_F(StationDischargeSummaryTest, TheColumnMenuOffersTheStationaryParameters) {
    const std::vector<DischargeSummaryTable::MenuItem> menu = summary.ColumnMenu();
    ASSERT_EQ(menu.size(), 13u);
    // A menu command is the parameter id plus 8001, here 18057; ChooseMenuColumn takes the same
    // sum.
    EXPECT_EQ(menu[0].command, 10056 + 8001);
    EXPECT_EQ(menu[0].text, "Track");
    EXPECT_TRUE(menu[8].checked) << "Total Q is shown";
    EXPECT_FALSE(menu[5].checked) << "Top Q is not";
    const size_t before = summary.Columns()->size();
    ASSERT_TRUE(summary.ChooseMenuColumn(10048 + 8001));
    EXPECT_EQ(summary.Columns()->back().parameterId, 10048);
    ASSERT_TRUE(summary.ChooseMenuColumn(10053 + 8001));
    EXPECT_EQ(Column(10053), -1);
    // One column was added at the end and one removed, so the count is back where it started.
    EXPECT_EQ(summary.Columns()->size(), before);
    EXPECT_FALSE(summary.ChooseMenuColumn(10118 + 8001)) << "the moving-boat loop column";
    // One notice for each of the two accepted choices; the refused one sends none.
    EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{{7, 3}, {7, 3}}));
}

TEST_F(StationDischargeSummaryTest, TheClipboardHoldsCaptionsUnitsAndEveryRow) {
    summary.Refresh({&first});
    const std::string text = summary.ClipboardText();
    std::vector<std::string> lines;
    // Cuts at line feeds and drops text after the last one, so a row is counted only if it is
    // ended by a line feed.
    for (size_t at = 0, next; (next = text.find('\n', at)) != std::string::npos; at = next + 1)
        lines.push_back(text.substr(at, next - at));
    // Two caption lines (name, then unit), one measurement and four statistics rows.
    ASSERT_EQ(lines.size(), 2u + 1u + 4u);
    EXPECT_EQ(lines[0].substr(0, 4), "Use\t");
    EXPECT_NE(lines[1].find("m3/s\t"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].substr(0, 2), "1\t") << "the box copies as 1";
    for (const std::string& line : lines) EXPECT_EQ(line.back(), '\t');
    EXPECT_EQ(summary.Captions()[0], "");
    EXPECT_NE(summary.Captions()[size_t(Column(10053))].find('\n'), std::string::npos);
}

}  // namespace
}  // namespace tessaro
