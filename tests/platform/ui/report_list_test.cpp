#include <gtest/gtest.h>

#include <algorithm>

#include <QtGui/QContextMenuEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

#include "platform/ui/row_storage.h"
#include "platform/ui/ui_private.h"
#include "platform/ui/window.h"

namespace ui = platform::ui;

namespace {

constexpr int kList = 4004;

struct Note {
    int code, item;
    int64_t value;
    std::string text;
    bool operator==(const Note&) const = default;
};

class Host : public ui::Window {
public:
    std::vector<Note> notes;

protected:
    int64_t OnNotify(int, ui::Notify& n) override {
        notes.push_back({n.code, n.item, n.value, n.text});
        return 0;
    }
};

// A list of `rows` rows under columns "Use" (editable box), "Name", "Q" (read-only
// box) and "Note" (editable text).
class ReportList : public ::testing::Test {
protected:
    void Make(uint32_t style, int rows = 4) {
        ASSERT_TRUE(host_.Create(nullptr, {0, 0, 420, 240}, "list", ui::kStyleVisible));
        ASSERT_TRUE(host_.CreateControl(ui::ControlKind::ListView, kList, {0, 0, 420, 240}, "",
                                        ui::kStyleVisible | style));
        host_.InsertColumn(kList, 0, "Use", 40, ui::kColCheckBox | ui::kColEditable);
        host_.InsertColumn(kList, 1, "Name", 120);
        host_.InsertColumn(kList, 2, "Q", 40, ui::kColCheckBox);
        host_.InsertColumn(kList, 3, "Note", 120, ui::kColEditable);
        for (int r = 0; r < rows; ++r) {
            host_.InsertRow(kList, r, "");
            host_.SetRowText(kList, r, 1, "row " + std::to_string(r));
        }
        tree_ = static_cast<QTreeWidget*>(ui::NativeItem(host_, kList));
        ASSERT_NE(tree_, nullptr);
        QApplication::processEvents();
    }
    void PressSpaceOn(int row, int column) {
        tree_->setCurrentItem(tree_->topLevelItem(row), column);
        QTest::keyClick(tree_, Qt::Key_Space);
    }
    Host host_;
    QTreeWidget* tree_ = nullptr;
};

}  // namespace

TEST_F(ReportList, CellColoursRowsAndBoxesSetByTheProgramNotifyNothing) {
    Make(0);
    const ui::Color red = ui::Color::Rgb(255, 0, 0), white = ui::Color::Rgb(255, 255, 255);
    const ui::Color shade = ui::Color::Rgb(0xEE, 0xEE, 0xEE);
    host_.SetCellColors(kList, 1, -1, ui::Color(0u), shade);  // the whole row shaded
    host_.SetCellColors(kList, 1, 3, red, white);             // one cell red on white
    EXPECT_EQ(host_.GetCellBackground(kList, 1, 1), shade);
    EXPECT_EQ(host_.GetCellTextColor(kList, 1, 1), ui::Color(0u));  // the list's own
    EXPECT_EQ(host_.GetCellTextColor(kList, 1, 3), red);
    EXPECT_EQ(host_.GetCellBackground(kList, 1, 3), white);
    host_.SetCellColors(kList, 1, -1, ui::Color(0u), ui::Color(0u));
    EXPECT_EQ(host_.GetCellBackground(kList, 1, 3), ui::Color(0u));

    host_.SetCellCheck(kList, 2, 0, true);
    EXPECT_TRUE(host_.IsCellChecked(kList, 2, 0));
    host_.HideCellCheck(kList, 3, 0);  // a row without its box
    EXPECT_FALSE(host_.IsCellChecked(kList, 3, 0));
    EXPECT_FALSE(host_.IsCellChecked(kList, 1, 0));
    host_.InsertRow(kList, 0, "");  // rows below move down with their state
    EXPECT_TRUE(host_.IsCellChecked(kList, 3, 0));
    EXPECT_EQ(host_.GetRowText(kList, 2, 1), "row 1");
    host_.DeleteRow(kList, 0);
    host_.DeleteRow(kList, 99);  // outside: nothing
    EXPECT_EQ(host_.GetItemCount(kList), 4);
    EXPECT_EQ(host_.GetRowText(kList, 0, 1), "row 0");
    EXPECT_TRUE(host_.notes.empty());
}

