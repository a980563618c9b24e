/*
 * Drives an HTML panel window with small pages and checks what comes out: commands, printed pages,
 * saved files and window sizes. A test writes its markup to a temporary file, loads it, and then
 * presses the mouse at the centre of an element or calls the panel directly. An href travels from
 * the element to the window, which handles a few built-in names itself and passes the others to
 * the command registry; the registry calls a handler that records number and argument. Printing
 * goes to a PDF in the same temporary directory, so its pages can be counted.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/command_registry.h"
#include "base/collection_data.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/window.h"
#include "reports/ui/html_wnd.h"
#include "tests/support/lsan_qt.inc"

namespace tessaro {

using namespace platform::ui;

namespace {

// Records the commands it receives in order, so a test can check how many came, when, and with
// what.
struct Handler : ICommandHandler {
    struct Call {
        int number;
        bool hasNode;
        int entries;
        bool nullText;
        std::string text;
    };
    std::vector<Call> calls;
    // A command may come without arguments, and hasNode keeps that apart from an argument whose
    // text is null. The text is copied into the record, so the record does not need args after the
    // call.
    int OnCommand(int number, VexLib::CollectionData* args) override {
        Call c{number, args != nullptr, 0, false, {}};
        if (args) {
            VexLib::CollectionRef ref(nullptr);
            ref.Attach(args);
            c.entries = ref.Count();
            c.nullText = ref.GetValueAt(0).IsNullText();
            c.text = ref.GetValueAt(0).ToText();
            // Arguments are passed by position, so the first value carries no name.
            EXPECT_EQ(ref.GetName(0), "");
        }
        calls.push_back(c);
        return 1;
    }
};

// The window is declared last and so destroyed first, while the parent, the registry and the
// handler it uses still exist.
class HtmlWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/html_wnd_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_TRUE(parent_.Create(nullptr, Rect{0, 0, 800, 600}, "parent", 0));
        registry_.RegisterApplicationCommands(&handler_);
        wnd_.SetCommandRegistry(&registry_);
        // The tests count on these sizes: the panel starts at 640 x 480 inside a parent 800 wide.
        wnd_.Create(parent_, Rect{0, 0, 640, 480});
        wnd_.Panel().SetPrintFileForTests(dir_ + "/out.pdf");
    }
    void TearDown() override {
        // A test's file dialog hook refers to local variables of that test, so it must not outlive
        // it.
        ClearTestHooks();
        std::filesystem::remove_all(dir_);
    }

    // Puts the body into a whole page and loads it. The root style is set between double quotes,
    // so it must not contain one itself.
    void Load(const std::string& body, const std::string& rootStyle = "") {
        const std::string path = dir_ + "/panel.htm";
        // The stream is a temporary, closed at the end of this statement, so the page is complete
        // on disk before it is loaded.
        std::ofstream(path) << "<html" << (rootStyle.empty() ? "" : " style=\"" + rootStyle + "\"")
                            << "><body>" << body << "</body></html>";
        ASSERT_TRUE(wnd_.LoadHtmlFile(path));
    }
    // Gives the point to press for an element. An element without width has not been laid out, and
    // a press there would hit something else, so that is reported here.
    Point Centre(const char* id) {
        const Rect r = wnd_.Panel().ElementRect(wnd_.Document().FindById(id));
        EXPECT_GT(r.Width(), 0) << id;
        return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Counts the page objects in the printed file. The search text also matches "/Type /Pages",
    // the node of the page tree, which is 12 characters long and is left out. A missing file reads
    // as empty and gives 0.
    int PdfPages() {
        std::ifstream in(dir_ + "/out.pdf", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string pdf = ss.str();
        int pages = 0;
        for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
             at = pdf.find("/Type /Page", at + 1))
            if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
        return pages;
    }

    std::string dir_;
    Window parent_;
    Handler handler_;
    CommandRegistry registry_;
    HtmlWnd wnd_;
};

}  // namespace

// The calls are counted between press and release, since that moment is what separates a button
// from a link. The arguments differ too: a button without parameters passes none at all, while a
// link passes one entry with a null text.
TEST_F(HtmlWndTest, ButtonsFireOnPressAndLinksOnReleaseOverTheSameElement) {
    Load(
        "<button id=b href=FileOpen>Open</button> <button id=p href=OpenDataFile "
        "param1='/d/m.tsd'>Go</button>"
        "<p><a id=a href=FileOpen>open</a> <a id=other href=FileNew>new</a> <button "
        "id=n>none</button></p>");
    wnd_.Panel().MouseDown(Centre("b"));
    ASSERT_EQ(handler_.calls.size(), 1u);  // before the button is released
    EXPECT_EQ(handler_.calls[0].number, 1);
    EXPECT_FALSE(handler_.calls[0].hasNode);
    wnd_.Panel().MouseUp(Centre("b"));
    EXPECT_EQ(handler_.calls.size(), 1u);

    wnd_.Panel().MouseDown(Centre("p"));
    ASSERT_EQ(handler_.calls.size(), 2u);
    EXPECT_EQ(handler_.calls[1].number, 2);
    EXPECT_EQ(handler_.calls[1].text, "/d/m.tsd");
    wnd_.Panel().MouseUp(Centre("p"));

    // After the press the count is still 2, and only the release over the same link makes it 3.
    wnd_.Panel().MouseDown(Centre("a"));
    EXPECT_EQ(handler_.calls.size(), 2u);
    wnd_.Panel().MouseUp(Centre("a"));
    ASSERT_EQ(handler_.calls.size(), 3u);
    EXPECT_EQ(handler_.calls[2].number, 1);
    EXPECT_TRUE(handler_.calls[2].hasNode);
    EXPECT_EQ(handler_.calls[2].entries, 1);
    EXPECT_TRUE(handler_.calls[2].nullText);

    // Pressed on one link, released over another: nothing.
    wnd_.Panel().MouseDown(Centre("a"));
    wnd_.Panel().MouseUp(Centre("other"));
    // A button without href dispatches nothing.
    wnd_.Panel().MouseDown(Centre("n"));
    wnd_.Panel().MouseUp(Centre("n"));
    EXPECT_EQ(handler_.calls.size(), 3u);
}

// The registry gets a command under a built-in name to show which side wins. "default_print"
// reaches command 99, so the registry ignores case, while the exact "Default_Print" prints and
// leaves the call count at 1.
TEST_F(HtmlWndTest, BuiltInNamesMatchExactlyAndOtherCasesGoToTheRegistry) {
    registry_.Add("Default_Print", 99, &handler_);
    Load(
        "<a id=lower href=default_print>print</a> <a id=print href=Default_Print>Print</a>"
        " <a id=save href=Default_Save>Save</a>");
    wnd_.Panel().MouseDown(Centre("lower"));
    wnd_.Panel().MouseUp(Centre("lower"));
    ASSERT_EQ(handler_.calls.size(), 1u);
    EXPECT_EQ(handler_.calls[0].number, 99);

    wnd_.Panel().MouseDown(Centre("print"));
    wnd_.Panel().MouseUp(Centre("print"));
    EXPECT_EQ(handler_.calls.size(), 1u);
    EXPECT_EQ(PdfPages(), 1);

    // "Default_Save" asks where to save; a cancelled dialog saves nothing.
    std::vector<FileDialogRequest> asked;
    std::string answer;
    // The hook captures answer by reference, so assigning a path to it later changes what the next
    // dialog returns.
    SetFileDialogHook([&](const FileDialogRequest& r) {
        asked.push_back(r);
        return answer;
    });
    // Called directly and not by mouse, because the return value is wanted here.
    EXPECT_FALSE(wnd_.OnBehaviorEvent(wnd_.Document().FindById("save"), kHtmlHyperlinkClick));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].suggestedName, "panel.htm");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/saved.htm"));
    answer = dir_ + "/saved.htm";
    wnd_.Panel().MouseDown(Centre("save"));
    wnd_.Panel().MouseUp(Centre("save"));
    std::ifstream in(dir_ + "/saved.htm");
    std::stringstream saved;
    saved << in.rdbuf();
    // The saved file holds the document as it is now, and the save went past the registry: the
    // call count is still 1.
    EXPECT_EQ(saved.str(), wnd_.Document().OuterHtml());
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(handler_.calls.size(), 1u);
}

// Both lists take the new value, but only the one with an href sends a command. Option 1 of
// "units" has value=1, so command 33 gets the text "1", not the caption "English".
TEST_F(HtmlWndTest, SelectionChangesDispatchTheValueOnlyWithAnHref) {
    Load(
        "<select id=plain><option value=a>A</option><option value=b>B</option></select>"
        "<select id=units href=ChangeUnits><option value=0>Metric</option><option "
        "value=1>English</option></select>");
    wnd_.Panel().ChooseOption(wnd_.Document().FindById("plain"), 1);
    EXPECT_TRUE(handler_.calls.empty());
    EXPECT_EQ(wnd_.Document().FindById("plain")->GetValueText(), "b");
    wnd_.Panel().ChooseOption(wnd_.Document().FindById("units"), 1);
    ASSERT_EQ(handler_.calls.size(), 1u);
    EXPECT_EQ(handler_.calls[0].number, 33);
    EXPECT_EQ(handler_.calls[0].text, "1");
}

TEST_F(HtmlWndTest, DoNotPrintIsHiddenOnlyInThePrintedCopy) {
    Load(
        "<div id=keep>kept</div><div id=skip DoNotPrint>left out</div>"
        "<div id=scroll style='height:20px; overflow-y: auto'>long</div>");
    HtmlDocument copy;
    ASSERT_TRUE(copy.Parse(wnd_.Document().OuterHtml()));
    // Works on a parsed copy, as printing must not alter the page on screen. The scrolling box is
    // opened to visible, since paper cannot be scrolled and the rest of its content would be lost.
    HtmlWnd::PrepareForPrint(&copy);
    EXPECT_EQ(*copy.FindById("skip")->GetAttribute("hidden"), "1");
    EXPECT_FALSE(copy.FindById("keep")->HasAttribute("hidden"));
    EXPECT_NE(copy.FindById("scroll")->GetAttribute("style")->find("overflow-y: visible"),
              std::string::npos);

    const std::string before = wnd_.Document().OuterHtml();
    EXPECT_EQ(wnd_.Print(), 1);
    EXPECT_EQ(wnd_.Document().OuterHtml(), before);
    // The skipped element still has a height on screen after printing.
    EXPECT_GT(wnd_.Panel().ElementRect(wnd_.Document().FindById("skip")).Height(), 0);
}

// The cases share one window and their order matters: the third expects the 600 x 400 left by the
// second. A width in percent is no fixed size, so the first case keeps the 640 x 480 from the
// set-up.
TEST_F(HtmlWndTest, RootSizeResizesPanelAndHostOnlyForAFixedSize) {
    Window dialog;
    ASSERT_TRUE(dialog.Create(nullptr, Rect{0, 0, 300, 200}, "dialog", kStyleCaption));
    HtmlWindowHost host;
    host.hostWindow = &dialog;
    wnd_.SetHostWindow(&host);
    struct Case {
        const char* style;
        int width, height;  // expected panel size; the host follows only when it changes
        bool hostResized;
    } cases[] = {
        {"width:100%; height:400px", 640, 480, false},
        {"width:600px; height:400px", 600, 400, true},
        {"width:500px", 600, 400,
         false},  // no height: nothing changes (size left from the case before)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Load("<p>content</p>", c.style);
        const Rect g = wnd_.Panel().Geometry();
        EXPECT_EQ(g.Width(), c.width);
        EXPECT_EQ(g.Height(), c.height);
        if (c.hostResized) {
            // The client area is compared, not the outer window, because the dialog's caption
            // takes room of its own.
            EXPECT_EQ(dialog.GetClientRect().Width(), 600);
            EXPECT_EQ(dialog.GetClientRect().Height(), 400);
        }
    }
}

// The size comes from a style rule with no style attribute on the root, so the computed style must
// be used. The dialog grows from 300 x 200 to the same 520 x 310.
TEST_F(HtmlWndTest, ARootSizeFromTheStyleSheetCountsLikeAnInlineOne) {
    Window dialog;
    ASSERT_TRUE(dialog.Create(nullptr, Rect{0, 0, 300, 200}, "dialog", kStyleCaption));
    HtmlWindowHost host;
    host.hostWindow = &dialog;
    wnd_.SetHostWindow(&host);
    Load("<style>html { width: 520px; height: 310px }</style><p>content</p>");
    EXPECT_EQ(wnd_.Panel().Geometry().Width(), 520);
    EXPECT_EQ(wnd_.Panel().Geometry().Height(), 310);
    EXPECT_EQ(dialog.GetClientRect().Width(), 520);
    EXPECT_EQ(dialog.GetClientRect().Height(), 310);
}

TEST_F(HtmlWndTest, AHighContrastDesktopLoadsPagesForContrastScreen) {
    const char* old = getenv("GTK_THEME");
    // Copied at once, because setenv may invalidate the pointer from getenv. Afterwards old only
    // tells whether the variable was set, so it can be restored or removed for the tests that
    // follow.
    const std::string saved = old ? old : "";
    setenv("GTK_THEME", "HighContrastInverse", 1);
    Load("<p>content</p>");
    EXPECT_EQ(wnd_.Panel().MediaType(), "contrast-screen");
    setenv("GTK_THEME", "Adwaita", 1);
    // The theme has to be looked up again at each load; a value kept from the first would still
    // say contrast-screen.
    Load("<p>content</p>");
    EXPECT_EQ(wnd_.Panel().MediaType(), "screen");
    if (old) setenv("GTK_THEME", saved.c_str(), 1);
    else unsetenv("GTK_THEME");
}

// A size of 0 x 0 asks for a fit: the width becomes the parent's 800 and the height what the
// content needs at that width, at least the 300 of the first block.
TEST_F(HtmlWndTest, AFitRequestTakesTheParentWidthAndTheContentHeight) {
    Load("<div style='height:300px'>tall</div><p>more</p>");
    wnd_.OnSize(0, 0);
    const Rect g = wnd_.Panel().Geometry();
    EXPECT_EQ(g.Width(), 800);
    EXPECT_GE(g.Height(), 300);
    EXPECT_EQ(g.Height(), wnd_.Panel().MinHeight(800));
    wnd_.OnSize(200, 100);  // any other size is taken as it is
    EXPECT_EQ(wnd_.Panel().Geometry().Width(), 200);
}

// Page numbers count from 0, so three pages are 0, 1 and 2. Counting them in the PDF as well shows
// that one Print call put them all into one file.
TEST_F(HtmlWndTest, AThreePageDocumentPrintsPagesZeroToTwoInOneFile) {
    Load("<div style='height:2450px'>first</div><p>end</p>");
    EXPECT_EQ(wnd_.Print(), 1);
    EXPECT_EQ(wnd_.Panel().LastPrintedPages(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(PdfPages(), 3);
}

}  // namespace tessaro
