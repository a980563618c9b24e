#include "base/time_base.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/text.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/files.h"
#include "platform/kernel/stopwatch.h"

namespace tessaro {

namespace {

// Written by InitClock and StartHighResClock, read by every thread afterwards.
std::atomic<int64_t> g_utcOffset{0};       // (UTC - local) in 100-ns units
std::atomic<bool> g_highResolution{false};
std::atomic<int64_t> g_counterBase{0};     // monotonic microseconds at the start
std::atomic<int64_t> g_baseStamp{0};       // local stamp at the start

// Days from 2000-01-01 to a proleptic Gregorian date (month 1-12).
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 730425;  // 730425: 0000-03-01 to 2000-01-01
}

void CivilFromDays(int64_t days, int64_t* year, int* month, int* day) {
    const int64_t z = days + 730425;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = yoe + era * 400 + (*month <= 2);
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// One entry of the timed-event list.
struct TimedEntry {
    Event* event;
    int64_t due;
    int64_t period;  // microseconds; 0 = once
};

// The timed-event list with its timer thread. The "timer" is a deadline on the
// monotonic clock that the thread sleeps towards; each expiry runs a rescheduling
// pass under the list lock.
class Scheduler {
public:
    Scheduler() {
        entries_.reserve(5);
        thread_.Create([this] { Run(); }, "time base");
    }
    ~Scheduler() {
        {
            std::lock_guard<std::mutex> l(timerMutex_);
            stop_ = true;
        }
        timerCv_.notify_all();
        thread_.Join();
    }

    void Set(Event* event, int64_t due, int64_t period) {
        platform::CriticalSectionLock lock(lock_);
        bool found = false;
        for (TimedEntry& e : entries_) {
            if (e.event == event) {
                e.due = due;
                e.period = period;
                found = true;
                break;
            }
        }
        if (!found) entries_.push_back({event, due, period});
        RescheduleLocked();
    }

    void Remove(Event* event) {
        platform::CriticalSectionLock lock(lock_);
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].event == event) {
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        // The timer is left as it is: it may still fire and then finds nothing due.
    }

private:
    void Run() {
        for (;;) {
            {
                std::unique_lock<std::mutex> l(timerMutex_);
                for (;;) {
                    if (stop_) return;
                    if (armed_ && platform::MonotonicMicros() >= deadline_) break;
                    if (armed_)
                        timerCv_.wait_for(l, std::chrono::microseconds(deadline_ - platform::MonotonicMicros()));
                    else
                        timerCv_.wait(l);
                }
                armed_ = false;
            }
            platform::CriticalSectionLock lock(lock_);
            RescheduleLocked();
        }
    }

    void ArmTimer(int64_t relativeMicros) {
        {
            std::lock_guard<std::mutex> l(timerMutex_);
            armed_ = true;
            deadline_ = platform::MonotonicMicros() + (relativeMicros > 0 ? relativeMicros : 0);
        }
        timerCv_.notify_all();
    }

    void CancelTimer() {
        std::lock_guard<std::mutex> l(timerMutex_);
        armed_ = false;
    }

    // Sets every due event; a periodic entry moves to the first stamp of its period
    // grid after now + 1, so periods missed meanwhile fire once, not once each.
    void FireLocked() {
        const int64_t now = GetTimeUs();
        for (size_t i = 0; i < entries_.size();) {
            TimedEntry& e = entries_[i];
            if (e.due > now + 1) {
                ++i;
                continue;
            }
            e.event->Set();
            if (e.period > 0) {
                e.due += ((now + 1 - e.due) / e.period + 1) * e.period;
                ++i;
            } else {
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }

    void RescheduleLocked() {
        int64_t smallest = 0;
        do {
            FireLocked();
            timerIndex_ = -1;
            for (size_t i = 0; i < entries_.size(); ++i) {
                if (timerIndex_ < 0 || entries_[i].due < entries_[static_cast<size_t>(timerIndex_)].due)
                    timerIndex_ = static_cast<int>(i);
            }
            if (timerIndex_ < 0) {
                CancelTimer();
                return;
            }
            smallest = entries_[static_cast<size_t>(timerIndex_)].due;
            ArmTimer(smallest - GetTimeUs());
        } while (smallest != 0 && smallest <= GetTimeUs());
    }

    platform::CriticalSection lock_;
    std::vector<TimedEntry> entries_;
    int timerIndex_ = -1;

    std::mutex timerMutex_;
    std::condition_variable timerCv_;
    bool armed_ = false;
    int64_t deadline_ = 0;  // monotonic microseconds
    bool stop_ = false;
    platform::Thread thread_;
};

Scheduler& TheScheduler() {
    static Scheduler scheduler;
    return scheduler;
}

}  // namespace

void InitClock(bool noHighResolution) {
    const int64_t utc = platform::UtcFileTimeNow();
    const int64_t offsetSeconds = -static_cast<int64_t>(platform::LocalOffsetSeconds(utc));
    g_utcOffset = offsetSeconds * 10000000LL;
    if (!noHighResolution) StartHighResClock();
}

bool StartHighResClock() {
    static std::once_flag once;
    std::call_once(once, [] {
        TheScheduler();
        g_counterBase = platform::MonotonicMicros();
        g_baseStamp = LocalTimeUs();
        // Last, so that no thread sees the flag before the base it reads with it.
        g_highResolution.store(true, std::memory_order_release);
    });
    return true;
}

int64_t LocalTimeUs() { return (platform::LocalFileTimeNow() - kEpochFileTime) / 10; }

int64_t GetTimeUs() {
    if (!g_highResolution.load(std::memory_order_acquire)) return LocalTimeUs();
    return g_baseStamp.load(std::memory_order_relaxed) + platform::MonotonicMicros() -
           g_counterBase.load(std::memory_order_relaxed);
}

int64_t UtcOffsetFileTime() { return g_utcOffset.load(std::memory_order_relaxed); }

int64_t FileTimeToTimeUs(int64_t localFileTime) { return (localFileTime - kEpochFileTime) / 10; }
int64_t TimeUsToFileTime(int64_t t) { return t * 10 + kEpochFileTime; }
int64_t UtcToLocalFileTime(int64_t ft) { return ft - UtcOffsetFileTime(); }
int64_t LocalToUtcFileTime(int64_t ft) { return ft + UtcOffsetFileTime(); }
int64_t UtcFileTimeToTimeUs(int64_t utcFileTime) {
    return (utcFileTime - kEpochFileTime - UtcOffsetFileTime()) / 10;
}

bool SetFileTimeUs(const char* path, int64_t t) {
    platform::FileHandle file;
    if (!path || !file.Open(path, platform::FileMode::ReadExisting, 0)) return false;
    return file.SetWriteTime(t * 10 + UtcOffsetFileTime() + kEpochFileTime);
}

void TimeToCalendar(int64_t t, CalendarTime* out) {
    // Floor division keeps the time of day positive for stamps before the epoch.
    const int64_t hundredths = FloorDiv(t, 10000);
    const int64_t days = FloorDiv(hundredths, 8640000);
    const int64_t r = hundredths - days * 8640000;
    out->hundredths = static_cast<uint8_t>(r % 100);
    out->second = static_cast<uint8_t>((r / 100) % 60);
    out->minute = static_cast<uint8_t>((r / 6000) % 60);
    out->hour = static_cast<uint8_t>((r / 360000) % 24);
    int64_t year = 0;
    int month = 0, day = 0;
    CivilFromDays(days, &year, &month, &day);
    out->year = static_cast<int16_t>(year);
    out->month = static_cast<int8_t>(month);
    out->day = static_cast<int8_t>(day);
}

int64_t VariantTimeToTime(double date) {
    const double d = date - kEpochDate;
    // About 270000 years either way fit the 64-bit stamp; beyond that it is held at
    // its limits, and NaN gives 0.
    if (std::isnan(d)) return 0;
    if (d >= 1.0e8) return INT64_MAX;
    if (d <= -1.0e8) return INT64_MIN;
    const double whole = std::trunc(d);
    return int64_t(whole) * kMicrosPerDay + int64_t(std::llround((d - whole) * double(kMicrosPerDay)));
}

double TimeToVariantTime(int64_t t) {
    const int64_t days = t / kMicrosPerDay;
    const int64_t rest = t % kMicrosPerDay;
    return kEpochDate + double(days) + double(rest) / double(kMicrosPerDay);
}

int64_t CalendarToTime(int year, int month, int day, int hour, int minute, int second,
                       int64_t microseconds) {
    // A month outside 1-12 carries into the year.
    int64_t y = year + FloorDiv(month - 1, 12);
    int m = static_cast<int>(month - 1 - FloorDiv(month - 1, 12) * 12) + 1;
    const int64_t days = DaysFromCivil(y, m, 1) + (day - 1);
    return ((days * 86400) + hour * 3600LL + minute * 60LL + second) * 1000000LL + microseconds;
}

int64_t CalendarRecordToTime(const CalendarTime& r) {
    return CalendarToTime(r.year, r.month, r.day, r.hour, r.minute, r.second,
                          static_cast<int64_t>(r.hundredths) * 10000);
}

namespace {

// The field name between '[' and ']' at p, or empty when p holds no closed field.
std::string FieldAt(const char* p, const char** after) {
    const char* close = p[0] == '[' ? std::strchr(p + 1, ']') : nullptr;
    if (!close) return {};
    *after = close + 1;
    return std::string(p + 1, close);
}

std::string TimeText(int64_t t, const char* format) {
    std::string out;
    if (!format) return out;
    // Days and the time of day, counted down for stamps before the epoch; written
    // without a product that could leave the 64 bits at the ends of the range.
    int64_t days = t / kMicrosPerDay;
    int64_t rest = t % kMicrosPerDay;
    if (rest < 0) {
        rest += kMicrosPerDay;
        --days;
    }
    int64_t year = 0;
    int month = 0, day = 0;
    CivilFromDays(days, &year, &month, &day);
    const int64_t secondsOfDay = rest / 1000000;
    const int64_t micros = rest % 1000000;
    char buf[32];
    for (const char* p = format; *p;) {
        const char* after = nullptr;
        std::string field = FieldAt(p, &after);
        if (!after) {
            out += *p++;
            continue;
        }
        p = after;
        buf[0] = 0;
        if (field == "Y") std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(year));
        else if (field == "M") std::snprintf(buf, sizeof buf, "%02d", month);
        else if (field == "D") std::snprintf(buf, sizeof buf, "%02d", day);
        else if (field == "H" || field == "h")
            std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(secondsOfDay / 3600));
        else if (field == "m") std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(secondsOfDay / 60 % 60));
        else if (field == "s") std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(secondsOfDay % 60));
        else if (field == "ms") std::snprintf(buf, sizeof buf, "%03d", static_cast<int>(micros / 1000));
        else if (field == "us") std::snprintf(buf, sizeof buf, "%06d", static_cast<int>(micros));
        out += buf;
    }
    return out;
}

