// The stationary discharge summary window: a page lists a measurement's row and the four
// statistics rows by the catalogue's column set and follows its column changes; the
// report and export buttons run the program's commands.
#include <gtest/gtest.h>

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>

#include "base/localizer.h"
#include "platform/ui/demo_shots.h"
#include "platform/ui/ui_private.h"
#include "platform/ui/window.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"
#include "stationary/ui/station_discharge_summary_window.h"
#include "tests/support/station_report_section.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

class StationSummaryWindowTest : public ::testing::Test {
protected:
    StationSummaryWindowTest() {
        SetProgramStringModule(&StationaryStringModule());
        for (int set = 0; set < 4; ++set) catalog.ResetListPreset(set);
        test::FillReportSection(session);
        parent.Create(nullptr, {0, 0, 1200, 300}, "Summary", ui::kStyleVisible);
        window.Create(&parent, parent.GetClientRect(), "DischargeSummaryWindow",
                      ui::kStyleChild | ui::kStyleVisible);
    }
    ~StationSummaryWindowTest() override {
        window.Destroy();
        parent.Destroy();
        SetProgramStringModule(nullptr);
    }

    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};
    StationSession session{&localizer};
    ui::Window parent;
    StationDischargeSummaryWindow window{catalog};
};

TEST_F(StationSummaryWindowTest, APageShowsTheMeasurementAndFollowsItsColumns) {
    using Tab = StationDischargeSummaryTab;
    EXPECT_EQ(window.ShownPage(), nullptr) << "no tab before the first measurement";
    Tab& page = window.Page(1);
    page.Refresh({&session});
    ui::demo::Pump();
    const size_t columns = page.Summary().Columns()->size();
    ASSERT_EQ(page.GetColumnCount(Tab::kListId), int(columns));
    ASSERT_EQ(page.GetItemCount(Tab::kListId), 1 + 4);
    const std::vector<SummaryRow>& rows = page.Summary().Rows();
    for (size_t c = 2; c < columns; ++c)
        EXPECT_EQ(page.GetRowText(Tab::kListId, 0, int(c)), rows[0].cells[c].text) << c;
    EXPECT_EQ(page.GetRowText(Tab::kListId, 3, 8), "Std Dev");

    // A column chosen from the menu appears; copying leaves the columns.
    page.RunMenuCommand(10048 + 8001);
    EXPECT_EQ(page.GetColumnCount(Tab::kListId), int(columns) + 1);
    page.RunMenuCommand(Tab::kCommandCopy);
    page.RunMenuCommand(10048 + 8001);
    EXPECT_EQ(page.GetColumnCount(Tab::kListId), int(columns));
    EXPECT_EQ(page.GetItemCount(Tab::kListId), 1 + 4) << "the rows are filled again";

    std::vector<int> ran;
    window.runCommand = [&](int id) { ran.push_back(id); };
    EXPECT_TRUE(window.RunCommand(StationDischargeSummaryWindow::kReport));
    EXPECT_TRUE(window.RunCommand(StationDischargeSummaryWindow::kExportAscii));
    EXPECT_FALSE(window.RunCommand(1));
    EXPECT_EQ(ran, (std::vector<int>{27253, 27255}));
}

// Every header line and every cell text fits its column in the list's own fonts; the
// check-box and icon columns are as narrow as their box or picture unless their caption
// ("Track Reference") needs more, and the box column without a caption stays narrow.
TEST_F(StationSummaryWindowTest, NoColumnCutsItsCaptionOrItsTexts) {
    using Tab = StationDischargeSummaryTab;
    Tab& page = window.Page(1);
    page.Refresh({&session});
    ui::demo::Pump();
    auto* tree = static_cast<QTreeWidget*>(ui::NativeItem(page, Tab::kListId));
    ASSERT_NE(tree, nullptr);
    const QFontMetrics header = tree->header()->fontMetrics();
    const QFontMetrics cells = tree->fontMetrics();
    const ParameterColumnList& columns = *page.Summary().Columns();
    ASSERT_EQ(page.GetColumnCount(Tab::kListId), int(columns.size()));
    int pictures = 0;
    for (int c = 0; c < int(columns.size()); ++c) {
        const int have = page.GetColumnWidth(Tab::kListId, c);
        const std::string title = page.GetColumnTitle(Tab::kListId, c);
        for (const QString& line : QString::fromStdString(title).split('\n'))
            EXPECT_GE(have, header.horizontalAdvance(line) + 6) << "column " << c << ": " << title;
        for (int r = 0; r < page.GetItemCount(Tab::kListId); ++r)
            EXPECT_GE(have, cells.horizontalAdvance(QString::fromStdString(
                                page.GetRowText(Tab::kListId, r, c))) +
                                6)
                << "column " << c << " row " << r;
        if (columns[size_t(c)].format == SummaryColumnTable::kFormatIcon && !title.empty()) {
            ++pictures;
            EXPECT_GE(have, 18) << "column " << c << ": room for its picture";
        }
    }
    EXPECT_GT(pictures, 0) << "the set shows icon columns with captions";
    EXPECT_EQ(page.GetColumnTitle(Tab::kListId, 0), "");
    EXPECT_EQ(page.GetColumnWidth(Tab::kListId, 0), 18) << "the box column without a caption";
}

}  // namespace
}  // namespace tessaro
