// The track plot: the boat's path over the river in plan view, one path per chosen
// track (a coordinate system and track reference pair), with an optional mean-velocity
// vector at every sample, the boat marker, the CTD cast marker, the background map, a
// grid, a north arrow and a legend, at equal scale on both axes and without axes.
//
// TrackBase is the plot; TrackHandler (what the pages and the moving-bed dialogs make)
// adds nothing; TrackSummaryHandler keeps the tracks its creator gave it when the
// catalogue's track pairs change. The plot is dragged with the mouse (two pictures are
// rendered at the press and every move only lays them over each other), zoomed with
// the wheel and Z / Shift+Z, fitted to its data or its map and configured from its own
// context menu; hovering over the CTD marker shows the cast in the tooltip.
//
// Lifecycle: constructed -> CreateLayers (catalogue, plot window) -> SetLayout ->
// SetSession -> AddTrack per pair -> redraws itself from session and catalogue events.
// A plot whose page is hidden only marks itself and catches up at event 12. The layers
// belong to the plot window; the background map is copied into the plot once per map
// change. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/graphics.h"
#include "plot/ui/graph_handler.h"

namespace tessaro {

class CtdCast;
class ElementLayer;
class GisMap;
class GridLayer;
class LineLayer;
class NorthArrowLayer;
class TrackLegendLayer;
class TransectData;
struct ConfigurationResult;
struct SampleRecord;
class SampleList;

// One shown track.
struct PlotTrack {
    TransectData* transect = nullptr;
    bool visible = true;
    uint32_t color = 0xFF000000;   // ARGB, path and legend
    uint32_t color2 = 0xFF000000;  // ARGB, velocity vectors
    int32_t coordinates = 0;       // 0 beam, 1 XYZ, 2 ENU
    int32_t reference = 0;         // 0 System, 1 Bottom-Track, 2 GPS-GGA, 3 GPS-VTG
    int32_t variantReference = 0;  // the same as reference
    int32_t menuId = 9001;
};

// What drawing one track (or all of them) covered; empty: minima 9999999999.9,
// maxima -9999999999.9. dx, dy: the made-good vector from the first start point to
// the last track point.
struct TrackExtents {
    static constexpr double kEmptyMin = 9999999999.9;
    static constexpr double kEmptyMax = -9999999999.9;
    double xMin = kEmptyMin, xMax = kEmptyMax, yMin = kEmptyMin, yMax = kEmptyMax;
    double dx = 0, dy = 0;

    void Grow(double x, double y);
    bool Empty() const { return xMin > xMax; }
};

class TrackBase : public IGraphHandler {
public:
    // Which samples of each track are drawn, by their measurement step.
    enum StepFilter : int32_t {
        kAllSteps = 0,
        kStartEdgeSteps = 1,
        kEndEdgeSteps = 2,
        kWithoutEdges = 3,  // the navigation and transect pages
        kLeftBankEdge = 4,  // the edges page
        kRightBankEdge = 5,
    };
    // Context-menu commands.
    enum Command : int {
        kCmdAutoScale = 1001,
        kCmdAutoRotate = 2001,
        kCmdVectors = 3001,
        kCmdUtm = 4501,
        kCmdZoomFull = 4601,
        kCmdZoomMap = 4602,
        kCmdZoomData = 4603,
        kCmdLegendNone = 5001,  // to 5005
        kCmdCopy = 5501,
        kCmdTrackFirst = 9001,  // + 10 x reference + coordinate system
        kCmdTrackLast = 9100,
    };

    TrackBase() = default;
    ~TrackBase() override;

    // Attach, then the layers "gislayer", "gridlayer" (labelled), "elementlayer",
    // "linelayer", "tracklegendlayer", "northarrowlayer" in drawing order; equal scale,
    // no axes, axis bands left 0, right 0, bottom 5; both ranges 0 to 0 with step 1 and 1
    // decimal; the catalogue's background map copied in.
    void CreateLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph);

    // The tracks. AddTrack binds the track to the handler's session's transect (none
    // without a session); the session argument is not used.
    void AddTrack(Session* session, int32_t coordinates, int32_t reference);
    void ClearTracks() { tracks_.clear(); }
    bool HasTrack(int32_t reference, int32_t coordinates) const;
    void RemoveTrack(int32_t reference, int32_t coordinates);
    void ToggleTracks(int32_t menuId);
    // ClearTracks, then one track per pair of the catalogue's track pairs.
    void AddCatalogTracks();
    const std::vector<PlotTrack>& Tracks() const { return tracks_; }

    // Replaces the copies of the background map's elements (null: none).
    void SetGisMap(const GisMap* map);

    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    int32_t OnUiEvent(int32_t code, int32_t value) override;
    // Rebuilds every layer but the map from the visible tracks and redraws; a hidden
    // plot only marks itself.
    void Update() override;
    // 0.0005 x the largest "Track" value at the tracks' cursors (at least 5).
    double ComputeVectorScale();
    TrackExtents ComputeTrackExtents(const PlotTrack& track);
    // Whether a moving-boat sample of the step is drawn with the start edge (0 left bank,
    // 1 right bank).
    static bool StepDrawn(int32_t filter, int32_t step, int32_t startEdge);

