// The time base: stamps are signed 64-bit microseconds since 2000-01-01 00:00 local
// time. InitClock runs once at program start before any stamp is taken; afterwards
// the clock state is read-only and every function here may be called from any thread.
//
// Timed events: a scheduler thread sets registered events at their due stamps;
// periodic events skip the periods they missed instead of firing once for each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"

namespace tessaro {

using Event = platform::Event;

// Microseconds per day.
inline constexpr int64_t kMicrosPerDay = 86400LL * 1000000LL;
// The epoch as a file time (100-ns units since 1601-01-01), taken as is.
inline constexpr int64_t kEpochFileTime = 125911584000000000LL;
// The epoch as an automation date (days since 1899-12-30).
inline constexpr double kEpochDate = 36526.0;

// Clock ---------------------------------------------------------------------------

// Takes the local-time offset once and, unless noHighResolution, starts the
// monotonic clock anchored to the local wall clock and the timer thread.
void InitClock(bool noHighResolution);
// Starts the monotonic clock and the timer thread; false when the thread cannot run.
bool StartHighResClock();

// The time now: monotonic while the high-resolution clock runs (not moved by a clock
// change or daylight saving afterwards), else the local wall clock.
int64_t GetTimeUs();
// The local wall clock now, always.
int64_t LocalTimeUs();

// (UTC - local) at start-up in whole seconds, as 100-ns units.
int64_t UtcOffsetFileTime();

// File times ----------------------------------------------------------------------

int64_t FileTimeToTimeUs(int64_t localFileTime);
int64_t TimeUsToFileTime(int64_t t);  // a local file time
int64_t UtcToLocalFileTime(int64_t ft);
int64_t LocalToUtcFileTime(int64_t ft);
// A UTC file time (a file's last-write time) as a stamp.
int64_t UtcFileTimeToTimeUs(int64_t utcFileTime);
// Sets the last-write time of an existing file; false when it cannot be opened
// (it is opened for writing with no sharing) or the time cannot be set.
bool SetFileTimeUs(const char* path, int64_t t);

// Automation dates ----------------------------------------------------------------
// An automation (OLE) date counts days since 1899-12-30 00:00, the time of day as the
// fraction. Both directions treat it as one linear day count (dates before 1899-12-30
// with a time of day are not given the automation form's separate sign of the fraction).

// The stamp of an automation date: d = date - kEpochDate, whole days w = d truncated,
// w days plus (d - w) days in microseconds, rounded to the nearest microsecond (an
// automation date of today resolves about 0.6 us, so a truncation would lose one).
int64_t VariantTimeToTime(double date);
// The automation date of a stamp: kEpochDate plus its whole days plus the day fraction.
double TimeToVariantTime(int64_t t);

// Calendar ------------------------------------------------------------------------

struct CalendarTime {
    int16_t year;
    int8_t day;     // 1-31
    int8_t month;   // 1-12
    uint8_t minute;
    uint8_t hour;
    uint8_t hundredths;
    uint8_t second;
};

void TimeToCalendar(int64_t t, CalendarTime* out);
int64_t CalendarToTime(int year, int month, int day, int hour = 0, int minute = 0,
                       int second = 0, int64_t microseconds = 0);
int64_t CalendarRecordToTime(const CalendarTime& record);

// Time texts ----------------------------------------------------------------------
// Formats hold fields in square brackets ([Y] [M] [D] [H] [h] [m] [s] [ms] [us]);
// every other character is literal; an unknown field writes and reads nothing. Dates
// are Gregorian in both directions, like the calendar functions above (2100 is no
// leap year); stamps before the epoch write their date counted back from it.

// Writes t into out with a terminating zero, cut to fit room bytes (50 are enough
// for the formats in use); returns out.
char* FormatTimeText(int64_t t, const char* format, char* out, size_t room = 50);
// The same into a heap-held text (the old one is freed; null for an empty result).
void FormatTimeString(char*& out, int64_t t, const char* format);
// Reads a stamp by the format; false (and *out = 0) when a literal does not match,
// a value is out of range (a digit run too long for its field included) or the
// stamp would not fit 64 bits.
bool ParseTimeText(const char* text, const char* format, int64_t* out);

// Timed events and waits ----------------------------------------------------------

// Registers (or updates) an event to be set at due and then every period
// microseconds (0: once). The event must stay alive until it is removed.
bool SetTimedEvent(Event* event, int64_t due, int64_t period);
// Removes the entry of an event, if any; once it returns the scheduler no longer
// touches the event.
bool RemoveTimedEvent(Event* event);

// Waits until the time base reaches t or abortEvent (may be null) is signalled;
// true when the time was reached.
bool WaitUntil(int64_t t, Event* abortEvent);
bool WaitForUs(uint32_t duration, Event* abortEvent);

// Waits up to milliseconds for any of up to four events (the list ends at the first
// null; e1 is required); the signalled one, or null on time-out.
Event* WaitForEvents(uint32_t milliseconds, Event* e1, Event* e2 = nullptr,
                     Event* e3 = nullptr, Event* e4 = nullptr);

// Threads and small helpers -------------------------------------------------------

// Starts a thread that runs function(argument), handing it the argument's ownership.
// The owner joins the thread through the answer (its destructor joins too). When the
// thread cannot be created the argument is freed and null is answered. Stacks are the
// system's default, larger than any size the callers ask; stackSize is accepted for
// them and not used.
template <class T>
std::unique_ptr<platform::Thread> StartThread(void (*function)(std::unique_ptr<T>),
                                              std::unique_ptr<T> argument, uint32_t stackSize,
                                              const std::string& name = "worker") {
    (void)stackSize;
    auto thread = std::make_unique<platform::Thread>();
    // std::function needs a copyable callable; the shared holder carries the argument.
    auto holder = std::make_shared<std::unique_ptr<T>>(std::move(argument));
    if (!thread->Create([function, holder] { function(std::move(*holder)); }, name)) return nullptr;
    return thread;
}

using platform::SleepMs;

// Writes "\nHALT:" and the text as two lines to standard output and flushes it; the
// program goes on.
void DebugHalt(const char* text);

}  // namespace tessaro
