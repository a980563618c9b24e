/*
 * Checks the quality words and cell masks that ProcessingSettings::Screen writes into a sample,
 * the correlation threshold behind one of those masks, and the status bytes that
 * StatusAccumulator::Update fills in. The tests start from GoodSample, which passes, and spoil one
 * thing at a time, so a changed word points to one rule. Both classes remember earlier samples:
 * screening compares a sample with the one before, and the status pass keeps the temperature
 * range. A test therefore uses a new object or BeginPass where it wants no history, and one object
 * for two samples where it wants a comparison.
 */
#include "processing/sample_screening.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "processing/sample_blocks.h"
#include "tests/processing/sample_fixtures.h"

namespace tessaro {
namespace {

// A sample that passes every test: 10 of 10 pings in both beams, ranges of 5 m, good
// contrast, no spread, a quiet compass, 10 cells of 0.5 m with strong amplitudes.
SampleData GoodSample() {
    SampleData s;
    s.Init();
    Edit<SampleDepthSounderBlock>(s.depthSounder, [](SampleDepthSounderBlock& vb) {
        vb.npings = 10;
        vb.goodPings = 10;
        vb.range = 5000;
        vb.rangeStd = 10;
        vb.contrast = 0;
    });
    Edit<SampleBottomTrackBlock>(s.adpBtrack, [](SampleBottomTrackBlock& bt) {
        bt.npings = 10;
        bt.goodPings = 10;
        for (int i = 0; i < 4; ++i) {
            bt.beamRange[i] = 5000;
            bt.rangeStd[i] = 10;
            bt.contrast[i] = 0;
            bt.vel[i] = 100;
        }
    });
    s.adpProfile.ncells = 10;
    // Lengths are in millimetres. Blanking distance and transmit length add up to the 300 mm at
    // which the first cell begins.
    s.adpProfile.cellSize = 500;
    s.adpProfile.blankDistance = 200;
    s.adpProfile.transmitLength = 100;
    for (auto& beam : s.amp)
        for (auto& a : beam) a = 200;  // 20 dB
    return s;
}

uint16_t VertBeamOf(std::function<void(SampleDepthSounderBlock&)> change) {
    SampleData s = GoodSample();
    Edit<SampleDepthSounderBlock>(s.depthSounder, change);
    // New settings have no previous sample, so the test for range jumps cannot add a bit to the
    // word.
    ProcessingSettings settings;
    settings.Screen(s);
    return s.screen.vertBeam;
}

TEST(SampleScreening, VerticalBeamWords) {
    struct Case {
        const char* what;
        std::function<void(SampleDepthSounderBlock&)> change;
        // A pass is 1. A failure drops that bit and sets its own, so a low percentage reads 0x04
        // and not 0x05.
        uint16_t expected;
    };
    const Case cases[] = {
        {"passes", [](SampleDepthSounderBlock&) {}, 1},
        {"no pings: 2 and no other bit",
         [](SampleDepthSounderBlock& vb) {
             // Without pings there is no percentage to work out, so this is settled before the
             // other tests. The very low contrast below would otherwise add 0x08.
             vb.npings = 0;
             vb.contrast = -99;
         },
         2},
        {"49 percent good",
         [](SampleDepthSounderBlock& vb) {
             vb.npings = 100;
             vb.goodPings = 49;
         },
         0x04},
        {"50 percent good",
         [](SampleDepthSounderBlock& vb) {
             vb.npings = 100;
             vb.goodPings = 50;
         },
         1},
        {"low contrast", [](SampleDepthSounderBlock& vb) { vb.contrast = -51; }, 0x08},
        {"spread above half the range", [](SampleDepthSounderBlock& vb) { vb.rangeStd = 2501; },
         0x10},
        {"spread of half the range", [](SampleDepthSounderBlock& vb) { vb.rangeStd = 2500; }, 1},
        {"bits add up",
         [](SampleDepthSounderBlock& vb) {
             // Both tests fail and both are reported: 0x08 + 0x10 = 0x18. One failure does not
             // stop the tests after it.
             vb.contrast = -60;
             vb.rangeStd = 9999;
         },
         0x18},
    };
    for (const Case& c : cases) EXPECT_EQ(VertBeamOf(c.change), c.expected) << c.what;
}

// A jump is judged by the smaller range as a percentage of the larger, so it works in both
// directions: 4000 against 10000 is 40 and fails, 6000 against 10000 is 60 and passes. A previous
// range of 0 gives nothing to compare with.
TEST(SampleScreening, RangeJumpsAgainstThePreviousSample) {
    struct Case {
        uint32_t first, second;
        uint16_t expected;
    };
    const Case cases[] = {{10000, 4000, 0x41}, {10000, 6000, 1}, {4000, 10000, 0x41}, {0, 4000, 1}};
    for (const Case& c : cases) {
        ProcessingSettings settings;
        SampleData a = GoodSample(), b = GoodSample();
        Edit<SampleDepthSounderBlock>(a.depthSounder, [&](auto& vb) { vb.range = c.first; });
        Edit<SampleDepthSounderBlock>(b.depthSounder, [&](auto& vb) { vb.range = c.second; });
        // The first call leaves its range behind in the settings for the second, so the order of
        // the two calls is the direction of the jump.
        settings.Screen(a);
        settings.Screen(b);
        // The mask limits the check to the jump bit; the other bits in the expected column have no
        // effect.
        EXPECT_EQ(b.screen.vertBeam & 0x40, c.expected & 0x40) << c.first << " to " << c.second;
    }
}

TEST(SampleScreening, BottomTrackWords) {
    // Short bottom ranges fail the vertical beam's minimum range test (0x20).
    {
        SampleData s = GoodSample();
        Edit<SampleBottomTrackBlock>(s.adpBtrack, [](auto& bt) {
            // The vertical beam's own block is left as it was, with a range of 5 m, so the 0x20
            // comes from the bottom track ranges alone.
            for (auto& r : bt.beamRange) r = 15;
            bt.beamRange[3] = 0;  // not counted in the mean
        });
        ProcessingSettings settings;
        settings.Screen(s);
        EXPECT_EQ(s.screen.vertBeam, 0x20);
    }
    // One beam's range jumps up, another's down: 0x40 and 0x20 in BtDepth.
    {
        ProcessingSettings settings;
        SampleData a = GoodSample(), b = GoodSample();
        // This sample supplies the previous ranges of 5000 for all four beams.
        settings.Screen(a);
        Edit<SampleBottomTrackBlock>(b.adpBtrack, [](auto& bt) {
            bt.beamRange[0] = 2000;   // 100 x 2000 / 5000 = 40: down
            bt.beamRange[1] = 12000;  // 100 x 5000 / 12000 = 41: up
        });
        settings.Screen(b);
        // The two directions have bits of their own, so two beams can set both: 0x20 + 0x40 =
        // 0x60. The velocities are unchanged, and their word still passes.
        EXPECT_EQ(b.screen.btDepth, 0x60);
        EXPECT_EQ(b.screen.btVel, 1);
    }
    // Two invalid values among velocities and ranges fail BtVel; one does not.
    {
        ProcessingSettings settings;
        SampleData s = GoodSample();
        Edit<SampleBottomTrackBlock>(s.adpBtrack,
                                     [](auto& bt) { bt.vel[2] = kSampleInvalidSigned; });
        settings.Screen(s);
        EXPECT_EQ(s.screen.btVel, 1);
        // Beam 2 is still invalid from the step above, so this makes two.
        Edit<SampleBottomTrackBlock>(s.adpBtrack,
                                     [](auto& bt) { bt.vel[0] = kSampleInvalidSigned; });
        // The same sample is screened again. Starting a new pass makes it the first one, with no
        // comparison against its earlier self.
        settings.BeginPass();
        settings.Screen(s);
        EXPECT_EQ(s.screen.btVel, 0x04);
    }
    // No pings, low percent good, and the switch off.
    {
        ProcessingSettings settings;
        SampleData s = GoodSample();
        Edit<SampleBottomTrackBlock>(s.adpBtrack, [](auto& bt) { bt.npings = 0; });
        settings.Screen(s);
        EXPECT_EQ(s.screen.btDepth, 2);
        EXPECT_EQ(s.screen.btVel, 2);
        Edit<SampleBottomTrackBlock>(s.adpBtrack, [](auto& bt) {
            bt.npings = 10;
            // 4 good pings of 10 are 40 percent, below the 50 percent limit, and this one count
            // fails both the depth and the velocity word.
            bt.goodPings = 4;
        });
        settings.BeginPass();
        settings.Screen(s);
        EXPECT_EQ(s.screen.btDepth, 4);
        EXPECT_EQ(s.screen.btVel, 4);
        // With a switch off the word is 0, which differs from the 1 of a sample that was tested
        // and passed. The failing values from above are still in the sample.
        settings.thresholds.bottomTrackScreening = 0;
        settings.thresholds.verticalBeamScreening = 0;
        settings.Screen(s);
        EXPECT_EQ(s.screen.btDepth, 0);
        EXPECT_EQ(s.screen.vertBeam, 0);
    }
}

// Angles are in hundredths of a degree. Heading differences are taken the short way round, so
// 359.5 to 0.5 degrees is a change of 1 degree and not of 359. Pitch and roll count by size
// whatever their sign, so -501 fails just as 501 does.
TEST(SampleScreening, HeadingPitchAndRollChanges) {
    struct Case {
        const char* what;
        uint16_t h0, h1;
        int16_t p1, r1;
        uint16_t expected;
    };
    const Case cases[] = {
        {"35950 to 50 is a change of 100", 35950, 50, 0, 0, 1},
        {"a turn of 10.01 degrees", 1000, 2001, 0, 0, 0x04},
        {"pitch and roll jumps", 1000, 1000, 501, -501, 0x18},
    };
    for (const Case& c : cases) {
        ProcessingSettings settings;
        SampleData a = GoodSample(), b = GoodSample();
        Edit<SampleSensorsBlock>(a.adpSensors, [&](auto& x) {
            x.heading = c.h0;
            x.pitch = 0;
            x.roll = 0;
        });
        Edit<SampleSensorsBlock>(b.adpSensors, [&](auto& x) {
            x.heading = c.h1;
            x.pitch = c.p1;
            x.roll = c.r1;
        });
        settings.Screen(a);
        EXPECT_EQ(a.screen.hpr, 1) << "the first sample only clears the first-sample flag";
        settings.Screen(b);
        EXPECT_EQ(b.screen.hpr, c.expected) << c.what;
    }
}

TEST(SampleScreening, CellMaskFromAmplitudeAndBottomRange) {
    SampleData s = GoodSample();
    // One weak beam is enough to mask the cell for all beams.
    s.amp[2][3] = 9;  // 0.9 dB in one beam
    // The shallowest beam reaches 2.5 m: cell i ends at 300 + (i + 1) x 500 mm.
    Edit<SampleBottomTrackBlock>(s.adpBtrack, [](auto& bt) { bt.beamRange[1] = 2500; });
    s.velocityMask[0] = 1;  // cleared first
    ProcessingSettings settings;
    settings.Screen(s);
    // Cell 2 ends at 1800 mm and stays. Cell 3 ends at 2300 mm, short of the bottom, and is masked
    // for its weak beam. Cell 4 ends at 2800 mm, past 2500, and so do all cells after it.
    const uint8_t expected[10] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(std::memcmp(s.velocityMask, expected, 10), 0);

    settings.thresholds.cellScreening = 0;
    settings.Screen(s);
    // Switching the test off also clears the old mask, over the whole array and not just the ten
    // cells in use.
    for (uint8_t m : s.velocityMask) EXPECT_EQ(m, 0);
}

// The threshold is the mean correlation of the unmasked cells less (10 - strength) x 0.5 standard
// deviations, held between the minimum and maximum settings. The steps build on each other, as the
// sample and the settings carry over from one to the next.
TEST(SampleScreening, CorrelationThreshold) {
    ScreeningThresholds t;
    t.correlationScreening = 1;
    SampleData s = GoodSample();
    s.adpProfile.velocityProfileType = 2;
    for (auto& beam : s.velCorrelation)
        for (auto& c : beam) c = 60;
    // Every cell masked but one: four values, fewer than eight, give the maximum setting.
    for (int i = 0; i < 10; ++i) s.velocityMask[i] = 1;
    s.velocityMask[4] = 0;
    t.maxCorrelation = 100;
    EXPECT_EQ(CorrelationThreshold(s, t), 100);

    // Two cells, eight values all alike: sd 2 (no variance), strength 5:
    // 60 - 5 x 0.5 x 2 = 55.
    s.velocityMask[5] = 0;
    // The spread is taken as 2 when all values are alike; without that the threshold would equal
    // the mean, and the strength would have no effect.
    EXPECT_EQ(CorrelationThreshold(s, t), 55);
    t.maxCorrelation = 40;
    EXPECT_EQ(CorrelationThreshold(s, t), 40) << "held to the maximum setting";
    t.maxCorrelation = 100;
    t.correlationStrength = 12;  // clamped to 10: the mean itself
    EXPECT_EQ(CorrelationThreshold(s, t), 60);
    // Values 50 and 70 (mean 60, sd 10), strength 8: 60 - 2 x 0.5 x 10 = 50.
    t.correlationStrength = 8;
    // Four values lie 10 below the mean and four 10 above. Dividing the squares by all eight gives
    // exactly 10; dividing by seven would give 10.7 and a threshold of about 49.
    for (int b = 0; b < 4; ++b) {
        s.velCorrelation[b][4] = 50;
        s.velCorrelation[b][5] = 70;
    }
    EXPECT_EQ(CorrelationThreshold(s, t), 50);
    t.minCorrelation = 52;
    EXPECT_EQ(CorrelationThreshold(s, t), 52) << "held to the minimum setting";
    t.correlationMethod = 1;
    EXPECT_EQ(CorrelationThreshold(s, t), 52) << "the fixed method takes the minimum";
}

TEST(SampleScreening, CorrelationMaskAppliesToProfilesOfType2Only) {
    SampleData s = GoodSample();
    for (auto& beam : s.velCorrelation)
        for (auto& c : beam) c = 60;
    // One low value among the 60s. With mean and spread taken over the profile, the threshold
    // comes out near 47, so 30 fails and 60 passes.
    s.velCorrelation[1][6] = 30;
    ProcessingSettings settings;
    settings.thresholds.correlationScreening = 1;
    settings.Screen(s);
    EXPECT_EQ(s.velocityMask[6], 0) << "profile type 0";
    s.adpProfile.velocityProfileType = 2;
    settings.Screen(s);
    // One beam below the threshold masks the whole cell, while its neighbour stays open.
    EXPECT_EQ(s.velocityMask[6], 1);
    EXPECT_EQ(s.velocityMask[5], 0);
}

// ---- Status pass ----

SampleSystemStatusBlock StatusOf(SampleData& s, StatusAccumulator& status) {
    // Update writes into the sample itself and may keep state for later samples, so the
    // accumulator comes in by reference and the caller decides how long it lives.
    status.Update(s);
    return LoadBlock<SampleSystemStatusBlock>(s.systemStatus);
}

TEST(SampleStatus, GpsBottomTrackAndDepthBytes) {
    StatusAccumulator status;
    SampleData s = GoodSample();
    // Set before the update to show that the status pass leaves this byte alone when it fills in
    // the others.
    s.systemStatus[7] = 9;  // GoodCells stays
    s.status[0] = 'a';
    s.status[1] = 120;
    SampleSystemStatusBlock b = StatusOf(s, status);
    EXPECT_EQ(b.gpsGgaStatus, 0);
    EXPECT_EQ(b.gpsVtgStatus, 0);
    EXPECT_EQ(b.btStatus, 2);
    EXPECT_EQ(b.depthStatus, 2);
    EXPECT_EQ(b.wirelessConnectState, 'a');
    EXPECT_EQ(b.batteryVoltage, 120);
    EXPECT_EQ(b.goodCells, 9);

    // Each row pairs a GGA quality with an unrelated VTG mode, since the two bytes are worked out
    // separately.
    struct Gps {
        int32_t quality;
        int32_t mode;
        uint8_t gga, vtg;
    };
    for (const Gps& g : {Gps{1, 'A', 2, 2}, Gps{2, 'D', 3, 4}, Gps{9, 'E', 3, 3}, Gps{4, 'N', 4, 1},
                         Gps{0, 0, 1, 1}}) {
        Edit<SampleGpsBlock>(s.gps, [&](auto& x) {
            // With the valid flags set, a quality or mode of 0 gives status 1. The 0 seen above
            // means that there was no GPS data at all.
            x.ggaValid = 1;
            x.vtgValid = 1;
            x.ggaFixQuality = g.quality;
            x.vtgActiveModeInd = g.mode;
        });
        b = StatusOf(s, status);
        EXPECT_EQ(b.gpsGgaStatus, g.gga) << g.quality;
        EXPECT_EQ(b.gpsVtgStatus, g.vtg) << g.mode;
    }

    Edit<SampleBottomTrackBlock>(s.adpBtrack,
                                 [](auto& bt) { bt.vel[0] = bt.vel[1] = kSampleInvalidSigned; });
    // A vertical beam without good pings gives 3 for as long as bottom track pings are there.
    Edit<SampleDepthSounderBlock>(s.depthSounder, [](auto& vb) { vb.goodPings = 0; });
    b = StatusOf(s, status);
    EXPECT_EQ(b.btStatus, 3);
    EXPECT_EQ(b.depthStatus, 3);
    // Now neither the bottom track nor the vertical beam has a good ping, so the depth status
    // falls from 3 to 1 although its own block has not changed.
    Edit<SampleBottomTrackBlock>(s.adpBtrack, [](auto& bt) { bt.goodPings = 0; });
    b = StatusOf(s, status);
    EXPECT_EQ(b.btStatus, 1);
    EXPECT_EQ(b.depthStatus, 1);
}

TEST(SampleStatus, SystemStatusBits) {
    struct Case {
        const char* what;
        std::function<void(SampleData&, SampleSensorsBlock&)> change;
        // Bit 1 stays set here and faults are added to it, unlike the screening words, where a
        // failure replaces the 1: a noise fault reads 0x21 and a missing heading 3.
        uint8_t expected;
    };
    const Case cases[] = {
        {"all well", [](SampleData&, SampleSensorsBlock&) {}, 1},
        {"noise -95 dBm", [](SampleData&, SampleSensorsBlock& x) { x.beamNoiseLevel[8] = -95; }, 1},
        {"noise -85 dBm", [](SampleData&, SampleSensorsBlock& x) { x.beamNoiseLevel[0] = -85; },
         0x21},
        {"noise -201 dBm", [](SampleData&, SampleSensorsBlock& x) { x.beamNoiseLevel[4] = -201; },
         0x21},
        {"no heading", [](SampleData&, SampleSensorsBlock& x) { x.heading = 0xFFFF; }, 3},
        {"no roll", [](SampleData&, SampleSensorsBlock& x) { x.roll = kSampleInvalidSigned; }, 3},
        {"status byte 2", [](SampleData& s, SampleSensorsBlock&) { s.status[2] = 1; }, 0x09},
        {"no temperature",
         [](SampleData&, SampleSensorsBlock& x) { x.temperature = kSampleInvalidSigned; }, 0x05},
    };
    for (const Case& c : cases) {
        SampleData s = GoodSample();
        SampleSensorsBlock x = LoadBlock<SampleSensorsBlock>(s.adpSensors);
        c.change(s, x);
        // The changed block is written back over the sample's sensor bytes, so a case has to
        // change sensor values in the block and not in the sample.
        StoreBlock(x, s.adpSensors);
        // A new accumulator for each case keeps the temperature range of one from touching the
        // next.
        StatusAccumulator status;
        EXPECT_EQ(StatusOf(s, status).systemStatus, c.expected) << c.what;
    }
}

TEST(SampleStatus, TemperatureSpreadOfThePass) {
    StatusAccumulator status;
    const int16_t temperatures[] = {1500, 2000, 2500, 2501, 2000};
    // The spread is the highest less the lowest temperature so far: 2500 - 1500 = 1000 passes and
    // 2501 - 1500 = 1001 does not. The last sample is ordinary but is still flagged, because the
    // range of the pass does not shrink again.
    const uint8_t expected[] = {1, 1, 1, 0x05, 0x05};
    for (size_t i = 0; i < std::size(temperatures); ++i) {
        SampleData s = GoodSample();
        Edit<SampleSensorsBlock>(s.adpSensors, [&](auto& x) { x.temperature = temperatures[i]; });
        EXPECT_EQ(StatusOf(s, status).systemStatus, expected[i]) << i;
    }
    // A missing temperature does not widen the spread of a new pass.
    StatusAccumulator next;
    SampleData s = GoodSample();
    Edit<SampleSensorsBlock>(s.adpSensors, [](auto& x) { x.temperature = kSampleInvalidSigned; });
    // The missing value flags its own sample. Had it entered the range as a number, the next
    // sample at 2000 would be flagged as well.
    EXPECT_EQ(StatusOf(s, next).systemStatus, 0x05);
    Edit<SampleSensorsBlock>(s.adpSensors, [](auto& x) { x.temperature = 2000; });
    EXPECT_EQ(StatusOf(s, next).systemStatus, 1);
}

TEST(SampleStatus, EdgeStatisticsStepRunsForEverySample) {
    struct Counter : EdgeStatisticsStep {
        std::vector<uint32_t> seen;
        void Update(SampleData& sample) override { seen.push_back(sample.sampleNumber); }
    } counter;
    // The accumulator is given a pointer to the counter, which is declared first and so outlives
    // it.
    StatusAccumulator status(&counter);
    for (uint32_t n = 1; n <= 3; ++n) {
        SampleData s = GoodSample();
        s.sampleNumber = n;
        status.Update(s);
    }
    // Comparing the numbers, not just their count, shows one call per sample in the order of the
    // updates.
    EXPECT_EQ(counter.seen, (std::vector<uint32_t>{1, 2, 3}));
}

}  // namespace
}  // namespace tessaro
