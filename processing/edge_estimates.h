// The edges of a moving-boat transect. At each edge the boat holds still near the bank
// (step 2 start edge, step 4 end edge) while samples are taken; the water between the
// boat and the bank is estimated from the averaged edge profile, the distance to the
// bank and the bank's shape. Here: the averaging of samples into a record (edge
// records, averaged moving samples and stations share it), the edge discharge and area
// of one bank, and the boat's movement while it holds at each edge (the
// "EdgeStatistics" rows of the samples).
//
// Units: lengths in metres, velocities in m/s, discharges in m^3/s; the edge movement in
// mm and mm/s as the instrument keeps it.
//
// Speed: accumulators are kept in lists that keep their storage from pass to pass, and
// the averaging walks the record's cell arrays once; nothing allocates per sample once a
// list holds an entry for every configuration.
//
// Not thread-safe: a transect's lists and records belong to the thread that reprocesses
// it. Appending to a list answers null when it cannot grow and leaves the list as it
// was; the caller then skips the sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "processing/discharge.h"
#include "processing/sample_record.h"
#include "processing/sample_screening.h"
#include "processing/sample_status_blocks.h"
#include "records/sample_data.h"

namespace tessaro {

// The averaging state of one configuration in one record.
struct EdgeAccumulator {
    int32_t samplesAveraged = 0;  // m
    int32_t samplesAccepted = 0;  // n: samples whose geometry matched
    int32_t validPerCell[kSampleCells] = {};
    int32_t seenPerCell[kSampleCells] = {};
    ProcessingConfiguration configuration;
};

// The accumulators of one record (start edge, end edge, the averaged record being
// built), one per configuration, with a current entry. Lookup compares configuration
// keys like the results do.
class EdgeAccumulatorList {
public:
    int IndexOf(const ProcessingConfiguration& configuration) const;
    // A zeroed entry bound to the configuration, appended; null when the list cannot grow.
    EdgeAccumulator* Append(const ProcessingConfiguration& configuration);
    EdgeAccumulator* FindOrAppend(const ProcessingConfiguration& configuration);
    // FindOrAppend, and the entry becomes current (unchanged when it cannot grow).
    EdgeAccumulator* Select(const ProcessingConfiguration& configuration);
    EdgeAccumulator* Current() { return current_ >= 0 ? &entries_[size_t(current_)] : nullptr; }
    const EdgeAccumulator* Current() const {
        return current_ >= 0 ? &entries_[size_t(current_)] : nullptr;
    }
    int Count() const { return int(entries_.size()); }
    // Empties the list (no current entry); the storage stays for the next pass.
    void RemoveAll() {
        entries_.clear();
        current_ = -1;
    }

private:
    std::vector<EdgeAccumulator> entries_;
    int current_ = -1;
};

// The edge words of a configuration's setup block.
struct EdgeSettings {
    void Load(const ProcessingConfiguration& configuration);

    uint16_t startEdge = 0;  // 0 left bank, 1 right bank
    SetupEdge banks[2]{};    // left bank, right bank
};

// Edge methods of SetupEdge::method.
inline constexpr uint16_t kEdgeUserInput = 0;
inline constexpr uint16_t kEdgeVertical = 1;
inline constexpr uint16_t kEdgeSloped = 2;

// Adds one sample's result into a record's result: the geometry, running means of the
// depths and the reference velocity, the track from the first sample to this one, the
// summed duration and the per-cell means of the water velocity. A sample whose cell
// size or first-cell depth differs from the record's is skipped once a sample was
// accepted.
void AverageIntoRecord(const ConfigurationResult& sample, ConfigurationResult& record,
                       EdgeAccumulator& accumulator);
// The per-cell running mean of the valid cells' water velocities; the record's invalid
// flags mark exactly the cells no sample was valid in.
void AverageCells(const ConfigurationResult& sample, ConfigurationResult& record,
                  EdgeAccumulator& accumulator);

// An edge sample (step 2 or 4) in the reprocessing: averaged into the edge record's
// result of the configuration through the running edge's accumulator list, then the
// discharge step runs on the edge record (its velocities; its parts are zero at an
// edge). False when a list or the record cannot grow.
bool AddEdgeSample(SampleStep pair, EdgeAccumulatorList& list, ProcessedSample& edgeRecord,
                   const ConfigurationResult& sample, const DischargeParameters& parameters);

// The discharge of one bank for edge 2 (start) or 4 (end) into the current sample's
// left or right edge discharge; the edge's area is added to the current sample's
// `area`. The edge record's result of the configuration is found or appended; without
// one the edge discharge is 0. The along- and across-track velocities of the edge go
// into the edge record's result.
void EstimateEdge(int edge, const EdgeSettings& settings, ProcessedSample& edgeRecord,
                  const ProcessingConfiguration& configuration, ConfigurationResult& current);

// The vertical-bank coefficient for distance L and depth D (Q = s x L x D x across x
// coefficient); 0 unless both are positive.
double VerticalBankCoefficient(double distance, double depth);

// The movement of the boat during one edge, integrated from its bottom-track velocity.
struct EdgeNavigation {
    int32_t displacement[3] = {};  // east, north, up, mm
    int32_t samples = 0;
    int64_t firstTime = 0;          // µs, SampleTime of the edge's first sample
    int64_t elapsed = 0;            // µs since then
    int64_t lastTime = 0;           // µs, elapsed at the last integrated sample
    int64_t lastInterval = 0;       // µs
    int32_t started = 0;            // a sample with a valid velocity came
    int64_t startPosition[2] = {};  // mm east, north
    int64_t sums[4] = {};           // µs x mm/s
    int32_t velocity[4] = {};       // mm/s, 32767 invalid
    int32_t previousVelocity[4] = {};
    int32_t latest[3] = {};
    int32_t maximum[3] = {};
    int32_t minimum[3] = {};
    int32_t withBottomTrack = 0;
    int32_t withVerticalBeam = 0;
    int32_t withTwoCells = 0;
    int32_t percentGood[3] = {};  // bottom track, vertical beam, more than one good cell

    // The row this edge writes into the samples.
    SampleEdgeStatisticsRow Row() const;
};

// The edge-statistics step of the status pass over one reprocessing pass: samples of
// process 1 in step 2 go into the start edge, in step 4 into the end edge; a sample of
// process 1 in step 0 or 1, or of another process, starts both again; every sample then
// gets both rows.
class EdgeNavigationStatistics final : public EdgeStatisticsStep {
public:
    void Update(SampleData& sample) override;

    // The two parts of one edge sample, edge 0 start, 1 end.
    void AccumulateEdgeNavigation(int edge, const SampleData& sample);
    void UpdateEdgePercentGood(int edge, const SampleData& sample);
    void Reset() { edges_[0] = edges_[1] = EdgeNavigation{}; }
    const EdgeNavigation& Edge(int edge) const { return edges_[edge != 0 ? 1 : 0]; }

private:
    EdgeNavigation edges_[2];
};

// The sample's bottom-track velocity in earth coordinates, mm/s (all four 32767 when any
// beam is invalid): beam velocities through the instrument matrix, XYZ through the earth
// matrix (when it is not all zero) and turned by the magnetic declination; earth
// velocities as they are.
void BottomTrackEarthVelocity(const SampleData& sample, int32_t out[4]);

}  // namespace tessaro
