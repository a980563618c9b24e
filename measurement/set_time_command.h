// Setting the instrument's clock: what the "Set System Time" dialog shows and returns,
// and the whole set-time command of a session window with its steps put behind an
// interface, so that the command runs against an instrument without windows.
//
// The command: "Getting system time…" (25114) while the instrument's "Time" is read;
// no answer shows 25115, an answer that is no 8-byte time 25116 (the error handler is
// told "Invalid time format"). The status goes, the dialog runs with the instrument's
// time; Cancel is outcome 1 and sends nothing, "Use PC time" outcome 2 (the connection
// takes the PC's time as it sends), a time picked by hand outcome 3. "Setting system
// time…" (25117) while the time is set; a failure shows 25119 and leaves the system
// results as they were. For layouts above 150 the outcome of a Cancel or a successful
// setting and, after a setting, the time set (21015, its previous value moving to
// 21014) go into the session's system results, which are written into the results
// record and sent (up to 3 attempts).
//
// User-interface thread; the connection, the setup model and the steps are borrowed.
#pragma once

#include <cstdint>

namespace tessaro {

class IStatusHandler;
class SetupModel;
class SystemConnection;

// The date and time of the dialog's two pickers (local time, milliseconds at most).
struct PickerTime {
    int year = 2000, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    bool operator==(const PickerTime&) const = default;
};

// A stamp (microseconds since 2000-01-01 00:00 local time) as the pickers show it; the
// microseconds below the millisecond are dropped.
PickerTime PickerTimeOfStamp(int64_t stamp);
// The stamp of what the pickers hold.
int64_t StampOfPickerTime(const PickerTime& picked);

// The application's set-time outcome.
enum SetTimeOutcome : uint8_t {
    kSetTimeNotRun = 0,  // the instrument's time could not be read
    kSetTimeCancelled = 1,
    kSetTimePcTime = 2,
    kSetTimeChosen = 3,
};

// What the dialog returns: OK ("Set Time") or not, the check box and the picked time.
struct SetTimeChoice {
    bool ok = false;
    bool usePcTime = true;
    int64_t time = 0;
};

// What the command needs of the windows.
class ISetTimeSteps {
public:
    // The progress window with a status string, and without it.
    virtual void ShowStatus(uint32_t stringId) = 0;
    virtual void HideStatus() = 0;
    // A failure the user is shown (string id).
    virtual void ShowFailure(uint32_t stringId) = 0;
    // Runs the dialog over the instrument's time.
    virtual SetTimeChoice Choose(int64_t instrumentTime) = 0;

protected:
    ~ISetTimeSteps() = default;
};

struct SetTimeResult {
    SetTimeOutcome outcome = kSetTimeNotRun;
    bool timeSet = false;     // the instrument took the time
    int64_t sent = 0;         // the time it took
    bool resultsSent = true;  // false when the system results could not be sent
};

// The string ids the command shows.
inline constexpr uint32_t kStringGettingTime = 25114;
inline constexpr uint32_t kStringGetTimeFailed = 25115;
inline constexpr uint32_t kStringReadTimeFailed = 25116;
inline constexpr uint32_t kStringSettingTime = 25117;
inline constexpr uint32_t kStringSetTimeFailed = 25119;
// Above this layout length the system results carry the set-time outcome.
inline constexpr uint16_t kSetTimeResultsLayout = 150;

// Runs the command. setup may be null (no system results are kept); version is the
// instrument's layout version (the system information's definition version).
SetTimeResult RunSetTimeCommand(SystemConnection& connection, IStatusHandler* status,
                                ISetTimeSteps& steps, SetupModel* setup, uint16_t version);

}  // namespace tessaro
