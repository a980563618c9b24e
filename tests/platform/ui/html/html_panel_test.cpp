/*
 * Drives an HTML panel with mouse, keyboard and window calls, then checks the events its sink
 * recorded, the state of the document and the pixels drawn. The fixture parses a page into the
 * panel's document and updates the panel; clicks are aimed at the element rectangles this yields,
 * while keys go to the panel's native Qt widget. The last tests cover lifetime: an owner that
 * deletes itself inside an event, and a window destroyed before its panel. They flush Qt's
 * deferred deletions by hand, because no event loop runs there to do it.
 */
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

#include <algorithm>

#include <vector>

#include "platform/ui/dialog_hooks.h"
#include "platform/ui/html/html_panel.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_private.h"
#include "platform/ui/window.h"

using namespace platform::ui;

namespace {

// Records events in the order they arrive. The id is stored as a string of its own, so the record
// stays readable after the element is gone.
struct Sink : IHtmlEventSink {
    std::vector<std::pair<std::string, int>> events;  // target id, type
    bool OnBehaviorEvent(HtmlElement* target, int type) override {
        events.emplace_back(target->Id(), type);
        return true;
    }
};

class HtmlPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Style 0 leaves the parent window hidden; a test that needs it on screen calls
        // parent_.Show() itself.
        ASSERT_TRUE(parent_.Create(nullptr, Rect{0, 0, 400, 200}, "parent", 0));
        panel_.Create(parent_, Rect{0, 0, 400, 200});
        panel_.SetEventSink(&sink_);
    }
    void Show(const std::string& html) {
        panel_.Document().Parse(html);
        panel_.Update();
    }
    // Presses and releases at the centre of the element's box. The point is worked out once,
    // before the press, so the release goes to the same place even if the press removed the
    // element. An element without a box fails the assertion, which leaves only this helper and not
    // the calling test.
    void Click(const char* id) {
        const Rect r = panel_.ElementRect(panel_.Document().FindById(id));
        ASSERT_GT(r.Width(), 0) << id;
        const Point p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        panel_.MouseDown(p);
        panel_.MouseUp(p);
    }
    Window parent_;
    HtmlPanel panel_;
    Sink sink_;
};

}  // namespace

TEST_F(HtmlPanelTest, ChecksToggleRadiosGroupAndDisabledControlsStayQuiet) {
    // r1 and r2 share the group name g, while "other" is alone in h and must keep its mark when r2
    // is clicked.
    Show("<input id=c type=checkbox> <input id=r1 type=radio name=g checked> <input id=r2 type=radio name=g>"
         " <input id=other type=radio name=h checked> <button id=off disabled>Off</button>");
    Click("c");
    EXPECT_TRUE(panel_.Document().FindById("c")->IsChecked());
    Click("c");
    EXPECT_FALSE(panel_.Document().FindById("c")->IsChecked());
    Click("r2");
    EXPECT_FALSE(panel_.Document().FindById("r1")->IsChecked());
    EXPECT_TRUE(panel_.Document().FindById("r2")->IsChecked());
    EXPECT_TRUE(panel_.Document().FindById("other")->IsChecked());  // another group
    Click("off");
    // Four clicks give three events: the disabled button sends none, and r1 losing its mark is not
    // reported either.
    const std::vector<std::pair<std::string, int>> expected = {
        {"c", kHtmlButtonPress}, {"c", kHtmlButtonPress}, {"r2", kHtmlButtonPress}};
    EXPECT_EQ(sink_.events, expected);
}

// The panel as drawn.
QImage Picture(HtmlPanel& panel) { return NativeWidget(panel)->grab().toImage(); }

