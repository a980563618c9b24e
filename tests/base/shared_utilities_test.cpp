// Small helpers many callers rely on at their edges: prefix test, smallest and largest,
// decimal text, and automation dates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/numeric.h"
#include "base/text.h"
#include "base/time_base.h"

namespace tessaro {
namespace {

TEST(SharedUtilities, PrefixTestIgnoresAsciiCaseOnly) {
    EXPECT_TRUE(StartsWithNoCase("Loop_1", "loop_"));
    EXPECT_FALSE(StartsWithNoCase("Lo", "Loop_"));
    EXPECT_TRUE(StartsWithNoCase("", ""));
    EXPECT_TRUE(StartsWithNoCase(nullptr, nullptr));
    EXPECT_FALSE(StartsWithNoCase("L", ""));
    EXPECT_FALSE(StartsWithNoCase("L", nullptr));
    EXPECT_FALSE(StartsWithNoCase("\xC4x", "\xE4"));  // no folding beyond A to Z
}

TEST(SharedUtilities, MinAndMaxScanFromTheFirstElement) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double one[] = {4.5};
    EXPECT_EQ(ArrayMin(one, 1), 4.5);
    EXPECT_EQ(ArrayMax(one, 1), 4.5);
    EXPECT_EQ(ArrayMin(nullptr, 0), 0.0);
    EXPECT_EQ(ArrayMax(nullptr, 0), 0.0);
    const double mixed[] = {3, -1, nan, 7, -2};
    EXPECT_EQ(ArrayMin(mixed, 5), -2);
    EXPECT_EQ(ArrayMax(mixed, 5), 7);
    const double nanFirst[] = {nan, 1, 2};
    EXPECT_TRUE(std::isnan(ArrayMin(nanFirst, 3)));
    EXPECT_TRUE(std::isnan(ArrayMax(nanFirst, 3)));
}

TEST(SharedUtilities, DecimalTextReplacesTheText) {
    char* text = nullptr;
    AssignDecimalText(text, -2147483647 - 1);
    EXPECT_STREQ(text, "-2147483648");
    AssignDecimalText(text, 42);  // the old text is freed, not leaked
    EXPECT_STREQ(text, "42");
    AssignDecimalText(text, 0);
    EXPECT_STREQ(text, "0");
    FreeText(text);
}

TEST(SharedUtilities, AutomationDatesConvertToStamps) {
    const int64_t hour = 3600LL * 1000000LL;
    EXPECT_EQ(VariantTimeToTime(kEpochDate), 0);
    EXPECT_EQ(VariantTimeToTime(kEpochDate + 4.0 / 24.0), 4 * hour);
    EXPECT_EQ(VariantTimeToTime(kEpochDate + 12.0 / 1440.0), 720LL * 1000000LL);
    EXPECT_EQ(VariantTimeToTime(kEpochDate - 1.5), -kMicrosPerDay - kMicrosPerDay / 2);
    EXPECT_EQ(VariantTimeToTime(std::nan("")), 0);

    // 1899-12-30 is day 0 of the automation calendar.
    EXPECT_EQ(TimeToVariantTime(CalendarToTime(1899, 12, 30)), 0.0);
    EXPECT_EQ(TimeToVariantTime(0), kEpochDate);
    // A time of today survives the round trip to the microsecond, whole seconds and
    // odd microseconds alike.
    for (int64_t us : {0LL, 1LL, 999999LL, 123457LL}) {
        const int64_t t = CalendarToTime(2023, 5, 1, 12, 30, 15, us);
        const double date = TimeToVariantTime(t);
        EXPECT_NEAR(date, 45047.0 + (12 * 3600 + 30 * 60 + 15 + us * 1e-6) / 86400.0, 1e-9);
        EXPECT_EQ(VariantTimeToTime(date), t) << us;
    }
}

}  // namespace
}  // namespace tessaro
