// The processing-tool pages without their windows, on recordings of a synthetic river
// opened from files: the system settings' refusals in both unit systems, the loop and
// SMBA corrections from an opened loop test and analysed SMBA results, composite tracks
// against a loop correction, averaging, Reset to Field, and Apply to all stopping after
// the measurement whose store refused; the edge estimates, heading and extrapolation
// pages with their encodings, and the CTD correction from a cast file.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "dialogs/discharge_tools.h"
#include "dialogs/tool_pages.h"
#include "measurement/ctd_import.h"
#include "tests/support/ctd_cast_file.h"
#include "tests/support/recording_file.h"
#include "tests/support/session_events.h"
#include "tests/support/synthetic_transect.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

using namespace tool_setup;

// Reads one parameter of the session's setup, in the given units when named. A failed read prints
// the id and lets the test run on.
double Value(Session& s, int32_t id, const char* units = nullptr) {
    ZtsValue v;
    EXPECT_TRUE(s.Transect().setup.GetValue(id, v, units)) << id;
    return v.ToDouble();
}

// The ASSERT leaves this helper and not the calling test, so after a failed write the test
// continues with the old value and may report further failures.
void SetValue(Session& s, int32_t id, double x) {
    ASSERT_TRUE(s.Transect().setup.SetValue(id, ZtsValue(x), nullptr, true)) << id;
}

// The system-settings model as the Apply road sees a page: one form, validated by
// Validate and written by Store.
class SystemPage final : public IProcessingControl {
public:
    SystemPage(const ToolPageContext& context, IToolSessions& sessions)
        : model(context), sessions_(sessions) {}
    int32_t OnUiEvent(int32_t, int32_t) override { return 0; }
    bool Validate() override { return model.Validate(form, sessions_.Active()); }
    bool Store(Session* s) override { return model.Store(s); }
    bool ResetToField(Session* s) override {
        // The model is told whether the session is the active one, because a page reset applies to
        // that session and is declined for others.
        return model.ResetToField(s, s == sessions_.Active(), 0);
    }
    SystemSettingsPageModel model;
    SystemSettingsForm form;

private:
    IToolSessions& sessions_;
};

// A plain list in place of the application's open windows. It does not own the sessions, so they
// must outlive it. An index out of range gives null, so an empty list has no active session.
class ToolPageSessions final : public IToolSessions {
public:
    int Count() override { return int(list.size()); }
    Session* At(int i) override { return i >= 0 && i < Count() ? list[size_t(i)] : nullptr; }
    Session* Active() override { return At(active); }
    std::vector<Session*> list;
    int active = 0;
};

class ToolPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps gtest from running the test body, so no recording is
        // written to an empty path.
        ASSERT_FALSE(folder.Path().empty());
        river.samples = 30;
        river.edgeSamples = 3;
        context.catalog = &catalog;
        // The messages are collected instead of shown. Text and caption go into two lists in step,
        // so the same index in both belongs to the same message.
        context.showMessage = [this](const std::string& text, uint32_t caption) {
            messages.push_back(text);
            captions.push_back(caption);
        };
        // The loop session is fetched at the moment of each call. A test can therefore open or
        // close the loop test after building its models, and they see the change at once.
        context.loopSession = [this] { return loop.get(); };
        context.loopFileName = [] { return std::string("Loop_20261215101500r.tsdr"); };
        context.smbaResults = &smba;
    }

    // Writes a synthetic recording into the temporary folder and opens it through the normal file
    // road, so the tests work on a session as a file would give it. The checks are EXPECT because
    // the function returns a value; an open that failed still hands back a session.
    std::unique_ptr<Session> Open(const std::string& name, int8_t coordinateSystem = 2) {
        const std::string path = folder.File(name);
        EXPECT_TRUE(WriteRecordingFile(path, uint32_t(river.samples), [&](uint32_t n) {
            return river.RecordedSample(int32_t(n), coordinateSystem);
        }));
        auto s = std::make_unique<Session>(Utf8ToUtf16(path), Utf8ToUtf16(name), nullptr, nullptr);
        EXPECT_EQ(s->OpenDataFile(Utf8ToUtf16(path), 1, nullptr), 1) << path;
        // Composite tracks and a moving-bed correction exclude each other, so a recording left as
        // it is would be refused the loop correction in many of these tests. Tests that need
        // composite tracks turn them on themselves.
        SetValue(*s, kUseCompositeTracks, 0);  // the recordings have them on
        return s;
    }

    // The total discharge the summary shows for the list's first measurement.
    static double SummaryDischarge(TransectList& files) {
        // The summary holds computed rows, so it must be refreshed before it is read. Each row has
        // one slot per reference, and referenceIndex picks the one the measurement uses.
        files.RefreshAll();
        const TransectEntry& e = *files.GetItem(0);
        return e.record.slots[e.referenceIndex].totalDischarge;
    }

    // The form the page shows for a session, in the catalogue's unit system.
    SystemSettingsForm FormOf(Session& s) { return SystemSettingsPageModel(context).Load(s); }

    // The folder is declared first and so destroyed last, after the loop session that was opened
    // from a file inside it.
    TempFolder folder;
    SyntheticTransect river;
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    ToolPageContext context;
    std::unique_ptr<Session> loop;
    SmbaResultList smba;
    std::vector<std::string> messages;
    std::vector<uint32_t> captions;
};

