// The stationary discharge summary: the ".dis" text of a small section (golden files in
// US English, English units and with a decimal comma), the discharge results and their
// rules, the summary window's texts and names, and the processing toolbox's pages and
// commands on a stored measurement.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/localizer.h"
#include "base/time_base.h"
#include "catalogue/site_information.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"
#include "stationary/reports/station_summary_commands.h"
#include "stationary/reports/station_summary_report.h"
#include "stationary/reports/station_tool_pages.h"
#include "tests/support/file_bytes.h"
#include "tests/support/process_locale.h"
#include "tests/support/station_report_section.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

// Each test drives a small stored section through the reporting and toolbox functions and checks
// the text, numbers or session state that result. The base fixture builds a new report for every
// reading, so a change to the catalog's units or to the session shows in the next call. The
// toolbox fixture adds the system page and follows values from a form into the session and back.
// Tests change the shared catalog and session freely within their own body, because each test gets
// its own fixture. The string module is process-wide and is set and cleared with the fixture.
struct StationSummaryReportStationaryStrings {
    StationSummaryReportStationaryStrings() { SetProgramStringModule(&StationaryStringModule()); }
    ~StationSummaryReportStationaryStrings() { SetProgramStringModule(nullptr); }
};

// Regenerates the golden files instead of comparing (TESSARO_UPDATE_GOLDEN=1); the
// result is read and checked by hand before it is committed.
void StationSummaryReportExpectGolden(const std::string& name, const std::string& bytes) {
    const std::string path = std::string(TESSARO_STATIONARY_TEST_DATA) + "/" + name;
    // Only the presence of the variable counts, so a value of 0 also rewrites the files. In that
    // mode nothing is compared.
    if (std::getenv("TESSARO_UPDATE_GOLDEN")) {
        // Binary mode keeps the CR LF pairs as they are, and the temporary stream closes the file
        // at the end of the statement.
        std::ofstream(path, std::ios::binary) << bytes;
        return;
    }
    EXPECT_EQ(bytes, ReadWholeFile(path)) << name;
}

// The lines of a CR LF text.
std::vector<std::string> SummaryReportLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    // Moving on by two skips the CR LF pair, so neither character ends up in a line.
    for (size_t next; (next = text.find("\r\n", at)) != std::string::npos; at = next + 2)
        lines.push_back(text.substr(at, next - at));
    // What follows the last break is kept too: a text ending in CR LF yields a final empty line,
    // and an empty text yields one empty line.
    lines.push_back(text.substr(at));
    return lines;
}

// Compares whole lines, so a label with a different value or an extra trailing space does not
// match.
bool HasLine(const std::string& text, const std::string& line) {
    for (const std::string& l : SummaryReportLines(text))
        if (l == line) return true;
    return false;
}

// Writes one stored result directly into the setup model. The value is narrowed to 32 bits, and a
// failed assertion leaves only this helper, not the calling test.
void SetResult(StationSession& s, int32_t id, int64_t value) {
    ZtsValue v;
    v.SetLong(int32_t(value));
    ASSERT_TRUE(s.Model().setup.Model().SetResultValue(id, v)) << id;
}

// The section of tests/support/station_report_section.h.
class StationSummaryTest : public ::testing::Test {
protected:
    void SetUp() override { test::FillReportSection(session); }

    // Returns a separate state, which a test can alter before passing it to Text without touching
    // the session.
    StationReportState State() const { return ReportStateOf(session); }
    // Attaches the given state to a new report, so the text reflects the catalog and session as
    // they are at the call.
    std::string Text(StationReportState state) {
        StationSummaryReport report(catalog, kStationReportVersion);
        report.Attach(&session.Model().siteInfo, &session, std::move(state));
        return report.TextReport();
    }
    // Like Text, but with the session's present state, so it follows changes to units, stations or
    // rated discharge made just before.
    StationDischargeResults Results() {
        StationSummaryReport report(catalog, kStationReportVersion);
        report.Attach(&session.Model().siteInfo, &session, State());
        return report.Results();
    }

    StationSummaryReportStationaryStrings strings;
    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};
    StationSession session{&localizer};
};

