// The two graphs that plot what a dialog hands them rather than session data.
//
// BeamCheckGraphHandler: the signal intensity of each beam of one beam-check ping set
// against range (the beam-check dialog, plot window "BeamCheck"). The profile belongs to
// the dialog and must outlive the handler's use of it (until the next SetProfile).
//
// CompassCalTimeSeriesHandler: one series of compass values recorded during a compass
// calibration (pitch, roll and others) against time, with red limit lines for pitch and
// roll once the dialog has set all four limits (plot window "Compass Cal Time Series").
// The values belong to the handler.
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

class BeamCheckGraphHandler : public DialogGraphHandler {
public:
    static constexpr const char* kWindowText = "BeamCheck";

    BeamCheckGraphHandler() = default;

    // Attach, the four layers, all ranges 0 to 0 with step 1 and 1 decimal.
    void CreateLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph);
    // With no profile, or with the plot window hidden, only marks an update pending.
    // Otherwise the profile becomes current, the layers are cleared, the left y
    // parameter becomes 10065 "Range", the profile is drawn and the graph redrawn.
    void SetProfile(const BeamCheckProfile* profile);

    const BeamCheckProfile* profile() const { return profile_; }

private:
    void DrawProfile();

    const BeamCheckProfile* profile_ = nullptr;
};

class CompassCalTimeSeriesHandler : public DialogGraphHandler {
public:
    static constexpr const char* kWindowText = "Compass Cal Time Series";

    CompassCalTimeSeriesHandler() = default;

    // Drops the values; Attach, the four layers, all ranges 0 to 0 with step 1 and 1
    // decimal; the tenths flag goes to the bottom x axis (labels show tick / 10).
    void CreateLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph, bool tenths);
    // An empty series only marks an update pending. Otherwise the values replace the
    // handler's, the layers are cleared, the series drawn and the graph redrawn.
    void SetValues(std::vector<double> values);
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

private:
    void DrawSeries();

    std::vector<double> values_;
};

}  // namespace tessaro
