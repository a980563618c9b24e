#include "base/time_base.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/text.h"
#include "platform/kernel/stopwatch.h"

namespace tessaro {

namespace {

constexpr int64_t kDay = kMicrosPerDay;

class TimeBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Five hours west of UTC, no daylight saving: local time is fixed for the test.
        setenv("TZ", "EST5", 1);
        tzset();
        InitClock(false);
    }
};

TEST_F(TimeBaseTest, CalendarToTimeCountsGregorianDays) {
    struct Case { int y, mo, d, h, mi, s; int64_t us; int64_t expected; };
    const Case cases[] = {
        {2000, 1, 1, 0, 0, 0, 0, 0},
        {2100, 3, 1, 0, 0, 0, 0, (36525 + 59) * kDay},  // 2100 is no leap year
        {2000, 3, 1, 0, 0, 0, 0, 60 * kDay},            // 2000 is one
        {2012, 2, 29, 0, 0, 0, 0, 4442 * kDay},
        {2001, 1, 1, 1, 1, 1, 120000, 366 * kDay + 3661000000LL + 120000},
        {1999, 12, 31, 0, 0, 0, 0, -kDay},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalendarToTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.us), c.expected) << c.y << "-" << c.mo;
}

TEST_F(TimeBaseTest, TimeToCalendarSplitsDateAndTime) {
    CalendarTime ct{};
    TimeToCalendar(366 * kDay, &ct);
    EXPECT_EQ(ct.year, 2001);
    EXPECT_EQ(ct.month, 1);
    EXPECT_EQ(ct.day, 1);
    EXPECT_EQ(ct.hour, 0);

    TimeToCalendar(3661LL * 1000000 + 120000, &ct);
    EXPECT_EQ(ct.year, 2000);
    EXPECT_EQ(ct.hour, 1);
    EXPECT_EQ(ct.minute, 1);
    EXPECT_EQ(ct.second, 1);
    EXPECT_EQ(ct.hundredths, 12);

    // Round trip over century boundaries, through the record form.
    for (int64_t t : {int64_t{0}, (36525 + 59) * kDay + int64_t{12345670000}, 146097 * kDay - 10000, 4442 * kDay}) {
        TimeToCalendar(t, &ct);
        EXPECT_EQ(CalendarRecordToTime(ct), t);
    }
    // Before the epoch the time of day stays positive: one hundredth before is 23:59:59.99.
    TimeToCalendar(-10000, &ct);
    EXPECT_EQ(ct.year, 1999);
    EXPECT_EQ(ct.month, 12);
    EXPECT_EQ(ct.day, 31);
    EXPECT_EQ(ct.hour, 23);
    EXPECT_EQ(ct.hundredths, 99);
}

TEST_F(TimeBaseTest, FormatTimeTextWritesFields) {
    struct Case { int64_t t; const char* format; const char* expected; };
    const Case cases[] = {
        {0, "[Y]/[M]/[D] [H]:[m]:[s].[ms]", "2000/01/01 00:00:00.000"},
        {CalendarToTime(2012, 2, 29, 13, 5, 9, 123456), "[Y][M][D]_[H][m][s]", "20120229_130509"},
        {CalendarToTime(2012, 2, 29, 13, 5, 9, 123456), "[h]:[m]:[s].[us]", "13:05:09.123456"},
        {CalendarToTime(2100, 3, 1), "[Y]-[M]-[D]", "2100-03-01"},
        {0, "[x]<[Y]>[", "<2000>["},  // an unknown field writes nothing; an open bracket is literal
        {0, "", ""},
    };
    for (const Case& c : cases) {
        char out[50];
        EXPECT_STREQ(FormatTimeText(c.t, c.format, out), c.expected) << c.format;
        HeapText text;
        FormatTimeString(text.Ref(), c.t, c.format);
        EXPECT_STREQ(text.CStr(), c.expected);
        EXPECT_EQ(text.Get() == nullptr, c.expected[0] == 0);
    }
    char small[8];
    EXPECT_STREQ(FormatTimeText(0, "[Y]/[M]/[D]", small, sizeof small), "2000/01");

    // The ends of the stamp range write a date without overflowing; the day before
    // the epoch shows as 1999/12/31 23:59:59.999 (Gregorian, counted back).
    char out[50];
    EXPECT_STREQ(FormatTimeText(-1000, "[Y]/[M]/[D] [H]:[m]:[s].[ms]", out), "1999/12/31 23:59:59.999");
    EXPECT_STREQ(FormatTimeText(INT64_MIN, "[Y]/[M]/[D] [H]:[m]:[s].[us]", out),
                 "-290278/12/22 19:59:05.224192");
    EXPECT_STREQ(FormatTimeText(INT64_MAX, "[Y]/[M]/[D] [H]:[m]:[s].[us]", out),
                 "294277/01/09 04:00:54.775807");
}

