/*
 * Connects the pipeline's step calls to the free discharge and edge functions. SetConfigurations
 * fills one DischargeParameters and one EdgeSettings per configuration, at the same index in two
 * tables of equal length. A step takes the current result out of the context's records, adds the
 * selected entry where it needs one, and hands both on. The selection is dropped by
 * SetConfigurations, so Select has to follow it; the averaging steps also need the running
 * accumulator list.
 */
#include "processing/discharge_steps.h"

#include <new>

#include "processing/sample_blocks.h"

namespace tessaro {

namespace {

ConfigurationResult* CurrentOf(ProcessedSample* processed) {
    return processed ? processed->Current() : nullptr;
}

SampleStep PairOf(const ReprocessContext& context) { return {context.process, context.step}; }

}  // namespace

bool TransectDischargeSteps::SetConfigurations(const ProcessingConfiguration* configurations,
                                               int32_t count, const ScreeningThresholds& thresholds,
                                               const SampleReprocessor& reprocessor) {
    selected_ = -1;
    try {
        // A negative count is taken as 0, which empties both tables and still returns true.
        parameters_.resize(size_t(count > 0 ? count : 0));
        edges_.resize(parameters_.size());
    } catch (const std::bad_alloc&) {
        // Both tables are emptied together: edges_ can fail after parameters_ has already grown,
        // and Select checks an index against parameters_ only.
        parameters_.clear();
        edges_.clear();
        return false;
    }
    for (size_t i = 0; i < parameters_.size(); ++i) {
        DischargeParameters& p = parameters_[i];
        // Load leaves the members it does not read as they are, so the entry goes back to its
        // defaults first; otherwise values of an earlier pass would remain.
        p = DischargeParameters{};
        p.Load(configurations[i]);
        p.cellScreening = thresholds.cellScreening != 0;
        p.ctdCorrection = reprocessor.ctdCorrection != 0;
        p.verticalTable =
            reprocessor.verticalRays.GetCount() ? reprocessor.verticalRays.At(0) : nullptr;
        p.verticalCount = reprocessor.verticalRays.GetCount();
        p.slantTable = reprocessor.slantRays.GetCount() ? reprocessor.slantRays.At(0) : nullptr;
        p.slantCount = reprocessor.slantRays.GetCount();
        edges_[i].Load(configurations[i]);
    }
    return true;
}

const DischargeParameters* TransectDischargeSteps::Parameters(
    const ReprocessContext& context, const ReprocessParameters& parameters) {
    if (selected_ < 0 || !context.sample) return nullptr;
    DischargeParameters& p = parameters_[size_t(selected_)];
    // The ratio belongs to the call and not to the configuration, so it is written into the shared
    // entry each time. The returned pointer is meant for the current step; the next call for this
    // configuration overwrites the values.
    p.soundSpeedRatio = parameters.soundSpeedRatio;
    if (p.ctdCorrection && parameters.fieldSetup) {
        const auto sensors = LoadBlock<SampleSensorsBlock>(context.sample->adpSensors);
        // The field sound speed depends on the temperature of this sample, so it cannot be taken
        // out once per pass.
        p.fieldSoundSpeed = SetupSoundSpeed(*parameters.fieldSetup, sensors.temperature);
    } else {
        p.fieldSoundSpeed = 0;  // no field setup: the ranges are scaled by the ratio
    }
    return &p;
}

void TransectDischargeSteps::ComputeCellGeometry(ReprocessContext& context,
                                                 ReprocessParameters& parameters) {
    const DischargeParameters* p = Parameters(context, parameters);
    ConfigurationResult* r = CurrentOf(context.processed);
    if (p && r) tessaro::ComputeCellGeometry(*context.sample, *p, *r);
}

void TransectDischargeSteps::ComputeDepth(ReprocessContext& context,
                                          ReprocessParameters& parameters) {
    const DischargeParameters* p = Parameters(context, parameters);
    ConfigurationResult* r = CurrentOf(context.processed);
    // Without a previous record CurrentOf gives null, which ComputeDepth takes as a previous depth
    // of 0.
    if (p && r)
        tessaro::ComputeDepth(*context.sample, CurrentOf(context.previousProcessed), *p, *r);
}

void TransectDischargeSteps::ComputeDischarge(ReprocessContext& context,
                                              ReprocessParameters& parameters) {
    const DischargeParameters* p = Parameters(context, parameters);
    ConfigurationResult* r = CurrentOf(context.processed);
    if (p && r) tessaro::ComputeDischarge(PairOf(context), *r, *p);
}

void TransectDischargeSteps::AverageEdgeSample(ReprocessContext& context,
                                               ReprocessParameters& parameters) {
    const DischargeParameters* p = Parameters(context, parameters);
    ConfigurationResult* r = CurrentOf(context.processed);
    // Step 2 averages into the start edge's record and step 4 into the end edge's; in other steps
    // edge is null and nothing is averaged.
    SampleRecord* edge = context.step == 2   ? context.startEdge
                         : context.step == 4 ? context.endEdge
                                             : nullptr;
    if (p && r && edge && running_)
        (void)AddEdgeSample(PairOf(context), *running_, edge->processed, *r, *p);
}

void TransectDischargeSteps::ComputeSpeeds(ReprocessContext& context, ReprocessParameters&) {
    if (ConfigurationResult* r = CurrentOf(context.processed))
        tessaro::ComputeSpeeds(PairOf(context), *r);
}

void TransectDischargeSteps::EstimateEdges(ReprocessContext& context,
                                           ReprocessParameters& parameters) {
    ConfigurationResult* r = CurrentOf(context.processed);
    if (selected_ < 0 || !r) return;
    const EdgeSettings& settings = edges_[size_t(selected_)];
    // Both edges are estimated whatever the step, as long as their records exist. Their discharges
    // and areas go into r, where AccumulateTotals picks them up, so this step has to run before
    // it.
    if (context.startEdge)
        EstimateEdge(2, settings, context.startEdge->processed, parameters.configuration, *r);
    if (context.endEdge)
        EstimateEdge(4, settings, context.endEdge->processed, parameters.configuration, *r);
}

void TransectDischargeSteps::AccumulateTotals(ReprocessContext& context, ReprocessParameters&) {
    if (ConfigurationResult* r = CurrentOf(context.processed))
        tessaro::AccumulateTotals(PairOf(context), *r, CurrentOf(context.previousProcessed));
}

void TransectDischargeSteps::AverageIntoStation(ReprocessContext& context,
                                                ReprocessParameters& parameters) {
    ConfigurationResult* r = CurrentOf(context.processed);
    // The station record must already have a current result; unlike AddEdgeSample, this step does
    // not select one, nor does it recompute the discharge after averaging.
    ConfigurationResult* station =
        context.averaged ? context.averaged->processed.Current() : nullptr;
    if (!r || !station || !running_) return;
    if (EdgeAccumulator* accumulator = running_->Select(parameters.configuration))
        AverageIntoRecord(*r, *station, *accumulator);
}

}  // namespace tessaro
