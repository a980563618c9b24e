// The text compass's line formats: sample lines ('%', '#', tags, checksum), score lines
// by firmware version, and the settings commands in their send order.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/numeric.h"
#include "compass/compass_driver.h"

namespace tessaro {
namespace {

// Appends "*hh" with the checksum the compass forms: every character but '$', '%', '#'.
std::string WithChecksum(const std::string& body) {
    // The sum is kept in eight bits, so it prints as exactly two hex digits. For "X5" it is 0x58
    // xor 0x35 = 0x6D, and the result is "X5*6D".
    uint8_t sum = 0;
    for (char c : body) {
        if (c != '$' && c != '%' && c != '#') sum ^= uint8_t(c);
    }
    // Room for the star, two digits and the terminating zero.
    char tail[4];
    std::snprintf(tail, sizeof tail, "*%02X", unsigned(sum));
    return body + tail;
}

// Writes nine elements as 36 hex digits, four per element in index order. The cast to uint16_t
// comes before the widening to unsigned: -2 becomes FFFE, whereas a sign-extended -2 would print
// as FFFFFFFE and shift every later element.
std::string MatrixHex(const int16_t m[9]) {
    std::string s;
    char hex[8];
    for (int k = 0; k < 9; ++k) {
        std::snprintf(hex, sizeof hex, "%04X", unsigned(uint16_t(m[k])));
        s += hex;
    }
    return s;
}

TEST(CompassSampleLine, PercentLineWithChecksumGivesMatrixAndTags) {
    // All nine values differ and both signs occur, so a swapped element or a lost sign shows up.
    const int16_t m[9] = {16384, -2, 3, -4, 16000, 6, 7, -8, -16384};
    const std::string line = WithChecksum("$%" + MatrixHex(m) + "X1200Y-340Z4100T235");
    CompassSample s;
    ASSERT_TRUE(ParseCompassSampleLine(line, s));
    // Equality, not a bit test: the X, Y, Z and T tags on the line must not add flags of their
    // own.
    EXPECT_EQ(s.flags, CompassSample::kFlagMatrix);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(s.matrix[k], m[k]) << k;
    EXPECT_EQ(s.x, 1200);
    EXPECT_EQ(s.y, -340);
    EXPECT_EQ(s.z, 4100);
    EXPECT_EQ(s.t, 23);  // 235 tenths, truncated
}

TEST(CompassSampleLine, HashLineBuildsMiddleRowFromCrossProduct) {
    // Row 0 = (0x400, 0, 0), row 2 = (0, 0, 0x400): row 1 = row2 x row0 >> 10 = (0, 0x400, 0).
    // 0xC00 is -1024 as 12-bit two's complement.
    CompassSample s;
    // The 18 digits are six 12-bit numbers, row 0 = (1024, 0, 0) and row 2 = (0, 0, -1024). The
    // middle element of the cross product is -1024 * 1024 >> 10 = -1024, which is the expected
    // matrix[4].
    ASSERT_TRUE(ParseCompassSampleLine(WithChecksum("#400000000000000C00"), s));
    const int32_t expected[9] = {1024, 0, 0, 0, -1024, 0, 0, 0, -1024};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(s.matrix[k], expected[k]) << k;
}

TEST(CompassSampleLine, TableOfAcceptedAndDroppedLines) {
    const int16_t id[9] = {16384, 0, 0, 0, 16384, 0, 0, 0, 16384};
    const std::string matrix = "%" + MatrixHex(id);
    struct Case {
        const char* legend;
        std::string line;
        bool sample;
    };
    std::string goodBody = "$" + matrix + "X5";
    std::string badSum = WithChecksum(goodBody);
    // Replaces the last checksum digit with one that surely differs, so the field stays well
    // formed and only its value is wrong.
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    // Without '*' the computed checksum must be exactly 1: add characters until it is.
    std::string noStar = matrix;
    // The matrix text holds three '4' and 33 '0' characters, whose xor is 0x34 ^ 0x30 = 4.
    // Appending the character 4 ^ 1 = 5 brings the total to 1. One character is enough for any
    // sum, because sum ^ (sum ^ 1) is 1.
    uint8_t sum = 0;
    for (char c : noStar) {
        if (c != '%') sum ^= uint8_t(c);
    }
    if (sum != 1) noStar += char(sum ^ 1);
    // The limits come in pairs around the 16-bit range. T is divided by ten before the check, so
    // 327679 gives 32767 and passes while 327680 gives 32768 and fails. The ten-digit case has the
    // small value 1, so it is the length of the number that drops the line.
    const Case cases[] = {
        {"tags only, no matrix", WithChecksum("X1Y2Z3"), false},
        {"good checksum", WithChecksum(goodBody), true},
        {"bad checksum", badSum, false},
        {"no checksum field and xor 1", noStar, true},
        {"matrix cut short", WithChecksum("%0000"), false},
        {"tag overflows 16 bits", WithChecksum("$" + matrix + "X32768"), false},
        {"tag at the 16-bit limit", WithChecksum("$" + matrix + "X-32768"), true},
        {"ten digits", WithChecksum("$" + matrix + "U0000000001"), false},
        {"T beyond 16 bits after tenths", WithChecksum("$" + matrix + "T327680"), false},
        {"T at the limit after tenths", WithChecksum("$" + matrix + "T327679"), true},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        // A new sample for each case keeps values of an earlier line from leaking into the next.
        CompassSample s;
        EXPECT_EQ(ParseCompassSampleLine(c.line, s), c.sample) << c.legend << ": " << c.line;
    }
}

TEST(CompassSampleLine, NumberTextIgnoresPointAndMinusAnywhereNegates) {
    const int16_t id[9] = {16384, 0, 0, 0, 16384, 0, 0, 0, 16384};
    CompassSample s;
    // The digits are gathered across the point and the sign: "-1.5" reads as 15 and "2.-5" as 25,
    // and the minus then negates the whole number wherever it stood.
    ASSERT_TRUE(ParseCompassSampleLine(WithChecksum("%" + MatrixHex(id) + "X-1.5Y2.-5V12"), s));
    EXPECT_EQ(s.x, -15);
    EXPECT_EQ(s.y, -25);
    EXPECT_EQ(s.v, 12);
}

TEST(CompassSampleLine, NonHexDigitDecodesAsNinetyNine) {
    // "000G": digits 0,0,0,99 -> 99.
    CompassSample s;
    // "000G" plus 32 zeros makes the full 36 digits, so the line is not dropped as a short matrix.
    ASSERT_TRUE(ParseCompassSampleLine(WithChecksum("%000G" + std::string(32, '0')), s));
    EXPECT_EQ(s.matrix[0], 99);
}

TEST(CompassScoreLine, FormByFirmwareVersion) {
    struct Case {
        float version;
        const char* line;
        bool ok;
        CompassCalScore score;
    };
    // The same text can pass or fail by version: ":Q7M30" is accepted at 0.5 but not at 0.201,
    // where H and V must be present and q comes back as 0.
    const Case cases[] = {
        {1.009f, ":H8V6M12.5Q7", true, {8, 6, 7, 12.5f}},
        {2.10f, ":H8V6M12.5Q7", true, {8, 6, 7, 12.5f}},
        {1.009f, ":H8V6M12.5", false, {}},  // the Q field is needed
        {0.5f, ":Q7M30", true, {7, 7, 7, 30.0f}},  // H and V copy Q
        {0.201f, ":H3V4M55.25", true, {3, 4, 0, 55.25f}},
        {0.201f, ":Q7M30", false, {}},
        {1.009f, "H8V6M12.5Q7", false, {}},  // not a score line
    };
    for (const Case& c : cases) {
        // Starts from nines so that a field the parser leaves unwritten is noticed. The 0.201 case
        // relies on this, since its q must be set to 0.
        CompassCalScore s{9, 9, 9, 9.0f};
        EXPECT_EQ(ParseCompassScoreLine(c.line, c.version, s), c.ok) << c.line << " @ " << c.version;
        // After a rejected line the contents of the score are left unspecified here.
        if (!c.ok) continue;
        EXPECT_EQ(s.h, c.score.h) << c.line;
        EXPECT_EQ(s.v, c.score.v) << c.line;
        EXPECT_EQ(s.q, c.score.q) << c.line;
        EXPECT_FLOAT_EQ(s.m, c.score.m) << c.line;
    }
}

TEST(CompassSettings, DefaultsGoOutInTheSendOrder) {
    // Comparing the whole vector fixes the spelling, the number of commands and their order
    // together. The next test picks commands out by their position in this list, so inserting one
    // moves its indexes too.
    const std::vector<std::string> expected = {
        "halt=e", "fast=d", "clock=16", "damping=e", "timeconst=2", "%skip=0", "cclip=0.0", "sp=1",
        "ut=c", "uc=d", "ui=d", "ec=e", "ep=e", "er=e", "em=e", "et=e", "ed=d", "ei=e", "eo=e",
        "e3f=e", "ma=c", "sn=m", "mag_dec=0.0", "*raw=d", "o=up", "opm=cont", "df=enuhpr", "echo=d",
        "pd=300", "mag_nsamp=3", "tilt_nsamp=5"};
    EXPECT_EQ(CompassSettingCommands(CompassSettings{}), expected);
}

TEST(CompassSettings, ValuesAndChoicesAreSpelledAsTheCompassReadsThem) {
    CompassSettings s;
    s.halt = false;
    // 2.25 is exact in a float and lies halfway between 2.2 and 2.3, so the expected text depends
    // on ties going to the even digit.
    s.cclip = 2.25f;
    s.ut = 0;
    s.uc = 5;
    s.ma = 0;
    s.sn = 2;
    // Goes out as -3.5, which shows that the value is rounded and not cut to -3.4.
    s.magDec = -3.46f;
    s.o = 3;
    s.opm = 1;
    s.df = 5;
    const std::vector<std::string> out = CompassSettingCommands(s);
    // Must stop the test on a mismatch, because the lines below index up to 26 without a further
    // check.
    ASSERT_EQ(out.size(), 31u);
    EXPECT_EQ(out[0], "halt=d");
    EXPECT_EQ(out[6], "cclip=2.2");  // one decimal, as the compass takes it
    EXPECT_EQ(out[8], "ut=f");
    EXPECT_EQ(out[9], "uc=m");
    EXPECT_EQ(out[20], "ma=u");
    EXPECT_EQ(out[21], "sn=t");
    EXPECT_EQ(out[22], "mag_dec=-3.5");
    EXPECT_EQ(out[24], "o=auto");
    EXPECT_EQ(out[25], "opm=poll");
    EXPECT_EQ(out[26], "df=hprnotag");
}

TEST(CompassDriver, OperationsFailAtOnceWithoutStreamOrAttach) {
    // Nothing is attached to this driver, so each operation has to report failure by its return
    // value instead of touching a missing stream.
    BravikCompassDriver driver;
    CompassIdentity id;
    CompassCalScore score;
    CompassSample sample;
    EXPECT_FALSE(driver.Identify(id));
    EXPECT_FALSE(driver.Configure(1000));
    EXPECT_FALSE(driver.Connect(1000));
    EXPECT_FALSE(driver.StartCalibration());
    EXPECT_FALSE(driver.StopCalibration(score));
    EXPECT_FALSE(driver.TakeSample(sample));
    EXPECT_FALSE(driver.Halt(1000));
    EXPECT_FALSE(driver.DetectBaudRate(1000));
    EXPECT_FALSE(driver.FinishStatistics());
    EXPECT_EQ(driver.GetConstantValue(), 50);
    // Preset to a non-zero value to prove that the failing GetIdentity still writes 0 through the
    // pointer.
    float version = 1;
    EXPECT_FALSE(driver.GetIdentity(&version));
    EXPECT_EQ(version, 0.0f);
}

}  // namespace
}  // namespace tessaro