TEST_F(ToolPagesTest, SystemSettingsRefusalsInBothUnitSystems) {
    auto s = Open("Bridge_000.tsdr");
    struct Case {
        const char* what;
        int32_t units;
        // A plain function pointer is enough because the lambdas below capture nothing. Each one
        // alters a form just loaded from the recording, so every case has the single deviation it
        // names.
        void (*change)(SystemSettingsForm&);
        const char* message;  // null: accepted
    };
    const Case cases[] = {
        {"salinity 45", kUnitsMetric, [](SystemSettingsForm& f) { f.salinity = 45; }, nullptr},
        {"salinity 45.1", kUnitsMetric, [](SystemSettingsForm& f) { f.salinity = 45.1; },
         "Salinity must be between 0 and 45"},
        {"depth 0", kUnitsMetric, [](SystemSettingsForm& f) { f.transducerDepth = 0; }, nullptr},
        {"depth -0.01", kUnitsMetric, [](SystemSettingsForm& f) { f.transducerDepth = -0.01; },
         "Transducer depth must not be less than 0"},
        {"screening -1", kUnitsEnglish, [](SystemSettingsForm& f) { f.screeningDistance = -1; },
         "Screening distance must not be less than 0"},
        {"sound speed in ft/s", kUnitsEnglish,
         [](SystemSettingsForm& f) {
             f.fixedSoundSpeedOn = true;
             // 1500 is a normal sound speed in metres per second but lies far below 3937 ft/s, so
             // a user who forgets the unit is told.
             f.fixedSoundSpeed = 1500;  // m/s typed as ft/s
         },
         "Sound Speed must be between 3937 and 5906"},
        {"sound speed 4921 ft/s", kUnitsEnglish,
         [](SystemSettingsForm& f) {
             f.fixedSoundSpeedOn = true;
             // 4921 ft/s is 1499.9 m/s, well inside the range.
             f.fixedSoundSpeed = 4921;
         },
         nullptr},
        {"temperature 101 C", kUnitsMetric,
         [](SystemSettingsForm& f) {
             f.userTemperatureOn = true;
             f.userTemperature = 101;
         },
         "Temperature must be between -10 and 100"},
        {"temperature 10 F", kUnitsEnglish,
         [](SystemSettingsForm& f) {
             f.userTemperatureOn = true;
             // 10 degrees Fahrenheit is about -12.2 Celsius, below the lower limit of -10.
             f.userTemperature = 10;
         },
         "Temperature must be between 14 and 212"},
        {"temperature off", kUnitsEnglish,
         [](SystemSettingsForm& f) {
             f.userTemperatureOn = false;
             // Far outside the range, yet accepted: the number is not looked at while its box is
             // off.
             f.userTemperature = 500;
         },
         nullptr},
        {"GPS GGA with Beam", kUnitsMetric,
         [](SystemSettingsForm& f) {
             f.ClickReference(ReferenceButton::kGpsGga);
             f.coordinateSystem = 0;
         },
         "GPS track references can only be selected with ENU coordinate system."},
        {"GPS VTG with ENU", kUnitsMetric,
         [](SystemSettingsForm& f) { f.ClickReference(ReferenceButton::kGpsVtg); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The unit system has to be set before the model loads the form, since the numbers in the
        // form are in display units.
        catalog.unitSystem = c.units;
        messages.clear();
        SystemSettingsPageModel model(context);
        SystemSettingsForm form = model.Load(*s);
        c.change(form);
        EXPECT_EQ(model.Validate(form, s.get()), c.message == nullptr);
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], c.message);
            EXPECT_EQ(captions[0], tool_text::kInvalidEntry);
        } else {
            EXPECT_TRUE(messages.empty());
        }
    }
}

TEST_F(ToolPagesTest, LoopAndSmbaNeedTheirTestsAndPressBottomTrack) {
    auto s = Open("Bridge_000.tsdr");
    SystemSettingsPageModel model(context);
    SystemSettingsForm form = model.Load(*s);
    // GPS-GGA is pressed first so that the next click has something to undo: "Loop Method" works
    // on bottom track, and pressing it moves the track button there and makes the track reference
    // 1.
    form.ClickReference(ReferenceButton::kGpsGga);
    form.ClickReference(ReferenceButton::kLoop);
    EXPECT_EQ(form.pressedTrack, int(ReferenceButton::kBottomTrack));
    EXPECT_TRUE(form.loopPressed);
    EXPECT_EQ(form.TrackReference(), 1);

    // No loop test open: the warning, and "Loop Method" is released.
    EXPECT_FALSE(model.Validate(form, s.get()));
    EXPECT_EQ(messages.back(),
              "Please open a loop method file to calculate loop corrected discharge");
    EXPECT_EQ(captions.back(), tool_text::kWarning);
    EXPECT_FALSE(form.loopPressed);
    EXPECT_EQ(form.pressedTrack, 1);

    // A loop test with errors, then one that recommends no correction: named by its file.
    loop = Open("Loop_20261215101500r.tsdr");
    // The refusal above released the button, so it has to be pressed again before the next check
    // has anything to validate.
    form.ClickReference(ReferenceButton::kLoop);
    loop->loopResultsInvalid = 1;
    EXPECT_FALSE(model.Validate(form, s.get()));
    EXPECT_EQ(messages.back(),
              "Due to ERRORS noted based on loop method file "
              "Loop_20261215101500r.tsdr , this loop is NOT VALID");
    // The error flag must be cleared first, so that the missing recommendation is the one
    // remaining reason for a refusal.
    loop->loopResultsInvalid = 0;
    loop->noLoopCorrection = 1;
    EXPECT_FALSE(model.Validate(form, s.get()));
    EXPECT_EQ(messages.back(),
              "No correction is recommended based on loop method file 'Loop_20261215101500r.tsdr'");
    EXPECT_TRUE(form.loopPressed);  // only a missing test releases it

    // SMBA: none analysed, then none recommending a correction, then one that does.
    form.ClickReference(ReferenceButton::kSmba);
    EXPECT_FALSE(form.loopPressed);
    EXPECT_FALSE(model.Validate(form, s.get()));
    EXPECT_EQ(messages.back(),
              "Please open a SMBA method file to calculate SMBA corrected discharge");
    EXPECT_FALSE(form.smbaPressed);
    form.ClickReference(ReferenceButton::kSmba);
    // This result carries no recommendation, so a list holding it alone is refused, although a
    // result does exist.
    SmbaResult quiet;
    quiet.meanMovingBedVelocity = 0.004;
    quiet.correctionTerm = 0.5;
    smba.Add(quiet);
    EXPECT_FALSE(model.Validate(form, s.get()));
    EXPECT_EQ(messages.back(), "No correction is recommended based on SMBA method files");
    SmbaResult moving = quiet;
    // One recommending result is enough for the whole list, even with the quiet one still in it.
    moving.meanMovingBedVelocity = 0.05;
    moving.correctionRecommended = 1;
    smba.Add(moving);
    const size_t shown = messages.size();
    // An accepted form must be silent, so the number of messages is compared before and after.
    ASSERT_TRUE(model.Validate(form, s.get()));
    EXPECT_EQ(messages.size(), shown);

    // Stored: the SMBA correction from the means of the two tests.
    ASSERT_TRUE(model.Store(s.get()));
    EXPECT_EQ(s->smbaCorrectionApplied, 1);
    EXPECT_EQ(s->loopCorrectionApplied, 0);
    // Both tests count, including the one that recommended nothing: the mean velocity is (0.004 +
    // 0.05) / 2 = 0.027. The correction is then worked out again from these inputs and must agree
    // with the stored one.
    const auto [a, b] = SmbaCorrectionInputs(smba);
    EXPECT_DOUBLE_EQ(a, (0.004 + 0.05) / 2);
    EXPECT_DOUBLE_EQ(s->smbaCorrection,
                     s->smbaCalculator.ComputeCorrection(s->Transect().ActiveSamples(), a, b));
}

