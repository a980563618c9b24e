/*
 * Checks the path from beam velocities to earth velocities, and the watch that bridges gaps in the
 * GPS heading. The beam solver runs first: it fills a missing beam in place and returns a status,
 * which the XYZ and ENU transforms then need to decide whether an error velocity can be given. The
 * expected numbers are in mm/s and can be worked out by hand from the fixture matrices. The
 * heading watch is tested apart from this, as a sequence of updates whose order matters.
 */
#include "processing/earth_transform.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/numeric.h"
#include "records/sample_data.h"
#include "tests/processing/sample_fixtures.h"

namespace tessaro {
namespace {

// The status is 2 when four beams are valid, even with solving switched off, 1 when one beam was
// filled, and 0 when the beams stay as they were with a gap. The fixture's error row weighs the
// beams as +, +, -, -, so a missing fourth beam is 1000 + 600 - 300 = 1300 and a missing first is
// -600 + 300 - 100 = -400.
TEST(SolveThreeBeam, FillsOneMissingBeamSoTheErrorVelocityVanishes) {
    // The last row holds the error coefficients. Beams of 1, 1, 1 give -(1 + 1 + 1) / 2 = -1.5,
    // which has to become -1 and not -2.
    const int32_t oddRow3[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2};
    // A missing beam with coefficient 0 cannot be solved for, as that would divide by zero, so
    // status 0 and an unchanged beam are expected.
    const int32_t zeroDivisor[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0};
    const struct {
        const char* legend;
        bool enable;
        int16_t in[4];
        const int32_t* matrix;
        int result;
        int16_t out[4];
    } cases[] = {
        {"all four beams: nothing to do",
         true,
         {1000, 600, 300, -100},
         kInstrument,
         2,
         {1000, 600, 300, -100}},
        {"the fourth beam solved",
         true,
         {1000, 600, 300, kBad},
         kInstrument,
         1,
         {1000, 600, 300, 1300}},
        {"the first beam solved",
         true,
         {kBad, 600, 300, -100},
         kInstrument,
         1,
         {-400, 600, 300, -100}},
        {"two beams missing",
         true,
         {kBad, 600, kBad, -100},
         kInstrument,
         0,
         {kBad, 600, kBad, -100}},
        {"switched off", false, {1000, 600, 300, kBad}, kInstrument, 0, {1000, 600, 300, kBad}},
        {"switched off, no beam missing", false, {1, 2, 3, 4}, kInstrument, 2, {1, 2, 3, 4}},
        {"quotient truncated toward zero", true, {1, 1, 1, kBad}, oddRow3, 1, {1, 1, 1, -1}},
        {"zero error coefficient", true, {1, 1, 1, kBad}, zeroDivisor, 0, {1, 1, 1, kBad}},
    };
    for (const auto& c : cases) {
        int16_t beams[4];
        // The solver writes into the array it is given, so each case works on a copy of its
        // constant input.
        std::memcpy(beams, c.in, sizeof beams);
        EXPECT_EQ(SolveThreeBeam(c.enable, kBad, beams, c.matrix), c.result) << c.legend;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(beams[i], c.out[i]) << c.legend << ", beam " << i;
    }
}

// The shift divides by 2^n: 3 / 2 = 1.5 gives 2 and -1.5 gives -2. The case one above -(1 << 17)
// lies just short of a half and must give 0, and 7.5 at a shift of 36 needs 64-bit arithmetic.
TEST(EarthTransform, RoundsHalvesAwayFromZero) {
    const struct {
        int64_t x;
        int n;
        int64_t result;
    } cases[] = {{3, 1, 2},
                 {-3, 1, -2},
                 {1 << 17, 18, 1},
                 {-(1 << 17), 18, -1},
                 {-(1 << 17) + 1, 18, 0},
                 {(int64_t(7) << 36) + (int64_t(1) << 35), 36, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundShiftAway(c.x, c.n), c.result) << c.x << " >> " << c.n;
}

TEST(EarthTransform, XyzOfFourAndOfThreeBeams) {
    int32_t m[16];
    MakeTiltedInstrumentMatrix(0, 0, kInstrument, m);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], kInstrument[i]) << "no tilt keeps the matrix, element " << i;

    int32_t out[4];
    int16_t four[4] = {1000, 600, 300, -100};
    // The solver finishes before the transform's body starts, so a filled beam is already in the
    // array when it is read. Here x = (1000 - 600) / 2, y = (300 + 100) / 2, z = 1800 / 4 and the
    // error is 1400 / 4.
    TransformBeamsXyz(m, four, SolveThreeBeam(true, kBad, four, kInstrument), out);
    EXPECT_EQ(out[0], 200);
    EXPECT_EQ(out[1], 200);
    EXPECT_EQ(out[2], 450);
    EXPECT_EQ(out[3], 350);

    int16_t three[4] = {1000, 600, 300, kBad};
    // The fourth beam becomes 1300, so y = (300 - 1300) / 2 = -500 and z = 3200 / 4 = 800. That
    // beam was chosen to make the error zero, so status 1 yields the bad marker instead of a
    // meaningless 0.
    TransformBeamsXyz(m, three, SolveThreeBeam(true, kBad, three, kInstrument), out);
    EXPECT_EQ(out[0], 200);
    EXPECT_EQ(out[1], -500);
    EXPECT_EQ(out[2], 800);
    EXPECT_EQ(out[3], kBad) << "no error velocity from three beams";

