// What the stationary discharge summary window's two commands decide without a window:
// when a report or a processing tool may act on a session, the compass-calibration and
// system-test texts the summary report prints, the results dialog of older firmware and the
// export of the text report.
//
// Window-free; user-interface thread. Nothing throws.
#pragma once

#include <cstdint>
#include <string>

#include "stationary/reports/station_summary_report.h"

namespace tessaro {

class StationSetupModel;

inline constexpr uint32_t kStrDisFilter = 27236;        // "ASCII Discharge Summary Files %1"
inline constexpr uint32_t kStrDisSaveTitle = 27237;     // "Save"
inline constexpr uint32_t kStrDisOpenError = 27030;     // "Error opening output file %1"
inline constexpr uint32_t kStrDisErrorCaption = 27031;  // "Error"

// The summary report and the ".dis" export act on a session that is not connected, or
// whose live measurement has ended.
inline bool StationReportAllowed(bool connected, bool finished) { return !connected || finished; }
// The processing tools act on a stored measurement only: neither connected nor finished.
inline bool StationToolsAllowed(bool connected, bool finished) { return !connected && !finished; }
// Firmware 2.30 and older (230) leaves the results to the results dialog.
inline bool StationNeedsResultsDialog(uint16_t firmwareVersion) { return firmwareVersion <= 230; }

// The system test's verdict from the set-up's results (battery in tenths of a volt,
// whole volts compared): the battery below 12 V, then the compass, the SD card and the
// temperature sensor; "System Test: PASS" when all are good.
std::string StationSystemTestText(const StationSetupModel& setup);
// The compass calibration's text: the session's own calibration text when it has one,
// otherwise the detailed report (type not 0) or the verdict with its score line.
std::string StationCompassCalText(const StationSetupModel& setup,
                                  const std::u16string& calibrationText);

// Writes the report's text file; on failure the message of the open error (the path in
// it) goes to message and false is answered.
bool ExportStationDis(const StationSummaryReport& report, const std::string& path,
                      std::string* message);

}  // namespace tessaro
