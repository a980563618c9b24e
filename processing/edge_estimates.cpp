/*
 * Averages samples into edge and station records, estimates the discharge between the transect's
 * ends and the banks, and keeps navigation statistics of the edges. Samples are merged one by one
 * as running means; the weights live in an EdgeAccumulator found by configuration, so a record and
 * its accumulator belong together. AddEdgeSample averages and then recomputes the record's
 * discharge, and EstimateEdge reads the mean flow velocity and depth that result. Independently,
 * EdgeNavigationStatistics integrates the bottom-track velocity into a displacement and writes the
 * rows of both edges into each sample given to Update.
 */
#include "processing/edge_estimates.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "base/numeric.h"
#include "processing/gps_references.h"
#include "processing/sample_blocks.h"

namespace tessaro {

namespace {

// Bytes the edge statistics read in "SystemStatus".
constexpr size_t kSystemStatusGoodCells = 7;

template <typename T>
T ReadAt(const uint8_t* bytes, size_t offset) {
    // Copied because the offset need not suit the alignment of T. The caller must keep offset +
    // sizeof(T) inside the block.
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

SampleUserSetupBlock UserSetupOf(const SampleData& sample) {
    return LoadBlock<SampleUserSetupBlock>(sample.userSetup);
}

}  // namespace

// ---- Accumulator lists -------------------------------------------------------------------

int EdgeAccumulatorList::IndexOf(const ProcessingConfiguration& configuration) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].configuration.SameKey(configuration)) return int(i);
    }
    return -1;
}

EdgeAccumulator* EdgeAccumulatorList::Append(const ProcessingConfiguration& configuration) {
    try {
        entries_.emplace_back();
    } catch (const std::bad_alloc&) {
        return nullptr;  // a failed emplace_back leaves the list as it was
    }
    entries_.back().configuration = configuration;
    return &entries_.back();
}

EdgeAccumulator* EdgeAccumulatorList::FindOrAppend(const ProcessingConfiguration& configuration) {
    const int index = IndexOf(configuration);
    return index >= 0 ? &entries_[size_t(index)] : Append(configuration);
}

EdgeAccumulator* EdgeAccumulatorList::Select(const ProcessingConfiguration& configuration) {
    EdgeAccumulator* entry = FindOrAppend(configuration);
    // An index stays right when a later append moves the entries; the returned pointer may not, so
    // it should not be held across another append.
    if (entry) current_ = int(entry - entries_.data());
    return entry;
}

void EdgeSettings::Load(const ProcessingConfiguration& configuration) {
    const uint8_t* setup = configuration.setup.data();
    startEdge = ReadAt<uint16_t>(setup, offsetof(SetupBlock, startEdge));
    // Entry 0 is the left bank and entry 1 the right one, as EstimateEdge indexes them.
    std::memcpy(banks, setup + offsetof(SetupBlock, edges), sizeof banks);
}

// ---- Averaging ---------------------------------------------------------------------------

void AverageCells(const ConfigurationResult& sample, ConfigurationResult& record,
                  EdgeAccumulator& accumulator) {
    // The counts index fixed arrays, so they are cut to the array sizes, and a negative one to 0.
    const int32_t cells = std::clamp(record.cellCount, 0, int32_t(kSampleCells));
    const int32_t beams = std::clamp(record.beamCount, 0, int32_t(kSampleBeams));
    for (int32_t i = 0; i < cells; ++i) {
        ++accumulator.seenPerCell[i];
        if (sample.cellInvalid[i] != 0) continue;
        // k is the number of samples in which this cell was valid so far, so each cell has its own
        // weight. A mean of 0.6 with k = 2 and a new 0.9 give (0.9 + 0.6 x 2) / 3 = 0.7.
        const int32_t k = accumulator.validPerCell[i];
        for (int32_t c = 0; c < beams; ++c)
            record.waterVelocity[c][i] =
                (sample.waterVelocity[c][i] + record.waterVelocity[c][i] * k) / (k + 1);
        accumulator.validPerCell[i] = k + 1;
    }
    // A cell counts as valid once a single sample had it valid. The loop covers the whole array,
    // so cells beyond the sample's count that were not filled are marked invalid too.
    for (uint32_t i = 0; i < kSampleCells; ++i)
        record.cellInvalid[i] = accumulator.validPerCell[i] == 0 ? 1 : 0;
}

