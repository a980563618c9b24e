/*
 * Sends made-up Qt mouse, key, wheel and leave events to toolkit windows and checks what reaches
 * the window's handlers and the application's message filters. It also checks that controls report
 * changes by the user but not by the program, that a menu copies its pictures, and when idle
 * handlers run. Filters and idle handlers are local objects registered by address with the shared
 * application object, so each test removes its own before it ends.
 */
#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTabBar>

#include "platform/ui/application.h"
#include "platform/ui/graphics.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_private.h"
#include "platform/ui/window.h"

namespace ui = platform::ui;

namespace {

// Keeps what reaches the window in arrival order, so tests can compare whole sequences. Only
// key-down messages are stored, so one key click leaves one entry.
class Panel : public ui::Window {
public:
    std::vector<std::pair<int, int>> notes;  // id, code
    std::vector<int> keys;
    std::vector<ui::MouseEvent> mouse;

protected:
    int64_t OnNotify(int id, ui::Notify& n) override {
        notes.emplace_back(id, n.code);
        return 0;
    }
    bool OnKey(const ui::KeyEvent& e) override {
        if (e.message == ui::kMsgKeyDown) keys.push_back(e.key);
        return true;
    }
    void OnMouse(const ui::MouseEvent& e) override { mouse.push_back(e); }
};

TEST(Controls, UserChangesNotifyProgramChangesDoNot) {
    Panel p;
    ASSERT_TRUE(p.Create(nullptr, {0, 0, 300, 200}, "panel", ui::kStyleVisible));
    p.CreateControl(ui::ControlKind::TabStrip, 20, {0, 0, 300, 24}, "");
    p.CreateControl(ui::ControlKind::Slider, 21, {0, 40, 200, 20}, "");
    p.CreateControl(ui::ControlKind::DateTime, 22, {0, 70, 120, 20}, "");
    p.AddItemString(20, "Transect");
    p.AddItemString(20, "Navigation");
    p.SetItemData(20, 1, 2304);
    // Selecting the second tab here gives the later click on the first one a real change to
    // report.
    p.SetCurSel(20, 1);
    p.SetRange(21, 0, 10);
    p.SetPos(21, 3);
    p.SetDateTime(22, {2026, 12, 15, 14, 5, 9});
    // All the calls above change the controls from the program, so none of them may have sent a
    // notification.
    EXPECT_TRUE(p.notes.empty());
    EXPECT_EQ(p.GetCurSel(20), 1);
    EXPECT_EQ(p.GetItemData(20, 1), 2304);
    EXPECT_EQ(p.GetPos(21), 3);
    const ui::DateTime dt = p.GetDateTime(22);
    EXPECT_EQ(dt.year, 2026);
    EXPECT_EQ(dt.day, 15);
    // No weekday was passed in; it is worked out from the date, which falls on a Tuesday. That
    // gives 2, with Monday as 1.
    EXPECT_EQ(dt.dayOfWeek, 2);

    auto* tabs = static_cast<QTabBar*>(ui::NativeItem(p, 20));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(p.GetCurSel(20), 0);
    // The right arrow moves the slider by one step, from the 3 set above to 4.
    QTest::keyClick(ui::NativeItem(p, 21), Qt::Key_Right);
    EXPECT_EQ(p.GetPos(21), 4);
    EXPECT_EQ(p.notes, (std::vector<std::pair<int, int>>{{20, ui::kTcnSelChange}, {21, ui::kSliderPosChanged}}));
}

TEST(Input, KeysPassTheFilterChainBeforeTheWindow) {
    Panel p;
    ASSERT_TRUE(p.Create(nullptr, {0, 0, 100, 100}, "keys", ui::kStyleVisible));
    struct F1Filter : ui::IMessageFilter {
        ui::WindowHandle target = 0;
        int f1 = 0;
        bool PreTranslateMessage(const ui::Message& m) override {
            // Other messages are let through by returning false. Returning true for F1 stops it,
            // which is why the window records only the "A".
            if (m.id != ui::kMsgKeyDown || m.a != ui::kKeyF1) return false;
            target = m.target;
            ++f1;
            return true;
        }
    } filter;
    ui::Application& app = *ui::Application::Instance();
    app.AddMessageFilter(&filter);
    // A key in a child control reaches the filter once, naming the window.
    p.CreateControl(ui::ControlKind::Static, 5, {0, 0, 50, 20}, "label");
    QTest::keyClick(ui::NativeItem(p, 5), Qt::Key_F1);
    QTest::keyClick(ui::NativeWidget(p), Qt::Key_F1);
    QTest::keyClick(ui::NativeWidget(p), Qt::Key_A);
    // One F1 comes from the label and one from the window. A count of 3 would mean the label's key
    // was reported again for its parent.
    EXPECT_EQ(filter.f1, 2);
    QTest::mouseClick(ui::NativeWidget(p), Qt::LeftButton, {}, QPoint(30, 40));
    app.RemoveMessageFilter(&filter);
    // The last F1 went to the window itself, and the target is the window's handle.
    EXPECT_EQ(filter.target, p.Handle());
    EXPECT_EQ(p.keys, std::vector<int>{'A'});
    // A click is at least a press and a release; the press has to come first, at the point that
    // was clicked.
    ASSERT_GE(p.mouse.size(), 2u);
    EXPECT_EQ(p.mouse[0].message, ui::kMsgLButtonDown);
    EXPECT_EQ(p.mouse[0].pos.x, 30);
    EXPECT_EQ(p.mouse[0].pos.y, 40);
}

TEST(Input, PlusAndMinusKeysHaveTheCodesOfTheirKeyboardPart) {
    Panel p;
    ASSERT_TRUE(p.Create(nullptr, {0, 0, 100, 100}, "plus", ui::kStyleVisible));
    struct KeyFilter : ui::IMessageFilter {
        std::vector<std::pair<int64_t, int64_t>> keys;  // code, modifiers
        bool PreTranslateMessage(const ui::Message& m) override {
            // The modifier keys themselves have no code.
            if (m.id == ui::kMsgKeyDown && m.a != 0) keys.emplace_back(m.a, m.b);
            // Nothing is stopped here, so the same keys go on to the window and both records can
            // be compared.
            return false;
        }
    } filter;
    ui::Application& app = *ui::Application::Instance();
    app.AddMessageFilter(&filter);
    QWidget* w = ui::NativeWidget(p);
    // Plus and Equal share one code on the main keyboard. The keypad has codes of its own, and its
    // modifier serves only to choose them: the last key is recorded with modifiers 0.
    QTest::keyClick(w, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    QTest::keyClick(w, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Minus, Qt::KeypadModifier);
    app.RemoveMessageFilter(&filter);
    const int64_t ctrl = ui::kModControl;
    EXPECT_EQ(filter.keys, (std::vector<std::pair<int64_t, int64_t>>{{ui::kKeyPlus, ctrl},
                                                                      {ui::kKeyPlus, ctrl},
                                                                      {ui::kKeyPadPlus, ctrl},
                                                                      {ui::kKeyMinus, ctrl},
                                                                      {ui::kKeyPadMinus, 0}}));
    // The window also records the modifier keys, which have the code 0. They are dropped here just
    // as the filter drops them.
    std::vector<int> windowKeys;
    for (int k : p.keys)
        if (k != 0) windowKeys.push_back(k);
    EXPECT_EQ(windowKeys, (std::vector<int>{ui::kKeyPlus, ui::kKeyPlus, ui::kKeyPadPlus,
                                            ui::kKeyMinus, ui::kKeyPadMinus}))
        << "the window sees the same codes";
}

TEST(Input, LeavingTheWindowAndTheWheelDeltaReachTheirReceivers) {
    Panel p;
    ASSERT_TRUE(p.Create(nullptr, {0, 0, 100, 100}, "leave", ui::kStyleVisible));
    struct WheelFilter : ui::IMessageFilter {
        std::vector<int> deltas;
        // Starts at a value that no mask result can equal, so a wheel message that never came
        // cannot pass for one without modifiers.
        int64_t modifiers = -1;
        bool PreTranslateMessage(const ui::Message& m) override {
            if (m.id != ui::kMsgMouseWheel) return false;
            deltas.push_back(ui::WheelDelta(m));
            // The mask keeps only the modifier bits of the value; the delta is read separately
            // through WheelDelta.
            modifiers = m.b & (ui::kModShift | ui::kModControl | ui::kModAlt);
            return true;
        }
    } filter;
    ui::Application& app = *ui::Application::Instance();
    app.AddMessageFilter(&filter);
    QWidget* w = ui::NativeWidget(p);
    // One delta of each sign, both with Shift held, shows that a negative value survives next to
    // the modifier bits.
    for (int delta : {-240, 120}) {
        QWheelEvent wheel(QPointF(10, 10), QPointF(w->mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &wheel);
    }
    app.RemoveMessageFilter(&filter);
    EXPECT_EQ(filter.deltas, (std::vector<int>{-240, 120}));
    EXPECT_EQ(filter.modifiers, ui::kModShift) << "the modifiers stay in the low bits";

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
    ASSERT_FALSE(p.mouse.empty());
    EXPECT_EQ(p.mouse.back().message, ui::kMsgMouseLeave);
    // A leave event carries no position, so the message reports 0.
    EXPECT_EQ(p.mouse.back().pos.x, 0);
}

TEST(Menu, PictureItemsKeepTheirOwnCopyOfThePicture) {
    ui::Menu menu;
    {
        ui::Bitmap swatch(16, 16, ui::Color(0xFFFF0000));
        menu.AppendPicture(4002, swatch, {}, ui::kMenuChecked);
        // The source bitmap is changed after it was added and destroyed at the end of this block.
        // The menu must still show the old pixel, which it can only do from a copy.
        swatch.SetPixel(0, 0, ui::Color(0xFF000000));
    }
    const ui::Menu::Item* item = menu.Find(4002);
    ASSERT_TRUE(item && item->picture);
    EXPECT_EQ(item->picture->GetPixel(0, 0), ui::Color(0xFFFF0000));
    EXPECT_TRUE(item->flags & ui::kMenuChecked);
    EXPECT_TRUE(item->text.empty());
}

TEST(Application, IdleHandlersRunWhenTheLoopHasNothingToDo) {
    struct Idle : ui::IIdleHandler {
        int calls = 0;
        bool OnIdle() override {
            ++calls;
            return false;
        }
    } idle;
    ui::Application& app = *ui::Application::Instance();
    app.AddIdleHandler(&idle);
    // The condition ends the pumping as soon as the handler has run; the 5000 is only an upper
    // limit for when it never does.
    app.PumpEvents(5000, nullptr, [&] { return idle.calls > 0; });
    app.RemoveIdleHandler(&idle);
    EXPECT_GT(idle.calls, 0);
    // The count is taken after the handler was removed, so any later call would show as a
    // difference after the second round of pumping.
    const int after = idle.calls;
    app.PumpEvents(20, nullptr, {});
    EXPECT_EQ(idle.calls, after);
}

}  // namespace
