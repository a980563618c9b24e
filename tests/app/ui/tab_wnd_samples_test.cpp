// The samples page in its window: rows shaded and following the session, row clicks
// in both processes, the "Use" box reprocessing a station list and selecting its row,
// the column menu, header drags, narrow check-box columns and the clipboard.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/ui/tab_wnd_samples.h"
#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "platform/ui/application.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/ui_private.h"
#include "plot/ui/contour_handler.h"
#include "plot/ui/profile_handler.h"
#include "tests/support/synthetic_transect.h"
// Qt last: its keyword macros must not meet the project's headers.
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>

#include "tests/zcp/ui/row_clicks.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;
constexpr int kList = TabWndSamples::kListId;

class SamplesPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        catalog.unitSystem = kUnitsMetric;
        catalog.AppendDefaultLists();
        ASSERT_TRUE(parent.Create(nullptr, {0, 0, 900, 600}, "session", ui::kStyleVisible));
    }
    void TearDown() override {
        page.Destroy();
        ui::ClearTestHooks();
    }
    void MovingBoat(int samples) {
        river.samples = samples;
        ASSERT_TRUE(river.Record(session.Transect(), [](int, SampleRecord&) {}));
        session.Transect().step = 3;
    }
    // Stations in list A, as the stationary process keeps them.
    void Stations(int count) {
        TransectData& t = session.Transect();
        t.process = 2;
        for (int i = 0; i < count; ++i) {
            SampleRecord r;
            r.data.process = 2;
            r.data.sampleNumber = uint32_t(i);
            ASSERT_TRUE(t.listA.Add(r));
        }
        t.listA.cursor = 0;
    }
    void Open() {
        page.Init(TabWndSamples::kPageId, 27080, "Samples", " ", &catalog, nullptr, &session, 1);
        ASSERT_TRUE(page.Create(&parent, {0, 0, 900, 600}, "TabWndSamplesList", ui::kStyleChild));
        page.Show();
        page.Move({0, 0, 900, 500});
        page.Move({0, 0, 900, 600});
        session.Notify(kSessionTabSelection, 2, 0);
        tree = qobject_cast<QTreeWidget*>(ui::NativeItem(page, kList));
        ASSERT_NE(tree, nullptr);
    }
    int Rows() const { return page.GetItemCount(kList); }
    void ClickCell(int row, int column) {
        const QRect r = tree->visualRect(tree->model()->index(row, column));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }

    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    Session session{u"file", u"title", nullptr, nullptr};
    SyntheticTransect river;
    ui::Window parent;
    TabWndSamples page;
    QTreeWidget* tree = nullptr;
};

TEST_F(SamplesPageTest, OddRowsAreShadedAndTheRowsFollowTheCursor) {
    ASSERT_NO_FATAL_FAILURE(MovingBoat(8));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Rows(), 8);
    EXPECT_EQ(page.GetColumnCount(kList), int(catalog.ParameterLists()[1].size()));
    const ui::Color shade(catalog.AlternateRowColour());
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(page.GetCellBackground(kList, r, 3), r % 2 ? shade : ui::Color(0u)) << r;
        EXPECT_EQ(page.GetCellTextColor(kList, r, 3),
                  r % 2 ? ui::Color::Rgb(0, 0, 0) : ui::Color(0u));
    }
    EXPECT_EQ(page.GetSelectedRows(kList), (std::vector<int>{7}));
    // The keyboard's cursor steps back: the rows after it go, and come back.
    SampleList& list = session.Transect().listB;
    list.cursor = 3;
    session.Notify(kSessionCursorMoved, 0, 0);
    EXPECT_EQ(Rows(), 4);
    EXPECT_EQ(page.GetSelectedRows(kList), (std::vector<int>{3}));
    list.cursor = 7;
    session.Notify(kSessionCursorMoved, 0, 0);
    EXPECT_EQ(Rows(), 8);
    EXPECT_EQ(page.GetCellBackground(kList, 5, 0), shade);
    // "Loop Corrected Total Q" is the last column of the default list.
    const int loop = page.GetColumnCount(kList) - 1;
    EXPECT_EQ(page.GetRowText(kList, 2, loop), "--");
    session.loopCorrectionApplied = 1;
    session.loopCorrection = 2.5;
    session.Notify(kSessionNewData, 0, 0);
    EXPECT_EQ(page.GetRowText(kList, 2, loop), "2.500");

    // A click on a row of a moving-boat list leaves the session's cursor alone.
    ClickRow(page, kList, 1);
    EXPECT_EQ(list.cursor, 7);
    // The plots: contour then profile under the list.
    ASSERT_NE(page.Contour(), nullptr);
    ASSERT_NE(page.Profile(), nullptr);
    EXPECT_EQ(page.Contour()->layout()->graphId, 256 | 0x20);
    EXPECT_EQ(page.Profile()->layout()->graphId, 256 | 0x30);
    const SamplesPageLayout at = LayOutSamplesPage({0, 0, 900, 600}, 2);
    EXPECT_EQ(at.list, (ui::Rect{2, 2, 898, 396}));
    EXPECT_EQ(at.profile, (ui::Rect{2, 398, 262, 596}));
    EXPECT_EQ(at.contour, (ui::Rect{262, 398, 898, 596}));
    EXPECT_EQ(page.Profile()->GetGraph()->GetClientRect().Width(), 260);
}

