/*
 * Produces the text summary of a stored compass calibration and the path for a new .ccal file. The
 * summary loads the record into a temporary CalibrationEngine, compares its error with the pass
 * limit and formats the results in localized text. The verdict is also kept in a process-wide
 * atomic flag, separate from the flag callers set themselves; ClearCalibrationFlags resets both.
 * The path is built level by level under the documents folder.
 */
#include "compass/calibration_summary.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/localizer.h"
#include "base/safe_file_name.h"
#include "base/text.h"
#include "base/time_base.h"
#include "compass/calibration_engine.h"
#include "platform/kernel/files.h"
#include "platform/kernel/folders.h"

namespace tessaro {

namespace {

constexpr uint32_t kStringPassed = 27275;
constexpr uint32_t kStringFailed = 27276;
constexpr uint32_t kStringError = 27374;
constexpr uint32_t kSummaryMeanMagnitudeText = 27377;
constexpr uint32_t kStringPitch = 25155;
constexpr uint32_t kStringRoll = 25156;
// The limit itself passes: 0.50 is a pass and 0.51 a fail. An error that is not a number fails,
// because the comparison is then false.
constexpr double kPassLimitDegrees = 0.5;
constexpr size_t kMaxSummaryLength = 519;
constexpr size_t kMaxSerialLength = 32;

std::atomic<uint8_t> g_summaryPassed{0};
std::atomic<uint8_t> g_calibrationPassed{0};

// Widens each char on its own, which is correct for ASCII only; localized text must not go through
// here.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string Fixed2(double x) {
    char buffer[512];
    RealToText(buffer, sizeof buffer, x, 'f', 2);
    return Ascii(buffer);
}

// Truncation toward zero, held to the 32-bit range (no number gives 0).
std::u16string Whole(double x) {
    if (!std::isfinite(x)) return u"0";
    const double t = std::trunc(x);
    // The clamp comes before the cast, since converting an out-of-range double is undefined. For
    // example, -12.9 gives "-12".
    const long long v = t > 2147483647.0 ? 2147483647LL : t < -2147483648.0 ? -2147483648LL : (long long)t;
    return Ascii(std::to_string(v));
}

// The folder, with the level added when it exists or can be made, else unchanged.
std::string AddLevel(const std::string& folder, const std::string& level) {
    // A level that can't be made is left out, and the next one goes directly under its parent. The
    // result ends in '/' as long as the given folder does.
    const std::string path = folder + level;
    platform::PathInfo info;
    if ((platform::GetPathInfo(path, &info) && info.isFolder) || platform::MakeFolder(path)) return path + "/";
    return folder;
}

std::string TwoDigits(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

}  // namespace

uint8_t SummaryPassed() { return g_summaryPassed.load(); }
uint8_t CalibrationPassed() { return g_calibrationPassed.load(); }
void SetCalibrationPassed(uint8_t value) { g_calibrationPassed.store(value); }
void ClearCalibrationFlags() {
    g_summaryPassed.store(0);
    g_calibrationPassed.store(0);
}

// A null or unreadable record gives empty text and leaves the summary flag as it was, so the flag
// is meaningful only after a non-empty result.
std::u16string FormatCompassCalSummary(const ZtsRecord* record, SummaryLayout layout) {
    if (!record) return std::u16string();
    CalibrationEngine engine;
    if (!engine.ReadRecord(*record)) return std::u16string();
    const CalibrationSolution& s = engine.GetCurrentSolution();
    const bool cr = layout == SummaryLayout::kCr;
    const std::u16string end = cr ? u"\r" : u"\r\n";
    const bool passed = s.calibrationError <= kPassLimitDegrees;
    g_summaryPassed.store(passed ? 1 : 0);
    std::u16string text = Localizer::LoadStringW(passed ? kStringPassed : kStringFailed) + u" " + end;
    text += Localizer::LoadStringW(kStringError) + u": " + Fixed2(s.calibrationError) + u" deg" + end;
    text +=
        Localizer::LoadStringW(kSummaryMeanMagnitudeText) + u": " + Fixed2(s.meanMagnitude) + end;
    const std::u16string pitch = Localizer::LoadStringW(kStringPitch) + u": " + Whole(engine.PitchMin()) + u"/" +
                                 Whole(engine.PitchMax());
    const std::u16string roll = Localizer::LoadStringW(kStringRoll) + u": " + Whole(engine.RollMin()) + u"/" +
                                Whole(engine.RollMax());
    text += cr ? u"\r " + pitch + u" \r " + roll : pitch + u"  " + roll;
    // Cuts by UTF-16 units from the end, so long localized strings cost the roll figures first.
    if (text.size() > kMaxSummaryLength) text.resize(kMaxSummaryLength);
    return text;
}

// Returns an empty path when no documents folder is known. It creates folders as it goes, but not
// the file.
std::string MakeCcalPath(const std::string& serialNumber, const std::string& documentsFolder) {
    std::string folder = documentsFolder.empty() ? platform::DocumentsFolder() : documentsFolder;
    if (folder.empty()) return std::string();
    if (folder.back() != '/') folder += '/';
    // A documents folder not made yet is made, with every level above it.
    std::error_code ec;
    // The error_code form doesn't throw on failure; AddLevel then tests each level itself.
    std::filesystem::create_directories(folder, ec);
    CalendarTime now;
    // The clock is read once, so the day folder and the file name agree even around midnight.
    TimeToCalendar(GetTimeUs(), &now);
    folder = AddLevel(folder, "Bravik Data");
    folder = AddLevel(folder, std::to_string(now.year) + "_" + TwoDigits(now.month) + "_" + TwoDigits(now.day));
    folder = AddLevel(folder, "CompassCal");
    // The serial is cut to 32 characters before cleaning. An empty one gives a name ending in
    // "_sn.ccal".
    const std::string serial = serialNumber.empty() ? std::string() : SafeFileNamePart(serialNumber.substr(0, kMaxSerialLength));
    return folder + std::to_string(now.year) + "." + TwoDigits(now.month) + "." + TwoDigits(now.day) + "_" +
           TwoDigits(now.hour) + "." + TwoDigits(now.minute) + "." + TwoDigits(now.second) + "_sn" + serial + ".ccal";
}

}  // namespace tessaro
