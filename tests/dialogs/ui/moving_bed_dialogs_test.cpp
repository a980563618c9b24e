// The moving-bed test dialogs headless: the loop results of a stored loop file (only
// Close, the verdict stored in the session), the SMBA criteria with their questions and
// refusals, the SMBA analysis of stored files (its list, the verdict, the refused next
// files), and the live loop and SMBA dialogs against the simulated instrument, their
// timer ticks driven by the test on a stepped stopwatch.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ui/application.h"
#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/ui/dlg_loop_method.h"
#include "dialogs/ui/dlg_smba_method.h"
#include "measurement/moving_bed_verdict.h"
#include "measurement/session.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/message_box.h"
#include "tests/support/river_session_sim.h"
#include "tests/support/synthetic_transect.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Works the loop and SMBA dialogs from inside their Run: Hook plants steps that click items and
// read texts, while message boxes are answered with the fixture's answer and noted in messages.
// The result dialogs get a Session filled with a synthetic river in memory. The live fixture adds
// a simulated instrument and puts lambdas in place of the dialogs' clock and result windows, so a
// test moves time by setting now and calling TimerTick. Expected messages are mostly loaded by
// string id, not spelled out, so they follow the text resources.
std::string S(uint32_t id) { return Localizer::LoadStringUtf8(id); }

// Set up in the constructor and destructor, not in SetUp and TearDown, so the live fixture can
// have a SetUp of its own without having to call this one.
class MovingBedDialogTest : public ::testing::Test {
protected:
    MovingBedDialogTest() {
        localizer.SetLanguage(0);
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            messages.push_back(r.text);
            // Read when a box appears, not when the hook is installed, so a test can change its
            // answer between two clicks.
            return answer;
        });
        owner.Create(nullptr, {0, 0, 400, 300}, "owner", ui::kStyleCaption);
    }
    ~MovingBedDialogTest() override {
        ui::ClearTestHooks();
        owner.Destroy();
        ui::Application::Instance()->ProcessPendingEvents();
    }
    // Only installs the steps; they run in the next dialog's Run, once. Taking a copy before
    // clearing keeps them alive while they execute.
    void Hook(std::function<void(ui::Dialog&)> steps) {
        ui::SetDialogHook([steps](ui::Dialog& d) {
            const std::function<void(ui::Dialog&)> run = steps;
            ui::SetDialogHook({});
            run(d);
        });
    }
    // A stored transect of the synthetic river in a file session.
    std::unique_ptr<Session> StoredSession(const char16_t* path) {
        SyntheticTransect river;
        river.samples = 12;
        river.edgeSamples = 2;
        river.cells = 6;
        auto s = std::make_unique<Session>(path, path, nullptr, nullptr);
        TransectData& data = s->Transect();
        river.Configure(data.setup);
        // A non-fatal check, because the fatal kind returns without a value and cannot be used in
        // a function that returns one.
        for (int32_t i = 0; i < river.samples; ++i) EXPECT_TRUE(data.listB.Add(river.Sample(i)));
        // Puts the cursor on the last sample, count - 1, before the configurations are built and
        // the transect is reprocessed; both need the setup and samples to be in place.
        data.listB.cursor = data.listB.Count() - 1;
        data.BuildConfigurations();
        EXPECT_TRUE(data.Reprocess(false, false));
        return s;
    }

    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    Application app;
    ui::Window owner;
    std::vector<std::string> messages;
    int answer = ui::kIdOk;
};

TEST_F(MovingBedDialogTest, ALoopFileShowsItsResultsWithCloseOnlyAndStoresTheVerdict) {
    auto loop = StoredSession(u"/data/Loop_20240517093000r.tsdr");
    // A marker the dialog has to overwrite: the last check compares this field with the flag of
    // the expected verdict, and a value left as it was would not match.
    loop->loopResultsInvalid = 5;
    std::string verdict, labels;
    Hook([&](ui::Dialog& d) {
        EXPECT_FALSE(d.IsItemVisible(CDlgLoopMethodResults::kContinue));
        // With "Continue" hidden, the Repeat button is the only way out and serves as Close, which
        // is why the steps click kRepeat.
        EXPECT_EQ(d.GetItemText(CDlgLoopMethodResults::kRepeat), "Close");
        EXPECT_EQ(d.GetText(), "Loop Method");
        verdict = d.GetItemText(CDlgLoopMethodResults::kVerdict);
        labels = d.GetItemText(CDlgLoopMethodResults::kDistanceLabel);
        // Only the fixed beginning is compared, as the angle that follows comes from the computed
        // loop.
        EXPECT_EQ(d.GetItemText(CDlgLoopMethodResults::kMessages)
                      .rfind("Difference in flow direction between out and back sections: ", 0),
                  0u);
        d.ClickItem(CDlgLoopMethodResults::kRepeat);
    });
    CDlgLoopMethodResults dlg(app, *loop, catalog);
    EXPECT_EQ(dlg.Run(&owner), ui::kIdCancel);
    EXPECT_EQ(labels, "Distance Made Good (m)");  // the catalogue is in metric units
    // The same verdict as the shared function gives, and its flag in the session.
    const LoopVerdict expected =
        EvaluateLoop(loop->loopCalculator, loop->ComputeLoopResult(), catalog.UnitSystem(), "\r\n");
    // The expected text is computed from the same session, so the test holds whatever verdict the
    // synthetic river earns.
    EXPECT_EQ(verdict, expected.verdict);
    EXPECT_EQ(loop->loopResultsInvalid, expected.notValid);
}

