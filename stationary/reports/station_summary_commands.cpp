/*
 * Produces the texts for the compass calibration and the system test from results stored in the
 * set-up, and writes the text report to a file. Both texts read their numbers through Result(), so
 * they share its handling of a result that is absent.
 */
#include "stationary/reports/station_summary_commands.h"

#include <charconv>

#include "base/localizer.h"
#include "compass/compass_cal_report.h"
#include "compass/compass_driver.h"
#include "records/zts_types.h"
#include "stationary/catalogue/station_setup_model.h"

namespace tessaro {

namespace {

enum : int32_t {
    kCompassH = 21001,
    kCompassV = 21002,
    kCompassQ = 21003,
    kCompassType = 21004,
    kCompassM = 21005,
    kCompassDuration = 21006,
    kTestBattery = 21008,
    kTestDigital = 21009,
    kTestCompass = 21010,
    kTestTemperature = 21011,
};

// An absent result counts as 0. For the battery that reads as too low, while for the compass,
// digital and temperature tests, where 1 is a failure, it passes.
int64_t Result(const StationSetupModel& setup, int32_t id) {
    ZtsValue v;
    return setup.Model().GetResultValue(id, v) ? v.ToInt64() : 0;
}

}  // namespace

std::string StationSystemTestText(const StationSetupModel& setup) {
    // Integer division drops the tenths: 119 becomes 11 and fails the test below, 120 becomes 12
    // and passes.
    const int64_t volts = Result(setup, kTestBattery) / 10;
    uint32_t id = 26287;  // "System Test: PASS"
    if (volts < 12) id = 26288;
    else if (Result(setup, kTestCompass) == 1) id = 26289;
    else if (Result(setup, kTestDigital) == 1) id = 26290;
    else if (Result(setup, kTestTemperature) == 1) id = 26291;
    return Localizer::LoadStringUtf8(id);
}

std::string StationCompassCalText(const StationSetupModel& setup,
                                  const std::u16string& calibrationText) {
    if (!calibrationText.empty()) return Utf16ToUtf8(calibrationText);
    CompassCalScore score;
    // Each score is cut to its low byte, so it lies between 0 and 255.
    score.h = int32_t(uint8_t(Result(setup, kCompassH)));
    score.v = int32_t(uint8_t(Result(setup, kCompassV)));
    score.q = int32_t(uint8_t(Result(setup, kCompassQ)));
    score.m = float(uint8_t(Result(setup, kCompassM)));
    const uint8_t type = uint8_t(Result(setup, kCompassType));
    std::string narrow;
    std::u16string wide;
    if (type != 0) {
        CompassCalReport().FormatDetails(score, narrow, wide, false,
                                         uint32_t(Result(setup, kCompassDuration)));
        return Utf16ToUtf8(wide);
    }
    // The score line below prints these copied values, whatever FormatVerdict() does with its own
    // argument.
    const CompassCalScore shown = score;
    CompassCalReport().FormatVerdict(score, narrow, wide, false);
    char m[32];
    // to_chars() writes a decimal point in any locale, and a value of at most 255.00 fits the
    // buffer easily.
    const auto end =
        std::to_chars(m, m + sizeof m, double(shown.m), std::chars_format::fixed, 2).ptr;
    return Utf16ToUtf8(wide) +
           Localizer::LoadStringUtf8(25163, std::string(m, end), std::to_string(shown.q));
}

bool ExportStationDis(const StationSummaryReport& report, const std::string& path,
                      std::string* message) {
    if (WriteSummaryTextFile(path, report.TextReport())) return true;
    // The message is optional; a null pointer only drops the text.
    if (message) *message = Localizer::LoadStringUtf8(kStrDisOpenError, path);
    return false;
}

}  // namespace tessaro
