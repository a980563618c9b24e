// The sample assembler on hand-built type-118 records, the compact sample decoder on
// hand-built block buffers, and the plausibility test of assembled samples.
#include "measurement/sample_assembler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/time_base.h"
#include "processing/sample_blocks.h"

namespace tessaro {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low byte first, so the layout doesn't depend on the host's byte order: 0x0102 goes
// in as 02 01. Put32 below keeps the same order.
void Put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A sample start: master id, count, the 48-byte header of the sample number n.
Bytes Start(uint8_t count, uint32_t n = 7, uint8_t master = kMasterSampleId) {
    Bytes b{master, count};
    Put32(b, n);
    const int64_t t = CalendarToTime(2026, 3, 7, 10, 0, 0);
    // The shift runs on the unsigned form of the time, so the bytes are well defined whatever its
    // sign.
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(uint64_t(t) >> (8 * i)));
    // The second time lies 250 after the first, which lets a test tell the two fields apart by
    // their difference.
    for (int i = 0; i < 8; ++i) b.push_back(uint8_t(uint64_t(t + 250) >> (8 * i)));
    // Shifted by 1000 from the sample number, so that mixing up the two fields shows: number 7
    // gives 1007 here.
    Put32(b, 1000 + n);  // AdpSampleNumber
    Put16(b, 1);         // Process
    Put16(b, 3);         // Step
    // Status letters 'a' to 't' close the header: 4 + 8 + 8 + 4 + 2 + 2 + 20 = 48 bytes. With the
    // master id and count in front, the record is 50 bytes long.
    for (int i = 0; i < 20; ++i) b.push_back(uint8_t('a' + i));
    return b;
}

// A sub-sample is a 10-byte head (code, sample id, sample number, a zero word) followed by its
// data. The defaults for id and number match those of Start, so a test passes them just to provoke
// a mismatch.
Bytes Sub(uint16_t code, const Bytes& data, uint32_t n = 7, uint16_t id = kMasterSampleId) {
    Bytes b;
    Put16(b, code);
    Put16(b, id);
    Put32(b, n);
    Put16(b, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Two bytes that must repeat what the start said. Count is the number of sub-samples announced,
// not a byte length.
Bytes End(uint8_t count, uint8_t master = kMasterSampleId) { return {master, count}; }

// Filler in which neighbouring bytes differ by 3, modulo 256. The sequence repeats only after 256
// bytes, so a copy that starts a few bytes off doesn't compare equal.
Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 3);
    return b;
}

struct Record {
    uint8_t subtype;
    Bytes bytes;
};

// Hands the records over in order on the same assembler. An empty record, such as subtype 202 in
// the table below, arrives with size 0 and a data pointer that may be null.
void Feed(DerazUvoradAssembler& a, const std::vector<Record>& records) {
    for (const Record& r : records)
        a.AddRecord(r.subtype, r.bytes.data(), uint32_t(r.bytes.size()));
}

// Returns the logged texts in order and checks on the way that each entry has code 0. The log
// isn't emptied, so a second call on the same assembler would give the earlier texts again.
std::vector<std::string> Messages(const DerazUvoradAssembler& a) {
    std::vector<std::string> out;
    for (const ErrorEntry& e : a.Errors().Entries()) {
        EXPECT_EQ(e.code, 0u);
        out.push_back(e.text);
    }
    return out;
}

// Low byte first: 0x2710 is 10000, the water depth expected of the samples that succeed.
const Bytes kDepth = {0x10, 0x27, 0, 0};  // 10000

}  // namespace

