/*
 * Lays out small HTML pages and measures the result. Each test parses a document, hands it to
 * Build, calls Render with a width, and only then reads boxes, page tops or resolved styles for
 * elements found by id. Box checks mostly compare measurements with each other, because text
 * height depends on the fonts at hand; where exact pixels matter, the page fixes its own line
 * height.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "platform/ui/html/html_layout.h"

using namespace platform::ui;

namespace {

// The test's own rules come after the body rule in the same style sheet, so they can override it.
HtmlDocument Page(const std::string& body, const std::string& css = "") {
    HtmlDocument doc;
    doc.Parse("<html><head><style>body { margin: 0 } " + css + "</style></head><body>" + body + "</body></html>");
    return doc;
}

}  // namespace

TEST(HtmlLayout, LaysOutOnlyAfterAChangeAndFindsBoxesByElement) {
    HtmlDocument doc = Page("<p id=a>one</p><input id=c type=checkbox><p id=b>two</p>");
    HtmlLayout layout;
    EXPECT_TRUE(layout.Build(doc));
    layout.Render(300);
    EXPECT_FALSE(layout.Build(doc));  // nothing changed: no new layout
    const Rect a = layout.BoxOf(doc.FindById("a"));
    const Rect b = layout.BoxOf(doc.FindById("b"));
    EXPECT_GT(a.Height(), 0);
    // Only the checkbox counts as a control; the two paragraphs around it are not listed.
    ASSERT_EQ(layout.Controls().size(), 1u);
    EXPECT_EQ(layout.Controls()[0].first, doc.FindById("c"));

    // Setting the attribute must mark the document as changed by itself, as nothing but Build is
    // called before the next Render. Once hidden, "a" has a box of height 0 and "b" moves up into
    // the space.
    doc.FindById("a")->SetAttribute("hidden", "1");
    EXPECT_TRUE(layout.Build(doc));
    layout.Render(300);
    EXPECT_EQ(layout.BoxOf(doc.FindById("a")).Height(), 0);
    EXPECT_LT(layout.BoxOf(doc.FindById("b")).top, b.top);
    EXPECT_EQ(layout.BoxOf(nullptr), Rect{});

    HtmlDocument other = Page("<p id=a>one</p>");  // another tree is another change
    EXPECT_TRUE(layout.Build(other));
}

TEST(HtmlLayout, FontsDoNotPileUpOverManyRebuilds) {
    HtmlDocument doc = Page("<h1>Discharge</h1><p><b>Q</b> <i id=v>0</i> m\xC2\xB3/s</p>");
    HtmlLayout layout;
    layout.Build(doc);
    layout.Render(400);
    // The count is taken after the first Render, when the heading, bold and italic text have been
    // laid out. Requiring more than 0 keeps the final comparison from passing as 0 == 0.
    const size_t fonts = layout.LiveFontCount();
    ASSERT_GT(fonts, 0u);
    // The live fonts are counted exactly, so one font kept per rebuild shows after the
    // first; two thousand rebuilds leave nothing to a font that goes only later.
    for (int i = 1; i <= 2000; ++i) {
        // A different number each round makes the document change, so Build has real work to do;
        // the assertion below stops the test if a round was skipped.
        doc.FindById("v")->SetText(std::to_string(i));
        ASSERT_TRUE(layout.Build(doc));
        layout.Render(400);
    }
    EXPECT_EQ(layout.LiveFontCount(), fonts);
}

TEST(HtmlLayout, PagesBreakBetweenLinesAndRows) {
    // Lines of exactly 20 px: a page of 50 px takes two whole lines, never a part
    // of a third.
    const char* words[] = {"alpha", "beta",   "gamma", "delta", "epsilon", "zeta", "eta",   "theta",
                           "iota",  "kappa",  "lambda", "mu",   "nu",      "xi",   "omicron", "pi",
                           "rho",   "sigma",  "tau",   "upsilon", "phi",   "chi",  "psi",   "omega"};
    std::string spans;
    // Each word gets a span with an id from w0 to w23, so its box can be found later, and the
    // space after it lets the line wrap there.
    for (size_t w = 0; w < std::size(words); ++w)
        spans += "<span id=w" + std::to_string(w) + ">" + words[w] + "</span> ";
    HtmlDocument text = Page("<p style='margin:0; line-height:20px; font-size:12px'>" + spans + "</p>");
    HtmlLayout layout("print");
    layout.Build(text);
    // The narrow width forces wrapping. More than 100 px at 20 px a line is at least six lines, or
    // three pages of two lines.
    const int height = layout.Render(120);
    ASSERT_GT(height, 100);
    const std::vector<int> tops = layout.PageTops(50);
    ASSERT_GE(tops.size(), 3u);
    // Two lines of 20 px fit in 50 px, so full pages start 40 px apart. The step from the first
    // page to the second is left out of this exact check.
    for (size_t i = 1; i + 1 < tops.size(); ++i) EXPECT_EQ(tops[i + 1] - tops[i], 40) << i;
    for (size_t i = 1; i < tops.size(); ++i)
        for (size_t w = 0; w < std::size(words); ++w) {
            const Rect box = layout.BoxOf(text.FindById("w" + std::to_string(w)));
            // Both comparisons are strict: a box from 40 to 60 may have a page start at 40 or at
            // 60, but not at 50.
            EXPECT_FALSE(box.top < tops[i] && tops[i] < box.bottom) << "page " << i << " cuts " << words[w];
        }

    std::string rows;
    for (int r = 0; r < 60; ++r)
        rows += "<tr id=r" + std::to_string(r) + "><td>" + std::to_string(r) + "</td><td>row text</td></tr>";
    HtmlDocument table = Page("<table>" + rows + "</table>");
    layout.Build(table);
    const int tableHeight = layout.Render(300);
    // Row heights depend on the font, so the step between pages is bounded here, not fixed: more
    // than 0 and at most 97 px.
    const int pageHeight = 97;
    const std::vector<int> pages = layout.PageTops(pageHeight);
    ASSERT_GT(pages.size(), 3u);
    for (size_t i = 1; i < pages.size(); ++i) {
        EXPECT_GT(pages[i], pages[i - 1]);
        EXPECT_LE(pages[i] - pages[i - 1], pageHeight);
        for (int r = 0; r < 60; ++r) {
            const Rect row = layout.BoxOf(table.FindById("r" + std::to_string(r)));
            EXPECT_FALSE(row.top < pages[i] && pages[i] < row.bottom) << "page " << i << " cuts row " << r;
        }
    }
    // The last page starts above the end of the table, so no empty page follows.
    EXPECT_LT(pages.back(), tableHeight);
}

TEST(HtmlLayout, ContrastScreenIsAMediaTypeOfItsOwn) {
    // Each block hides one paragraph, so a height of 0 tells which block applied. Neither screen
    // type may match the other's block, and "print" matches neither, leaving both paragraphs
    // visible.
    const std::string css = "@media contrast-screen { #contrast { display: none } } "
                            "@media screen { #screen { display: none } }";
    HtmlDocument doc = Page("<p id=contrast>hidden in contrast</p><p id=screen>hidden on screen</p>", css);
    for (const char* media : {"screen", "contrast-screen", "print"}) {
        SCOPED_TRACE(media);
        HtmlLayout layout(media);
        layout.Build(doc);
        layout.Render(300);
        const std::string m = media;
        EXPECT_EQ(layout.BoxOf(doc.FindById("contrast")).Height() == 0, m == "contrast-screen");
        EXPECT_EQ(layout.BoxOf(doc.FindById("screen")).Height() == 0, m == "screen");
    }
}

TEST(HtmlLayout, ResolvedStylesComeFromStyleSheetsAndTheElement) {
    HtmlDocument doc = Page("<div id=d style='height: 40px'>x</div>", "#d { width: 600px }");
    HtmlLayout layout;
    layout.Build(doc);
    layout.Render(800);
    EXPECT_EQ(layout.ResolvedStyle(doc.FindById("d"), "width"), "600px");
    EXPECT_EQ(layout.ResolvedStyle(doc.FindById("d"), "height"), "40px");
    // A property that no rule sets reads as an empty string, not as a default value.
    EXPECT_EQ(layout.ResolvedStyle(doc.FindById("d"), "min-width"), "");
}
