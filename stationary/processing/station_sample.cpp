/*
 * Sets the defaults of a station sample and moves a profile's reference-dependent values into and
 * out of its per-configuration blocks. KeepBlock stores the profile's current fields under a
 * configuration key, and SelectBlock copies a stored block back and marks it active, so a field
 * added to one must be added to the other. The index lookups choose the block and answer -1 for no
 * match, which SelectBlock rejects. Clearing a sample runs StationSetup::Reset, so a cleared
 * sample carries setup defaults rather than zeros.
 */
#include "stationary/processing/station_sample.h"

#include <algorithm>
#include <cstring>

namespace tessaro {

namespace {

// "PcmStats": four voltages, Base-Rssi, Base-State (16-bit words).
constexpr size_t kPcmBaseRssiWord = 4;
// Six 16-bit words fill the 12 bytes of pcmStats exactly; a larger count would make
// StationSampleData::Clear write past the block.
constexpr size_t kPcmWords = 6;

}  // namespace

void StationSetup::Reset() {
    // Comes first because it would wipe the defaults set below. It zeroes the spare bytes too, so
    // no leftover memory reaches the file.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    active = 1;
    velocityCorrectionFactor = 1.0f;
    enableCompass = 1;
    nFitTypeTop = 1;
    // Code 0 fits over all cells, so the percentage and the cell count below lie idle until this
    // selector becomes 2 or 1.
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
    // Must follow the memset, which would otherwise zero these defaults again.
    stationSetup.Reset();
    for (size_t i = 0; i < kPcmWords; ++i) {
        const uint16_t marker =
            i == kPcmBaseRssiWord ? uint16_t(kSampleNoneSigned) : kSampleNoneUnsigned;
        // pcmStats is a byte array, so each word is copied as bytes: word 4 lands in bytes 8 and
        // 9.
        std::memcpy(pcmStats + 2 * i, &marker, sizeof marker);
    }
}

// Assigning a fresh profile also empties the block list and restores the non-zero defaults, such
// as active and the track's gpsRecordIndex at -1.
void StationProfile::Clear() { *this = StationProfile(); }

int StationProfile::IndexOfConfig(const ProcessingConfiguration& config) const {
    for (size_t i = 0; i < configurations.size(); ++i) {
        if (configurations[i].configuration.SameKey(config)) return int(i);
    }
    return -1;
}

int StationProfile::IndexOfReferences(const ProcessingConfiguration& config) const {
    // The exact key is searched through the whole list first, so an earlier block that shares just
    // the references cannot win over it.
    const int exact = IndexOfConfig(config);
    if (exact >= 0) return exact;
    for (size_t i = 0; i < configurations.size(); ++i) {
        const ProcessingConfiguration& c = configurations[i].configuration;
        if (c.ReferenceSlot() == config.ReferenceSlot() &&
            c.TrackReference() == config.TrackReference() &&
            c.DepthReference() == config.DepthReference())
            return int(i);
    }
    return -1;
}

int StationProfile::KeepBlock(const ProcessingConfiguration& config, uint32_t beams,
                              uint32_t cells, const StationMeasurement& measurement) {
    int index = IndexOfConfig(config);
    if (index < 0) {
        // Growing the list may move the blocks, so a pointer taken from Active() before this call
        // can dangle; indices stay valid.
        configurations.emplace_back();
        index = int(configurations.size()) - 1;
    }
    StationConfigurationBlock& b = configurations[size_t(index)];
    const size_t n = std::min<size_t>(cells, kSampleCells);
    const size_t rows = std::min<size_t>(beams, kSampleBeams);
    b.configuration = config;
    b.beamCount = int32_t(rows);
    b.cellCount = int32_t(n);
    b.cellMask.assign(cellMask, cellMask + n);
    // Rows are packed at the kept cell count, not at kSampleCells: with 30 cells, beam 2 starts at
    // element 60. A later pass with fewer cells shrinks the block.
    b.cellVelocity.resize(rows * n);
    for (size_t j = 0; j < rows; ++j)
        std::copy_n(cellVelocity[j], n, b.cellVelocity.begin() + ptrdiff_t(j * n));
    b.normalVelocity.assign(normalVelocity, normalVelocity + n);
    b.cellDischarge.assign(cellDischarge, cellDischarge + n);
    b.firstGoodCell = firstGoodCell;
    b.lastGoodCell = lastGoodCell;
    b.validCellCount = validCellCount;
    b.topHeight = topHeight;
    b.middleHeight = middleHeight;
    b.bottomHeight = bottomHeight;
    b.waterSpeed = waterSpeed;
    std::copy_n(meanVelocity, 2, b.meanVelocity);
    std::copy_n(topVelocity, 2, b.topVelocity);
    std::copy_n(middleVelocity, 2, b.middleVelocity);
    std::copy_n(bottomVelocity, 2, b.bottomVelocity);
    b.track = track;
    b.stationResult = stationResult;
    b.sectionResult = sectionResult;
    b.percentRatedDischarge = percentRatedDischarge;
    b.boatWaterSpeedRatio = boatWaterSpeedRatio;
    b.measurement = measurement;
    return index;
}

bool StationProfile::SelectBlock(int index, StationMeasurement* measurement) {
    if (index < 0 || size_t(index) >= configurations.size()) return false;
    const StationConfigurationBlock& b = configurations[size_t(index)];
    // The row stride must be the count the block was kept with. Profile cells from n on are not
    // written and keep their earlier values.
    const size_t n = size_t(b.cellCount);
    std::copy(b.cellMask.begin(), b.cellMask.end(), cellMask);
    for (size_t j = 0; j < size_t(b.beamCount); ++j)
        std::copy_n(b.cellVelocity.begin() + ptrdiff_t(j * n), n, cellVelocity[j]);
    std::copy(b.normalVelocity.begin(), b.normalVelocity.end(), normalVelocity);
    std::copy(b.cellDischarge.begin(), b.cellDischarge.end(), cellDischarge);
    firstGoodCell = b.firstGoodCell;
    lastGoodCell = b.lastGoodCell;
    validCellCount = b.validCellCount;
    topHeight = b.topHeight;
    middleHeight = b.middleHeight;
    bottomHeight = b.bottomHeight;
    waterSpeed = b.waterSpeed;
    std::copy_n(b.meanVelocity, 2, meanVelocity);
    std::copy_n(b.topVelocity, 2, topVelocity);
    std::copy_n(b.middleVelocity, 2, middleVelocity);
    std::copy_n(b.bottomVelocity, 2, bottomVelocity);
    track = b.track;
    stationResult = b.stationResult;
    sectionResult = b.sectionResult;
    percentRatedDischarge = b.percentRatedDischarge;
    boatWaterSpeedRatio = b.boatWaterSpeedRatio;
    if (measurement) *measurement = b.measurement;
    active = index;
    return true;
}

}  // namespace tessaro