// Reads one field of a time text with ReadIntAt. That reader keeps 32 bits, so a run
// of more than 9 significant digits may have wrapped to a small value; no field takes
// such a value, so it marks the text out of range.
int64_t ReadTimeField(const char*& t, bool* outOfRange) {
    const char* p = t;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '+' || *p == '-') ++p;
    while (*p == '0') ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    if (p - digits > 9) *outOfRange = true;
    return ReadIntAt(t);
}

// ((((days * 24 + hour) * 60 + minute) * 60 + second) * 10^6 + micros; false when the
// stamp does not fit 64 bits.
bool StampFromFields(int64_t days, int64_t hour, int64_t minute, int64_t second, int64_t micros,
                     int64_t* out) {
    int64_t v = 0;
    return !__builtin_mul_overflow(days, 24, &v) && !__builtin_add_overflow(v, hour, &v) &&
           !__builtin_mul_overflow(v, 60, &v) && !__builtin_add_overflow(v, minute, &v) &&
           !__builtin_mul_overflow(v, 60, &v) && !__builtin_add_overflow(v, second, &v) &&
           !__builtin_mul_overflow(v, 1000000, &v) && !__builtin_add_overflow(v, micros, &v) &&
           (*out = v, true);
}

}  // namespace

void FormatTimeString(char*& out, int64_t t, const char* format) {
    AssignText(out, TimeText(t, format).c_str());
}

