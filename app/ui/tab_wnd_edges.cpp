/*
 * Sets up two hidden statistics lists and six plots, and paints the bank titles around the lists'
 * rectangles. The lists come first and take their row count from parameters_; the plots follow in
 * a fixed order that the accessors and OnPageSize turn back into indexes from first_. OnPageSize
 * moves lists and plots by one computed layout, and OnPaint reads the list positions back from the
 * controls. Session and catalogue events rewrite the lists and leave the plots alone.
 */
#include "app/ui/tab_wnd_edges.h"

#include <utility>

#include "app/ui/page_graphs.h"
#include "base/localizer.h"
#include "plot/plot_font.h"
#include "plot/ui/contour_handler.h"
#include "plot/ui/profile_handler.h"
#include "plot/ui/track_handler.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {
constexpr int32_t kEdgesTabSnr = 10012;
constexpr int32_t kEdgesTabDepth = 10059;
constexpr int32_t kEdgesTabSpeed = 10084;
constexpr uint32_t kTextLeftBank = 26111;
constexpr uint32_t kTextRightBank = 26112;
constexpr int kListColumnWidth = 70;
// The profile's step modes of the two banks.
constexpr int32_t kProfileLeftBank = 5;
constexpr int32_t kProfileRightBank = 6;
const ui::Color kHeader = ui::Color::Rgb(70, 100, 149);
const ui::Color kEdgesTabHeaderText = ui::Color::Rgb(255, 255, 255);
const char* const kColumnTitles[TabWndEdges::kListColumns] = {"Parameter", "Min", "Max", "Range",
                                                              "Std Dev"};
}  // namespace

TabWndEdges::~TabWndEdges() = default;

bool TabWndEdges::OnPageCreate() {
    // Must be set before SetupList, because RefreshList makes one row per entry; an empty vector
    // would leave the lists without rows.
    parameters_ = {10035, 10059, 10061, 10056, 10057};
    for (const int id : {kLeftListId, kRightListId}) {
        CreateList(id);
        SetupList(id);
    }
    CreateGraphs();
    // Hidden lists keep their rectangles, which OnPageSize still updates and OnPaint still reads,
    // so they cannot simply be left out.
    ShowItem(kLeftListId, false);
    ShowItem(kRightListId, false);
    return true;
}

void TabWndEdges::OnPageDestroy() {
    // The base runs first: it deletes the plots and leaves both listener lists, so no session or
    // catalogue event can ask for a refresh of a list that is already gone.
    ITabWindow::OnPageDestroy();
    DestroyItem(kLeftListId);
    DestroyItem(kRightListId);
}

void TabWndEdges::CreateList(int id) {
    // The 10 by 10 rectangle is a placeholder until OnPageSize moves the list.
    CreateControl(ui::ControlKind::ListView, id, {0, 0, 10, 10}, "",
                  ui::kStyleVisible | ui::kCtlNoKeyboard);
    SetHeaderColors(id, kEdgesTabHeaderText, kHeader);
}

void TabWndEdges::SetupList(int id) {
    DeleteAllRows(id);
    for (int k = 0; k < kListColumns; ++k)
        InsertColumn(id, k, "", kListColumnWidth, ui::kColCenter);
    // A title is written only into a column whose title is empty, so one that is already there
    // stays.
    for (int k = 0; k < kListColumns; ++k)
        if (GetColumnTitle(id, k).empty()) SetColumnTitle(id, k, kColumnTitles[k]);
    RefreshList(id);
}

// Brings the row count to that of parameters_ by adding or deleting at the end, then rewrites the
// cells in place. Captions are fetched anew on each call, which is how a change of units or
// language reaches the list. Without a catalogue the captions are empty.
void TabWndEdges::RefreshList(int id) {
    ParameterCatalog* catalog = GetCatalog();
    const int rows = int(parameters_.size());
    while (GetItemCount(id) > rows) DeleteRow(id, GetItemCount(id) - 1);
    while (GetItemCount(id) < rows) InsertRow(id, GetItemCount(id), "");
    for (int r = 0; r < rows; ++r) {
        const std::string caption =
            catalog
                ? Utf16ToUtf8(catalog->GetCaptionById(parameters_[size_t(r)], true, false, -2, 0))
                : std::string();
        SetRowText(id, r, 0, caption);
        for (int k = 1; k < kListColumns; ++k) SetRowText(id, r, k, "0");
    }
    FitColumns(id);
    UpdateItem(id);
}