TEST_F(ToolPagesTest, ApplyWithTheLoopTestSetsItsConfigurationAndTheLoopCorrectedDischarge) {
    auto s = Open("Bridge_000.tsdr");
    // The loop test starts with the wrong coordinate system, composite tracks on and track
    // reference 0. All three differ from what the correction needs, so the checks after Apply
    // prove that they were set and were not already right.
    loop = Open("Loop_20261215101500r.tsdr", 1);  // recorded in XYZ
    SetValue(*loop, kUseCompositeTracks, 1);
    SetValue(*loop, kTrackReference, 0);
    ToolPageSessions sessions;
    // The first entry is the active session. The loop test is in the list too, but the page
    // reaches it through the context's loopSession.
    sessions.list = {s.get(), loop.get()};
    TransectList files;
    DischargeTools tools(catalog, files, sessions);
    SystemPage page(context, sessions);
    page.form = page.model.Load(*s);
    page.form.transducerDepth = 0.3;
    page.form.ClickReference(ReferenceButton::kLoop);
    ASSERT_TRUE(tools.Apply(page));

    EXPECT_EQ(Value(*loop, kCoordinateSystem), 2);
    EXPECT_EQ(Value(*loop, kTrackReference), 1);
    EXPECT_EQ(Value(*loop, kVelocityReference), 1);
    EXPECT_EQ(Value(*loop, kUseCompositeTracks), 0);
    EXPECT_NEAR(Value(*loop, kTransducerDepth, "m"), 0.3, 1e-6);  // the page's values too
    EXPECT_EQ(s->loopCorrectionApplied, 1);
    EXPECT_EQ(s->modified, 1);
    // The loop test is evaluated after Apply because its configuration has just changed; a value
    // taken before would rest on the XYZ data. The measurement's own correction is then recomputed
    // from it.
    const double vmb = loop->loopCalculator.ComputeResult(loop->Transect().ActiveSamples());
    EXPECT_GT(vmb, 0.0);
    EXPECT_DOUBLE_EQ(s->loopCorrection,
                     s->loopCalculator.ComputeCorrection(s->Transect().ActiveSamples(), vmb));

    // The thresholds page now refuses composite tracks for the corrected measurement.
    ThresholdsModel thresholds(context);
    ThresholdsForm form = thresholds.Load(*s);
    form.compositeTracks = true;
    form.minBeamSnr = 7;
    // Validate accepts the form, because the clash with the loop correction depends on the target
    // session and is found by Store. That lets one accepted form be refused for some measurements
    // and stored for others.
    ASSERT_TRUE(thresholds.Validate(form, s.get()));
    EXPECT_FALSE(thresholds.Store(s.get()));
    // The refusal has three effects besides its message: the kept form loses its tick, the stop
    // flag is raised for a run over all measurements, and not even the harmless SNR value of 7 is
    // stored.
    EXPECT_FALSE(thresholds.Kept().compositeTracks);  // the box is unticked again
    EXPECT_EQ(catalog.stopApplyThresholds, 1);
    EXPECT_EQ(messages.back(),
              "The river file Bridge_000.tsdr has moving bed correction applied. Please disable "
              "moving bed correction for this file and then enable composite tracks.");
    EXPECT_EQ(captions.back(), tool_text::kWarning);
    EXPECT_FLOAT_EQ(s->Transect().processingSettings.thresholds.minCellSnr,
                    1.0f);  // nothing stored
    EXPECT_EQ(Value(*s, kUseCompositeTracks), 0);

    // Without composite tracks the store goes through and the loop test follows it.
    catalog.stopApplyThresholds = 0;
    form.compositeTracks = false;
    ASSERT_TRUE(thresholds.Validate(form, s.get()));
    ASSERT_TRUE(thresholds.Store(s.get()));
    EXPECT_FLOAT_EQ(s->Transect().processingSettings.thresholds.minCellSnr, 7.0f);
    // The loop test takes over the thresholds as well, so its result rests on the same screening
    // as the measurement it corrects.
    EXPECT_FLOAT_EQ(loop->Transect().processingSettings.thresholds.minCellSnr, 7.0f);
}

TEST_F(ToolPagesTest, ApplyToAllStopsAfterTheRefusedStoreAndTheNextStartsAfresh) {
    loop = Open("Loop_20261215101500r.tsdr");
    std::vector<std::unique_ptr<Session>> open;
    ToolPageSessions sessions;
    for (int i = 0; i < 3; ++i) {
        open.push_back(Open("Bridge_00" + std::to_string(i) + ".tsdr"));
        sessions.list.push_back(open.back().get());
    }
    // The middle one of three is made to refuse, so the run has one measurement before the refusal
    // and one after it to compare.
    SetValue(*open[1], kUseCompositeTracks, 1);
    TransectList files;
    DischargeTools tools(catalog, files, sessions);
    SystemPage page(context, sessions);
    page.form = page.model.Load(*open[0]);
    page.form.transducerDepth = 0.5;
    page.form.ClickReference(ReferenceButton::kLoop);

    // The count of 2 covers the measurements reached, the refused one included. The stop flag
    // raised by its Store ends the loop before the third.
    EXPECT_EQ(tools.ApplyToAll(page, DischargeTools::kSystemSettingsPage), 2);
    EXPECT_NEAR(Value(*open[0], kTransducerDepth, "m"), 0.5, 1e-6);
    EXPECT_EQ(open[0]->loopCorrectionApplied, 1);
    // The refused one is reprocessed with its setup unchanged; the next is untouched.
    EXPECT_EQ(messages.back(),
              "The river file Bridge_001.tsdr has composite tracks enabled. Please disable "
              "composite tracks for this file and then apply loop method correction.");
    EXPECT_NEAR(Value(*open[1], kTransducerDepth, "m"), river.transducerDepth, 1e-6);
    // Modified is set although the store was refused, because the reprocessing has run. It is
    // therefore no sign that the page's values were taken over.
    EXPECT_EQ(open[1]->modified, 1);
    EXPECT_EQ(open[1]->loopCorrectionApplied, 0);
    EXPECT_NEAR(Value(*open[2], kTransducerDepth, "m"), river.transducerDepth, 1e-6);
    EXPECT_EQ(open[2]->modified, 0);
    // The run lowers the flag before it returns; left standing, it would cut the next run short.
    EXPECT_EQ(catalog.stopApplySystemSettings, 0);

    // The next run starts afresh: without the loop correction every measurement takes it.
    page.form.ClickReference(ReferenceButton::kBottomTrack);
    EXPECT_EQ(tools.ApplyToAll(page, DischargeTools::kSystemSettingsPage), 3);
    for (auto& s : open) {
        EXPECT_NEAR(Value(*s, kTransducerDepth, "m"), 0.5, 1e-6);
        EXPECT_EQ(s->modified, 1);
        EXPECT_EQ(s->loopCorrectionApplied, 0);
    }
}

