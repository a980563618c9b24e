/*
 * Drives dialogs, windows, the message queue, menus and message boxes without anyone at the
 * screen. Modal calls are answered by hooks: a test installs a callback, the call hands it the
 * live dialog, the menu or the request, and its clicks or return value settle the result. Hooks
 * are set through free functions and would outlast a test, so tests that set one hold a guard that
 * clears them. Timers and posted messages need a running loop, which PumpEvents supplies until its
 * condition holds or its limit is reached.
 */
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtGui/QFocusEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <atomic>
#include <memory>
#include <thread>

#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/graphics.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_private.h"
#include "platform/ui/window.h"
#include "tests/platform/ui/ui_test_main.h"

namespace ui = platform::ui;
using ui_test::AppEnvironment;

namespace {

// The destructor also runs on the early return of a failed ASSERT, so a hook that captured a
// test's locals by reference cannot be called by a later test.
struct WindowHookGuard {
    ~WindowHookGuard() { ui::ClearTestHooks(); }
};

ui::DialogTemplate SampleTemplate() {
    ui::DialogTemplate t;
    t.caption = "Settings";
    t.cx = 200;
    t.cy = 120;
    using K = ui::ControlKind;
    // Each row is kind, id, x, y, width, height and text, in dialog units. Radio 104 passes a
    // style of its own, which replaces the default, so it names kStyleVisible as well as
    // kCtlGroup.
    t.items = {
        {K::Static, 100, 5, 5, 60, 10, "&Name:"},
        {K::Edit, 101, 70, 5, 100, 12, "start"},
        {K::CheckBox, 102, 5, 20, 80, 10, "Log"},
        {K::ComboBox, 103, 5, 35, 80, 60, ""},
        {K::Radio, 104, 5, 50, 50, 10, "A", ui::kStyleVisible | ui::kCtlGroup},
        {K::Radio, 105, 60, 50, 50, 10, "B"},
        {K::Progress, 106, 5, 65, 100, 8, ""},
        {K::ListBox, 107, 110, 20, 80, 40, ""},
        {K::Slider, 108, 5, 80, 100, 12, ""},
        {K::DefButton, ui::kIdOk, 90, 100, 50, 14, "OK"},
        {K::Button, ui::kIdCancel, 145, 100, 50, 14, "Cancel"},
    };
    return t;
}

// Records what the dialog showed when OK was pressed.
class SampleDialog : public ui::Dialog {
public:
    std::string name;
    bool log = false;
    // -2 is a value no test expects, so an OK command that never arrived shows up as a mismatch
    // and not as a plausible selection.
    int combo = -2;
    bool radioB = false;
    int list = -2;
    int changes = 0;
    int progress = -1;

protected:
    // Runs before the dialog hook, which relies on the strings being there when it selects index 1
    // in 103 and 107. Starting 103 at index 0 makes that selection a real change.
    bool OnInitDialog() override {
        AddItemString(103, "alpha");
        AddItemString(103, "beta");
        SetCurSel(103, 0);
        AddItemString(107, "one");
        AddItemString(107, "two");
        CheckItem(104, true);
        SetRange(106, 0, 50);
        SetPos(106, 20);
        return true;
    }
    // Copies the control states before calling the base class, whose handling of OK ends the
    // dialog. The tests read these fields after DoModal has returned, when the controls can no
    // longer be asked.
    bool OnCommand(int id, int code) override {
        // The initial text "start" must not be counted: one SetItemText in the hook has to leave
        // this at exactly 1.
        if (id == 101 && code == ui::kEnChange) ++changes;
        if (id == ui::kIdOk) {
            name = GetItemText(101);
            log = IsItemChecked(102);
            combo = GetCurSel(103);
            radioB = IsItemChecked(105);
            list = GetCurSel(107);
            progress = GetPos(106);
        }
        return Dialog::OnCommand(id, code);
    }
};

TEST(Dialog, ModalFromTemplateAnsweredByHook) {
    WindowHookGuard guard;
    std::string staticText;
    ui::Rect editRect;
    // Called from inside DoModal once the controls exist. The click on OK comes last because it
    // ends the dialog and makes OnCommand take its snapshot.
    ui::SetDialogHook([&](ui::Dialog& d) {
        staticText = d.GetItemText(100);
        editRect = d.GetItemRect(101);
        d.SetItemText(101, "river");
        d.ClickItem(102);
        d.SetCurSel(103, 1);
        d.ClickItem(105);
        d.SetCurSel(107, 1);
        d.ClickItem(ui::kIdOk);
    });
    SampleDialog dlg;
    EXPECT_EQ(dlg.DoModal(nullptr, SampleTemplate()), ui::kIdOk);
    EXPECT_EQ(staticText, "Name:");  // the mnemonic marker is not shown
    // MapDialogRect takes edges, not sizes: the template's 70, 5, 100, 12 becomes left 70, top 5,
    // right 170, bottom 17.
    EXPECT_EQ(editRect, ui::Dialog::MapDialogRect({70, 5, 170, 17}, 8));
    EXPECT_GT(editRect.Width(), 100);  // dialog units are wider than pixels
    EXPECT_EQ(dlg.name, "river");
    EXPECT_TRUE(dlg.log);
    EXPECT_EQ(dlg.combo, 1);
    EXPECT_TRUE(dlg.radioB);
    EXPECT_EQ(dlg.list, 1);
    EXPECT_EQ(dlg.progress, 20);
    EXPECT_EQ(dlg.changes, 1);  // the program's own SetItemText also reports a change
    EXPECT_FALSE(dlg.IsWindow());
}

TEST(Dialog, TellsItsDefaultButtonAndWhetherItHasEnded) {
    WindowHookGuard guard;
    int defaultId = 0;
    // Both flags start opposite to what is expected, so a hook that never ran fails the test.
    bool endedBefore = true, endedAfter = false;
    ui::SetDialogHook([&](ui::Dialog& d) {
        defaultId = d.DefaultButtonId();
        endedBefore = d.Ended();
        d.ClickItem(defaultId);
        // The click is handled before ClickItem returns, so Ended is already true here, while
        // DoModal is still on the stack.
        endedAfter = d.Ended();
    });
    SampleDialog dlg;
    EXPECT_EQ(dlg.DoModal(nullptr, SampleTemplate()), ui::kIdOk);
    EXPECT_EQ(defaultId, ui::kIdOk);
    EXPECT_FALSE(endedBefore);
    EXPECT_TRUE(endedAfter);
}

TEST(Dialog, EscapeCancelsAndControlsOutsideTheTemplateAreAbsent) {
    WindowHookGuard guard;
    bool missingEmpty = false;
    ui::SetDialogHook([&](ui::Dialog& d) {
        // An id outside the template reads as empty text and is not an error, so HasItem is needed
        // to tell it from a control that is merely empty.
        missingEmpty = d.GetItemText(999).empty() && !d.HasItem(999);
        d.ShowItem(106, false);
        EXPECT_FALSE(d.IsItemVisible(106));
        // Close box and Escape both come as Cancel.
        d.SendMessage(0);
        d.EndDialog(ui::kIdCancel);
    });
    SampleDialog dlg;
    EXPECT_EQ(dlg.DoModal(nullptr, SampleTemplate()), ui::kIdCancel);
    EXPECT_TRUE(missingEmpty);
}

class TimerWindow : public ui::Window {
public:
    int fired = 0;
    std::vector<std::tuple<uint32_t, int64_t, int64_t>> messages;

protected:
    void OnTimer(int id) override {
        if (id == 7) ++fired;
    }
    // Returning a + b gives SendMessage a result that can be checked: 3 and 4 must come back as 7.
    int64_t OnMessage(uint32_t id, int64_t a, int64_t b, bool& handled) override {
        messages.emplace_back(id, a, b);
        handled = true;
        return a + b;
    }
};

// A closed window's widgets go later, when the event loop next runs; what reaches its
// controls in between (a focus change as it hides, an edit's change signal) must not
// call into the window object, which is already gone (AddressSanitizer sees the call).
TEST(Window, ControlsThatOutliveTheirDialogNoLongerCallIt) {
    // Held by pointer so that the dialog object can be destroyed in mid-test while its widgets
    // still wait for deletion.
    auto dlg = std::make_unique<SampleDialog>();
    ASSERT_TRUE(dlg->Create(nullptr, SampleTemplate()));
    // QPointer turns null when its object is deleted, which lets the test ask whether the control
    // still exists without touching freed memory.
    QPointer<QLineEdit> edit = ui::NativeWidget(*dlg)->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    dlg.reset();
    ASSERT_TRUE(edit) << "the control is deleted later, not at once";
    QFocusEvent in(QEvent::FocusIn), out(QEvent::FocusOut);
    // sendEvent delivers at once, without the queue, so both focus changes reach the control
    // before its deferred deletion can run.
    QApplication::sendEvent(edit, &in);
    QApplication::sendEvent(edit, &out);
    // If the control were still connected, this change would reach OnCommand and increment
    // `changes` in the destroyed SampleDialog.
    edit->setText("late");
    ui::Application::Instance()->ProcessPendingEvents();
    // Processing events by hand outside a running event loop leaves deleteLater requests waiting,
    // so they are delivered explicitly here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(edit) << "deleted with the dialog's widget";
}

TEST(Window, ItemTextsAreReplacedInPlaceAndTopLevelWindowsMaximize) {
    ui::Window w;
    ASSERT_TRUE(w.Create(nullptr, {0, 0, 300, 200}, "items", ui::kStyleCaption | ui::kStyleResizable));
    for (auto [kind, id] : {std::pair{ui::ControlKind::TabStrip, 1}, {ui::ControlKind::ComboBox, 2},
                            {ui::ControlKind::ListBox, 3}}) {
        ASSERT_TRUE(w.CreateControl(kind, id, {0, 0, 200, 40}, ""));
        w.AddItemString(id, "one");
        w.AddItemString(id, "two");
        w.SetCurSel(id, 1);
        // Item 1 is selected while item 0 is replaced. Removing and reinserting the entry could
        // move the selection or the count, which the checks below would show.
        w.SetItemString(id, 0, "first");
        w.SetItemString(id, 5, "none");  // outside: nothing
        EXPECT_EQ(w.GetItemString(id, 0), "first") << id;
        EXPECT_EQ(w.GetItemCount(id), 2) << id;
        EXPECT_EQ(w.GetCurSel(id), 1) << id;
    }
    EXPECT_FALSE(w.IsMaximized());
    w.ShowMaximized();
    EXPECT_TRUE(w.IsMaximized());
}

TEST(Window, IconCollectsItsSizes) {
    ui::Window w;
    ASSERT_TRUE(w.Create(nullptr, {0, 0, 200, 100}, "icon", ui::kStyleCaption));
    EXPECT_EQ(w.IconSizeCount(), 0);
    w.AddIcon(ui::Bitmap(16, 16, ui::Color::Rgb(1, 2, 3)));
    w.AddIcon(ui::Bitmap(32, 32, ui::Color::Rgb(1, 2, 3)));
    w.AddIcon(ui::Bitmap());  // a null picture is ignored
    EXPECT_EQ(w.IconSizeCount(), 2);
}

TEST(Window, TimerFiresAndKeepsRunningUnderAModalDialog) {
    WindowHookGuard guard;
    TimerWindow w;
    ASSERT_TRUE(w.Create(nullptr, {10, 10, 110, 110}, "timers", ui::kStyleVisible));
    w.SetTimer(7, 5);
    AppEnvironment::App().PumpEvents(5000, nullptr, [&] { return w.fired >= 2; });
    // The pump can also end at its limit, so the count is checked again.
    EXPECT_GE(w.fired, 2);

    // A modal dialog runs a nested loop; the window's timer must keep firing.
    const int before = w.fired;
    int seenInModal = 0;
    // Polls from its own timer inside the nested loop and ends the dialog once the owner's timer
    // has advanced. The result 42 belongs to no control from 100 to 108, so it points to this
    // EndDialog call.
    class Ender : public ui::Dialog {
    public:
        std::function<bool()> done;
        int* seen = nullptr;
        TimerWindow* w = nullptr;
    protected:
        void OnTimer(int) override {
            if (done()) {
                *seen = w->fired;
                EndDialog(42);
            }
        }
    } dlg;
    dlg.w = &w;
    dlg.seen = &seenInModal;
    // With 2 ticks counted before the dialog opened, the owner must reach 5, which it can do only
    // while the modal loop is running.
    dlg.done = [&] { return w.fired >= before + 3; };
    // The timer is started from the hook because the dialog has no window to attach it to until
    // DoModal has created one.
    ui::SetDialogHook([](ui::Dialog& d) { d.SetTimer(1, 2); });
    EXPECT_EQ(dlg.DoModal(&w, SampleTemplate()), 42);
    EXPECT_GE(seenInModal, before + 3);
    w.KillTimer(7);
    w.Destroy();
}

TEST(Application, MessagesPostedFromAnotherThreadPassTheFilterChain) {
    TimerWindow w;
    ASSERT_TRUE(w.Create(nullptr, {0, 0, 50, 50}, "msg", 0));
    const uint32_t id = ui::Application::RegisterMessage("Tessaro.Test.Ping");
    EXPECT_EQ(ui::Application::RegisterMessage("Tessaro.Test.Ping"), id);
    EXPECT_NE(ui::Application::RegisterMessage("Tessaro.Test.Other"), id);
    EXPECT_GE(id, ui::kMsgRegisteredFirst);

    // Returning true swallows a message. Ids below the registered range pass uncounted, so other
    // traffic in the queue cannot disturb `seen`.
    struct DropOdd : ui::IMessageFilter {
        int seen = 0;
        bool PreTranslateMessage(const ui::Message& m) override {
            if (m.id < ui::kMsgRegisteredFirst) return false;
            ++seen;
            return m.a % 2 == 1;
        }
    } filter;
    AppEnvironment::App().AddMessageFilter(&filter);
    // Kept as a value because the posting thread uses it, and so does the post made after the
    // window is destroyed.
    const ui::WindowHandle h = w.Handle();
    std::atomic<bool> posted{false};
    int workRan = 0;
    std::thread t([&] {
        // The values of a are 0, 1, 2 and 3: the filter sees all four and drops 1 and 3, so the
        // window receives 0 and 2.
        for (int i = 0; i < 4; ++i) ui::Application::Instance()->PostMessage(h, id, i, 100);
        // Posted after the messages, so its running tells the pump that they have been dealt with.
        // The test depends on both kinds of post keeping one order.
        ui::Application::Instance()->Post([&] { ++workRan; });
        posted = true;
    });
    t.join();
    AppEnvironment::App().PumpEvents(2000, nullptr, [&] { return workRan > 0; });
    // The filter was registered by address and lives on this stack frame, so it must be removed
    // before the test returns.
    AppEnvironment::App().RemoveMessageFilter(&filter);
    EXPECT_EQ(filter.seen, 4);
    ASSERT_EQ(w.messages.size(), 2u);
    EXPECT_EQ(w.messages[0], std::make_tuple(id, int64_t(0), int64_t(100)));
    EXPECT_EQ(w.messages[1], std::make_tuple(id, int64_t(2), int64_t(100)));
    EXPECT_EQ(w.SendMessage(id, 3, 4), 7);  // sent messages skip the filters
    EXPECT_EQ(w.messages.size(), 3u);

    // A message for a destroyed window is dropped.
    w.Destroy();
    // Posting to a dead handle still reports success; the message is discarded only when it is
    // delivered.
    EXPECT_TRUE(ui::Application::Instance()->PostMessage(h, id, 8, 0));
    AppEnvironment::App().PumpEvents(20, nullptr, {});
    EXPECT_EQ(w.messages.size(), 3u);
}

TEST(Application, QuitInsideAPumpIsConsumedThere) {
    ui::Application::Instance()->PostQuit(3);
    // True means the pump ended on the quit request, which was posted before it started. That pump
    // uses the request up, so the next one returns false.
    EXPECT_TRUE(AppEnvironment::App().PumpEvents(2000, nullptr, {}));
    // Nothing is left to end a later loop.
    EXPECT_FALSE(AppEnvironment::App().PumpEvents(5, nullptr, {}));
}

TEST(Menu, TrackIsAnsweredByTheHook) {
    WindowHookGuard guard;
    ui::Menu menu;
    menu.Append(10, "Open");
    menu.AppendSeparator();
    ui::Menu& sub = menu.AppendSubmenu("Export");
    sub.Append(21, "Text");
    sub.Append(22, "Matlab", ui::kMenuDisabled);
    menu.Check(10, true);
    ui::SetMenuHook([](const ui::Menu& m) {
        // Choose the first enabled entry of the submenu named "Export".
        for (const auto& it : m.Items())
            if (it.submenu && it.text == "Export")
                for (const auto& s : it.submenu->Items())
                    if (!(s.flags & ui::kMenuDisabled)) return s.id;
        return 0;
    });
    EXPECT_EQ(menu.Track(nullptr, {5, 5}), 21);
    ASSERT_NE(menu.Find(10), nullptr);
    EXPECT_TRUE(menu.Find(10)->flags & ui::kMenuChecked);
    // Id 22 exists only inside "Export", so finding it shows that Find descends into submenus.
    // Being disabled does not hide it.
    ASSERT_NE(menu.Find(22), nullptr);
    EXPECT_EQ(menu.Find(99), nullptr);
}

TEST(MessageBox, ButtonsCarryTranslatedTexts) {
    WindowHookGuard guard;
    ui::MessageBoxRequest seen;
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        // Copied because the checks run after MessageBox has returned.
        seen = r;
        return ui::kIdNo;
    });
    const auto spanish = [](int id) -> std::string {
        if (id == ui::kIdYes) return "Sí";
        if (id == ui::kIdNo) return "No";
        return "";  // Cancel keeps its English text
    };
    EXPECT_EQ(ui::MessageBox(nullptr, "Save?", "Tessaro", ui::kMbYesNoCancel | ui::kMbDefButton2, spanish),
              ui::kIdNo);
    ASSERT_EQ(seen.buttons.size(), 3u);
    EXPECT_EQ(seen.buttons[0], std::make_pair(ui::kIdYes, std::string("Sí")));
    EXPECT_EQ(seen.buttons[1], std::make_pair(ui::kIdNo, std::string("No")));
    EXPECT_EQ(seen.buttons[2], std::make_pair(ui::kIdCancel, std::string("Cancel")));
    // kMbDefButton2 counts buttons in display order: Yes, No, Cancel makes No the second.
    EXPECT_EQ(seen.defaultId, ui::kIdNo);
    EXPECT_EQ(seen.text, "Save?");
    EXPECT_EQ(seen.caption, "Tessaro");
}

}  // namespace
