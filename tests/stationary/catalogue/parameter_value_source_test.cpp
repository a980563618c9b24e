// The one value interface of both catalogues: each reads its own program's samples
// exactly as its own calls do, the other program's samples as none, and the shared part
// (entries, conversions, captions in another language) the same way for both.
#include "catalogue/parameter_value_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "catalogue/parameter_catalog.h"
#include "processing/sample_record.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "tests/support/test_samples.h"

namespace tessaro {
namespace {

// Calls the moving-boat and the stationary catalogue both directly and through IParameterValues,
// and expects the same answers. A sample reaches the interface wrapped as a reference, by
// SampleRef::River or StationSample, and a catalogue handed the other program's kind must report
// no value. The fixture installs the stationary string module first, then builds one catalogue and
// one record of each kind. The tests switch units on the catalogue objects and read the effect
// through the interface.
constexpr int kParameterValueSourceEnglishUs = 0;

// Holds the stationary module as the program's string module for its own lifetime. The destructor
// sets none rather than the previous one, so a second instance ending inside the life of a first
// would leave the first without its strings.
struct ParameterValueSourceStationaryStrings {
    ParameterValueSourceStationaryStrings() { SetProgramStringModule(&StationaryStringModule()); }
    ~ParameterValueSourceStationaryStrings() { SetProgramStringModule(nullptr); }
};

class ValueSourceTest : public ::testing::Test {
protected:
    ValueSourceTest() {
        river.data = MakeTestSample(7);
        // The raw unit is a tenth of a millimetre: 125000 * 0.0001 = 12.5 m, the location the
        // first test expects.
        station.data.stationSetup.midLocationInTNTHMM = 125000;
        station.data.stationSetup.sensorDepthInTNTHMM = 5000;
    }

