// The CTD page on the real panel (offscreen) with the program's own "ctd.htm": the rows
// and their statistics, the colour classes, the position texts, what a check box, a tab
// change and a unit change rebuild, the plotting flag and where panel and graphs go.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/ctd_page.h"
#include "app/ui/session_window.h"
#include "app/ui/tab_wnd_ctd.h"
#include "measurement/session.h"
#include "platform/ui/html/html_panel.h"
#include "plot/line_layer.h"
#include "plot/ui/ctd_graph_handler.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Checks the CTD page at two levels. The first three tests fill a loaded HTML document or format a
// coordinate without creating a page window: MakeCast supplies casts with easy numbers, and Rows,
// Cells and Attribute read the result back. The fixture then runs a real page in a host window,
// with a session holding two casts, and drives it through notifications: session events refresh
// the table and the graphs, and a catalogue event follows a unit change. These tests count
// refreshes and lines, or compare rectangles, so SetUp must show and size the page before they
// start.
std::string PagePath() { return std::string(TESSARO_SOURCE_DIR) + "/Resources/Views/ctd.htm"; }

// A cast of three records, 10 to 12 degC, at a position and a time.
CtdCast MakeCast(double latitude, double longitude, bool shown, int records = 3) {
    CtdCast cast;
    cast.kind = shown ? 1 : 0;
    cast.identity = "CTD-0042";
    cast.start.latitude = latitude;
    cast.start.longitude = longitude;
    cast.time = 846720000000000;
    for (int i = 0; i < records; ++i) {
        CtdProfilePoint p;
        p.number = i + 1;
        p.depth = 1.0 + i;
        p.temperature = 10.0 + i;
        p.salinity = 0.5 + 0.1 * i;
        p.soundSpeed = 1450.0 + 10 * i;
        cast.profile.Add(p);
    }
    return cast;
}

// Matches on tag and class together, so other table rows are not counted. A missing table gives an
// empty list. The pointers belong to the document and must be fetched again after a refill, which
// rebuilds the rows.
std::vector<ui::HtmlElement*> Rows(ui::HtmlDocument& page) {
    std::vector<ui::HtmlElement*> rows;
    ui::HtmlElement* table = page.FindById("tblFiles");
    if (!table) return rows;
    table->Walk([&](ui::HtmlElement* e) {
        const std::string* c = e->GetAttribute("class");
        if (e->Tag() == "tr" && c && *c == "CtdFileRow") rows.push_back(e);
        return true;
    });
    return rows;
}

// Takes only direct td children, so the index is the column: 0 holds the check box, 1 the colour
// swatch, 2 the name, 4 and 5 the position and 6 to 15 the statistics.
std::vector<std::string> Cells(const ui::HtmlElement* row) {
    std::vector<std::string> cells;
    for (const auto& child : row->Children())
        if (child->Tag() == "td") cells.push_back(child->InnerText());
    return cells;
}

// The fallback is static because a reference is returned; a missing attribute then shows as
// "(none)" in a failed comparison instead of being a null dereference.
const std::string& Attribute(const ui::HtmlElement* e, const char* name) {
    static const std::string kNone = "(none)";
    const std::string* v = e->GetAttribute(name);
    return v ? *v : kNone;
}

