// ZTS values read and write their numbers with a "." whatever the process locale, so
// that definitions, 'get'/'set' texts and exports mean the same on every machine.
#include <gtest/gtest.h>

#include <string>

#include "records/zts_types.h"
#include "tests/support/process_locale.h"

namespace tessaro {

namespace {

void ExpectNumbersAsInTheCLocale() {
    ZtsValue v;
    v.ParseNumber("12.75");
    EXPECT_EQ(v.GetKind(), kZtsDouble);
    EXPECT_EQ(v.ToDouble(), 12.75);
    v.ParseNumber("-0.5");
    EXPECT_EQ(v.ToDouble(), -0.5);

    char buffer[ZtsValue::kZtsTextBufferSize];
    EXPECT_STREQ(ZtsValue(3.5).ToText(buffer), "3.5");
    EXPECT_STREQ(ZtsValue(1234567.0).ToText(buffer), "1.23457e+06");
    v.SetFloat(0.25f);
    EXPECT_STREQ(v.ToText(buffer), "0.25");
    EXPECT_EQ(ZtsValue(3.5).ToString(), "3.5");

    ASSERT_TRUE(v.FromText("2.25", kZtsDouble));
    EXPECT_EQ(v.ToDouble(), 2.25);
    ASSERT_TRUE(v.FromText(" -1.5e2 m", kZtsFloat));
    EXPECT_EQ(v.ToFloat(), -150.0f);

    // A text value converts through the same readers.
    v.SetString("7.125");
    EXPECT_EQ(v.ToDouble(), 7.125);
}

}  // namespace

TEST(ZtsLocale, NumberTextsInTheCLocale) { ExpectNumbersAsInTheCLocale(); }

TEST(ZtsLocale, NumberTextsUnchangedUnderADecimalCommaProcessLocale) {
    ProcessLocale locale(kDecimalCommaLocale);
    if (!locale.Active()) GTEST_SKIP() << kDecimalCommaLocale << " is not installed";
    ASSERT_EQ(ProcessLocale::PrintfOfThreeAndAHalf(), "3,5");
    ExpectNumbersAsInTheCLocale();
}

}  // namespace tessaro