// The darkest grey level inside the rectangle (its text, for a button).
int DarkestIn(const QImage& image, const Rect& r) {
    // An empty rectangle returns 255, the lightest level. The right and bottom edges lie outside
    // the loops.
    int darkest = 255;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

TEST_F(HtmlPanelTest, ADisabledButtonLooksDisabledAndThePageBackgroundFillsThePanel) {
    Show("<html><body style='background-color: #3366cc; margin: 0'>"
         "<button id=on>Start</button> <button id=off disabled>Start</button></body></html>");
    const QImage picture = Picture(panel_);
    const Rect on = panel_.ElementRect(panel_.Document().FindById("on"));
    const Rect off = panel_.ElementRect(panel_.Document().FindById("off"));
    ASSERT_GT(on.Width(), 0);
    ASSERT_GT(off.Width(), 0);
    // The enabled label is dark; the disabled one is clearly lighter.
    EXPECT_GT(DarkestIn(picture, off), DarkestIn(picture, on) + 40);
    // Below the content the panel shows the page's background, not white.
    EXPECT_EQ(picture.pixel(200, 190) & 0xFFFFFF, 0x3366CCu);
}

TEST_F(HtmlPanelTest, ThePanelScrollsAsAWholeWithinItsContent) {
    Show("<div style='height:1000px'>tall</div><p id=end>end</p>");
    const Rect before = panel_.ElementRect(panel_.Document().FindById("end"));
    panel_.ScrollTo(300);
    EXPECT_EQ(panel_.ScrollOffset(), 300);
    // Element rectangles are in panel coordinates and include the scroll, so scrolling down by 300
    // moves the element up by 300.
    EXPECT_EQ(panel_.ElementRect(panel_.Document().FindById("end")).top, before.top - 300);
    panel_.ScrollTo(100000);
    // The largest offset is the content height at the panel's width of 400 less its own height of
    // 200: content of 1050 px would stop at 850.
    EXPECT_EQ(panel_.ScrollOffset(), panel_.MinHeight(400) - 200);
    panel_.ScrollTo(-5);
    EXPECT_EQ(panel_.ScrollOffset(), 0);
}

TEST_F(HtmlPanelTest, APanelLaidOutWhenShownWaitsWhileHiddenAndLaysOutAgainWhenShownAgain) {
    // Counts root size reports, which serve here as the sign that a layout took place.
    struct RootSizes : Sink {
        int calls = 0;
        void OnRootSize(HtmlElement*) override { ++calls; }
    } sizes;
    panel_.SetEventSink(&sizes);
    // This has to be set before the page is shown to the panel, because Show updates the panel at
    // once.
    panel_.SetLayoutWhenShown(true);
    Show("<div style='height:1000px'>tall</div><p id=end>end</p>");  // its window is hidden
    // Without a layout there is no content height to clamp against. The offset is brought into
    // range when the window is shown, which is checked below.
    panel_.ScrollTo(100000);
    EXPECT_EQ(sizes.calls, 0) << "laid out while hidden";
    parent_.Show();
    EXPECT_EQ(sizes.calls, 1) << "not laid out as it was shown";
    EXPECT_EQ(panel_.ScrollOffset(), panel_.MinHeight(400) - 200)
        << "the scroll set while hidden is not clamped";
    const Rect end = panel_.ElementRect(panel_.Document().FindById("end"));
    ASSERT_GT(end.Width(), 0);
    const QImage shown = Picture(panel_);
    // Hidden again it lets its layout go; shown again it draws the same.
    parent_.Show(false);
    parent_.Show();
    EXPECT_EQ(panel_.ElementRect(panel_.Document().FindById("end")), end);
    EXPECT_EQ(Picture(panel_), shown);
    EXPECT_EQ(sizes.calls, 1) << "the same size is no new root size";
    // The panel belongs to the fixture and outlives this local sink, so the pointer is taken back
    // before the function ends.
    panel_.SetEventSink(nullptr);
}

TEST_F(HtmlPanelTest, AnElementRemovedByThePressHandlerGetsNoRelease) {
    struct Remover : IHtmlEventSink {
        int events = 0;
        bool OnBehaviorEvent(HtmlElement* target, int) override {
            ++events;
            // The element goes away while its own press is still being handled. The release that
            // Click sends next must neither use it nor count as a second event.
            target->Remove();  // a command that rebuilds the page
            return true;
        }
    } remover;
    panel_.SetEventSink(&remover);
    Show("<input id=c type=checkbox>");
    Click("c");
    EXPECT_EQ(remover.events, 1);
    EXPECT_EQ(panel_.Document().FindById("c"), nullptr);
}

TEST_F(HtmlPanelTest, ATextInputIsEditedInPlaceAndKeepsItsValueAsText) {
    Show("<input id=t type=text value='calm'>");
    Click("t");
    // The editor is a real QLineEdit somewhere below the parent window; findChild searches all
    // levels.
    auto* editor = NativeWidget(parent_)->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "calm");
    editor->setText("<b>rough</b>");
    // setText does not emit this signal. Qt emits it when the user presses Return or leaves the
    // field, so the test does so itself.
    Q_EMIT editor->editingFinished();
    // The value is kept as the plain characters typed. Escaping happens only when the element is
    // written out as HTML, where "<b>" becomes "&lt;b&gt;".
    EXPECT_EQ(panel_.Document().FindById("t")->GetValueText(), "<b>rough</b>");
    EXPECT_EQ(panel_.Document().FindById("t")->OuterHtml(), "<input id=\"t\" type=\"text\" value=\"&lt;b&gt;rough&lt;/b&gt;\">");
    // Editing a text field sends no behavior event to the sink.
    EXPECT_TRUE(sink_.events.empty());
}