TEST_F(ToolPagesTest, ResetToFieldOfTheSystemThresholdsAndAveragingPages) {
    auto s = Open("Bridge_000.tsdr");
    auto other = Open("Bridge_001.tsdr");

    // System settings: the field values come back, and only for the active session.
    SystemSettingsPageModel system(context);
    SystemSettingsForm form = system.Load(*s);
    form.transducerDepth = 1.5;
    form.salinity = 30;
    ASSERT_TRUE(system.Validate(form, s.get()));
    ASSERT_TRUE(system.Store(s.get()));
    EXPECT_NEAR(Value(*s, kSalinity), 30, 1e-6);
    // The second argument says whether the session is the active one. When it is false the reset
    // declines and reports so, and the values stay.
    EXPECT_FALSE(system.ResetToField(s.get(), false, 0));
    EXPECT_TRUE(system.ResetToField(s.get(), true, 0));
    EXPECT_NEAR(Value(*s, kTransducerDepth, "m"), river.transducerDepth, 1e-6);
    EXPECT_EQ(s->modified, 1);

    // Thresholds: composite tracks from the field, the screening values fixed.
    ScreeningThresholds& t = s->Transect().processingSettings.thresholds;
    // Each screening value is moved away from the one expected after the reset, so a field the
    // reset forgot would show up. The reference t points into the session and so reads the values
    // in force at each check.
    t.minCellSnr = 9;
    t.cellScreening = 0;
    t.correlationScreening = 1;
    t.correlationMethod = 1;
    t.minCorrelation = 20;
    t.maxCorrelation = 90;
    t.correlationStrength = 9;
    // Composite tracks are turned on without the extra argument that the SetValue helper passes,
    // and the reset brings back the 0 that Open had put in.
    s->Transect().setup.SetValue(kUseCompositeTracks, ZtsValue(1.0));
    // Cleared by hand because the system reset above has already set it; otherwise the last check
    // of this block would pass without the thresholds reset doing anything.
    s->modified = 0;
    ThresholdsModel thresholds(context);
    EXPECT_FALSE(thresholds.ResetToField(s.get(), false, 0));
    EXPECT_TRUE(thresholds.ResetToField(s.get(), true, 0));
    EXPECT_FLOAT_EQ(t.minCellSnr, 1.0f);
    EXPECT_EQ(t.cellScreening, 1);
    EXPECT_EQ(t.correlationScreening, 0);
    EXPECT_EQ(t.correlationMethod, 0);
    EXPECT_EQ(t.minCorrelation, 5);
    EXPECT_EQ(t.maxCorrelation, 40);
    EXPECT_EQ(t.correlationStrength, 5);
    EXPECT_EQ(Value(*s, kUseCompositeTracks), 0);
    EXPECT_EQ(s->compositeTracks, 0);
    EXPECT_EQ(s->modified, 1);

    // Averaging: 0 and -1 refused, 1 accepted; the reset gives 1, not a field value.
    AveragingModel averaging(context);
    EXPECT_FALSE(averaging.Validate(0, s.get()));
    EXPECT_FALSE(averaging.Validate(-1, s.get()));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Sample averaging must be over one or more samples");
    EXPECT_EQ(captions[0], tool_text::kInputError);
    // Two accepted values follow each other, and Store writes the later one: 4, not 1. The refused
    // 0 and -1 gave one message each.
    EXPECT_TRUE(averaging.Validate(1, s.get()));
    EXPECT_TRUE(averaging.Validate(4, s.get()));
    ASSERT_TRUE(averaging.Store(other.get()));
    EXPECT_EQ(other->Transect().averagingCount, 4);
    EXPECT_TRUE(averaging.ResetToField(other.get(), true, 0));
    EXPECT_EQ(other->Transect().averagingCount, 1);
    EXPECT_EQ(other->modified, 1);
}

TEST_F(ToolPagesTest, TheSummaryDischargeFollowsWhatThePagesApply) {
    auto s = Open("Bridge_000.tsdr");
    ToolPageSessions sessions;
    sessions.list = {s.get()};
    TransectList files;
    // The session must be in the summary list for its discharge to be read at all. ASSERT guards
    // the step, since SummaryDischarge takes the list's first item without testing it for null.
    ASSERT_NE(files.Add(s.get(), false, false, true), nullptr);
    DischargeTools tools(catalog, files, sessions);
    const auto discharge = [&] { return SummaryDischarge(files); };
    const double measured = discharge();
    ASSERT_GT(measured, 0.0);

    // A deeper transducer moves the profile down: a different discharge.
    SystemPage system(context, sessions);
    system.form = system.model.Load(*s);
    system.form.transducerDepth = 0.6;
    ASSERT_TRUE(tools.Apply(system));
    const double deeper = discharge();
    // The test asks for a different discharge and not for a particular one. It proves that the
    // page's value travels through Apply, the reprocessing and the refreshed summary.
    EXPECT_NE(deeper, measured);

    // A minimum beam SNR above every cell's screens the profile out.
    class ThresholdsPage final : public IProcessingControl {
    public:
        ThresholdsPage(const ToolPageContext& c, Session* s) : model(c), session(s) {}
        int32_t OnUiEvent(int32_t, int32_t) override { return 0; }
        bool Validate() override { return model.Validate(form, session); }
        bool Store(Session* into) override { return model.Store(into); }
        ThresholdsModel model;
        ThresholdsForm form;
        Session* session;
    } thresholds(context, s.get());
    thresholds.form = thresholds.model.Load(*s);
    // The limit is compared with the discharge after the depth change and not with the first one,
    // so the effect seen here is that of the screening alone.
    thresholds.form.minBeamSnr = 90;
    ASSERT_TRUE(tools.Apply(thresholds));
    EXPECT_NE(discharge(), deeper);
}

