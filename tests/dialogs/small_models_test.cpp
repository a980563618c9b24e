// The small dialogs' models: pitch and roll limits, the cycling interval, the access
// codes of administrator mode, the program settings (and that they survive a restart),
// and the set-time pickers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "base/localizer.h"
#include "base/time_base.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/access_codes.h"
#include "dialogs/app_settings_model.h"
#include "dialogs/depth_window.h"
#include "dialogs/entry_limits.h"
#include "measurement/set_time_command.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

// The four numbers are the lower and upper pitch limit, then the lower and upper roll limit. Each
// entry gives one pair around zero, so 20 and 10 become -20 to 20 and -10 to 10.
TEST(EntryLimits, PitchAndRollAreSymmetricAndNeverUpsideDown) {
    EXPECT_EQ(PitchRollLimits{}, (PitchRollLimits{-15, 15, -15, 15}));
    EXPECT_EQ(PitchRollFromEntries(15, 15), (PitchRollLimits{-15, 15, -15, 15}));
    EXPECT_EQ(PitchRollFromEntries(20, 10), (PitchRollLimits{-20, 20, -10, 10}));
    // A negative entry counts as its absolute value; text that is no number reads as 0.
    EXPECT_EQ(PitchRollFromEntries(-20, 0), (PitchRollLimits{-20, 20, 0, 0}));
    // INT32_MIN has no positive counterpart in 32 bits, and negating it would overflow. The result
    // is held at INT32_MAX on both sides, which keeps the pair symmetric.
    EXPECT_EQ(PitchRollFromEntries(INT32_MIN, 1), (PitchRollLimits{-INT32_MAX, INT32_MAX, -1, 1}));
}

// The interval is in milliseconds and 1000 is the first value accepted. The proposed value has to
// pass its own check, or the dialog would refuse its own suggestion. A negative interval is
// refused, not turned positive as a pitch or roll entry is.
TEST(EntryLimits, TheCyclingIntervalIsAtLeastASecond) {
    EXPECT_TRUE(CycleIntervalAccepted(1000));
    EXPECT_TRUE(CycleIntervalAccepted(kCycleIntervalProposed));
    EXPECT_FALSE(CycleIntervalAccepted(999));
    EXPECT_FALSE(CycleIntervalAccepted(0));
    EXPECT_FALSE(CycleIntervalAccepted(-5000));
}

TEST(AccessCodes, TheFixtureCodesGrantTheirLevelsInAnyCase) {
    AccessCodes codes;
    // The folder is a macro supplied by the build. The load must succeed for the rest to mean
    // anything, hence ASSERT: with no codes loaded, the cases expecting level 0 would pass for the
    // wrong reason.
    ASSERT_TRUE(codes.Load(std::string(TESSARO_DIALOGS_DATA) + "/admin-codes.conf"));
    EXPECT_EQ(codes.Count(), 3u);
    EXPECT_EQ(codes.SkippedLines(), 0u);
    struct Case {
        const char* typed;
        uint8_t level;
    } cases[] = {
        {"tidewater9", 1},       {"TIDEWATER9", 1}, {"TideWater9", 1},  {"reviewstone12", 2},
        {"FULLCURRENT1234", 16}, {"tidewater", 0},  {"tidewater9 ", 0}, {"", 0},
    };
    // Level 0 means no access. Letter case is ignored, but nothing else is forgiven: a code cut
    // short, one with a trailing blank and an empty entry all give 0.
    for (const Case& c : cases) EXPECT_EQ(codes.LevelOf(c.typed), c.level) << c.typed;
}