TEST(CtdPage, TenCastsTakeTheNineColourClassesInTurnAndEveryRowIsSelected) {
    ui::HtmlDocument page;
    ASSERT_TRUE(page.LoadFile(PagePath()));
    std::vector<CtdCast> casts;
    // Cast 3 alone is hidden. Its row must still be selected and coloured; only its check box
    // differs.
    for (int i = 0; i < 10; ++i) casts.push_back(MakeCast(47.25, 8.5, i != 3));
    Localizer language;
    FillCtdPage(page, casts, kUnitsMetric, language);
    const std::vector<ui::HtmlElement*> rows = Rows(page);
    ASSERT_EQ(rows.size(), 10u);
    // Nine classes for ten rows: row 9 takes class 9 % 9 = 0, blue again.
    const char* want[10] = {"blue", "red",    "green",  "orange",    "black",
                            "navy", "purple", "yellow", "lightblue", "blue"};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const ui::HtmlElement* row = rows[i];
        EXPECT_EQ(Attribute(row, "class"), "CtdFileRow");
        EXPECT_EQ(Attribute(row, "selected"), "1") << "whatever the shown flag";
        EXPECT_EQ(Attribute(row, "role"), "option");
        EXPECT_EQ(Attribute(row, "value"), std::to_string(i));
        ASSERT_EQ(Cells(row).size(), 16u);
        const ui::HtmlElement* swatch = row->Children()[1].get();
        EXPECT_EQ(Attribute(swatch, "class"), want[i]);
        EXPECT_EQ(swatch->InnerText(), "--");
        const ui::HtmlElement* box = row->Children()[0]->Children()[0].get();
        EXPECT_EQ(Attribute(box, "type"), "checkbox");
        EXPECT_EQ(Attribute(box, "href"), "SelectCtdFile");
        EXPECT_EQ(Attribute(box, "param1"), std::to_string(i));
        EXPECT_EQ(box->IsChecked(), i != 3);
    }
    const std::vector<std::string> cells = Cells(rows[0]);
    EXPECT_EQ(cells[2], "CTD-0042");
    EXPECT_EQ(cells[4], " 47\u00b0 15' 0.00\"");
    EXPECT_EQ(cells[5], "  8\u00b0 30' 0.00\"");
    // Maximum depth, temperature, salinity and sound speed: minimum, maximum, mean.
    const std::vector<std::string> stats(cells.begin() + 6, cells.end());
    // MakeCast gives depths 1 to 3, temperatures 10, 11, 12, salinities 0.5, 0.6, 0.7 and speeds
    // 1450, 1460, 1470, so each mean equals the middle record.
    EXPECT_EQ(stats,
              (std::vector<std::string>{"3.000", "10.000", "12.000", "11.000", "0.500", "0.700",
                                        "0.600", "1450.000", "1470.000", "1460.000"}));
    EXPECT_DOUBLE_EQ(casts[0].meanSoundSpeed, 1460);
    EXPECT_EQ(page.FindById("tdMaxDepth")->InnerText(), "Maximum Depth (m)");
    EXPECT_EQ(page.FindById("tdAvgTemperature")->InnerText(), "Mean Temperature (degC)");
    EXPECT_EQ(page.FindById("tdMinSalinity")->InnerText(), "Minimum Salinity (PSS)");
    EXPECT_EQ(page.FindById("tdMaxSoundSpeed")->InnerText(), "Maximum Sound Speed (m/s)");
}

TEST(CtdPage, AnEmptyCastInEnglishUnitsShowsFreezingTemperaturesAndZeros) {
    ui::HtmlDocument page;
    ASSERT_TRUE(page.LoadFile(PagePath()));
    std::vector<CtdCast> casts;
    casts.push_back(MakeCast(0, 0, true, 0));
    Localizer language;
    FillCtdPage(page, casts, kUnitsEnglish, language);
    const std::vector<std::string> cells = Cells(Rows(page).at(0));
    EXPECT_EQ(cells[6], "0.000");
    // With no records the statistics count as 0 in metric units, and 0 degC is 0 x 9/5 + 32 = 32
    // degF. Depth, salinity and sound speed have no offset and stay 0.
    for (int i = 7; i <= 9; ++i) EXPECT_EQ(cells[size_t(i)], "32.000") << i;
    for (int i = 10; i <= 15; ++i) EXPECT_EQ(cells[size_t(i)], "0.000") << i;
    // The mean is stored in the cast in the displayed unit, so filling the page changes the casts
    // passed in.
    EXPECT_DOUBLE_EQ(casts[0].meanTemperature, 32);
    EXPECT_DOUBLE_EQ(casts[0].meanSalinity, 0);
    EXPECT_DOUBLE_EQ(casts[0].meanSoundSpeed, 0);
    EXPECT_EQ(page.FindById("tdMaxDepth")->InnerText(), "Maximum Depth (ft)");
    EXPECT_EQ(page.FindById("tdMinTemperature")->InnerText(), "Minimum Temperature (degF)");
    EXPECT_EQ(page.FindById("tdAvgSoundSpeed")->InnerText(), "Mean Sound Speed (ft/s)");
}