TEST_F(ReportList, TheUserTogglesEditableBoxesAndEditsEditableTextOnly) {
    Make(0);
    PressSpaceOn(1, 0);
    EXPECT_TRUE(host_.IsCellChecked(kList, 1, 0));
    PressSpaceOn(1, 2);  // the read-only box stays as it is
    EXPECT_FALSE(host_.IsCellChecked(kList, 1, 2));

    host_.EditCell(kList, 2, 1);  // not editable: no editor
    EXPECT_EQ(tree_->viewport()->findChild<QLineEdit*>(), nullptr);
    host_.EditCell(kList, 2, 3);
    auto* editor = tree_->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("left edge estimated");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the editor commits from the event queue
    EXPECT_EQ(host_.GetRowText(kList, 2, 3), "left edge estimated");

    std::vector<Note> changes;
    for (const Note& n : host_.notes)
        if (n.code == ui::kLvnCellChanged) changes.push_back(n);
    EXPECT_EQ(changes, (std::vector<Note>{{ui::kLvnCellChanged, 1, 0, "1"},
                                          {ui::kLvnCellChanged, 2, 3, "left edge estimated"}}));
}

TEST_F(ReportList, MultiSelectionHeaderDragAndRightClicks) {
    Make(ui::kCtlMultiSelect | ui::kCtlHeaderDrag);
    host_.SelectRow(kList, 1);
    host_.SelectRow(kList, 3);
    EXPECT_EQ(host_.GetSelectedRows(kList), (std::vector<int>{1, 3}));
    host_.SelectRow(kList, 1, false);
    EXPECT_EQ(host_.GetSelectedRows(kList), (std::vector<int>{3}));
    // Ctrl+click adds a row as the user selects it.
    const QRect row0 = tree_->visualItemRect(tree_->topLevelItem(0));
    QTest::mouseClick(tree_->viewport(), Qt::LeftButton, Qt::ControlModifier, row0.center());
    EXPECT_EQ(host_.GetSelectedRows(kList), (std::vector<int>{0, 3}));

    // A header drag of "Use" behind "Q": columns keep their numbers.
    tree_->header()->moveSection(0, 2);
    EXPECT_EQ(host_.GetColumnPosition(kList, 0), 2);
    EXPECT_EQ(host_.GetColumnPosition(kList, 1), 0);
    host_.SetRowText(kList, 0, 1, "still column 1");
    EXPECT_EQ(host_.GetRowText(kList, 0, 1), "still column 1");

    host_.notes.clear();
    QContextMenuEvent onRow(QContextMenuEvent::Mouse, row0.center(),
                            tree_->viewport()->mapToGlobal(row0.center()));
    QApplication::sendEvent(tree_->viewport(), &onRow);
    const QPoint empty(10, tree_->viewport()->height() - 3);
    QContextMenuEvent below(QContextMenuEvent::Mouse, empty, tree_->viewport()->mapToGlobal(empty));
    QApplication::sendEvent(tree_->viewport(), &below);
    ASSERT_EQ(host_.notes.size(), 2u);
    EXPECT_EQ(host_.notes[0].code, ui::kNmRClick);
    EXPECT_EQ(host_.notes[0].item, 0);
    EXPECT_EQ(host_.notes[1].item, -1);  // no row there
}

TEST_F(ReportList, ColumnMovesAreReportedAndOffWithoutHeaderDrag) {
    Make(ui::kCtlHeaderDrag);
    tree_->header()->moveSection(3, 0);
    ASSERT_FALSE(host_.notes.empty());
    EXPECT_EQ(host_.notes.back(), (Note{ui::kLvnColumnMoved, 3, 0, ""}));
    Host plain;
    ASSERT_TRUE(plain.Create(nullptr, {0, 0, 200, 100}, "plain", 0));
    plain.CreateControl(ui::ControlKind::ListView, 1, {0, 0, 200, 100}, "");
    EXPECT_FALSE(static_cast<QTreeWidget*>(ui::NativeItem(plain, 1))->header()->sectionsMovable());
}

