// The step machine of a section measurement against the simulated stationary instrument
// over a pseudo-terminal: the road from the start edge through its stations to the end
// edge and End Transect, the questions that keep a step, the step keys, a template's
// last station, and a station the timer ends while a question is open.
#include <gtest/gtest.h>

#include <deque>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "processing/sample_blocks.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/measurement/station_steps.h"
#include "tests/stationary/measurement/station_link_fixture.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

// The answers the user gives, in order; what was asked and shown.
class ScriptedPrompts final : public IStationStepPrompts {
public:
    bool Ask(uint32_t textId, uint32_t) override {
        asked.push_back(textId);
        if (duringQuestion) duringQuestion();
        const bool yes = answers.empty() ? true : answers.front();
        if (!answers.empty()) answers.pop_front();
        return yes;
    }
    void Tell(uint32_t textId, uint32_t) override { told.push_back(textId); }
    void ShowStatus(uint32_t) override {}
    void HideStatus() override {}
    void FinishStatus(uint32_t code, const std::string&) override { finished.push_back(code); }
    IStatusHandler* Status() override { return status; }
    int RunStationDialog(int index, int32_t kind, StationRecord& record,
                         StationEntryContext& context) override {
        kinds.push_back(kind);
        if (duringDialog) duringDialog(kind);
        StationSetup& s = record.data.stationSetup;
        proposed.push_back(s.midLocationInTNTHMM);
        s.isEdge = kind == 1 || kind == 6;
        s.stationAvgTime = 3;
        s.midLocationInTNTHMM = 10000 * int32_t(kinds.size());
        context.stationIdCounter = uint16_t(context.stationIdCounter + 1);
        s.stationId = context.stationIdCounter;
        if (dialogs.empty()) return kStationDialogOk;
        const int result = dialogs.front();
        dialogs.pop_front();
        return result;
    }
    bool AcceptStation() override {
        ++results;
        return session && session->AcceptLastStation(*catalogDummy()) != 0;
    }
    void MeasurementEnded() override { ++ended; }
    bool AskSaveTemplate() override { return false; }
    void OpenTabsForStep(const ProcessStep& now, const ProcessStep&) override {
        steps.push_back(now.step);
    }
    void DetachLink() override { ++detached; }

    static StationParameterCatalog* catalogDummy();

    std::deque<bool> answers;
    std::deque<int> dialogs;
    std::function<void()> duringQuestion;
    std::function<void(int32_t kind)> duringDialog;  // a timer tick while a dialog is open
    std::vector<uint32_t> asked, told, finished;
    std::vector<int32_t> kinds, steps, proposed;
    int results = 0, ended = 0, detached = 0;
    IStatusHandler* status = nullptr;
    StationSession* session = nullptr;
};

StationParameterCatalog* ScriptedPrompts::catalogDummy() {
    static Localizer localizer;
    static StationParameterCatalog catalog{localizer, 0};
    return &catalog;
}

class StationStepsTest : public StationLinkTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Start());
        session->documentsFolder = folder.Path();
        prompts.status = &events;
        prompts.session = session.get();
        StationMeasurementController::Hooks hooks;
        hooks.stationComplete = [this] { machine->StationTimeReached(); };
        controller = std::make_unique<StationMeasurementController>(*session, hooks);
        machine = std::make_unique<StationStepMachine>(*session, *controller, prompts);
        machine->connected = [this] { return linkOpen; };
    }
    void TearDown() override {
        machine.reset();
        controller.reset();
        StationLinkTest::TearDown();
    }
    int32_t Step() const { return session->Model().step; }
    // Samples of a station step until the station ended: reviewed once more (the next
    // station may be averaging again by then).
    void MeasureStation() {
        ASSERT_EQ(Step(), 3);
        const int reviewed = prompts.results;
        nextSample_ = 1;
        ASSERT_TRUE(Within([&] {
            if (nextSample_ <= 6 && live->Idle()) Send(nextSample_++);
            controller->Tick();
            return prompts.results > reviewed;
        })) << "the station did not end on its averaging time";
    }
    // From standby through the start edge to the first station's averaging.
    void StartSection() {
        machine->ChangeStep(kStationNext);
        ASSERT_EQ(Step(), 3) << "start edge and first station confirmed: averaging";
    }
    int ActiveStations() const {
        int n = 0;
        for (const StationRecord& r : session->Model().stations.records)
            n += r.data.stationSetup.isStationMeasurement != 0;
        return n;
    }

    TempFolder folder;
    ScriptedPrompts prompts;
    std::unique_ptr<StationMeasurementController> controller;
    std::unique_ptr<StationStepMachine> machine;
    bool linkOpen = true;
    uint32_t nextSample_ = 1;
};