TEST_F(HtmlPanelTest, AFocusedControlIsPressedWithSpaceOrReturn) {
    Show("<button id=b>Go</button> <input id=c type=checkbox> <span id=link href=Next>next</span>"
         " <button id=off disabled>Off</button>");
    QWidget* w = NativeWidget(panel_);
    ASSERT_NE(w, nullptr);
    // FocusElement chooses the element inside the page; the keys themselves always go to the one
    // native widget of the panel.
    panel_.FocusElement(panel_.Document().FindById("b"));
    QTest::keyClick(w, Qt::Key_Space);
    QTest::keyClick(w, Qt::Key_Return);
    panel_.FocusElement(panel_.Document().FindById("c"));
    QTest::keyClick(w, Qt::Key_Space);
    EXPECT_TRUE(panel_.Document().FindById("c")->IsChecked());
    panel_.FocusElement(panel_.Document().FindById("link"));
    QTest::keyClick(w, Qt::Key_Return);
    // Space on a disabled button must send nothing; an event from here would be a fifth entry and
    // fail the list below.
    panel_.FocusElement(panel_.Document().FindById("off"));
    QTest::keyClick(w, Qt::Key_Space);
    const std::vector<std::pair<std::string, int>> expected = {
        {"b", kHtmlButtonPress}, {"b", kHtmlButtonPress}, {"c", kHtmlButtonPress}, {"link", kHtmlHyperlinkClick}};
    EXPECT_EQ(sink_.events, expected);
    // A click focuses what it pressed.
    Click("b");
    EXPECT_EQ(panel_.FocusedElement(), panel_.Document().FindById("b"));
}

TEST_F(HtmlPanelTest, AFocusedTextFieldTakesTheTextKeys) {
    Show("<input id=t type=text> <textarea id=a></textarea> <input id=off type=text disabled>"
         " <button id=b>Go</button>");
    for (const char* id : {"t", "a"}) {
        panel_.FocusElement(panel_.Document().FindById(id));
        EXPECT_TRUE(panel_.HasEditableFocus()) << id;
    }
    // These run after the textarea had the focus, so they also check that moving to a disabled
    // field or a button leaves no editable focus behind.
    for (const char* id : {"off", "b"}) {
        panel_.FocusElement(panel_.Document().FindById(id));
        EXPECT_FALSE(panel_.HasEditableFocus()) << id;
    }
}

TEST_F(HtmlPanelTest, AnyElementWithAnHrefIsAClickTarget) {
    Show("<table><tr><td id=cell href=EditStation param1=3>station 3</td></tr></table>"
         "<div id=box href=Open><b id=inner>bold part</b></div><p id=plain>no href</p>");
    Click("cell");
    Click("inner");  // the click goes to the nearest element with an href
    Click("plain");
    // "inner" has no href, so its click is reported with the id of the div around it. "plain" has
    // none on itself or around it and sends nothing.
    const std::vector<std::pair<std::string, int>> expected = {{"cell", kHtmlHyperlinkClick},
                                                               {"box", kHtmlHyperlinkClick}};
    EXPECT_EQ(sink_.events, expected);
}

TEST_F(HtmlPanelTest, ASelectOpensItsListThroughTheMenuHook) {
    Show("<select id=s><option value=0>Metric</option><option value=1>English</option></select>");
    std::vector<std::string> offered;
    // The hook answers in place of a user choosing from the popup, so it must be set before the
    // click. Choices count from 1: returning 2 picks the second option, whose value attribute is
    // "1".
    SetMenuHook([&](const Menu& m) {
        for (const Menu::Item& it : m.Items()) offered.push_back(it.text);
        return 2;  // the second option
    });
    Click("s");
    // The hook holds a reference to the local vector, so it is removed before that vector goes out
    // of scope.
    ClearTestHooks();
    EXPECT_EQ(offered, (std::vector<std::string>{"Metric", "English"}));
    EXPECT_EQ(panel_.Document().FindById("s")->GetValueText(), "1");
    EXPECT_EQ(sink_.events, (std::vector<std::pair<std::string, int>>{{"s", kHtmlSelectSelectionChanged}}));
}