TEST_F(MovingBedDialogTest, SmbaCriteriaAskBelow300SecondsAndRefuseValuesBelowOne) {
    // One attempt with OK: the two entries, the reply to any question, the message expected first
    // and whether the dialog accepts.
    struct Row {
        const char* seconds;
        const char* stations;
        int answer;
        std::vector<std::string> messages;
        bool accepted;
    };
    // 300 s is the first interval taken without a question; 299 s depends on the reply. Entries
    // below one are refused although the reply is Yes, and 0 s, which is also below 300, gets the
    // refusal as its first message and not the question.
    const Row rows[] = {
        {"300", "3", ui::kIdNo, {}, true},
        {"299", "3", ui::kIdNo, {S(moving_bed_text::kSmbaShortInterval)}, false},
        {"299", "3", ui::kIdYes, {S(moving_bed_text::kSmbaShortInterval)}, true},
        {"0", "3", ui::kIdYes, {S(moving_bed_text::kSmbaCriteriaBelowOne)}, false},
        {"300", "0", ui::kIdYes, {S(moving_bed_text::kSmbaCriteriaBelowOne)}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.seconds) + " s, " + row.stations + " stations");
        messages.clear();
        answer = row.answer;
        bool open = false;
        Hook([&](ui::Dialog& d) {
            // Every row opens a new dialog, which has to start from the constructor's 300 and 3
            // and not from the row before.
            EXPECT_EQ(d.GetItemText(DlgSmbaCriteria::kSeconds), "300");
            EXPECT_EQ(d.GetItemText(DlgSmbaCriteria::kStations), "3");
            d.SetItemText(DlgSmbaCriteria::kSeconds, row.seconds);
            d.SetItemText(DlgSmbaCriteria::kStations, row.stations);
            d.ClickItem(DlgSmbaCriteria::kOk);
            // Tells whether OK was refused: an accepted entry has ended the dialog by now, and
            // clicking Cancel is then neither needed nor wanted.
            open = d.IsVisible() && !d.Ended();
            if (open) {
                answer = ui::kIdYes;  // Cancel asks too
                d.ClickItem(DlgSmbaCriteria::kCancel);
            }
        });
        DlgSmbaCriteria dlg(300, 3);
        const int result = dlg.Run(&owner);
        EXPECT_EQ(result == ui::kIdOk, row.accepted);
        EXPECT_EQ(open, !row.accepted);
        if (!row.accepted) {
            // A refused row leaves at least two messages: the one from OK first and the cancel
            // question last, so front and back are checked separately.
            EXPECT_EQ(messages.back(), S(moving_bed_text::kSmbaCancelQuestion));
        } else {
            EXPECT_EQ(dlg.Seconds(), std::stoi(row.seconds));
        }
        if (!row.messages.empty()) {
            EXPECT_EQ(messages.front(), row.messages.front());
        }
    }
}

