// The short summary of a compass calibration (passed or not, the calibration error, the
// mean field magnitude, the pitch and roll range) built from the instrument's
// calibration record, and the path of a run's ".ccal" file. Texts come from the string
// tables in the user's language.
#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

class ZtsRecord;

enum class SummaryLayout { kCr, kCrLf };

// The process-wide flags: summary-passed is set by every summary that could read its
// record (1 when the calibration error is at most 0.5 degrees); calibration-passed takes
// it once a run has been stored in the instrument. The calibration dialog clears both.
uint8_t SummaryPassed();
uint8_t CalibrationPassed();
void SetCalibrationPassed(uint8_t value);
void ClearCalibrationFlags();

// Empty (flags unchanged) without a record or when the record cannot be read.
std::u16string FormatCompassCalSummary(const ZtsRecord* record, SummaryLayout layout);

// <documents>/Bravik Data/<yyyy_mm_dd>/CompassCal/<yyyy.mm.dd_hh.mm.ss>_sn<serial>.ccal
// at the current local time, each folder level created when missing (a level that cannot
// be created is left out). The serial number is reduced to a safe name of at most 32
// characters. Empty when there is no documents folder. documentsFolder empty: the
// user's documents folder.
std::string MakeCcalPath(const std::string& serialNumber, const std::string& documentsFolder = {});

}  // namespace tessaro
