// Building blocks for the tests of the per-sample velocity processing (earth transforms,
// the navigation processor, the reprocessor): a test instrument matrix whose velocities
// are easy to work out by hand, an earth matrix of heading 90 degrees, and setters that
// edit one packed block of a SampleData through its layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/numeric.h"
#include "processing/sample_blocks.h"
#include "records/sample_data.h"

namespace tessaro {

inline constexpr int32_t kHalf = kFixedOne / 2;
inline constexpr int32_t kQuarter = kFixedOne / 4;
inline constexpr int16_t kBad = kSampleInvalidSigned;

// x = (b0 - b1) / 2, y = (b2 - b3) / 2, z = mean of the four, error = (b0 + b1 - b2 - b3) / 4.
inline constexpr int32_t kInstrument[16] = {kHalf,    -kHalf,   0,         0,         //
                                            0,        0,        kHalf,     -kHalf,    //
                                            kQuarter, kQuarter, kQuarter,  kQuarter,  //
                                            kQuarter, kQuarter, -kQuarter, -kQuarter};
// The earth matrix of heading 90 degrees without tilt: east = y, north = -x.
inline constexpr int32_t kEarthHeading90[16] = {0,          kFixedOne, 0,         0,  //
                                                -kFixedOne, 0,         0,         0,  //
                                                0,          0,         kFixedOne, 0,  //
                                                0,          0,         0,         kFixedOne};

// One packed block of a sample loaded, changed and stored back.
template <typename Block, size_t N, typename F>
void Edit(uint8_t (&bytes)[N], F change) {
    Block block = LoadBlock<Block>(bytes);
    change(block);
    StoreBlock(block, bytes);
}

// The test instrument matrix as transducer type 0 and, when given, the earth matrix.
inline void SetMatrices(SampleData& s, const int32_t* earth) {
    Edit<SampleSystemBlock>(s.system, [&](SampleSystemBlock& b) {
        std::memcpy(b.instrumentMatrix[0], kInstrument, sizeof kInstrument);
        if (earth) std::memcpy(b.earthMatrix, earth, sizeof b.earthMatrix);
    });
}

inline void SetBottomTrack(SampleData& s, int16_t b0, int16_t b1, int16_t b2, int16_t b3,
                           uint8_t goodPings = 4) {
    Edit<SampleBottomTrackBlock>(s.adpBtrack, [&](SampleBottomTrackBlock& bt) {
        bt.goodPings = goodPings;
        bt.vel[0] = b0;
        bt.vel[1] = b1;
        bt.vel[2] = b2;
        bt.vel[3] = b3;
    });
}

inline void SetHeadings(SampleData& s, uint16_t compass, uint16_t gps) {
    Edit<SampleSensorsBlock>(s.adpSensors, [&](SampleSensorsBlock& b) {
        b.heading = compass;
        b.hdtHeading = gps;
    });
}

// One more "GpsNav" entry: a GGA fix and a VTG course (degrees) and speed (m/s).
inline void AddFix(SampleData& s, double lat, double lon, double utc, int32_t quality = 1,
                   float course = 0, float speed = 0, int32_t mode = 'A') {
    SampleGpsNavEntry fix{};
    fix.ggaLatitude = lat;
    fix.ggaLongitude = lon;
    fix.ggaUtcTime = utc;
    fix.ggaQuality = quality;
    fix.vtgTmgTrue = course;
    fix.vtgSogMps = speed;
    fix.vtgMode = mode;
    StoreBlock(fix, s.gpsNav[s.gpsNavCount++]);
}

// A context (navigation or reprocessing) on record i of a run, with the record before it
// as the previous one.
template <typename Context, typename Records>
Context ContextOf(Records& records, size_t i) {
    Context c;
    c.sample = &records[i].data;
    c.processed = &records[i].processed;
    if (i > 0) {
        c.previous = &records[i - 1].data;
        c.previousProcessed = &records[i - 1].processed;
    }
    return c;
}

inline SampleGpsBlock Gps(const SampleData& s) { return LoadBlock<SampleGpsBlock>(s.gps); }

}  // namespace tessaro