// ---- edge estimates, heading, profile extrapolation ----

TEST_F(ToolPagesTest, EdgeDistancesMustBePositiveAndTheLeftIsToldFirst) {
    EdgeEstimatesModel model(context);
    struct Case {
        const char* what;
        double left, right;
        const char* message;  // null: accepted
    };
    const Case cases[] = {
        {"left 0", 0, 3, "Left edge distance must be greater than zero."},
        {"right negative", 3, -0.5, "Right edge distance must be greater than zero."},
        {"both bad", -1, 0, "Left edge distance must be greater than zero."},
        {"no number left", std::nan(""), 3, "Left edge distance must be greater than zero."},
        {"both positive", 0.01, 7, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        captions.clear();
        EdgeEstimatesForm form;
        form.distance[0] = c.left;
        form.distance[1] = c.right;
        form.estimate[0] = 12.5;
        EXPECT_EQ(model.Validate(form), c.message == nullptr);
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], c.message);
            EXPECT_EQ(captions[0], tool_text::kInputError);
            EXPECT_NE(model.Kept().estimate[0], 12.5);  // nothing kept
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(model.Kept().estimate[0], 12.5);
        }
    }
    // Only "User Input" takes an estimate.
    EdgeEstimatesForm form;
    form.method[0] = 1;  // "Vertical Bank"
    form.method[1] = 0;
    // The second argument switches the whole page: with false even a "User Input" edge offers no
    // estimate.
    EdgeEstimatesEnables e = EnablesOf(form, true);
    EXPECT_FALSE(e.estimate[0]);
    EXPECT_TRUE(e.estimate[1]);
    form.method[0] = 0;
    EXPECT_TRUE(EnablesOf(form, true).estimate[0]);
    e = EnablesOf(form, false);
    EXPECT_FALSE(e.all || e.estimate[0] || e.estimate[1]);
}

TEST_F(ToolPagesTest, EdgeAndHeadingStoreInDisplayUnitsAndResetToTheField) {
    auto s = Open("Bridge_000.tsdr");
    // Set before Load so that the form arrives in feet: the recorded 4.0 m shows as 13.12.
    catalog.unitSystem = kUnitsEnglish;
    EdgeEstimatesModel edges(context);
    EdgeEstimatesForm f = edges.Load(*s);
    EXPECT_EQ(f.method[0], 2);  // "Sloped Bank" as recorded
    EXPECT_NEAR(f.distance[0], 4.0 / 0.3048, 1e-4);
    f.method[0] = 0;
    f.method[1] = -1;  // a list without a selection keeps its method
    f.distance[0] = 10;
    // The values are typed in display units and read back in metric ones: 10 ft is 3.048 m,
    // 35.3147 cfs is 1 cubic metre per second and 20 ft is 6.096 m.
    f.estimate[0] = 35.3147;  // cfs
    f.distance[1] = 20;
    ASSERT_TRUE(edges.Validate(f));
    ASSERT_TRUE(edges.Store(s.get()));
    EXPECT_EQ(Value(*s, kLeftMethod), 0);
    EXPECT_EQ(Value(*s, kRightMethod), 2);
    EXPECT_NEAR(Value(*s, kLeftDistance, "m"), 3.048, 1e-5);
    EXPECT_NEAR(Value(*s, kLeftEstimate, "cms"), 1.0, 1e-4);
    EXPECT_NEAR(Value(*s, kRightDistance, "m"), 6.096, 1e-5);

    HeadingModel heading(context);
    HeadingForm h = heading.Load(*s);
    h.magneticDeclination = 12.5;
    h.headingCorrection = -3;
    h.hdtHeadingCorrection = 1.5;
    h.offsetX = 1;  // ft
    h.offsetY = -2;
    // Without a session the heading page refuses the form, whatever it holds. The three angles are
    // stored as typed, while the offsets go from feet to metres: 1 becomes 0.3048 and -2 becomes
    // -0.6096.
    EXPECT_FALSE(heading.Validate(h, nullptr));
    ASSERT_TRUE(heading.Validate(h, s.get()));
    ASSERT_TRUE(heading.Store(s.get()));
    EXPECT_NEAR(Value(*s, kMagneticDeclination), 12.5, 1e-6);
    EXPECT_NEAR(Value(*s, kHeadingCorrection), -3, 1e-6);
    EXPECT_NEAR(Value(*s, kHdtHeadingCorrection), 1.5, 1e-6);
    EXPECT_NEAR(Value(*s, kOffsetX, "m"), 0.3048, 1e-6);
    EXPECT_NEAR(Value(*s, kOffsetY, "m"), -0.6096, 1e-6);

    // Reset to Field: only for the active session; all six, and all five, come back.
    EXPECT_FALSE(edges.ResetToField(s.get(), false, 0));
    // Neither of the two stores above has set the flag: a model's Store writes the values and
    // leaves modified alone, whereas its reset sets it.
    EXPECT_EQ(s->modified, 0);
    ASSERT_TRUE(edges.ResetToField(s.get(), true, 0));
    EXPECT_EQ(s->modified, 1);
    EXPECT_EQ(Value(*s, kLeftMethod), 2);
    // Checked in metres although the catalogue is English, because the reset must restore the
    // recorded value itself and not a converted copy.
    for (int32_t id : {kLeftDistance, kRightDistance}) EXPECT_NEAR(Value(*s, id, "m"), 4.0, 1e-6);
    for (int32_t id :
         {kLeftMethod, kLeftDistance, kLeftEstimate, kRightMethod, kRightDistance, kRightEstimate})
        EXPECT_FALSE(s->Transect().setup.IsChangedFromField(id)) << id;
    s->modified = 0;
    ASSERT_TRUE(heading.ResetToField(s.get(), true, 0));
    EXPECT_EQ(s->modified, 1);
    for (int32_t id :
         {kMagneticDeclination, kHeadingCorrection, kHdtHeadingCorrection, kOffsetX, kOffsetY})
        EXPECT_FALSE(s->Transect().setup.IsChangedFromField(id)) << id;
}