void AverageIntoRecord(const ConfigurationResult& sample, ConfigurationResult& record,
                       EdgeAccumulator& accumulator) {
    const int32_t n = accumulator.samplesAccepted;
    const int32_t m = accumulator.samplesAveraged;
    // Cells are averaged by index, which makes sense only if they lie at the same depths. The
    // first sample sets the geometry; a later one that differs at all is left out before the
    // record or the counts change.
    if (n > 0 &&
        (sample.cellSize != record.cellSize || sample.firstCellDepth != record.firstCellDepth))
        return;

    record.beamCount = sample.beamCount;
    record.cellCount = sample.cellCount;
    record.firstCellDepth = sample.firstCellDepth;
    record.cellSize = sample.cellSize;
    record.transducerDepth = sample.transducerDepth;
    record.blankPlusPulse = sample.blankPlusPulse;

    // Running mean with the n samples before this one as weight: a depth of 2.0 after 3 samples
    // and a new 2.4 give (2.0 x 3 + 2.4) / 4 = 2.1.
    record.shallowestBtDepth =
        (record.shallowestBtDepth * float(n) + sample.shallowestBtDepth) / float(n + 1);
    record.waterDepth = (record.waterDepth * float(n) + sample.waterDepth) / float(n + 1);
    accumulator.samplesAccepted = n + 1;

    // The record begins where its first sample begins and, further down, ends where its latest
    // sample ends.
    if (m == 0) {
        std::copy_n(sample.startPosition, 2, record.startPosition);
        record.startTrackDistance = sample.startTrackDistance;
        record.endTrackDistance = sample.endTrackDistance;
        record.startDistanceMadeGood = sample.startDistanceMadeGood;
        std::memcpy(record.startFixCarried, sample.startFixCarried, sizeof record.startFixCarried);
        record.startUtc = sample.startUtc;
        record.startLatitude = sample.startLatitude;
        record.startLongitude = sample.startLongitude;
    } else {
        // Only the distance covered within the sample is added, so gaps between averaged samples
        // do not count: an end of 10 and a sample from 14 to 17 give 13.
        record.endTrackDistance += sample.endTrackDistance - sample.startTrackDistance;
    }
    std::copy_n(sample.endPosition, 2, record.endPosition);
    record.distanceMadeGood = sample.distanceMadeGood;
    std::memcpy(record.endFixCarried, sample.endFixCarried, sizeof record.endFixCarried);
    record.endUtc = sample.endUtc;
    record.endLatitude = sample.endLatitude;
    record.endLongitude = sample.endLongitude;
    // The first sample starts the sum: a station record keeps its result from the pass
    // before, which must not carry into this one.
    record.duration = (m == 0 ? 0.0f : record.duration) + sample.duration;

    for (int c = 0; c < 2; ++c)
        record.referenceVelocity[c] =
            (record.referenceVelocity[c] * m + sample.referenceVelocity[c]) / (m + 1);

    // Has to follow the copying of beamCount and cellCount, since AverageCells takes its loop
    // limits from the record.
    AverageCells(sample, record, accumulator);
    accumulator.samplesAveraged = m + 1;
    record.samplesAveraged = m + 1;
}

bool AddEdgeSample(SampleStep pair, EdgeAccumulatorList& list, ProcessedSample& edgeRecord,
                   const ConfigurationResult& sample, const DischargeParameters& parameters) {
    // Both lookups use the sample's configuration, so the weights and the means they belong to
    // stay paired. If either fails, nothing is averaged.
    EdgeAccumulator* accumulator = list.Select(sample.configuration);
    ConfigurationResult* record = edgeRecord.SelectResult(sample.configuration);
    if (!accumulator || !record) return false;
    AverageIntoRecord(sample, *record, *accumulator);
    // The discharge steps run again on the averaged cells and depth instead of averaging the
    // discharges of the samples; EstimateEdge uses the resulting mean flow velocity.
    ComputeDischarge(pair, *record, parameters);
    return true;
}

