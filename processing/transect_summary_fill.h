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
#include "processing/transect_summary.h"

namespace tessaro {

// The byte offsets the summary reads in a sample's "UserSetup" block.
inline constexpr size_t kSampleSetupAvgIntervalOffset = 0;  // 16-bit, ms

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