TEST_F(TimeBaseTest, ParseTimeTextReadsByFormat) {
    const char* kFormat = "[Y]/[M]/[D] [h]:[m]:[s]";
    struct Case { const char* text; const char* format; bool ok; int64_t expected; };
    const Case cases[] = {
        {"2012/02/29 00:00:00", kFormat, true, 4442 * kDay},
        {"2012/13/01 00:00:00", kFormat, false, 0},
        {"2012", kFormat, true, CalendarToTime(2012, 1, 1)},          // the text ends early
        {"2012/02/29   \t07:08:09", kFormat, true, CalendarToTime(2012, 2, 29, 7, 8, 9)},
        {"2012/02/29 x", kFormat, false, 0},                           // literal mismatch after blanks
        {"2012/02/29 24:00:00", kFormat, false, 0},
        {"2012/02/29 01:02:03.456", "[Y]/[M]/[D] [H]:[m]:[s].[ms]", true,
         CalendarToTime(2012, 2, 29, 1, 2, 3, 456000)},
        {"20120229_130509", "[Y][M][D]_[H][m][s]", false, 0},          // no separators: the year eats all
        {"2012-02-29 trailing", "[Y]-[M]-[D]", true, 4442 * kDay},     // the rest of the text is ignored
        {"2101/03/01 00:00:00", kFormat, true, CalendarToTime(2101, 3, 1)},
        // Texts are read in the Gregorian calendar, not with a leap day every fourth
        // year: 2100-03-01 is 36525 + 59 days after the epoch, and a 29th of February
        // 2100 (accepted, as every day 1-31 is) runs on into March.
        {"2100/03/01 00:00:00", kFormat, true, (36525 + 59) * kDay},
        {"2100/02/29 00:00:00", kFormat, true, (36525 + 59) * kDay},
        {"2400/03/01 00:00:00", kFormat, true, CalendarToTime(2400, 3, 1)},
        // Out of range: years whose stamp leaves 64 bits, digit runs a 32-bit reader
        // would wrap, milliseconds beyond a second (once an overflow in 32 bits).
        {"2000120/01/01 00:00:00", kFormat, false, 0},
        {"300000", kFormat, false, 0},
        {"4294969296", kFormat, false, 0},                             // wraps to 2000 in 32 bits
        {"2012/02/29 00:00:4294967297", kFormat, false, 0},
        {"2012/02/29 01:02:03.9999999", "[Y]/[M]/[D] [H]:[m]:[s].[ms]", false, 0},
        {"2012/02/29 01:02:03.1000", "[Y]/[M]/[D] [H]:[m]:[s].[ms]", false, 0},
        {"2012/02/29 01:02:03.-1", "[Y]/[M]/[D] [H]:[m]:[s].[ms]", false, 0},
        {"290000/01/01 00:00:00", kFormat, true, CalendarToTime(290000, 1, 1)},
        {"0000000002012/02/29", "[Y]/[M]/[D]", true, 4442 * kDay},     // leading zeros count for nothing
    };
    for (const Case& c : cases) {
        int64_t out = -1;
        EXPECT_EQ(ParseTimeText(c.text, c.format, &out), c.ok) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
    // What the writer writes, the reader reads.
    const int64_t t = CalendarToTime(2031, 7, 15, 23, 59, 58, 765000);
    const char* f = "[Y]/[M]/[D] [H]:[m]:[s].[ms]";
    int64_t back = 0;
    HeapText text;
    FormatTimeString(text.Ref(), t, f);
    ASSERT_TRUE(ParseTimeText(text.CStr(), f, &back));
    EXPECT_EQ(back, t);
}

TEST_F(TimeBaseTest, ClockFollowsLocalWallClock) {
    // Local time in the pinned zone is UTC - 5 h.
    const int64_t wall = (static_cast<int64_t>(std::time(nullptr)) - 946684800LL - 5 * 3600) * 1000000LL;
    EXPECT_LT(std::llabs(LocalTimeUs() - wall), 5 * 1000000LL);
    EXPECT_LT(std::llabs(GetTimeUs() - LocalTimeUs()), 5 * 1000000LL);
    EXPECT_EQ(UtcOffsetFileTime(), 5LL * 3600 * 10000000);
    // A UTC file time five hours after the epoch instant is local midnight 2000-01-01.
    EXPECT_EQ(UtcFileTimeToTimeUs(kEpochFileTime + 5LL * 3600 * 10000000), 0);
    EXPECT_EQ(LocalToUtcFileTime(UtcToLocalFileTime(1234567)), 1234567);
    EXPECT_EQ(FileTimeToTimeUs(TimeUsToFileTime(4442 * kDay)), 4442 * kDay);
}

TEST_F(TimeBaseTest, WaitUntilFiresOnTimeAndObeysAbort) {
    platform::Stopwatch sw;
    const int64_t due = GetTimeUs() + 50000;
    EXPECT_TRUE(WaitUntil(due, nullptr));
    EXPECT_GE(GetTimeUs(), due);
    EXPECT_LT(sw.ElapsedMs(), 5000u);

    EXPECT_TRUE(WaitUntil(GetTimeUs() - 1000000, nullptr));  // already past
    EXPECT_TRUE(WaitForUs(20000, nullptr));

    Event abort;
    platform::Thread setter;
    setter.Create([&] { platform::SleepMs(30); abort.Set(); }, "abort");
    sw.Restart();
    EXPECT_FALSE(WaitUntil(GetTimeUs() + 60 * 1000000LL, &abort));
    EXPECT_LT(sw.ElapsedMs(), 10000u);
    setter.Join();
}

TEST_F(TimeBaseTest, PeriodicEventSkipsMissedPeriods) {
    // Period 2 s, first due 7 s ago: three periods were missed. The event fires once
    // now, and next on its grid, 1 s from now; not once per missed period.
    Event ev;
    platform::Stopwatch sw;
    const int64_t now = GetTimeUs();
    ASSERT_TRUE(SetTimedEvent(&ev, now - 7000000, 2000000));
    ASSERT_TRUE(ev.Wait(5000));
    ev.Reset();
    EXPECT_FALSE(ev.Wait(200));  // missed periods would fire again at once
    ASSERT_TRUE(ev.Wait(10000));
    const uint32_t second = sw.ElapsedMs();
    RemoveTimedEvent(&ev);
    EXPECT_GE(second, 300u);
    EXPECT_LE(second, 1900u);
}

TEST_F(TimeBaseTest, UpdatingAnEntryMovesItsDueStamp) {
    Event ev;
    ASSERT_TRUE(SetTimedEvent(&ev, GetTimeUs() + 3600 * 1000000LL, 0));
    EXPECT_FALSE(ev.Wait(50));
    ASSERT_TRUE(SetTimedEvent(&ev, GetTimeUs() + 10000, 0));
    EXPECT_TRUE(ev.Wait(5000));
    RemoveTimedEvent(&ev);
}

TEST_F(TimeBaseTest, WaitForEventsAnswersTheSignalledOne) {
    Event a, b, c;
    EXPECT_EQ(WaitForEvents(10, &a, &b, &c), nullptr);
    b.Set();
    EXPECT_EQ(WaitForEvents(1000, &a, &b, &c), &b);
    // The list ends at the first null: c after it is not watched.
    c.Set();
    b.Reset();
    EXPECT_EQ(WaitForEvents(10, &a, nullptr, &c), nullptr);
}

void CountInto(std::unique_ptr<std::pair<int, Event*>> arg) {
    arg->first += 41;
    if (arg->first == 42) arg->second->Set();
}

TEST_F(TimeBaseTest, StartThreadHandsTheArgumentToTheThread) {
    Event done;
    auto thread = StartThread(&CountInto, std::make_unique<std::pair<int, Event*>>(1, &done), 0x10000);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(done.Wait(5000));
    EXPECT_TRUE(thread->Join(5000));
}

}  // namespace

}  // namespace tessaro
