// The models of the measurement set-up dialogs: which rows the link and the setup
// layout allow, the checks of OK in their order, what is stored (and what is not), the
// edge rules, the choices applied through the session, and the site fields' widths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/setup_model.h"
#include "dialogs/edge_model.h"
#include "dialogs/session_choices.h"
#include "dialogs/site_info_model.h"
#include "dialogs/system_settings_model.h"
#include "measurement/session.h"
#include "records/zts_types.h"

namespace tessaro {
namespace {

// Reads one parameter back as a double, converted to the unit when one is named. An id the setup
// cannot deliver marks the test as failed through EXPECT_TRUE but does not stop it: gtest's ASSERT
// macros need a void function, and this one returns a value.
double Get(const SetupModel& s, int32_t id, const char* unit = nullptr) {
    ZtsValue v;
    EXPECT_TRUE(s.GetValue(id, v, unit));
    return v.ToDouble();
}

// Stores a 16-bit word, the form of the choices and codes planted by these tests. The cast wraps
// outside 0 to 65535, so -1 would arrive as 65535. The result of SetValue is not examined; a later
// Get shows whether the value arrived.
void SetWord(SetupModel& s, int32_t id, int x) {
    ZtsValue v;
    v.SetWord(uint16_t(x));
    s.SetValue(id, v);
}

// gtest builds a new fixture for each test, so no stored parameter leaks from one test into the
// next. The member order matters: the catalogue takes the localizer, and the setup reference is
// bound to the session's transect, so both must come after what they use.
class SetupModelsTest : public ::testing::Test {
protected:
    SetupModelsTest() { localizer.SetLanguage(0); }
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    Session session{u"/data/river.tsd", u"river", nullptr, nullptr};
    SetupModel& setup = session.Transect().setup;
};

TEST_F(SetupModelsTest, TheLinkAndTheLayoutLengthDecideWhichRowsAreDisabled) {
    struct Case {
        bool connected;
        uint16_t length;
        std::vector<int> disabled;
        bool soundSpeed, offsets;
    };
    // The lists are compared as whole vectors, so the order of the control ids counts as much as
    // their presence. The pair 150 and 151 brackets the edge of the layout: one more byte brings
    // the offsets back and leaves just the two heading correction controls disabled.
    const Case cases[] = {
        // A file: only the Keystep row, whatever its layout.
        {false,
         102,
         {system_settings_ctl::kKeystepLabel, system_settings_ctl::kKeystep},
         true,
         true},
        {false,
         160,
         {system_settings_ctl::kKeystepLabel, system_settings_ctl::kKeystep},
         true,
         true},
        // 102 bytes: no sound-speed group, no heading corrections.
        {true,
         102,
         {system_settings_ctl::kTemperatureLabel, system_settings_ctl::kSpeedLabel,
          system_settings_ctl::kTemperature, system_settings_ctl::kSoundSpeed,
          system_settings_ctl::kUserTemperatureCheck, system_settings_ctl::kFixedSpeedCheck,
          system_settings_ctl::kHeadingCorrectionLabel, system_settings_ctl::kHeadingCorrection,
          system_settings_ctl::kHdtCorrectionLabel, system_settings_ctl::kHdtCorrection},
         false,
         false},
        // 150 bytes: no heading corrections, GPS offsets or XY picture.
        {true,
         150,
         {system_settings_ctl::kHdtCorrectionLabel, system_settings_ctl::kHdtCorrection,
          system_settings_ctl::kOffsetXLabel, system_settings_ctl::kOffsetX,
          system_settings_ctl::kOffsetYLabel, system_settings_ctl::kOffsetY,
          system_settings_ctl::kShowXy, system_settings_ctl::kHeadingCorrectionLabel,
          system_settings_ctl::kHeadingCorrection},
         true,
         false},
        {true,
         151,
         {system_settings_ctl::kHeadingCorrectionLabel, system_settings_ctl::kHeadingCorrection},
         true,
         true},
    };
    for (const Case& k : cases) {
        SystemSettingsContext ctx;
        ctx.connected = k.connected;
        ctx.setupLength = k.length;
        const SystemSettingsModel model(catalog, setup, ctx);
        SCOPED_TRACE(std::to_string(k.connected) + " " + std::to_string(k.length));
        EXPECT_EQ(model.DisabledAtStart(), k.disabled);
        EXPECT_EQ(model.SoundSpeedInLayout(), k.soundSpeed);
        EXPECT_EQ(model.OffsetsInLayout(), k.offsets);
    }
    // Above 150 the track reference is offered only with a GPS connected.
    SystemSettingsContext ctx;
    // Status 2 is what the GPS choice "No" stores in the choices test below. At 151 bytes it
    // disables the track reference; at 150 bytes the same status is ignored and the row stays
    // enabled.
    ctx.setupLength = 151;
    ctx.gpsConnectedStatus = 2;
    EXPECT_FALSE(SystemSettingsModel(catalog, setup, ctx).TrackReferenceEnabled());
    ctx.setupLength = 150;
    EXPECT_TRUE(SystemSettingsModel(catalog, setup, ctx).TrackReferenceEnabled());
}

// Each step repairs the field refused before it and then breaks the next one, so reaching a later
// refusal also proves that the earlier fields now pass. Reordering the steps or leaving out a
// repair would make an earlier check answer first.
TEST_F(SetupModelsTest, SystemSettingsChecksRunInOrder) {
    SystemSettingsModel model(catalog, setup, {});
    SystemSettingsFields f;
    f.track = 1, f.coordinateSystem = 2;
    // GPS-VTG with XYZ is refused before any other check.
    SystemSettingsFields gps = f;
    // The depth of -1 is wrong as well. If the depth check ran first, the result would carry the
    // depth refusal instead of the GPS text, so the second error is what proves the order.
    gps.track = 3, gps.coordinateSystem = 1, gps.depth = -1;
    SystemSettingsCheck check = model.Check(gps);
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.text, "GPS track references can only be selected with ENU coordinate system.");
    struct Case {
        double salinity;
        bool ok;
    };
    // Both limits belong to the accepted range: 0 and 45 pass, while 45.1 and -0.1 are refused
    // with the same text.
    for (const Case k : {Case{0, true}, Case{45, true}, Case{45.1, false}, Case{-0.1, false}}) {
        f.salinity = k.salinity;
        check = model.Check(f);
        EXPECT_EQ(check.ok, k.ok) << k.salinity;
        if (!k.ok) {
            EXPECT_EQ(check.text, "Salinity must be between 0 and 45");
        }
    }
    f.salinity = 0;
    // The negative depth and screening refusals are recognised by their string id, the other
    // refusals here by their finished text.
    f.depth = -0.01;
    EXPECT_EQ(model.Check(f).stringId, SystemSettingsModel::kStringDepthNegative);
    f.depth = 0;
    f.screening = -1;
    EXPECT_EQ(model.Check(f).stringId, SystemSettingsModel::kStringScreeningNegative);
    f.screening = 0;
    // The metric limits, and a temperature only while its box is ticked.
    f.fixedSoundSpeed = true;
    f.soundSpeed = 1199;
    EXPECT_EQ(model.Check(f).text, "Sound Speed must be between 1200 and 1800");
    f.soundSpeed = 1500;
    // 120 lies above the limit of 100, yet it passes while userTemperature is false. Ticking the
    // box on the next step makes the same number a refusal.
    f.temperature = 120;
    EXPECT_TRUE(model.Check(f).ok);
    f.userTemperature = true;
    EXPECT_EQ(model.Check(f).text, "Temperature must be between -10 and 100");