// ---- Edge discharge ----------------------------------------------------------------------

double VerticalBankCoefficient(double distance, double depth) {
    // Written as a negation so that a NaN also gives 0; it keeps both divisions below away from
    // zero.
    if (!(depth > 0 && distance > 0)) return 0;
    const double v = std::exp(-4.0 * distance / depth);
    // Ratio of the edge's mean velocity to the velocity at its outer end. For distance = depth, v
    // = exp(-4) = 0.0183 and the result is 0.9141 / 0.9936 = 0.92; it approaches 1 as the distance
    // grows against the depth.
    return (1.0 - 0.0875 * (depth / distance) * (1.0 - v)) / (1.0 - 0.35 * v);
}

void EstimateEdge(int edge, const EdgeSettings& settings, ProcessedSample& edgeRecord,
                  const ProcessingConfiguration& configuration, ConfigurationResult& current) {
    // Bank 1, the right one, is met by the start edge when the transect starts on the right, and
    // by the end edge when it starts on the left.
    const bool startOnRight = settings.startEdge != 0;
    // The start edge lies on the start bank, the end edge on the other one.
    const int bank = (edge == 2) == startOnRight ? 1 : 0;
    // Without a result for the configuration q stays 0 and is still stored, replacing what the
    // bank's discharge held.
    double q = 0;
    if (ConfigurationResult* record = edgeRecord.SelectResult(configuration)) {
        // Direction of the line from the track's origin to the current sample's end, counted from
        // east toward north. It comes from the current result, not the edge record, so the edge is
        // judged against the course made so far. An end at the origin gives 0, a course due east.
        const double theta =
            std::atan2(double(current.endPosition[1]), double(current.endPosition[0]));
        const double ve = record->meanFlowVelocity[0], vn = record->meanFlowVelocity[1];
        // The flow is split along and to the left of the course: on a course due east, along is
        // the east velocity and across the north one.
        const double along = std::sin(theta) * vn + std::cos(theta) * ve;
        const double across = std::cos(theta) * vn - std::sin(theta) * ve;
        record->velocityAlongTrack = float(along);
        record->velocityAcrossTrack = float(across);

        const SetupEdge& b = settings.banks[bank];
        // Crossing from the left bank, downstream lies to the left of the course; from the right
        // bank it lies to the right. The sign makes downstream flow positive either way.
        const double sign = startOnRight ? -1.0 : 1.0;
        const double depth = record->waterDepth, distance = b.distanceToBank;
        const double base = sign * distance * depth * across;
        switch (b.method) {
            case kEdgeVertical:
                q = base * VerticalBankCoefficient(distance, depth);
                // The area is added to what the result already holds, so estimating the same edge
                // twice on one result would count it twice.
                current.area = float(current.area + distance * depth);
                break;
            case kEdgeSloped:
                // Half the rectangle for the triangular section, times 0.707 for the lower
                // velocity. A distance of 4, depth 2 and across velocity 0.5 give a base of 4, q =
                // 1.414 and an area of 4.
                q = base * 0.707 * 0.5;
                current.area = float(current.area + 0.5 * distance * depth);
                break;
            // The discharge is taken as entered, and no area is added.
            default: q = b.estimatedQ; break;
        }
    }
    if (bank == 0) current.leftDischarge = q;
    else current.rightDischarge = q;
}

// ---- Edge navigation ---------------------------------------------------------------------