TEST_F(ReportList, KeyboardNavigationCanBeTurnedOff) {
    for (const bool off : {false, true}) {
        SCOPED_TRACE(off);
        Host host;
        ASSERT_TRUE(host.Create(nullptr, {0, 0, 200, 150}, "keys", ui::kStyleVisible));
        host.CreateControl(ui::ControlKind::ListView, kList, {0, 0, 200, 150}, "",
                           ui::kStyleVisible | (off ? ui::kCtlNoKeyboard : 0u));
        host.InsertColumn(kList, 0, "Name", 100);
        for (int r = 0; r < 3; ++r) host.InsertRow(kList, r, "row");
        host.SetCurSel(kList, 0);
        QTest::keyClick(ui::NativeItem(host, kList), Qt::Key_Down);
        EXPECT_EQ(host.GetCurSel(kList), off ? 0 : 1);
    }
}

TEST_F(ReportList, HeadersHideTakeTwoLinesAndTheOwnersColours) {
    Make(ui::kCtlTwoLineHeader);
    const int oneLine = QFontMetrics(tree_->header()->font()).height();
    EXPECT_GE(tree_->header()->height(), 2 * oneLine);
    host_.SetHeaderColors(kList, ui::Color::Rgb(255, 255, 255), ui::Color::Rgb(70, 100, 149));
    const QImage header = tree_->header()->grab().toImage();
    EXPECT_EQ(QColor(header.pixel(60, header.height() / 2)), QColor(70, 100, 149));

    Host hidden;
    ASSERT_TRUE(hidden.Create(nullptr, {0, 0, 200, 100}, "hidden", ui::kStyleVisible));
    hidden.CreateControl(ui::ControlKind::ListView, 1, {0, 0, 200, 100}, "",
                         ui::kStyleVisible | ui::kCtlNoHeader);
    EXPECT_TRUE(static_cast<QTreeWidget*>(ui::NativeItem(hidden, 1))->isHeaderHidden());
}

// What the list draws: a shaded row keeps its shade under its check-box cells and
// under a cell given a text colour alone, a cell with a background of its own shows it
// inside the shaded row (set before or after the row), and a ticked box draws its
// tick in the list's colours whatever the row's text colour.
TEST_F(ReportList, ShadedRowsColourEveryCellAndBoxesAreDrawn) {
    Make(0);
    const ui::Color red = ui::Color::Rgb(255, 0, 0);
    const ui::Color shade = ui::Color::Rgb(0xC0, 0xD0, 0xF0),
                    own = ui::Color::Rgb(0xF0, 0xE0, 0x40);
    host_.SetCellColors(kList, 1, -1, red, shade);
    host_.SetCellColors(kList, 1, 3, red, own);
    host_.SetCellColors(kList, 1, 1, red, ui::Color(0u));  // text colour only
    host_.SetCellColors(kList, 1, 2, red, ui::Color(0u));
    host_.SetCellCheck(kList, 1, 0, true);
    host_.SetCellCheck(kList, 1, 2, true);
    EXPECT_EQ(host_.GetCellBackground(kList, 1, 1), shade);
    EXPECT_EQ(host_.GetCellBackground(kList, 1, 3), own);
    QApplication::processEvents();
    const QImage image = tree_->viewport()->grab().toImage();
    const QRect row = tree_->visualItemRect(tree_->topLevelItem(1));
    const int y = row.center().y();
    const auto cellX = [&](int column) { return tree_->header()->sectionViewportPosition(column); };
    const auto at = [&](int x) { return QColor(image.pixel(x, y)); };
    const QColor shadeQt(0xC0, 0xD0, 0xF0), ownQt(0xF0, 0xE0, 0x40);
    EXPECT_EQ(at(cellX(0) + 1), shadeQt);  // the check-box cells, beside their box
    EXPECT_EQ(at(cellX(2) + 1), shadeQt);
    EXPECT_EQ(at(cellX(1) + 100), shadeQt);  // a cell with its text colour alone
    EXPECT_EQ(at(cellX(3) + 100), ownQt);    // the cell's own colour wins over the row's
    for (int column : {0, 2}) {
        SCOPED_TRACE(column);
        // The tick: dark pixels inside the cell.
        int dark = 0;
        for (int x = cellX(column); x < cellX(column) + tree_->columnWidth(column); ++x)
            for (int yy = row.top(); yy < row.bottom(); ++yy)
                if (QColor(image.pixel(x, yy)).lightness() < 90) ++dark;
        EXPECT_GT(dark, 4);
    }
}