    // ---- interaction ----
    // Whether the screen point lies in the plot rectangle.
    bool IsInPlot(int screenX, int screenY) const;
    int32_t OnLButtonDown(int x, int y, bool* handled) override;
    int32_t OnLButtonUp(int x, int y, bool* handled) override;
    int32_t OnRButtonDown(int x, int y, bool* handled) override;
    int32_t OnMouseMove(int x, int y, bool* handled) override;
    int32_t OnMouseLeave(int x, int y, bool* handled) override;
    int32_t OnMouseWheel(int x, int y, int delta, bool* consume) override;
    int32_t OnKeyDown(int key, int64_t keyData, bool* consume) override;
    // One step in (80 % of the span about its centre) or out (120 %); nothing with
    // AutoRotate on.
    void Zoom(bool in);
    // 0 data and map, 1 the map alone, 2 the data alone; nothing without a map.
    void ZoomToExtents(int32_t mode);
    // Carries out a context-menu command (what the menu's choice runs).
    void RunCommand(int command);
    // The CTD tooltip's title and text for the cast in the catalogue's units.
    static void CtdToolTip(const ParameterCatalog& catalog, const CtdCast& cast, std::string* title,
                           std::string* text);

    int32_t stepFilter() const { return stepFilter_; }
    void SetStepFilter(int32_t filter) { stepFilter_ = filter; }
    double vectorScale() const { return vectorScale_; }
    const TrackExtents& dataExtents() const { return extents_; }
    bool dragging() const { return dragging_; }
    AxisRange& xRange() { return xRange_; }
    AxisRange& yRange() { return yRange_; }
    ElementLayer* gisLayer() const { return gis_; }
    ElementLayer* elementLayer() const { return elements_; }
    LineLayer* lineLayer() const { return lines_; }
    TrackLegendLayer* legendLayer() const { return legend_; }
    GridLayer* gridLayer() const { return grid_; }

    // The box of an edge of the sample (the start edge's values 10090 to 10093, else the
    // end edge's 10094 to 10097: east, east, north, north) in light grey; nothing when all
    // four are 0. The extents become the box's.
    void AddEdgeRectangle(const SampleRecord& sample, TrackExtents& extents, bool startEdge);

protected:
    // A sample's value of the id and component in display units for the track's result
    // (null: the sample's current one) and reference; 0 when it has none.
    virtual double SampleValue(const SampleRecord& sample, int32_t id, int component,
                               const ConfigurationResult* result, int32_t reference) const;
    // The picture "Ctd.jpg" of the session's image folder (a null bitmap when missing).
    virtual platform::ui::Bitmap CtdImage() const;

private:
    void DrawTrack(const PlotTrack& track, const SampleList& list, TrackExtents& extents);
    void DrawStationTrack(const PlotTrack& track, const SampleList& list, TrackExtents& extents);
    void AddBoatMarker(double x, double y);
    void AddCtdMarker(double x, double y);
    void UpdateCtdToolTip(int x, int y);
    void ShowMenu(int x, int y);
    void RunTrackCommand(int32_t coordinates, int32_t reference);
    void ShowDragFrame(int dx, int dy);
    void EndDrag();

    double vectorScale_ = 0;
    int32_t stepFilter_ = kAllSteps;
    TrackExtents extents_;
    bool leaveTracking_ = false;
    NorthArrowLayer* northArrow_ = nullptr;
    GridLayer* grid_ = nullptr;
    LineLayer* lines_ = nullptr;
    ElementLayer* gis_ = nullptr;
    ElementLayer* elements_ = nullptr;
    TrackLegendLayer* legend_ = nullptr;
    std::vector<PlotTrack> tracks_;
    bool dragging_ = false;
    int dragX_ = 0, dragY_ = 0;
    // The pictures of a drag: every layer but the overlays, and the overlays alone.
    platform::ui::Bitmap baseSnapshot_, overlaySnapshot_;
};

class TrackHandler : public TrackBase {};

// Keeps its tracks when the catalogue's track pairs change (code 6 is ignored).
class TrackSummaryHandler : public TrackBase {
public:
    int32_t OnUiEvent(int32_t code, int32_t value) override;
};

// The session's CTD cast shown on the track plots (the one selected for it), or null. A
// measurement keeps no casts of its own: they are loaded into the program's CTD window,
// whose session the holder gives, and the measurement's selection indexes its list.
const CtdCast* SessionCtdCast(Session& session);

// The session that holds the program's CTD casts (null: none open). Set by the owner of
// the windows (the window thread only) and cleared before it goes.
void SetCtdCastHolder(std::function<Session*()> holder);

}  // namespace tessaro
