// The discharge summary window over its report list: tabs appear with the first
// transect, outlying rows are red, a box unticked by the user recomputes the mean row,
// the delete commands and the copy to the clipboard.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>

#include <cstring>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/ui_private.h"
#include "reports/ui/discharge_summary_window.h"
#include "tests/support/summary_records.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// The window watches two lists, and Page(1) is the one for files, which the tests fill while
// realTime stays empty. The window is declared last so it is destroyed before the lists and the
// catalogue it was given.
class SummaryWindowTest : public ::testing::Test {
protected:
    SummaryWindowTest() {
        catalog.AppendDefaultLists();
        window = std::make_unique<DischargeSummaryWindow>(catalog, realTime, files);
    }
    // Changes the list only. The window learns of it through the kSwcRefreshed event, which a test
    // sends after its last Add.
    void Add(TransectList& list, const char* name, double q, int64_t start) {
        ASSERT_TRUE(AddSummaryTransect(list, name, q, true, start));
    }
    int Column(int32_t id) const {
        const ParameterColumnList& set = catalog.ParameterLists()[4];
        for (size_t c = 0; c < set.size(); ++c)
            if (set[c].parameterId == id) return int(c);
        return -1;
    }

    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    TransectList realTime, files;
    std::unique_ptr<DischargeSummaryWindow> window;
};

// Follows one page from the empty window to a deletion. The flows repeat those of the table test:
// the mean is 100, B at 110 is red, and without C the mean becomes 105.
TEST_F(SummaryWindowTest, TabsComeWithTransectsAndTheUserUnticksOne) {
    ASSERT_TRUE(window->Create(nullptr, {0, 0, 900, 300}, "summary",
                               ui::kStyleCaption | ui::kStyleVisible));
    EXPECT_FALSE(
        window->IsItemVisible(DischargeSummaryWindow::kTabStripId));  // no transects, no tabs
    EXPECT_EQ(window->ShownPage(), nullptr);
    Add(files, "A", 100, 1);
    Add(files, "B", 110, 2);
    Add(files, "C", 90, 3);
    window->OnSwcEvent(kSwcRefreshed, 0, 0);
    // One tab and not two: the real-time list has no transects, so only the page for files is
    // shown.
    ASSERT_EQ(window->GetItemCount(DischargeSummaryWindow::kTabStripId), 1);
    ASSERT_EQ(window->ShownPage(), &window->Page(1));
    EXPECT_TRUE(window->Tools().IsButtonEnabled(DischargeSummaryWindow::kDeleteAll));
    DischargeSummaryTab& page = window->Page(1);
    // Filled by hand so the row checks below do not depend on when the page fills itself.
    page.FillRows();
    constexpr int kList = DischargeSummaryTab::kListId;
    ASSERT_EQ(page.GetItemCount(kList), 3 + 4);
    EXPECT_EQ(page.GetCellTextColor(kList, 1, 5).argb, DischargeSummaryTable::kRed);
    EXPECT_EQ(page.GetCellTextColor(kList, 0, 5).argb, DischargeSummaryTable::kWindowText);
    const int q = Column(10053);
    EXPECT_EQ(page.GetRowText(kList, 3, 10), "Statistics");
    EXPECT_EQ(page.GetRowText(kList, 4, q), "100.000");
    EXPECT_EQ(page.GetColumnWidth(kList, 0), 18);  // the check-box column

    // The user unticks C's box.
    auto* tree = static_cast<QTreeWidget*>(ui::NativeItem(page, kList));
    ASSERT_NE(tree, nullptr);
    // Changing the state on the Qt item raises the tree's own change signal, the path a click
    // takes. No FillRows follows, so the page itself must write the flag back to the list and
    // renew the mean row.
    tree->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(page.GetRowText(kList, 4, q), "105.000");
    EXPECT_EQ(int32_t(files.GetItem(2)->record.use), 0);  // a copy: the record is packed

    ASSERT_TRUE(page.CopyToClipboard());
    const std::string copied = ui::GetClipboardText();
    EXPECT_NE(copied.find("Total Q"), std::string::npos);
    // C's row starts with its unticked box as 0, then an empty cell, then the name.
    EXPECT_NE(copied.find("0\t\tC\t"), std::string::npos);

    // Row 0 is A. The command must take it from the list and from the page: two transects and four
    // statistics rows remain.
    page.SelectRow(kList, 0);
    window->RunCommand(DischargeSummaryWindow::kDeleteSelected);
    EXPECT_EQ(files.Count(), 2);
    EXPECT_EQ(page.GetItemCount(kList), 2 + 4);
    // The highlight is on at the start, so one command turns it off, and the tool button has to
    // follow.
    window->RunCommand(DischargeSummaryWindow::kHighlight);
    EXPECT_FALSE(window->Highlight());
    EXPECT_FALSE(window->Tools().IsButtonChecked(DischargeSummaryWindow::kHighlight));
}

