/*
 * Draws the session's stations as a contour graph and turns mouse actions into station selection,
 * scale dialogs, a menu and tooltips. CreateLayers builds the layers that Update later fills
 * through BuildStationContour. The mouse methods ask the contour layer which column and cell lie
 * under the pointer, and the column then has to be turned into an index in the station list. A
 * selection is written to the session's cursor and announced by the session, while a request to
 * open a station goes out through the catalogue.
 */
#include "stationary/ui/station_contour_handler.h"

#include "base/localizer.h"
#include "plot/contour_layer.h"
#include "plot/element_layer.h"
#include "plot/handler_routines.h"
#include "plot/line_layer.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {

using namespace station_id;

StationContourHandler::~StationContourHandler() { scale_.Clear(); }

void StationContourHandler::CreateLayers(StationParameterCatalog* catalog,
                                         std::unique_ptr<IGraph> graph) {
    AttachStation(catalog, std::move(graph));
    IGraph* g = GetGraph();
    if (!g) return;
    // The contour and its legend both take the address of this one scale, so they work from the
    // same colours and limits; scale_ must stay alive as long as the layers use it.
    layers_.scale = &scale_;
    layers_.contour = g->AddNewLayer<ContourLayer>("contourlayer", &scale_);
    layers_.cellLine = g->AddNewLayer<LineLayer>("celllinelayer");
    layers_.elements = g->AddNewLayer<ElementLayer>("elementlayer");
    layers_.bedLine = g->AddNewLayer<LineLayer>("linelayer");
    layers_.legend = g->AddNewLayer<ContourLegendLayer>("contourlegendlayer", &scale_);
    layers_.legend->SetNumberFormat(g->numberFormat());
    g->ShowRightYAxis(false);
    xRange_ = {0, 0, 1.0, 1};
    yRange_ = {0, 0, 1.0, 1};
    xParameters_ = {kLocation};
    yParameters_ = {kDepth};
    zParameters_ = {kVelocity, kSnr, kVelStdDev, kCorrelation, kSpeed, kDirection, kNormalVelocity};
}

bool StationContourHandler::WatchesParameter(int32_t id) const {
    const GraphLayout* l = layout();
    return l && (id == l->yAxisLeft || id == l->yAxisRight || id == l->xAxis || id == l->zAxis);
}

void StationContourHandler::Update() {
    GraphLayout* l = layout();
    if (!ReadyForUpdate() || !l || !layers_.contour) return;
    StationGraphAxes axes;
    // If nothing could be built, the axes are not applied, needsUpdate_ is left as it is and no
    // repaint is asked for.
    if (!BuildStationContour(Input(), *l, layers_, axes)) return;
    ApplyAxes(axes);
    needsUpdate_ = false;
    GetGraph()->Redraw();
}

std::u16string StationContourHandler::SessionIdentity() const {
    // An identity that has been set takes precedence over the session's name; with neither, the
    // result is empty.
    if (!identity_.empty() || !GetStationSession()) return identity_;
    return Utf8ToUtf16(GetStationSession()->name);
}

void StationContourHandler::SelectStationAt(int x, int y) {
    StationSession* session = GetStationSession();
    if (!session || !layers_.contour) return;
    StationRecordList& list = session->Stations();
    if (list.Count() == 0) return;
    const StationGraphInput in = Input();
    LayerHit hit;
    if (!layers_.contour->HitTest(x, y, in.increasingLocations, &hit) || hit.column < 0) return;
    int c = hit.column;
    // During live profiling the column is used directly as the list index; otherwise
    // ActiveStationIndex translates it. An index outside the list leaves the cursor where it was,
    // but the listeners are still notified.
    if (!LiveProfiling()) c = ActiveStationIndex(list.records, c);
    if (c >= 0 && c < list.Count()) list.cursor = c;
    // A listener may rebuild or destroy this handler: nothing is touched after.
    session->Notify(1, 0, 0);
}

void StationContourHandler::OpenStation(int stationIndex) {
    StationSession* session = GetStationSession();
    StationParameterCatalog* catalog = GetStationCatalog();
    if (!session || !catalog) return;
    const int32_t step = session->Model().step;
    // With the link open, steps 0 and 3 block the request; without a link the step does not
    // matter. A locked session refuses in either case.
    if (SessionLinkOpen() && (step == 0 || step == 3)) return;
    if (session->locked != 0) return;
    catalog->Notify(kStationOpenRequest, stationIndex, SessionIdentity());
}

int32_t StationContourHandler::OnLButtonUp(int x, int y, bool*) {
    SelectStationAt(x, y);
    return 0;
}

int32_t StationContourHandler::OnLButtonDblClk(int x, int y, bool*) {
    IGraph* graph = GetGraph();
    GraphLayout* l = layout();
    if (!graph || !l) return 0;
    const int32_t hit = graph->HitTest(x, y);
    // The left band opens the scale of the left axis, any other positive hit that of the z axis,
    // and 0 means the plot itself, where the station under the pointer is opened. No station opens
    // during live profiling.
    if (hit == kHitLeftBand) {
        RunStationScaleDialog(l->yAxisLeft);
    } else if (hit > 0) {
        RunStationScaleDialog(l->zAxis);
    } else if (hit == 0) {
        StationSession* session = GetStationSession();
        if (!session || session->Stations().Count() == 0 || LiveProfiling()) return 0;
        LayerHit cell;
        if (!layers_.contour->HitTest(x, y, Input().increasingLocations, &cell) || cell.column < 0)
            return 0;
        const int index = ActiveStationIndex(session->Stations().records, cell.column);
        if (index >= 0) OpenStation(index);
    }
    return 0;
}

int32_t StationContourHandler::OnRButtonDown(int x, int y, bool*) {
    ShowAxisMenu(x, y, kMenuColor, 4, true);
    return 0;
}

int32_t StationContourHandler::OnMouseMove(int x, int y, bool*) {
    IGraph* graph = GetGraph();
    StationParameterCatalog* catalog = GetStationCatalog();
    GraphLayout* l = layout();
    if (!graph || !catalog || !l || !layers_.contour || graph->HitTest(x, y) < 0) return 0;
    std::string title, text;
    LayerHit hit;
    double value = 0;
    // Away from a cell both strings stay empty, and passing them on replaces the text of the cell
    // last pointed at.
    if (layers_.contour->HitTest(x, y, Input().increasingLocations, &hit) && hit.column >= 0 &&
        hit.cell >= 0 && layers_.contour->GetCellValue(hit.column, hit.cell, &value)) {
        auto precision = [&](int32_t id) {
            const ParameterEntry* e = catalog->FindEntry(id);
            return e ? e->precision : 1;
        };
        auto number = [&](int decimals, double v) {
            return Utf16ToUtf8(FormatNumber(*catalog, decimals, v));
        };
        // The cell value gets one decimal more than its parameter's precision, the two axis values
        // exactly theirs. Without a catalogue entry the precision counts as 1, so the cell value
        // is formatted with 2.
        title =
            Utf16ToUtf8(layers_.legend->title()) + " = " + number(precision(l->zAxis) + 1, value);
        text = Utf16ToUtf8(graph->GetXAxis().title()) + " = " + number(precision(l->xAxis), hit.x) +
               "\r\n" + Utf16ToUtf8(graph->GetYAxis().title()) + " = " +
               number(precision(l->yAxisLeft), hit.y);
    }
    graph->SetToolTip(title, text);
    return 0;
}

}  // namespace tessaro