TEST_F(StationSummaryTest, TheTextReportMatchesItsGoldenFilesInEveryUnitAndNumberForm) {
    StationSummaryReportExpectGolden("station_summary_metric.dis", Text(State()));
    catalog.unitSystem = kUnitsEnglish;
    StationSummaryReportExpectGolden("station_summary_english.dis", Text(State()));
    // Back to metric first, so the decimal comma file differs from the metric one by language and
    // number form, not by units.
    catalog.unitSystem = kUnitsMetric;
    {
        // The block confines the process locale to this one report.
        ProcessLocale locale(kDecimalCommaLocale);
        catalog.SetLanguage(6);  // German, with its decimal comma
        StationSummaryReportExpectGolden("station_summary_decimal_comma.dis", Text(State()));
        catalog.SetLanguage(0);
    }
}

TEST_F(StationSummaryTest, TheTextReportFollowsItsLineRules) {
    const std::string text = Text(State());
    EXPECT_EQ(text.substr(0, 29), "Discharge Measurement Summary");
    // Three breaks in a row would be two blank lines together, so sections are parted by one at
    // most.
    EXPECT_EQ(text.find("\r\n\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.substr(text.size() - 3), "\r\n");
    EXPECT_TRUE(text.ends_with("Report generated using Bravik Tessaro Stationary Dido v4.2"));
    // Site texts are written as they are; the file is ISO 8859-1.
    EXPECT_TRUE(HasLine(text, "Site Name; Bow <b>River</b>"));
    // Separators are matched literally: this line has no space after the semicolon, unlike its
    // neighbours.
    EXPECT_TRUE(HasLine(text, "Firmware Version;2.31"));
    EXPECT_TRUE(HasLine(text, "Comments; Windy & cold"));
    // No rated discharge: no difference line; the ISO and Stats texts.
    EXPECT_EQ(text.find("% difference Q"), std::string::npos);
    // The first percentage is the ISO value and the second the Stats value. Where one of them has
    // no figure, "--" holds its place so the columns stay aligned.
    EXPECT_TRUE(HasLine(text, "Overall; 5.12%; 3.10%"));
    EXPECT_TRUE(HasLine(text, "# Cells; 0.75%; --"));
    EXPECT_TRUE(HasLine(text, "Width; 0.00%; --"));
    // The covered station keeps its measured depth in the text.
    EXPECT_NE(text.find("\t3.00\t"), std::string::npos);
    // The first station without GPS: no position columns.
    EXPECT_EQ(text.find("Latitude"), std::string::npos);

    // A measurement that has just ended: every ISO field "--", the Stats unchanged.
    StationReportState finished = State();
    // Only the copied state is marked, so the session and its stored uncertainties stay the same
    // for the next checks.
    finished.finished = true;
    const std::string ended = Text(finished);
    EXPECT_TRUE(HasLine(ended, "Overall; --; 3.10%"));
    EXPECT_TRUE(HasLine(ended, "Depth; --; --"));

    // The first station recorded with GPS: the two position columns in the header and
    // in every row; the CTD note stays off the file.
    session.Model().stations.At(0)->data.stationSetup.useGps = 1;
    StationReportState ctd = State();
    ctd.ctdCorrection = true;
    const std::string located = Text(ctd);
    EXPECT_NE(located.find("#\tTime\tLocation\tLatitude\tLongitude\tWater Surface Type\t"),
              std::string::npos);
    EXPECT_EQ(located.find("Kestrin"), std::string::npos);
}

TEST_F(StationSummaryTest, TheDischargeResultsSumMeanAndWeighTheActiveStations) {
    StationDischargeResults r = Results();
    // The expected sums are built from the catalog's per-station values, independently of the
    // report's own summing.
    double area = 0, q = 0;
    for (const StationRecord& s : session.Model().stations.records) {
        double v = 0;
        int32_t p = 0;
        catalog.GetSampleValue(s, 10132, v, p);
        area += v;
        catalog.GetSampleValue(s, 10171, v, p);
        q += v;
    }
    // Keeps the comparisons from passing on an empty section and makes q usable as the divisor
    // further down.
    EXPECT_GT(q, 0);
    EXPECT_NEAR(r.totalArea, area, 1e-9);
    EXPECT_NEAR(r.totalQ, q, 1e-9);
    EXPECT_NEAR(r.meanVelocity, q / area, 1e-9);
    EXPECT_DOUBLE_EQ(r.maxDepth, 3.0f);
    // One gauge reading at the second station: the discharge up to it, weighted, over
    // the whole discharge.
    double upTo = 0;
    // Covers stations 0 and 1, so the discharge of the station with the reading is itself
    // included.
    for (int i = 0; i < 2; ++i) {
        double v = 0;
        int32_t p = 0;
        catalog.GetSampleValue(*session.Model().stations.At(i), 10171, v, p);
        upTo += v;
    }
    // The 1.25 reading is weighted by the share of discharge it covers: if the first two stations
    // carried half of q, the mean would be 0.625.
    EXPECT_NEAR(r.meanGaugeHeight, upTo * 1.25 / q, 1e-6);

    catalog.unitSystem = kUnitsEnglish;
    // 3.0 m becomes 9.84252 ft. The conversion happens in the results themselves, not only when
    // the text is written.
    EXPECT_NEAR(Results().maxDepth, 3.0f * 3.28084, 1e-5);
    catalog.unitSystem = kUnitsMetric;

    // Without active stations: all 0, no mean velocity ("--"), no date.
    for (StationRecord& s : session.Model().stations.records) s.data.stationSetup.active = 0;
    // The records are still there, only inactive, so this shows that the flag and not the record
    // count governs the results.
    r = Results();
    EXPECT_EQ(r.totalQ, 0);
    EXPECT_EQ(r.maxDepth, 0);
    EXPECT_EQ(r.meanFlowAngle, 0);
    EXPECT_EQ(r.meanGaugeHeight, 0);
    // With no area there is nothing to divide by. NaN keeps this apart from a true zero velocity
    // and is what the text shows as "--".
    EXPECT_TRUE(std::isnan(r.meanVelocity));
    const std::string text = Text(State());
    // The label stays, with nothing after the colon.
    EXPECT_TRUE(HasLine(text, "Date Measured:"));
    EXPECT_TRUE(HasLine(text, "Mean Velocity; --"));
}

TEST_F(StationSummaryTest, ARatedDischargeAddsTheDifference) {
    ASSERT_TRUE(session.Model().setup.SetDisplayValue(20017, 2.0, true, false));
    const StationDischargeResults r = Results();
    EXPECT_DOUBLE_EQ(r.ratedDischarge, 2.0);
    const std::string text = Text(State());
    // The leading break ties the label to the start of a line. Without a rated discharge the same
    // line is absent altogether.
    EXPECT_NE(text.find("\r\n% difference Q; "), std::string::npos);
}

TEST_F(StationSummaryTest, TheSummaryWindowsTextsAndNames) {
    // One row gives the four stored results and the exact text expected from them.
    struct Case {
        int64_t battery;
        int compass, digital, temperature;
        const char* text;
    };
    // The battery result is in tenths of a volt: 119 is 11.9 V and fails, while 120 is exactly 12
    // V and passes. Each later failure has a good battery and one nonzero fault, so its message
    // stands alone.
    const Case cases[] = {
        {119, 0, 0, 0, "System Test: FAIL\rBattery voltage is less than 12 volts"},
        {120, 0, 0, 0, "System Test: PASS"},
        {129, 0, 0, 0, "System Test: PASS"},
        {125, 1, 0, 0, "System Test: FAIL\rCompass is not in working condition"},
        {125, 0, 1, 0, "System Test: FAIL\rSD card is not in working condition"},
        {125, 0, 0, 1, "System Test: FAIL\rTemperature sensor is not in working condition"},
    };
    for (const Case& c : cases) {
        // All four results are written for each row, because the session keeps the values of the
        // row before.
        SetResult(session, 21008, c.battery);
        SetResult(session, 21010, c.compass);
        SetResult(session, 21009, c.digital);
        SetResult(session, 21011, c.temperature);
        EXPECT_EQ(StationSystemTestText(session.Model().setup), c.text) << c.battery;
    }

    // The verdict with its score line (type 0), and a text of the session's own.
    SetResult(session, 21004, 0);
    SetResult(session, 21005, 5);
    SetResult(session, 21003, 3);
    // An empty text makes the function build the verdict from the stored results. Here 5 becomes
    // M5.00 and 3 becomes Q3.
    const std::string verdict = StationCompassCalText(session.Model().setup, u"");
    EXPECT_TRUE(verdict.ends_with("\r\rCalibration score: M5.00Q3")) << verdict;
    // A text of its own replaces the verdict entirely, and the score line goes with it, though the
    // stored results are unchanged.
    EXPECT_EQ(StationCompassCalText(session.Model().setup, u"Stored calibration"),
              "Stored calibration");

    // 230 is the last value that needs the dialog, and 231 the first that does not.
    EXPECT_TRUE(StationNeedsResultsDialog(230));
    EXPECT_FALSE(StationNeedsResultsDialog(231));
    EXPECT_TRUE(StationReportAllowed(false, false));
    EXPECT_TRUE(StationReportAllowed(true, true));
    // The first flag blocks the report only while the second is off.
    EXPECT_FALSE(StationReportAllowed(true, false));
    EXPECT_TRUE(StationToolsAllowed(false, false));
    // Here either flag alone is enough to refuse.
    EXPECT_FALSE(StationToolsAllowed(true, false));
    EXPECT_FALSE(StationToolsAllowed(false, true));

    // The export writes the file; a path that cannot be created gives the message.
    TempFolder folder;
    StationSummaryReport report(catalog, kStationReportVersion);
    report.Attach(&session.Model().siteInfo, &session, State());
    std::string message;
    ASSERT_TRUE(ExportStationDis(report, folder.File("Bow.dis"), &message));
    // The file must hold exactly the bytes of the report text, with no line ending changed on the
    // way.
    EXPECT_EQ(ReadWholeFile(folder.File("Bow.dis")), report.TextReport());
    // The subfolder was never created, so opening fails, and the message must carry the full path.
    EXPECT_FALSE(ExportStationDis(report, folder.File("none/Bow.dis"), &message));
    EXPECT_EQ(message, "Error opening output file " + folder.File("none/Bow.dis"));
}

// Adds the system page to the summary fixture. The base members are built first, so the catalog
// exists when the page takes it.
class StationToolboxTest : public StationSummaryTest {
protected:
    StationToolSystemPage page{catalog};
};

TEST_F(StationToolboxTest, TheSystemPageChecksItsLimitsInBothUnitSystems) {
    // Starting from the loaded form keeps the untouched fields valid, so each check reports the
    // field just changed.
    StationToolSystemForm f = page.Load(session);
    // Both ends of the azimuth range and the upper end of salinity are inclusive.
    f.azimuth = 360;
    f.salinity = 45;
    EXPECT_EQ(page.Validate(f, session).kind, StationSystemCheck::kOk);
    f.azimuth = 0;
    EXPECT_EQ(page.Validate(f, session).kind, StationSystemCheck::kOk);
    for (double bad : {360.1, -0.1}) {
        f.azimuth = bad;
        const StationSystemCheck c = page.Validate(f, session);
        EXPECT_EQ(c.text, "Tagline Azimuth must be between 0 and 360") << bad;
        EXPECT_EQ(c.caption, "Invalid data entry");
    }
    // The azimuth is made valid again first, since otherwise its message could hide the salinity
    // one.
    f.azimuth = 45;
    f.salinity = 45.5;
    EXPECT_EQ(page.Validate(f, session).stringId, kStrSystemSalinityRange);
    f.salinity = 0;

    // A fixed sound speed: its range is checked, the temperature is not, even out of
    // range with its box ticked.
    f.fixedSoundSpeed = true;
    f.soundSpeed = 1100;
    f.userTemperature = true;
    f.temperature = 500;
    EXPECT_EQ(page.Validate(f, session).text, "Sound Speed must be between 1200 and 1800");
    catalog.unitSystem = kUnitsEnglish;
    // The limits are converted and rounded to whole numbers: 1200 m/s is 3937.0 ft/s and 1800 m/s
    // is 5905.5 ft/s, shown as 5906.
    EXPECT_EQ(page.Validate(f, session).text, "Sound Speed must be between 3937 and 5906");
    f.fixedSoundSpeed = false;
    // The roles swap once the fixed speed is off. The limits are -10 and 100 degrees Celsius shown
    // in Fahrenheit.
    EXPECT_EQ(page.Validate(f, session).text, "Temperature must be between 14 and 212");
    f.temperature = 100;
    // The sound speed is still 1100, so this pass also proves that an unused speed is not checked.
    EXPECT_EQ(page.Validate(f, session).kind, StationSystemCheck::kOk);
    catalog.unitSystem = kUnitsMetric;
}

TEST_F(StationToolboxTest, TheSystemPageStoresBottomTrackAndOnlyTheTickedValues) {
    StationToolSystemForm f = page.Load(session);
    f.track = 1;
    f.depthReference = 1;
    f.azimuth = 45;
    f.userTemperature = false;
    // A marker value: it must not come back, because its box is left unticked.
    f.temperature = 33;
    f.fixedSoundSpeed = true;
    f.soundSpeed = 1490;
    page.Store(f, session);
    double v = 0;
    const StationSetupModel& setup = session.Model().setup;
    // The choices are also read straight from the setup, so a Load that merely echoed the page
    // could not satisfy the test.
    ASSERT_TRUE(setup.GetDisplayValue(20005, v, true));
    EXPECT_EQ(v, 1);
    ASSERT_TRUE(setup.GetDisplayValue(20006, v, true));
    EXPECT_EQ(v, 1);
    const StationToolSystemForm back = page.Load(session);
    EXPECT_EQ(back.track, 1);
    EXPECT_EQ(back.depthReference, 1);
    EXPECT_NEAR(back.azimuth, 45, 1e-6);
    // The speed passes through storage and display conversion, hence a tolerance instead of
    // equality.
    EXPECT_NEAR(back.soundSpeed, 1490, 1e-3);
    EXPECT_TRUE(back.fixedSoundSpeed);
    EXPECT_FALSE(back.userTemperature);
    EXPECT_NE(back.temperature, 33);  // not stored without its box
    // With a fixed speed, salinity and temperature no longer matter to it, so only the speed field
    // is open for editing.
    const StationToolSystemEnables e = EnablesOf(back);
    EXPECT_TRUE(e.soundSpeed);
    EXPECT_FALSE(e.salinity);
    EXPECT_FALSE(e.temperature);

    // Reset to field: the field values return.
    ResetStationToField(session, [&](StationSession& s) { page.ResetToField(s); });
    EXPECT_EQ(page.Load(session).track, 0);
    // Going back to the field values still counts as a change to the measurement.
    EXPECT_EQ(session.modified, 1);
}

TEST_F(StationToolboxTest, ThresholdsTakeAnyNumbersAndResetToTheirFixedValues) {
    ThresholdsForm f = LoadStationThresholds(session);
    f.minBeamSnr = -3.5;
    // The minimum lies above the maximum on purpose: the values are stored without being checked
    // against each other.
    f.minimum = 99;
    f.maximum = 1;
    f.strength = 9;
    f.correlationScreening = true;
    ApplyToStationSession(session, [&](StationSession& s) { StoreStationThresholds(f, s); });
    const ThresholdsForm back = LoadStationThresholds(session);
    // Compared in single precision, so storage as a float is allowed.
    EXPECT_FLOAT_EQ(float(back.minBeamSnr), -3.5f);
    EXPECT_EQ(back.minimum, 99);
    EXPECT_EQ(back.strength, 9);
    EXPECT_EQ(session.modified, 1);
    // Starts from the odd values stored above, so every expected default below has to be written
    // by the reset.
    ResetStationThresholds(session);
    const ThresholdsForm reset = LoadStationThresholds(session);
    EXPECT_FLOAT_EQ(float(reset.minBeamSnr), 1.0f);
    EXPECT_TRUE(reset.cellScreening);
    EXPECT_FALSE(reset.correlationScreening);
    EXPECT_EQ(reset.minimum, 5);
    EXPECT_EQ(reset.maximum, 40);
    EXPECT_EQ(reset.strength, 5);
}

TEST_F(StationToolboxTest, TheLockWritesTheSidecarAndClosingLeavesItAlone) {
    TempFolder folder;
    // The sidecar path follows from the measurement's file, so the session needs one before it can
    // be locked.
    ASSERT_EQ(session.NewInstrumentFile(folder.Path(), "Bow"), 1);
    ASSERT_EQ(session.CloseFile(), 1);
    ASSERT_EQ(ToggleStationLock(session), 1);
    EXPECT_EQ(session.locked, 1);
    const std::string sidecar = ReadWholeFile(session.GetWspPath());
    ASSERT_FALSE(sidecar.empty());
    // The window's close writes the sidecar of an unlocked measurement only.
    session.Model().siteInfo.SetField(kSiteName, u"Changed", 0);
    // Success is also returned when the lock means that nothing is written.
    ASSERT_EQ(session.WriteWspFile(false), 1);
    EXPECT_EQ(ReadWholeFile(session.GetWspPath()), sidecar);
    ASSERT_EQ(ToggleStationLock(session), 1);
    EXPECT_EQ(session.locked, 0);
    // Unlocking writes the sidecar again, now with the changed site name.
    EXPECT_NE(ReadWholeFile(session.GetWspPath()), sidecar);
}

TEST_F(StationToolboxTest, TheCtdPageStoresTheCastBelowTheTransducer) {
    TempFolder folder;
    ASSERT_EQ(session.NewInstrumentFile(folder.Path(), "Bow"), 1);
    ASSERT_EQ(session.CloseFile(), 1);
    // Puts the transducer at 1.0 m, the depth that decides below which cast points are used.
    ASSERT_TRUE(session.Model().setup.Model().SetValue(20009, ZtsValue(1.0), "m"));
    // No cast: both values 0, the switch and the mode kept.
    StationToolCtdForm form{true, -1, StationCtdMode::kCtdSalinityAdpTemperature};
    // A selected cast of -1 means none. The last two arguments say whether the instrument is
    // connected and whether a window is active.
    StoreStationCtd(form, session, false, true);
    EXPECT_TRUE(session.ctdCorrection.enabled);
    EXPECT_TRUE(session.Model().CtdCorrection().enabled);
    EXPECT_EQ(session.Model().CtdCorrection().mode, StationCtdMode::kCtdSalinityAdpTemperature);
    EXPECT_EQ(session.Model().CtdCorrection().soundSpeed, 0);
    EXPECT_TRUE(ReportStateOf(session).ctdCorrection);
    // Without an active window only the correction goes off; connected, nothing.
    StoreStationCtd(form, session, false, false);
    // The correction lives in two places: the model's copy goes off here, while the session's
    // keeps the user's switch.
    EXPECT_FALSE(session.Model().CtdCorrection().enabled);
    EXPECT_TRUE(session.ctdCorrection.enabled);
    form.enabled = false;
    // The form now asks for off, so the switch staying on shows that a connected session ignores
    // the page.
    StoreStationCtd(form, session, true, true);
    EXPECT_TRUE(session.ctdCorrection.enabled);

    // A cast reaching below the transducer, and one that stays above it.
    for (const double bottom : {2.4, 0.2}) {
        CtdCast cast;
        for (int i = 0; i < 3; ++i) {
            CtdProfilePoint p;
            p.number = i + 1;
            // Three evenly spaced points: a bottom of 2.4 gives 0.8, 1.6 and 2.4 m, and a bottom
            // of 0.2 stays above the transducer throughout.
            p.depth = bottom * (i + 1) / 3;
            p.soundSpeed = 1480 + i;
            p.salinity = 0.1 * (i + 1);
            ASSERT_TRUE(cast.profile.Add(p));
        }
        session.CtdCasts().push_back(std::move(cast));
    }
    form = {true, 0, StationCtdMode::kCtdSoundSpeed};
    StoreStationCtd(form, session, false, true);
    // The reference is taken after both casts are added, since adding another could move the
    // stored ones.
    const CtdProfilePoint& second = session.CtdCasts()[0].profile[1];  // 1.6 m
    // The point at 1.6 m is the first one deeper than 1.0 m, so its speed of 1481 and salinity of
    // 0.2 are expected.
    EXPECT_DOUBLE_EQ(session.Model().CtdCorrection().soundSpeed, second.soundSpeed);
    EXPECT_DOUBLE_EQ(session.Model().CtdCorrection().salinity, second.salinity);
    // The whole profile is kept for the correction, including the point at 0.8 m above the
    // transducer.
    EXPECT_EQ(session.Model().CtdCorrection().depths.size(), 3u);
    EXPECT_EQ(session.ctdCorrection.selectedCast, 0);
    form.selectedCast = 1;
    StoreStationCtd(form, session, false, true);
    // With no point below the transducer the values fall back to 0, as with no cast, and those of
    // the first cast do not linger.
    EXPECT_EQ(session.Model().CtdCorrection().soundSpeed, 0);
    EXPECT_EQ(session.Model().CtdCorrection().salinity, 0);
}

}  // namespace
}  // namespace tessaro