char* FormatTimeText(int64_t t, const char* format, char* out, size_t room) {
    if (!out || room == 0) return out;
    const std::string text = TimeText(t, format);
    const size_t n = text.size() < room ? text.size() : room - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return out;
}

bool ParseTimeText(const char* text, const char* format, int64_t* out) {
    if (!out) return false;
    *out = 0;
    if (!text || !format) return false;
    int64_t year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0, micros = 0;
    bool outOfRange = false;
    const char* t = text;
    for (const char* f = format; *f && *t;) {
        const char* after = nullptr;
        std::string field = FieldAt(f, &after);
        if (after) {
            f = after;
            if (field == "Y") year = ReadTimeField(t, &outOfRange);
            else if (field == "M") month = ReadTimeField(t, &outOfRange);
            else if (field == "D") day = ReadTimeField(t, &outOfRange);
            else if (field == "H" || field == "h") hour = ReadTimeField(t, &outOfRange);
            else if (field == "m") minute = ReadTimeField(t, &outOfRange);
            else if (field == "s") second = ReadTimeField(t, &outOfRange);
            else if (field == "ms") micros = ReadTimeField(t, &outOfRange) * 1000;
            else if (field == "us") micros = ReadTimeField(t, &outOfRange);
            continue;
        }
        if (*t != *f) {
            while (*t == ' ' || *t == '\t') ++t;
            if (*t != *f) return false;
        }
        ++t;
        ++f;
    }
    if (*format) {
        if (outOfRange || year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
            hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || micros < 0 ||
            micros > 999999)
            return false;
    }
    // The Gregorian calendar, as everywhere in the time base. A year so large that
    // its stamp leaves the 64 bits (from about 294000 on) is out of range.
    const int64_t days = DaysFromCivil(year, static_cast<int>(month), 1) + day - 1;
    int64_t stamp = 0;
    if (!StampFromFields(days, hour, minute, second, micros, &stamp)) return false;
    *out = stamp;
    return true;
}