void TabWndEdges::FitColumns(int id) {
    const int n = GetColumnCount(id);
    // Guards the division below. Five columns in a client width of 352 get 70 pixels each, and 2
    // pixels remain unused.
    if (n == 0) return;
    const int width = ItemClientWidth(id) / n;
    for (int k = 0; k < n; ++k) SetColumnWidth(id, k, width);
}

void TabWndEdges::CreateGraphs() {
    ParameterCatalog* catalog = GetCatalog();
    if (!catalog) return;
    font_ = PlotFont(catalog->Font());
    DisplaySettings& display = catalog->GetDisplaySettings();
    TabWindowLayout& page = display.GetTabWindowLayout(Kind());
    const PixelEdges& m = catalog->GraphMargins();
    // Taken before the first plot is added; Track, Profile and Contour count from here.
    first_ = GraphCount();
    // The id joins the page kind, the current graph count and the plot kind. From an empty page
    // the tracks get 0xB50 and 0xB51, the left profile 0xB32 and the left contour 0xB23. The count
    // is read at each call, so a plot must be added before the id of the next one is formed, and
    // reordering the plots changes the ids that select their layouts.
    const auto id = [&](int32_t kind) { return Kind() | int32_t(GraphCount()) | kind; };

    for (const int bank : {0, 1}) {
        auto track = MakePageTrack(*this, &font_,
                                   page.GetGraphLayout(id(kTrackKind), kNoParameter, kNoParameter,
                                                       kNoParameter, kNoParameter, -2));
        if (IGraph* g = track->GetGraph())
            g->SetMargins(m.left + 2 * bank, m.top, m.right, m.bottom);
        track->SetStepFilter(bank == 0 ? TrackBase::kLeftBankEdge : TrackBase::kRightBankEdge);
        AddGraph(std::move(track));
    }
    // Profile and contour alternate by bank, which gives the offsets 2, 3, 4 and 5 from first_
    // that the accessors and the layout expect.
    for (const int bank : {0, 1}) {
        auto profile =
            MakePageProfile(*this, &font_,
                            page.GetGraphLayout(id(kProfileKind), kEdgesTabSnr, kEdgesTabDepth,
                                                kNoParameter, kNoParameter, -2));
        profile->SetStepMode(bank == 0 ? kProfileLeftBank : kProfileRightBank);
        AddGraph(std::move(profile));
        auto contour =
            MakePageContour(*this, &font_,
                            page.GetGraphLayout(id(kContourKind), display.xAxisParameter,
                                                kEdgesTabDepth, kNoParameter, kEdgesTabSpeed, 0));
        contour->SetStepFilter(bank == 0 ? ContourHandler::kLeftBankEdge
                                         : ContourHandler::kRightBankEdge);
        if (IGraph* g = contour->GetGraph()) {
            // The contour gives up its left axis and takes 5 extra pixels of left margin.
            g->ShowLeftYAxis(false);
            g->SetMargins(m.left + 5, m.top, m.right, m.bottom);
        }
        AddGraph(std::move(contour));
    }
}

// Takes 0 for the left bank and 1 for the right. The answer is null when the plots were not made,
// as without a catalogue, because GraphAt gives null past the end and the cast passes it on.
TrackHandler* TabWndEdges::Track(int bank) const {
    return dynamic_cast<TrackHandler*>(GraphAt(first_ + size_t(bank)));
}
// Bank 0 is at offset 2 and bank 1 at offset 4, with the left contour between them.
ProfileHandler* TabWndEdges::Profile(int bank) const {
    return dynamic_cast<ProfileHandler*>(GraphAt(first_ + 2 + 2 * size_t(bank)));
}
ContourHandler* TabWndEdges::Contour(int bank) const {
    return dynamic_cast<ContourHandler*>(GraphAt(first_ + 3 + 2 * size_t(bank)));
}