void BottomTrackEarthVelocity(const SampleData& sample, int32_t out[4]) {
    const auto bt = LoadBlock<SampleBottomTrackBlock>(sample.adpBtrack);
    int32_t v[4];
    for (int i = 0; i < 4; ++i) {
        // One invalid component makes the whole velocity invalid, so a caller need test only the
        // first one.
        if (bt.vel[i] == kSampleInvalidWide) {
            std::fill_n(out, 4, kSampleInvalidWide);
            return;
        }
        v[i] = bt.vel[i];
    }
    // From system 2 on the velocity is returned unchanged, without the declination turn below.
    // System 1 skips only the instrument matrix; system 0 goes through both.
    if (bt.coordSystem >= 2) {
        std::copy_n(v, 4, out);
        return;
    }
    const auto system = LoadBlock<SampleSystemBlock>(sample.system);
    if (bt.coordSystem != 1) {
        // There are three instrument matrices; a type beyond them takes the last.
        const int type = std::clamp<int>(bt.transducerType, 0, 2);
        int32_t x[4];
        MulMatrix4VectorFixed(v, system.instrumentMatrix[type], x, kFixedFractionBits);
        std::copy_n(x, 4, v);
    }
    // Multiplying by a matrix of zeros would wipe out the velocity, so such a matrix is passed
    // over.
    if (std::any_of(std::begin(system.earthMatrix), std::end(system.earthMatrix),
                    [](int32_t w) { return w != 0; })) {
        int32_t e[4];
        MulMatrix4VectorFixed(v, system.earthMatrix, e, kFixedFractionBits);
        std::copy_n(e, 4, v);
    }
    const double d = UserSetupOf(sample).magneticDeclination * 0.01 * kDegreesToRadians;
    const double east = v[0], north = v[1];
    // Adding 0.5 and taking the floor rounds halves upward, so -2.5 becomes -2.
    const double turned[2] = {std::floor(north * std::sin(d) + east * std::cos(d) + 0.5),
                              std::floor(north * std::cos(d) - east * std::sin(d) + 0.5)};
    // A damaged sample can hold velocities that the declination turns past the 32-bit
    // range; such a velocity is no measurement.
    for (int i = 0; i < 2; ++i) {
        // Tested before the cast, because converting a double outside the int32 range is
        // undefined. The fill also overwrites an east value already stored.
        if (!(turned[i] >= double(std::numeric_limits<int32_t>::min()) &&
              turned[i] <= double(std::numeric_limits<int32_t>::max()))) {
            std::fill_n(out, 4, kSampleInvalidWide);
            return;
        }
        out[i] = int32_t(turned[i]);
    }
    out[2] = v[2];
    out[3] = v[3];
}

SampleEdgeStatisticsRow EdgeNavigation::Row() const {
    SampleEdgeStatisticsRow row{};
    row.sampleNumber = samples;
    // Displacement and extremes are kept relative to the edge's start, and the start position is
    // added only here. The vertical has no start position.
    row.navEast = int32_t(displacement[0] + startPosition[0]);
    row.navNorth = int32_t(displacement[1] + startPosition[1]);
    row.navUp = displacement[2];
    row.navMaxEast = int32_t(maximum[0] + startPosition[0]);
    row.navMaxNorth = int32_t(maximum[1] + startPosition[1]);
    row.navMaxUp = maximum[2];
    row.navMinEast = int32_t(minimum[0] + startPosition[0]);
    row.navMinNorth = int32_t(minimum[1] + startPosition[1]);
    row.navMinUp = minimum[2];
    row.btPg = int8_t(percentGood[0]);
    row.vbPg = int8_t(percentGood[1]);
    row.twoCellPg = int8_t(percentGood[2]);
    return row;
}