TEST(AccessCodes, LinesThatAreNotUnderstoodAreSkippedAndNoFileMeansNoCodes) {
    const std::vector<uint8_t> salt = {1, 2, 3, 4, 5, 6, 7, 8};
    // The line is made for level 2 with 10 iterations, a small count that keeps the key derivation
    // quick. It is made from "Mixed" and found again as "mixed", so the case is evened out both
    // when a line is made and when a code is looked up.
    const std::string good = AccessCodes::MakeLine(2, "Mixed", salt, 10);
    AccessCodes codes;
    codes.Parse("# comment\n\n" + good + "\n" +
                "3 pbkdf2-sha256 10 0102 0304\n"          // no such level
                "1 md5 10 0102 0304\n"                    // another method
                "1 pbkdf2-sha256 0 0102 0304\n"           // no iterations
                "1 pbkdf2-sha256 10 01x2 0304\n"          // bad hex
                "1 pbkdf2-sha256 10 0102 0304 extra\n");  // a word too many
    EXPECT_EQ(codes.Count(), 1u);
    // The comment and the blank line are not counted as skipped. The five are exactly the five
    // damaged lines, each of which breaks one part of the format.
    EXPECT_EQ(codes.SkippedLines(), 5u);
    EXPECT_EQ(codes.LevelOf("mixed"), 2);

    TempFolder folder;
    AccessCodes none;
    EXPECT_FALSE(none.Load(folder.Path() + "/admin-codes.conf"));
    EXPECT_TRUE(none.Empty());
    EXPECT_EQ(none.LevelOf("anything"), 0);
    EXPECT_EQ(AccessCodesPath("/opt/tessaro/"), "/opt/tessaro/admin-codes.conf");
    // An empty folder gives an empty path, not a bare file name that would be looked for in the
    // current directory.
    EXPECT_EQ(AccessCodesPath(""), "");
}

// Counts display-changed notices and ignores other event codes, so the tests can compare what the
// listeners heard with what Apply reports.
struct Counter : UiEventHandler {
    int32_t OnUiEvent(int32_t code, int32_t) override {
        if (code == kUiDisplayChanged) ++count;
        return 0;
    }
    int count = 0;
};

class AppSettingsModelTest : public ::testing::Test {
protected:
    AppSettingsModelTest() {
        // The recordings folder is looked up through this variable, so the tests never touch the
        // user's own documents. The environment belongs to the whole process, which is why the
        // destructor clears it again.
        setenv("XDG_DOCUMENTS_DIR", folder.Path().c_str(), 1);
        catalog.AddListener(&counter);
    }
    ~AppSettingsModelTest() override {
        // The counter is declared after the catalogue and is therefore destroyed first. Taking it
        // off the list in the destructor's body keeps the catalogue from holding a pointer to a
        // dead listener.
        catalog.RemoveListener(&counter);
        unsetenv("XDG_DOCUMENTS_DIR");
    }
    TempFolder folder;
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    AppSettings settings;
    Counter counter;
};

TEST_F(AppSettingsModelTest, OnlyChangesAreToldAndTheBaudRateAsksForAReset) {
    AppSettingsModel model(catalog, settings);
    settings.SetZipFilesPath("/data/zips/");
    const AppSettingsChoice first = model.Initial();
    EXPECT_EQ(first.unitSystem, kUnitsMetric);
    EXPECT_EQ(first.zipFolder, "/data/zips/");

    // OK without changes: nobody told, the folder stored as it was.
    AppSettingsApplied applied = model.Apply(first);
    EXPECT_EQ(applied.notified, 0);
    EXPECT_FALSE(applied.remindReset);
    EXPECT_EQ(counter.count, 0);
    std::string zip;
    ASSERT_TRUE(settings.GetZipFilesPath(zip));
    EXPECT_EQ(zip, "/data/zips/");

    // Units and baud rate in one OK: two notices, one reminder.
    AppSettingsChoice changed = first;
    changed.unitSystem = kUnitsEnglish;
    changed.fasterBaudRate = !first.fasterBaudRate;
    applied = model.Apply(changed);
    EXPECT_EQ(applied.notified, 2);
    EXPECT_TRUE(applied.remindReset);
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(catalog.unitSystem, kUnitsEnglish);

    // Every value in its own step.
    changed.latLonFormat = 1;
    changed.automaticMatlabExport = !first.automaticMatlabExport;
    // The choice still carries the English units and the new baud rate, but those are already in
    // force. Apply compares with the current state, so it counts just the two new differences and
    // does not repeat the reminder.
    applied = model.Apply(changed);
    EXPECT_EQ(applied.notified, 2);
    EXPECT_FALSE(applied.remindReset);
    EXPECT_EQ(catalog.latLonFormat, 1);
}

