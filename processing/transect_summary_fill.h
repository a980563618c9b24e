// Condenses one transect into its 440-byte summary record, the form in which the
// transect list keeps every transect: times and durations, name, sample count, the
// setup's rated discharge, start bank, edges and gauge heights, and for each of the
// five velocity references the discharge parts, percent measured, track, width, area,
// mean and boat speed of the transect's last sample.
//
// Pure computation on the caller's objects, any thread that owns them. Nothing fails:
// a reference without results keeps the values its slot held.
#pragma once

#include <cstdint>
#include <string_view>

#include "processing/sample_record.h"
#include "processing/sample_status_blocks.h"
#include "processing/setup_block.h"
#include "processing/transect_summary.h"

namespace tessaro {

// The byte offsets the summary reads in a sample's "UserSetup" block.
inline constexpr size_t kSampleSetupAvgIntervalOffset = 0;  // 16-bit, ms

// The parts of a summary both programs fill alike, for the stationary form to share:
// the head (name of at most 31 bytes, start time, durations AvgInterval x SampleNumber,
// sample count, process, rated discharge, start-bank flag, coordinate system, depth
// reference) and one reference slot from its values.
struct SummarySlotSource {
    double left = 0, right = 0, top = 0, measured = 0, bottom = 0, total = 0;
    double area = 0, endTrack = 0, distanceMadeGood = 0;
};
SummarySlotSource SummarySlotFromResult(const ConfigurationResult& r);
SummarySlotSource SummarySlotFromSurvey(const SampleSurveyRow& row);
// percentMeasured: |measured| x 100 / the sum of the parts' magnitudes (0 for none).
void FillSummarySlot(SummaryReferenceSlot& slot, const SummarySlotSource& s,
                     const SetupBlock& setup, double durationSeconds);
double SummaryDurationSeconds(uint16_t avgInterval, uint32_t sampleNumber);
void FillSummaryHead(TransectSummaryRecord& summary, std::string_view name, int32_t process,
                     int64_t startTime, const SetupBlock& setup, uint16_t avgInterval,
                     uint32_t sampleNumber);

// Fills summary from the transect's last sample. name: at most 31 bytes are kept (cut
// before a UTF-8 sequence that would not fit); process: the value stored as the
// transect's process; startTime: µs since 2000-01-01; setup: the transect's 164-byte
// setup block (rated discharge, start bank, coordinate system, depth reference,
// edges, gauge heights); data: the last sample (AvgInterval, SampleNumber, and the
// "Survey" rows when there is no processed sample); processed: the last sample's
// results, or null. With results, reference slot m takes the result whose key is the
// setup's with track reference and reference slot both m. The use word is left alone.
void FillTransectSummary(TransectSummaryRecord& summary, std::string_view name, int32_t process,
                         int64_t startTime, const uint8_t (&setup)[kUserSetupBlockSize],
                         const SampleData& data, const ProcessedSample* processed);

}  // namespace tessaro
