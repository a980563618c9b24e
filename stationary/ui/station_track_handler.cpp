/*
 * Draws the track plot of a stationary measurement and runs its context menu.
 * CreateStationTrackHandler makes the plot and its layers, binds layout and session and takes over
 * the catalogue's tracks; Update then rebuilds the picture from the current settings. Menu choices
 * that change a setting do not draw: RunCommand stores the value and notifies the catalogue, and
 * OnUiEvent answers that notification with Update. Vector scale and axis ranges of one build go
 * into the next, so they carry over between refreshes.
 */
#include "stationary/ui/station_track_handler.h"

#include "base/localizer.h"
#include "platform/ui/menu.h"
#include "plot/element_layer.h"
#include "plot/grid_layer.h"
#include "plot/line_layer.h"
#include "plot/track_legend_layer.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {
constexpr uint32_t kStrLegendPosition = 27108;
constexpr uint32_t kStrLegendNone = 27109;  // to 27113
constexpr uint32_t kStrSaveToClipboard = 27105;
}  // namespace

void StationTrackHandler::CreateLayers(StationParameterCatalog* catalog,
                                       std::unique_ptr<IGraph> graph) {
    AttachStation(catalog, std::move(graph));
    // Ownership of the graph has moved into AttachStation, so it is read back from there.
    IGraph* g = GetGraph();
    if (!g || !catalog) return;
    g->SetAxisBands(0, catalog->GraphAxisSizes().top, 0, 5);
    // This layer is not stored in layers_, so the builder is not handed it.
    g->AddNewLayer<ElementLayer>("gislayer");
    layers_.grid = g->AddNewLayer<GridLayer>("gridlayer");
    layers_.grid->labels = true;
    layers_.elements = g->AddNewLayer<ElementLayer>("elementlayer");
    layers_.lines = g->AddNewLayer<LineLayer>("linelayer");
    // Kept twice: legend_ has the type that Update needs, layers_.legend serves the builder.
    // ShowMenu finds the layer by this name, so the two strings must agree.
    legend_ = g->AddNewLayer<StationTrackLegendLayer>("tracklegendlayer");
    layers_.legend = legend_;
    g->SetEqualScale(false);
    g->ShowBottomXAxis(false);
    g->ShowLeftYAxis(false);
    g->ShowRightYAxis(false);
    // These ranges stand until a build reports rangesSet.
    xRange_ = {0, 0, 1.0, 1};
    yRange_ = {0, 0, 1.0, 1};
}

void StationTrackHandler::AddTrack(int32_t coordinates, int32_t reference) {
    tracks_.push_back(
        {coordinates, reference, ParameterCatalog::GetTrackColor(coordinates, reference)});
}

void StationTrackHandler::AddCatalogTracks() {
    // Clearing comes before the catalogue test, so without a catalogue the list ends up empty and
    // keeps no old tracks.
    ClearTracks();
    StationParameterCatalog* catalog = GetStationCatalog();
    if (!catalog) return;
    for (const TrackEntry& e : catalog->GetDisplaySettings().tracks.Entries())
        AddTrack(e.coordinates, e.reference);
}

void StationTrackHandler::Update() {
    IGraph* graph = GetGraph();
    StationParameterCatalog* catalog = GetStationCatalog();
    // layers_.lines is null until CreateLayers has run. legend_ is set right after it, so this
    // test also covers the use of legend_ below.
    if (!graph || !catalog || !layers_.lines) return;
    if (!GraphParentVisible()) {
        needsUpdate_ = true;
        return;
    }
    const DisplaySettings& d = catalog->GetDisplaySettings();
    StationTrackOptions options;
    options.autoScale = d.trackAutoScale != 0;
    options.showVectors = d.showVelocityVectors != 0;
    options.autoRotate = d.autoRotate != 0;
    options.trueVelocity = d.trueVelocity != 0;

    std::vector<StationPlotTrack> tracks;
    tracks.reserve(tracks_.size());
    // Read once, so all tracks of a build share the same input and differ only in coordinates,
    // reference and colour.
    const StationGraphInput in = Input();
    for (const Track& t : tracks_) {
        StationPlotTrack p;
        p.input = in;
        p.input.catalog = catalog;
        p.coordinates = t.coordinates;
        p.reference = t.reference;
        p.variantReference = t.reference;
        p.color = t.color;
        tracks.push_back(p);
    }
    legend_->numberFormat = graph->numberFormat();
    // Without a layout the legend stays in the corner it has.
    if (layout()) legend_->corner = layout()->legendPos;
    const ui::Rect client = graph->GetClientRect();
    last_ = BuildStationTrack(tracks, options, layers_, vectorScale_, client.right - client.left,
                              client.bottom - client.top, xRange_, yRange_);
    vectorScale_ = last_.vectorScale;
    graph->SetRotation(last_.rotation);
    // A build that sets no ranges leaves the last ones in force, and SetRanges below applies them
    // again.
    if (last_.rangesSet) {
        xRange_ = last_.x;
        yRange_ = last_.y;
    }
    graph->SetRanges(&xRange_, &yRange_);
    needsUpdate_ = false;
    graph->Redraw();
}