TEST_F(AppSettingsModelTest, TheFolderDefaultsToTheRecordingsFolderAndTheResetRestoresDefaults) {
    AppSettingsModel model(catalog, settings);
    const AppSettingsChoice c = model.Initial();
    EXPECT_EQ(c.zipFolder, folder.Path() + "/Bravik Data/");
    // Initial does more than read: it writes the default folder into the settings when the entry
    // is missing.
    EXPECT_GE(settings.Root().FindIndex("ZipFilesPath"), 0);  // added when missing

    // The catalogue and the saved node are both moved off their starting state, so the reset has
    // to deal with each. The whole reset sends a single notice, however many display values it
    // puts back.
    catalog.unitSystem = kUnitsEnglish;
    settings.Root().GetNode("UiAdapter").SetValue("UnitSystem", VexLib::Variant::UI1(0));
    model.ResetDisplaySettings();
    EXPECT_EQ(catalog.unitSystem, kUnitsMetric);
    EXPECT_GE(settings.Root().FindNode("UiAdapter").FindIndex("UnitSystem"),
              0);  // the default, added
    EXPECT_EQ(counter.count, 1);
}

// The catalogue as the application saves and loads it under "UiAdapter".
struct CatalogStore final : IDisplaySettingsStore {
    explicit CatalogStore(ParameterCatalog& c) : catalog(c) {}
    void SaveSettings(VexLib::CollectionRef node) override { catalog.SaveSettings(node); }
    void LoadSettings(VexLib::CollectionRef node) override { catalog.LoadSettings(node); }
    ParameterCatalog& catalog;
};

TEST_F(AppSettingsModelTest, AChangedUnitSystemIsStillChosenAfterARestart) {
    const std::string path = folder.Path() + "/AppSettings.conf";
    {
        AppSettingsModel model(catalog, settings);
        AppSettingsChoice c = model.Initial();
        c.unitSystem = kUnitsEnglish;
        c.latLonFormat = 1;
        model.Apply(c);
        CatalogStore store(catalog);
        ASSERT_TRUE(settings.SaveSettings(path, &store));
    }
    // New settings and a new catalogue stand in for the restarted program. They share nothing with
    // the first pair except the file, so the English units can only have come from there. The
    // settings must be loaded before the catalogue reads its node from them.
    AppSettings next;
    next.LoadSettings(path, "");
    ParameterCatalog again(localizer, 0);
    again.LoadSettings(next.Root().GetNode("UiAdapter"));
    AppSettingsModel model(again, next);
    EXPECT_EQ(model.Initial().unitSystem, kUnitsEnglish);
    EXPECT_EQ(model.Initial().latLonFormat, 1);
}

TEST(SetTimePickers, AStampAndThePickersAgreeToTheMillisecond) {
    const int64_t picked = CalendarToTime(2023, 5, 1, 12, 30, 15);
    EXPECT_EQ(StampOfPickerTime({2023, 5, 1, 12, 30, 15, 0}), picked);
    // 2000-01-01 to 2023-05-01 is 8521 days.
    EXPECT_EQ(picked, 8521LL * kMicrosPerDay + (12 * 3600 + 30 * 60 + 15) * 1000000LL);
    // The microseconds below the millisecond are not kept.
    const PickerTime shown = PickerTimeOfStamp(picked + 123456);
    EXPECT_EQ(shown, (PickerTime{2023, 5, 1, 12, 30, 15, 123}));
    EXPECT_EQ(StampOfPickerTime(shown), picked + 123000);
    EXPECT_EQ(PickerTimeOfStamp(0), (PickerTime{2000, 1, 1, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

TEST(DepthWindow, DefaultsAreTheDepthPicturesStartingValues) {
    DepthWindowValues w;
    w.SetDefaults();
    EXPECT_EQ(w.background, 0xFFFFFFFFu);
    EXPECT_EQ(w.colors[0], 0xFF0000FFu);
    EXPECT_EQ(w.colors[1], 0xFF808080u);
    EXPECT_EQ(w.colors[2], 0xFF000000u);
    EXPECT_EQ(w.layerMode, 2);
    EXPECT_TRUE(w.drawFlags[0] && w.drawFlags[1]);
    // The levels are compared exactly, which holds as long as the fields are doubles set from
    // these same literals. A float field would already fail at 0.8.
    EXPECT_EQ(w.levels[0], 0.8);
    EXPECT_EQ(w.levels[1], 0.4);
    EXPECT_EQ(w.levels[2], 0.8);
    EXPECT_EQ(w.levels[3], 1.2);
    EXPECT_EQ(w.totalDepth, 7.0);
    EXPECT_EQ(w.scale[0][1], 10.0);
    EXPECT_EQ(w.scale[1][0], -1.0);
    EXPECT_EQ(w.pointer, nullptr);
    EXPECT_EQ(w.last, -0.01);
}

}  // namespace
}  // namespace tessaro
