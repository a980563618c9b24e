// The stationary system settings without their window: the checks of OK in their order
// (boundaries included, the zero-azimuth question), the sound-speed and temperature limits
// in both unit systems, the rows that firmware 102 takes away, and what OK stores (the
// start edge always 0, as the session's stationary set-up sends it).
#include "stationary/measurement/station_system_settings.h"

#include <gtest/gtest.h>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "records/zts_types.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {
namespace {

// Drives the system settings model as the dialog would: fields are filled in, checked, stored into
// the session's setup and loaded again. Check returns a verdict with a kind, a string id, a text
// and a caption, and CheckAfterQuestion carries on once the user has said Yes. The unit system
// comes from the catalog, and the instrument's firmware and sensor from the context given to the
// model. The tests with several cases share one session across their loop, so what one case stores
// is still there when the next begins.
constexpr int kStationSystemSettingsEnglishUs = 0;

class StationSystemSettingsTest : public ::testing::Test {
protected:
    StationSystemSettingsTest() { SetProgramStringModule(&StationaryStringModule()); }
    ~StationSystemSettingsTest() override { SetProgramStringModule(nullptr); }

    // A set of fields that passes the checks, so a test changes just the field it is about. The
    // azimuth is 45 because 0 would raise the question.
    StationSystemFields Valid() const {
        StationSystemFields f;
        f.azimuth = 45;
        f.salinity = 0;
        f.depth = 0.3;
        f.track = 1;
        f.depthReference = 0;
        f.dischargeMethod = 1;
        return f;
    }
    // Reads one setup value, in the given unit if there is one. A missing id fails the test but
    // does not stop it, and the number returned then means nothing.
    double River(int32_t id, const char* unit = nullptr) {
        ZtsValue v;
        EXPECT_TRUE(session.Model().setup.Model().GetValue(id, v, unit)) << id;
        return v.ToDouble();
    }
    void SetRiver(int32_t id, double x, const char* unit) {
        session.Model().setup.Model().SetValue(id, ZtsValue(x), unit);
    }

