// Sample records: the cleared markers of a new sample, what Clear keeps, the byte image
// of SampleData at the positions the sample assembler fills, result lookup by key and
// deep copies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "processing/sample_record.h"

namespace tessaro {
namespace {

// Checks the sample record types by writing known values and reading them back, through members,
// raw bytes or lookups. The three helpers copy a number out of a byte block with memcpy, because
// the blocks are plain byte arrays and a cast pointer could break alignment and aliasing rules.
// The first tests cover the SampleData inside a SampleRecord: its cleared state, its partial reset
// and its fixed byte layout. The later ones follow the results and velocity planes of a
// ProcessedSample through lookup, reset and copying, then the SampleList that holds whole records.
// Each test builds its own objects, so none depends on the order of the run.
int16_t I16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint16_t U16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
float F32(const void* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

TEST(SampleRecord, ANewRecordIsClearedToItsNoneMarkers) {
    SampleRecord record;
    EXPECT_EQ(record.use, 1);
    const SampleData& s = record.data;
    // A NaN compares unequal even to itself, so isnan is the only usable check here. The float
    // takes bytes 0 to 3, and the loop below covers the other twelve 16-bit words of the 28-byte
    // block.
    EXPECT_TRUE(std::isnan(F32(s.compassExtras)));
    for (size_t at = 4; at < 28; at += 2) EXPECT_EQ(I16(s.compassExtras + at), 32639) << at;
    // Offset 8 is left out because that word is signed and carries the signed marker 32639 instead
    // of 0xFFFF.
    for (size_t at : {0, 2, 4, 6, 10}) EXPECT_EQ(U16(s.pcmStats + at), 0xFFFF) << at;
    EXPECT_EQ(I16(s.pcmStats + 8), 32639);  // Base-Rssi
    EXPECT_EQ(F32(&s.station[8]), 1.0f);      // Vel Correction
    EXPECT_EQ(s.sampleNumber, 0u);
    EXPECT_EQ(s.waterDepth, 0);
    EXPECT_EQ(record.processed.ResultCount(), 0u);
    EXPECT_EQ(record.processed.Current(), nullptr);
}

TEST(SampleRecord, ClearKeepsDepthScreenMaskStatusAndProcessedVelocity) {
    SampleData s;
    s.Init();
    s.sampleNumber = 77;
    s.vel[2][5] = 1234;
    s.gpsNavCount = 3;
    s.waterDepth = 45678;
    s.screen.btVel = 5;
    s.velocityMask[100] = 1;
    s.systemStatus[6] = 0x08;
    s.processedVelocity[1][2] = -99;
    // Overwrites the NaN that Init left, so finding NaN after Clear proves that Clear writes the
    // marker again and does not merely leave the block alone.
    std::memset(s.compassExtras, 0, sizeof s.compassExtras);
    s.Clear();
    EXPECT_EQ(s.sampleNumber, 0u);
    EXPECT_EQ(s.vel[2][5], 0);
    EXPECT_EQ(s.gpsNavCount, 0u);
    EXPECT_TRUE(std::isnan(F32(s.compassExtras)));
    EXPECT_EQ(s.waterDepth, 45678);
    EXPECT_EQ(s.screen.btVel, 5);
    EXPECT_EQ(s.velocityMask[100], 1);
    EXPECT_EQ(s.systemStatus[6], 0x08);
    EXPECT_EQ(s.processedVelocity[1][2], -99);
}

// Each block is filled through its member with a byte of its own; the byte image must
// show that byte over exactly the position and length at which the sample assembler
// copies the block's table (and the header fields at 0, 2, 4, 8, 12, 20, 28).
TEST(SampleDataBytes, EveryBlockSitsAtItsTablePositionAndTheImageRoundTrips) {
    SampleData s;
    // Zeroes the alignment bytes as well as the members. The image check at 1309 and the
    // whole-object memcmp at the end both read those bytes, so they need a known value.
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    struct Block {
        const char* name;
        void* member;
        size_t position;
        size_t size;
        uint8_t fill;
    };
    // With the 48 header bytes, these ranges cover the structure without overlap, up to 8312 +
    // 2048 = 10360. The only gap is 1309 to 1311: SystemStatus ends at 1300 + 9 = 1309 and
    // UserSetup starts at 1312. A block that is resized or moved shifts the positions after it.
    const std::vector<Block> blocks = {
        {"System 131", s.system, 48, 304, 0x31},
        {"Summary 132", &s.waterDepth, 352, 4, 0x32},
        {"Survey 133", s.survey, 356, 720, 0x33},
        {"UserSetup 134", s.userSetup, 1312, 228, 0x34},
        {"AdpProfile 135", &s.adpProfile, 1576, 28, 0x35},
        {"AdpBtrack 136", s.adpBtrack, 4676, 64, 0x36},
        {"AdpSensors 137", s.adpSensors, 8156, 52, 0x37},
        {"station 138", s.station, 8224, 48, 0x38},
        {"DepthSounder 139", s.depthSounder, 8208, 16, 0x39},
        {"Gps 141", s.gps, 4740, 212, 0x41},
        {"SystemStatus 143", s.systemStatus, 1300, 9, 0x43},
        {"EdgeStatistics 144", s.edgeStatistics, 1076, 88, 0x44},
        {"AdpCells 146 Vel", s.vel, 1604, 1024, 0x46},
        {"AdpCells 146 VelStd", s.velStd, 2628, 512, 0x47},
        {"AdpCells 146 VelCorrelation", s.velCorrelation, 3140, 512, 0x48},
        {"AdpCells 146 Amp", s.amp, 3652, 1024, 0x49},
        {"Screen 147", &s.screen, 1164, 8, 0x4A},
        {"GpsNav 148 count", &s.gpsNavCount, 4952, 4, 0x4B},
        {"GpsNav 148 entries", s.gpsNav, 4956, 50 * 64, 0x4C},
        {"ExtrapolationSetup 149", s.extrapolationSetup, 1540, 36, 0x4D},
        {"ProfileScreen 150", s.velocityMask, 1172, 128, 0x50},
        {"CompassExtras 162", s.compassExtras, 8272, 28, 0x62},
        {"PcmStats 163", s.pcmStats, 8300, 12, 0x63},
        {"processed velocity", s.processedVelocity, 8312, 2048, 0x70},
    };
    // This sets gpsNavCount to 0x4B4B4B4B, far above the 50 entries. The conversion therefore has
    // to copy the entry array as a whole and cannot use the count as a loop limit.
    for (const Block& b : blocks) std::memset(b.member, b.fill, b.size);
    // The header values are chosen so that their bytes show the order in the image: 0x0201 must
    // appear as 01 02, lowest byte first. The expected bytes therefore hold for a little-endian
    // layout.
    s.process = 0x0201;
    s.step = 0x0403;
    s.adpSampleNumber = 0x08070605;
    s.sampleNumber = 0x0C0B0A09;
    s.sampleTime = 0x1413121110100F0DLL;
    s.actualSampleTime = 0x1C1B1A1918171615LL;
    for (int i = 0; i < 20; ++i) s.status[i] = char(0xA0 + i);

    // One byte more than the image needs, preset to 0xEE, so a write past the end shows up as a
    // changed last byte.
    std::vector<uint8_t> image(kSampleDataSize + 1, 0xEE);
    SampleDataToBytes(s, image.data());
    EXPECT_EQ(image[kSampleDataSize], 0xEE);  // exactly 10360 bytes written

    for (const Block& b : blocks) {
        for (size_t i = 0; i < b.size; ++i) {
            // ASSERT ends the test at the first wrong byte; a shifted block would otherwise report
            // a failure for nearly every byte of its range.
            ASSERT_EQ(image[b.position + i], b.fill) << b.name << " byte " << i;
        }
    }
    const uint8_t header[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
    EXPECT_EQ(std::memcmp(image.data(), header, sizeof header), 0);
    EXPECT_EQ(image[12], 0x0D);
    EXPECT_EQ(image[19], 0x14);
    EXPECT_EQ(image[20], 0x15);
    EXPECT_EQ(image[27], 0x1C);
    EXPECT_EQ(image[28], 0xA0);
    EXPECT_EQ(image[47], 0xA0 + 19);
    EXPECT_EQ(image[1309], 0);  // the three alignment bytes after SystemStatus
    EXPECT_EQ(image[1311], 0);

    SampleData back{};
    ASSERT_TRUE(SampleDataFromBytes(image.data(), kSampleDataSize, back));
    // Compares bits, not values, so float fields need no special handling whatever pattern the
    // fill bytes give them.
    EXPECT_EQ(std::memcmp(&back, &s, kSampleDataSize), 0);

    // Any other length is refused and leaves the sample as it was.
    SampleData untouched;
    untouched.Init();
    EXPECT_FALSE(SampleDataFromBytes(image.data(), kSampleDataSize - 1, untouched));
    EXPECT_FALSE(SampleDataFromBytes(image.data(), kSampleDataSize + 1, untouched));
    EXPECT_FALSE(SampleDataFromBytes(nullptr, kSampleDataSize, untouched));
    // Init left a NaN here, whereas the image holds 0x62 in all four bytes, which is an ordinary
    // number. A refused call that had already copied this block would fail the check.
    EXPECT_TRUE(std::isnan(F32(untouched.compassExtras)));
}

TEST(ProcessedSample, ResultsAreFoundByAllFourKeyWords) {
    ProcessedSample processed;
    ProcessingConfiguration base;
    base.SetKey(2, 1, 1, 0);
    base.setup[0] = 9;  // not part of the key
    EXPECT_EQ(processed.IndexOfConfig(base), -1);
    EXPECT_EQ(processed.FindOrAddResult(base), 0);

    ProcessingConfiguration same = base;
    same.setup[0] = 1;
    // The key matches, so the existing entry 0 is returned and its stored configuration is not
    // replaced: setup[0] stays 9 although the caller passed 1.
    EXPECT_EQ(processed.FindOrAddResult(same), 0);
    EXPECT_EQ(processed.ResultCount(), 1u);
    EXPECT_EQ(processed.FindResult(same)->configuration.setup[0], 9);

    const size_t offsets[] = {ProcessingConfiguration::kCoordinateSystemOffset,
                              ProcessingConfiguration::kReferenceSlotOffset,
                              ProcessingConfiguration::kTrackReferenceOffset,
                              ProcessingConfiguration::kDepthReferenceOffset};
    // Changes one key word at a time, so a comparison that skipped any of the four would wrongly
    // find the base entry.
    for (size_t offset : offsets) {
        ProcessingConfiguration other = base;
        other.SetWord(offset, uint16_t(other.Word(offset) + 1));
        EXPECT_EQ(processed.IndexOfConfig(other), -1) << offset;
        EXPECT_EQ(processed.FindResult(other), nullptr) << offset;
    }

    ProcessingConfiguration gga;
    gga.SetKey(2, 2, 2, 0);
    ConfigurationResult* selected = processed.SelectResult(gga);
    // Index 1 also shows that the failed lookups above added nothing: only the base entry came
    // before this one.
    EXPECT_EQ(processed.CurrentIndex(), 1);
    EXPECT_EQ(processed.Current(), selected);
    EXPECT_EQ(selected->total, 0.0);
    EXPECT_EQ(selected->configuration.TrackReference(), 2);
}

// A slot holds a plane once written; an empty slot reads zeros, copies are deep.
TEST(ProcessedSample, VelocityPlanesAreMadeWhenWrittenAndCopiedDeep) {
    ProcessedSample processed;
    // Reads through a const reference use the const access of the slots, which has to return zeros
    // without creating a plane.
    const ProcessedSample& reader = processed;
    EXPECT_EQ(reader.velocity[1][3][127], 0);
    EXPECT_FALSE(processed.velocity.Holds(1)) << "a read makes no plane";
    processed.velocity[1][3][127] = -7;
    EXPECT_TRUE(processed.velocity.Holds(1));
    EXPECT_FALSE(processed.velocity.Holds(2));
    ProcessedSample copy = processed;
    copy.velocity[1][3][127] = 5;
    EXPECT_EQ(processed.velocity[1][3][127], -7);
    EXPECT_FALSE(copy.velocity.Holds(0));
    // Release empties the slots of this object only. The copy made earlier still holds its own
    // plane and keeps the 5 written to it.
    processed.velocity.Release();
    EXPECT_FALSE(processed.velocity.Holds(1));
    EXPECT_EQ(reader.velocity[1][3][127], 0);
    EXPECT_EQ(copy.velocity[1][3][127], 5);
}

TEST(ProcessedSample, ResetDropsResultsAndZeroesTheArrays) {
    ProcessedSample processed;
    ProcessingConfiguration c;
    processed.SelectResult(c)->total = 5.0;
    processed.velocity[2][1][7] = 32767;
    processed.cellCount = 30;
    processed.Reset();
    EXPECT_EQ(processed.ResultCount(), 0u);
    EXPECT_EQ(processed.Current(), nullptr);
    EXPECT_EQ(processed.velocity[2][1][7], 0);
    EXPECT_EQ(processed.cellCount, 0);
    // The same key gets index 0 again, and its total is 0.0 instead of 5.0, so the entry is a new
    // one and not a leftover.
    EXPECT_EQ(processed.FindOrAddResult(c), 0);
    EXPECT_EQ(processed.ResultAt(0)->total, 0.0);
}

TEST(SampleRecord, ACopyOwnsItsResults) {
    SampleRecord original;
    ProcessingConfiguration c;
    c.SetKey(1, 1, 1, 1);
    original.processed.SelectResult(c)->total = 12.5;
    // Differs from the value 1 of a new record, so the check on the copy cannot pass through
    // default construction.
    original.use = 0;
    original.data.sampleNumber = 4;

    SampleRecord copy = original;
    EXPECT_EQ(copy.use, 0);
    EXPECT_EQ(copy.data.sampleNumber, 4u);
    ASSERT_NE(copy.processed.Current(), nullptr);
    // The selection must be carried over but lead to the copy's own result. Sharing the original's
    // pointer would leave the copy tied to results that the original can drop.
    EXPECT_NE(copy.processed.Current(), original.processed.Current());
    EXPECT_EQ(copy.processed.Current()->total, 12.5);

    copy.processed.Reset();
    ASSERT_EQ(original.processed.ResultCount(), 1u);
    EXPECT_EQ(original.processed.Current()->total, 12.5);
}

TEST(SampleList, AppendsCopiesHandsOutByIndexAndRemovesRanges) {
    SampleList list;
    EXPECT_FALSE(list.RemoveRange(0, 1));
    EXPECT_EQ(list.Last(), nullptr);
    SampleRecord r;
    for (uint32_t n = 1; n <= 6; ++n) {
        r.data.sampleNumber = n;
        list.Add(r);
    }
    r.data.sampleNumber = 99;  // the list holds copies
    // Kept to compare addresses after the next append; callers may hold such a pointer while
    // records are added.
    const SampleRecord* first = list.At(0);
    EXPECT_EQ(first->data.sampleNumber, 1u);
    EXPECT_EQ(list.At(-1), nullptr);
    EXPECT_EQ(list.At(6), nullptr);
    list.Add(r);
    EXPECT_EQ(list.At(0), first);  // appending keeps records where they are

    EXPECT_FALSE(list.RemoveRange(-1, 2));
    EXPECT_FALSE(list.RemoveRange(1, 0));
    // The list holds 1, 2, 3, 4, 5, 6, 99 before this call and 1, 4, 5, 6, 99 after it.
    EXPECT_TRUE(list.RemoveRange(1, 2));  // removes 2 and 3
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.At(1)->data.sampleNumber, 4u);
    // Starts at the record numbered 6 and drops it together with 99, leaving 1, 4, 5. A range that
    // runs past the end is shortened, while a negative start or a zero second argument is refused.
    EXPECT_TRUE(list.RemoveRange(3, 100));  // clipped to the end
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Last()->data.sampleNumber, 5u);
    // A cursor that pointed into the list would be stale once the list is empty, so RemoveAll must
    // set it back to -1.
    list.cursor = 2;
    list.RemoveAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.cursor, -1);
}

}  // namespace
}  // namespace tessaro