    // English units: the limits in feet per second and Fahrenheit.
    catalog.unitSystem = kUnitsEnglish;
    SystemSettingsContext english;
    english.metric = false;
    SystemSettingsModel feet(catalog, setup, english);
    f.userTemperature = false;
    f.soundSpeed = 3936;
    EXPECT_EQ(feet.Check(f).text, "Sound Speed must be between 3937 and 5906");
    // 1200 m/s is 3937.008 ft/s, so 3938 is inside the range whether the limit is compared rounded
    // or exact.
    f.soundSpeed = 3938;
    EXPECT_TRUE(feet.Check(f).ok);
    f.userTemperature = true;
    f.temperature = 13;
    EXPECT_EQ(feet.Check(f).text, "Temperature must be between 14 and 212");
}

TEST_F(SetupModelsTest, SystemSettingsStoreKeepsWhatTheUserDidNotChoose) {
    SystemSettingsModel model(catalog, setup, {});
    // These two values are planted before Load so that a parameter left alone can be told from one
    // overwritten: a stray store would turn 1490 into the form's 0, or the word 1 into something
    // else.
    setup.SetValue(20033, ZtsValue(1490.0), "m/s");
    SetWord(setup, 20007, 1);
    SystemSettingsFields f = model.Load().fields;
    f.depth = 0.3;
    f.salinity = 12.5;
    f.fixedSoundSpeed = false;  // unticked: the user's sound speed stays
    f.soundSpeed = 0;
    f.depthReference = -1;  // no selection: nothing stored
    // The single track choice of 2 ends up in both the track reference 20005 and the velocity
    // reference 20006, which the checks below read back.
    f.track = 2, f.coordinateSystem = 2;
    ASSERT_TRUE(model.Check(f).ok);
    model.Store(f);
    EXPECT_NEAR(Get(setup, 20009, "m"), 0.3, 1e-6);
    EXPECT_NEAR(Get(setup, 20008, "ppt"), 12.5, 1e-9);
    EXPECT_NEAR(Get(setup, 20033, "m/s"), 1490.0, 1e-3);
    EXPECT_EQ(Get(setup, 20035), 0);
    EXPECT_EQ(Get(setup, 20007), 1);
    EXPECT_EQ(Get(setup, 20005), 2);
    EXPECT_EQ(Get(setup, 20006), 2);
    // A ticked box stores its value.
    f.fixedSoundSpeed = true;
    f.soundSpeed = 1510;
    model.Store(f);
    EXPECT_NEAR(Get(setup, 20033, "m/s"), 1510.0, 1e-3);
    // Levels 22 and 19 are shown as they are, while 15 comes out as 10.
    EXPECT_EQ(SystemSettingsModel::RadioLevelShown(22), 22);
    EXPECT_EQ(SystemSettingsModel::RadioLevelShown(19), 19);
    EXPECT_EQ(SystemSettingsModel::RadioLevelShown(15), 10);
}

// The model takes the link, the layout length and the metric flag after the setup. Zero distances
// pass on a live link without automatic edges, and with them as long as the edge dialog will ask
// later. For a file, or for automatic edges without the dialog, nobody would be asked again, so
// both distances must already be positive.
TEST_F(SetupModelsTest, EdgeDistancesMustBePositiveWhenTheEdgesWillNotBeAsked) {
    EdgeSettingsFields f;  // both distances 0
    EXPECT_TRUE(EdgeModel(setup, true, 160, true).SettingsAccepted(f));
    EXPECT_FALSE(EdgeModel(setup, false, 160, true).SettingsAccepted(f));
    f.autoEdge = true, f.profiles = 10;
    EXPECT_FALSE(EdgeModel(setup, true, 160, true).SettingsAccepted(f));
    f.showEdgeDialog = true;
    EXPECT_TRUE(EdgeModel(setup, true, 160, true).SettingsAccepted(f));
    f.banks[0].distance = f.banks[1].distance = 2.5;
    EXPECT_TRUE(EdgeModel(setup, false, 160, true).SettingsAccepted(f));
}

TEST_F(SetupModelsTest, EdgeGaugeValuesExistOnlyAbove150Bytes) {
    EdgeSettingsFields f;
    f.banks[0] = {1, 3.0, 0};
    f.banks[1] = {0, 4.0, 1.5};
    f.startEdge = 1;
    f.autoEdge = true, f.profiles = 10, f.showEdgeDialog = true;
    f.startGauge = 1.25, f.endGauge = 1.5;
    f.startTime = 1000000, f.endTime = 2000000;
    // With a 150-byte layout the gauges and times of the form are dropped and their parameters
    // stay 0, while the bank distance and the start edge are stored all the same.
    EdgeModel(setup, false, 150, true).StoreSettings(f);
    EXPECT_EQ(Get(setup, 20052, "m"), 0);
    EXPECT_EQ(Get(setup, 20054), 0);
    EXPECT_EQ(Get(setup, 20036), 0);
    EXPECT_NEAR(Get(setup, 20014, "m"), 4.0, 1e-6);
    EXPECT_EQ(Get(setup, 20001), 1);

    const EdgeModel model(setup, false, 160, true);
    model.StoreSettings(f);
    // The gauge is kept as a bare count: 1.25 m becomes 12500, and asking for it in metres does
    // not scale it. A maintainer reading this parameter elsewhere must do the division, as
    // LoadSettings does when it returns 1.25.
    EXPECT_NEAR(Get(setup, 20052, "m"), 12500, 1e-6);  // tenths of a millimetre
    EXPECT_EQ(Get(setup, 20055), 2000000);
    EXPECT_EQ(Get(setup, 20038), 10);
    const EdgeSettingsFields back = model.LoadSettings(99);
    EXPECT_NEAR(back.startGauge, 1.25, 1e-9);
    EXPECT_EQ(back.startTime, 1000000);  // a file shows the stored time
    EXPECT_EQ(EdgeModel(setup, true, 160, true).LoadSettings(99).startTime, 99);
    EXPECT_NEAR(EdgeModel(setup, false, 160, false).GaugeShown(12500), 4.101, 1e-3);

    // The end edge is the bank opposite the start edge; its gauge is the end gauge.
    EXPECT_EQ(model.InitialBank(true), 1);
    EXPECT_EQ(model.InitialBank(false), 0);
    const EdgeFields end = model.LoadEdge(false, 0, 99);
    EXPECT_NEAR(end.inputs.distance, 3.0, 1e-6);
    EXPECT_NEAR(end.gauge, 1.5, 1e-9);
    EXPECT_TRUE(end.showEdgeDialog);
    // Unticking the dialog box at one edge is stored for both edges: 20037 and 20039 both read 0
    // afterwards.
    EdgeFields off = end;
    off.showEdgeDialog = false;
    EXPECT_TRUE(model.StoreEdge(false, off));
    EXPECT_EQ(Get(setup, 20037), 0);
    EXPECT_EQ(Get(setup, 20039), 0);
    EXPECT_EQ(Get(setup, 20001), 1);  // only the start edge stores the bank
    EXPECT_FALSE(EdgeModel::EdgeAccepted(EdgeFields{}));
}

TEST_F(SetupModelsTest, ChoicesApplyThroughTheSession) {
    // GPS "No" while the track reference is GPS-GGA resets track and velocity reference.
    SetWord(setup, 20005, 2);
    SetWord(setup, 20006, 2);
    session.GetGpsConnectedStatus();
    // Choice 1 is the row "No" and is stored as 2, so the row number and the stored status are not
    // interchangeable. Choosing it a second time reports no change.
    const GpsSelectResult r = ApplyGpsSelect(session, catalog, 1, nullptr);
    EXPECT_TRUE(r.changed);
    EXPECT_TRUE(r.referencesReset);
    EXPECT_EQ(Get(setup, 20046), 2);
    EXPECT_EQ(Get(setup, 20005), 1);
    EXPECT_EQ(Get(setup, 20006), 1);
    EXPECT_FALSE(ApplyGpsSelect(session, catalog, 1, nullptr).changed);

    // Composite tracks are refused with a moving-bed correction, and always the user's.
    SetWord(setup, 20042, 0);
    // The user's wish and the setup part ways here: a refused choice is still remembered in
    // compositeTracksChosen, while parameter 20042 keeps its 0. Once the correction is gone the
    // same call goes through.
    session.loopCorrectionApplied = 1;
    CompositeTracksResult ct = ApplyCompositeTracks(session, catalog, 1, nullptr);
    EXPECT_TRUE(ct.refused);
    EXPECT_EQ(session.compositeTracksChosen, 1);
    EXPECT_EQ(Get(setup, 20042), 0);
    session.loopCorrectionApplied = 0;
    ct = ApplyCompositeTracks(session, catalog, 1, nullptr);
    EXPECT_TRUE(ct.changed);
    EXPECT_EQ(Get(setup, 20042), 1);

    // Display settings: the velocity reference follows the track reference.
    StoreReferences(session, {2, 3, -1});
    EXPECT_EQ(Get(setup, 20004), 2);
    EXPECT_EQ(Get(setup, 20006), 3);

    // Measurement settings: no selection stores nothing; discharge in cubic feet.
    SetWord(setup, 20029, 3);
    // The last argument says the entries are not metric, so 35.3147 cubic feet per second is
    // stored as 1 cubic metre per second. The leading -1 is a list without a selection and leaves
    // 20029 at 3.
    StoreMeasurementSettings(setup, {-1, 35.3147, true, -1}, false);
    EXPECT_EQ(Get(setup, 20029), 3);
    EXPECT_NEAR(Get(setup, 20017, "cms"), 1.0, 1e-4);

    // The stored -1 and the shown 0 stand for each other, so the two functions undo one another at
    // this end of the range.
    EXPECT_EQ(DebugSampleShown(-1), 0);
    EXPECT_EQ(DebugSampleStored(0), -1);
}

TEST_F(SetupModelsTest, SiteFieldsHaveTheirWidthAndStoreOnlyOnCommit) {
    SiteInformation& site = session.Transect().siteInfo;
    SiteInfoModel shortLayout(site, 150);
    EXPECT_EQ(shortLayout.LabelText(kSiteName), "Site Name(25 Chars)");
    EXPECT_EQ(SiteInfoModel(site, 151).LabelText(kSiteName), "Site Name(50 Chars)");
    EXPECT_EQ(shortLayout.TooLongText(kSiteName), "Site Name must be less than 25 characters");

    // StoreFields takes the seven texts by position, the site name first, and returns the id of
    // the refused field or 0. The width of 25 counts one more than may be typed: 25 letters are
    // refused and 24 pass.
    std::vector<std::u16string> texts(7);
    texts[1] = u"0042";
    texts[0] = std::u16string(25, u'a');
    EXPECT_EQ(shortLayout.StoreFields(texts), kSiteName);
    texts[0] = std::u16string(24, u'a');
    EXPECT_EQ(shortLayout.StoreFields(texts), 0);
    std::u16string stored;
    site.GetField(kSiteName, stored, 150);
    EXPECT_TRUE(stored.empty());  // not before the commit
    // Until this call the accepted texts live in the model alone, so a dialog that is cancelled
    // after StoreFields leaves the site information untouched.
    shortLayout.Commit();
    site.GetField(kSiteName, stored, 150);
    EXPECT_EQ(stored, texts[0]);
}

}  // namespace
}  // namespace tessaro