// The long transect name makes a cell the widest text of its column, while other columns are ruled
// by their caption, so both kinds of minimum width are exercised.
TEST_F(SummaryWindowTest, NoCaptionOrValueIsCutAtTheWidthOfASmallScreen) {
    // At 1120 pixels the even share of the columns is narrower than "Left Distance" or
    // "Mean Speed": such a column takes what it needs and the list scrolls sideways.
    ASSERT_TRUE(window->Create(nullptr, {0, 0, 1120, 300}, "summary",
                               ui::kStyleCaption | ui::kStyleVisible));
    Add(files, "Bridge_20240517_093000", 100, 1);
    Add(files, "B", 110, 2);
    window->OnSwcEvent(kSwcRefreshed, 0, 0);
    DischargeSummaryTab& page = window->Page(1);
    page.FillRows();
    constexpr int kList = DischargeSummaryTab::kListId;
    auto* tree = static_cast<QTreeWidget*>(ui::NativeItem(page, kList));
    ASSERT_NE(tree, nullptr);
    // The header and the cells may have different fonts, so each text is measured with the font it
    // is drawn in.
    const QFontMetrics header = tree->header()->fontMetrics();
    const QFontMetrics cells = tree->fontMetrics();
    for (int c = 0; c < page.GetColumnCount(kList); ++c) {
        if (page.GetColumnWidth(kList, c) == 18) continue;  // check boxes and icons
        // A caption may be broken over several lines. Only its longest line sets the width, so the
        // lines are measured one by one, with 6 pixels to spare.
        for (const QString& line :
             QString::fromStdString(page.GetColumnTitle(kList, c)).split('\n'))
            EXPECT_GE(page.GetColumnWidth(kList, c), header.horizontalAdvance(line) + 6)
                << "column " << c << ": " << line.toStdString();
        // The statistics rows are included, as their labels and numbers need room too.
        for (int r = 0; r < page.GetItemCount(kList); ++r)
            EXPECT_GE(
                page.GetColumnWidth(kList, c),
                cells.horizontalAdvance(QString::fromStdString(page.GetRowText(kList, r, c))) + 6)
                << "column " << c << " row " << r << ": " << page.GetRowText(kList, r, c);
    }
}

// The count is read straight after each command, so the columns must be rebuilt before
// RunMenuCommand returns. The same command, 10005 + 8001 = 18006, adds the column and then removes
// it.
TEST_F(SummaryWindowTest, TheColumnMenuRebuildsTheColumns) {
    ASSERT_TRUE(window->Create(nullptr, {0, 0, 900, 300}, "summary",
                               ui::kStyleCaption | ui::kStyleVisible));
    Add(files, "A", 100, 1);
    window->OnSwcEvent(kSwcRefreshed, 0, 0);
    DischargeSummaryTab& page = window->Page(1);
    const int before = page.GetColumnCount(DischargeSummaryTab::kListId);
    page.RunMenuCommand(10005 + 8001);  // Temperature, not in the set: appended
    EXPECT_EQ(page.GetColumnCount(DischargeSummaryTab::kListId), before + 1);
    page.RunMenuCommand(10005 + 8001);
    EXPECT_EQ(page.GetColumnCount(DischargeSummaryTab::kListId), before);
}

}  // namespace
}  // namespace tessaro