    // Half a millimetre each way rounds away from zero.
    int16_t halves[4] = {1, 0, 0, 1};
    TransformBeamsXyz(m, halves, 2, out);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], -1);
}

TEST(EarthTransform, TiltTurnsTheInstrumentVelocity) {
    // 10 degrees of pitch turn a pure x velocity of 200 mm/s into (197, 0, 35).
    int32_t m[16];
    // Angles are in hundredths of a degree. 200 cos 10 = 196.96 rounds to 197 and 200 sin 10 =
    // 34.73 rounds to 35.
    MakeTiltedInstrumentMatrix(1000, 0, kInstrument, m);
    int16_t beams[4] = {200, -200, 0, 0};
    int32_t out[4];
    TransformBeamsXyz(m, beams, 2, out);
    EXPECT_EQ(out[0], 197);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 35);
    EXPECT_EQ(out[3], 0);
}

TEST(EarthTransform, EnuWithEarthMatrixAndHeadingOffset) {
    SetupBlock setup{};
    setup.headingSource = 1;
    int32_t out[4];

    int16_t four[4] = {1000, 600, 300, -100};
    // At heading 90 the instrument's y becomes east and its x becomes minus north, so (200, 200)
    // turns into (200, -200). The offset is still 0 here.
    TransformBeamsEnu(kInstrument, MakeEarthRotation(kEarthHeading90, HeadingOffset(setup)), four,
                      2, out);
    EXPECT_EQ(out[0], 200);
    EXPECT_EQ(out[1], -200);
    EXPECT_EQ(out[2], 450);
    EXPECT_EQ(out[3], 350);

    int16_t three[4] = {1000, 600, 300, kBad};
    const int s = SolveThreeBeam(true, kBad, three, kInstrument);
    TransformBeamsEnu(kInstrument, MakeEarthRotation(kEarthHeading90, HeadingOffset(setup)), three,
                      s, out);
    EXPECT_EQ(out[0], -500);
    EXPECT_EQ(out[1], -200);
    EXPECT_EQ(out[2], 800);
    EXPECT_EQ(out[3], kBad);

    // A heading offset of 90 degrees (correction 60 + declination 30 with the compass)
    // turns east and north once more: E = E' cos + N' sin, N = N' cos - E' sin.
    setup.headingCorrection = 60;
    setup.magneticDeclination = 30;
    TransformBeamsEnu(kInstrument, MakeEarthRotation(kEarthHeading90, HeadingOffset(setup)), four,
                      2, out);
    EXPECT_EQ(out[0], -200);
    EXPECT_EQ(out[1], -200);
    EXPECT_EQ(out[2], 450);

    // With the GPS compass only its own correction counts.
    setup.headingSource = 2;
    // The 60 and 30 set above stay in the block, so an unturned result shows that they are ignored
    // for this source.
    setup.hdtHeadingCorrection = 0;
    TransformBeamsEnu(kInstrument, MakeEarthRotation(kEarthHeading90, HeadingOffset(setup)), four,
                      2, out);
    EXPECT_EQ(out[0], 200);
    EXPECT_EQ(out[1], -200);

    // A zero earth matrix gives the instrument velocities, not turned.
    const int32_t zero[16] = {};
    // Back on the compass the offset is 90 degrees again, yet no turn is expected: without an
    // earth matrix the offset is not applied either.
    setup.headingSource = 1;
    TransformBeamsEnu(kInstrument, MakeEarthRotation(zero, HeadingOffset(setup)), four, 2, out);
    EXPECT_EQ(out[0], 200);
    EXPECT_EQ(out[1], 200);
    EXPECT_EQ(out[2], 450);
    EXPECT_EQ(out[3], 350);
}

TEST(GpsHeadingWatch, BridgesFiveSamplesThenReportsTheHeadingLost) {
    constexpr uint16_t kNone = kNoGpsHeading;
    const struct {
        uint16_t heading;
        bool lost;
        uint16_t count;
    } steps[] = {
        {kNone, true, 5},  // starts lost: nothing to bridge with
        {1234, false, 0},  {kNone, false, 1}, {kNone, false, 2},
        {kNone, false, 3}, {kNone, false, 4}, {kNone, false, 5},  // five samples bridged
        {kNone, true, 5},                                         // the sixth is lost
        {kNone, true, 5},  {2000, false, 0},
    };
    // The count begins at the limit, so a missing heading is lost until a first valid one sets it
    // to 0. From then on it grows by one per gap and stops at 5, and the loss is reported by the
    // sixth gap.
    GpsHeadingWatch watch(5);
    int n = 0;
    for (const auto& s : steps) {
        EXPECT_EQ(watch.Update(s.heading), s.lost) << "step " << n;
        EXPECT_EQ(watch.Count(), s.count) << "step " << n;
        ++n;
    }
    EXPECT_EQ(watch.Heading(), 2000);
    // Reset forgets the 2000, so the next gap is lost at once instead of being bridged.
    watch.Reset();
    EXPECT_EQ(watch.Heading(), kNone);
    EXPECT_TRUE(watch.Update(kNone));
}

}  // namespace
}  // namespace tessaro
