#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

#include "base/ui/status_dlg.h"
#include "platform/kernel/stopwatch.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_private.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

class StatusDlgTest : public ::testing::Test {
protected:
    StatusDlgController controller;
    StatusDlg& dlg = controller.Dialog();
    ui::Application& app = *ui::Application::Instance();

    // Runs work on the user-interface loop once the dialog's pump is running.
    void Later(std::function<void()> work) { app.Post(std::move(work)); }
    QWidget* Native(int id) { return ui::NativeItem(dlg, id); }
};

TEST_F(StatusDlgTest, NestedShowsShareOneWindow) {
    dlg.Begin(nullptr, u"Loading", true, true, true);
    EXPECT_EQ(controller.nestingCount, 1);
    dlg.AddMessage(StatusMessage(u"one", 1));
    dlg.Show(u"Cancel");
    EXPECT_EQ(controller.nestingCount, 2);
    EXPECT_EQ(dlg.Messages().size(), 2u);  // the inner Show keeps the outer messages
    dlg.Hide(false);
    EXPECT_TRUE(dlg.IsVisible());
    EXPECT_EQ(dlg.Messages().size(), 2u);
    EXPECT_EQ(dlg.GetItemCount(StatusDlg::kMessageList), 2);
    dlg.Hide(false);
    EXPECT_FALSE(dlg.IsVisible());
    EXPECT_TRUE(dlg.IsWindow());  // hidden, kept for the next Show
    EXPECT_TRUE(dlg.Messages().empty());
    EXPECT_EQ(dlg.GetItemCount(StatusDlg::kMessageList), 0);

    // Forced hide ends every level at once.
    dlg.Show(u"Cancel");
    dlg.Show(u"Cancel");
    dlg.Hide(true);
    EXPECT_EQ(controller.nestingCount, 0);
    EXPECT_FALSE(dlg.IsVisible());
}

TEST_F(StatusDlgTest, LayoutFollowsTheShowFlags) {
    dlg.Begin(nullptr, u"Working", true, true, true);
    const ui::Rect full = dlg.GetClientRect();
    const ui::Rect frame = dlg.GetItemRect(StatusDlg::kListFrame);
    const ui::Rect status = dlg.GetItemRect(StatusDlg::kStatusLine);
    const ui::Rect progress = dlg.GetItemRect(StatusDlg::kProgressBar);
    const ui::Rect cancel = dlg.GetItemRect(StatusDlg::kCancelButton);
    EXPECT_EQ(full.Height(), ui::Dialog::MapDialogRect({0, 0, 265, 193}, 8).Height());
    EXPECT_EQ(dlg.GetItemRect(StatusDlg::kMessageList), frame);
    // The list and the texts keep a normal dialog's margins from the frame.
    const ui::Rect margin = ui::Dialog::MapDialogRect({0, 0, 7, 7}, 8);
    for (const ui::Rect& r : {frame, status, progress}) {
        EXPECT_EQ(r.left, margin.right);
        EXPECT_GE(full.right - r.right, margin.right - 1);
    }
    EXPECT_EQ(frame.top, margin.bottom);

    dlg.ShowMessageList(false);
    dlg.ShowProgressBar(false);
    dlg.ShowCancelButton(false);
    // Only the status line is left, moved to where the list was.
    EXPECT_FALSE(dlg.IsItemVisible(StatusDlg::kMessageList));
    EXPECT_FALSE(dlg.IsItemVisible(StatusDlg::kProgressBar));
    EXPECT_FALSE(dlg.IsItemVisible(StatusDlg::kCancelButton));
    EXPECT_TRUE(dlg.IsItemVisible(StatusDlg::kStatusLine));
    const ui::Rect moved = dlg.GetItemRect(StatusDlg::kStatusLine);
    EXPECT_EQ(moved.top, frame.top);
    const int expected =
        full.Height() - (status.top - frame.top) - (cancel.top - progress.top) - cancel.Height();
    EXPECT_EQ(dlg.GetClientRect().Height(), expected);
    EXPECT_LT(dlg.GetClientRect().Height(), moved.bottom + cancel.Height());

    // Setting a range shows the bar again below the status line.
    dlg.SetProgressRange(0, 10);
    EXPECT_TRUE(dlg.IsProgressBarShown());
    EXPECT_TRUE(dlg.IsItemVisible(StatusDlg::kProgressBar));
    dlg.SetProgressPos(5);
    EXPECT_EQ(dlg.GetPos(StatusDlg::kProgressBar), 5);
    EXPECT_EQ(dlg.GetProgressPos(), 5);
    dlg.Hide(true);
}