TEST_F(ReportList, ColumnsAreRenamedAndRemovedAllAtOnceForgettingTheirDraggedOrder) {
    Make(ui::kCtlHeaderDrag | ui::kCtlTwoLineHeader);
    host_.SetColumnTitle(kList, 1, "Depth\n(m)");
    host_.SetColumnTitle(kList, 9, "none");  // no such column: nothing
    EXPECT_EQ(host_.GetColumnTitle(kList, 1), "Depth\n(m)");
    EXPECT_EQ(host_.GetColumnTitle(kList, 9), "");
    EXPECT_GE(host_.GetHeaderHeight(kList), 2 * QFontMetrics(tree_->header()->font()).height());
    tree_->header()->moveSection(3, 0);
    host_.DeleteAllColumns(kList);
    EXPECT_EQ(host_.GetColumnCount(kList), 0);
    EXPECT_EQ(host_.GetItemCount(kList), 0);
    host_.InsertColumn(kList, 0, "A", 40);
    host_.InsertColumn(kList, 1, "B", 40, ui::kColCheckBox | ui::kColEditable);
    EXPECT_EQ(host_.GetColumnPosition(kList, 0), 0);
    EXPECT_EQ(host_.GetColumnPosition(kList, 1), 1);
    host_.InsertRow(kList, 0, "");
    host_.SetCellCheck(kList, 0, 1, true);
    EXPECT_TRUE(host_.IsCellChecked(kList, 0, 1));

    ui::Window hidden;
    ASSERT_TRUE(hidden.Create(nullptr, {0, 0, 200, 100}, "hidden", ui::kStyleVisible));
    hidden.CreateControl(ui::ControlKind::ListView, 1, {0, 0, 200, 100}, "", ui::kCtlNoHeader);
    EXPECT_EQ(hidden.GetHeaderHeight(1), 0);
}