TEST_F(HtmlPanelTest, ThePanelIsALayerWindowThatTakesPostedMessages) {
    EXPECT_TRUE(panel_.IsWindow());
    EXPECT_NE(panel_.Handle(), 0u);
    EXPECT_EQ(Window::FromHandle(panel_.Handle()), &panel_);
    EXPECT_EQ(panel_.Parent(), &parent_);
    panel_.Move(Rect{10, 20, 210, 120});
    EXPECT_EQ(panel_.Geometry(), (Rect{10, 20, 210, 120}));
    panel_.Enable(false);
    EXPECT_FALSE(panel_.IsEnabled());
    panel_.Show(false);
    // The parent is hidden in this test, so a plain visibility check would be false either way.
    // isVisibleTo asks whether the panel would show if its parent did.
    EXPECT_FALSE(NativeWidget(panel_)->isVisibleTo(NativeWidget(parent_)));
    EXPECT_TRUE(panel_.PostMessage(kMsgUser + 1, 7, 8));
}

namespace {

// A window that owns a panel and closes itself, panel and all, from the panel's button.
class ClosingOwner : public Window, public IHtmlEventSink {
public:
    HtmlPanel panel;
    // Points to a flag outside this object, as the object cannot be asked anything once it has
    // deleted itself.
    bool* closed = nullptr;
    bool OnBehaviorEvent(HtmlElement*, int) override {
        *closed = true;
        // The panel is a member and is destroyed here while its own event call is still on the
        // stack. After this line neither the owner nor the panel may be touched, so the flag is
        // set first.
        delete this;
        return true;
    }
};

}  // namespace

TEST(HtmlPanelLifetime, AButtonThatClosesThePanelsOwnerLeavesNothingTouched) {
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey);
        bool closed = false;
        auto* owner = new ClosingOwner;
        owner->closed = &closed;
        ASSERT_TRUE(owner->Create(nullptr, Rect{0, 0, 300, 200}, "owner", kStyleVisible));
        ASSERT_TRUE(owner->panel.Create(*owner, Rect{0, 0, 300, 200}));
        owner->panel.SetEventSink(owner);
        owner->panel.Document().Parse("<button id=close>Close</button>");
        owner->panel.Update();
        const Rect r = owner->panel.ElementRect(owner->panel.Document().FindById("close"));
        // QPointer turns null when the widget is destroyed, so it can be checked after the owner
        // is gone. The rectangle is read beforehand for the same reason.
        QPointer<QWidget> widget = NativeWidget(owner->panel);
        if (byKey) {
            owner->panel.FocusElement(owner->panel.Document().FindById("close"));
            QTest::keyClick(widget.data(), Qt::Key_Space);
        } else {
            // The press alone triggers the button, so no release is sent to a panel that no longer
            // exists.
            QTest::mousePress(widget.data(), Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        }
        EXPECT_TRUE(closed);
        // The widget is deleted through Qt's event queue; without this flush it would still exist
        // at the check below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(widget.isNull());
    }
}

TEST(HtmlPanelLifetime, APanelOutlivingItsWindowWithAnOpenEditorGoesCleanly) {
    Window parent;
    ASSERT_TRUE(parent.Create(nullptr, Rect{0, 0, 300, 200}, "parent", kStyleVisible));
    auto panel = std::make_unique<HtmlPanel>();
    ASSERT_TRUE(panel->Create(parent, Rect{0, 0, 300, 200}));
    panel->Document().Parse("<input id=t type=text value=calm>");
    panel->Update();
    const Rect r = panel->ElementRect(panel->Document().FindById("t"));
    // The press is enough to open the editor, which is then still open when the window is
    // destroyed.
    panel->MouseDown(Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    ASSERT_NE(NativeWidget(parent)->findChild<QLineEdit*>(), nullptr);
    parent.Destroy();  // the panel's window and its editor go first
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel->IsWindow());
    // Updating and then deleting a panel whose window is gone must both do no harm. Nothing is
    // compared afterwards: the test passes by getting to its end.
    panel->Update();
    panel.reset();
}