TEST(CtdPage, PositionsKeepTheirSignOnTheDegrees) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {-33.5, "-33\u00b0 30' 0.00\""},
        {-0.5, " -0\u00b0 30' 0.00\""},  // the sign is not lost between -1 and 0
        {0.5, "  0\u00b0 30' 0.00\""},
        {8.5125, "  8\u00b0 30' 45.00\""},
        {-122.25, "-122\u00b0 15' 0.00\""},
    };
    // The fraction is split twice: 8.5125 leaves 0.5125 x 60 = 30.75 minutes, and 0.75 x 60 = 45
    // seconds. Degrees are padded to three characters, sign included, and -122 simply takes four.
    for (const auto& c : cases) EXPECT_EQ(FormatCastCoordinate(c.value), c.text) << c.value;
    EXPECT_EQ(FormatCastCoordinate(std::nan("")), "");
}

// Holds the page, its host and the objects the page listens to. The page is the last member and
// TearDown resets it first, so it goes while the session, the catalogue and the host window still
// exist. The two casts have three and five records and both start shown.
class CtdTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.SetProgramFolder(std::string(TESSARO_SOURCE_DIR) + "/");
        catalog.BuildLegendItems();
        session.CtdCasts().push_back(MakeCast(-33.5, 151.25, true));
        session.CtdCasts().push_back(MakeCast(-0.5, 8.5, true, 5));
        host.Create(nullptr, {0, 0, 900, 600}, "host", 0);
        host.Show(true);
        page = std::make_unique<TabWndCtd>();
        page->Init(TabWndCtd::kPageId, 26721, "Kestrin CTD", " ", &catalog, &app, &session, 1);
        ASSERT_TRUE(
            page->Create(&host, {0, 0, 10, 10}, "TabWndCtd", ui::kStyleChild | ui::kStyleVisible));
        page->Show(true);
        // Created at 10 x 10 pixels and only then sized, so the layout under test comes from this
        // move on a visible page.
        page->Move({0, 0, 900, 600});
    }
    void TearDown() override {
        page.reset();
        host.Destroy();
    }
    size_t Lines(const CtdGraphHandler* g) const { return g->lineLayer()->Series().size(); }

    Application app;
    ParameterCatalog catalog{app.Language(), 0};
    Session session{u"ctd", u"ctd", nullptr, nullptr};
    ui::Window host;
    std::unique_ptr<TabWndCtd> page;
};

TEST_F(CtdTabTest, ThePlottingFlagDecidesWhetherTheGraphsGetTheCasts) {
    ASSERT_EQ(page->GraphCount(), 3u);
    EXPECT_EQ(page->Temperature()->parameter(), kCtdTemperature);
    EXPECT_EQ(page->Salinity()->parameter(), kCtdSalinity);
    EXPECT_EQ(page->SoundSpeed()->parameter(), kCtdSoundSpeed);
    session.Notify(kSessionTabSelection, 0, 0);
    EXPECT_EQ(page->PageRefreshCount(), 1);
    EXPECT_EQ(Rows(page->Panel().Document()).size(), 2u) << "the table is filled";
    for (const CtdGraphHandler* g : {page->Temperature(), page->Salinity(), page->SoundSpeed()})
        EXPECT_EQ(Lines(g), 0u) << "flag 0: no casts for the graphs";

    session.ctdLast = 1;
    session.Notify(kSessionTabSelection, -1, 0);
    EXPECT_EQ(page->PageRefreshCount(), 2);
    for (const CtdGraphHandler* g : {page->Temperature(), page->Salinity(), page->SoundSpeed()})
        EXPECT_EQ(Lines(g), 2u);
    EXPECT_EQ(Rows(page->Panel().Document()).size(), 2u) << "rows are rebuilt, not added";
    page->Panel().Panel().SaveScreenshot(::testing::TempDir() + "/ctd_page_panel.png");
}