TEST_F(ToolPagesTest, ANewLeftDistanceReachesTheOpenLoopTestAndItsCorrection) {
    auto s = Open("Bridge_000.tsdr");
    loop = Open("Loop_20261215101500r.tsdr");
    ToolPageSessions sessions;
    // The loop test is left out of the list on purpose of the check: whatever changes in it below
    // has come through the context and not from Apply visiting it as a measurement.
    sessions.list = {s.get()};
    TransectList files;
    DischargeTools tools(catalog, files, sessions);
    SystemPage system(context, sessions);
    system.form = system.model.Load(*s);
    system.form.ClickReference(ReferenceButton::kLoop);
    ASSERT_TRUE(tools.Apply(system));
    ASSERT_EQ(s->loopCorrectionApplied, 1);
    // Taken while the old left distance is in force, so that a recomputed correction can be told
    // from one left standing.
    const double before = s->loopCorrection;

    // The edge form can be checked without a session, so this page needs nothing but the context.
    class EdgePage final : public IProcessingControl {
    public:
        explicit EdgePage(const ToolPageContext& c) : model(c) {}
        int32_t OnUiEvent(int32_t, int32_t) override { return 0; }
        bool Validate() override { return model.Validate(form); }
        bool Store(Session* into) override { return model.Store(into); }
        EdgeEstimatesModel model;
        EdgeEstimatesForm form;
    } page(context);
    page.form = page.model.Load(*s);
    // Method 0 is "User Input", the method under which the estimate of 40 counts.
    page.form.method[0] = 0;
    page.form.estimate[0] = 40;
    page.form.distance[0] = 9;
    ASSERT_TRUE(tools.Apply(page));
    EXPECT_NEAR(Value(*loop, kLeftDistance, "m"), 9, 1e-6);
    EXPECT_NEAR(Value(*loop, kLeftEstimate, "cms"), 40, 1e-5);
    EXPECT_EQ(s->loopCorrectionApplied, 1);
    EXPECT_NE(s->loopCorrection, before);
    // The expected value is built in the same two steps: the loop test's result from its
    // reprocessed samples, then the correction from that result and the measurement's samples.
    EXPECT_DOUBLE_EQ(s->loopCorrection,
                     s->loopCalculator.ComputeCorrection(
                         s->Transect().ActiveSamples(),
                         loop->loopCalculator.ComputeResult(loop->Transect().ActiveSamples())));

    // Without the loop test the correction stays as it was.
    const double kept = s->loopCorrection;
    // From here on the context's loopSession returns null. The new estimate is still stored, but
    // the correction has no loop result to be rebuilt from, so the comparison is exact.
    loop.reset();
    page.form.estimate[0] = 80;
    ASSERT_TRUE(tools.Apply(page));
    EXPECT_NEAR(Value(*s, kLeftEstimate, "cms"), 80, 1e-5);
    EXPECT_EQ(s->loopCorrection, kept);
    EXPECT_EQ(s->loopCorrectionApplied, 1);
}