TEST_F(SamplesPageTest, ALongTransectShowsItsLastSamplesAndNewDataRewritesTheRowBefore) {
    catalog.ParameterLists()[1] = {{10035, 0, 0}, {10059, 0, 0}};
    ASSERT_NO_FATAL_FAILURE(MovingBoat(300));
    SampleList& list = session.Transect().listB;
    list.cursor = 298;
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Rows(), 299);
    EXPECT_EQ(page.GetSelectedRows(kList), (std::vector<int>{298}));
    QApplication::processEvents();
    const QRect last = tree->visualItemRect(tree->topLevelItem(298));
    EXPECT_TRUE(tree->viewport()->rect().contains(last)) << "the cursor's row in view";
    for (const int row : {0, 150, 297, 298}) {
        SCOPED_TRACE(row);
        ASSERT_NE(page.Table(), nullptr);
        EXPECT_EQ(page.GetRowText(kList, row, 0),
                  page.Table()->RowCells(*list.At(row), {})[0].text);
        EXPECT_EQ(page.GetCellBackground(kList, row, 1),
                  row % 2 ? ui::Color(catalog.AlternateRowColour()) : ui::Color(0u));
    }
    // The record before a new sample grew: its row is read again, the rows above are not.
    const std::string before = page.GetRowText(kList, 297, 0);
    list.At(298)->data.sampleNumber = 5000;
    list.At(297)->data.sampleNumber = 40;
    list.cursor = 299;
    session.Notify(kSessionNewData, 0, 0);
    ASSERT_EQ(Rows(), 300);
    EXPECT_EQ(page.GetRowText(kList, 298, 0), "5,000");
    EXPECT_EQ(page.GetRowText(kList, 297, 0), before);
    EXPECT_EQ(page.GetSelectedRows(kList), (std::vector<int>{299}));
    ASSERT_TRUE(page.CopyToClipboard());
    const std::string copied = ui::GetClipboardText();
    EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 2 + 300);
    EXPECT_NE(copied.find("\n40\t"), std::string::npos)
        << "the copy takes the samples as they are";
}

TEST_F(SamplesPageTest, EveryTextFitsItsColumn) {
    // "In Transect" and "12:00:19 AM" are wider than the columns' first 70 pixels:
    // each text column grows to its longest text in the list's own font.
    ASSERT_NO_FATAL_FAILURE(MovingBoat(4));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Rows(), 4);
    const QFontMetrics metrics = tree->fontMetrics();
    for (int c = 0; c < page.GetColumnCount(kList); ++c) {
        for (int r = 0; r < Rows(); ++r) {
            const std::string text = page.GetRowText(kList, r, c);
            EXPECT_GE(page.GetColumnWidth(kList, c),
                      metrics.horizontalAdvance(QString::fromStdString(text)) + 6)
                << "column " << c << " row " << r << ": " << text;
        }
    }
}

TEST_F(SamplesPageTest, AHiddenPageCatchesUpWhenShown) {
    ASSERT_NO_FATAL_FAILURE(MovingBoat(6));
    session.Transect().listB.cursor = 2;
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Rows(), 3);
    page.Show(false);
    session.Transect().listB.cursor = 5;
    session.Notify(kSessionNewData, 0, 0);
    session.Notify(kSessionDataChanged, 0, 0);
    EXPECT_EQ(Rows(), 3);
    page.Show(true);
    session.Notify(kSessionTabSelection, 2, 0);
    EXPECT_EQ(Rows(), 6);
}