TEST_F(CtdTabTest, ACheckBoxRedrawsOnlyTheGraphsAndAUnitChangeRebuildsThePage) {
    session.ctdLast = 1;
    session.Notify(kSessionTabSelection, 0, 0);
    ASSERT_EQ(Lines(page->Temperature()), 2u);
    const int pages = page->PageRefreshCount(), graphs = page->GraphRefreshCount();

    EXPECT_TRUE(SessionWindow::ToggleCtdFile(session, 0));
    EXPECT_EQ(session.CtdCasts()[0].kind, 0);
    EXPECT_EQ(page->PageRefreshCount(), pages) << "the table keeps its rows";
    EXPECT_EQ(page->GraphRefreshCount(), graphs + 1);
    EXPECT_EQ(Lines(page->Temperature()), 1u);
    // The colour follows the cast's place in the session's list, not its place among the shown
    // ones: cast 1 stays at index 1 although it is the only line left.
    EXPECT_EQ(page->Temperature()->colorIndex(), 1) << "the hidden cast kept its colour";
    // Two casts make 0 and 1 the valid indexes; one past the end and -1 are both refused with
    // false.
    EXPECT_FALSE(SessionWindow::ToggleCtdFile(session, 2)) << "no such cast";
    EXPECT_FALSE(SessionWindow::ToggleCtdFile(session, -1));
    EXPECT_TRUE(SessionWindow::ToggleCtdFile(session, 0));
    EXPECT_EQ(Lines(page->Temperature()), 2u);

    catalog.unitSystem = kUnitsEnglish;
    catalog.Notify(kUiDisplayChanged, 0);
    EXPECT_EQ(page->PageRefreshCount(), pages + 1);
    EXPECT_EQ(page->Panel().Document().FindById("tdMaxDepth")->InnerText(), "Maximum Depth (ft)");
    // Hidden, the page ignores the view selection.
    page->Show(false);
    session.Notify(kSessionTabSelection, 0, 0);
    EXPECT_EQ(page->PageRefreshCount(), pages + 1);
}

TEST_F(CtdTabTest, ThePanelTakesTheTopThirdAndTheGraphsShareTheRestSideBySide) {
    // Inset 2: 896 x 596 inside, a third of 596 is 198, each graph 896 / 3 = 298 wide.
    const ui::Rect panel = page->Panel().Panel().Geometry();
    EXPECT_EQ(panel, (ui::Rect{2, 2, 898, 200}));
    int left = 2;
    for (const CtdGraphHandler* g : {page->Temperature(), page->Salinity(), page->SoundSpeed()}) {
        const ui::Rect r = g->GetGraph()->GetWindowRect();
        // GetWindowRect answers in screen coordinates, so the corner is converted before it is
        // compared with page positions.
        const ui::Point origin = page->ScreenToClient({r.left, r.top});
        EXPECT_EQ(origin.x, left);
        EXPECT_EQ(origin.y, 200);
        EXPECT_EQ(r.Width(), 298);
        EXPECT_EQ(r.Height(), 398);
        // Three graphs of 298 end at 2 + 894 = 896; the integer division leaves two pixels unused
        // before the inner edge at 898.
        left += 298;
    }
    EXPECT_EQ(page->Temperature()->GetGraph()->GetText(), "CTD");
}

}  // namespace
}  // namespace tessaro