TEST_F(StatusDlgTest, EscapeWhilePumpingCancelsUntilTheNextShow) {
    dlg.Begin(nullptr, u"Waiting", true, false, false);
    Later([this] { QTest::keyClick(ui::NativeWidget(dlg), Qt::Key_Escape); });
    platform::Stopwatch watch;
    EXPECT_TRUE(dlg.PumpMessages(10000));
    EXPECT_LT(watch.ElapsedMs(), 10000u);
    EXPECT_TRUE(dlg.IsCancelled());
    EXPECT_TRUE(dlg.IsItemChecked(StatusDlg::kCancelButton));
    EXPECT_TRUE(dlg.PumpMessages(0));  // stays cancelled
    dlg.Show(u"Cancel");
    EXPECT_FALSE(dlg.IsCancelled());
    EXPECT_FALSE(dlg.IsItemChecked(StatusDlg::kCancelButton));
    dlg.Hide(true);
}

TEST_F(StatusDlgTest, CancelButtonFollowsItsCheckState) {
    dlg.Begin(nullptr, u"Waiting", true, false, false);
    Later([this] { QTest::mouseClick(Native(StatusDlg::kCancelButton), Qt::LeftButton); });
    EXPECT_TRUE(dlg.PumpMessages(10000));
    EXPECT_TRUE(dlg.IsItemChecked(StatusDlg::kCancelButton));
    // Return is ignored by the dialog.
    QTest::keyClick(ui::NativeWidget(dlg), Qt::Key_Return);
    EXPECT_TRUE(dlg.IsCancelled());
    dlg.ClearCancel();
    EXPECT_FALSE(dlg.IsCancelled());
    dlg.Hide(true);
}

TEST_F(StatusDlgTest, PumpWithTheDialogHiddenSleeps) {
    platform::Stopwatch watch;
    EXPECT_FALSE(dlg.PumpMessages(500));
    EXPECT_GE(watch.ElapsedMs(), 499u);
}

TEST_F(StatusDlgTest, QuitDuringThePumpCancels) {
    dlg.Begin(nullptr, u"Waiting", false, false, false);
    app.PostQuit(0);
    EXPECT_TRUE(dlg.PumpMessages(10000));
    dlg.Hide(true);
    // The quit was the program's: it still reaches the loop outside the wait.
    EXPECT_TRUE(app.PumpEvents(2000, nullptr, {}));
    EXPECT_FALSE(app.PumpEvents(5, nullptr, {}));
}

TEST_F(StatusDlgTest, MessagesAndTheirIcons) {
    dlg.Begin(nullptr, u"Start", true, true, true);
    // Begin logs its status text as a plain message.
    ASSERT_EQ(dlg.Messages().size(), 1u);
    EXPECT_EQ(dlg.Messages()[0].kind, 2);
    EXPECT_EQ(dlg.GetRowImage(StatusDlg::kMessageList, 0), 6);

    for (int kind : {1, 2, 4})
        controller.pendingMessages.push_back(StatusMessage(u"pending", kind));
    dlg.SetStatusText(u"Next");
    // Pending messages are listed with their own kind (a failure never with the
    // success tick), before the new status text.
    ASSERT_EQ(dlg.Messages().size(), 5u);
    const int images[] = {3, 6, 2};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(dlg.Messages()[i].kind, (std::vector<int>{1, 2, 4}[size_t(i - 1)]));
        EXPECT_EQ(dlg.GetRowImage(StatusDlg::kMessageList, i), images[i - 1]);
    }
    EXPECT_EQ(dlg.Messages()[4].text, u"Next");
    EXPECT_EQ(dlg.Messages()[4].index, 4);
    EXPECT_EQ(dlg.GetItemText(StatusDlg::kStatusLine), "Next");
    // Copied once only.
    dlg.PumpMessages(0);
    EXPECT_EQ(dlg.Messages().size(), 5u);

    dlg.AddMessage(StatusMessage(u"warn", 1));
    dlg.AddMessage(StatusMessage::FromFlag(false, u"failed"));
    EXPECT_EQ(dlg.GetRowImage(StatusDlg::kMessageList, 5), 3);
    EXPECT_EQ(dlg.GetRowImage(StatusDlg::kMessageList, 6), 2);
    EXPECT_EQ(dlg.GetRowText(StatusDlg::kMessageList, 6, 0), "failed");
    EXPECT_EQ(dlg.GetColumnWidth(StatusDlg::kMessageList, 0),
              dlg.ItemClientWidth(StatusDlg::kMessageList));

    // Without the list shown, status texts are not logged.
    dlg.ShowMessageList(false);
    dlg.SetStatusText(u"Quiet");
    EXPECT_EQ(dlg.Messages().size(), 7u);
    dlg.Hide(true);
}

TEST_F(StatusDlgTest, WaitForButtonEndsEverything) {
    dlg.Begin(nullptr, u"Copying", true, true, true);
    dlg.Show(u"Cancel");
    std::string buttonText;
    Later([this, &buttonText] {
        buttonText = dlg.GetItemText(StatusDlg::kCancelButton);
        QTest::mouseClick(Native(StatusDlg::kCancelButton), Qt::LeftButton);
    });
    dlg.WaitForButton(u"Finished", u"Close");
    EXPECT_EQ(buttonText, "Close");
    EXPECT_EQ(dlg.GetItemText(StatusDlg::kStatusLine), "Finished");
    EXPECT_EQ(controller.nestingCount, 0);
    EXPECT_FALSE(dlg.IsVisible());
    EXPECT_FALSE(dlg.IsCancelled());
    EXPECT_TRUE(dlg.Messages().empty());
}

