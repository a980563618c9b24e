/*
 * Judges a stored sample's raw quality figures against a set of thresholds and writes the outcome
 * back into the sample, as status words, a cell mask and status bytes. A pass starts with
 * BeginPass, then hands its samples in order to Screen, since the range and compass tests compare
 * each sample with figures the previous one left in ProcessingSettings. Within Screen the cell
 * mask is built from amplitude and bottom range first, because the correlation step takes its
 * threshold from the cells still unmasked. StatusAccumulator::Update is independent of that state
 * and carries only its own temperature extremes from sample to sample.
 */
#include "processing/sample_screening.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "processing/sample_blocks.h"

namespace tessaro {

namespace {

// The sample's own cell count is capped at the array size, so the loops over cells stay inside the
// mask and the beam tables whatever count the sample carries.
uint32_t CellCount(const SampleBlockRefs& sample) {
    return std::min<uint32_t>(sample.adpProfile.ncells, kSampleCells);
}

// trunc(good x 100 / pings) for pings > 0.
int64_t PercentGood(uint32_t good, uint32_t pings) { return int64_t(good) * 100 / pings; }

// A range that jumped from the previous one: one of the two ratios in percent lies below
// the threshold. Both ranges must be non-zero.
bool JumpedDown(int64_t previous, int64_t current, int32_t threshold) {
    // With a threshold of 50, a fall from 1000 to 400 gives 40 and counts as a jump. Swapping the
    // arguments tests for a rise: from 400 to 1000 the call with 1000 as previous gives 40 too.
    return current * 100 / previous < threshold;
}

// "VertBeam" from the vertical beam.
uint16_t ScreenVerticalBeam(ProcessingSettings& settings, const SampleBlockRefs& sample) {
    const ScreeningThresholds& t = settings.thresholds;
    // Both early returns leave previousVbRange alone, so the next sample with pings is compared
    // with the last range that was recorded.
    if (t.verticalBeamScreening == 0) return kScreenOff;
    const SampleDepthSounderBlock vb = LoadBlock<SampleDepthSounderBlock>(sample.depthSounder);
    if (vb.npings == 0) return kScreenNoPings;

    // Failures collect from 0, and an empty word is turned into kScreenPassed at the end, because
    // 0 itself means that the test is off. The failure bits start at 0x04 and so never collide
    // with the codes 1 and 2.
    uint16_t word = 0;
    if (PercentGood(vb.goodPings, vb.npings) < t.vbMinPercentGood) word |= kScreenPercentGood;
    if (vb.contrast < t.vbMinContrast) word |= kScreenContrast;
    // The limit is a percentage of the range itself: with 5 percent and a range of 2000, a
    // deviation of 101 fails and 100 passes. The 64-bit product keeps long ranges from
    // overflowing.
    if (int64_t(vb.rangeStd) > int64_t(t.vbMaxRangeSpread) * int64_t(vb.range) / 100)
        word |= kScreenRangeSpread;

    const SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(sample.adpBtrack);
    // Averages only the beams that have a range; a zero would pull the mean down and fail the
    // minimum range wrongly. Ranges 0, 30, 30 and 36 give 96 / 3 = 32.
    if (bt.goodPings != 0) {
        int64_t sum = 0, n = 0;
        for (int i = 0; i < 4; ++i) {
            if (bt.beamRange[i] != 0) {
                sum += bt.beamRange[i];
                ++n;
            }
        }
        if (n > 0 && sum / n < t.minBtRange) word |= kScreenMinBtRange;
    }

    // A zero on either side means there is no range to compare, and the check also keeps
    // JumpedDown from dividing by zero.
    const int64_t previous = settings.previousVbRange;
    const int64_t current = vb.range;
    if (previous != 0 && current != 0 &&
        (JumpedDown(previous, current, t.vbRangeJump) ||
         JumpedDown(current, previous, t.vbRangeJump)))
        word |= kScreenRangeJump;
    // Recorded even when the sample failed, so a lasting change of depth is flagged once, at the
    // step, and not on every sample after it. A zero range switches the jump test off for the next
    // sample.
    settings.previousVbRange = int32_t(vb.range);
    return word == 0 ? kScreenPassed : word;
}

// "BtDepth" and "BtVel" from the bottom track.
void ScreenBottomTrack(ProcessingSettings& settings, const SampleBlockRefs& sample) {
    // Fills both words in one go, since they share the percent-good test; contrast, spread and
    // jumps count only for depth, invalid markers only for velocity.
    const ScreeningThresholds& t = settings.thresholds;
    if (t.bottomTrackScreening == 0) {
        sample.screen.btDepth = sample.screen.btVel = kScreenOff;
        return;
    }
    const SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(sample.adpBtrack);
    // Leaves before the loop, so the previous beam ranges survive a sample without pings.
    if (bt.npings == 0) {
        sample.screen.btDepth = sample.screen.btVel = kScreenNoPings;
        return;
    }

    uint16_t depth = 0, velocity = 0;
    if (PercentGood(bt.goodPings, bt.npings) < t.btMinPercentGood) {
        depth |= kScreenPercentGood;
        velocity |= kScreenPercentGood;
    }
    int invalid = 0;
    for (int i = 0; i < 4; ++i) {
        if (bt.contrast[i] < t.btMinContrast) depth |= kScreenContrast;
        if (int64_t(bt.rangeStd[i]) > int64_t(t.btMaxRangeSpread) * int64_t(bt.beamRange[i]) / 100)
            depth |= kScreenRangeSpread;
        // The range is kept as a signed word; going back through uint32_t restores values above
        // the signed maximum instead of making them negative.
        const int64_t previous = uint32_t(settings.previousBtRange[i]);
        const int64_t current = bt.beamRange[i];
        if (previous != 0 && current != 0) {
            // Unlike the vertical beam, up and down jumps get separate bits here. The swapped call
            // finds the rise, the one below it the fall, which borrows the kScreenMinBtRange bit.
            if (JumpedDown(current, previous, t.btRangeJump)) depth |= kScreenRangeJump;
            if (JumpedDown(previous, current, t.btRangeJump)) depth |= kScreenMinBtRange;
        }
        settings.previousBtRange[i] = int32_t(bt.beamRange[i]);
        if (bt.vel[i] == kSampleInvalidSigned) ++invalid;
        if (bt.beamRange[i] == uint32_t(kSampleInvalidSigned)) ++invalid;
    }
    // A single invalid marker is tolerated; from two on the velocity word fails, sharing the bit
    // of the percent-good test.
    if (invalid > 1) velocity |= kScreenPercentGood;
    sample.screen.btDepth = depth == 0 ? kScreenPassed : depth;
    sample.screen.btVel = velocity == 0 ? kScreenPassed : velocity;
}

// "HPR" from the changes of heading, pitch and roll since the sample before.
uint16_t ScreenCompass(ProcessingSettings& settings, const SampleBlockRefs& sample) {
    const ScreeningThresholds& t = settings.thresholds;
    if (t.compassScreening == 0) return kScreenOff;
    const SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(sample.adpSensors);
    uint16_t word = 0;
    // The first sample has nothing to be compared with and therefore passes; it only supplies the
    // previous angles. A flag is needed because 0 is a real heading. With compass screening off
    // the flag stays set.
    if (settings.firstSample != 0) {
        settings.firstSample = 0;
    } else {
        int32_t heading = std::abs(int32_t(sensors.heading) - settings.previousHeading);
        // Takes the shorter way around the circle, in hundredths of a degree: from 35900 to 100
        // the difference is 35800, which becomes 200, or 2 degrees.
        if (heading > 18000) heading = 36000 - heading;
        if (heading > t.maxHeadingChange) word |= kScreenHeadingChange;
        if (std::abs(int32_t(sensors.pitch) - settings.previousPitch) > t.maxPitchChange)
            word |= kScreenPitchChange;
        if (std::abs(int32_t(sensors.roll) - settings.previousRoll) > t.maxRollChange)
            word |= kScreenRollChange;
    }
    settings.previousHeading = sensors.heading;
    settings.previousPitch = sensors.pitch;
    settings.previousRoll = sensors.roll;
    return word == 0 ? kScreenPassed : word;
}

// The cell mask from the beam amplitudes and the bottom range.
void ScreenCells(const ScreeningThresholds& t, const SampleBlockRefs& sample) {
    // Cleared before the switch is checked, so turning cell screening off also removes the marks
    // of an earlier pass.
    std::memset(sample.velocityMask, 0, sizeof sample.velocityMask);
    if (t.cellScreening == 0) return;
    const uint32_t cells = CellCount(sample);
    for (uint32_t i = 0; i < cells; ++i) {
        for (uint32_t b = 0; b < kSampleBeams; ++b) {
            // One weak beam is enough to mask the whole cell.
            if (sample.amp[b][i] * 0.1 < double(t.minCellSnr)) sample.velocityMask[i] = 1;
        }
    }
    const SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(sample.adpBtrack);
    // Without a bottom range, here or below, the cells can't be tested against the bed, and the
    // amplitude marks stand as they are.
    if (bt.npings == 0) return;
    uint32_t shallowest = 0;
    for (int i = 0; i < 4; ++i) {
        const uint32_t r = bt.beamRange[i];
        // The shallowest beam with a range decides, as it is the first to meet the bed. Zero
        // serves as "none yet" and must not win the comparison.
        if (r != 0 && (shallowest == 0 || r < shallowest)) shallowest = r;
    }
    if (shallowest == 0) return;
    const SampleAdpProfile& p = sample.adpProfile;
    for (uint32_t i = 0; i < cells; ++i) {
        // With transmit length 100, blanking 200 and cells of 500, the first cell ends at 800 and
        // the second at 1300. A shallowest range of 1200 keeps the first and masks the second and
        // all below it.
        const int64_t bottomOfCell =
            int64_t(p.transmitLength) + int64_t(p.blankDistance) + int64_t(i + 1) * p.cellSize;
        if (int64_t(shallowest) < bottomOfCell) sample.velocityMask[i] = 1;
    }
}

// The threshold from the three arrays it reads, for a sample of either layout.
int32_t CorrelationThresholdOf(const SampleAdpProfile& profile,
                               const uint8_t (&velocityMask)[kSampleCells],
                               const uint8_t (&velCorrelation)[kSampleBeams][kSampleCells],
                               const ScreeningThresholds& t) {
    if (t.correlationMethod != 0) return t.minCorrelation;
    const uint32_t cells = std::min<uint32_t>(profile.ncells, kSampleCells);
    double sum = 0, squares = 0;
    uint32_t n = 0;
    for (uint32_t i = 0; i < cells; ++i) {
        if (velocityMask[i] != 0) continue;
        for (uint32_t b = 0; b < kSampleBeams; ++b) {
            const double c = velCorrelation[b][i];
            sum += c;
            squares += c * c;
            ++n;
        }
    }
    // Also covers the case where every cell is masked, so the divisions below never see n = 0.
    if (n < 8) return t.maxCorrelation;
    const double mean = sum / n;
    const double variance = squares / n - mean * mean;
    // Equal values give a variance of zero, or slightly below it through rounding; a deviation of
    // 2 then stands in, which also avoids the root of a negative number.
    const double sd = variance > 0 ? std::sqrt(variance) : 2.0;
    const int32_t k = std::clamp<int32_t>(t.correlationStrength, 0, 10);
    // Strength 10 puts the threshold at the mean, and each step less lowers it by half a
    // deviation. Mean 80, deviation 10 and strength 4 give 80 - 6 x 0.5 x 10 = 50.
    const double raw = std::clamp(mean - (10 - k) * 0.5 * sd, 0.0, 100.0);
    const int32_t threshold = RoundToInt(raw);
    // The maximum wins where the two settings cross.
    return std::min<int32_t>(std::max<int32_t>(threshold, t.minCorrelation), t.maxCorrelation);
}

void ScreenCorrelation(const ScreeningThresholds& t, const SampleBlockRefs& sample) {
    if (t.correlationScreening == 0 || sample.adpProfile.velocityProfileType != 2) return;
    // Computed once before any cell is masked here; taken inside the loop, the threshold would
    // shift as the mask grows.
    const int32_t threshold =
        CorrelationThresholdOf(sample.adpProfile, sample.velocityMask, sample.velCorrelation, t);
    const uint32_t cells = CellCount(sample);
    for (uint32_t i = 0; i < cells; ++i) {
        for (uint32_t b = 0; b < kSampleBeams; ++b) {
            if (int32_t(sample.velCorrelation[b][i]) < threshold) sample.velocityMask[i] = 1;
        }
    }
}

}  // namespace

// ---- The screening pass ------------------------------------------------------------------------

int32_t DefaultMinBtRange(uint32_t frequencyHz) { return frequencyHz == 1000000 ? 40 : 20; }

// With a block given, only its minimum range is set and the settings' own thresholds stay
// untouched. Without one, all thresholds return to their defaults first, dropping the user's
// changes.
void ProcessingSettings::SetDefaults(uint32_t frequencyHz, ScreeningThresholds* block) {
    ScreeningThresholds* target = block;
    if (target == nullptr) {
        thresholds = ScreeningThresholds{};
        target = &thresholds;
    }
    target->minBtRange = DefaultMinBtRange(frequencyHz);
}

// Must run before the first sample of each pass, or that sample would be compared with the last
// one of the pass before. Zero ranges mean "no previous", the compass relies on firstSample, and
// the thresholds are kept.
void ProcessingSettings::BeginPass() {
    previousVbRange = 0;
    std::fill(std::begin(previousBtRange), std::end(previousBtRange), 0);
    previousHeading = previousPitch = previousRoll = 0;
    firstSample = 1;
}

void ProcessingSettings::Screen(SampleData& sample) { Screen(BlocksOf(sample)); }

// The result follows the mask as it stands at the call. After Screen the mask may already include
// cells dropped for low correlation, so the value can differ from the one Screen used.
int32_t CorrelationThreshold(const SampleData& sample, const ScreeningThresholds& t) {
    return CorrelationThresholdOf(sample.adpProfile, sample.velocityMask, sample.velCorrelation, t);
}

void ProcessingSettings::Screen(const SampleBlockRefs& sample) {
    sample.screen.vertBeam = ScreenVerticalBeam(*this, sample);
    ScreenBottomTrack(*this, sample);
    sample.screen.hpr = ScreenCompass(*this, sample);
    ScreenCells(thresholds, sample);
    ScreenCorrelation(thresholds, sample);
}

// ---- The status pass --------------------------------------------------------------------------

uint8_t GgaFixStatus(const SampleGpsBlock& gps) {
    if (gps.ggaValid == 0) return 0;
    switch (gps.ggaFixQuality) {
        case 1: return 2;
        case 2:
        case 9: return 3;
        case 4: return 4;
        default: return 1;
    }
}

namespace {

uint8_t VtgStatus(const SampleGpsBlock& gps) {
    if (gps.vtgValid == 0) return 0;
    switch (gps.vtgActiveModeInd) {
        case 'A': return 2;
        case 'D': return 4;
        case 'E': return 3;
        default: return 1;
    }
}

// A beam noise level (dBm) the instrument can report: 0 (not measured) or -200..-90.
bool NoiseLevelPlausible(int16_t level) { return level == 0 || (level >= -200 && level <= -90); }

}  // namespace

// Works on a copy of the status block loaded from the sample and stores it whole, so fields not
// assigned here keep their values.
void StatusAccumulator::Update(SampleData& sample) {
    const SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(sample.gps);
    const SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(sample.adpBtrack);
    const SampleDepthSounderBlock vb = LoadBlock<SampleDepthSounderBlock>(sample.depthSounder);
    const SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(sample.adpSensors);
    SampleSystemStatusBlock status = LoadBlock<SampleSystemStatusBlock>(sample.systemStatus);

    status.gpsGgaStatus = GgaFixStatus(gps);
    status.gpsVtgStatus = VtgStatus(gps);
    status.wirelessConnectState = uint8_t(sample.status[0]);
    status.batteryVoltage = uint8_t(sample.status[1]);

    if (bt.goodPings == 0) {
        status.btStatus = 1;
    } else {
        int invalid = 0;
        for (int i = 0; i < 4; ++i) invalid += bt.vel[i] == kSampleInvalidSigned ? 1 : 0;
        status.btStatus = invalid <= 1 ? 2 : 3;
    }
    // The vertical beam takes precedence; the bottom track counts as the depth source only when
    // the vertical beam has no good pings.
    status.depthStatus = vb.goodPings != 0 ? 2 : bt.goodPings != 0 ? 3 : 1;

    // Problem bits are added to the OK bit, which stays set: a noise fault alone gives 0x21.
    uint8_t system = kSystemStatusOk;
    if (sensors.heading == kSampleNoneUnsigned || sensors.pitch == kSampleInvalidSigned ||
        sensors.roll == kSampleInvalidSigned)
        system |= kSystemStatusCompass;
    if (sample.status[2] != 0) system |= kSystemStatusFlag;
    for (int i = 0; i < 9; ++i) {
        if (!NoiseLevelPlausible(sensors.beamNoiseLevel[i])) system |= kSystemStatusNoise;
    }
    if (sensors.temperature == kSampleInvalidSigned) {
        system |= kSystemStatusTemperature;
    } else {
        // Only valid temperatures count towards the spread of the pass.
        if (firstSample != 0) {
            firstSample = 0;
            highestTemperature = lowestTemperature = sensors.temperature;
        } else {
            highestTemperature = std::max(highestTemperature, sensors.temperature);
            lowestTemperature = std::min(lowestTemperature, sensors.temperature);
        }
        // The extremes only widen, so once 2150 and 1100 have been seen (1050, over 10 C) every
        // later sample of the pass carries the bit too.
        if (int32_t(highestTemperature) - int32_t(lowestTemperature) > 1000)
            system |= kSystemStatusTemperature;
    }
    status.systemStatus = system;
    StoreBlock(status, sample.systemStatus);

    // Runs after the store, so the step finds the new status bytes in the sample.
    if (edgeStatistics_ != nullptr) edgeStatistics_->Update(sample);
}

}  // namespace tessaro
