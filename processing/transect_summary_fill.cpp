/*
 * Builds a transect's summary record from its setup block and its last sample. FillTransectSummary
 * has the head written first, copies edges and gauge heights from the setup, then walks the
 * reference slots. A slot's values come from a processed result or, without a processed sample,
 * from the sample's survey rows. Both kinds are first brought into a SummarySlotSource, so
 * FillSummarySlot derives percentages, speeds and width in the same way for either.
 */
#include "processing/transect_summary_fill.h"

#include <cmath>
#include <cstring>

#include "processing/sample_status_blocks.h"
#include "processing/setup_block.h"

namespace tessaro {

namespace {

// The longest prefix of at most max bytes that does not end inside a UTF-8 sequence.
size_t Utf8Prefix(std::string_view text, size_t max) {
    if (text.size() <= max) return text.size();
    // text[n] is the first byte dropped; while it is a continuation byte (10xxxxxx) the cut lies
    // inside a character, so it moves back. With max 31 and a two-byte character at bytes 30 and
    // 31, n goes from 31 to 30 and the whole character is left out. The size check above keeps
    // text[n] within the text.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

SummarySlotSource SummarySlotFromResult(const ConfigurationResult& r) {
    // The values are matched by position, so their order must follow the fields of
    // SummarySlotSource: the five parts, total, area, end track, distance made good.
    return {r.totalLeft, r.totalRight, r.totalTop,         r.totalMeasured,   r.totalBottom,
            r.total,     r.area,       r.endTrackDistance, r.distanceMadeGood};
}

SummarySlotSource SummarySlotFromSurvey(const SampleSurveyRow& row) {
    return {row.leftInCms,  row.rightInCms, row.topInCms,     row.midInCms, row.botInCms,
            row.totalInCms, row.areaInM3,   row.endTrackDist, row.trackDmg};
}

void FillSummarySlot(SummaryReferenceSlot& slot, const SummarySlotSource& s,
                     const SetupBlock& setup, double durationSeconds) {
    slot.leftDischarge = float(s.left);
    slot.rightDischarge = float(s.right);
    slot.topDischarge = float(s.top);
    slot.measuredDischarge = float(s.measured);
    slot.bottomDischarge = float(s.bottom);
    slot.totalDischarge = s.total;
    // Magnitudes keep parts of opposite sign from cancelling. With left 1, right -1, top 2,
    // measured 5 and bottom 1 the sum is 10 and the measured share 50 %; a signed sum of 8 would
    // give 62.5 %.
    const double parts = std::fabs(s.left) + std::fabs(s.right) + std::fabs(s.top) +
                         std::fabs(s.measured) + std::fabs(s.bottom);
    slot.percentMeasured = parts != 0 ? float(std::fabs(s.measured) * 100.0 / parts) : 0.0f;
    slot.area = float(s.area);
    // An area of almost nothing gives speed 0 instead of a huge or infinite quotient. The test
    // takes the magnitude, so a negative area still divides and passes its sign on.
    slot.meanSpeed = std::fabs(s.area) > 0.0001 ? float(s.total / s.area) : 0.0f;
    slot.track = float(s.endTrack);
    slot.distanceMadeGood = float(s.distanceMadeGood);
    slot.boatSpeed = durationSeconds > 0 ? float(s.endTrack / durationSeconds) : 0.0f;
    // The edges lie outside the sailed track and are added to it: 20 m made good with edges of 2 m
    // and 3 m gives a width of 25 m.
    slot.width = float(double(s.distanceMadeGood) + setup.edges[0].distanceToBank +
                       setup.edges[1].distanceToBank);
}

double SummaryDurationSeconds(uint16_t avgInterval, uint32_t sampleNumber) {
    // 120 samples at 1000 ms give 120 s. The sample number becomes a double first, so the product
    // cannot overflow an integer.
    return double(sampleNumber) * 0.001 * avgInterval;
}

void FillSummaryHead(TransectSummaryRecord& summary, std::string_view name, int32_t process,
                     int64_t startTime, const SetupBlock& setup, uint16_t avgInterval,
                     uint32_t sampleNumber) {
    // Both factors are widened before multiplying; a 16-bit interval times a 32-bit count can
    // exceed 32 bits, but stays within 64 even after the step to microseconds.
    const int64_t durationMs = int64_t(avgInterval) * int64_t(sampleNumber);
    // Clearing the whole field first removes the rest of a longer earlier name, and copying at
    // most 31 bytes leaves a terminating zero.
    std::memset(summary.name, 0, sizeof summary.name);
    std::memcpy(summary.name, name.data(), Utf8Prefix(name, sizeof summary.name - 1));
    summary.startTime = startTime;
    summary.durationUs = durationMs * 1000;
    summary.durationMs = int32_t(durationMs);
    summary.sampleCount = int32_t(sampleNumber);
    summary.process = process;
    summary.ratedDischarge = setup.ratedDischarge;
    summary.flags = setup.startEdge == 1 ? kSummaryFlagStartRightBank : 0;
    std::memset(summary.zero, 0, sizeof summary.zero);
    summary.coordinateSystem = setup.coordinateSystem;
    summary.depthReference = setup.depthReference;
}

void FillTransectSummary(TransectSummaryRecord& summary, std::string_view name, int32_t process,
                         int64_t startTime, const uint8_t (&setupBytes)[kUserSetupBlockSize],
                         const SampleData& data, const ProcessedSample* processed) {
    SetupBlock setup;
    std::memcpy(&setup, setupBytes, sizeof setup);
    uint16_t avgInterval = 0;
    std::memcpy(&avgInterval, data.userSetup + kSampleSetupAvgIntervalOffset, sizeof avgInterval);
    FillSummaryHead(summary, name, process, startTime, setup, avgInterval, data.sampleNumber);
    // The edges are copied as raw bytes, so both types must keep the same layout; the assertion
    // covers only their size.
    static_assert(sizeof(SetupEdge) == sizeof(SummaryEdgeSettings));
    std::memcpy(summary.edges, setup.edges, sizeof summary.edges);
    summary.startGaugeHeight = setup.startGaugeHeight;
    summary.endGaugeHeight = setup.endGaugeHeight;
    summary.startGaugeTime = setup.startGaugeHeightObservationTime;
    summary.endGaugeTime = setup.endGaugeHeightObservationTime;

    const double durationSeconds = SummaryDurationSeconds(avgInterval, data.sampleNumber);
    ProcessingConfiguration key;
    std::memcpy(key.setup.data(), setupBytes, kUserSetupBlockSize);
    for (int m = 0; m < kSummarySlotCount; ++m) {
        SummaryReferenceSlot& slot = summary.slots[m];
        if (processed) {
            key.SetKey(setup.coordinateSystem, uint16_t(m), uint16_t(m), setup.depthReference);
            const int index = processed->IndexOfConfig(key);
            // The slot is skipped, not cleared, so a caller who wants zeros for a missing
            // reference must start from an empty record.
            if (index < 0) continue;
            FillSummarySlot(slot, SummarySlotFromResult(*processed->ResultAt(size_t(index))), setup,
                            durationSeconds);
        } else {
            // The rows are stored in another order than the slots.
            const int row = SurveyRowOfReference(m);
            FillSummarySlot(slot,
                            SummarySlotFromSurvey(LoadBlock<SampleSurveyRow>(data.survey[row])),
                            setup, durationSeconds);
        }
    }
}

}  // namespace tessaro
