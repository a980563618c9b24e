/*
 * Turns a loop test's statistics and a list of SMBA results into message texts, verdict texts and
 * flags. EvaluateLoop runs its checks in order, gathering text and a not-valid flag, then picks
 * one verdict from what they left. It changes no session; ApplyLoopVerdict is the separate step
 * that stores the flags. The SMBA functions stand apart from the loop ones, and nothing here keeps
 * state between calls.
 */
#include "measurement/moving_bed_verdict.h"

#include <cmath>

#include "base/localizer.h"
#include "base/text.h"
#include "catalogue/parameter_table.h"
#include "measurement/session.h"
#include "processing/loop_moving_bed.h"

namespace tessaro {

namespace verdict_text = moving_bed_text;

namespace {

constexpr int32_t kVelocityParameter = 10001;
// Below this mean water speed (m/s) the loop is unreliable.
constexpr double kSlowWater = 0.24;
constexpr double kBadBtWarning = 5.0;
constexpr double kBadBtError = 20.0;
constexpr double kDirectionErrorPercent = 5.0;
constexpr double kDirectionDifferenceDegrees = 3.0;

// A statistic that could not be computed counts as zero, so a NaN direction error or difference
// raises no direction message.
double NumberOrZero(double x) { return std::isnan(x) ? 0.0 : x; }

std::string Text(uint32_t id) { return Localizer::LoadStringUtf8(id); }

// The name after the last '/' or '\\'.
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string LocalNumber(const Localizer& language, double value, int decimals) {
    return Utf16ToUtf8(language.LocalNumberText(value, decimals));
}

std::string LoopDirectionLine(const Localizer& language, const LoopCalculator& loop) {
    return Localizer::LoadStringUtf8(
        verdict_text::kDirectionDifference,
        LocalNumber(language, NumberOrZero(loop.directionDifference), 1));
}

LoopVerdict EvaluateLoop(const LoopCalculator& loop, double movingBedVelocity, int32_t unitSystem,
                         std::string_view lineEnd) {
    // notValid starts at 0 and is only ever raised, so one failed check decides the verdict
    // whatever the later ones find.
    LoopVerdict v;
    const std::string end(lineEnd);
    // Two texts on a line each, then an empty line.
    const auto message = [&](uint32_t first, uint32_t second) {
        v.messages += Text(first) + end + Text(second) + end + end;
    };
    // Slow water and the 5 % check below only warn: they add text but leave notValid alone.
    if (loop.meanWaterVelocity < kSlowWater)
        message(unitSystem == kUnitsMetric ? 27199 : 27214, 27215);
    // Both texts share one line here. At 25 % without bottom track this warning and the 20 % error
    // further down both appear.
    if (loop.percentWithoutBt > kBadBtWarning) v.messages += Text(26898) + Text(26899) + end + end;
    const double directionError = NumberOrZero(loop.directionPercent);
    const double tolerance = NumberOrZero(loop.directionUncertainty);
    const double difference = std::fabs(NumberOrZero(loop.directionDifference));
    // All three conditions must hold. An error of 6 % with a difference of 4 degrees passes when
    // the uncertainty is 5 degrees, but invalidates the test when it is 3.5.
    if (std::fabs(directionError) > kDirectionErrorPercent &&
        difference > kDirectionDifferenceDegrees && difference > tolerance) {
        message(27218, 27219);
        v.notValid = 1;
    }
    if (loop.percentWithoutBt > kBadBtError) {
        message(27220, 27221);
        v.notValid = 1;
    }
    if (loop.btLossFlag) {
        message(27222, 27221);
        v.notValid = 1;
    }
    // The plain difference needs no wrapping at 360 because the window is symmetric about 180:
    // flow 350 and closure 170 give 180, while flow 10 and closure 350 give 340, which is not
    // upstream.
    const double offFlow = std::fabs(loop.meanFlowDirection - loop.closureDirection);
    const bool upstream = offFlow > 135.0 && offFlow < 225.0;
    if (!upstream && movingBedVelocity > kMinimumMovingBedVelocity) {
        message(27223, 27224);
        v.notValid = 1;
    }
    if (v.notValid) {
        // noCorrection keeps its -1 on this path, which ApplyLoopVerdict relies on.
        v.verdict =
            Text(verdict_text::kLoopNotValid) + end + Text(verdict_text::kConsiderSuggestions);
    } else if (movingBedVelocity > kMinimumMovingBedVelocity && loop.closurePercent > 1.0) {
        v.verdict = Text(verdict_text::kLoopIndicatesMovingBed);
        v.noCorrection = 0;
    } else if (movingBedVelocity > kMinimumMovingBedVelocity) {
        v.verdict = Text(verdict_text::kNoCorrectionBelowOnePercent);
        v.noCorrection = 1;
    } else {
        v.verdict = Text(verdict_text::kNoCorrectionBelowMinimum);
        v.noCorrection = 1;
    }
    return v;
}

void ApplyLoopVerdict(Session& session, const LoopVerdict& verdict) {
    session.loopResultsInvalid = verdict.notValid;
    // A negative value means the test reached no conclusion, so the session's earlier choice
    // stays.
    if (verdict.noCorrection >= 0) session.noLoopCorrection = verdict.noCorrection;
}

bool MovingBedDisplayFactor(const ParameterTable& catalog, double* factor) {
    double scale = 1.0, offset = 0.0;
    const bool found = catalog.GetConversion(kVelocityParameter, scale, offset);
    *factor = scale;
    // The offset is dropped, and *factor is written even when the result is false.
    return found;
}

SmbaCriteriaCheck CheckSmbaCriteria(int32_t seconds, int32_t stations) {
    // Tested before the time, so 400 s with 0 stations is refused, not accepted.
    if (seconds < 1 || stations < 1) return SmbaCriteriaCheck::kRefused;
    return seconds >= kSmbaRecommendedSeconds ? SmbaCriteriaCheck::kAccepted
                                              : SmbaCriteriaCheck::kAsk;
}

uint32_t SmbaFileRefusal(const std::string& path, const SmbaResultList& analysed) {
    const std::string name = BaseName(path);
    // A name without a dot is kept whole, since rfind then gives npos.
    const std::string stem = name.substr(0, name.rfind('.'));
    if (stem.size() >= 5 && CompareTextNoCase(stem.substr(0, 5).c_str(), "loop_") == 0)
        return verdict_text::kSmbaNotAnSmbaFile;
    // Folders are ignored: a file of the same name from another folder is refused too.
    for (int i = 0; i < analysed.GetCount(); ++i)
        if (BaseName(analysed[i].name) == name) return verdict_text::kSmbaAlreadyOpened;
    return 0;
}

uint32_t MarkSmbaRecommendations(SmbaResultList& analysed) {
    bool any = false;
    for (int i = 0; i < analysed.GetCount(); ++i) {
        // Every record's flag is rewritten, so none survives from an earlier run; exactly 1.0
        // recommends nothing.
        analysed[i].correctionRecommended = analysed[i].potentialError > 1.0 ? 1 : 0;
        any = any || analysed[i].correctionRecommended;
    }
    return any ? verdict_text::kSmbaCorrectionWarning : verdict_text::kSmbaNoCorrection;
}

}  // namespace tessaro
