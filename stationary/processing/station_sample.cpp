#include "stationary/processing/station_sample.h"

#include <cstring>

namespace tessaro {

namespace {

// "PcmStats": four voltages, Base-Rssi, Base-State (16-bit words).
constexpr size_t kPcmBaseRssiWord = 4;
constexpr size_t kPcmWords = 6;

}  // namespace

void StationSetup::Reset() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    active = 1;
    velocityCorrectionFactor = 1.0f;
    enableCompass = 1;
    nFitTypeTop = 1;
    nEntireProfileTop = 0;
    nPercentageTop = 20;
    dExponentTop = 1.0f / 6.0f;
    nCellsTop = 1;
    nFitTypeBot = 1;
    nEntireProfileBot = 0;
    nPercentageBot = 20;
    dExponentBot = 1.0f / 6.0f;
    nCellsBot = 1;
    nDiscardType = 1;
    nDiscardCells = 1;
    dDiscardPercent = 10.0f;
}

void StationSampleData::Clear() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    stationSetup.Reset();
    for (size_t i = 0; i < kPcmWords; ++i) {
        const uint16_t marker =
            i == kPcmBaseRssiWord ? uint16_t(kSampleNoneSigned) : kSampleNoneUnsigned;
        std::memcpy(pcmStats + 2 * i, &marker, sizeof marker);
    }
}

void StationProfile::Clear() { *this = StationProfile(); }

}  // namespace tessaro