// Runs each sequence on an assembler of its own, so no state or message carries over. The message
// list is compared whole and in order, so an extra message fails the case just as a missing one
// does.
TEST(SampleAssemblerTest, RecordSequencesGiveTheirSampleOrTheirRejection) {
    const uint8_t S = kSampleRecordStart, T = kSampleRecordSubSample, E = kSampleRecordEnd;
    // The messages are the complete expected log. The flag sample tells whether TakeSample must
    // hand one over at the end.
    struct Case {
        const char* legend;
        std::vector<Record> records;
        std::vector<std::string> messages;
        bool sample;
    };
    // Most rows break one thing in an otherwise good sequence. Where the end counts 5 after four
    // sub-samples, start and end agree with each other, so the mismatch can be found only by
    // counting what arrived. The sub-sample of 9 bytes is one short of the 10-byte head. In the
    // row with two starts the first has number 6, so the number 7 checked below proves that the
    // second one was delivered.
    const Case cases[] = {
        {"a whole sample", {{S, Start(1)}, {T, Sub(132, kDepth)}, {E, End(1)}}, {}, true},
        {"master id 0x81",
         {{S, Start(1, 7, 0x81)}, {T, Sub(132, kDepth)}, {E, End(1)}},
         {kMsgMasterMismatch, kMsgSubSampleOutOfSequence, kMsgSampleEndOutOfSequence},
         false},
        {"a start of one byte", {{S, {kMasterSampleId}}}, {kMsgInvalidSampleStart}, false},
        {"end counts 5 after 4 sub-samples",
         {{S, Start(5)},
          {T, Sub(132, kDepth)},
          {T, Sub(140, {})},
          {T, Sub(142, {})},
          {T, Sub(151, {})},
          {E, End(5)}},
         {kMsgSampleEndMismatch},
         false},
        {"end count differs from the start's",
         {{S, Start(1)}, {T, Sub(132, kDepth)}, {E, End(2)}},
         {kMsgSampleEndMismatch},
         false},
        {"end of another master id",
         {{S, Start(1)}, {T, Sub(132, kDepth)}, {E, End(1, 0x83)}},
         {kMsgSampleEndMismatch},
         false},
        {"two starts: the first is broken, the second proceeds",
         {{S, Start(1, 6)}, {S, Start(1)}, {T, Sub(132, kDepth)}, {E, End(1)}},
         {kMsgIncompleteSample},
         true},
        {"sub-sample without a start",
         {{T, Sub(132, kDepth)}},
         {kMsgSubSampleOutOfSequence},
         false},
        {"sub-sample of 9 bytes", {{S, Start(1)}, {T, Bytes(9, 0)}}, {kMsgChildTableFrame}, false},
        {"sub-sample of another sample number",
         {{S, Start(1)}, {T, Sub(132, kDepth, 8)}},
         {kMsgSubSampleOutOfSequence},
         false},
        {"sub-sample of another sample id",
         {{S, Start(1)}, {T, Sub(132, kDepth, 7, 0x83)}},
         {kMsgSubSampleOutOfSequence},
         false},
        {"end without a start", {{E, End(0)}}, {kMsgSampleEndOutOfSequence}, false},
        {"end of one byte", {{S, Start(0)}, {E, {kMasterSampleId}}}, {kMsgSampleSuffix}, false},
        {"other subtypes are ignored",
         {{S, Start(1)}, {201, Bytes(10, 0)}, {T, Sub(132, kDepth)}, {202, {}}, {E, End(1)}},
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        DerazUvoradAssembler a;
        Feed(a, c.records);
        EXPECT_EQ(Messages(a), c.messages);
        SampleData out;
        out.Init();
        // Fatal on a mismatch, because the field checks below would then read a sample that wasn't
        // filled.
        ASSERT_EQ(a.TakeSample(out), c.sample);
        if (c.sample) {
            // The unary plus hands EXPECT_EQ a promoted value instead of a reference to the field,
            // and makes small integers print as numbers.
            EXPECT_EQ(+out.sampleNumber, 7u);
            EXPECT_EQ(+out.waterDepth, 10000);
            EXPECT_EQ(+out.adpSampleNumber, 1007u);
            EXPECT_EQ(+out.process, 1);
            EXPECT_EQ(+out.step, 3);
            EXPECT_EQ(+out.actualSampleTime - out.sampleTime, 250);
            // The field is 20 characters without a terminator, so the length has to be given.
            EXPECT_EQ(std::string(out.status, 20), "abcdefghijklmnopqrst");
            EXPECT_FALSE(a.TakeSample(out));  // taken once
        }
        // Holds for the rejected sequences too. Some of them stop right after a bad sub-sample
        // with no end record, so the rejection itself has to close the open sample.
        EXPECT_FALSE(a.InSample());
    }
}

// Feeds one sample whose blocks are too long, too short or too many, then a second one on the same
// assembler with the cells ahead of their profile. Sizes that don't fit are cut or zero-filled
// without an error message.
TEST(SampleAssemblerTest, TablesAreCutToTheirBlocksAndCellsAndFixesAreLimited) {
    DerazUvoradAssembler a;
    SampleData out;
    out.Init();

    // A short start header counts its missing bytes as zero.
    Bytes shortStart = Start(6);
    // Keeps master id and count, the 4 bytes of the sample number and 6 of the 8 time bytes. The
    // number 7 therefore survives, while the fields after the time must read 0.
    shortStart.resize(2 + 10);  // the sample number and part of the time
    Bytes profile(28, 0);
    profile[3] = 200;  // Ncells: more than the planes hold
    Bytes cells;
    // One cell takes 24 bytes: four velocity words, four deviation bytes, four correlation bytes
    // and four amplitude words. The values are computed from cell i and beam b, so a value that
    // lands in the wrong cell or beam shows.
    for (uint32_t i = 0; i < 200; ++i) {
        for (uint32_t b = 0; b < 4; ++b) Put16(cells, uint16_t(i * 10 + b));
        for (uint32_t b = 0; b < 4; ++b) cells.push_back(uint8_t(i + b));
        for (uint32_t b = 0; b < 4; ++b) cells.push_back(uint8_t(200 - i + b));
        // Starts at 0x8000, beyond the positive range of a signed word, so the bits must come
        // through unchanged and read as a negative amplitude.
        for (uint32_t b = 0; b < 4; ++b) Put16(cells, uint16_t(0x8000 + i * 4 + b));
    }
    SampleGpsBlock gps{};
    // Only the whole-number start is set and its floating-point partner dUtcStart stays 0, so the
    // assembler has to derive that one.
    gps.utcStart = 101530;
    gps.utcEnd = 101531;
    gps.dUtcEnd = 7.5;  // already given: kept
    Bytes gpsBytes(sizeof gps);
    std::memcpy(gpsBytes.data(), &gps, sizeof gps);
    const Bytes system = Pattern(400, 1);  // longer than the block
    const Bytes setup = Pattern(100, 9);   // shorter than the block
    // The order matters: the profile (135) comes before the cells (146), because the number of
    // cells is taken from it. Six sub-samples stand between the start and the end, which both
    // count 6.
    Feed(a, {{kSampleRecordStart, shortStart},
             {kSampleRecordSubSample, Sub(131, system)},
             {kSampleRecordSubSample, Sub(134, setup)},
             {kSampleRecordSubSample, Sub(135, profile)},
             {kSampleRecordSubSample, Sub(146, cells)},
             {kSampleRecordSubSample, Sub(148, Pattern(4000, 5))},  // 62 fixes and a remainder
             {kSampleRecordSubSample, Sub(141, gpsBytes)},
             {kSampleRecordEnd, End(6)}});
    EXPECT_TRUE(a.Errors().Empty());
    ASSERT_TRUE(a.TakeSample(out));

    EXPECT_EQ(+out.sampleNumber, 7u);
    EXPECT_EQ(+out.adpSampleNumber, 0u);
    EXPECT_EQ(+out.step, 0);
    // 304 of the 400 bytes fit the block.
    EXPECT_EQ(Bytes(out.system, out.system + 304), Bytes(system.begin(), system.begin() + 304));
    EXPECT_EQ(Bytes(out.userSetup, out.userSetup + 100), setup);
    // The block holds 228 bytes, of which 100 were sent. The remaining 128 must be zero.
    EXPECT_EQ(Bytes(out.userSetup + 100, out.userSetup + 228), Bytes(128, 0));
    EXPECT_EQ(+out.extrapolationSetup[0], 0);  // the next block is untouched
    // 128 of the 200 cells, beam-major.
    EXPECT_EQ(+out.vel[2][127], int16_t(1272));
    // Beam 3 of cell 5 was written as 5 + 3.
    EXPECT_EQ(+out.velStd[3][5], 8);
    EXPECT_EQ(+out.velCorrelation[1][127], uint8_t(200 - 127 + 1));
    // Beam 0 of cell 127: 0x8000 + 127 * 4 = 0x8000 + 508.
    EXPECT_EQ(+out.amp[0][127], int16_t(0x8000 + 508));
    // 4000 bytes hold 62 whole fixes of 64 bytes, and the sample keeps the first 50 of them, 3200
    // bytes.
    EXPECT_EQ(+out.gpsNavCount, 50u);
    const Bytes nav = Pattern(4000, 5);
    EXPECT_EQ(Bytes(&out.gpsNav[0][0], &out.gpsNav[0][0] + 50 * 64),
              Bytes(nav.begin(), nav.begin() + 3200));
    EXPECT_EQ(+out.adpSensors[0], 0);  // the block after GpsNav is untouched
    const SampleGpsBlock back = LoadBlock<SampleGpsBlock>(out.gps);
    // Filled from utcStart, since the block came with 0 here. The end keeps its 7.5 and isn't
    // replaced by 101531.
    EXPECT_EQ(+back.dUtcStart, 101530.0);
    EXPECT_EQ(+back.dUtcEnd, 7.5);

    // Cells before their profile: nothing to spread.
    Feed(a, {{kSampleRecordStart, Start(2)},
             {kSampleRecordSubSample, Sub(146, cells)},
             {kSampleRecordSubSample, Sub(135, profile)},
             {kSampleRecordEnd, End(2)}});
    ASSERT_TRUE(a.TakeSample(out));
    // The profile keeps the cell count it was sent with, although the planes stop at 128.
    EXPECT_EQ(+out.adpProfile.ncells, 200);
    EXPECT_EQ(+out.vel[0][0], 0);
    // out wasn't initialised again, and the first sample left 127 * 10 + 3 = 1273 here. The zero
    // shows that taking a sample replaces the old planes.
    EXPECT_EQ(+out.vel[3][127], 0);
}

// ---- compact samples -------------------------------------------------------------

namespace {

// A block of the type: its length and type words, then the fill up to length bytes.
Bytes Block(uint16_t type, uint16_t length, uint8_t fill) {
    // The length counts the two header words as well: Block(1, 48, 0x11) is 4 header bytes and 44
    // bytes of fill.
    Bytes b;
    Put16(b, length);
    Put16(b, type);
    while (b.size() < length) b.push_back(fill);
    return b;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Gives every byte a non-zero pattern, so that a byte the decoder should have cleared but left
// alone shows in the comparison.
SampleData Dirty() {
    SampleData s;
    std::memset(&s, 0x5A, sizeof s);
    return s;
}

// Starts from the same pattern as the samples under test. Any byte that Clear doesn't touch is
// then equal on both sides, and the whole-object memcmp remains valid.
SampleData Cleared() {
    SampleData s = Dirty();
    s.Clear();
    return s;
}

}  // namespace

// Compares whole samples byte by byte with ones put together by hand, then checks how the walk
// deals with a cut block and with zero lengths.
TEST(CompactSampleTest, BlocksFillTheirPartsAndTheWalkStopsOrResynchronises) {
    // Empty and one-byte buffers give a cleared sample.
    const SampleData cleared = Cleared();
    for (size_t n : {size_t(0), size_t(1), size_t(3)}) {
        SampleData s = Dirty();
        // A length word of 8 and half a type word: even with 3 bytes there is no complete 4-byte
        // header. The decoder still answers true.
        const uint8_t one[3] = {8, 0, 2};
        EXPECT_TRUE(DecodeCompactSample(s, one, n));
        EXPECT_EQ(std::memcmp(&s, &cleared, sizeof s), 0) << n;
    }

    // Each part from its block, header words included; a longer block is cut to its
    // part and the neighbouring block stays cleared.
    const Bytes buffer =
        Join({Block(1, 48, 0x11), Block(3, 40, 0x33), Block(6, 12, 0x66), Block(7, 64, 0x77),
              Block(7, 64, 0x78), Block(10, 8, 0xAA), Block(9, 30, 0x99)});
    SampleData s = Dirty();
    ASSERT_TRUE(DecodeCompactSample(s, buffer.data(), buffer.size()));
    SampleData expected = Cleared();
    // Built by hand from the same blocks. Types 6 and 9 are in the buffer but not here, so the
    // walk has to step over them by their length and copy nothing.
    std::memcpy(&expected, Block(1, 48, 0x11).data(), 48);
    // Four bytes of the 40 are kept, and they are the block's own header words: 28 00 03 00.
    std::memcpy(&expected.waterDepth, Block(3, 40, 0x33).data(), 4);
    std::memcpy(expected.adpBtrack, Block(7, 64, 0x77).data(), 64);  // the first type-7 block only
    std::memcpy(expected.depthSounder, Block(10, 8, 0xAA).data(), 8);
    EXPECT_EQ(std::memcmp(&s, &expected, sizeof s), 0);
    // Process and step are the first two words of the sample, so the block's length 48 and type 1
    // land in them.
    EXPECT_EQ(+s.process, 48);
    EXPECT_EQ(+s.step, 1);

    // A block that runs past the end stops the walk; the blocks before it are copied.
    Bytes cut = Join({Block(8, 52, 0x88), Block(2, 304, 0x22)});
    // The second block claims 304 bytes and has 303 left.
    cut.resize(cut.size() - 1);
    s = Dirty();
    DecodeCompactSample(s, cut.data(), cut.size());
    EXPECT_EQ(+s.adpSensors[51], 0x88);
    // Nothing of the cut block is copied, not even the part that is there.
    EXPECT_EQ(+s.system[10], 0);

    // Zero-length words advance byte by byte until a block lines up again (a length of
    // 256, whose low byte is 0, so that the shifted reads give 0 as well).
    const Bytes resync = Join({Bytes{0, 0}, Block(5, 256, 0x55)});
    s = Dirty();
    DecodeCompactSample(s, resync.data(), resync.size());
    // The header is copied along: byte 1 is the high byte of the length 256 and byte 2 the low
    // byte of the type.
    EXPECT_EQ(+s.userSetup[1], 1);
    EXPECT_EQ(+s.userSetup[2], 5);
    EXPECT_EQ(+s.userSetup[227], 0x55);
    EXPECT_EQ(+s.extrapolationSetup[0], 0);  // cut to the part's 228 bytes
}

TEST(SamplePlausibleTest, TimeAndBottomTrackDistancesMustBeInRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The offset is the byte position in SampleData of the float under test, so one table can
    // cover several fields. It must follow if the layout changes.
    struct Case {
        const char* legend;
        int64_t time;
        size_t offset;
        float value;
        bool plausible;
    };
    const int64_t ok = CalendarToTime(2026, 3, 7);
    // The calendar limits are inclusive: the first moment of 2000 and the last second of 2100
    // pass. The distance limit isn't symmetric, as 1e9 is refused and -1e9 accepted, but NaN and
    // minus infinity are both refused.
    const Case cases[] = {
        {"a normal sample", ok, 796, 120.5f, true},
        {"first moment of 2000", CalendarToTime(2000, 1, 1), 796, 0, true},
        {"last second of 2100", CalendarToTime(2100, 12, 31, 23, 59, 59), 796, 0, true},
        {"year 1999", CalendarToTime(1999, 12, 31, 23, 59, 59), 796, 0, false},
        {"year 2101", CalendarToTime(2101, 1, 1), 796, 0, false},
        {"a stamp far beyond the calendar", INT64_MAX, 796, 0, false},
        {"dMidInCms 1e9", ok, 796, 1e9f, false},
        {"dMidInCms -1e9", ok, 796, -1e9f, true},
        {"dMidInCms NaN", ok, 796, nan, false},
        {"dLeftInCms 2e9", ok, 808, 2e9f, false},
        {"dRightInCms -inf", ok, 812, -std::numeric_limits<float>::infinity(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        SampleData s;
        // Gives the fields outside the row under test their initial values, so a refusal comes
        // from the time or the one float written below.
        s.Init();
        s.sampleTime = c.time;
        std::memcpy(reinterpret_cast<uint8_t*>(&s) + c.offset, &c.value, sizeof c.value);
        EXPECT_EQ(SamplePlausible(s), c.plausible);
    }
}

}  // namespace tessaro