void EdgeNavigationStatistics::AccumulateEdgeNavigation(int edge, const SampleData& sample) {
    EdgeNavigation& e = edges_[edge != 0 ? 1 : 0];
    int32_t current[4];
    BottomTrackEarthVelocity(sample, current);

    if (e.samples == 0) {
        e.firstTime = sample.sampleTime;
        const auto row =
            LoadBlock<SampleSurveyRow>(sample.survey[SurveyRowOfReference(kReferenceBottomTrack)]);
        // The rows hold positions as 32-bit millimetres: a start position that is not a
        // number or lies beyond them (a damaged recording) counts as none.
        const double start[2] = {double(row.startPosition[0]) * 1000.0,
                                 double(row.startPosition[1]) * 1000.0};
        const double limit = double(std::numeric_limits<int32_t>::max());
        const bool usable = std::isfinite(start[0]) && std::isfinite(start[1]) &&
                            std::fabs(start[0]) <= limit && std::fabs(start[1]) <= limit;
        e.startPosition[0] = usable ? std::llround(start[0]) : 0;
        e.startPosition[1] = usable ? std::llround(start[1]) : 0;
        std::fill_n(e.sums, 4, int64_t{0});
    }
    // Counted before the validity test, so samples without bottom track still weigh in the
    // percentages.
    ++e.samples;
    e.elapsed = SaturatingDifference(sample.sampleTime, e.firstTime);
    std::copy_n(current, 4, e.velocity);
    // The sums and lastTime stay as they were, so the next valid sample bridges the gap with the
    // mean of the velocities on either side of it.
    if (current[0] == kSampleInvalidWide) return;

    if (!e.started) {
        // The first valid sample has no predecessor, so it acts as its own and is taken to have
        // begun one averaging interval earlier. It thus contributes its velocity times that
        // interval instead of nothing.
        e.started = 1;
        std::copy_n(current, 4, e.previousVelocity);
        const int64_t interval = UserSetupOf(sample).avgInterval;
        e.lastTime = SaturatingDifference(e.elapsed, interval * 1000);
    }
    const int64_t dt = SaturatingDifference(e.elapsed, e.lastTime);
    e.lastInterval = dt;
    // Trapezoid rule without the halving. The product is subtracted because the bottom appears to
    // move opposite to the boat: velocities 400 and 600 over a dt of 1000000 change the sum by
    // -1000000000, which is a displacement of -500 below.
    for (int c = 0; c < 4; ++c)
        e.sums[c] = SaturatingDifference(
            e.sums[c], SaturatingProduct(int64_t(e.previousVelocity[c]) + current[c], dt));
    std::copy_n(current, 4, e.previousVelocity);
    e.lastTime = e.elapsed;
    for (int c = 0; c < 3; ++c) {
        // The 2 completes the trapezoid's mean, and the two divisions by 1000 bring the
        // microseconds of dt to seconds.
        e.displacement[c] = int32_t(e.sums[c] / 2 / 1000 / 1000);
        e.latest[c] = e.displacement[c];
        e.maximum[c] = std::max(e.maximum[c], e.displacement[c]);
        e.minimum[c] = std::min(e.minimum[c], e.displacement[c]);
    }
}

void EdgeNavigationStatistics::UpdateEdgePercentGood(int edge, const SampleData& sample) {
    EdgeNavigation& e = edges_[edge != 0 ? 1 : 0];
    const auto bt = LoadBlock<SampleBottomTrackBlock>(sample.adpBtrack);
    const auto sounder = LoadBlock<SampleDepthSounderBlock>(sample.depthSounder);
    if (bt.goodPings != 0) ++e.withBottomTrack;
    if (sounder.goodPings != 0) ++e.withVerticalBeam;
    if (sample.systemStatus[kSystemStatusGoodCells] > 1) ++e.withTwoCells;
    // AccumulateEdgeNavigation has to run first for the same sample, since it raises this count;
    // the percentages then stay between 0 and 100.
    if (e.samples <= 0) return;
    // Integer division cuts the fraction: 2 of 3 samples give 66.
    e.percentGood[0] = e.withBottomTrack * 100 / e.samples;
    e.percentGood[1] = e.withVerticalBeam * 100 / e.samples;
    e.percentGood[2] = e.withTwoCells * 100 / e.samples;
}

void EdgeNavigationStatistics::Update(SampleData& sample) {
    // Step 3 of process 1 matches neither branch, so the start edge's statistics survive the
    // crossing. Steps 0 and 1, or another process, clear both edges.
    if (sample.process == 1 && (sample.step == 2 || sample.step == 4)) {
        const int edge = sample.step == 2 ? 0 : 1;
        AccumulateEdgeNavigation(edge, sample);
        UpdateEdgePercentGood(edge, sample);
    } else if (sample.process != 1 || sample.step == 0 || sample.step == 1) {
        Reset();
    }
    // Both rows are written whatever the step, so samples between the edges carry the latest
    // statistics too.
    for (int edge = 0; edge < 2; ++edge) {
        const SampleEdgeStatisticsRow row = edges_[edge].Row();
        std::memcpy(sample.edgeStatistics[edge], &row, sizeof row);
    }
}

}  // namespace tessaro