    Localizer localizer;
    StationParameterCatalog catalog{localizer, kStationSystemSettingsEnglishUs};
    StationSession session;
};

TEST_F(StationSystemSettingsTest, ChecksInTheirOrderWithTheirBoundaries) {
    StationSystemSettingsModel model(catalog, session, {});
    // The limits themselves pass and the first step beyond them is refused: 360 against 360.1, 45
    // against 45.1, and a depth of 0 against -0.01. The row with 400, 50 and -1 breaks three rules
    // at once, and its id shows which one is reported.
    struct Case {
        const char* legend;
        double azimuth, salinity, depth;
        StationSystemCheck::Kind kind;
        uint32_t id;
    } cases[] = {
        {"azimuth 360 and salinity 45 are inside", 360, 45, 0, StationSystemCheck::kOk, 0},
        {"azimuth 360.1", 360.1, 0, 0, StationSystemCheck::kRefused, kStrSystemAzimuthRange},
        {"azimuth below 0", -0.1, 0, 0, StationSystemCheck::kRefused, kStrSystemAzimuthRange},
        {"salinity 45.1", 10, 45.1, 0, StationSystemCheck::kRefused, kStrSystemSalinityRange},
        {"the azimuth is checked first", 400, 50, -1, StationSystemCheck::kRefused,
         kStrSystemAzimuthRange},
        {"a negative transducer depth", 10, 0, -0.01, StationSystemCheck::kRefused,
         kStrSystemDepthNegative},
        {"azimuth 0 is a question", 0, 0, 0, StationSystemCheck::kQuestion, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        StationSystemFields f = Valid();
        f.azimuth = c.azimuth;
        f.salinity = c.salinity;
        f.depth = c.depth;
        const StationSystemCheck check = model.Check(f);
        EXPECT_EQ(check.kind, c.kind);
        EXPECT_EQ(check.stringId, c.id);
        if (c.kind == StationSystemCheck::kRefused) {
            EXPECT_EQ(check.caption, "Invalid data entry");
        }
    }
    StationSystemFields f = Valid();
    f.azimuth = 0;
    EXPECT_EQ(model.Check(f).text,
              "Tagline Azimuth must not be equal to 0. Do you want to continue?");
    f.fixedSoundSpeed = true;
    // 100 lies below the lower limit in both unit systems (1200 and 3937), so the refusal does not
    // depend on the catalog's units. The azimuth is still 0 here, yet the question is not asked a
    // second time.
    f.soundSpeed = 100;
    EXPECT_EQ(model.CheckAfterQuestion(f).stringId, kStrSystemSoundSpeedRange)
        << "after Yes the remaining checks run";
}

TEST_F(StationSystemSettingsTest, SoundSpeedAndTemperatureLimitsFollowTheUnits) {
    // The English limits are the metric ones converted and rounded: 1200 x 3.28084 = 3937.0 and
    // 1800 x 3.28084 = 5905.5, shown as 5906; -10 and 100 degrees C are 14 and 212 F. The inside
    // values are the same pair too, 1500 m/s being about 4921 ft/s and 20 C being 68 F.
    struct Case {
        int units;
        const char* speedText;
        const char* temperatureText;
        double speedInside, temperatureInside;
    } cases[] = {
        {kUnitsMetric, "Sound Speed must be between 1200 and 1800",
         "Temperature must be between -10 and 100", 1500, 20},
        {kUnitsEnglish, "Sound Speed must be between 3937 and 5906",
         "Temperature must be between 14 and 212", 4921, 68},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        catalog.unitSystem = c.units;
        StationSystemSettingsModel model(catalog, session, {});
        StationSystemFields f = Valid();
        f.fixedSoundSpeed = true;
        f.userTemperature = true;
        f.soundSpeed = c.speedInside;
        f.temperature = c.temperatureInside;
        EXPECT_EQ(model.Check(f).kind, StationSystemCheck::kOk);
        f.soundSpeed = 1;
        EXPECT_EQ(model.Check(f).text, c.speedText);
        // The speed goes back inside its limits so that the temperature is the one thing left to
        // refuse.
        f.soundSpeed = c.speedInside;
        f.temperature = 1000;
        EXPECT_EQ(model.Check(f).text, c.temperatureText);
        f.userTemperature = false;
        f.fixedSoundSpeed = false;
        // Far outside both ranges in either unit system, so kOk can only come from the cleared
        // flags.
        f.soundSpeed = f.temperature = -1000;
        EXPECT_EQ(model.Check(f).kind, StationSystemCheck::kOk) << "unticked rows are not checked";
    }
}

TEST_F(StationSystemSettingsTest, OkStoresTheSetupAndFirmware102KeepsTheSoundRows) {
    struct Case {
        const char* legend;
        StationSystemContext context;
        bool soundRows;
    } cases[] = {
        {"no instrument", {}, true},
        {"firmware 103", {.connected = true, .firmwareVersion = 103}, true},
        {"firmware 102", {.connected = true, .firmwareVersion = 102}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // Starting values are written again for each case, because the session still holds what
        // the case before stored. Without this the firmware 102 case would find 12.5 and 1490 left
        // over, and could not show that Store kept 5.0 and 1450. The start edge begins at 1 so
        // that the 0 read later must come from Store.
        SetRiver(20033, 5.0, "C");
        SetRiver(20034, 1450.0, "m/s");
        SetRiver(20001, 1, nullptr);
        StationSystemSettingsModel model(catalog, session, c.context);
        EXPECT_EQ(model.SoundRowsInUse(), c.soundRows);
        StationSystemFields f = Valid();
        // Both sound rows are ticked and filled in even for firmware 102, so it is the model that
        // has to leave them out.
        f.userTemperature = true;
        f.temperature = 12.5;
        f.fixedSoundSpeed = true;
        f.soundSpeed = 1490;
        f.salinity = 35;
        ASSERT_TRUE(model.Store(f));
        EXPECT_EQ(River(20001), 0.0) << "the start edge goes out as 0";
        // The salinity is stored in all three cases, since it does not depend on the sound rows.
        EXPECT_DOUBLE_EQ(River(20008, "ppt"), 35.0);
        EXPECT_NEAR(River(20033, "C"), c.soundRows ? 12.5 : 5.0, 0.01);
        EXPECT_NEAR(River(20034, "m/s"), c.soundRows ? 1490.0 : 1450.0, 0.01);
        double azimuth = 0;
        ASSERT_TRUE(session.Model().setup.GetDisplayValue(20003, azimuth, true));
        EXPECT_NEAR(azimuth, 45.0, 0.01);
        const StationSystemLoad load = model.Load();
        EXPECT_EQ(load.fields.track, 1);
        EXPECT_EQ(load.fields.dischargeMethod, 1);
        // With firmware 102 the temperature is reported as false although the fields stored had it
        // ticked.
        EXPECT_EQ(load.temperature, c.soundRows);
    }
}

// A fixed sensor's screening distance: its offset (metres) plus the depth, in the
// display unit: 0.5 m + 0.3 m = 0.8 m; in feet 0.5 x 3.28084 + 1.0 = 2.64042 ft.
TEST_F(StationSystemSettingsTest, AFixedSensorScreensFromItsOffsetBelowTheDepth) {
    // The offset of 0.5 is passed in all three cases, so the last differs from the first only in
    // the sensor model. It runs after the feet case has left 2.64042 ft in the shared session, so
    // its 0.0 has to be written by Store and is not merely an untouched value.
    struct Case {
        const char* legend;
        bool fixed;
        int units;
        double depth, screening;
        const char* unit;
    } cases[] = {
        {"TQ-K4, metres", true, kUnitsMetric, 0.3, 0.8, "m"},
        {"TQ-K4, feet", true, kUnitsEnglish, 1.0, 0.5 * 3.28084 + 1.0, "ft"},
        {"another model", false, kUnitsMetric, 0.3, 0.0, "m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        catalog.unitSystem = c.units;
        StationSystemSettingsModel model(catalog, session,
                                         {.fixedSensorModel = c.fixed, .sensorOffset = 0.5});
        StationSystemFields f = Valid();
        f.depth = c.depth;
        ASSERT_TRUE(model.Store(f));
        // Read back in the unit of the case, so the feet row is compared in feet and needs no
        // conversion here.
        EXPECT_NEAR(River(20010, c.unit), c.screening, 1e-5);
    }
}

TEST_F(StationSystemSettingsTest, TheTransmitPowerShownFollowsTheSession) {
    // RadioShown is static and depends on the number alone, so no model is built: 22 shows as
    // high, 19 as medium and 7 as low.
    EXPECT_EQ(StationSystemSettingsModel::RadioShown(22), kRadioPowerHigh);
    EXPECT_EQ(StationSystemSettingsModel::RadioShown(19), kRadioPowerMedium);
    EXPECT_EQ(StationSystemSettingsModel::RadioShown(7), kRadioPowerLow);
}

}  // namespace
}  // namespace tessaro