int32_t StationTrackHandler::OnUiEvent(int32_t code, int32_t value,
                                       const std::shared_ptr<const std::u16string>&) {
    switch (code) {
        case kUiDisplayChanged:
        case kUiBackgroundMapLoaded: Update(); break;
        case kUiLegendChanged:
            // value names the graph whose legend changed; the notification reaches other plots
            // too, and they ignore it.
            if (layout() && value == layout()->graphId) Update();
            break;
        case kUiTracksChanged:
            AddCatalogTracks();
            Update();
            break;
        default: break;
    }
    return 0;
}

int32_t StationTrackHandler::OnRButtonDown(int x, int y, bool*) {
    ShowMenu(x, y);
    return 0;
}

bool StationTrackHandler::ShowMenu(int x, int y) {
    IGraph* g = GetGraph();
    StationParameterCatalog* catalog = GetStationCatalog();
    if (!g || !catalog || g->HitTest(x, y) == kHitNothing) return false;
    auto text = [](uint32_t id) { return Localizer::LoadStringUtf8(id); };
    auto checked = [](bool on) { return on ? ui::kMenuChecked : 0u; };
    ui::Menu menu;
    menu.Append(kCmdTrueVelocity, text(kStrTrueVelocity),
                checked(catalog->GetDisplaySettings().trueVelocity != 0));
    auto* legend = g->FindLayerAs<TrackLegendLayer>("tracklegendlayer");
    // A negative corner offers no submenu. Corner 0, no legend, still does, so the user can bring
    // the legend back.
    if (legend && legend->corner >= 0) {
        menu.AppendSeparator();
        ui::Menu& pos = menu.AppendSubmenu(text(kStrLegendPosition));
        // Corner, command and string run in step: i = 2 is corner 2, command 5003 and string
        // 27111. The loop bound must match the five commands that RunCommand accepts.
        for (int i = 0; i < 5; ++i)
            pos.Append(kCmdLegendNone + i, text(kStrLegendNone + uint32_t(i)),
                       checked(legend->corner == i));
    }
    menu.AppendSeparator();
    menu.Append(kCmdCopy, text(kStrSaveToClipboard));
    // Gives the chosen command, or 0 when the menu is dismissed; ShowMenu returns true either way,
    // because a menu was shown.
    const int command = menu.Track(g, g->ClientToScreen({x, y}));
    // A listener told of the change may rebuild this plot; nothing is touched after.
    if (command != 0) RunCommand(command);
    return true;
}

void StationTrackHandler::RunCommand(int command) {
    StationParameterCatalog* catalog = GetStationCatalog();
    if (!catalog) return;
    if (command == kCmdTrueVelocity) {
        DisplaySettings& d = catalog->GetDisplaySettings();
        // Any value other than 0 counts as on and becomes 0.
        d.trueVelocity = d.trueVelocity ? 0 : 1;
        catalog->Notify(kUiDisplayChanged, 0);
    } else if (command >= kCmdLegendNone && command < kCmdLegendNone + 5) {
        GraphLayout* l = layout();
        if (!l) return;
        // Undoes the numbering of ShowMenu: 5003 - 5001 gives corner 2. The layer itself takes the
        // corner over in Update.
        l->legendPos = command - kCmdLegendNone;
        catalog->Notify(kUiLegendChanged, l->graphId);
    } else if (command == kCmdCopy) {
        CopyToClipboard();
    }
}

std::unique_ptr<StationTrackHandler> CreateStationTrackHandler(StationParameterCatalog* catalog,
                                                               platform::ui::Window* parent,
                                                               StationSession* session,
                                                               GraphLayout* layout,
                                                               const platform::ui::Font* font) {
    std::unique_ptr<IGraph> graph = CreateGraph(parent, font, false);
    if (!graph) return nullptr;
    graph->SetText(StationTrackHandler::kWindowText);
    auto handler = std::make_unique<StationTrackHandler>();
    handler->CreateLayers(catalog, std::move(graph));
    handler->SetLayout(layout);
    handler->SetStationSession(session);
    // Must follow CreateLayers, through which the handler gets its catalogue. It only fills the
    // list; drawing is left to Update.
    handler->AddCatalogTracks();
    return handler;
}

}  // namespace tessaro