TEST_F(SamplesPageTest, StationRowsMoveTheCursorAndTheirUseBoxReprocessesAndSelects) {
    ASSERT_NO_FATAL_FAILURE(Stations(4));
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(Rows(), 4) << "every station";
    ASSERT_EQ(catalog.ParameterLists()[3].front().parameterId, 10089);
    EXPECT_EQ(page.GetColumnWidth(kList, 0), 18);
    EXPECT_TRUE(page.IsCellChecked(kList, 2, 0));

    struct Events : SessionEventHandler {
        int32_t OnSessionEvent(int32_t e, int32_t, int32_t) override {
            seen.push_back(e);
            return 0;
        }
        std::vector<int32_t> seen;
    } events;
    session.AddEventHandler(&events);
    ClickRow(page, kList, 2);
    EXPECT_EQ(session.Transect().listA.cursor, 2);
    EXPECT_EQ(events.seen, (std::vector<int32_t>{kSessionCursorMoved}));

    // Station 3's box unticked (without a click on its row): its Use is 0, the data
    // changed, and the refresh that follows selects it and makes it the current station.
    events.seen.clear();
    tree->topLevelItem(3)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(session.Transect().listA.At(3)->use, 0);
    EXPECT_FALSE(page.IsCellChecked(kList, 3, 0));
    EXPECT_EQ(session.Transect().markedSample, -1);
    EXPECT_EQ(page.GetSelectedRows(kList), (std::vector<int>{3}));
    EXPECT_EQ(session.Transect().listA.cursor, 3);
    // The cursor event is raised by the page while the data event is still being told.
    EXPECT_EQ(events.seen, (std::vector<int32_t>{kSessionCursorMoved, kSessionDataChanged}));
    // A click on a box selects its row, as the user's click on the row does.
    ClickCell(1, 0);
    EXPECT_EQ(session.Transect().listA.At(1)->use, 0);
    EXPECT_EQ(session.Transect().listA.cursor, 1);
    session.RemoveEventHandler(&events);
}

TEST_F(SamplesPageTest, TheColumnMenuAddsAndRemovesColumnsAndCopies) {
    ASSERT_NO_FATAL_FAILURE(MovingBoat(4));
    catalog.ParameterLists()[1] = {{10086, 0, 0}, {10059, 0, 0}};
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(page.GetColumnCount(kList), 2);
    EXPECT_EQ(page.GetColumnTitle(kList, 1), "Depth\n(m)");

    // A right click on a row offers nothing; below the rows the menu comes.
    int shown = 0;
    ui::SetMenuHook([&](const ui::Menu& menu) {
        ++shown;
        EXPECT_NE(menu.Find(TabWndSamples::kCmdCopy), nullptr);
        const ui::Menu::Item* depth = menu.Find(10059);
        EXPECT_TRUE(depth && (depth->flags & ui::kMenuChecked));
        return 10155;  // "BT Beam Depth"
    });
    const QPoint empty(10, tree->viewport()->height() - 3);
    QContextMenuEvent below(QContextMenuEvent::Mouse, empty, tree->viewport()->mapToGlobal(empty));
    QApplication::sendEvent(tree->viewport(), &below);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(page.GetColumnCount(kList), 6) << "four beam depths added";
    EXPECT_EQ(Rows(), 4);
    // "Use" after them: a narrow box that still edits its own row.
    page.RunMenuCommand(10089);
    ASSERT_EQ(page.GetColumnCount(kList), 7);
    EXPECT_EQ(page.GetColumnWidth(kList, 6), 70) << "until the page is laid out";
    page.Move({0, 0, 900, 580});
    EXPECT_EQ(page.GetColumnWidth(kList, 6), 18);
    ClickCell(1, 6);
    EXPECT_EQ(session.Transect().listB.At(1)->use, 0);
    EXPECT_EQ(session.Transect().listB.At(0)->use, 1);
    // Choosing a column that is there removes it.
    page.RunMenuCommand(10059);
    EXPECT_EQ(page.GetColumnCount(kList), 6);

    // A header drag moves the list's entry; the columns come back in the new order.
    tree->header()->moveSection(5, 0);  // "Use" to the front
    QApplication::processEvents();
    EXPECT_EQ(catalog.ParameterLists()[1].front().parameterId, 10089);
    EXPECT_EQ(page.GetColumnTitle(kList, 0), "Use");
    EXPECT_EQ(page.GetColumnPosition(kList, 0), 0);

    ASSERT_TRUE(page.CopyToClipboard());
    const std::string copied = ui::GetClipboardText();
    EXPECT_EQ(copied.substr(0, 9), "Use\tStep\t");
    EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 2 + 4);
}

TEST_F(SamplesPageTest, NoProcessListNoColumnsAndUnitsRenameTheColumns) {
    ASSERT_NO_FATAL_FAILURE(MovingBoat(3));
    session.Transect().process = 7;
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(page.GetColumnCount(kList), 0);
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(page.ColumnMenu().IsEmpty());
    EXPECT_FALSE(page.CopyToClipboard());
    page.Destroy();

    session.Transect().process = 1;
    catalog.ParameterLists()[1] = {{10059, 0, 0}};
    TabWndSamples other;
    other.Init(TabWndSamples::kPageId, 27080, "Samples", " ", &catalog, nullptr, &session, 1);
    ASSERT_TRUE(other.Create(&parent, {0, 0, 900, 600}, "TabWndSamplesList", ui::kStyleChild));
    other.Show();
    catalog.unitSystem = kUnitsEnglish;
    catalog.Notify(kUiDisplayChanged, 0);
    EXPECT_EQ(other.GetColumnTitle(kList, 0), "Depth\n(ft)");
    other.Destroy();
    EXPECT_EQ(session.HandlerCount(), 0u);
    EXPECT_EQ(catalog.ListenerCount(), 0u);
}

}  // namespace
}  // namespace tessaro