    // Members are built in declaration order and destroyed in reverse, so the string module is in
    // place before the catalogues are constructed and is removed only after they are gone. The
    // localizer likewise has to precede the catalogues built from it.
    ParameterValueSourceStationaryStrings strings;
    Localizer localizer;
    ParameterCatalog riverCatalog{localizer, kParameterValueSourceEnglishUs};
    StationParameterCatalog stationCatalog{localizer, kParameterValueSourceEnglishUs};
    SampleRecord river;
    StationRecord station;
};

}  // namespace

TEST_F(ValueSourceTest, EachCatalogueReadsItsOwnSamplesAsItsOwnCallsDo) {
    for (int units : {kUnitsMetric, kUnitsEnglish}) {
        SCOPED_TRACE(units == kUnitsMetric ? "metric" : "English");
        riverCatalog.unitSystem = stationCatalog.unitSystem = units;
        // These references name the fixture's own catalogues, so calls through them see the unit
        // system just set.
        const IParameterValues& r = riverCatalog;
        const IParameterValues& s = stationCatalog;
        // Station location and transducer depth, and moving-boat sample ids.
        for (int32_t id : {10163, 10106}) {
            double direct = 0, through = 0;
            int32_t p1 = 0, p2 = 0;
            // Both reads must succeed; otherwise two untouched zeros would compare as equal.
            ASSERT_TRUE(stationCatalog.GetSampleValue(station, id, direct, p1));
            ASSERT_TRUE(s.ReadSampleValue(StationSample(station), id, 0, through, p2));
            EXPECT_EQ(through, direct) << id;
            EXPECT_EQ(p2, p1);
            EXPECT_EQ(s.ReadSampleText(nullptr, StationSample(station), id, 0),
                      stationCatalog.FormatSampleValue(&station, id));
        }
        double location = 0;
        int32_t precision = 0;
        s.ReadSampleValue(StationSample(station), 10163, 0, location, precision);
        // Comparing two routes would miss an error they share, so one value is checked against a
        // known number: 12.5 m, or 12.5 * 3.28084 = 41.0105 ft.
        EXPECT_NEAR(location, units == kUnitsMetric ? 12.5 : 12.5 * 3.28084, 1e-9);
        for (int32_t id : {10000, 10001, 10012, 10045}) {
            double direct = 0, through = 0;
            int32_t p1 = 0, p2 = 0;
            // The sample may or may not give a value for an id. Either way the two calls have to
            // agree on the result, and the value left behind has to match as well.
            const bool had = riverCatalog.GetSampleValue(river, id, direct, p1);
            EXPECT_EQ(r.ReadSampleValue(SampleRef::River(river), id, 0, through, p2), had) << id;
            EXPECT_EQ(through, direct) << id;
            EXPECT_EQ(r.ReadSampleText(nullptr, SampleRef::River(river), id, 0),
                      riverCatalog.FormatSampleValue(&river, id))
                << id;
        }
        CellValues direct, through;
        ASSERT_TRUE(riverCatalog.GetCellValues(river, 10001, -1, direct));
        ASSERT_TRUE(r.ReadCellValues(SampleRef::River(river), 10001, -1, through));
        EXPECT_EQ(through.values, direct.values);
    }
}

TEST_F(ValueSourceTest, TheOtherProgramsSampleReadsAsNone) {
    const IParameterValues& r = riverCatalog;
    const IParameterValues& s = stationCatalog;
    // Both start at 5 so that the zeros expected after the refused read prove that the call
    // cleared them.
    double value = 5;
    int32_t precision = 5;
    CellValues cells;
    EXPECT_FALSE(s.ReadSampleValue(SampleRef::River(river), 10163, 0, value, precision));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(precision, 0);
    EXPECT_FALSE(s.ReadSampleRawValue(SampleRef::River(river), 10106, 0, value));
    EXPECT_FALSE(s.ReadCellValues(SampleRef::River(river), 10001, -1, cells));
    EXPECT_TRUE(s.ReadSampleText(nullptr, SampleRef::River(river), 10163, 0).empty());
    EXPECT_FALSE(r.ReadSampleValue(StationSample(station), 10001, 0, value, precision));
    EXPECT_FALSE(r.ReadCellValues(StationSample(station), 10001, -1, cells));
    EXPECT_TRUE(r.ReadSampleText(nullptr, StationSample(station), 10045, 0).empty());
}

TEST_F(ValueSourceTest, TheSharedPartServesBothCatalogues) {
    // This localizer is passed with each call and is not the one the catalogues were built with,
    // so captions and labels can be asked for in another language than the catalogue's own.
    Localizer english;
    english.UseFormatsOf(1033);
    stationCatalog.unitSystem = kUnitsEnglish;
    const IParameterValues& s = stationCatalog;
    EXPECT_EQ(s.Entries().size(), size_t(kStationParameterEntryCount));
    EXPECT_EQ(s.UnitSystem(), kUnitsEnglish);
    const ParameterEntry* entry = s.FindEntry(10163);
    ASSERT_NE(entry, nullptr);
    double scale = 1, offset = 0;
    ASSERT_TRUE(s.GetEntryConversion(entry, scale, offset));
    // The factor goes from raw units straight to feet: 0.0001 * 3.28084 = 0.000328084, so a raw
    // 125000 becomes 41.0105 ft.
    EXPECT_NEAR(scale, 0.0001 * 3.28084, 1e-12);
    EXPECT_EQ(s.GetUnitLabel(english, entry), u"ft");
    EXPECT_FALSE(s.GetCaption(english, entry).empty());
    EXPECT_EQ(s.ReadSetupUnitLabel(english, 20010), u"ft");
    // The water temperature's unit, not the text its string id has in the shared tables.
    EXPECT_EQ(s.ReadSetupUnitLabel(english, 20037), u"degF");
    // The label has to follow the unit system at the time of the call: the same id that gave degF
    // above now gives degC.
    stationCatalog.unitSystem = kUnitsMetric;
    EXPECT_EQ(s.ReadSetupUnitLabel(english, 20037), u"degC");
    EXPECT_EQ(s.ReadSetupUnitLabel(english, 20017), u"m3/s");
    riverCatalog.unitSystem = kUnitsEnglish;
    const IParameterValues& r = riverCatalog;
    EXPECT_EQ(r.ReadSetupUnitLabel(english, 20010),
              riverCatalog.GetSetupUnitLabelById(english, 20010));
    EXPECT_EQ(r.ReadSetupUnitLabel(english, 20010), u"ft");
}

}  // namespace tessaro
