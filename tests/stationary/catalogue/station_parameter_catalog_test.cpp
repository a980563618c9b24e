// The stationary parameter catalogue: its entry table, the values of station samples in
// both unit systems, the value texts and the writer of a station's own settings.
#include "stationary/catalogue/station_parameter_catalog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "processing/sample_blocks.h"
#include "processing/sample_status_blocks.h"
#include "stationary/catalogue/station_side_bar_model.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/processing/station_blocks.h"
#include "stationary/processing/station_discharge.h"
#include "tests/support/station_section.h"

namespace tessaro {
namespace {

// These codes go to the catalogue's constructor and to SetLanguage. The tests rely on code 0
// giving the English texts and code 6 the German ones.
constexpr int kStationParameterCatalogEnglishUs = 0;
constexpr int kStationParameterCatalogGerman = 6;

// Writes a block struct into a sample's byte block after changing it.
template <typename Block, size_t N, typename Change>
void EditBlock(uint8_t (&bytes)[N], Change change) {
    // The change works on a local copy of the block, so nothing reaches the sample until
    // StoreBlock writes it back. Because the copy is loaded from the same bytes first, fields the
    // change leaves alone keep their values, and a test can edit one block several times.
    Block block = LoadBlock<Block>(bytes);
    change(block);
    StoreBlock(block, bytes);
}

// The stationary program's string tables, installed for the life of a test (before its
// catalogue is built, as the program does).
struct StationParameterCatalogStationaryStrings {
    StationParameterCatalogStationaryStrings() {
        SetProgramStringModule(&StationaryStringModule());
    }
    // The module pointer is program-wide, so it is cleared here; otherwise the stationary tables
    // would still answer string lookups in whatever test runs next in the same process.
    ~StationParameterCatalogStationaryStrings() { SetProgramStringModule(nullptr); }
};

// Each test gets a fresh catalogue in English and metric units and an empty station record. Tests
// fill the raw blocks of that record and read them back through Display, Raw or Text.
class StationCatalogTest : public ::testing::Test {
protected:
    // TearDown also runs after an ASSERT has ended a test early, so a test that stops while the
    // texts are German still goes back to English. It runs before the members are destroyed, while
    // the stationary strings are installed.
    void TearDown() override { localizer.SetLanguage(kStationParameterCatalogEnglishUs); }

    // Gives the value after scaling to the current unit system. The check is an EXPECT, since an
    // ASSERT can't be used in a function that returns a value; after a failed lookup the test goes
    // on with whatever is in v, and the message names the id.
    double Display(int32_t id, const StationRecord& r, int component = 0) {
        double v = 0;
        int32_t precision = 0;
        EXPECT_TRUE(catalog.GetSampleValue(r, id, v, precision, nullptr, -1, component)) << id;
        return v;
    }
    // Gives the value before the entry's scale and units are applied. A pitch limit of -30
    // degrees, for example, is -3000 here and -30.0 through Display.
    double Raw(int32_t id, const StationRecord& r, int component = 0) {
        double v = 0;
        EXPECT_TRUE(catalog.GetSampleRawValue(r, id, v, nullptr, -1, component, nullptr, true))
            << id;
        return v;
    }
    std::u16string Text(int32_t id, const StationRecord& r) {
        return catalog.FormatSampleValue(&r, id);
    }

