/*
 * Checks the HTML tree and the layout built from it. Markup is parsed into a document, elements
 * are found by id and changed in place, and the result is read back as markup or as control
 * values. For layout, the document is built, then rendered at a width, and only then are boxes and
 * hit tests queried; a later change to the tree needs both steps again.
 */
#include <gtest/gtest.h>

#include "platform/ui/html/html_dom.h"
#include "platform/ui/html/html_layout.h"
#include "tests/support/lsan_qt.inc"

using namespace platform::ui;

TEST(HtmlDom, FindSetAndSerialiseWithDataKeptAsText) {
    HtmlDocument doc;
    ASSERT_TRUE(doc.Parse("<html><body><span id=a>x</span><span id=a>second</span>"
                          "<table id=t></table></body></html>"));
    HtmlElement* a = doc.FindById("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->InnerText(), "x");  // the first match
    a->SetText("<b>River & \"Co\"</b>");  // data never becomes markup
    a->SetAttribute("title", "a\"b<");
    a->SetAttribute("hidden", "1");
    // Quotes are escaped inside attribute values, where they would end the value, but stay as they
    // are in text. Attributes keep the order in which they were set.
    EXPECT_EQ(a->OuterHtml(), "<span id=\"a\" title=\"a&quot;b&lt;\" hidden=\"1\">&lt;b&gt;River &amp; \"Co\"&lt;/b&gt;</span>");
    // Attribute names are matched without regard to case.
    a->RemoveAttribute("HIDDEN");
    EXPECT_FALSE(a->HasAttribute("hidden"));

    HtmlElement* row = doc.FindById("t")->AppendElement("tr");
    row->AppendElement("td")->SetText("Left");
    HtmlElement* input = row->AppendElement("td")->AppendElement("input");
    input->SetAttribute("type", "checkbox");
    // The checked state is kept as an attribute, so it shows up in the serialised markup below.
    input->SetChecked(true);
    EXPECT_EQ(doc.FindById("t")->OuterHtml(),
              "<table id=\"t\"><tr><td>Left</td><td><input type=\"checkbox\" checked=\"checked\"></td></tr></table>");
    row->Remove();
    EXPECT_EQ(doc.FindById("t")->OuterHtml(), "<table id=\"t\"></table>");

    // Parsing our own output gives the same tree back.
    HtmlDocument again;
    // The comparison is between two serialised forms, so a character escaped wrongly on the way
    // out would show as a difference.
    ASSERT_TRUE(again.Parse(doc.OuterHtml()));
    EXPECT_EQ(again.OuterHtml(), doc.OuterHtml());
}

TEST(HtmlDom, ControlValuesAsTextAndInteger) {
    HtmlDocument doc;
    doc.Parse("<select id=s><option value=0>Metric</option><option value=1 selected>English</option></select>"
              "<select id=n><option>one</option><option>two</option></select>"
              "<input id=i type=text value=' 42'><input id=h type=hidden>");
    HtmlElement* s = doc.FindById("s");
    EXPECT_EQ(s->GetValueText(), "1");
    EXPECT_EQ(s->GetValueInt(), 1);
    // Selects the option whose value reads 0, which is also the first one.
    s->SetValueInt(0);
    EXPECT_EQ(s->SelectedIndex(), 0);
    EXPECT_EQ(doc.FindById("n")->GetValueText(), "one");  // no value attribute: the option's text
    doc.FindById("n")->SetValueText("two");
    EXPECT_EQ(doc.FindById("n")->SelectedIndex(), 1);
    // The leading space in the value is skipped when it is read as a number; text that is no
    // number, as below, reads as 0.
    EXPECT_EQ(doc.FindById("i")->GetValueInt(), 42);
    EXPECT_EQ(doc.FindById("i")->ControlType(), "text");
    // A hidden input has no visible control, so its type is reported as empty.
    EXPECT_EQ(doc.FindById("h")->ControlType(), "");
    doc.FindById("i")->SetValueText("abc");
    EXPECT_EQ(doc.FindById("i")->GetValueInt(), 0);
}

TEST(HtmlDom, DeepNestingIsRefused) {
    std::string deep;
    // The tags are never closed, so each one nests a level deeper and the limit is passed by ten.
    for (int i = 0; i < HtmlDocument::kMaxDepth + 10; ++i) deep += "<div>";
    HtmlDocument doc;
    EXPECT_FALSE(doc.Parse(deep));
    // Even after a refused parse the document still has a body, so callers can go on using the
    // tree.
    EXPECT_NE(doc.Body(), nullptr);
}

TEST(HtmlLayout, HiddenElementsTakeNoRoomAndControlsGetBoxes) {
    HtmlDocument doc;
    doc.Parse("<body><div id=a style='height:50px'>A</div><div id=b hidden=1 style='height:50px'>B</div>"
              "<div id=c style='height:50px'>C <input id=cb type=checkbox> <select id=s><option>Long option text"
              "</option></select> <button id=go>Go</button></div></body>");
    HtmlLayout layout;
    layout.Build(doc);
    // The width is given here, so boxes are read only after this call.
    layout.Render(600);
    const Rect a = layout.BoxOf(doc.FindById("a"));
    const Rect c = layout.BoxOf(doc.FindById("c"));
    EXPECT_EQ(layout.BoxOf(doc.FindById("b")).Width(), 0);
    EXPECT_EQ(c.top, a.bottom);  // b takes no room
    const Rect cb = layout.BoxOf(doc.FindById("cb"));
    EXPECT_EQ(cb.Width(), 13);
    const Rect s = layout.BoxOf(doc.FindById("s"));
    EXPECT_GT(s.Width(), 60);
    // The checkbox lies inside div c, and the hit test answers with the innermost element.
    EXPECT_EQ(layout.HitTest(Point{cb.left + 3, cb.top + 3}), doc.FindById("cb"));
    EXPECT_EQ(layout.HitTest(Point{a.left + 1, a.top + 1}), doc.FindById("a"));
    // A change in the tree shows after the next build.
    doc.FindById("b")->RemoveAttribute("hidden");
    // Build returns whether the tree had changed since the last build. Here b has become visible,
    // so c moves down by its 50 pixels.
    EXPECT_TRUE(layout.Build(doc));
    layout.Render(600);
    EXPECT_EQ(layout.BoxOf(doc.FindById("c")).top, a.bottom + 50);
    EXPECT_FALSE(layout.Build(doc));  // unchanged
}