TEST_F(StationStepsTest, ASectionRunsFromTheStartEdgeThroughThreeStationsToEndTransect) {
    ASSERT_NO_FATAL_FAILURE(StartSection());
    EXPECT_TRUE(machine->started);
    EXPECT_EQ(prompts.kinds, (std::vector<int32_t>{1, 2}));
    for (int i = 0; i < 3; ++i) {
        // The fourth station's dialog (after the third station) ends the section.
        if (i == 2) prompts.dialogs.push_back(kStationDialogEndSection);
        ASSERT_NO_FATAL_FAILURE(MeasureStation());
        if (i < 2) {
            ASSERT_EQ(Step(), 3) << "station " << i + 2 << " averaging";
        }
    }
    // The fourth station's dialog chose the end of the section: the end edge.
    ASSERT_EQ(Step(), 6);
    EXPECT_EQ(prompts.results, 3);
    EXPECT_EQ(ActiveStations(), 5) << "two edges and three stations";
    EXPECT_EQ(session->Model().samples.Count(), 9) << "each station's three samples kept";
    ASSERT_GT(session->Model().samples.Count(), 0);
    EXPECT_EQ(
        LoadBlock<SampleSystemStatusBlock>(session->Model().samples.records[0].data.systemStatus)
            .goodCells,
        40)
        << "the instrument reports its good cells";
    ASSERT_TRUE(session->FileOpen());
    const std::string path = session->FilePath();

    machine->ChangeStep(kStationNext);
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(prompts.asked.back(), station_step_text::kEndQuestion);
    EXPECT_EQ(prompts.ended, 1) << "the discharge summary report (27253) asked for";
    EXPECT_EQ(prompts.detached, 1);
    EXPECT_TRUE(machine->finished);
    EXPECT_FALSE(session->FileOpen());
    EXPECT_EQ(CountOf("River_Stop"), 1u);
    EXPECT_EQ(CountOf("River_Step"), 6u) << "start and stop of each of three stations";

    StationSession reopened;
    ASSERT_EQ(reopened.OpenStationFile(path, 2, false, nullptr), 1) << path;
    ASSERT_EQ(reopened.Stations().Count(), session->Stations().Count());
    EXPECT_EQ(reopened.Model().samples.Count(), 9);
    for (int i = 0; i < reopened.Stations().Count(); ++i)
        EXPECT_EQ(reopened.Stations().records[size_t(i)].data.stationSetup.midLocationInTNTHMM,
                  session->Stations().records[size_t(i)].data.stationSetup.midLocationInTNTHMM)
            << "station " << i;
}

TEST_F(StationStepsTest, QuestionsAnsweredNoAndCancelledDialogsKeepTheStep) {
    ASSERT_NO_FATAL_FAILURE(StartSection());
    ASSERT_NO_FATAL_FAILURE(MeasureStation());
    ASSERT_EQ(Step(), 3);
    // Cancel at step 2 keeps 5: the second station is measured, the third cancelled.
    prompts.dialogs.push_back(kStationDialogCancel);
    ASSERT_NO_FATAL_FAILURE(MeasureStation());
    EXPECT_EQ(Step(), 5);
    // End edge, then next from 6 answered No keeps 6.
    machine->ChangeStep(kStationEndEdge);
    ASSERT_EQ(Step(), 6);
    prompts.answers.push_back(false);
    machine->ChangeStep(kStationNext);
    EXPECT_EQ(Step(), 6);
    EXPECT_EQ(prompts.ended, 0);
    EXPECT_EQ(CountOf("River_Stop"), 0u);
}

// The live preview runs from a station's end through the dialogs that follow it, and its
// timer may fire while one of them is open: the provisional entry it adds must not stay in
// the list the end edge joins (it would be written into the file as a sample between the
// last station and the end edge).
struct StationStepsPreviewCase {
    const char* legend;
    bool inEndChoice, inEndEdge;  // the dialogs a preview sample arrives in
    friend void PrintTo(const StationStepsPreviewCase& c, std::ostream* os) { *os << c.legend; }
};
class StationStepsPreviewTest : public StationStepsTest,
                                public ::testing::WithParamInterface<StationStepsPreviewCase> {};

TEST_P(StationStepsPreviewTest, APreviewTickInsideTheDialogsOfTheSectionEndLeavesOnlyStations) {
    const StationStepsPreviewCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartSection());
    prompts.dialogs.push_back(kStationDialogEndSection);
    int previews = 0;
    uint32_t number = 100;
    prompts.duringDialog = [&](int32_t kind) {
        if (!((kind == 2 && c.inEndChoice) || (kind == 6 && c.inEndEdge))) return;
        ASSERT_NE(controller->PreviewTimer(), 0u) << "the preview runs in dialog " << kind;
        Send(++number, 3);
        ASSERT_TRUE(Within([&] { return session->ProcessPreviewSample() == 1; }))
            << "no preview sample reached the session in dialog " << kind;
        ++previews;
    };
    ASSERT_NO_FATAL_FAILURE(MeasureStation());
    ASSERT_EQ(Step(), 6);
    EXPECT_EQ(previews, int(c.inEndChoice) + int(c.inEndEdge));
    const StationRecordList& list = session->Stations();
    ASSERT_EQ(list.Count(), 3) << "start edge, the station and the end edge";
    EXPECT_EQ(ActiveStations(), 3) << "no provisional entry among them";
    EXPECT_EQ(session->previewEnabled, 0);
    ASSERT_NE(session->GetLastSample(), nullptr);
    EXPECT_EQ(session->GetLastSample()->data.step, 6) << "the end edge is the last entry";
    ASSERT_TRUE(session->FileOpen());
    const std::string path = session->FilePath();
    machine->ChangeStep(kStationNext);
    ASSERT_EQ(Step(), 0);
    StationSession reopened;
    ASSERT_EQ(reopened.OpenStationFile(path, 2, false, nullptr), 1) << path;
    EXPECT_EQ(reopened.Stations().Count(), 3);
    EXPECT_EQ(reopened.Model().samples.Count(), 3) << "the station's three samples only";
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, StationStepsPreviewTest,
    ::testing::Values(
        StationStepsPreviewCase{"in the dialog that ends the section", true, false},
        StationStepsPreviewCase{"in the end edge's dialog", false, true},
        StationStepsPreviewCase{"in each", true, true}),
    [](const ::testing::TestParamInfo<StationStepsPreviewCase>& info) {
        return std::string(info.param.inEndChoice ? "EndChoice" : "") +
               (info.param.inEndEdge ? "EndEdge" : "");
    });

