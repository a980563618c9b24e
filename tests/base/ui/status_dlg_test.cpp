#include <gtest/gtest.h>

#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>

#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/ui/status_dlg.h"
#include "platform/kernel/stopwatch.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/message_box.h"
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

// An operation that waits without the window up (an instrument frozen before anything was
// shown) leaves the program able to hear that it should end: a window's close that arrives
// meanwhile is handled and a quit cancels the wait. Nothing the user or a timer would
// start runs inside the wait: a click is dropped, as for other windows while the window is
// up, and a timer's handler waits for the loop outside.
TEST_F(StatusDlgTest, WithTheDialogHiddenThePumpHearsACloseAndAQuitButRunsNoTimerOrClick) {
    struct Ticking final : ui::Window {
        int ticks = 0;
        void OnTimer(int) override { ++ticks; }
    } ticking;
    struct Closing final : ui::Window {
        bool closed = false;
        void OnClose() override {
            closed = true;
            Destroy();
        }
    } closing;
    ASSERT_TRUE(ticking.Create(nullptr, {0, 0, 60, 40}, "ticking", ui::kStyleVisible));
    ASSERT_TRUE(closing.Create(nullptr, {0, 0, 60, 40}, "closing", ui::kStyleVisible));
    int clicks = 0;
    ticking.CreateControl(ui::ControlKind::Button, 5, {0, 0, 50, 20}, "press");
    QObject::connect(static_cast<QAbstractButton*>(ui::NativeItem(ticking, 5)),
                     &QAbstractButton::pressed, [&] { ++clicks; });
    ticking.SetTimer(1, 1);
    QCoreApplication::postEvent(ui::NativeWidget(closing), new QCloseEvent);
    Later([&] { QTest::mouseClick(ui::NativeItem(ticking, 5), Qt::LeftButton); });
    platform::Stopwatch watch;
    EXPECT_FALSE(dlg.PumpMessages(300));
    EXPECT_GE(watch.ElapsedMs(), 299u);
    EXPECT_TRUE(closing.closed) << "the close was not heard while the operation waited";
    EXPECT_EQ(ticking.ticks, 0) << "a timer ran inside the wait";
    EXPECT_EQ(clicks, 0) << "a click acted inside the wait";
    app.PumpEvents(100, nullptr, [&] { return ticking.ticks > 0; });
    EXPECT_GT(ticking.ticks, 0) << "the timer was lost, not held back";
    ticking.KillTimer(1);

    app.PostQuit(0);
    const platform::Stopwatch quitWatch;
    EXPECT_TRUE(dlg.PumpMessages(10000));
    EXPECT_LT(quitWatch.ElapsedMs(), 5000u) << "the quit did not end the wait";
    EXPECT_TRUE(dlg.IsCancelled());
    dlg.ClearCancel();
    // The quit was the program's: it still reaches the loop outside the wait.
    EXPECT_TRUE(app.PumpEvents(2000, nullptr, {}));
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
    int needed = 0;
    Later([&] {
        shown = dlg.GetItemRect(StatusDlg::kStatusLine);
        needed = dlg.ItemTextHeight(StatusDlg::kStatusLine, shown.Width());
        button = dlg.GetItemRect(StatusDlg::kCancelButton);
        QTest::mouseClick(Native(StatusDlg::kCancelButton), Qt::LeftButton);
    });
    dlg.WaitForButton(u"Connection is lost with the Tessaro system. \nClose the software, check "
                      u"the connection and reopen the measurement file.",
                      u"Close");
    EXPECT_GT(shown.Height(), oneLine.Height()) << "the line grew";
    EXPECT_GE(shown.Height(), needed) << "both lines whole";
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

// The owner window the programs show their final messages over, active as the
// program's own window is when the message comes up.
class ActiveOwner {
public:
    ActiveOwner() {
        window.Create(nullptr, {40, 40, 440, 340}, "owner", ui::kStyleVisible | ui::kStyleCaption);
        window.CreateControl(ui::ControlKind::Button, 9, {10, 10, 120, 34}, "Tool");
        ui::NativeWidget(window)->activateWindow();
        active = QTest::qWaitForWindowActive(ui::NativeWidget(window), 2000);
        window.FocusItem(9);
    }
    ui::Window window;
    bool active = false;
};

// Ends a wait that no input ended, so that a failing case fails instead of hanging;
// disarmed when it goes.
class WaitGuard {
public:
    WaitGuard(StatusDlg& dlg, int ms) {
        QTimer::singleShot(ms, [&dlg, armed = armed_] {
            if (*armed) dlg.Hide(true);
        });
    }
    ~WaitGuard() { *armed_ = false; }

private:
    std::shared_ptr<bool> armed_ = std::make_shared<bool>(true);
};

TEST_F(StatusDlgTest, AFinalMessageEndsAtOnceOnAClickSpaceOrReturn) {
    ActiveOwner owner;
    ASSERT_TRUE(owner.active) << "waited 2 s for the owner window to become active";
    // Input as the window system delivers it: to the window under the mouse, and keys
    // to the window's focused control.
    const std::string kinds[] = {"click", "space", "return", "click"};
    for (const std::string& kind : kinds) {
        SCOPED_TRACE(kind);
        dlg.Begin(&owner.window, u"Searching", true, true, false);
        bool delivered = false;
        Later([&] {
            QWindow* window = ui::NativeWidget(dlg)->windowHandle();
            ASSERT_NE(window, nullptr);
            if (kind == "click") {
                const ui::Rect r = dlg.GetItemRect(StatusDlg::kCancelButton);
                QTest::mouseClick(window, Qt::LeftButton, {},
                                  QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
            } else {
                QTest::keyClick(window, kind == "space" ? Qt::Key_Space : Qt::Key_Return);
            }
            delivered = true;
        });
        platform::Stopwatch watch;
        {
            WaitGuard guard(dlg, 3000);
            dlg.WaitForButton(u"Please power OFF, then ON the bridge", u"Close");
        }
        const uint64_t ms = watch.ElapsedMs();
        EXPECT_TRUE(delivered);
        EXPECT_LT(ms, 1000u) << "the final message stayed up after the " << kind;
        EXPECT_FALSE(dlg.IsVisible());
        EXPECT_EQ(controller.nestingCount, 0);
    }
    // Return while an operation runs still does nothing.
    dlg.Begin(&owner.window, u"Working", true, false, false);
    Later([&] { QTest::keyClick(ui::NativeWidget(dlg)->windowHandle(), Qt::Key_Return); });
    EXPECT_FALSE(dlg.PumpMessages(200));
    dlg.Hide(true);
}

// A click through the window system on the progress window's button.
void ClickThroughTheWindow(StatusDlg& dlg) {
    QWindow* window = ui::NativeWidget(dlg)->windowHandle();
    ASSERT_NE(window, nullptr);
    const ui::Rect r = dlg.GetItemRect(StatusDlg::kCancelButton);
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

TEST_F(StatusDlgTest, AnOperationStartedFromAModalDialogHearsCancelAndClose) {
    // A tool's modal window starts the operation (the recorder's download): the progress
    // window over it takes the clicks that the modal window blocks for every other one.
    ActiveOwner owner;
    ui::DialogTemplate tool;
    tool.caption = "Recorder";
    tool.cx = 200;
    tool.cy = 100;
    tool.style = ui::kStyleCaption;
    tool.items = {{ui::ControlKind::Button, 1001, 7, 7, 60, 14, "Download", ui::kStyleVisible}};
    bool cancelHeard = false, twiceStaysCancelled = false;
    uint64_t closeMs = 0;
    ui::SetDialogHook([&](ui::Dialog& d) {
        dlg.Begin(&owner.window, u"Downloading files...", true, true, true);
        Later([&] { ClickThroughTheWindow(dlg); });
        cancelHeard = dlg.PumpMessages(2000);
        // A second click on Cancel does not take the first back.
        Later([&] { ClickThroughTheWindow(dlg); });
        dlg.PumpMessages(200);
        twiceStaysCancelled = dlg.IsCancelled();
        Later([&] { ClickThroughTheWindow(dlg); });
        platform::Stopwatch watch;
        {
            WaitGuard guard(dlg, 3000);
            dlg.Show(u"");
            dlg.Hide(false);
            dlg.WaitForButton(u"Download canceled", u"Close");
        }
        closeMs = watch.ElapsedMs();
        d.EndDialog(ui::kIdCancel);
    });
    ui::Dialog modal;
    modal.DoModal(&owner.window, tool);
    ui::ClearTestHooks();
    EXPECT_TRUE(cancelHeard) << "Cancel was not heard within 2 s";
    EXPECT_TRUE(twiceStaysCancelled);
    EXPECT_LT(closeMs, 1000u) << "Close was not heard";
    EXPECT_FALSE(dlg.IsVisible());
    // Back under its own owner once hidden.
    EXPECT_EQ(dlg.Parent(), &owner.window);
}

TEST_F(StatusDlgTest, AFinalMessageIsShownWholeAndScrollsWhenTallerThanTheScreen) {
    ActiveOwner owner;
    const std::u16string folder =
        u"/home/technician/Documents/Bravik Data/2026_12_17/a folder with a long name/";
    const std::u16string text = u"All files successfully downloaded\nThe files are in " + folder +
                                u"\nFAILED: the system refused riverCfg.bravo.";
    struct Seen {
        std::vector<ui::Window::ClippedText> clipped;
        ui::Rect status, cancel, window;
        bool scrollShown = false;
        std::string scrollText;
    };
    const auto look = [this](Seen* seen) {
        Later([this, seen] {
            seen->clipped = dlg.ClippedTexts();
            seen->status = dlg.GetItemRect(StatusDlg::kStatusLine);
            seen->cancel = dlg.GetItemRect(StatusDlg::kCancelButton);
            seen->window = dlg.GetWindowRect();
            seen->scrollShown = dlg.IsItemVisible(StatusDlg::kStatusScroll);
            seen->scrollText = dlg.GetItemText(StatusDlg::kStatusScroll);
            dlg.ClickItem(StatusDlg::kCancelButton);
        });
    };
    for (bool list : {false, true}) {
        SCOPED_TRACE(list ? "with the message list" : "without the list");
        dlg.Begin(&owner.window, u"Downloading files...", true, true, list);
        const int oneLine = dlg.GetClientRect().Height();
        Seen seen;
        look(&seen);
        {
            WaitGuard guard(dlg, 3000);
            dlg.WaitForButton(text, u"Close");
        }
        for (const ui::Window::ClippedText& c : seen.clipped)
            ADD_FAILURE() << "cut: " << c.text << " needs " << c.need << " px, has " << c.have;
        EXPECT_GE(seen.status.Height(), 3 * (seen.cancel.Height() / 2)) << "three lines";
        EXPECT_LE(seen.status.bottom, seen.cancel.top) << "the button covers the text";
        EXPECT_GT(seen.window.Height(), oneLine) << "the window grew";
        EXPECT_FALSE(seen.scrollShown);
    }

    // Taller than the screen: the window fits the screen and the text scrolls in it.
    std::u16string tall;
    for (int i = 0; i < 400; ++i) tall += u"Unable to download file rec" + Utf8ToUtf16(std::to_string(i)) + u".zdf\n";
    dlg.Begin(&owner.window, u"Downloading files...", true, true, false);
    Seen seen;
    look(&seen);
    {
        WaitGuard guard(dlg, 3000);
        dlg.WaitForButton(tall, u"Close");
    }
    const ui::Size screen = app.ScreenSize();
    EXPECT_TRUE(seen.scrollShown);
    EXPECT_EQ(seen.scrollText, Utf16ToUtf8(tall));
    EXPECT_GE(seen.window.top, 0);
    EXPECT_LE(seen.window.bottom, screen.cy);
    EXPECT_LE(seen.status.bottom, seen.cancel.top);
    // The next operation's one-line text gives the window its usual height again.
    dlg.Begin(&owner.window, u"Downloading files...", true, true, false);
    EXPECT_FALSE(dlg.IsItemVisible(StatusDlg::kStatusScroll));
    EXPECT_TRUE(dlg.IsItemVisible(StatusDlg::kStatusLine));
    EXPECT_LT(dlg.GetWindowRect().Height(), screen.cy / 2);
    dlg.Hide(true);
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

// A box that work posted to a waiting operation opens (the instrument stopped answering
// while a step change waits for it) takes its own input: its OK answers a click and
// Return through the window system, with the progress window up or not. The program's
// keys still do not run inside the wait (the filter chain sees nothing of the box's
// input), and the wait drops other windows' input again once the box is answered.
TEST_F(StatusDlgTest, ABoxOpenedInsideAWaitAnswersAClickAndReturn) {
    ActiveOwner owner;
    ASSERT_TRUE(owner.active) << "waited 2 s for the owner window to become active";
    struct Keys final : ui::IMessageFilter {
        int seen = 0;
        bool PreTranslateMessage(const ui::Message& m) override {
            if (m.id == ui::kMsgKeyDown || m.id == ui::kMsgLButtonDown) ++seen;
            return false;
        }
    } keys;
    app.AddMessageFilter(&keys);
    ui::Window other;
    ASSERT_TRUE(other.Create(nullptr, {0, 0, 100, 60}, "other", ui::kStyleVisible));
    int clicks = 0;
    other.CreateControl(ui::ControlKind::Button, 5, {0, 0, 80, 20}, "press");
    QObject::connect(static_cast<QAbstractButton*>(ui::NativeItem(other, 5)),
                     &QAbstractButton::pressed, [&] { ++clicks; });
    struct Case {
        bool windowUp;
        bool byReturn;
    };
    for (const Case c :
         {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.windowUp ? "progress window up, " : "no window up, ") +
                     (c.byReturn ? "Return" : "click"));
        if (c.windowUp)
            dlg.Begin(&owner.window, u"Waiting for the instrument", false, false, false);
        int answer = -1;
        bool answeredByUs = false, forced = false;
        Later([&] {
            answer = ui::MessageBox(&owner.window, "The instrument has stopped answering",
                                    "Warning", ui::kMbOk | ui::kMbIconWarning);
            QTest::mouseClick(ui::NativeItem(other, 5), Qt::LeftButton);
        });
        // Once the box is up, its OK is pressed as the user would; a box still up after
        // 1.5 s is closed here, so that a deaf box fails the test rather than hanging it.
        QTimer presser;
        platform::Stopwatch since;
        QObject::connect(&presser, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->buttons().isEmpty()) return;
            if (since.ElapsedMs() > 1500) {
                forced = true;
                box->done(0);
                return;
            }
            if (answeredByUs) return;
            answeredByUs = true;
            QAbstractButton* ok = box->buttons().first();
            QWindow* window = box->windowHandle();
            ASSERT_NE(window, nullptr);
            if (c.byReturn) QTest::keyClick(window, Qt::Key_Return);
            else QTest::mouseClick(window, Qt::LeftButton, {}, ok->mapTo(box, ok->rect().center()));
        });
        presser.start(20);
        EXPECT_FALSE(dlg.PumpMessages(800));
        presser.stop();
        EXPECT_TRUE(answeredByUs) << "the box did not open inside the wait";
        EXPECT_FALSE(forced) << "the box did not answer its OK";
        EXPECT_EQ(answer, ui::kIdOk);
        EXPECT_EQ(clicks, 0) << "the wait let another window's click through after the box";
        EXPECT_EQ(keys.seen, 0) << "the program's key handling ran inside the wait";
        if (c.windowUp) dlg.Hide(true);
    }
    app.RemoveMessageFilter(&keys);
}

}  // namespace

}  // namespace tessaro