// A result of two lines (what went wrong, then what the user can do) is shown whole: the
// status line grows to hold it and the button moves below it; a one-line text after it
// takes the window back to its own size.
TEST_F(StatusDlgTest, AResultOfSeveralLinesIsShownWhole) {
    dlg.Begin(nullptr, u"Stopping a station", true, false, false);
    const ui::Rect oneLine = dlg.GetItemRect(StatusDlg::kStatusLine);
    const ui::Rect window = dlg.GetWindowRect();
    ui::Rect shown, button;
    Later([&] {
        shown = dlg.GetItemRect(StatusDlg::kStatusLine);
        button = dlg.GetItemRect(StatusDlg::kCancelButton);
        QTest::mouseClick(Native(StatusDlg::kCancelButton), Qt::LeftButton);
    });
    dlg.WaitForButton(u"Connection is lost with the Tessaro system. \nClose the software, check "
                      u"the connection and reopen the measurement file.",
                      u"Close");
    EXPECT_GE(shown.Height(), 3 * oneLine.Height()) << "two lines, the second one wrapped";
    EXPECT_GE(button.top, shown.bottom) << "the button below the whole text";
    dlg.Begin(nullptr, u"Starting a station", true, false, false);
    EXPECT_EQ(dlg.GetItemRect(StatusDlg::kStatusLine).Height(), oneLine.Height());
    EXPECT_EQ(dlg.GetWindowRect().Height(), window.Height());
    dlg.Hide(true);
}

TEST_F(StatusDlgTest, WhereAPressClosesOneLevelEachShowNeedsItsOwnHide) {
    controller.waitClosesOneLevel = true;
    dlg.Begin(nullptr, u"Connecting", true, false, true);
    dlg.Show(u"Cancel");
    dlg.Show(u"Cancel");
    dlg.AddMessage(StatusMessage(u"outer", 1));
    const size_t listed = dlg.Messages().size();
    Later([this] { QTest::mouseClick(Native(StatusDlg::kCancelButton), Qt::LeftButton); });
    dlg.WaitForButton(u"Inner result", u"Close");
    EXPECT_EQ(controller.nestingCount, 2);
    EXPECT_TRUE(dlg.IsVisible()) << "the outer operations keep their window";
    EXPECT_FALSE(dlg.IsCancelled()) << "the press is not taken for the outer cancel";
    EXPECT_FALSE(dlg.IsItemChecked(StatusDlg::kCancelButton));
    EXPECT_EQ(dlg.Messages().size(), listed) << "the outer operations' messages stay";
    EXPECT_EQ(dlg.Hide(false), 1);
    EXPECT_TRUE(dlg.IsVisible());
    EXPECT_EQ(dlg.Hide(false), 0) << "the last hide closes the window";
    EXPECT_FALSE(dlg.IsVisible());
    EXPECT_TRUE(dlg.Messages().empty());
    EXPECT_EQ(dlg.Hide(false), 0) << "never below 0";
}

TEST_F(StatusDlgTest, WaitForButtonEndsWhenTheDialogIsHiddenUnderIt) {
    // The program closing while the final text waits for its button: the wait ends
    // instead of sleeping on without a window to press.
    dlg.Begin(nullptr, u"Connecting", true, false, false);
    Later([this] { dlg.Hide(true); });
    dlg.WaitForButton(u"Failed", u"Close");
    EXPECT_EQ(controller.nestingCount, 0);
    EXPECT_FALSE(dlg.IsVisible());
}

TEST_F(StatusDlgTest, WaitForButtonWithoutAShownDialogReturns) {
    dlg.WaitForButton(u"Nothing to wait for", u"Close");
    EXPECT_EQ(controller.nestingCount, 0);
}

TEST_F(StatusDlgTest, InputForOtherWindowsIsDroppedWhilePumping) {
    ui::Window other;
    ASSERT_TRUE(other.Create(nullptr, {0, 0, 100, 60}, "other", ui::kStyleVisible));
    int clicks = 0;
    other.CreateControl(ui::ControlKind::Button, 5, {0, 0, 80, 20}, "press");
    QObject::connect(static_cast<QAbstractButton*>(ui::NativeItem(other, 5)),
                     &QAbstractButton::pressed, [&] { ++clicks; });
    dlg.Begin(nullptr, u"Busy", true, false, false);
    Later([&] { QTest::mouseClick(ui::NativeItem(other, 5), Qt::LeftButton); });
    EXPECT_FALSE(dlg.PumpMessages(100));
    EXPECT_EQ(clicks, 0);
    dlg.Hide(true);
    QTest::mouseClick(ui::NativeItem(other, 5), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

}  // namespace

}  // namespace tessaro