TEST_F(StationStepsTest, TheStepKeyActsOnceASecond) {
    machine->StepKey(10'000'000);
    ASSERT_EQ(Step(), 3);
    ASSERT_NO_FATAL_FAILURE(MeasureStation());
    ASSERT_EQ(Step(), 3);
    // Averaging: F5 ends the station (step 4 -> 5 -> next station, 3); the second press
    // within the second does nothing.
    const size_t before = prompts.kinds.size();
    machine->StepKey(20'000'000);
    machine->StepKey(20'900'000);
    EXPECT_EQ(prompts.kinds.size(), before + 1) << "one station dialog: one step change";
    EXPECT_EQ(prompts.results, 2);
    machine->StepKey(21'950'000);
    EXPECT_EQ(prompts.results, 3) << "more than a second after the last press";
}

TEST_F(StationStepsTest, AbortAfterDataEndsTheStationAsNextDoes) {
    ASSERT_NO_FATAL_FAILURE(StartSection());
    ASSERT_NO_FATAL_FAILURE(MeasureStation());
    ASSERT_EQ(Step(), 3);
    Send(1);
    Send(2);
    Send(3);
    ASSERT_TRUE(Within([&] {
        controller->Tick();
        return session->Stations().Count() >= 3 &&
               session->Stations().Last()->data.stationSetup.stationSampleCount >= 1;
    }));
    const int results = prompts.results;
    prompts.dialogs.push_back(kStationDialogCancel);
    machine->EndOrAbortKey();  // F8 at step 3: abort
    EXPECT_EQ(prompts.asked.back(), station_step_text::kAbortQuestion);
    EXPECT_EQ(prompts.results, results + 1) << "the station was stopped and reviewed";
    EXPECT_EQ(Step(), 5);
    EXPECT_EQ(controller->RecordingTimer(), 0u);
}

TEST_F(StationStepsTest, ATimerTickDuringTheAbortQuestionWaitsForTheAnswer) {
    ASSERT_NO_FATAL_FAILURE(StartSection());
    // The station reaches its averaging time while the abort question is open.
    prompts.answers.push_back(false);
    int stepSeen = -1;
    prompts.duringQuestion = [&] {
        prompts.duringQuestion = nullptr;
        machine->StationTimeReached();
        stepSeen = Step();
    };
    machine->ChangeStep(0);
    EXPECT_EQ(stepSeen, 3) << "nothing changed while the question was open";
    EXPECT_EQ(prompts.results, 1) << "after No the station ended as the timer asked";
}

TEST_F(StationStepsTest, ATemplateOfFiveStationsGoesToTheEndEdgeAfterFour) {
    std::vector<StationRecord> stations(5);
    for (size_t i = 0; i < stations.size(); ++i)
        stations[i].data.stationSetup.midLocationInTNTHMM = int32_t(5000 * (i + 1));
    machine->LoadTemplate(stations, "five.statemp", 0);
    ASSERT_NO_FATAL_FAILURE(StartSection());
    EXPECT_EQ(prompts.proposed, (std::vector<int32_t>{5000, 10000}))
        << "the template's stations proposed in turn";
    ASSERT_NO_FATAL_FAILURE(MeasureStation());
    ASSERT_EQ(Step(), 3);
    ASSERT_NO_FATAL_FAILURE(MeasureStation());
    ASSERT_EQ(Step(), 3);
    ASSERT_NO_FATAL_FAILURE(MeasureStation());
    EXPECT_EQ(Step(), 6) << "start edge and three stations: the fifth is the end edge";
    EXPECT_EQ(prompts.kinds.back(), 6);
}

TEST_F(StationStepsTest, NothingHappensWithoutALink) {
    linkOpen = false;
    machine->ChangeStep(kStationNext);
    machine->StepKey(5'000'000);
    EXPECT_EQ(Step(), 0);
    EXPECT_TRUE(prompts.kinds.empty());
    EXPECT_TRUE(river->Names().empty());
}

}  // namespace
}  // namespace tessaro
