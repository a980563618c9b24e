/*
 * Runs the set-time exchange as one straight sequence that leaves at the first failure: read the
 * clock, let the user choose, set it, then store and send the results. A single SetTimeResult is
 * filled on the way, and its defaults are what an early return reports. The two picker conversions
 * are separate helpers that go through the calendar functions, with the milliseconds worked out
 * apart.
 */
#include "measurement/set_time_command.h"

#include "base/handlers.h"
#include "base/time_base.h"
#include "catalogue/setup_model.h"
#include "measurement/system_connection.h"
#include "measurement/system_test.h"

namespace tessaro {

namespace {

constexpr int32_t kIdSetTimeStatus = 21013;
constexpr int32_t kIdPreviousTime = 21014;
constexpr int32_t kIdNewTime = 21015;

void ReportSetTimeError(IStatusHandler* status, uint32_t code, const char* text) {
    if (!status) return;
    if (IErrorHandler* errors = status->GetErrorHandler()) errors->ReportError(code, text);
}

// The outcome into the system results and the results record to the instrument.
bool SendResults(SystemConnection& connection, IStatusHandler* status, SetupModel& setup,
                 uint16_t version, const SetTimeResult& result) {
    ZtsValue outcome;
    outcome.SetByte(result.outcome);
    setup.SetResultValue(kIdSetTimeStatus, outcome);
    // After a Cancel only the outcome is stored; both times stay as they were.
    if (result.timeSet) {
        ZtsValue previous;
        // The old time must be read before it is overwritten below. When none is stored yet, the
        // previous time is left alone.
        if (setup.GetResultValue(kIdNewTime, previous))
            setup.SetResultValue(kIdPreviousTime, previous);
        ZtsValue now;
        now.SetTime64(result.sent);
        setup.SetResultValue(kIdNewTime, now);
    }
    return SendSystemResults(connection, status, setup, version);
}

}  // namespace

PickerTime PickerTimeOfStamp(int64_t stamp) {
    CalendarTime c{};
    TimeToCalendar(stamp, &c);
    PickerTime p;
    p.year = c.year;
    p.month = c.month;
    p.day = c.day;
    p.hour = c.hour;
    p.minute = c.minute;
    p.second = c.second;
    // The calendar carries hundredths; the pickers take the whole milliseconds.
    int64_t micros = stamp % 1000000;
    // The remainder of a negative stamp is negative in C++. A stamp of -1 gives -1, which becomes
    // 999999 and so 999 ms of the second before.
    if (micros < 0) micros += 1000000;
    p.millisecond = int(micros / 1000);
    return p;
}

int64_t StampOfPickerTime(const PickerTime& t) {
    return CalendarToTime(t.year, t.month, t.day, t.hour, t.minute, t.second,
                          int64_t(t.millisecond) * 1000);
}

SetTimeResult RunSetTimeCommand(SystemConnection& connection, IStatusHandler* status,
                                ISetTimeSteps& steps, SetupModel* setup, uint16_t version) {
    SetTimeResult result;
    steps.ShowStatus(kStringGettingTime);
    int64_t instrumentTime = 0;
    switch (connection.ReadInstrumentTime(status, &instrumentTime)) {
        case SystemConnection::TimeRead::Ok: break;
        case SystemConnection::TimeRead::NoReply:
            ReportSetTimeError(status, connection.LastError().code,
                               connection.LastError().text.c_str());
            steps.ShowFailure(kStringGetTimeFailed);
            return result;
        case SystemConnection::TimeRead::BadFormat:
            ReportSetTimeError(status, connection.LastError().code, "Invalid time format");
            steps.ShowFailure(kStringReadTimeFailed);
            return result;
    }
    steps.HideStatus();

    const SetTimeChoice choice = steps.Choose(instrumentTime);
    if (!choice.ok) {
        result.outcome = kSetTimeCancelled;
    } else {
        // The outcome is recorded before the clock is set, so after a failed setting it still
        // reads 2 or 3; timeSet tells whether the instrument took the time.
        result.outcome = choice.usePcTime ? kSetTimePcTime : kSetTimeChosen;
        steps.ShowStatus(kStringSettingTime);
        result.timeSet = connection.SetInstrumentTime(
            status, &result.sent, choice.usePcTime ? kInstrumentTimeNow : choice.time);
        if (result.timeSet) {
            steps.HideStatus();
        } else {
            // The clock was not set: the results keep their previous outcome and times.
            steps.ShowFailure(kStringSetTimeFailed);
            return result;
        }
    }
    // A layout of exactly 150 is left out; 151 is the first that sends. When nothing is sent,
    // resultsSent keeps its default of true.
    if (setup && version > kSetTimeResultsLayout)
        result.resultsSent = SendResults(connection, status, *setup, version, result);
    return result;
}

}  // namespace tessaro