TEST_F(MovingBedDialogTest, TheSmbaAnalysisListsItsFilesAndRefusesLoopAndRepeatedFiles) {
    auto smba = StoredSession(u"/data/Smba_20240517100000r.tsdr");
    // The name is set on the application as well as in the session's path; the list's first row
    // must show it.
    app.smbaFileName = "Smba_20240517100000r.tsdr";
    // In order: a loop file, a file with the name of the open one in another folder, and a new
    // SMBA file. The second is refused although its path differs, so the name alone decides.
    std::vector<std::string> answers = {"/data/loop_20240517.tsdr",
                                        "/other/Smba_20240517100000r.tsdr",
                                        "/data/Smba_20240517101500r.tsdr"};
    // Hands out one answer for each question, matching the three clicks on "Open Additional"
    // below.
    ui::SetFileDialogHook([&](const ui::FileDialogRequest&) {
        std::string a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    std::string verdict;
    int rows = 0;
    Hook([&](ui::Dialog& d) {
        EXPECT_EQ(d.GetText(), "SMBA Method");
        rows = d.GetItemCount(CDlgSmbaMethodResults::kList);
        EXPECT_EQ(d.GetRowText(CDlgSmbaMethodResults::kList, 0, 0), "Smba_20240517100000r.tsdr");
        EXPECT_EQ(d.GetColumnTitle(CDlgSmbaMethodResults::kList, 1), "Distance Moved Upstream (m)");
        verdict = d.GetItemText(CDlgSmbaMethodResults::kVerdict);
        // The first two clicks are refused and leave the dialog open; the third is accepted and
        // ends it with OK, so no closing click is needed.
        for (int i = 0; i < 3; ++i) d.ClickItem(CDlgSmbaMethodResults::kOpenAdditional);
    });
    CDlgSmbaMethodResults dlg(app, *smba, catalog, 0);
    EXPECT_EQ(dlg.Run(&owner), ui::kIdOk);
    EXPECT_EQ(rows, 1);
    // Two messages for three files: the accepted one brings none.
    EXPECT_EQ(messages, (std::vector<std::string>{S(moving_bed_text::kSmbaNotAnSmbaFile),
                                                  S(moving_bed_text::kSmbaAlreadyOpened)}));
    // The accepted path is left for the caller to pick up after Run.
    EXPECT_EQ(dlg.NextFile(), "/data/Smba_20240517101500r.tsdr");
    ASSERT_EQ(app.SmbaResults().GetCount(), 1);
    // The verdict shown must be the text that belongs to the error stored in the application's
    // single result.
    EXPECT_EQ(verdict, S(SmbaVerdictText(app.SmbaResults()[0].potentialError)));
    // The folder kept is the accepted file's, with its trailing slash, and not that of the refused
    // file in "/other/".
    EXPECT_EQ(app.Settings()
                  .Root()
                  .GetNode("Files")
                  .GetValue("DefaultPath", VexLib::Variant::Text(""))
                  .ToText(),
              "/data/");
}

// ---- the live dialogs against the simulated instrument ----

class LiveMovingBedDialogTest : public MovingBedDialogTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        // Starts the instrument and the session on it; the shortcuts below are valid only after
        // this. link is a plain pointer to what sim owns.
        ASSERT_TRUE(sim.Start(folder.Path()));
        link = sim.link.get();
        river = sim.river;
        samples = sim.samples;
    }
    // Ticks 2.1 s apart until the session reaches the step (at most ten ticks).
    template <class Dialog>
    void TickTo(Dialog& d, int32_t step) {
        // The cap turns a step that is never reached into a failed check instead of an endless
        // loop.
        for (int i = 0; i < 10 && link->session->GetProcessStep().step != step; ++i) {
            // The clock has to move before the tick, since the dialog reads it through clockMs
            // while handling the tick.
            now += 2100;
            d.TimerTick();
        }
        EXPECT_EQ(link->session->GetProcessStep().step, step);
    }
    // Sends moving samples and ticks until the session has taken them (20 s at most).
    template <class Dialog>
    void Samples(Dialog& d, int n) {
        for (int i = 0; i < n; ++i) {
            // Remembered before the sample is queued, so its arrival is seen as a higher count.
            const uint64_t before = link->session->LinkHealth().samplesTaken;
            SampleData s = sim::MakeSimSample(++sampleNumber);
            // Marks the sample as belonging to step 3, the step in which the tests expect a loop
            // or station to be running.
            s.step = 3;
            samples->QueueSample(s);
            // A real deadline next to the stepped clock: the sample travels over the simulated
            // link in real time, whatever now says.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (link->session->LinkHealth().samplesTaken == before &&
                   std::chrono::steady_clock::now() < limit) {
                now += 100;
                d.TimerTick();
                // Gives the link a moment to deliver; without it the loop would mostly spin and
                // push the stepped clock far ahead.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // Stops at the first sample that is lost, so the others do not each wait out their 20
            // s.
            ASSERT_GT(link->session->LinkHealth().samplesTaken, before) << "sample " << i;
        }
    }

    TempFolder folder;
    RiverSessionSim sim;
    SessionLink* link = nullptr;
    std::shared_ptr<sim::SimRiverService> river;
    std::shared_ptr<sim::SimSampleStream> samples;
    uint64_t now = 1000;
    uint32_t sampleNumber = 0;
};

