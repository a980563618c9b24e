/*
 * Puts a SampleData into its defined empty state and moves its bytes in and out. Init zeroes the
 * blocks that Clear leaves alone and then runs Clear, which zeroes the rest and writes the markers
 * for missing values. The two copy functions treat the record as one raw block, relying on its
 * packed layout.
 */
#include "records/sample_data.h"

#include <cstring>
#include <limits>

namespace tessaro {

namespace {

// Offsets inside the byte blocks (the field layout of records/sample_tables.cpp).
constexpr size_t kCompassMagError = 0;      // float
constexpr size_t kCompassFirstWord = 4;     // then twelve int16 up to the block's end
constexpr size_t kPcmBaseRssi = 8;          // int16; the other five words are unsigned
constexpr size_t kPcmWordCount = 6;

// memcpy is used because the target is a plain byte address with no promised alignment; the value
// lands in host byte order.
void PutInt16(uint8_t* at, int16_t value) { std::memcpy(at, &value, sizeof value); }
void PutUInt16(uint8_t* at, uint16_t value) { std::memcpy(at, &value, sizeof value); }

}  // namespace

void SampleData::Init() {
    std::memset(&screen, 0, sizeof screen);
    std::memset(velocityMask, 0, sizeof velocityMask);
    std::memset(systemStatus, 0, sizeof systemStatus);
    std::memset(systemStatusAlign, 0, sizeof systemStatusAlign);
    // Cleared once here so that no byte of a new sample is left undefined.
    waterDepth = 0;
    std::memset(processedVelocity, 0, sizeof processedVelocity);
    Clear();
}

void SampleData::Clear() {
    process = 0;
    step = 0;
    adpSampleNumber = 0;
    sampleNumber = 0;
    sampleTime = 0;
    actualSampleTime = 0;
    std::memset(status, 0, sizeof status);
    std::memset(system, 0, sizeof system);
    std::memset(survey, 0, sizeof survey);
    std::memset(edgeStatistics, 0, sizeof edgeStatistics);
    std::memset(userSetup, 0, sizeof userSetup);
    std::memset(extrapolationSetup, 0, sizeof extrapolationSetup);
    std::memset(&adpProfile, 0, sizeof adpProfile);
    std::memset(vel, 0, sizeof vel);
    std::memset(velStd, 0, sizeof velStd);
    std::memset(velCorrelation, 0, sizeof velCorrelation);
    std::memset(amp, 0, sizeof amp);
    std::memset(adpBtrack, 0, sizeof adpBtrack);
    std::memset(gps, 0, sizeof gps);
    gpsNavCount = 0;
    std::memset(gpsNav, 0, sizeof gpsNav);
    std::memset(adpSensors, 0, sizeof adpSensors);
    std::memset(depthSounder, 0, sizeof depthSounder);
    std::memset(station, 0, sizeof station);

    // The station block is declared as 32-bit integers, so the float goes in as its bit pattern,
    // 0x3F800000; an assignment would convert it to the integer 1. This must follow the memset of
    // the block.
    const float one = 1.0f;
    std::memcpy(&station[kStationVelCorrectionWord], &one, sizeof one);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(compassExtras + kCompassMagError, &nan, sizeof nan);
    // Runs from byte 4 to byte 26 in steps of 2: (28 - 4) / 2 = 12 words.
    for (size_t at = kCompassFirstWord; at + 2 <= sizeof compassExtras; at += 2) {
        PutInt16(compassExtras + at, kSampleNoneSigned);
    }
    // Word 4 starts at byte 8 and takes the signed marker.
    for (size_t i = 0; i < kPcmWordCount; ++i) {
        if (i * 2 == kPcmBaseRssi) {
            PutInt16(pcmStats + i * 2, kSampleNoneSigned);
        } else {
            PutUInt16(pcmStats + i * 2, kSampleNoneUnsigned);
        }
    }
}

void SampleDataToBytes(const SampleData& sample, uint8_t* out) {
    std::memcpy(out, &sample, kSampleDataSize);
}

bool SampleDataFromBytes(const uint8_t* data, size_t size, SampleData& sample) {
    if (data == nullptr || size != kSampleDataSize) return false;
    std::memcpy(static_cast<void*>(&sample), data, kSampleDataSize);
    return true;
}

}  // namespace tessaro
