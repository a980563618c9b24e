/*
 * Builds a transect's summary record from its last sample, its setup block and, when there are
 * any, the processed results. The general fields are copied or derived first; then each velocity
 * reference gets its slot, from the matching configuration result or, without processed data, from
 * the sample's "Survey" row. Both sources pass through SlotSource, so FillSlot derives
 * percentages, speeds and width in one place. The use word is not written, which lets callers keep
 * their selection across refreshes.
 */
#include "measurement/transect_summary_fill.h"

#include <cmath>
#include <cstring>

#include "measurement/setup_model.h"

namespace tessaro {

namespace {

// Field offsets of a "Survey" row (144 bytes, one per velocity reference).
constexpr size_t kSurveyArea = 0;
constexpr size_t kSurveyTop = 4;
constexpr size_t kSurveyMiddle = 8;
constexpr size_t kSurveyBottom = 12;
constexpr size_t kSurveyTotal = 16;
constexpr size_t kSurveyLeft = 20;
constexpr size_t kSurveyRight = 24;
constexpr size_t kSurveyEndTrack = 84;
constexpr size_t kSurveyDistanceMadeGood = 88;

float SurveyFloat(const uint8_t* row, size_t offset) {
    float value = 0;
    std::memcpy(&value, row + offset, sizeof value);
    return value;
}

// The values one reference slot is made from, from a result or a "Survey" row.
struct SlotSource {
    double left = 0, right = 0, top = 0, measured = 0, bottom = 0, total = 0;
    double area = 0, endTrack = 0, distanceMadeGood = 0;
};

SlotSource FromResult(const ConfigurationResult& r) {
    // Matched to SlotSource by position alone: all members are doubles, so a swapped pair would
    // compile unnoticed. FromSurvey relies on the same order.
    return {r.totalLeft, r.totalRight, r.totalTop, r.totalMeasured, r.totalBottom, r.total,
            r.area, r.endTrackDistance, r.distanceMadeGood};
}

SlotSource FromSurvey(const uint8_t* row) {
    return {SurveyFloat(row, kSurveyLeft),    SurveyFloat(row, kSurveyRight),
            SurveyFloat(row, kSurveyTop),     SurveyFloat(row, kSurveyMiddle),
            SurveyFloat(row, kSurveyBottom),  SurveyFloat(row, kSurveyTotal),
            SurveyFloat(row, kSurveyArea),    SurveyFloat(row, kSurveyEndTrack),
            SurveyFloat(row, kSurveyDistanceMadeGood)};
}

void FillSlot(SummaryReferenceSlot& slot, const SlotSource& s, const SetupBlock& setup,
              double durationSeconds) {
    slot.leftDischarge = float(s.left);
    slot.rightDischarge = float(s.right);
    slot.topDischarge = float(s.top);
    slot.measuredDischarge = float(s.measured);
    slot.bottomDischarge = float(s.bottom);
    slot.totalDischarge = s.total;
    // Magnitudes are summed so that flows of opposite sign do not cancel. Left -1, right 1, top
    // 10, measured 80 and bottom 8 give 100, thus 80 percent measured.
    const double parts = std::fabs(s.left) + std::fabs(s.right) + std::fabs(s.top) +
                         std::fabs(s.measured) + std::fabs(s.bottom);
    slot.percentMeasured = parts != 0 ? float(std::fabs(s.measured) * 100.0 / parts) : 0.0f;
    slot.area = float(s.area);
    // An area close to zero gives speed 0 instead of a huge quotient. A total of 120 over an area
    // of 80 gives 1.5, and a negative total gives a negative speed.
    slot.meanSpeed = std::fabs(s.area) > 0.0001 ? float(s.total / s.area) : 0.0f;
    slot.track = float(s.endTrack);
    slot.distanceMadeGood = float(s.distanceMadeGood);
    slot.boatSpeed = durationSeconds > 0 ? float(s.endTrack / durationSeconds) : 0.0f;
    // The distance made good runs between the ends of the track, so both bank distances are added:
    // 95 + 3 + 2 gives 100.
    slot.width = float(double(s.distanceMadeGood) + setup.edges[0].distanceToBank +
                       setup.edges[1].distanceToBank);
}

// The longest prefix of at most max bytes that does not end inside a UTF-8 sequence.
size_t Utf8Prefix(std::string_view text, size_t max) {
    // This return is also what makes reading text[max] below valid.
    if (text.size() <= max) return text.size();
    // Steps back while the first byte left out is a continuation byte. With bytes 61 C3 A9 and max
    // 2, A9 moves n to 1, where C3 starts a character, so only the first byte is kept.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

void FillTransectSummary(TransectSummaryRecord& summary, std::string_view name, int32_t process,
                         int64_t startTime, const uint8_t (&setupBytes)[kUserSetupBlockSize],
                         const SampleData& data, const ProcessedSample* processed) {
    SetupBlock setup;
    std::memcpy(&setup, setupBytes, sizeof setup);
    uint16_t avgInterval = 0;
    // The interval comes from the setup stored with the sample, not from the setup block passed
    // in.
    std::memcpy(&avgInterval, data.userSetup + kSampleSetupAvgIntervalOffset, sizeof avgInterval);
    // Milliseconds in 64 bits: 1000 ms times 3600 samples is 3,600,000 ms, and the 3,600,000,000
    // microseconds made from it below would not fit 32 bits.
    const int64_t durationMs = int64_t(avgInterval) * int64_t(data.sampleNumber);

    // Clearing first removes the rest of a longer earlier name, and copying at most one byte less
    // than the field keeps a terminating zero.
    std::memset(summary.name, 0, sizeof summary.name);
    std::memcpy(summary.name, name.data(), Utf8Prefix(name, sizeof summary.name - 1));
    summary.startTime = startTime;
    summary.durationUs = durationMs * 1000;
    summary.durationMs = int32_t(durationMs);
    summary.sampleCount = int32_t(data.sampleNumber);
    summary.process = process;
    summary.ratedDischarge = setup.ratedDischarge;
    summary.flags = setup.startEdge == 1 ? kSummaryFlagStartRightBank : 0;
    std::memset(summary.zero, 0, sizeof summary.zero);
    summary.coordinateSystem = setup.coordinateSystem;
    summary.depthReference = setup.depthReference;
    // Compares the sizes only; the two types must also agree field by field for the raw copy to be
    // right.
    static_assert(sizeof(SetupEdge) == sizeof(SummaryEdgeSettings));
    std::memcpy(summary.edges, setup.edges, sizeof summary.edges);
    summary.startGaugeHeight = setup.startGaugeHeight;
    summary.endGaugeHeight = setup.endGaugeHeight;
    summary.startGaugeTime = setup.startGaugeHeightObservationTime;
    summary.endGaugeTime = setup.endGaugeHeightObservationTime;

    const double durationSeconds = double(data.sampleNumber) * 0.001 * avgInterval;
    ProcessingConfiguration key;
    std::memcpy(key.setup.data(), setupBytes, kUserSetupBlockSize);
    for (int m = 0; m < kSummarySlotCount; ++m) {
        SummaryReferenceSlot& slot = summary.slots[m];
        if (processed) {
            // The loop index serves as both track reference and reference slot, while coordinate
            // system and depth reference stay those of the setup.
            key.SetKey(setup.coordinateSystem, uint16_t(m), uint16_t(m), setup.depthReference);
            const int index = processed->IndexOfConfig(key);
            // A reference without a result for this key is skipped, and its slot keeps what the
            // record held before the call.
            if (index < 0) continue;
            FillSlot(slot, FromResult(*processed->ResultAt(size_t(index))), setup, durationSeconds);
        } else {
            FillSlot(slot, FromSurvey(data.survey[m]), setup, durationSeconds);
        }
    }
}

}  // namespace tessaro
