#include <gtest/gtest.h>

#include <QtWidgets/QLineEdit>

#include <vector>

#include "platform/ui/html/html_panel.h"
#include "platform/ui/ui_private.h"
#include "platform/ui/window.h"

using namespace platform::ui;

namespace {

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
        ASSERT_TRUE(parent_.Create(nullptr, Rect{0, 0, 400, 200}, "parent", 0));
        panel_.Create(parent_, Rect{0, 0, 400, 200});
        panel_.SetEventSink(&sink_);
    }
    void Show(const std::string& html) {
        panel_.Document().Parse(html);
        panel_.Update();
    }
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
    const std::vector<std::pair<std::string, int>> expected = {
        {"c", kHtmlButtonPress}, {"c", kHtmlButtonPress}, {"r2", kHtmlButtonPress}};
    EXPECT_EQ(sink_.events, expected);
}

TEST_F(HtmlPanelTest, ThePanelScrollsAsAWholeWithinItsContent) {
    Show("<div style='height:1000px'>tall</div><p id=end>end</p>");
    const Rect before = panel_.ElementRect(panel_.Document().FindById("end"));
    panel_.ScrollTo(300);
    EXPECT_EQ(panel_.ScrollOffset(), 300);
    EXPECT_EQ(panel_.ElementRect(panel_.Document().FindById("end")).top, before.top - 300);
    panel_.ScrollTo(100000);
    EXPECT_EQ(panel_.ScrollOffset(), panel_.MinHeight(400) - 200);
    panel_.ScrollTo(-5);
    EXPECT_EQ(panel_.ScrollOffset(), 0);
}

TEST_F(HtmlPanelTest, AnElementRemovedByThePressHandlerGetsNoRelease) {
    struct Remover : IHtmlEventSink {
        int events = 0;
        bool OnBehaviorEvent(HtmlElement* target, int) override {
            ++events;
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
    auto* editor = NativeWidget(parent_)->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "calm");
    editor->setText("<b>rough</b>");
    Q_EMIT editor->editingFinished();
    EXPECT_EQ(panel_.Document().FindById("t")->GetValueText(), "<b>rough</b>");
    EXPECT_EQ(panel_.Document().FindById("t")->OuterHtml(), "<input id=\"t\" type=\"text\" value=\"&lt;b&gt;rough&lt;/b&gt;\">");
    EXPECT_TRUE(sink_.events.empty());
}
