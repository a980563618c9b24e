// Real numbers in files, settings and protocol texts keep a "." whatever the process
// locale: the readers and writers of base are checked in the "C" locale and again with
// the process switched to a decimal-comma locale, as the user-interface toolkit does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/dyn_array.h"
#include "base/localizer.h"
#include "base/text.h"
#include "base/variant.h"
#include "tests/support/process_locale.h"

namespace tessaro {

namespace {

using VexLib::Variant;

struct ReadCase {
    const char* text;
    double expected;
    size_t consumed;  // characters taken, 0 when there is no number
};

// The strtod forms in the "C" locale, as the readers take them.
const ReadCase kReadCases[] = {
    {"12.75", 12.75, 5},       {"  -2.5e3xyz", -2500.0, 8}, {"+.5", 0.5, 3},   {"5.", 5.0, 2},
    {"1.5e", 1.5, 3},          {"0x1p3", 8.0, 5},           {"0x", 0.0, 1},    {"0X1.8", 1.5, 5},
    {"1e400", HUGE_VAL, 5},    {"-1e400", -HUGE_VAL, 6},    {"1e-400", 0.0, 6}, {"abc", 0.0, 0},
    {"--5", 0.0, 0},           {"", 0.0, 0},                {"2,5", 2.0, 1},   {"\t7 8", 7.0, 2},
};

void ExpectReadsAsInTheCLocale() {
    for (const ReadCase& c : kReadCases) {
        const char* end = nullptr;
        const double v = ParseRealText(c.text, &end);
        EXPECT_EQ(v, c.expected) << c.text;
        EXPECT_EQ(size_t(end - c.text), c.consumed) << c.text;
    }
    EXPECT_TRUE(std::isinf(ParseRealText("-Infinity")));
    EXPECT_TRUE(std::isnan(ParseRealText("nan")));
    EXPECT_EQ(ParseRealText(nullptr), 0.0);
}

std::string Real(double x, char style, int precision, uint32_t size = 64) {
    char buffer[512];
    const uint32_t n = RealToText(buffer, size, x, style, precision);
    EXPECT_EQ(n, std::strlen(buffer));
    return buffer;
}

void ExpectWritesAsInTheCLocale() {
    EXPECT_EQ(Real(3.5, 'g', 6), "3.5");
    EXPECT_EQ(Real(1234.5678, 'f', 2), "1234.57");
    EXPECT_EQ(Real(0.1, 'g', 15), "0.1");
    EXPECT_EQ(Real(1e-7, 'g', 6), "1e-07");
    EXPECT_EQ(Real(2.0, 'f', -1), "2.000000");  // printf's default precision
    EXPECT_EQ(Real(1234.5678, 'f', 2, 4), "123");  // cut to the buffer
    EXPECT_EQ(Real(-1e300, 'f', 100, 512).size(), 1u + 301 + 1 + 100);

    char* text = nullptr;
    FormatText(text, "%.2f;%g", 2.5, 0.125);
    EXPECT_STREQ(text, "2.50;0.125");
    AppendFormatText(text, "|%.1f", 3.25);
    EXPECT_STREQ(text, "2.50;0.125|3.2");
    FreeText(text);
    TextBuffer buffer;
    buffer.FormatIntoBuffer("%.3f", 1.0);
    buffer.AppendFormatToBuffer(" %e", 1.5);
    EXPECT_STREQ(buffer.CStr(), "1.000 1.500000e+00");

    DoubleArray values;
    SplitTextToDoubles("1.5;2.25;;-3e1", values, ";");
    ASSERT_EQ(values.GetCount(), 3);
    EXPECT_EQ(values[0], 1.5);
    EXPECT_EQ(values[1], 2.25);
    EXPECT_EQ(values[2], -30.0);
}

void ExpectLocalizerAndSettingsAsInTheCLocale() {
    EXPECT_EQ(Localizer::ReadNumber(u"12.75"), 12.75);
    EXPECT_EQ(Localizer::NumberText(3.5, -1), u"3.5");
    EXPECT_EQ(Localizer::NumberText(2.25, 3), u"2.250");
    Localizer loc;
    loc.SetLanguage(6);  // German: the localizer's own table gives ","
    EXPECT_EQ(loc.LocalNumberText(1234.5, 2), u"1.234,50");
    EXPECT_EQ(loc.ReadLocalNumber(u"1.234,5"), 1234.5);
    loc.SetLanguage(0);
    EXPECT_EQ(loc.LocalNumberText(1234.5, 2), u"1,234.50");

    std::string stored;
    ASSERT_TRUE(Variant::R8(0.1).ToFileText(&stored));
    EXPECT_EQ(stored, "0.1");
    Variant read;
    ASSERT_TRUE(Variant::FromFileText(VexLib::VT_R8, "2.25", &read));
    EXPECT_EQ(read.ToDouble(), 2.25);
}

}  // namespace

TEST(LocaleNumbers, RealTextsReadAsStrtodInTheCLocale) { ExpectReadsAsInTheCLocale(); }

TEST(LocaleNumbers, RealTextsWriteAsPrintfInTheCLocale) { ExpectWritesAsInTheCLocale(); }

TEST(LocaleNumbers, LocalizerAndSettingsNumbers) { ExpectLocalizerAndSettingsAsInTheCLocale(); }

TEST(LocaleNumbers, UnchangedUnderADecimalCommaProcessLocale) {
    ProcessLocale locale(kDecimalCommaLocale);
    if (!locale.Active()) GTEST_SKIP() << kDecimalCommaLocale << " is not installed";
    // The C library itself now writes a comma: anything that follows it would too.
    ASSERT_EQ(ProcessLocale::PrintfOfThreeAndAHalf(), "3,5");
    ExpectReadsAsInTheCLocale();
    ExpectWritesAsInTheCLocale();
    ExpectLocalizerAndSettingsAsInTheCLocale();
}

}  // namespace tessaro
