// The discharge, edge and averaging steps as the reprocessing pipeline calls them: the
// SampleReprocessor runs velocities, references and track and calls these at their
// places; they turn the context's records into the calls of the discharge computation
// and the edge estimates.
//
// What the steps need of each configuration is taken out of its setup block once per
// pass (SetConfigurations), so a step costs only its own computation. The transect data
// chooses the configuration (Select) and the running edge's accumulator list before each
// call.
//
// Not thread-safe: one object per transect data, used by the thread that reprocesses it.
// The configurations, the list and the reprocessor's ray tables are borrowed for the
// duration of a pass. Steps without the records they need do nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "processing/discharge.h"
#include "processing/edge_estimates.h"
#include "processing/sample_reprocessor.h"

namespace tessaro {

class TransectDischargeSteps final : public DischargeSteps {
public:
    // Takes the words of every configuration out of its setup block, with the cell
    // screening switch of the thresholds and the reprocessor's CTD correction and ray
    // tables. False when the tables cannot grow (the steps then do nothing).
    bool SetConfigurations(const ProcessingConfiguration* configurations, int32_t count,
                           const ScreeningThresholds& thresholds,
                           const SampleReprocessor& reprocessor);
    // The configuration (index into the list given) the next calls are for.
    void Select(int32_t index) {
        selected_ = index >= 0 && size_t(index) < parameters_.size() ? index : -1;
    }
    // The accumulator list of the running edge (start edge, end edge, or the station
    // list); null: none.
    void SetRunningEdge(EdgeAccumulatorList* list) { running_ = list; }

    // The discharge parameters of the selected configuration with the ratio and field
    // sound speed of the call, or null.
    const DischargeParameters* Parameters(const ReprocessContext& context,
                                          const ReprocessParameters& parameters);

    void ComputeCellGeometry(ReprocessContext& context, ReprocessParameters& parameters) override;
    void ComputeDepth(ReprocessContext& context, ReprocessParameters& parameters) override;
    void ComputeDischarge(ReprocessContext& context, ReprocessParameters& parameters) override;
    void AverageEdgeSample(ReprocessContext& context, ReprocessParameters& parameters) override;
    void ComputeSpeeds(ReprocessContext& context, ReprocessParameters& parameters) override;
    void EstimateEdges(ReprocessContext& context, ReprocessParameters& parameters) override;
    void AccumulateTotals(ReprocessContext& context, ReprocessParameters& parameters) override;
    void AverageIntoStation(ReprocessContext& context, ReprocessParameters& parameters) override;

private:
    std::vector<DischargeParameters> parameters_;
    std::vector<EdgeSettings> edges_;
    int32_t selected_ = -1;
    EdgeAccumulatorList* running_ = nullptr;
};

}  // namespace tessaro
