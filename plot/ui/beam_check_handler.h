// The two graphs that plot what a dialog hands them rather than session data.
//
// BeamCheckGraphHandler: the signal intensity of each beam of one beam-check ping set
// against range (the beam-check dialog, plot window "BeamCheck"). The profile belongs to
// the dialog and must outlive the handler's use of it (until the next SetProfile).
//
// CompassCalTimeSeriesHandler: one series of compass values recorded during a compass
// calibration (pitch, roll and others) against time, with red limit lines for pitch and
// roll once the dialog has set all four limits (plot window "Compass Cal Time Series").
// The values belong to the handler. Its utilities form (CompassCalGraphOptions::
// Utilities()) is fed by its dialog alone: one line per recorded second in the colours of
// that program, fixed axis titles, no layout, limits or legend.
//
// Both are dialog graphs (plot/ui/dialog_graph_handler.h). User-interface thread only
// (the dialogs call the setters from their timers).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "plot/dialog_graph_ranges.h"
#include "plot/ui/dialog_graph_handler.h"

namespace tessaro {

struct BeamCheckProfile;

// What sets the beam check of the utilities program apart from the measurement
// programs' (Utilities()): no session or catalogue listener, fed by its dialog alone;
// no stored layout (SNR on the bottom axis, range on the left one, the legend in the
// bottom left corner); and the range axis from the instrument down to the last cell
// (BeamRangeToLastCell) in place of the stored or automatic one.
struct BeamCheckGraphOptions {
    bool fedByDialog = false;
    bool lastCellRangeAxis = false;

    static BeamCheckGraphOptions Utilities() { return {true, true}; }
};

class BeamCheckGraphHandler : public DialogGraphHandler {
public:
    static constexpr const char* kWindowText = "BeamCheck";

    explicit BeamCheckGraphHandler(BeamCheckGraphOptions options = {}) : options_(options) {}

    // Attach, the four layers, all ranges 0 to 0 with step 1 and 1 decimal.
    void CreateLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph);
    // The same for the form fed by its dialog (options fedByDialog): any catalogue of
    // the graph interface, without a listener.
    void CreateLayers(IGraphCatalog* catalog, std::unique_ptr<IGraph> graph);
    // With no profile, or with the plot window hidden, only marks an update pending.
    // Otherwise the profile becomes current, the layers are cleared, the left y
    // parameter becomes 10065 "Range", the profile is drawn and the graph redrawn.
    void SetProfile(const BeamCheckProfile* profile);

    const BeamCheckProfile* profile() const { return profile_; }
    const BeamCheckGraphOptions& options() const { return options_; }

private:
    void DrawProfile();
    // The utilities program's form: fixed axes, no layout.
    void DrawFedProfile();
    // One line per beam (at most four) in the colours of the legend item's stops.
    void AddBeamLines(const LegendItem& legend, const std::vector<double>& ranges);

    BeamCheckGraphOptions options_;
    const BeamCheckProfile* profile_ = nullptr;
};

// What sets the compass time series of the utilities program apart from the measurement
// programs' (Utilities()): no session or catalogue listener and no stored layout; the
// parameter id comes with the values; pitch orange, roll black, anything else blue; the
// left axis titled "Pitch (deg)", "Roll (deg)" or "Heading (deg)"; one value a recorded
// second, the y range padded by 5 percent of its span and the x range not.
struct CompassCalGraphOptions {
    bool fedByDialog = false;

    static CompassCalGraphOptions Utilities() { return {true}; }
};

class CompassCalTimeSeriesHandler : public DialogGraphHandler {
public:
    static constexpr const char* kWindowText = "Compass Cal Time Series";

    explicit CompassCalTimeSeriesHandler(CompassCalGraphOptions options = {}) : options_(options) {}

    // Drops the values; Attach, the four layers, all ranges 0 to 0 with step 1 and 1
    // decimal; the tenths flag goes to the bottom x axis (labels show tick / 10).
    void CreateLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph, bool tenths);
    // The form fed by its dialog: drops the values, then any catalogue of the graph
    // interface without a listener, the four layers and both ranges 0 to 0, step 1, 1
    // decimal.
    void CreateLayers(IGraphCatalog* catalog, std::unique_ptr<IGraph> graph);
    // An empty series only marks an update pending. Otherwise the values replace the
    // handler's, the layers are cleared, the series drawn and the graph redrawn.
    void SetValues(std::vector<double> values);
    // The form fed by its dialog: an empty series changes nothing (the plot keeps what it
    // shows); otherwise the values of the parameter (10004 heading, 10002 pitch, 10003
    // roll) replace the handler's and the graph is built afresh and redrawn.
    void SetValues(std::vector<double> values, int32_t parameter);
    // Clears the layers and draws the values the handler holds again (pending without
    // any).
    void Update() override;

    // Set by the dialog before it hands over values.
    CompassLimits limits;
    // Above 1: the samples are 0.2 s apart; else one apart.
    int32_t rateFlag = 0;

    // Only code 5 for the layout's left y parameter redraws.
    int32_t OnUiEvent(int32_t code, int32_t value) override;

    const std::vector<double>& values() const { return values_; }
    const CompassCalGraphOptions& options() const { return options_; }

private:
    void DrawSeries();
    // The utilities program's form: fixed titles and colours, no layout.
    void DrawFedSeries();

    CompassCalGraphOptions options_;
    std::vector<double> values_;
    int32_t parameter_ = 10004;
};

}  // namespace tessaro