    // The order of these members matters. They are constructed from top to bottom, so the string
    // tables are in place when the catalogue reads its captions, and the localizer exists before
    // the catalogue that takes it. Destruction runs the other way and removes the tables last.
    StationParameterCatalogStationaryStrings strings;
    Localizer localizer;
    StationParameterCatalog catalog{localizer, kStationParameterCatalogEnglishUs};
    StationRecord sample;
};

// ---- the entry table ----

TEST_F(StationCatalogTest, Holds174EntriesInAscendingIdOrder) {
    const auto& entries = catalog.Entries();
    ASSERT_EQ(entries.size(), size_t(kStationParameterEntryCount));
    EXPECT_EQ(entries.front().id, 10000);
    EXPECT_EQ(entries.back().id, 10209);
    // Strictly less, so the loop rules out duplicate ids as well as a wrong order.
    for (size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].id, entries[i].id);
    for (const ParameterEntry& e : entries) {
        EXPECT_FALSE(catalog.GetCaption(&e, false, false, -1, 0).empty()) << e.id;
        EXPECT_GE(e.group, 11000) << e.id;
        EXPECT_LE(e.group, 11012) << e.id;
    }
}

TEST_F(StationCatalogTest, IdsWithoutAnEntryFailEveryLookup) {
    // Most of these are gaps inside the id range; 10210 lies just past the last entry, 10209.
    const int32_t missing[] = {10011, 10013, 10018, 10021, 10023, 10025, 10034, 10037,
                               10040, 10062, 10068, 10069, 10070, 10074, 10076, 10082,
                               10102, 10151, 10159, 10165, 10178, 10210};
    for (int32_t id : missing) {
        EXPECT_EQ(catalog.FindEntry(id), nullptr) << id;
        EXPECT_TRUE(catalog.GetCaptionById(id, true, false, 0, 0).empty()) << id;
        // The outputs start at values other than the expected ones. A v of 1 that comes back as 0
        // shows that a failed lookup clears the value and does not merely leave it.
        double v = 1, scale = 1, offset = 0;
        int32_t precision = 1;
        EXPECT_FALSE(catalog.GetSampleValue(sample, id, v, precision)) << id;
        EXPECT_EQ(v, 0.0);
        EXPECT_FALSE(catalog.GetConversion(id, scale, offset)) << id;
        CellValues cells;
        EXPECT_FALSE(catalog.GetCellValues(sample, id, 0, cells)) << id;
    }
}

TEST_F(StationCatalogTest, EntryColumnsFollowTheStationaryTable) {
    struct Row {
        int32_t id;
        const char16_t* caption;
        int32_t group, precision, kind, components, exported;
        double rawScale;
        const char16_t* metricUnit;
        const char16_t* englishUnit;
    };
    // rawScale takes the stored integer to the metric unit, so it tells how fine the stored value
    // is: 10163 with 0.0001 turns 123456 into 12.3456 m. Related entries can differ: pitch in
    // 10002 is kept in hundredths of a degree, the minimum pitch in 10206 in tenths.
    const Row rows[] = {
        {10002, u"Pitch", 11012, 1, 1, 3, 1, 0.01, u"deg", u"deg"},
        {10019, u"Date", 11003, 0, 0, 1, 1, 1, u"", u""},
        {10060, u"User Input Water Depth", 11005, 2, 2, 1, 1, 0.0001, u"m", u"ft"},
        {10105, u"Velocity Correction Factor", 11005, 2, 0, 1, 1, 1, u"", u""},
        {10131, u"D(BT)/D(GPS)", 11009, 3, 0, 1, 0, 1, u"", u""},
        {10144, u"Gauge Height", 11005, 3, 0, 1, 1, 0.0001, u"m", u"ft"},
        {10158, u"Normal Velocity", 11004, 4, 3, 1, 1, 1, u"m/s", u"ft/s"},
        {10163, u"Location", 11005, 2, 0, 1, 1, 0.0001, u"m", u"ft"},
        {10171, u"Station Q", 11004, 3, 0, 1, 1, 1, u"m3/s", u"cfs"},
        {10181, u"Amb Velocity", 11010, 4, 0, 1, 1, 0.00001, u"m/s", u"ft/s"},
        {10204, u"Discard %", 11005, 1, 0, 1, 1, 1, u"", u""},
        {10206, u"Minimum Pitch", 11012, 1, 0, 1, 1, 0.1, u"deg", u"deg"},
    };
    for (const Row& r : rows) {
        const ParameterEntry* e = catalog.FindEntry(r.id);
        ASSERT_NE(e, nullptr) << r.id;
        EXPECT_EQ(catalog.GetCaption(e, false, false, -1, 0), r.caption) << r.id;
        EXPECT_EQ(e->group, r.group) << r.id;
        EXPECT_EQ(e->precision, r.precision) << r.id;
        EXPECT_EQ(e->kind, r.kind) << r.id;
        EXPECT_EQ(e->components, r.components) << r.id;
        EXPECT_EQ(e->exportFlag, r.exported) << r.id;
        EXPECT_DOUBLE_EQ(e->rawScale, r.rawScale) << r.id;
        EXPECT_EQ(catalog.GetUnitLabel(e), r.metricUnit) << r.id;
        // The unit system belongs to the catalogue, not to the entry, so it must return to metric
        // before the next row, whose first label check expects the metric unit.
        catalog.unitSystem = kUnitsEnglish;
        EXPECT_EQ(catalog.GetUnitLabel(e), r.englishUnit) << r.id;
        catalog.unitSystem = kUnitsMetric;
    }
    EXPECT_EQ(catalog.GetDisplaySettings().xAxisParameter, 10163);
    EXPECT_EQ(catalog.Font().family, "Arial");
    EXPECT_EQ(catalog.FindEntry(10207)->autoScale, 0);
    EXPECT_EQ(catalog.FindEntry(10205)->autoScale, 1);
    EXPECT_EQ(catalog.FindEntry(10060)->editStyle, 1);
    EXPECT_EQ(catalog.FindEntry(10089)->editStyle, 2);
}

TEST_F(StationCatalogTest, SharedCaptionsAreToldApartById) {
    // Both entries of a pair show the same caption, so a caption can't serve as a key; code that
    // stores or looks up a parameter has to use the id.
    const int32_t pairs[][2] = {{10090, 10091}, {10092, 10093}, {10094, 10095}, {10096, 10097},
                                {10056, 10075}, {10041, 10084}, {10133, 10184}, {10063, 10158},
                                {10119, 10183}, {10089, 10177}, {10055, 10129}};
    for (const auto& p : pairs) {
        const ParameterEntry* a = catalog.FindEntry(p[0]);
        const ParameterEntry* b = catalog.FindEntry(p[1]);
        ASSERT_TRUE(a && b) << p[0];
        EXPECT_EQ(a->id, p[0]);
        EXPECT_EQ(b->id, p[1]);
        EXPECT_EQ(catalog.GetCaption(a, false, false, -1, 0),
                  catalog.GetCaption(b, false, false, -1, 0))
            << p[0];
    }
}

TEST_F(StationCatalogTest, EnglishUnitsConvertTemperatureDischargeAndArea) {
    catalog.unitSystem = kUnitsEnglish;
    double scale = 1, offset = 0;
    ASSERT_TRUE(catalog.GetConversion(10005, scale, offset));
    // The raw value is in hundredths, so the scale must include that step as well as the change of
    // unit: 2000 is 20.00 degrees Celsius, and 20 x 1.8 + 32 = 68.
    EXPECT_DOUBLE_EQ(2000 * scale + offset, 68.0);  // 20.00 degC
    // Reset before each call, so that a result left by the previous conversion can't pass for the
    // next one.
    scale = 1, offset = 0;
    ASSERT_TRUE(catalog.GetConversion(10048, scale, offset));
    // This factor is 3.28084 cubed, and the area factor below is 3.28084 squared. The comparisons
    // are tight enough to fail if one of them were derived from 0.3048 instead, because 1 / 0.3048
    // is 3.2808399.
    EXPECT_DOUBLE_EQ(scale, 35.31467011169671);
    EXPECT_EQ(offset, 0.0);
    scale = 1, offset = 0;
    ASSERT_TRUE(catalog.GetConversion(10132, scale, offset));
    EXPECT_DOUBLE_EQ(scale, 10.7639111056);
    scale = 1, offset = 0;
    ASSERT_TRUE(catalog.GetConversion(10163, scale, offset));
    EXPECT_DOUBLE_EQ(scale, 0.0001 * 3.28084);
}

TEST_F(StationCatalogTest, TheStationaryTablesWinOverTheSharedOnes) {
    // 26683 is "Speed of Sound" for the moving-boat program.
    EXPECT_EQ(Localizer::LoadStringW(26683), u"Gauge Height");
    // With no program module installed, the same id falls through to the shared table. This proves
    // that the stationary text above hides a shared one and does not just fill a gap.
    SetProgramStringModule(nullptr);
    EXPECT_EQ(Localizer::LoadStringW(26683), u"Speed of Sound");
    SetProgramStringModule(&StationaryStringModule());
}

TEST_F(StationCatalogTest, SetLanguageChangesTheTextsAndKeepsTheStoredDisplaySettings) {
    // Precision and range as "UiAdapter" stored them: the user's, in any language.
    catalog.FindEntry(10163)->precision = 5;
    catalog.FindEntry(10163)->autoScale = 0;
    catalog.FindEntry(10163)->maximum = 99.0;
    // Asks for the legend items anew at each call, so it sees the captions of the current
    // language. A missing item gives a visible marker, which fails the search for the German word
    // below.
    const auto legendCaption = [&](int32_t id) {
        for (const LegendItem& item : catalog.LegendItems())
            if (item.id == id) return item.caption;
        return std::u16string(u"(none)");
    };
    const std::u16string english = legendCaption(10144);
    catalog.SetLanguage(kStationParameterCatalogGerman);
    EXPECT_EQ(catalog.GetCaptionById(10144, false, false, -1, 0), u"Pegelstand");
    EXPECT_EQ(catalog.ChoiceText(StationChoiceList::kDischargeMethod, 0), u"Mittelschnitt");
    const ParameterEntry* e = catalog.FindEntry(10163);
    EXPECT_EQ(e->precision, 5);
    EXPECT_EQ(e->autoScale, 0);
    EXPECT_EQ(e->maximum, 99.0);
    // The legend captions follow the language.
    EXPECT_NE(legendCaption(10144), english);
    // The legend caption is searched for the name rather than compared with it, so other text
    // around the name is allowed.
    EXPECT_NE(legendCaption(10144).find(u"Pegelstand"), std::u16string::npos);
    catalog.SetLanguage(kStationParameterCatalogEnglishUs);
    EXPECT_EQ(catalog.GetCaptionById(10144, false, false, -1, 0), u"Gauge Height");
    // Going back to English must restore the exact first caption, which shows that switching
    // languages leaves nothing behind in the legend.
    EXPECT_EQ(legendCaption(10144), english);
}

TEST_F(StationCatalogTest, SetupCaptionsFollowTheLanguageWhereTheSharedIdsMeanOtherTexts) {
    // The shared tables' label ids of 20003, 20034 and 20037 are "Transect Azimuth",
    // "Open System Test File" and "Set Units"; the entries keep their English labels.
    const std::vector<int32_t> ids = {20003, 20017, 20034, 20037, 21001};
    // The labels are copied before any language change. The loop at the end compares them again,
    // so a translation written into the set-up entries themselves would be caught.
    std::vector<std::u16string> labels;
    for (int32_t id : ids) labels.push_back(catalog.SetupEntries().Find(id)->label);
    // The second argument asks for the unit in brackets after the caption; with false the caption
    // stands alone. 20039 has no caption and gives an empty text.
    EXPECT_EQ(catalog.SetupCaption(20017, true), u"Rated Discharge (m3/s)");
    EXPECT_EQ(catalog.SetupCaption(20037, false), u"Water Temperature");
    EXPECT_EQ(catalog.SetupCaption(21001, false), u"CompassCal H");
    EXPECT_EQ(catalog.SetupCaption(20039, false), u"");
    catalog.SetLanguage(kStationParameterCatalogGerman);
    EXPECT_EQ(catalog.SetupCaption(20003, true), u"Azimut des Messseils (deg)");
    EXPECT_EQ(catalog.SetupCaption(20034, false), u"Schallgeschwindigkeit");
    EXPECT_EQ(catalog.SetupCaption(20037, false), u"Wassertemperatur");
    EXPECT_EQ(catalog.SetupCaption(21001, false), u"CompassCal H");
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(catalog.SetupEntries().Find(ids[i])->label, labels[i]) << ids[i];
}

TEST_F(StationCatalogTest, ChoiceTextsAndDialogChoices) {
    using L = StationChoiceList;
    EXPECT_EQ(catalog.ChoiceText(L::kStartEdge, 1), u"REW(right bank)");
    EXPECT_EQ(catalog.ChoiceText(L::kTrackReference, 0), u"System (default)");
    EXPECT_EQ(catalog.ChoiceText(L::kQuality, 0), u"--");
    EXPECT_EQ(catalog.ChoiceText(L::kQuality, 4), u"Excellent");
    EXPECT_EQ(catalog.ChoiceText(L::kDiscardMode, 1), u"Constant");
    // The quality list ends at index 4. One past the end and a negative index both give an empty
    // text, so a stored code outside the list does not read beyond it.
    EXPECT_EQ(catalog.ChoiceText(L::kQuality, 5), u"");
    EXPECT_EQ(catalog.ChoiceText(L::kQuality, -1), u"");
    const ChoiceList depth = catalog.GetDepthReferenceChoices();
    // An ASSERT, because the checks below index the first two items directly.
    ASSERT_EQ(depth.Count(), 2u);
    EXPECT_EQ(depth.Items()[0].label, u"Vertical Beam");
    EXPECT_EQ(depth.Items()[1].value, 1);
    EXPECT_FALSE(depth.Items()[0].enabled);
    EXPECT_TRUE(depth.Items()[1].enabled);
}

TEST_F(StationCatalogTest, NotifyPassesOneSharedTextToEveryListener) {
    struct Listener : StationUiEventHandler {
        int32_t OnUiEvent(int32_t code, int32_t value,
                          const std::shared_ptr<const std::u16string>& text) override {
            // Packs the code and the value into one number, so that a single comparison checks
            // both: code 7 with value 3 becomes 703.
            codes.push_back(code * 100 + value);
            kept = text;
            return code;
        }
        std::vector<int32_t> codes;
        std::shared_ptr<const std::u16string> kept;
    } a, b;
    EXPECT_TRUE(catalog.AddListener(&a));
    EXPECT_TRUE(catalog.AddListener(&b));
    // A listener that is already registered is refused. Otherwise one event would reach it twice
    // and its list would hold 703 two times.
    EXPECT_FALSE(catalog.AddListener(&a));
    EXPECT_EQ(catalog.Notify(7, 3, u"list"), 7);
    EXPECT_EQ(a.codes, std::vector<int32_t>{703});
    EXPECT_EQ(b.codes, std::vector<int32_t>{703});
    ASSERT_TRUE(a.kept);
    // Compares the pointers, not the characters. Both listeners must hold the very same string
    // object, which stays alive as long as either of them keeps it.
    EXPECT_EQ(a.kept, b.kept);
    EXPECT_EQ(*a.kept, u"list");
    EXPECT_TRUE(catalog.RemoveListener(&a));
    // Only b is still registered, so its list grows to two while a's stays at one.
    catalog.Notify(1, 0);
    EXPECT_EQ(a.codes.size(), 1u);
    EXPECT_EQ(b.codes.size(), 2u);
}

// ---- sample values ----

TEST_F(StationCatalogTest, VoltageComesFromTheRadioOrFallsBackToTheBattery) {
    // The two sources use different units: the battery is in tenths of a volt, 131 for 13.1 V, and
    // the other average in millivolts, 12600 for 12.6 V.
    EditBlock<SampleSystemStatusBlock>(sample.data.systemStatus,
                                       [](auto& s) { s.batteryVoltage = 131; });
    EditBlock<SamplePcmStatsBlock>(sample.data.pcmStats, [](auto& p) { p.pcmAvgVoltage = 12600; });
    EXPECT_DOUBLE_EQ(Display(10043, sample), 12.6);
    EXPECT_EQ(Raw(10127, sample), 6);
    EditBlock<SamplePcmStatsBlock>(sample.data.pcmStats, [](auto& p) { p.pcmAvgVoltage = 10050; });
    EXPECT_EQ(Raw(10127, sample), 4);
    // 65535 counts as no reading, so the value comes from the battery instead of showing 65.535 V.
    EditBlock<SamplePcmStatsBlock>(sample.data.pcmStats, [](auto& p) { p.pcmAvgVoltage = 65535; });
    EXPECT_NEAR(Display(10043, sample), 13.1, 1e-12);
    // The level does not compare across the two sources: 10.05 V gave 4 above, while the higher
    // 13.1 V from the battery gives 1.
    EXPECT_EQ(Raw(10127, sample), 1);  // 13.1 V is at or below the lowest limit
}

TEST_F(StationCatalogTest, TrackComparisonsOfTheBlocksAreSigned) {
    // A points north-east (45 degrees), B south-east (135 degrees).
    auto block = [](uint16_t reference, float east, float north) {
        StationConfigurationBlock c;
        c.configuration.SetKey(2, reference, reference, 0);
        c.track.endPosition[0] = east;
        c.track.endPosition[1] = north;
        return c;
    };
    sample.profile.configurations = {block(1, 1, 1), block(2, 1, -1)};
    sample.profile.active = 0;
    // The angle is B's azimuth minus A's, 135 - 45 = 90. A - B is (0, 2), so the distance is 2 and
    // its direction north; both tracks are the square root of 2 long, hence a ratio of 1. Swapping
    // the end points below turns the angle to 45 - 135 = -90, which shows that the sign is kept.
    EXPECT_NEAR(Raw(10130, sample), 90.0, 1e-9);
    EXPECT_NEAR(Raw(10135, sample), 2.0, 1e-6);
    EXPECT_NEAR(Raw(10131, sample), 1.0, 1e-6);
    EXPECT_NEAR(Raw(10136, sample), 0.0, 1e-9);  // A - B points north
    sample.profile.configurations = {block(1, 1, -1), block(2, 1, 1)};
    EXPECT_NEAR(Raw(10130, sample), -90.0, 1e-9);
    EXPECT_NEAR(Raw(10136, sample), 180.0, 1e-9);  // A - B points south
    // Without the second block the comparisons give 0, the direction 90.
    sample.profile.configurations.resize(1);
    EXPECT_EQ(Raw(10130, sample), 0.0);
    EXPECT_EQ(Raw(10136, sample), 90.0);
}

TEST_F(StationCatalogTest, PitchLimitsAreTenthsOfADegree) {
    EditBlock<SampleCompassExtrasBlock>(sample.data.compassExtras, [](auto& c) {
        c.pitchLimitL = -300;
        c.pitchLimitH = 250;
    });
    EditBlock<SampleSensorsBlock>(sample.data.adpSensors, [](auto& s) { s.pitch = 123; });
    // The limits are stored in tenths but share an entry scaled in hundredths, so components 1 and
    // 2 are multiplied by ten on reading: -300 becomes -3000, and -3000 x 0.01 = -30.0. Component
    // 0 is the pitch itself and already in hundredths, 123 for 1.23 degrees.
    EXPECT_EQ(Raw(10002, sample, 1), -3000);
    EXPECT_DOUBLE_EQ(Display(10002, sample, 1), -30.0);
    EXPECT_DOUBLE_EQ(Display(10002, sample, 2), 25.0);
    EXPECT_DOUBLE_EQ(Display(10002, sample, 0), 1.23);
    EXPECT_DOUBLE_EQ(Display(10206, sample), -30.0);
}

TEST_F(StationCatalogTest, WithoutABlockValuesComeFromTheSurveyRowOfTheReference) {
    StationUserSetupHead head = UserSetupHead(sample.data);
    head.trackReference = 1;  // the fourth row
    StoreUserSetupHead(head, sample.data);
    // Every row gets its own numbers, totals of 1 to 5 and areas of 10 to 50, so the value that
    // comes back tells which row was read.
    for (int row = 0; row < 5; ++row) {
        EditBlock<SampleSurveyRow>(sample.data.survey[row], [&](auto& s) {
            s.totalInCms = float(row + 1);
            s.areaInM3 = 10.0f * float(row + 1);
        });
    }
    EXPECT_EQ(Raw(10053, sample), 4.0);
    double v = -1;
    // The argument is not a zero-based row index: 2 gives 2.0, the total of survey[1], while
    // survey[2] holds 3.0. For 5 there is no row; the call still succeeds and gives 0.
    EXPECT_TRUE(catalog.GetSampleRawValue(sample, 10053, v, nullptr, 2));
    EXPECT_EQ(v, 2.0);
    EXPECT_TRUE(catalog.GetSampleRawValue(sample, 10132, v, nullptr, 5));
    EXPECT_EQ(v, 0.0);
    // With an active block the section result counts, unless the processed-values switch
    // is set.
    sample.profile.configurations.resize(1);
    // The active value is an index into the configurations, so the list has to hold a block before
    // it is set to 0.
    sample.profile.active = 0;
    sample.profile.sectionResult.totalQ = 42.0;
    EXPECT_EQ(Raw(10053, sample), 42.0);
    catalog.processedValues = 1;
    EXPECT_EQ(Raw(10053, sample), 4.0);
}

TEST_F(StationCatalogTest, TheStationaryResultsSwitchChoosesTheRawInstrumentFields) {
    // The raw fields and the moving result below get different numbers for the same four
    // quantities, so a value taken from the wrong source shows at once.
    EditBlock<SampleSystemStatusBlock>(sample.data.systemStatus, [](auto& s) {
        s.goodCells = 17;
        s.lastGoodCellIndex = 16;
    });
    sample.data.adpProfile.cellSize = 250;
    sample.data.waterDepth = 25000;
    StationMovingResult& mr = sample.data.movingResult;
    mr.validCellCount = 9;
    mr.lastGoodCellIndex = 8;
    mr.cellSizeInM = 0.5f;
    mr.waterDepthInM = 3.0f;
    EXPECT_EQ(Raw(10061, sample), 9);
    EXPECT_EQ(Raw(10137, sample), 8);
    EXPECT_EQ(Raw(10067, sample), 0.5);
    EXPECT_EQ(Raw(10059, sample), 3.0);
    // With the switch at 0 the instrument's integers are read and brought to metres: a cell size
    // of 250 mm gives 0.25, and a water depth of 25000 tenths of a millimetre gives 2.5.
    catalog.stationaryResults = 0;
    EXPECT_EQ(Raw(10061, sample), 17);
    EXPECT_EQ(Raw(10137, sample), 16);
    EXPECT_DOUBLE_EQ(Raw(10067, sample), 0.25);
    EXPECT_DOUBLE_EQ(Raw(10059, sample), 2.5);
}

TEST_F(StationCatalogTest, CellVelocitiesScaleWithoutOffsetInBothUnitSystems) {
    sample.data.adpProfile.nbeams = 4;
    sample.data.adpProfile.ncells = 3;
    for (int b = 0; b < 4; ++b)
        for (int k = 0; k < 3; ++k) sample.data.avgVel[b][k] = 0.1 * (b + 1) + 0.01 * k;
    sample.data.movingResult.velocityMask[2] = 1;
    for (int units : {kUnitsMetric, kUnitsEnglish}) {
        catalog.unitSystem = units;
        // Velocities convert by a factor alone, with no offset: 0.21 m/s becomes 0.21 x 3.28084 =
        // 0.689 ft/s.
        const double factor = units == kUnitsEnglish ? 3.28084 : 1.0;
        CellValues all;
        // Beam -1 asks for all beams, laid out one after the other: 4 beams of 3 cells give 12
        // values, with cell k of beam b at 3 x b + k. Index 3 + 1 is therefore the second cell of
        // the second beam, 0.2 + 0.01.
        ASSERT_TRUE(catalog.GetCellValues(sample, 10001, -1, all));
        ASSERT_EQ(all.Count(), 12u);
        EXPECT_FLOAT_EQ(all.values[0], float(0.1 * factor));
        EXPECT_FLOAT_EQ(all.values[3 + 1], float(0.21 * factor));
        EXPECT_EQ(all.flags[2], 1);
        EXPECT_EQ(all.flags[1], 0);
        CellValues one;
        ASSERT_TRUE(catalog.GetCellValues(sample, 10001, 3, one));
        ASSERT_EQ(one.Count(), 3u);
        EXPECT_FLOAT_EQ(one.values[2], float(0.42 * factor));
        double v = 0;
        int32_t precision = 0;
        sample.profile.configurations.resize(1);
        sample.profile.active = 0;
        sample.profile.meanVelocity[1] = 2.0f;
        ASSERT_TRUE(catalog.GetSampleValue(sample, 10081, v, precision, nullptr, -1, 1));
        EXPECT_DOUBLE_EQ(v, 2.0 * factor);
        // The block was needed only for the mean velocity. It is removed so that the pass in the
        // other unit system reads its cells from the same state as the first.
        sample.profile.configurations.clear();
    }
    CellValues none;
    // A beam of -2 is answered with success and an empty list, whereas an id that has no cell
    // values, such as the temperature 10005, makes the call fail.
    EXPECT_TRUE(catalog.GetCellValues(sample, 10001, -2, none));
    EXPECT_EQ(none.Count(), 0u);
    EXPECT_FALSE(catalog.GetCellValues(sample, 10005, 0, none));
}

TEST_F(StationCatalogTest, TransducerTypesOutsideTheFrequencyTableGiveNoFrequency) {
    EditBlock<SampleSystemBlock>(sample.data.system, [](auto& s) {
        // The transducer type is the index into this table, in kilohertz. Type 1 of the bottom
        // track gives 1000 and type 0 of the profile gives 3000, shown as 1MHz and 3MHz.
        s.frequency[0] = 3000;
        s.frequency[1] = 1000;
        s.frequency[2] = 500;
    });
    EditBlock<SampleBottomTrackBlock>(sample.data.adpBtrack, [](auto& b) { b.transducerType = 1; });
    EditBlock<SampleSystemStatusBlock>(sample.data.systemStatus, [](auto& s) { s.btStatus = 2; });
    StationUserSetupHead head = UserSetupHead(sample.data);
    head.trackReference = 1;
    head.depthReference = 1;
    StoreUserSetupHead(head, sample.data);
    sample.data.adpProfile.transducerType = 0;
    sample.data.adpProfile.velocityProfileType = 2;
    EXPECT_EQ(Raw(10160, sample), 1000);
    EXPECT_EQ(Raw(10161, sample), 3000);
    EXPECT_EQ(Text(10118, sample), u"3MHz HD");
    EXPECT_EQ(Text(10119, sample), u"1MHz BT");
    EXPECT_EQ(Text(10120, sample), u"1MHz");
    // 3 is the first index past the table; 7 and -1 try a value further out and one below zero.
    // The numbers become 0 and the texts say so, with no read outside the three entries.
    sample.data.adpProfile.transducerType = 3;
    EditBlock<SampleBottomTrackBlock>(sample.data.adpBtrack, [](auto& b) { b.transducerType = 7; });
    EXPECT_EQ(Raw(10160, sample), 0);
    EXPECT_EQ(Raw(10161, sample), 0);
    EXPECT_EQ(Text(10118, sample), u"InValid");
    EXPECT_EQ(Text(10119, sample), u"InValid");
    EXPECT_EQ(Text(10120, sample), u"InValid");
    EditBlock<SampleBottomTrackBlock>(sample.data.adpBtrack,
                                      [](auto& b) { b.transducerType = -1; });
    EXPECT_EQ(Raw(10160, sample), 0);
}

TEST_F(StationCatalogTest, IdsWithoutAValueRuleAnswerFalse) {
    // False does not mean an unknown id here: 10019 and 10158 have entries. They just have no
    // single raw number, as with 10001, whose values come per cell from GetCellValues, or 10085,
    // which is shown as a text.
    for (int32_t id : {10000, 10001, 10009, 10019, 10044, 10085, 10104, 10138, 10158, 10185}) {
        double v = 1;
        EXPECT_FALSE(catalog.GetSampleRawValue(sample, id, v)) << id;
        EXPECT_EQ(v, 0.0) << id;
    }
}

// ---- value texts ----

TEST_F(StationCatalogTest, PositionsInDegreesMinutesSecondsKeepTheSign) {
    EditBlock<SampleGpsBlock>(sample.data.gps, [](auto& g) {
        g.latitudeEnd = 45.5;
        g.longitudeEnd = -45.5;
    });
    EXPECT_EQ(Text(10080, sample), u" 45\u00B0 30' 0.00\"");
    EXPECT_EQ(Text(10079, sample), u"-45\u00B0 30' 0.00\"");
    // Between 0 and -1 degree the whole degrees are 0, and an integer 0 has no sign. The minus
    // must come from the position itself, or half a degree west would read as half a degree east.
    EditBlock<SampleGpsBlock>(sample.data.gps, [](auto& g) { g.longitudeEnd = -0.5; });
    EXPECT_EQ(Text(10079, sample), u" -0\u00B0 30' 0.00\"");
    catalog.latLonFormat = 1;
    EXPECT_EQ(Text(10080, sample), u"45.50000000");
    EXPECT_EQ(Text(10078, sample), u"0.000000");
}

TEST_F(StationCatalogTest, CodedAndTimedTexts) {
    StationUserSetupHead head = UserSetupHead(sample.data);
    head.avgInterval = 1000;  // one second a sample
    StoreUserSetupHead(head, sample.data);
    // 5400 samples of 1000 ms are 5400 s, or one and a half hours. The hours are padded to two
    // places, hence the leading space in the text.
    sample.data.sampleNumber = 5400;
    EXPECT_EQ(Text(10047, sample), u" 1:30:00");
    // The process code does not matter for this text; even 77 gives the same word.
    for (uint16_t process : {0, 2, 3, 77}) {
        sample.data.process = process;
        EXPECT_EQ(Text(10085, sample), u"Stationary");
    }
    // 4 has no step name and gives an empty text, not that of a neighbouring step.
    const std::pair<uint16_t, const char16_t*> steps[] = {
        {0, u"Standby"},           {1, u"Start Edge"},      {3, u"Profiling"}, {6, u"End Edge"},
        {8, u"Island Start Edge"}, {9, u"Island End Edge"}, {4, u""}};
    for (const auto& [step, text] : steps) {
        sample.data.step = step;
        EXPECT_EQ(Text(10086, sample), text) << step;
    }
    sample.data.stationSetup.surfaceType = 2;
    EXPECT_EQ(Text(10107, sample), u"Ice + Slush");
    // The name of the top fit depends on the surface type as well as on the fit. Under ice, fit 2
    // has no name and the text is empty; with surface type 0 the same fit is the three point
    // slope.
    sample.data.stationSetup.nFitTypeTop = 1;
    sample.data.stationSetup.nEntireProfileTop = 2;
    EXPECT_EQ(Text(10192, sample), u"No Slip");
    sample.data.stationSetup.nFitTypeTop = 2;
    EXPECT_EQ(Text(10192, sample), u"");
    sample.data.stationSetup.surfaceType = 0;
    EXPECT_EQ(Text(10192, sample), u"Three Point Slope");
    sample.data.stationSetup.enableCompass = 1;
    EXPECT_EQ(Text(10147, sample), u"ENU");
    EditBlock<SampleCompassExtrasBlock>(sample.data.compassExtras,
                                        [](auto& c) { c.magError = std::nanf(""); });
    EXPECT_EQ(Text(10205, sample), u"N/A");
    // 12.3456 m at two decimals is 12.35. The feet come from the stored value, not from the
    // rounded metres: 12.3456 x 3.28084 = 40.504.
    sample.data.stationSetup.midLocationInTNTHMM = 123456;
    EXPECT_EQ(Text(10163, sample), u"12.35");
    catalog.unitSystem = kUnitsEnglish;
    EXPECT_EQ(Text(10163, sample), u"40.50");
}

TEST_F(StationCatalogTest, ProfileTypeThreeLeavesTheTextAndUnknownIdsClearIt) {
    sample.data.adpProfile.velocityProfileType = 3;
    std::u16string text = u"kept";
    // The result tells the caller whether the text was written: false leaves the old text in
    // place, true means it was replaced, perhaps by an empty one. A caller that reuses a string
    // must check it.
    EXPECT_FALSE(catalog.FormatSampleValue(&sample, 10124, text));
    EXPECT_EQ(text, u"kept");
    sample.data.adpProfile.velocityProfileType = 1;
    EXPECT_TRUE(catalog.FormatSampleValue(&sample, 10124, text));
    EXPECT_EQ(text, u"IC");
    // Three ways to have no text: 10011 has no entry, 10001 holds values per cell, and 10300 is
    // beyond the table. Each clears the text and still returns true.
    for (int32_t id : {10011, 10001, 10300}) {
        text = u"kept";
        EXPECT_TRUE(catalog.FormatSampleValue(&sample, id, text));
        EXPECT_EQ(text, u"") << id;
    }
    text = u"kept";
    EXPECT_TRUE(catalog.FormatSampleValue(nullptr, 10163, text));
    EXPECT_EQ(text, u"");
}

TEST_F(StationCatalogTest, TransectTextsLeaveTheTextWithoutAStartTime) {
    TransectSummaryRecord record{};
    std::u16string text = u"kept";
    // The record is zeroed, so it has no start time, and the text must stay as it was. The
    // duration below does not depend on the start and is formatted all the same.
    EXPECT_FALSE(catalog.FormatTransectValue(&record, 10046, text, 0));
    EXPECT_EQ(text, u"kept");
    // The LL makes the product 64 bits wide; 5400 million microseconds do not fit in a 32-bit
    // integer.
    record.durationUs = 5400LL * 1000000;
    EXPECT_TRUE(catalog.FormatTransectValue(&record, 10047, text, 0));
    EXPECT_EQ(text, u" 1:30:00");
    record.slots[0].totalDischarge = 1.0f;
    EXPECT_TRUE(catalog.FormatTransectValue(&record, 10053, text, 0));
    EXPECT_EQ(text, u"1.000");
    EXPECT_TRUE(catalog.FormatTransectValue(&record, 10163, text, 0));
    EXPECT_EQ(text, u"");
}

// ---- the station setting writer ----

TEST_F(StationCatalogTest, SetSampleDataValueRoundsAsTheStationSettingsNeed) {
    StationSampleData& d = sample.data;
    catalog.unitSystem = kUnitsEnglish;
    // In English units a length moves one unit away from zero and then loses its fraction:
    // 30480.0000004 becomes 30481, and -12.5 becomes -13.5 and then -13. Zero is left alone, or
    // clearing a gauge height would store 1.
    EXPECT_TRUE(catalog.SetSampleDataValue(d, 10163, 30480.0000004));
    EXPECT_EQ(d.stationSetup.midLocationInTNTHMM, 30481);
    EXPECT_TRUE(catalog.SetSampleDataValue(d, 10163, -12.5));
    EXPECT_EQ(d.stationSetup.midLocationInTNTHMM, -13);
    EXPECT_TRUE(catalog.SetSampleDataValue(d, 10144, 0.0));
    EXPECT_EQ(d.stationSetup.gaugeHeightInTNTHMM, 0);
    EXPECT_TRUE(catalog.SetSampleDataValue(d, 10175, 40.7));  // not a length: not adjusted
    EXPECT_EQ(d.stationSetup.stationAvgTime, 40);
    catalog.unitSystem = kUnitsMetric;
    // Metric lengths go to the nearest tenth of a millimetre: 0.30 m and 25.02 m typed
    // arrive as 0.30 / 0.0001 and 25.02 / 0.0001, a hair below the whole number.
    EXPECT_TRUE(catalog.SetSampleDataValue(d, 10163, 30479.9999999996));
    EXPECT_EQ(d.stationSetup.midLocationInTNTHMM, 30480);
    EXPECT_TRUE(catalog.SetSampleDataValue(d, 10106, 0.30 / 0.0001));
    EXPECT_EQ(d.stationSetup.sensorDepthInTNTHMM, 3000u);
    EXPECT_TRUE(catalog.SetSampleDataValue(d, 10163, 25.02 / 0.0001));
    EXPECT_EQ(d.stationSetup.midLocationInTNTHMM, 250200);
    // Rounding to the nearest takes a half away from zero, so this gives -13 in metric units as
    // well.
    EXPECT_TRUE(catalog.SetSampleDataValue(d, 10163, -12.5));
    EXPECT_EQ(d.stationSetup.midLocationInTNTHMM, -13);
    EXPECT_TRUE(catalog.SetSampleDataValue(d, 10163, 0.0));
    EXPECT_EQ(d.stationSetup.midLocationInTNTHMM, 0);
    // Codes are cut off, not rounded, in either unit system; only lengths get the special
    // treatment.
    EXPECT_TRUE(catalog.SetSampleDataValue(d, 10107, 2.9));
    EXPECT_EQ(d.stationSetup.surfaceType, 2u);
    EXPECT_TRUE(catalog.SetSampleDataValue(d, 10194, 0.1666667));
    EXPECT_EQ(d.stationSetup.dExponentTop, 0.1666667f);
    // The time is far larger than 32 bits can hold. A double keeps whole numbers exactly up to 2
    // to the power of 53, so it arrives without loss.
    EXPECT_TRUE(catalog.SetSampleDataValue(d, 10146, 1234567890123.0));
    EXPECT_EQ(int64_t(d.stationSetup.gaugeHeightObservationTime), 1234567890123LL);
}

TEST_F(StationCatalogTest, SetSampleDataValueRefusesOtherIdsAndValuesThatDoNotFit) {
    StationSampleData& d = sample.data;
    const StationSetup before = d.stationSetup;
    struct Case {
        int32_t id;
        double value;
    };
    // Three kinds of refusal: ids that are not settings of a station, values that are not finite,
    // and numbers outside the range of the field, such as -1 for an unsigned depth, 256 for one
    // byte, 70000 for two bytes, or 3e9 where the largest int32 is 2147483647.
    const Case refused[] = {{10119, 1.0},      {10000, 1.0},  {10162, 5.0},   {10163, NAN},
                            {10105, INFINITY}, {10106, -1.0}, {10088, 256.0}, {10117, 70000.0},
                            {10163, 3e9},      {10204, 1e300}};
    for (const Case& c : refused)
        EXPECT_FALSE(catalog.SetSampleDataValue(d, c.id, c.value)) << c.id;
    // Compares the whole set-up with the copy taken at the start, so a refused value may not
    // change its own field or any other.
    EXPECT_EQ(std::memcmp(&before, &d.stationSetup, sizeof before), 0);
}

TEST_F(StationCatalogTest, StoreDisplayValueConvertsFromTheUnitSystem) {
    StationSampleData& d = sample.data;
    EXPECT_TRUE(catalog.StoreDisplayValue(d, 10163, 12.5));  // m
    EXPECT_EQ(d.stationSetup.midLocationInTNTHMM, 125000);
    catalog.unitSystem = kUnitsEnglish;
    // 10 ft are 30479.999 tenths of a millimetre; moved one unit away from zero first.
    EXPECT_TRUE(catalog.StoreDisplayValue(d, 10163, 10.0));
    EXPECT_EQ(d.stationSetup.midLocationInTNTHMM, 30480);
    double v = 0;
    int32_t precision = 0;
    ASSERT_TRUE(catalog.GetSampleValue(sample, 10163, v, precision));
    // The stored length is a whole number of tenths of a millimetre, about 0.0003 ft each, so a
    // typed value comes back only to that resolution.
    EXPECT_NEAR(v, 10.0, 0.001);
    EXPECT_FALSE(catalog.StoreDisplayValue(d, 10011, 1.0));
}

// A section of a start edge at 0 m, stations at 2 and 4 m and an end edge at 6 m, run
// through the mid-section computation. By hand: each station's panel is 2 m wide and
// its normal velocity 0.9 x its speed over the profiled depth (cells from 0.5 m, 0.25 m
// each, the rest to the bed), so Q = 2 x 0.45 x 1.0 = 0.90 and 2 x 0.72 x 2.0 = 2.88 m3/s,
// the edges 0: a total of 3.78 m3/s, shares 23.81 and 76.19 percent.
TEST_F(StationCatalogTest, PercentMeasuredIsTheShareOfTheSectionTotal) {
    std::vector<StationRecord> list = test::MakeStations({{0, 0.4, 1, 0, 0, 0.3},
                                                          {2, 1.0, 3, 0, 2, 0.5},
                                                          {4, 2.0, 3, 0, 4, 0.8},
                                                          {6, 0, 6, 0, 0, 0.3}});
    for (StationRecord& r : list) {
        test::SetLayerVelocitiesFromMiddle(r);
        StationUserSetupHead head = UserSetupHead(r.data);
        head.ratedDischarge = 0;  // as the program's default set-up
        StoreUserSetupHead(head, r.data);
    }
    // Fills the station and section results in the list itself; the values checked below are read
    // from there, so it has to run after the velocities and the set-up are in place.
    RecomputeMidSection(list);
    const StationRecord& last = list.back();
    ASSERT_NEAR(Raw(10053, last), 3.78, 1e-5);

    struct Case {
        double q, percent;
    } const cases[] = {{0, 0}, {0.90, 100 * 0.90 / 3.78}, {2.88, 100 * 2.88 / 3.78}, {0, 0}};
    // Puts the list presets back to their defaults before the side bar is built, so that the row
    // searched for below does not depend on stored settings.
    for (int set = 0; set < 4; ++set) catalog.ResetListPreset(set);
    StationSideBarTable sideBar(catalog);
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        double v = 0;
        int32_t precision = 0;
        EXPECT_NEAR(Raw(10171, list[i]), cases[i].q, 1e-5);
        // The last argument supplies the section total, here from the end edge. The share is the
        // station's own Q over that total: 0.90 / 3.78 is 23.81 percent, and the edges with a Q of
        // 0 give 0.
        ASSERT_TRUE(catalog.GetSampleValue(list[i], 10054, v, precision, nullptr, -1, 0, &last));
        EXPECT_NEAR(v, cases[i].percent, 1e-4);
        // With a processing block the same.
        StationRecord withBlock = list[i];
        // Works on a copy, so the list keeps its state for the side bar check and for the next
        // station.
        withBlock.profile.configurations.resize(1);
        withBlock.profile.active = 0;
        ASSERT_TRUE(catalog.GetSampleValue(withBlock, 10054, v, precision, nullptr, -1, 0, &last));
        EXPECT_NEAR(v, cases[i].percent, 1e-4);
        // The side bar shows the current station's share, not the last station's.
        bool shown = false;
        for (const SideBarRow& row : sideBar.Rows({&list[i], &last, nullptr})) {
            // Matches the start of the caption only, since a unit or other text may follow the
            // name.
            if (row.caption.rfind("% Measured", 0) != 0) continue;
            shown = true;
            // The row holds a rounded text. One decimal can be off by 0.05, and the tolerance
            // leaves a little more than that.
            EXPECT_NEAR(std::stod(row.value), cases[i].percent, 0.051) << row.value;
        }
        // Without this the test would also pass if the side bar had no such row, because the loop
        // would then check nothing.
        EXPECT_TRUE(shown);
    }
    // "% Discharge" is the share of the rated discharge the set-up gives; none, 0.
    double v = -1;
    int32_t precision = 0;
    ASSERT_TRUE(catalog.GetSampleValue(list[2], 10129, v, precision));
    // With a rated discharge of 0 the share is defined as 0 and the call succeeds, so no division
    // by zero reaches the display. With 4.0 the same station gives 2.88 x 100 / 4 = 72 percent.
    EXPECT_EQ(v, 0.0);
    StationUserSetupHead head = UserSetupHead(list[2].data);
    head.ratedDischarge = 4.0;
    StoreUserSetupHead(head, list[2].data);
    ASSERT_TRUE(catalog.GetSampleValue(list[2], 10129, v, precision));
    EXPECT_NEAR(v, 2.88 * 100 / 4.0, 1e-4);
}

}  // namespace
}  // namespace tessaro