TEST_F(ToolPagesTest, TheExtrapolationListsForceTheirCellsAndCoefficients) {
    struct Case {
        const char* what;
        int top, bottom, discard;
        int topCells, bottomCells;
        // The flags follow the order of the rows below: the two exponents, the two cell counts,
        // the bottom percentage, and the cell form of the discard entry.
        bool topExponent, bottomExponent, topCount, bottomCount, percent, discardCells;
    };
    const Case cases[] = {
        {"Constant", kTopConstant, kBottomPowerFit, 0, kCellsOnlyUse, kCellsEntireProfile, false,
         true, true, false, false, true},
        {"Power Fit", kTopPowerFit, kBottomPowerFit, 1, kCellsEntireProfile, kCellsEntireProfile,
         true, true, false, false, false, false},
        {"3-pt Slope", kTopThreePoint, kBottomPowerFit, 0, kCellsEntireProfile, kCellsEntireProfile,
         false, true, false, false, false, true},
        {"No Slip", kTopPowerFit, kBottomNoSlip, 0, kCellsEntireProfile, kCellsOnlyUse, true, true,
         false, true, true, true},
        {"no bottom method", kTopPowerFit, -1, 0, kCellsEntireProfile, kCellsOnlyUse, true, false,
         false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cell choices of the form are left at their defaults: the methods force them,
        // whatever the lists showed before. "Constant" forces the top to its chosen cells and
        // takes its exponent away, and a missing bottom method still forces the bottom to the
        // chosen cells.
        ExtrapolationForm f;
        f.topMethod = c.top;
        f.bottomMethod = c.bottom;
        f.discard = c.discard;
        const ExtrapolationEnables e = EnablesOf(f);
        EXPECT_EQ(e.topCells, c.topCells);
        EXPECT_EQ(e.bottomCells, c.bottomCells);
        EXPECT_EQ(e.topExponent, c.topExponent);
        EXPECT_EQ(e.bottomExponent, c.bottomExponent);
        EXPECT_EQ(e.topCellCount, c.topCount);
        EXPECT_EQ(e.bottomCellCount, c.bottomCount);
        EXPECT_EQ(e.bottomPercentShown, c.percent);
        EXPECT_EQ(e.discardCellsShown, c.discardCells);
        // The discard entry has two forms and shows one at a time; the row with discard 1 shows
        // the percentage and hides the cells.
        EXPECT_EQ(e.discardPercentShown, !c.discardCells);
    }
    // A file offers the extended fits even with a short layout. On a live link they need more than
    // 150 bytes.
    EXPECT_TRUE(OffersExtendedFits(false, 102));
    EXPECT_TRUE(OffersExtendedFits(true, 151));
    EXPECT_FALSE(OffersExtendedFits(true, 150));
}

TEST_F(ToolPagesTest, NoSlipIsFitOneWithEntireProfileTwoAndAZeroPercentageIsTwenty) {
    namespace x = extrapolation_setup;
    auto s = Open("Bridge_000.tsdr");
    // "No Slip" has no fit number of its own. It shares number 1 with "Power Fit" and is told
    // apart by the entire-profile value: 2 means "No Slip", 0 means "Power Fit".
    SetValue(*s, x::kBottomFitType, 1);
    SetValue(*s, x::kBottomEntireProfile, 2);
    // A percentage of 0 is loaded as 20, and storing the untouched form then writes the 20 into
    // the setup. Opening the page and applying it can therefore change this parameter.
    SetValue(*s, x::kBottomPercentage, 0);
    SetValue(*s, 20040, 33);  // the top percentage: never touched
    ProfileExtrapolationModel model(context);
    ExtrapolationForm f = model.Load(*s);
    EXPECT_EQ(f.bottomMethod, kBottomNoSlip);
    EXPECT_EQ(f.bottomCells, kCellsOnlyUse);
    EXPECT_EQ(f.bottomPercentage, 20);
    ASSERT_TRUE(model.Validate(f));
    ASSERT_TRUE(model.Store(s.get()));
    EXPECT_EQ(Value(*s, x::kBottomFitType), 1);
    EXPECT_EQ(Value(*s, x::kBottomEntireProfile), 2);
    EXPECT_EQ(Value(*s, x::kBottomPercentage), 20);
    EXPECT_EQ(Value(*s, 20040), 33);
    EXPECT_EQ(model.Load(*s).bottomMethod, kBottomNoSlip);

    // "Power Fit" at the bottom, "Constant" at the top with its cell count.
    f.bottomMethod = kBottomPowerFit;
    f.topMethod = kTopConstant;
    f.topCellCount = 3;
    f.discard = kDiscardPercentItem;
    f.discardPercent = 12.5;
    ASSERT_TRUE(model.Validate(f));
    ASSERT_TRUE(model.Store(s.get()));
    // The fit number stays at 1, and the change from "No Slip" to "Power Fit" is visible in the
    // entire-profile value alone. At the top, "Constant" is fit 0 with entire-profile 1 and its
    // own cell count of 3.
    EXPECT_EQ(Value(*s, x::kBottomFitType), 1);
    EXPECT_EQ(Value(*s, x::kBottomEntireProfile), 0);
    EXPECT_EQ(Value(*s, x::kTopFitType), 0);
    EXPECT_EQ(Value(*s, x::kTopEntireProfile), 1);
    EXPECT_EQ(Value(*s, x::kTopCells), 3);
    EXPECT_EQ(Value(*s, x::kDiscardType), 1);
    EXPECT_NEAR(Value(*s, x::kDiscardPercent), 12.5, 1e-6);

    // A constant bottom fit shows no method and stays constant; a list left without a
    // selection writes nothing for its parameter.
    SetValue(*s, x::kBottomFitType, 0);
    SetValue(*s, x::kTopFitType, 7);
    f = model.Load(*s);
    EXPECT_EQ(f.bottomMethod, -1);
    EXPECT_EQ(f.topMethod, -1);
    ASSERT_TRUE(model.Validate(f));
    ASSERT_TRUE(model.Store(s.get()));
    EXPECT_EQ(Value(*s, x::kBottomFitType), 0);
    EXPECT_EQ(Value(*s, x::kTopFitType), 7);

    // Reset to Field puts all twelve back, the top percentage still untouched.
    ASSERT_TRUE(model.ResetToField(s.get(), true, 0));
    // The check goes over the page's own list of ids. The top percentage is not one of them, which
    // is why it keeps 33 through the reset too.
    for (int32_t id : x::kAll) EXPECT_FALSE(s->Transect().setup.IsChangedFromField(id)) << id;
    EXPECT_EQ(Value(*s, 20040), 33);
    EXPECT_EQ(s->modified, 1);
}

// ---- the CTD correction ----

class CtdPageTest : public ToolPagesTest {
protected:
    // A cast of fresh water down to 4 m and back up (the drift removal takes the first
    // and the last sample as the surface), loaded into the CTD session.
    void LoadCast(float temperature) {
        // The number of casts loaded so far is part of the name, so each call writes its own file.
        const std::string path =
            folder.File("cast" + std::to_string(ctd.CtdCasts().size()) + ".ctd");
        std::vector<CtdRow> rows;
        // The fourth column goes down and up again: 0.05 in the first row, 0.05 + 0.4 * 10 = 4.05
        // in the eleventh and 0.05 in the last. With the same value at both ends, the drift
        // removal finds no drift to take out.
        for (int i = 0; i <= 20; ++i)
            rows.push_back(
                {i + 1, 300.0f, temperature, 0.05f + 0.4f * float(10 - std::abs(10 - i)), 20.0f});
        ASSERT_TRUE(WriteCtdCastFile(path, rows, {{8.5, 47.25, 400, 1, 2, 9}}, 100, 100));
        ASSERT_EQ(ctd.LoadFile(Utf8ToUtf16(path), nullptr, true), 1);
    }
    void SetUp() override {
        // The base set-up must run first: it fills in the catalogue, the message collector and the
        // loop session. Without it the pages would work with an empty context.
        ToolPagesTest::SetUp();
        ctd.isCtdSession = 1;
        // The flag is read on each call, so a test can close the CTD window in the middle by
        // clearing withCtd.
        context.ctdSession = [this]() -> Session* { return withCtd ? &ctd : nullptr; };
    }

    Session ctd{u"/data/casts.ctd", u"casts", nullptr, nullptr};
    bool withCtd = true;
};

TEST_F(CtdPageTest, ACastAppliedByHandAndByTimeStampChangesTheSoundSpeed) {
    // Two casts far apart in temperature: sound travels faster in warmer water, so the sound speed
    // in use tells which cast was taken.
    LoadCast(4.0f);
    LoadCast(25.0f);
    ASSERT_EQ(ctd.CtdCasts().size(), 2u);
    auto s = Open("Bridge_000.tsdr");
    ToolPageSessions sessions;
    sessions.list = {s.get()};
    TransectList files;
    ASSERT_NE(files.Add(s.get(), false, false, true), nullptr);
    DischargeTools tools(catalog, files, sessions);
    const auto discharge = [&] { return SummaryDischarge(files); };
    const double measured = discharge();

    class Page final : public IProcessingControl {
    public:
        explicit Page(const ToolPageContext& c) : model(c) {}
        int32_t OnUiEvent(int32_t, int32_t) override { return 0; }
        // The model gets the choice and the method with each Store, so the test switches between
        // them by setting the two members before the next Apply.
        bool Store(Session* into) override { return model.Store(into, choice, method); }
        CtdPageModel model;
        int choice = kCtdUseSoundSpeed;
        int method = kCtdManual;
    } page(context);

    // The switch and a hand-picked cast act at once: event 2 each, before any Apply.
    SessionEventLog events;
    s->AddEventHandler(&events);
    page.model.SwitchCorrection(*s, true);
    EXPECT_EQ(s->castOption, 1);
    page.model.PickCast(*s, 1, kCtdManual);
    EXPECT_EQ(s->selectedCast, 1);
    EXPECT_EQ(events.seen, (std::vector<int32_t>{2, 2}));
    // The switch and the pick change the session's own selection and tell its listeners, but the
    // block that the reprocessing works from stays as it was until Apply.
    EXPECT_EQ(s->Transect().reprocessor.ctdCorrection, 0);  // nothing copied yet

    ASSERT_TRUE(tools.Apply(page));
    // A reference and not a copy, so the checks after each later Apply read the block as it then
    // is.
    const SampleReprocessor& block = s->Transect().reprocessor;
    // The sound speed is taken from the cast point just below the transducer, the depth at which
    // the instrument measures. The null check matters because the value is dereferenced a few
    // lines on.
    const CtdProfilePoint* below =
        FindCtdPointBelow(ctd.CtdCasts()[1].profile, river.transducerDepth);
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(block.ctdCorrection, 1);
    EXPECT_EQ(block.userSoundSpeedOn, 1);
    EXPECT_EQ(block.ctdSalinityOn, 0);
    EXPECT_DOUBLE_EQ(block.userSoundSpeed, below->soundSpeed);
    EXPECT_EQ(block.verticalRays.GetCount(), ctd.CtdCasts()[1].verticalRays.GetCount());
    EXPECT_GT(block.verticalRays.GetCount(), 0);
    const double warm = discharge();
    EXPECT_NE(warm, measured);

    // By time stamp: the cast nearest to the first sample, on the samples' own clock.
    const int64_t first = s->Transect().ActiveSamples().At(0)->data.sampleTime;
    // Times are in microseconds: the first cast lies 60 seconds before the first sample and the
    // second a whole hour after it, so the first must win.
    ctd.CtdCasts()[0].time = first - 60000000;  // a minute before
    ctd.CtdCasts()[1].time = first + 3600000000;
    page.method = kCtdByTimeStamp;
    // The pick asks for row 1 and must have no effect: after Apply the selected row is 0, the cast
    // nearest in time.
    page.model.PickCast(*s, 1, kCtdByTimeStamp);  // no hand-picking with this method
    ASSERT_TRUE(tools.Apply(page));
    EXPECT_EQ(page.model.SelectedRow(), 0);
    EXPECT_EQ(s->selectedCast, 0);
    EXPECT_DOUBLE_EQ(block.userSoundSpeed, CastSoundSpeedAt(*s, ctd, 0));
    EXPECT_LT(block.userSoundSpeed, below->soundSpeed);  // the colder cast
    EXPECT_NE(discharge(), warm);

    // In English units the transducer depth is still looked up in metres.
    catalog.unitSystem = kUnitsEnglish;
    const double metric = block.userSoundSpeed;
    ASSERT_TRUE(tools.Apply(page));
    EXPECT_EQ(s->selectedCast, 0);
    EXPECT_DOUBLE_EQ(block.userSoundSpeed, metric);

    // The salinity choice hands over the cast's salinity instead.
    page.choice = kCtdUseSalinity;
    ASSERT_TRUE(tools.Apply(page));
    EXPECT_EQ(block.userSoundSpeedOn, 0);
    EXPECT_EQ(block.ctdSalinityOn, 1);
    EXPECT_DOUBLE_EQ(block.ctdSalinity, CastSalinityAt(*s, ctd, 0));

    // Without a CTD window Apply switches the correction off.
    withCtd = false;
    // Apply still succeeds without a CTD session. The correction is turned off, so no cast copied
    // earlier keeps acting on the measurement.
    ASSERT_TRUE(tools.Apply(page));
    EXPECT_EQ(block.ctdCorrection, 0);
    // The event log is declared after the session and so is destroyed before it. It has to be
    // taken off while both exist, or the session would be left with a dangling pointer.
    s->RemoveEventHandler(&events);
}

TEST_F(CtdPageTest, TheNearestCastWinsTiesGoEarlierAndASampleWithoutTimeChoosesNone) {
    LoadCast(10.0f);
    LoadCast(10.0f);
    LoadCast(10.0f);
    std::vector<CtdCast>& casts = ctd.CtdCasts();
    // The temperatures are alike because the times alone decide. Between 1000 and 3000 the middle
    // is 2000: there the earlier cast is kept, and 2001 already belongs to the next one.
    casts[0].time = 1000;
    casts[1].time = 3000;
    casts[2].time = 5000;
    EXPECT_EQ(NearestCast(casts, 1900), 0);
    EXPECT_EQ(NearestCast(casts, 2000), 0);  // a tie: the earlier cast
    EXPECT_EQ(NearestCast(casts, 2001), 1);
    EXPECT_EQ(NearestCast(casts, 900000000), 2);
    // The search begins with a largest distance of 999999999999999, and a cast must be strictly
    // nearer than that. The last cast is exactly that far away and the others farther, so none is
    // found.
    EXPECT_EQ(NearestCast(casts, 5000 + 999999999999999), -1);  // at the search limit
    EXPECT_EQ(NearestCast({}, 0), -1);

    auto s = Open("Bridge_000.tsdr");
    CtdPageModel model(context);
    model.SetUseCtd(true);
    // Row 2 is set beforehand so that the refusal can be seen not to use it, and so that the
    // manual store further down has a row to take.
    model.SetSelectedRow(2);
    // A sample time of 0 counts as no time. Without this rule the search would treat it as a real
    // moment and pick whichever cast is earliest.
    s->Transect().ActiveSamples().At(0)->data.sampleTime = 0;
    EXPECT_FALSE(model.Store(s.get(), kCtdUseSoundSpeed, kCtdByTimeStamp));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "The first sample of Bridge_000.tsdr has no valid time, so no CTD cast can be "
              "chosen by its time stamp.");
    EXPECT_EQ(s->Transect().reprocessor.ctdCorrection, 0);  // nothing copied
    EXPECT_EQ(s->selectedCast, -1);

    // By hand the row kept is used; the list selects row 0 for a session without one.
    EXPECT_TRUE(model.Store(s.get(), kCtdUseSoundSpeed, kCtdManual));
    EXPECT_EQ(s->selectedCast, 2);
    EXPECT_EQ(s->Transect().reprocessor.ctdCorrection, 1);
    auto other = Open("Bridge_001.tsdr");
    // RowFor does not just look up the row: for a session without a cast it also writes row 0 into
    // selectedCast, as the next check shows.
    EXPECT_EQ(model.RowFor(*other), 0);
    EXPECT_EQ(other->selectedCast, 0);
}

}  // namespace
}  // namespace tessaro
