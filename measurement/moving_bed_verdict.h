// What the moving-bed tests conclude, shared by their dialogs and the summary report:
// the warnings and errors of a loop test with its verdict, the SMBA criteria check, the
// refusal of a wrong SMBA file for the analysis and the SMBA verdict text, and the
// factor that turns metres and metres per second into the catalogue's display units.
//
// Every threshold compares SI values (m, m/s, degrees, percent), whatever is shown.
// Texts come from the string table in the user's language; numbers inside them are
// written in the locale's number format. Plain functions; the session they write to
// is the caller's, on the user-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "measurement/smba_result.h"

namespace tessaro {

class Localizer;
class LoopCalculator;
class ParameterTable;
class Session;

// String ids of the moving-bed tests' texts.
namespace moving_bed_text {
inline constexpr uint32_t kLoopMethod = 26906;
inline constexpr uint32_t kSmbaMethod = 26094;
inline constexpr uint32_t kWarningCaption = 27068;
inline constexpr uint32_t kInvalidEntryCaption = 26261;
inline constexpr uint32_t kProcessingSamples = 26396;
inline constexpr uint32_t kFileName = 26830;
inline constexpr uint32_t kPercentBadBt = 26897;
inline constexpr uint32_t kDirectionDifference = 26900;
inline constexpr uint32_t kNoCorrectionBelowMinimum = 26904;
inline constexpr uint32_t kNoCorrectionBelowOnePercent = 26903;
inline constexpr uint32_t kLoopIndicatesMovingBed = 27227;
inline constexpr uint32_t kLoopNotValid = 27225;
inline constexpr uint32_t kConsiderSuggestions = 27226;
inline constexpr uint32_t kSmbaCorrectionWarning = 27167;
inline constexpr uint32_t kSmbaNoCorrection = 27181;
inline constexpr uint32_t kSmbaShortInterval = 27101;
inline constexpr uint32_t kSmbaCancelQuestion = 27100;
inline constexpr uint32_t kSmbaNotAnSmbaFile = 27156;
inline constexpr uint32_t kSmbaAlreadyOpened = 27157;
// The criteria refused: a measurement time or a number of stations below 1.
inline constexpr uint32_t kSmbaCriteriaBelowOne = 29981;
}  // namespace moving_bed_text

// Below this moving-bed velocity (m/s) a loop recommends no correction and its closure
// direction is not checked.
inline constexpr double kMinimumMovingBedVelocity = 0.012;

// A loop test's findings: the warnings and errors, each ended by the given line ends,
// and the verdict. noCorrection is -1 when the verdict leaves that flag as it was (a
// test that is not valid).
struct LoopVerdict {
    std::string messages;
    std::string verdict;
    int32_t notValid = 0;
    int32_t noCorrection = -1;
};

// The checks of a computed loop result (the calculator's statistics) and its moving-bed
// velocity (m/s), in their order: slow water (the text of the unit system), more than
// 5 % bad bottom track, the direction error, more than 20 % bad bottom track, the long
// invalid run, a closure not upstream (not strictly between 135 and 225 degrees off the
// flow) with a moving bed; then the verdict. lineEnd ends a line ("\r\n" in a dialog,
// "\r" in the report); a message ends with two of them.
LoopVerdict EvaluateLoop(const LoopCalculator& loop, double movingBedVelocity, int32_t unitSystem,
                         std::string_view lineEnd);
// Stores the verdict's flags in the session (the processing tools read them).
void ApplyLoopVerdict(Session& session, const LoopVerdict& verdict);
// 26900 with the direction difference (0 when not a number) at one decimal.
std::string LoopDirectionLine(const Localizer& language, const LoopCalculator& loop);
// The number at the decimals in the locale's number format ("%0.<d>f" first).
std::string LocalNumber(const Localizer& language, double value, int decimals);

// The factor from SI to display units: the scale of the catalogue's velocity parameter
// (10001), with its English factor in English units. False without that parameter.
bool MovingBedDisplayFactor(const ParameterTable& catalog, double* factor);

// What the SMBA criteria ask of the user before the test starts.
enum class SmbaCriteriaCheck {
    kAccepted,  // 300 s or more and at least one station
    kAsk,       // below 300 s: the user confirms 27101
    kRefused,   // a time or a number of stations below 1 (kSmbaCriteriaBelowOne)
};
SmbaCriteriaCheck CheckSmbaCriteria(int32_t seconds, int32_t stations);
inline constexpr int32_t kSmbaRecommendedSeconds = 300;

// Why a file chosen as the next SMBA file of the analysis is refused: 27156 when its
// name without extension begins with "Loop_" (ASCII case ignored), 27157 when its name
// with extension is, exactly, that of an analysed file; 0 when it may be opened.
uint32_t SmbaFileRefusal(const std::string& path, const SmbaResultList& analysed);

// Sets each record's correction-recommended flag (potential error above 1 %) and gives
// the verdict text's id: 27167 when any record recommends a correction, else 27181.
uint32_t MarkSmbaRecommendations(SmbaResultList& analysed);
// The verdict of one result: 27167 above 1 %, else 27181.
inline uint32_t SmbaVerdictText(double potentialError) {
    return potentialError > 1.0 ? moving_bed_text::kSmbaCorrectionWarning
                                : moving_bed_text::kSmbaNoCorrection;
}

}  // namespace tessaro
