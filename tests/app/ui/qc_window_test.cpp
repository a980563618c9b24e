// The quality-control panel on the offscreen platform: what its list shows after the
// live and the full check, its category menu, and that a connected session never runs
// the full check.
#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTreeWidget>

#include <string>
#include <vector>

#include "app/ui/qc_window.h"
#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_private.h"
#include "processing/sample_blocks.h"
#include "processing/sample_status_blocks.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Drives a QcWindow through session events and compares the text rows it lists afterwards. The
// fixture puts the panel in a visible parent, hands it the session and also registers it as an
// event handler. A test then adds samples to the active list and calls Notify, with
// kSessionNewData for the live check and kSessionProcessingApplied for the full one. The menu is
// answered by a hook instead of a user. Session, panel and hook are tied to each other by
// pointers, so TearDown undoes those ties before the members are destroyed.
class QcWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        session.Transect().process = 1;
        SetupModel& setup = session.Transect().setup;
        setup.SetValue(20005, ZtsValue(int16_t(1)));
        setup.SetValue(20004, ZtsValue(int16_t(2)));
        setup.SetValue(20009, ZtsValue(0.3));
        ASSERT_TRUE(parent.Create(nullptr, {0, 0, 260, 200}, "SideBar", ui::kStyleVisible));
        qc.SetSession(&session);
        session.AddEventHandler(&qc);
        ASSERT_TRUE(qc.Create(&parent, {0, 0, 260, 200}, "QcWindow",
                              ui::kStyleChild | ui::kStyleVisible | ui::kStyleBorder));
    }
    void TearDown() override {
        // The hooks set by the tests capture locals of the test body by reference. Those are gone
        // by now, so an empty hook has to replace them before anything could raise a menu again.
        ui::SetMenuHook({});
        // The panel is declared after the session and is destroyed first; without this the session
        // would still hold a pointer to it as an event handler.
        session.RemoveEventHandler(&qc);
        // The connection used by the connected test is a local of its body and has already ended
        // when TearDown runs, so the session must not keep the pointer.
        session.SetConnection(nullptr);
        session.usesConnectionStream = 0;
    }

    // A sample of the active list (the cursor on it) with the number of good cells.
    void Add(uint32_t number, uint8_t cells = 10, int step = 3) {
        SampleList& list = session.Transect().ActiveSamples();
        SampleRecord* r = list.Append();
        r->data.sampleNumber = number;
        r->data.step = uint16_t(step);
        // Consecutive numbers lie 1,000,000 apart: sample 11 gets 800000011000000 and sample 12
        // gets 800000012000000.
        r->data.sampleTime = int64_t(800000000 + number) * 1000000;
        // The status is a copy of a block inside the record. The fields set on it reach the record
        // only through StoreBlock below.
        auto status = LoadBlock<SampleSystemStatusBlock>(r->data.systemStatus);
        status.goodCells = cells;
        status.btStatus = 2;
        status.depthStatus = 2;
        status.batteryVoltage = 155;
        StoreBlock(status, r->data.systemStatus);
        // After an Append the count is at least 1, so the index of the new sample is valid.
        list.cursor = list.Count() - 1;
    }

    // Declaration order matters: the catalogue is built on the localizer and the panel on the
    // catalogue, and destruction runs the other way round.
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    Session session{u"/data/file.tsd", u"file", nullptr, nullptr};
    ui::Window parent;
    QcWindow qc{catalog};
};

TEST_F(QcWindowTest, AMeasurementWithoutWarningsShowsOneRowSayingSo) {
    // Numbers 11 to 13 leave no gap and each sample has 10 good cells, so neither the
    // missing-sample nor the cell check has anything to say.
    for (uint32_t n = 11; n <= 13; ++n) Add(n);
    EXPECT_EQ(qc.RowTexts(), std::vector<std::string>{"No QC Warnings"});
    session.Notify(kSessionProcessingApplied, 0, 0);
    EXPECT_EQ(qc.RowTexts(), std::vector<std::string>{"No QC Warnings"});
    EXPECT_EQ(qc.GetColumnWidth(QcWindow::kListId, 0), QcWindow::kColumnWidth);
}

TEST_F(QcWindowTest, TheLiveCheckShowsNewestFirstAndATransectsFirstSampleClearsIt) {
    Add(11, 1);
    session.Notify(kSessionNewData, 0, 0);
    // The row for sample 11 must survive this second event; the live check adds to the list
    // instead of rebuilding it from the newest sample.
    Add(12, 1);
    session.Notify(kSessionNewData, 0, 0);
    EXPECT_EQ(qc.RowTexts(), (std::vector<std::string>{"#12: Number of cells is less than 2",
                                                       "#11: Number of cells is less than 2"}));
    // The next transect's first sample.
    session.Transect().ActiveSamples() = SampleList();
    // The list was just replaced by an empty one, so this sample is its first. It has 10 good
    // cells and brings no warning of its own.
    Add(1);
    session.Notify(kSessionNewData, 0, 0);
    EXPECT_EQ(qc.RowTexts(), std::vector<std::string>{"No QC Warnings"});
}

