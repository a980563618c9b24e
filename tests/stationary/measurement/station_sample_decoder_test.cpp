// The stationary sample layout in the live path's assembler: hand-built sub-sample
// records of one sample, each table case checked against the block it fills.
#include "stationary/measurement/station_sample_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "measurement/sample_assembler.h"
#include "processing/sample_blocks.h"
#include "stationary/processing/station_sample.h"

namespace tessaro {
namespace {

using StationSampleDecoderBytes = std::vector<uint8_t>;

void Put16(StationSampleDecoderBytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(StationSampleDecoderBytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

StationSampleDecoderBytes Pattern(size_t n, uint8_t seed) {
    StationSampleDecoderBytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7);
    return b;
}

struct Table {
    uint16_t code;
    StationSampleDecoderBytes data;
};

// One sample of the given tables (sample number 9) through a stationary assembler; the
// sample taken out, or a cleared one with a failure when none came.
StationSampleData Decode(const std::vector<Table>& tables) {
    DerazUvoradAssembler a(StationSampleLayout());
    StationSampleDecoderBytes start{kMasterSampleId, uint8_t(tables.size())};
    Put32(start, 9);
    start.resize(2 + kSampleStartHeaderSize, 0);
    a.AddRecord(kSampleRecordStart, start.data(), uint32_t(start.size()));
    for (const Table& t : tables) {
        StationSampleDecoderBytes sub;
        Put16(sub, t.code);
        Put16(sub, kMasterSampleId);
        Put32(sub, 9);
        Put16(sub, 0);
        sub.insert(sub.end(), t.data.begin(), t.data.end());
        a.AddRecord(kSampleRecordSubSample, sub.data(), uint32_t(sub.size()));
    }
    const StationSampleDecoderBytes end{kMasterSampleId, uint8_t(tables.size())};
    a.AddRecord(kSampleRecordEnd, end.data(), uint32_t(end.size()));
    StationSampleData s;
    s.Clear();
    EXPECT_TRUE(a.TakeSampleAs(s)) << "no sample came out";
    EXPECT_TRUE(a.Errors().Empty());
    return s;
}

StationSampleData Fresh() {
    StationSampleData s;
    s.Clear();
    return s;
}

const uint8_t* Raw(const StationSampleData& s) { return reinterpret_cast<const uint8_t*>(&s); }

// The bytes of the sample after its header and outside [offset, offset + size) are
// those of a fresh one.
bool RestUntouched(const StationSampleData& s, size_t offset, size_t size) {
    const StationSampleData fresh = Fresh();
    constexpr size_t kHeader = offsetof(StationSampleData, system);
    if (offset < kHeader) offset = kHeader;
    return std::memcmp(Raw(s) + kHeader, Raw(fresh) + kHeader, offset - kHeader) == 0 &&
           std::memcmp(Raw(s) + offset + size, Raw(fresh) + offset + size,
                       sizeof s - offset - size) == 0;
}

// An "AdpProfile" record with the cell count n.
Table Profile(uint8_t n) {
    StationSampleDecoderBytes p(28, 0);
    p[offsetof(SampleAdpProfile, ncells)] = n;
    return {135, p};
}

}  // namespace

TEST(StationSampleDecoder, EachTableFillsAtMostItsBlockAndAShorterOneOnlyItsHead) {
    struct Case {
        const char* legend;
        uint16_t code;
        size_t length;
        size_t offset;  // of the block
        size_t copied;  // bytes that take the record's bytes
    };
    using S = StationSampleData;
    const Case cases[] = {
        {"System of 400 bytes fills 304", 131, 400, offsetof(S, system), 304},
        {"Summary of 4", 132, 4, offsetof(S, waterDepth), 4},
        {"Survey of 720", 133, 720, offsetof(S, survey), 720},
        {"UserSetup of 228 copies 204", 134, 228, offsetof(S, userSetup), 204},
        {"UserSetup of 20 copies its head", 134, 20, offsetof(S, userSetup), 20},
        {"AdpBtrack of 64", 136, 64, offsetof(S, adpBtrack), 64},
        {"AdpSensors of 60 fills 52", 137, 60, offsetof(S, adpSensors), 52},
        {"StationSetup of 200 fills 128", 138, 200, offsetof(S, stationSetup), 128},
        {"StationSetup of 0 leaves the block", 138, 0, offsetof(S, stationSetup), 0},
        {"DepthSounder of 16", 139, 16, offsetof(S, depthSounder), 16},
        {"StationMeasurement of 40 fills 32", 142, 40, offsetof(S, stationMeasurement), 32},
        {"StationMeasurement of 0 leaves the block", 142, 0, offsetof(S, stationMeasurement), 0},
        {"SystemStatus of 9", 143, 9, offsetof(S, systemStatus), 9},
        {"EdgeStatistics of 88", 144, 88, offsetof(S, edgeStatistics), 88},
        {"Screen of 8", 147, 8, offsetof(S, screen), 8},
        {"ExtrapolationSetup of 36", 149, 36, offsetof(S, extrapolationSetup), 36},
        {"ProfileScreen of 128", 150, 128, offsetof(S, velocityMask), 128},
        {"MovingResult of 2000 fills 1784", 161, 2000, offsetof(S, movingResult), 1784},
        {"MovingResult of 0 leaves the block", 161, 0, offsetof(S, movingResult), 0},
        {"CompassExtras of 28", 162, 28, offsetof(S, compassExtras), 28},
        {"PcmStats of 12", 163, 12, offsetof(S, pcmStats), 12},
        {"BathDs02 (159) is ignored", 159, 20, 0, 0},
        {"an unknown code is ignored", 170, 20, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const StationSampleDecoderBytes data = Pattern(c.length, uint8_t(c.code));
        const StationSampleData s = Decode({{c.code, data}});
        if (c.copied) {
            EXPECT_EQ(std::memcmp(Raw(s) + c.offset, data.data(), c.copied), 0);
        }
        EXPECT_TRUE(RestUntouched(s, c.offset, c.copied));
    }
}

TEST(StationSampleDecoder, TheGpsRecordTakesItsIntegerFixTimesWhereTheRealsAreZero) {
    struct Case {
        const char* legend;
        double realStart, realEnd;
        int32_t intStart, intEnd;
        double wantStart, wantEnd;
    };
    const Case cases[] = {
        {"both reals zero take the integers", 0, 0, 41000, 41005, 41000, 41005},
        {"a real already set stays", 123.5, 0, 41000, 41005, 123.5, 41005},
        {"a zero integer leaves the real zero", 0, 0, 0, 41005, 0, 41005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        StationSampleDecoderBytes gps(212, 0);
        std::memcpy(&gps[188], &c.realStart, 8);
        std::memcpy(&gps[196], &c.realEnd, 8);
        std::memcpy(&gps[132], &c.intStart, 4);
        std::memcpy(&gps[160], &c.intEnd, 4);
        const StationSampleData s = Decode({{141, gps}});
        const SampleGpsBlock g = LoadBlock<SampleGpsBlock>(s.gps);
        // Copied out of the packed block before comparing.
        const double start = g.dUtcStart, end = g.dUtcEnd;
        const int32_t intStart = g.utcStart;
        EXPECT_EQ(start, c.wantStart);
        EXPECT_EQ(end, c.wantEnd);
        EXPECT_EQ(intStart, c.intStart);
    }
}

TEST(StationSampleDecoder, GpsNavKeepsWholeBlocksUpToFifty) {
    struct Case {
        size_t length;
        uint16_t count;
    };
    const Case cases[] = {{130, 2}, {63, 0}, {64, 1}, {4000, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const StationSampleDecoderBytes data = Pattern(c.length, 3);
        const StationSampleData s = Decode({{148, data}});
        EXPECT_EQ(s.gpsNavCount, c.count);
        EXPECT_EQ(std::memcmp(&s.gpsNav[0][0], data.data(), size_t(c.count) * 64), 0);
        // The spare beside the 16-bit count and the blocks past the kept ones stay zero.
        EXPECT_TRUE(
            RestUntouched(s, offsetof(StationSampleData, gpsNavCount), 4 + size_t(c.count) * 64));
        EXPECT_EQ(s.gpsNavSpare[0] | s.gpsNavSpare[1], 0);
    }
    // A record of length 0 leaves a count that came earlier in the sample.
    StationSampleDecoderBytes two = Pattern(128, 1);
    const StationSampleData s = Decode({{148, two}, {148, {}}});
    EXPECT_EQ(s.gpsNavCount, 2);
}

TEST(StationSampleDecoder, AveragedCellsFillEveryBeamUpTo128Cells) {
    // 150 cells of 48 bytes: cell i, beam j has velocity i + j / 10, deviation and
    // correlation bytes and amplitude from i and j.
    constexpr uint8_t kCells = 150;
    StationSampleDecoderBytes rows;
    for (int i = 0; i < kCells; ++i) {
        StationSampleDecoderBytes row(48, 0);
        for (int j = 0; j < 4; ++j) {
            const double v = i + j / 10.0;
            std::memcpy(&row[8 * j], &v, 8);
            row[32 + j] = uint8_t(i + j);
            row[36 + j] = uint8_t(200 - i);
            const int16_t amp = int16_t(-i - 10 * j);
            std::memcpy(&row[40 + 2 * j], &amp, 2);
        }
        rows.insert(rows.end(), row.begin(), row.end());
    }
    const StationSampleData s = Decode({Profile(kCells), {160, rows}});
    for (int i = 0; i < 128; ++i) {
        for (int j = 0; j < 4; ++j) {
            ASSERT_EQ(s.avgVel[j][i], i + j / 10.0) << "cell " << i << " beam " << j;
            ASSERT_EQ(s.avgVelStd[j][i], uint8_t(i + j));
            ASSERT_EQ(s.avgVelCorrelation[j][i], uint8_t(200 - i));
            ASSERT_EQ(s.avgAmp[j][i], int16_t(-i - 10 * j));
        }
    }
}

TEST(StationSampleDecoder, ACellTableShorterThanTheCellCountReadsZerosForTheRowsItLacks) {
    // Cell count 4, raw rows for 2.5 cells; the fresh sample's planes are set beforehand
    // by an earlier full table in the same sample.
    StationSampleDecoderBytes full(4 * 24, 0x11), part(60, 0x22);
    const StationSampleData s = Decode({Profile(4), {146, full}, {146, part}});
    EXPECT_EQ(s.velStd[0][0], 0x22);
    EXPECT_EQ(s.velStd[0][1], 0x22);
    // Of the third row bytes 0 to 11 came (velocities and deviations), the rest did not.
    EXPECT_EQ(uint16_t(s.vel[1][2]), 0x2222);
    EXPECT_EQ(s.velStd[3][2], 0x22);
    EXPECT_EQ(s.velCorrelation[0][2], 0);
    EXPECT_EQ(s.amp[0][2], 0);
    EXPECT_EQ(s.amp[3][3], 0);
    EXPECT_EQ(s.velCorrelation[2][3], 0);
    // Without a cell count nothing is spread.
    const StationSampleData none =
        Decode({{146, full}, {160, StationSampleDecoderBytes(48, 0x33)}});
    EXPECT_TRUE(RestUntouched(none, 0, 0));
}

}  // namespace tessaro
