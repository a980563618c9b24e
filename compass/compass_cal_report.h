// The texts and files of a compass calibration run. CompassCalReport turns the score the
// compass reports after its own calibration (H horizontal rotation, V pitch and roll
// covered, Q field uniformity, 0 to 9 each; M magnetic influence in percent) into a short
// verdict with advice and a detailed report with explanations and recommendations, each
// twice: in English as narrow text (for the calibration files) and in the chosen language
// as wide text from the string tables (for the dialogs). CompassCalLog writes the run's
// result file, named by date, time and the compass's serial number, and appends entries
// to a log file.
//
// User-interface thread only (the localizer's string buffer is process-wide). The texts
// are cut to the 1300-character buffers the dialogs show them in. A result or log file
// that cannot be created or opened stays closed and its writes go nowhere, but the
// failure is reported once (error handler, when given, and the log channel) rather than
// lost: once per failed result file, and once per run of failed log openings.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "base/file.h"
#include "base/handlers.h"
#include "compass/compass_driver.h"

namespace tessaro {

// Error codes of the calibration files, with their texts.
inline constexpr uint32_t kCompassCalErrResultFile = 2401;
inline constexpr uint32_t kCompassCalErrLogFile = 2402;
inline constexpr char kCompassCalTextResultFile[] = "The compass calibration result file cannot be created.";
inline constexpr char kCompassCalTextLogFile[] = "The compass calibration log file cannot be opened.";

// Characters the report buffers hold, with the terminator.
inline constexpr size_t kCompassReportChars = 1300;
// At most this many characters of the serial number go into a file name.
inline constexpr size_t kCompassSerialNameChars = 32;

class CompassCalReport {
public:
    // Clamps the score in place (Q outside 0..9 becomes 0, M outside 0..100 becomes
    // 100), then writes the verdict, the advice and the interference sentence. The wide
    // text breaks lines with "\r\n" when lineBreakCrLf is set and "\r" alone when not;
    // the narrow text always uses "\r\n".
    void FormatVerdict(CompassCalScore& score, std::string& narrow, std::u16string& wide,
                       bool lineBreakCrLf) const;
    // The outcome, "CAUTION" when due, the five detail lines and the recommendations,
    // for a calibration of durationSeconds; the score is not clamped here.
    void FormatDetails(const CompassCalScore& score, std::string& narrow, std::u16string& wide,
                       bool lineBreakCrLf, uint32_t durationSeconds) const;
    // Whether the verdict text of the score is the failure, and whether the detail
    // text of a calibration of durationSeconds says it passed.
    static bool VerdictFailed(CompassCalScore score);
    static bool DetailsPassed(const CompassCalScore& score, uint32_t durationSeconds);

    // The same texts copied into the caller's buffers, each within its capacity
    // (characters with the terminating zero; a longer text is cut, a narrow one never
    // inside a character). A null buffer or a capacity of 0 is left alone.
    void FormatVerdict(CompassCalScore& score, char* narrow, size_t narrowCapacity, char16_t* wide,
                       size_t wideCapacity, bool lineBreakCrLf) const;
    void FormatDetails(const CompassCalScore& score, char* narrow, size_t narrowCapacity,
                       char16_t* wide, size_t wideCapacity, bool lineBreakCrLf,
                       uint32_t durationSeconds) const;
};

// "CompassCal<yyyy>.<mm>.<dd>_<hh>.<mm>.<ss>_sn<serial>.txt"; the serial reduced to a
// safe character set and at most kCompassSerialNameChars characters.
std::string CompassCalResultFileName(const std::tm& localTime, std::string_view serial);

// The folder of calibration files of a day: "<documents>/Bravik Data/<yyyy>_<mm>_<dd>/CompassCal/".
std::string CompassCalFolder(const std::string& documentsFolder, const std::tm& localDate);

class CompassCalLog {
public:
    CompassCalLog() = default;
    CompassCalLog(const CompassCalLog&) = delete;
    CompassCalLog& operator=(const CompassCalLog&) = delete;

    // Receives the one report of a file that cannot be created; may be null.
    void SetErrorHandler(IErrorHandler* handler) { errors_ = handler; }

    // Creates (replacing) the result file in folder ("/"-ended; one is added when
    // missing) named by the local time now (or *now) and the serial number.
    bool CreateResultFile(const std::string& folder, std::string_view serial, const std::tm* now = nullptr);
    // Writes the text to the result file (nothing when it is closed).
    void WriteText(std::string_view text);
    void CloseResult() { result_.Close(); }
    bool ResultOpen() const { return result_.IsOpen(); }
    const std::string& ResultPath() const { return resultPath_; }

    // Opens the log file for appending, created when missing.
    bool OpenLog(const std::string& path);
    void WriteLog(std::string_view text);
    void CloseLog() { log_.Close(); }

private:
    void Report(uint32_t code, const char* text, const std::string& path);

    File result_;
    File log_;
    std::string resultPath_;
    IErrorHandler* errors_ = nullptr;
    bool logFailureReported_ = false;
};

}  // namespace tessaro