TEST_F(QcWindowTest, AMessageWiderThanThePanelCanBeScrolledToWhole) {
    // "#12: Number of cells is less than 2" is wider than a narrow side bar: the list
    // scrolls sideways to its end instead of cutting it at the panel's edge.
    qc.Move({0, 0, 150, 200});
    Add(12, 1);
    session.Notify(kSessionNewData, 0, 0);
    auto* tree = qobject_cast<QTreeWidget*>(ui::NativeItem(qc, QcWindow::kListId));
    ASSERT_NE(tree, nullptr);
    // The viewport width and the scroll range read below depend on the layout, which is settled by
    // pending events.
    QApplication::processEvents();
    const int text =
        tree->fontMetrics().horizontalAdvance(QString::fromStdString(qc.RowTexts().front()));
    // A text that fits would pass the range check below with a scroll maximum of 0 and prove
    // nothing.
    ASSERT_GT(text, tree->viewport()->width()) << "the message is wider than the panel";
    EXPECT_NE(tree->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // At the far right the view ends at maximum plus viewport width. A text of 220 pixels in a
    // view of 140 therefore needs a maximum of at least 80.
    EXPECT_GE(tree->horizontalScrollBar()->maximum() + tree->viewport()->width(), text);
}

TEST_F(QcWindowTest, TheMenuListsTheCategoriesSeenAndHidingOneDropsItsWarnings) {
    Add(11, 1);
    // The jump from 11 to 13 leaves one sample missing, reported under number 12.
    Add(13);
    session.Notify(kSessionProcessingApplied, 0, 0);
    // The full check lists in sample order with the transect's total last, unlike the live list,
    // which starts with the newest.
    EXPECT_EQ(qc.RowTexts(),
              (std::vector<std::string>{"#11: Number of cells is less than 2",
                                        "#12: 1 missing sample", "1 missing sample in transect"}));
    std::vector<std::string> items;
    ui::SetMenuHook([&](const ui::Menu& menu) {
        items.clear();
        for (const ui::Menu::Item& i : menu.Items())
            items.push_back(i.text + ((i.flags & ui::kMenuChecked) ? " [x]" : ""));
        // The hook's return value counts as the chosen entry, so this picks the checked cells
        // category and thereby hides it.
        return QcMenuCommand(QcCategory::kCells);
    });
    qc.ShowContextMenu({10, 10});
    EXPECT_EQ(items, (std::vector<std::string>{"Show Cells Warnings [x]",
                                               "Show Missing Samples Warnings [x]"}));
    EXPECT_EQ(qc.RowTexts(),
              (std::vector<std::string>{"#12: 1 missing sample", "1 missing sample in transect"}));
    // The hidden category stays in the menu, unchecked; dismissing it changes nothing.
    ui::SetMenuHook([&](const ui::Menu& menu) {
        items.clear();
        for (const ui::Menu::Item& i : menu.Items())
            items.push_back(i.text + ((i.flags & ui::kMenuChecked) ? " [x]" : ""));
        return 0;
    });
    qc.ShowContextMenu({10, 10});
    EXPECT_EQ(items, (std::vector<std::string>{"Show Cells Warnings",
                                               "Show Missing Samples Warnings [x]"}));
    EXPECT_EQ(qc.RowTexts().size(), 2u);
}

TEST_F(QcWindowTest, AConnectedSessionNeverRunsTheFullCheckNorOffersTheMenu) {
    SystemConnection connection(session.Client(), session.SystemInfo());
    session.SetConnection(&connection);
    session.usesConnectionStream = 1;
    session.ownsStream = 1;
    ASSERT_TRUE(session.IsConnected());
    Add(11, 1);
    session.Notify(kSessionProcessingApplied, 0, 0);
    // Sample 11 has one good cell and would be listed by a full check, so the unchanged row shows
    // that none ran.
    EXPECT_EQ(qc.RowTexts(), std::vector<std::string>{"No QC Warnings"});
    bool asked = false;
    ui::SetMenuHook([&](const ui::Menu&) {
        asked = true;
        return 0;
    });
    session.Notify(kSessionNewData, 0, 0);
    EXPECT_EQ(qc.RowTexts(), std::vector<std::string>{"#11: Number of cells is less than 2"});
    qc.ShowContextMenu({10, 10});
    // The panel lists a cells warning at this point, so the menu is withheld because of the
    // connection and not for want of a category.
    EXPECT_FALSE(asked);
    session.ownsStream = 0;
}

}  // namespace
}  // namespace tessaro