TEST_F(ReportList, AListScrollsSidewaysOnlyWhenAsked) {
    for (const bool scroll : {false, true}) {
        Host host;
        ASSERT_TRUE(host.Create(nullptr, {0, 0, 200, 150}, "wide", ui::kStyleVisible));
        host.CreateControl(ui::ControlKind::ListView, kList, {0, 0, 200, 150}, "",
                           ui::kStyleVisible | (scroll ? ui::kCtlHScroll : 0u));
        EXPECT_EQ(static_cast<QTreeWidget*>(ui::NativeItem(host, kList))->horizontalScrollBarPolicy(),
                  scroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    }
}

TEST_F(ReportList, ItalicAndLinkCellsAndClicksNameTheirColumn) {
    Make(0);
    host_.SetCellStyle(kList, 1, 1, ui::kCellItalic);
    host_.SetCellStyle(kList, 1, 3, ui::kCellItalic | ui::kCellLink);
    EXPECT_EQ(host_.GetCellStyle(kList, 1, 1), ui::kCellItalic);
    EXPECT_EQ(host_.GetCellStyle(kList, 1, 3), ui::kCellItalic | ui::kCellLink);
    EXPECT_EQ(host_.GetCellStyle(kList, 0, 1), 0u);
    EXPECT_TRUE(tree_->topLevelItem(1)->font(3).underline());
    host_.SetCellStyle(kList, 1, 1, 0);
    EXPECT_EQ(host_.GetCellStyle(kList, 1, 1), 0u);
    host_.SetCellStyle(kList, 9, 1, ui::kCellItalic);  // outside: nothing
    EXPECT_TRUE(host_.notes.empty()) << "styles set by the program notify nothing";

    const QRect cell = tree_->visualRect(tree_->model()->index(2, 3));
    QTest::mouseClick(tree_->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    const auto click = std::find_if(host_.notes.begin(), host_.notes.end(),
                                    [](const Note& n) { return n.code == ui::kNmClick; });
    ASSERT_NE(click, host_.notes.end());
    EXPECT_EQ(click->item, 2);
    EXPECT_EQ(click->value, 3);
}

// An on-demand list of a day's rows under the fixture's columns: row r's name is
// "row r" (plus the source's generation once it changed), its "Use" box ticked on even
// rows, odd rows shaded. The source counts what it is asked.
class OnDemandList : public ReportList {
protected:
    void MakeOnDemand(int rows) {
        ASSERT_NO_FATAL_FAILURE(Make(0, 0));
        host_.SetRowSource(kList, [this](int row, ui::ListRow& out) {
            asked.push_back(row);
            out.cells = {{"", true, row % 2 == 0},
                         {"row " + std::to_string(row) + generation},
                         {"", true, false},
                         {"note"}};
            if (row % 2 == 1) out.background = shade;
        });
        host_.SetRowCount(kList, rows);
    }
    int Asked(int row) const { return int(std::count(asked.begin(), asked.end(), row)); }
    std::vector<int> asked;
    std::string generation;
    const ui::Color shade = ui::Color::Rgb(0xEE, 0xEE, 0xEE);
};

TEST_F(OnDemandList, OnlyTheRowsShownOrReadAreAskedForAndOnlyOnce) {
    ASSERT_NO_FATAL_FAILURE(MakeOnDemand(36000));
    EXPECT_EQ(host_.GetItemCount(kList), 36000);
    host_.SelectRow(kList, 35999);
    host_.EnsureRowVisible(kList, 35999);
    QApplication::processEvents();
    tree_->viewport()->repaint();
    ASSERT_FALSE(asked.empty());
    const std::vector<int> drawn = asked;
    EXPECT_LT(drawn.size(), 40u) << "a window of rows, not the day";
    EXPECT_EQ(Asked(35999), 1) << "the row in view, drawn twice, asked once";
    const QRect last = tree_->visualItemRect(tree_->topLevelItem(35999));
    EXPECT_TRUE(tree_->viewport()->rect().contains(last));

    // Reading a row fills it as drawing does: texts, boxes and the row's colours.
    EXPECT_EQ(host_.GetRowText(kList, 17, 1), "row 17");
    EXPECT_EQ(host_.GetRowText(kList, 17, 3), "note");
    EXPECT_FALSE(host_.IsCellChecked(kList, 17, 0));
    EXPECT_TRUE(host_.IsCellChecked(kList, 18, 0));
    EXPECT_FALSE(host_.IsCellChecked(kList, 18, 2));
    EXPECT_EQ(host_.GetCellBackground(kList, 17, 2), shade);
    EXPECT_EQ(host_.GetCellBackground(kList, 18, 2), ui::Color(0u));
    EXPECT_EQ(Asked(17), 1);
    EXPECT_EQ(asked.size(), drawn.size() + 2);
    EXPECT_TRUE(host_.notes.empty()) << "filling a row is no change to tell";
}

TEST_F(OnDemandList, ForgottenRowsAreAskedAgainAndTheCountCutsAndGrowsTheList) {
    ASSERT_NO_FATAL_FAILURE(MakeOnDemand(10));
    EXPECT_EQ(host_.GetRowText(kList, 8, 1), "row 8");
    EXPECT_EQ(host_.GetRowText(kList, 9, 1), "row 9");
    generation = " again";
    // What the program set in a row goes with it.
    host_.SetRowText(kList, 8, 3, "set");
    host_.ForgetRows(kList, 8, 8);
    EXPECT_EQ(host_.GetRowText(kList, 8, 1), "row 8 again");
    EXPECT_EQ(host_.GetRowText(kList, 8, 3), "note");
    EXPECT_EQ(host_.GetRowText(kList, 9, 1), "row 9") << "kept: not forgotten";
    host_.ForgetRows(kList, 5, 99);  // past the end: up to the last row
    EXPECT_EQ(host_.GetRowText(kList, 9, 1), "row 9 again");

    host_.SetRowCount(kList, 4);
    EXPECT_EQ(host_.GetItemCount(kList), 4);
    EXPECT_EQ(host_.GetRowText(kList, 5, 1), "");
    host_.SetRowCount(kList, 6);
    asked.clear();
    EXPECT_EQ(host_.GetRowText(kList, 5, 1), "row 5 again") << "a new row, asked anew";
    EXPECT_EQ(asked, (std::vector<int>{5}));

    // Rows inserted and deleted in between: the rows after them take their new index.
    const auto rowsRead = [this] {
        std::vector<std::string> names;
        host_.ForgetRows(kList, 0, host_.GetItemCount(kList) - 1);
        for (int r = 0; r < host_.GetItemCount(kList); ++r)
            names.push_back(host_.GetRowText(kList, r, 1).substr(0, 5));
        return names;
    };
    host_.DeleteRow(kList, 1);
    EXPECT_EQ(rowsRead(), (std::vector<std::string>{"row 0", "row 1", "row 2", "row 3", "row 4"}));
    host_.InsertRow(kList, 0, "not used");
    EXPECT_EQ(rowsRead(),
              (std::vector<std::string>{"row 0", "row 1", "row 2", "row 3", "row 4", "row 5"}));
    // A source set again starts an empty list; without one the list is an ordinary one.
    host_.SetRowSource(kList, nullptr);
    EXPECT_EQ(host_.GetItemCount(kList), 0);
    host_.SetRowCount(kList, 3);
    EXPECT_EQ(host_.GetItemCount(kList), 0);
    host_.InsertRow(kList, 0, "");
    host_.SetRowText(kList, 0, 1, "plain");
    EXPECT_EQ(host_.GetRowText(kList, 0, 1), "plain");
}

TEST_F(OnDemandList, TheUsersBoxIsToldAndShownUntilTheRowIsForgotten) {
    ASSERT_NO_FATAL_FAILURE(MakeOnDemand(6));
    // A box changed on a row never drawn nor read: the row is filled first, so the
    // change is not lost to the fill that a later read would make.
    tree_->topLevelItem(4)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(host_.IsCellChecked(kList, 4, 0));
    EXPECT_EQ(host_.GetRowText(kList, 4, 1), "row 4");
    QApplication::processEvents();
    PressSpaceOn(3, 0);  // row 3's box, unticked by the source
    EXPECT_TRUE(host_.IsCellChecked(kList, 3, 0));
    std::vector<Note> changes;
    for (const Note& n : host_.notes)
        if (n.code == ui::kLvnCellChanged) changes.push_back(n);
    EXPECT_EQ(changes, (std::vector<Note>{{ui::kLvnCellChanged, 4, 0, "0"},
                                          {ui::kLvnCellChanged, 3, 0, "1"}}));
    host_.ForgetRows(kList, 0, 5);
    EXPECT_FALSE(host_.IsCellChecked(kList, 3, 0));
    EXPECT_TRUE(host_.IsCellChecked(kList, 4, 0));

    // The list destroyed (its widget goes later): a row read meanwhile asks nothing.
    host_.ForgetRows(kList, 0, 5);
    asked.clear();
    QTreeWidget* going = tree_;
    host_.DestroyItem(kList);
    EXPECT_EQ(going->topLevelItem(2)->text(1), "");
    EXPECT_TRUE(asked.empty());
}

TEST_F(OnDemandList, ADaysRowsComeFromLargeBlocksThatGoBackWithTheRows) {
    // The lists of earlier tests go first (their widgets are deleted later).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const size_t before = ui::RowStorage::BlockCount();
    // More rows than two blocks hold, whatever a row's size.
    constexpr int kRows = 60000;
    ASSERT_NO_FATAL_FAILURE(MakeOnDemand(kRows));
    const size_t held = ui::RowStorage::BlockCount();
    EXPECT_GT(held, ui::RowStorage::kKeptBlocks);
    EXPECT_EQ(host_.GetRowText(kList, kRows - 1, 1), "row 59999");
    EXPECT_EQ(host_.GetRowText(kList, 0, 1), "row 0");

    // A list cut and grown again, as a reprocess does: the rows given back are reused
    // and read as new rows.
    for (int round = 0; round < 4; ++round) {
        host_.SetRowCount(kList, 0);
        host_.SetRowCount(kList, kRows);
    }
    EXPECT_EQ(ui::RowStorage::BlockCount(), held) << "the same blocks, not more";
    generation = " again";
    EXPECT_EQ(host_.GetRowText(kList, 30000, 1), "row 30000 again");
    host_.SetRowCount(kList, kRows / 2);
    EXPECT_EQ(host_.GetRowText(kList, kRows / 2 - 1, 1), "row 29999 again");

    // The rows gone, at most the kept blocks stay.
    host_.SetRowCount(kList, 0);

    EXPECT_LE(ui::RowStorage::BlockCount(), std::max(before, ui::RowStorage::kKeptBlocks));
}
