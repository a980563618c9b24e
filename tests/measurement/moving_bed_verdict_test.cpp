// The moving-bed tests' verdicts: the loop's warnings, errors and verdict over their
// thresholds, the SMBA criteria, the refused SMBA files and the SMBA verdict text.
#include <gtest/gtest.h>

#include <string>

#include "base/localizer.h"
#include "catalogue/parameter_table.h"
#include "measurement/moving_bed_verdict.h"
#include "measurement/session.h"
#include "processing/loop_moving_bed.h"

namespace tessaro {
namespace {

namespace t = moving_bed_text;

// Expectations name their messages by string id and look the text up here, so no wording is
// repeated in the tests.
std::string S(uint32_t id) { return Localizer::LoadStringUtf8(id); }

// A loop that passes every check: fast water, good bottom track, the closure upstream.
LoopCalculator GoodLoop() {
    // With the flow at 10 and the closure at 190 the two lie 180 degrees apart. A closure of 4 %
    // is above the 1 % limit, and 0 % lost bottom track is below both the 5 % and the 20 % limit.
    // Each row of the table starts from these values and changes just what it tests.
    LoopCalculator loop;
    loop.meanWaterVelocity = 0.8;
    loop.percentWithoutBt = 0;
    loop.meanFlowDirection = 10;
    loop.closureDirection = 190;
    loop.closurePercent = 4;
    return loop;
}

// A substring search: it also succeeds when other messages stand around the one looked for.
bool Has(const LoopVerdict& v, uint32_t id) { return v.messages.find(S(id)) != std::string::npos; }

TEST(LoopVerdictTest, ThresholdsAndVerdicts) {
    struct Row {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(LoopCalculator&);
        double vmb;
        uint32_t message;  // 0: no message at all
        // In the rows noCorrection is 0 for a moving bed to correct for, 1 for no correction, and
        // -1 when the loop is not valid and so says nothing about a correction.
        int32_t notValid, noCorrection;
        uint32_t verdict;
    };
    // Most limits are tested on the value itself and just past it. The direction rows are relative
    // to the flow of 10 degrees: 145 - 10 = 135 and 235 - 10 = 225, and both ends already count as
    // not upstream.
    const Row rows[] = {
        {"a moving bed", [](LoopCalculator&) {}, 0.05, 0, 0, 0, t::kLoopIndicatesMovingBed},
        {"0.012 m/s exactly: below the minimum, no closure check",
         [](LoopCalculator& l) { l.closureDirection = 10; }, 0.012, 0, 0, 1,
         t::kNoCorrectionBelowMinimum},
        {"a moving bed below 1 % of the water", [](LoopCalculator& l) { l.closurePercent = 1; },
         0.05, 0, 0, 1, t::kNoCorrectionBelowOnePercent},
        {"135 degrees off the flow is not upstream",
         [](LoopCalculator& l) { l.closureDirection = 145; }, 0.05, 27223, 1, -1, t::kLoopNotValid},
        {"225 degrees off the flow is not upstream",
         [](LoopCalculator& l) { l.closureDirection = 235; }, 0.05, 27223, 1, -1, t::kLoopNotValid},
        {"5 % bad bottom track exactly raises nothing",
         [](LoopCalculator& l) { l.percentWithoutBt = 5; }, 0.05, 0, 0, 0,
         t::kLoopIndicatesMovingBed},
        {"above 5 % a warning only", [](LoopCalculator& l) { l.percentWithoutBt = 5.1; }, 0.05,
         26898, 0, 0, t::kLoopIndicatesMovingBed},
        {"20 % exactly: the warning, no error", [](LoopCalculator& l) { l.percentWithoutBt = 20; },
         0.05, 26898, 0, 0, t::kLoopIndicatesMovingBed},
        {"above 20 % an error", [](LoopCalculator& l) { l.percentWithoutBt = 20.5; }, 0.05, 27220,
         1, -1, t::kLoopNotValid},
        {"a long run without bottom track", [](LoopCalculator& l) { l.btLossFlag = 1; }, 0.05,
         27222, 1, -1, t::kLoopNotValid},
        {"a direction difference beyond its tolerance",
         [](LoopCalculator& l) {
             // The difference of 4 is larger than the uncertainty of 3.5, which makes the loop not
             // valid.
             l.directionPercent = 6;
             l.directionDifference = 4;
             l.directionUncertainty = 3.5;
         },
         0.05, 27218, 1, -1, t::kLoopNotValid},
        {"the same difference within its tolerance",
         [](LoopCalculator& l) {
             // The magnitude of 4 equals the uncertainty of 4, and equality raises nothing; the
             // negative sign makes no error of it either.
             l.directionPercent = 6;
             l.directionDifference = -4;
             l.directionUncertainty = 4;
         },
         0.05, 0, 0, 0, t::kLoopIndicatesMovingBed},
        {"slow water warns", [](LoopCalculator& l) { l.meanWaterVelocity = 0.2; }, 0.05, 27199, 0,
         0, t::kLoopIndicatesMovingBed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh loop for each row keeps one row's change out of the next.
        LoopCalculator loop = GoodLoop();
        row.change(loop);
        const LoopVerdict v = EvaluateLoop(loop, row.vmb, kUnitsMetric, "\r\n");
        // Message id 0 demands an empty text, so these rows also catch a message that should not
        // be there.
        if (row.message) EXPECT_TRUE(Has(v, row.message)) << v.messages;
        else EXPECT_EQ(v.messages, "");
        EXPECT_EQ(v.notValid, row.notValid);
        EXPECT_EQ(v.noCorrection, row.noCorrection);
        // rfind from position 0 can match at the start only, so this is a "begins with" test; the
        // verdict may go on after that text.
        EXPECT_EQ(v.verdict.rfind(S(row.verdict), 0), 0u) << v.verdict;
    }
}

TEST(LoopVerdictTest, MessagesAreInOrderWithTheirLineEndsAndTheFlagsGoToTheSession) {
    LoopCalculator loop = GoodLoop();
    loop.meanWaterVelocity = 0.1;
    // 30 % exceeds both limits, so the warning 26898 and the error 27220 both appear, the warnings
    // ahead of the errors.
    loop.percentWithoutBt = 30;
    const LoopVerdict v = EvaluateLoop(loop, 0.05, kUnitsEnglish, "\r");
    EXPECT_EQ(v.messages, S(27214) + "\r" + S(27215) + "\r\r" + S(26898) + S(26899) + "\r\r" +
                              S(27220) + "\r" + S(27221) + "\r\r");
    EXPECT_EQ(v.verdict, S(27225) + "\r" + S(27226));
    Session session(u"x", u"x", nullptr, nullptr);
    // Set to 1 beforehand, so that a write by the verdict that is not valid would show.
    session.noLoopCorrection = 1;
    ApplyLoopVerdict(session, v);
    EXPECT_EQ(session.loopResultsInvalid, 1);
    EXPECT_EQ(session.noLoopCorrection, 1);  // a test that is not valid leaves it
    // A valid loop afterwards overwrites both flags, so the earlier result does not stick.
    ApplyLoopVerdict(session, EvaluateLoop(GoodLoop(), 0.05, kUnitsMetric, "\r"));
    EXPECT_EQ(session.loopResultsInvalid, 0);
    EXPECT_EQ(session.noLoopCorrection, 0);
}

TEST(SmbaChecksTest, CriteriaFilesAndVerdict) {
    // The first value is accepted from 300 on, and 299 leads to a question. Zero in either place,
    // or a negative first value, is refused even when the other value is sufficient.
    EXPECT_EQ(CheckSmbaCriteria(300, 3), SmbaCriteriaCheck::kAccepted);
    EXPECT_EQ(CheckSmbaCriteria(299, 3), SmbaCriteriaCheck::kAsk);
    EXPECT_EQ(CheckSmbaCriteria(1, 1), SmbaCriteriaCheck::kAsk);
    EXPECT_EQ(CheckSmbaCriteria(0, 3), SmbaCriteriaCheck::kRefused);
    EXPECT_EQ(CheckSmbaCriteria(300, 0), SmbaCriteriaCheck::kRefused);
    EXPECT_EQ(CheckSmbaCriteria(-5, 3), SmbaCriteriaCheck::kRefused);

    SmbaResultList analysed(20);
    SmbaResult first;
    first.name = "Smba_20260307140509.tsdr";
    first.potentialError = 1.0;
    analysed.Add(first);
    struct Row {
        const char* path;
        uint32_t refusal;
    };
    // The "Loop_" prefix is found in any letter case and after either kind of path separator, but
    // needs its underscore. The comparison with analysed files ignores the folder and respects
    // case, so "smba_" is a different file from "Smba_".
    const Row rows[] = {
        {"/data/Loop_20260307140509.tsdr", t::kSmbaNotAnSmbaFile},
        {"/data/loop_1.tsd", t::kSmbaNotAnSmbaFile},
        {"C:\\data\\LOOP_x.tsd", t::kSmbaNotAnSmbaFile},
        {"/data/Loop.tsd", 0},
        {"/elsewhere/Smba_20260307140509.tsdr", t::kSmbaAlreadyOpened},
        {"/data/smba_20260307140509.tsdr", 0},
        {"/data/Smba_20260307140510.tsdr", 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SmbaFileRefusal(row.path, analysed), row.refusal) << row.path;

    // 1 % exactly recommends nothing; above it, the warning.
    EXPECT_EQ(MarkSmbaRecommendations(analysed), t::kSmbaNoCorrection);
    EXPECT_EQ(analysed[0].correctionRecommended, 0);
    SmbaResult second;
    second.potentialError = 1.2;
    // One result above 1 % is enough to turn the verdict of the whole list into the warning.
    analysed.Add(second);
    EXPECT_EQ(MarkSmbaRecommendations(analysed), t::kSmbaCorrectionWarning);
    EXPECT_EQ(analysed[1].correctionRecommended, 1);
    EXPECT_EQ(SmbaVerdictText(1.0), t::kSmbaNoCorrection);
}

}  // namespace
}  // namespace tessaro