// With a client area of 804 by 604, m = 2 and h = 20, the tracks run from y = 22 to 402 and are
// 400 wide, and the four lower plots run from 402 to 602 and are 200 wide. The lists span y = 22
// to 101, on top of the tracks' area, which works because they are hidden.
EdgesPageLayout LayOutEdgesPage(const ui::Rect& client, int m, int h) {
    const ui::Rect r{client.left + m, client.top + m, client.right - m, client.bottom - m};
    const int height = r.bottom - r.top;
    const int w = (r.right - r.left) / 2, q = (r.right - r.left) / 4;
    const int third = height / 3;
    const int t = r.top + h;
    const int listBottom = r.top + third / 2 - 1;
    EdgesPageLayout out;
    out.leftList = {r.left, t, r.left + w - m, listBottom};
    out.rightList = {r.right - w + m, t, r.right, listBottom};
    out.graphs[0] = {r.left, t, r.left + w, r.top + 2 * third};
    out.graphs[1] = {r.left + w, t, r.left + 2 * w, r.top + 2 * third};
    const int row = r.top + 2 * third;
    const int lefts[4] = {r.left, r.left + q, r.left + w, r.left + w + q};
    for (int k = 0; k < 4; ++k)
        out.graphs[size_t(2 + k)] = {lefts[k], row, lefts[k] + q, row + third};
    return out;
}

void TabWndEdges::OnPageSize() {
    if (!IsWindow() || !IsVisible()) return;
    SetRedraw(false);
    const EdgesPageLayout at =
        LayOutEdgesPage(GetClientRect(), Inset(), GetHeaderHeight(kLeftListId));
    MoveItem(kLeftListId, at.leftList);
    MoveItem(kRightListId, at.rightList);
    // Relies on the rectangles and the plots being in the same order.
    for (size_t k = 0; k < at.graphs.size(); ++k)
        if (IGraphHandler* g = GraphAt(first_ + k); g && g->GetGraph())
            g->GetGraph()->Move(at.graphs[k]);
    FitColumns(kLeftListId);
    FitColumns(kRightListId);
    SetRedraw(true);
}

void TabWndEdges::OnPaint(ui::Graphics& g) {
    ui::StringFormat centred;
    centred.align = ui::StringAlignment::Center;
    centred.lineAlign = ui::StringAlignment::Center;
    centred.noWrap = true;
    centred.ellipsis = true;
    const ui::Brush black = ui::Brush::Solid(ui::Color::Rgb(0, 0, 0));
    const ui::Font font;
    for (const auto& [id, title] :
         {std::pair{kLeftListId, kTextLeftBank}, std::pair{kRightListId, kTextRightBank}}) {
        const ui::Rect r = GetItemRect(id);
        DrawListShadow(g, r);
        const int h = GetHeaderHeight(id);
        // The title fills the band of one header height directly above the list: with the list top
        // at 22 and a height of 20, it runs from y = 2 to 22.
        g.DrawString(Localizer::LoadStringUtf8(title), font, black,
                     {float(r.left), float(r.top - h), float(r.Width()), float(h)}, centred);
    }
}

// A shown page answers 1 even for events that refresh nothing; a hidden one answers 0 and leaves
// its lists as they are.
int32_t TabWndEdges::OnSessionEvent(int32_t event, int32_t a, int32_t) {
    if (!IsWindow() || !IsVisible()) return 0;
    const bool refresh = event == kSessionCursorMoved || event == kSessionDataChanged ||
                         event == kSessionTabSelection ||
                         (event == kSessionNewData && a != kSessionTransectEnded);
    if (refresh) {
        RefreshList(kLeftListId);
        RefreshList(kRightListId);
    }
    return 1;
}

int32_t TabWndEdges::OnUiEvent(int32_t code, int32_t) {
    // Only the window has to exist, not be visible, so captions are also renewed while the page is
    // hidden.
    if (code != kUiDisplayChanged || !IsWindow()) return 0;
    RefreshList(kLeftListId);
    RefreshList(kRightListId);
    return 0;
}

}  // namespace tessaro