bool SetTimedEvent(Event* event, int64_t due, int64_t period) {
    if (!event) return false;
    TheScheduler().Set(event, due, period);
    return true;
}

bool RemoveTimedEvent(Event* event) {
    TheScheduler().Remove(event);
    return true;
}

bool WaitUntil(int64_t t, Event* abortEvent) {
    Event own(Event::Mode::Manual);
    SetTimedEvent(&own, t, 0);
    if (GetTimeUs() >= t) {
        RemoveTimedEvent(&own);
        return true;
    }
    int which = 0;
    if (abortEvent)
        which = Event::WaitForAny({&own, abortEvent});
    else
        own.Wait();
    // Also after our own event fired: once the entry is gone under the list lock,
    // the timer thread is done with the event and it may be destroyed.
    RemoveTimedEvent(&own);
    return which == 0;
}

bool WaitForUs(uint32_t duration, Event* abortEvent) {
    return WaitUntil(GetTimeUs() + static_cast<int64_t>(duration), abortEvent);
}

Event* WaitForEvents(uint32_t milliseconds, Event* e1, Event* e2, Event* e3, Event* e4) {
    std::vector<Event*> events;
    for (Event* e : {e1, e2, e3, e4}) {
        if (!e) break;
        events.push_back(e);
    }
    if (events.empty()) return nullptr;
    const int i = Event::WaitForAny(events, milliseconds);
    return i < 0 ? nullptr : events[static_cast<size_t>(i)];
}

void DebugHalt(const char* text) {
    std::printf("\nHALT:\n%s\n", text ? text : "");
    std::fflush(stdout);
}

}  // namespace tessaro
