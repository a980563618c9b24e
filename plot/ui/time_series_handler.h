// TimeSeriesHandler: one or two sample quantities of the measurement against the
// sample number, the track distance or (for station transects) the station location.
// The left y axis shows the layout's "YAxisLeft", the right y axis its "YAxisRight"
// (either may be 10000 "None"), each as columns, lines or arrows by the draw style of
// the quantity's colour legend; one legend explains both. Pitch, roll and magnetic
// error are drawn with their lower and upper limit lines, out-of-limit values marked
// with red crosses; the three code quantities (water profiling, track and depth
// reference) get a fixed 0-to-N axis and a legend that names each code.
//
// How a page or dialog uses it:
//   auto graph = CreateGraph(parent, &font, true);   // the plot window
//   auto ts = std::make_unique<TimeSeriesHandler>();
//   ts->CreateLayers(&catalog, std::move(graph));     // layers, choices, zero ranges
//   ts->SetLayout(&layout);                           // GraphLayout: x, left y, right y
//   ts->SetSession(&session);                         // listens from here on
//   ts->SetStepFilter(TimeSeriesHandler::kSkipEdges); // pages leave out edge samples
// From then on the plot rebuilds itself on session events 1, 2 and 3 (not on a 3 that
// announces a new step), on catalogue codes 1, 3 (its graph id, or -5 for the common x
// axis) and 5 (one of its parameters). While the plot window's parent is hidden an
// update only marks itself pending; session event 12 (view selection) then catches up.
// Update() may be called directly to rebuild at once.
//
// The samples drawn are the transect's active list up to the session's cursor (all of
// it for a station transect). The x axis runs from the largest to the smallest value
// for a measurement that started at the right bank.
//
// Ownership: the handler owns its plot window (and through it the layers); the legend
// items belong to the catalogue. The handler must not outlive the catalogue or the
// session while registered with them. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "plot/time_series_rules.h"
#include "plot/ui/two_axis_handler.h"

namespace tessaro {

struct LegendItem;
struct SampleRecord;

class TimeSeriesHandler : public TwoAxisGraphHandler {
public:
    // Step filter values: draw every sample; leave out the start-edge and end-edge
    // samples of a moving-boat transect (what the pages set).
    static constexpr int32_t kAllSamples = 0;
    static constexpr int32_t kSkipEdges = 3;

    // The parameter ids the plot treats specially.
    static constexpr int32_t kPitch = 10002;
    static constexpr int32_t kRoll = 10003;
    static constexpr int32_t kMagneticError = 10192;
    static constexpr int32_t kTrueNorthHeading = 10149;
    static constexpr int32_t kGpsAlignedHeading = 10150;
    static constexpr int32_t kNormVelocity = 10063;

    TimeSeriesHandler() = default;

    // Attach, then the layers in drawing order "gridlayerleft", "gridlayerright",
    // "elementlayerleft", "elementlayerright", "linelayerleft", "linelayerright" and
    // "legendLayer"; all three ranges 0 to 0 with step 1 and 1 decimal; step filter 0;
    // the x choices 10056 "Track" and 10035 "Sample" and the y choices of both axes.
    void CreateLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph);

    int32_t stepFilter() const { return stepFilter_; }
    void SetStepFilter(int32_t filter) { stepFilter_ = filter; }

    // Session events: 1, 2 and 3 (unless a is 1) rebuild the plot and offer 10192
    // "Magnetic error" among the y choices exactly when the session's data carry it;
    // 12 rebuilds when an update is pending.
    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    // Rebuilds the plot from the session (see the header); without a session, a layout
    // or a shown parent only marks an update pending.
    void Update() override;

    // Over the left y band the left y parameter, over the right band the right one gets
    // the scale dialog, with the other axis's parameter as its second (10000 "None"
    // gets none).
    int32_t OnLButtonDblClk(int x, int y, bool* handled) override;
    // The graph menu: both y axes over the plot and the y bands, the x choices (which
    // set the common x axis of all plots) over the bottom band.
    int32_t OnRButtonDown(int x, int y, bool* handled) override;

private:
    void DrawAxis(const Side& side);
    void DrawSamples(const Side& side, LegendItem& item);
    double ComponentValue(const SampleRecord& sample, int32_t parameter, int component) const;

    int32_t stepFilter_ = kAllSamples;
    // The left side's first colour code (-1 none) and, when the right side's parameter
    // would take the same colour, its legend item drawn in the next colour instead.
    int32_t leftColour_ = -1;
    std::unique_ptr<LegendItem> rightItem_;
};

}  // namespace tessaro