TEST_F(LiveMovingBedDialogTest, TheLoopDialogRepeatsThenContinues) {
    CDlgLoopMethod dlg(app, *link->session, nullptr, catalog);
    // From here the dialog's time is now, which moves only in TickTo and Samples, so the durations
    // do not depend on the speed of the machine.
    dlg.Test().clockMs = [this] { return now; };
    std::vector<int> results = {ui::kIdCancel, ui::kIdOk};  // Repeat, then Continue
    int shown = 0;
    // Stands in for the results dialog: it counts the calls and returns the next prepared code,
    // first Repeat, then Continue.
    dlg.runResults = [&](ui::Window*) {
        ++shown;
        const int r = results.front();
        results.erase(results.begin());
        return r;
    };
    Hook([&](ui::Dialog&) {
        // Samples before Start are no part of the test: its duration does not run.
        Samples(dlg, 2);
        EXPECT_EQ(dlg.GetItemText(CDlgLoopMethod::kDuration), "") << "nothing runs before Start";
        for (int loop = 0; loop < 2; ++loop) {
            // In the second pass this also shows that Repeat has brought the dialog back to its
            // starting state.
            EXPECT_EQ(dlg.GetItemText(CDlgLoopMethod::kStartStop), "Start");
            dlg.ClickItem(CDlgLoopMethod::kStartStop);
            EXPECT_EQ(dlg.GetItemText(CDlgLoopMethod::kStartStop), "Stop");
            TickTo(dlg, 3);
            Samples(dlg, 2);
            EXPECT_FALSE(dlg.GetItemText(CDlgLoopMethod::kDuration).empty());
            dlg.ClickItem(CDlgLoopMethod::kStartStop);
            // The stop takes effect within the click. The return to step 1 takes further ticks,
            // and by then the results have been shown once for this loop.
            EXPECT_EQ(link->session->GetProcessStep().step, 4);
            TickTo(dlg, 1);
            EXPECT_EQ(shown, loop + 1);
        }
        // A plain failure and not a fatal one, which would leave the steps before EndDialog and
        // keep the dialog open.
        if (!dlg.Ended()) {
            ADD_FAILURE() << "Continue did not end the dialog";
            dlg.EndDialog(ui::kIdCancel);
        }
    });
    // Continue also ends this dialog with the cancel code, so the code alone does not tell how it
    // ended; the count of results shown does.
    EXPECT_EQ(dlg.Run(&owner), ui::kIdCancel);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(river->FilesOpened(), 2u);  // one instrument file a loop
}

TEST_F(LiveMovingBedDialogTest, TheSmbaDialogCountsDownAndEndsAfterItsStations) {
    // The last two arguments are the measurement interval, 2, and the number of stations required,
    // 1, as the status text below spells out.
    CDlgSmbaMethod dlg(app, *link->session, nullptr, catalog, 2, 1);
    dlg.Test().clockMs = [this] { return now; };
    int shown = 0;
    // Receives the stations completed and required, and is called after the only station, when
    // both are 1.
    dlg.runResults = [&](ui::Window*, int32_t completed, int32_t required) {
        ++shown;
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(required, 1);
        return ui::kIdOk;  // Continue to Start Edge after the last station: no question
    };
    Hook([&](ui::Dialog&) {
        EXPECT_EQ(dlg.GetItemText(CDlgSmbaMethod::kStartStop), "Start Station 1");
        EXPECT_EQ(dlg.GetItemText(CDlgSmbaMethod::kStatus),
                  "Measurement Interval = 2\n# Stations Required = 1\n# Stations Completed = 0\n");
        // Close before the stations are done asks; No keeps it open.
        answer = ui::kIdNo;
        dlg.ClickItem(CDlgSmbaMethod::kClose);
        EXPECT_EQ(messages.back(), S(27149));
        EXPECT_FALSE(dlg.Ended());
        dlg.ClickItem(CDlgSmbaMethod::kStartStop);
        TickTo(dlg, 3);
        Samples(dlg, 1);
        // The first sample starts the interval without using any of it, so 2 still remain. The
        // next two use it up, which is why the stop comes with the third.
        EXPECT_EQ(dlg.Ring().Remaining(), 2);
        // An early Stop asks; No goes on.
        dlg.ClickItem(CDlgSmbaMethod::kStartStop);
        EXPECT_EQ(messages.back(), S(27150));
        // Still in step 3: refusing the early stop must leave the station running as it was.
        EXPECT_EQ(link->session->GetProcessStep().step, 3);
        Samples(dlg, 2);  // the third sample stops the station
        EXPECT_EQ(link->session->GetProcessStep().step, 4);
        // Back at the full interval once the station has stopped, ready for another one.
        EXPECT_EQ(dlg.Ring().Remaining(), 2);
        TickTo(dlg, 1);
        // answer is still No here, so a question before closing would have kept the dialog open;
        // that it has ended shows that none was obeyed.
        if (!dlg.Ended()) {
            ADD_FAILURE() << "the last station's Continue did not end the dialog";
            dlg.EndDialog(ui::kIdCancel);
        }
    });
    EXPECT_EQ(dlg.Run(&owner), ui::kIdCancel);
    EXPECT_EQ(shown, 1);
    // One instrument file for the one station, and none for the refused Close or Stop.
    EXPECT_EQ(river->FilesOpened(), 1u);
}

}  // namespace
}  // namespace tessaro
