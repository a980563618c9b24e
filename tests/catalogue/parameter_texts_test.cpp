// Texts of the parameter catalogue: captions with components and units, group names,
// value texts of samples, transects and setup values (degrees-minutes-seconds, file
// sizes, steps), label and choice lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "base/localizer.h"
#include "base/time_base.h"
#include "catalogue/parameter_catalog.h"
#include "processing/sample_record.h"
#include "processing/sample_status_blocks.h"
#include "catalogue/setup_model.h"
#include "records/zts_types.h"

namespace tessaro {
namespace {

// The tests change one sample step by step and read its texts in between, so within a test the
// order of the statements matters.
class ParameterTextsTest : public ::testing::Test {
protected:
    // The sample is passed by address, so a call sees whatever was written to it since the last
    // one.
    std::u16string Text(int32_t id, int component = 0) {
        return catalog.FormatSampleValue(&sample, id, nullptr, -1, component);
    }
    // Selecting the key makes its result the current one. It is returned by reference, so values
    // written into it appear in the next Text() call.
    ConfigurationResult& Current() {
        ProcessingConfiguration key;
        key.SetKey(2, 1, 1, 0);
        return *sample.processed.SelectResult(key);
    }

    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    SampleRecord sample;
};

// The unit is put in brackets after a blank, or after a line break when newLine is set. A
// parameter without a unit, such as the time, gets no brackets even when a unit is asked for, and
// an id without an entry gives an empty caption.
TEST_F(ParameterTextsTest, CaptionsCarryComponentAndUnitByUnitSystem) {
    struct Case {
        int32_t id;
        bool unit, newLine;
        // The component is counted from 0 and named by the coordinate system: component 2 is U in
        // system 2, and component 3 is D in system 1. In system 0 it becomes a number one higher,
        // so 1 is shown as Velocity 2.
        int component, coordinates;
        const char16_t* metric;
        const char16_t* english;
    } cases[] = {
        {10001, true, false, 2, 2, u"Velocity U (m/s)", u"Velocity U (ft/s)"},
        {10001, true, false, 1, 0, u"Velocity 2 (m/s)", u"Velocity 2 (ft/s)"},
        {10007, false, false, 3, 1, u"Vel StdDev D", u"Vel StdDev D"},
        {10006, true, false, 0, 0, u"Time", u"Time"},
        {10053, true, true, -2, 0, u"Total Q\n(m3/s)", u"Total Q\n(cfs)"},
        {10005, true, false, 0, 0, u"Temperature (degC)", u"Temperature (degF)"},
        {10073, true, false, 2, 0, u"Start (m)", u"Start (ft)"},
        {10154, false, false, 1, 0, u"UTM Y", u"UTM Y"},
        {10182, true, false, 1, 0, u"Relative Boat Speed GPS GGA (m/s)",
         u"Relative Boat Speed GPS GGA (ft/s)"},
        {10012, true, false, 3, 0, u"SNR 4 (dB)", u"SNR 4 (dB)"},
        {10011, true, false, 0, 0, u"", u""},
    };
    for (const Case& c : cases) {
        catalog.unitSystem = kUnitsMetric;
        EXPECT_EQ(catalog.GetCaptionById(c.id, c.unit, c.newLine, c.component, c.coordinates), c.metric)
            << c.id;
        catalog.unitSystem = kUnitsEnglish;
        EXPECT_EQ(catalog.GetCaptionById(c.id, c.unit, c.newLine, c.component, c.coordinates), c.english)
            << c.id;
    }
    EXPECT_EQ(catalog.GetUnitLabelById(10035), u"");
    // The loop above ended in the English system, which is why feet are expected here before
    // metric is set again.
    EXPECT_EQ(catalog.GetSetupCaptionById(20011, true, false), u"Left Distance (ft)");
    catalog.unitSystem = kUnitsMetric;
    EXPECT_EQ(catalog.GetSetupCaptionById(20011, true, false), u"Left Distance (m)");
    EXPECT_EQ(catalog.GetSetupCaptionById(20001, true, false), u"Start Edge");

    EXPECT_EQ(catalog.GetGroupName(11001), u"Debug");
    EXPECT_EQ(catalog.GetGroupName(11007), u"Settings");
    EXPECT_EQ(catalog.GetGroupName(11010), u"WaterTrack");
    EXPECT_EQ(catalog.GetGroupName(11011), u"Kestrin CTD");
    EXPECT_EQ(catalog.GetGroupName(11012), u"Compass");
    // A group number without a name gives an empty text, not an error.
    EXPECT_EQ(catalog.GetGroupName(11000), u"");
}

// Degrees are padded to three characters including the sign, and minutes to two. Seconds have two
// decimals, so 59.999 would print as 60.00. It is carried instead: the seconds become 0 and the
// minute rises, and from 59 minutes the degree rises too.
TEST_F(ParameterTextsTest, LatitudesAndLongitudesInDegreesMinutesSeconds) {
    struct Case {
        int32_t id;
        double degrees;
        const char16_t* text;
    } cases[] = {
        {10080, 45.5, u" 45\u00B0 30' 0.00\""},
        {10079, -122.25, u"-122\u00B0 15' 0.00\""},
        // The sign stays when the degrees are 0: south of the equator by half a degree.
        {10080, -0.5, u" -0\u00B0 30' 0.00\""},
        {10080, 0.5, u"  0\u00B0 30' 0.00\""},
        {10079, 7.0 + 30.0 / 3600.0, u"  7\u00B0  0' 30.00\""},
        // Just below 11 degrees: 59' 59.999" rounds to the next degree, never to 60.00".
        {10079, 10.0 + 59.0 / 60.0 + 59.999 / 3600.0, u" 11\u00B0  0' 0.00\""},
        {10080, -(10.0 + 59.0 / 60.0 + 59.996 / 3600.0), u"-11\u00B0  0' 0.00\""},
        {10080, 10.0 + 29.0 / 60.0 + 59.999 / 3600.0, u" 10\u00B0 30' 0.00\""},
    };
    ConfigurationResult& r = Current();
    for (const Case& c : cases) {
        // Both fields get the value so that one loop can serve both ids, whichever of the two a
        // case reads.
        r.endLatitude = r.endLongitude = c.degrees;
        catalog.latLonFormat = 0;
        EXPECT_EQ(Text(c.id), c.text) << c.degrees;
    }
    // Format 1 prints plain degrees with the eight decimals that are the entry's precision.
    catalog.latLonFormat = 1;
    r.endLatitude = 45.5;
    EXPECT_EQ(Text(10080), u"45.50000000");
}

// A size moves to the next unit when it is above 1024 of the current one, not when it reaches it.
// 1024 stays in bytes, while 1025 / 1024 = 1.001 is shown as 1.00 KB.
TEST_F(ParameterTextsTest, FileSizesInTheirLargestUnit) {
    struct Case {
        uint64_t bytes;
        const char16_t* text;
    } cases[] = {
        {0, u"0.00 Bytes"},
        {1024, u"1024.00 Bytes"},
        {1025, u"1.00 KB"},
        {1048576, u"1024.00 KB"},
        {1048576 + 1, u"1.00 MB"},
        {1073741824ull + 1, u"1.00 GB"},
        {5ull << 30, u"5.00 GB"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFileSize(c.bytes), c.text) << c.bytes;
}

TEST_F(ParameterTextsTest, SampleValueTexts) {
    SampleData& d = sample.data;
    d.process = 1;
    d.step = 2;
    // The number in brackets after Start Edge comes from this row, so 7 here has to reappear in
    // the text.
    SampleEdgeStatisticsRow edge{};
    edge.sampleNumber = 7;
    std::memcpy(d.edgeStatistics[0], &edge, sizeof edge);
    EXPECT_EQ(Text(10086), u"Start Edge (7)");
    d.step = 3;
    EXPECT_EQ(Text(10086), u"In Transect");
    d.process = 2;
    d.step = 5;
    EXPECT_EQ(Text(10086), u"End Edge");
    d.step = 4;
    // A step that has no name within this process gives an empty text.
    EXPECT_EQ(Text(10086), u"");
    // The other stationary processes name their process whatever the step.
    struct StepCase {
        uint16_t process;
        const char16_t* text;
    } steps[] = {{3, u"Stationary"}, {4, u"J Stationary"}, {5, u"Survey"}, {6, u""}};
    for (const StepCase& c : steps) {
        d.process = c.process;
        EXPECT_EQ(Text(10086), c.text) << c.process;
    }
    // 10085 names the process and 10086 the step. For process 0 the two differ: the first shows a
    // question mark, the second asks for a choice.
    d.process = 7;
    EXPECT_EQ(Text(10085), u"Loop Method");
    d.process = 0;
    EXPECT_EQ(Text(10085), u"?");
    EXPECT_EQ(Text(10086), u"Select a Process");

    // Duration: AvgInterval x SampleNumber.
    SampleUserSetupBlock setup{};
    setup.avgInterval = 1000;
    std::memcpy(d.userSetup, &setup, sizeof setup);
    // With an interval of 1000, one second, 3725 samples last 3725 s = 1 h + 2 min + 5 s.
    d.sampleNumber = 3725;
    EXPECT_EQ(Text(10047), u" 1:02:05");
    d.process = 2;  // one interval
    EXPECT_EQ(Text(10047), u" 0:00:01");

    sample.use = 0;
    EXPECT_EQ(Text(10089), u"0");
    // Surface codes are looked up in a list of names. 2 has one and 3 does not, which gives an
    // empty text.
    d.station[kStationSurface] = 2;
    EXPECT_EQ(Text(10107), u"Ice + Slush");
    d.station[kStationSurface] = 3;
    EXPECT_EQ(Text(10107), u"");

    // LoadBlock() gives a copy, so changes to it do not show in Text() until StoreBlock() has
    // written it back. That is why it is stored again after the heading changes below.
    SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(d.adpSensors);
    // Missing values have different texts depending on the parameter: a heading of 0xFFFF shows
    // two dashes, a pitch without a value shows N/A.
    sensors.heading = 0xFFFF;
    sensors.pitch = kSampleNoneSigned;
    sensors.headingSource = 2;
    StoreBlock(sensors, d.adpSensors);
    EXPECT_EQ(Text(10004), u"--");
    EXPECT_EQ(Text(10002), u"N/A");
    EXPECT_EQ(Text(10119), u"Gps Compass");
    sensors.heading = 9050;
    StoreBlock(sensors, d.adpSensors);
    // The raw heading 9050 is in hundredths of a degree, and the text keeps one decimal.
    EXPECT_EQ(Text(10004), u"90.5");
    EXPECT_EQ(Text(10192), u"N/A");  // a cleared sample has no magnetic error
    EXPECT_EQ(Text(10146), u"InValid");
    EXPECT_EQ(Text(10011), u"");
    // Without a sample the text is empty even for an id that has an entry.
    EXPECT_EQ(catalog.FormatSampleValue(nullptr, 10004), u"");

    // Time of day through the localizer.
    d.sampleTime = CalendarToTime(2024, 7, 3, 13, 5, 9);
    // The expected text comes from the localizer itself, so the test does not depend on the time
    // format in use.
    char16_t expected[Localizer::kMaxString] = {};
    SystemTime t;
    t.year = 2024, t.month = 7, t.day = 3, t.hour = 13, t.minute = 5, t.second = 9;
    t.dayOfWeek = 3;
    localizer.FormatTime(t, expected, Localizer::kMaxString);
    EXPECT_EQ(Text(10006), expected);
    // The comparison above would also hold if both texts were empty, so this makes sure that there
    // is one.
    EXPECT_FALSE(Text(10006).empty());
}

TEST_F(ParameterTextsTest, TransectValueTexts) {
    TransectSummaryRecord rec = EmptyTransectSummary();
    // Copies the ten characters without a terminator, so the end of the name has to come from what
    // the empty record already holds behind them.
    std::memcpy(rec.name, "Transect 1", 10);
    // Widened before the multiplication, because 3725 x 1000000 is above the largest 32-bit signed
    // number.
    rec.durationUs = int64_t(3725) * 1000000;
    rec.slots[1].totalDischarge = 12.5;
    EXPECT_EQ(catalog.FormatTransectValue(&rec, 10044, 1), u"Transect 1");
    EXPECT_EQ(catalog.FormatTransectValue(&rec, 10045, 1), u"");  // no start time
    EXPECT_EQ(catalog.FormatTransectValue(&rec, 10046, 1), u"");
    EXPECT_EQ(catalog.FormatTransectValue(&rec, 10047, 1), u" 1:02:05");
    EXPECT_EQ(catalog.FormatTransectValue(&rec, 10053, 1), u"12.500");
    // The depth belongs to single samples, so a transect has no text for it.
    EXPECT_EQ(catalog.FormatTransectValue(&rec, 10059, 1), u"");
    EXPECT_EQ(catalog.FormatTransectValue(nullptr, 10053, 1), u"");
}

// Choices are stored as integers and measured values as doubles in metric units. The catalogue
// turns them into texts and applies the unit system only then, so the model is not changed by it.
TEST_F(ParameterTextsTest, SetupValueTextsAndChoiceLists) {
    SetupModel model(catalog.SetupEntries(), &localizer);
    ASSERT_TRUE(model.SetValue(20005, ZtsValue(int32_t(2))));
    ASSERT_TRUE(model.SetValue(20001, ZtsValue(int32_t(1))));
    ASSERT_TRUE(model.SetValue(20011, ZtsValue(10.0)));
    ASSERT_TRUE(model.SetValue(20002, ZtsValue(-12.34)));
    // The model accepts a number for which no choice exists. It shows when the value is formatted:
    // the text is empty.
    ASSERT_TRUE(model.SetValue(20004, ZtsValue(int32_t(7))));
    EXPECT_EQ(catalog.FormatSetupValueById(model, 20005), u"GPS-GGA");
    // With 1 passed as well, the text is that of choice 1, although the model still holds 2.
    EXPECT_EQ(catalog.FormatSetupValueById(model, 20005, 1), u"Bottom-Track");
    EXPECT_EQ(catalog.FormatSetupValueById(model, 20001), u"Right Bank");
    EXPECT_EQ(catalog.FormatSetupValueById(model, 20004), u"");  // no such choice
    EXPECT_EQ(catalog.FormatSetupValueById(model, 20011), u"10.0");
    EXPECT_EQ(catalog.FormatSetupValueById(model, 20002), u"-12.3");
    catalog.unitSystem = kUnitsEnglish;
    // The stored 10 m are shown as 10 x 3.28084 = 32.8084 ft, cut to one decimal.
    EXPECT_EQ(catalog.FormatSetupValueById(model, 20011), u"32.8");
    EXPECT_EQ(catalog.FormatSetupValueById(model, 29999), u"");

    // The lists differ in whether their first item can be picked: it is disabled for tracks and
    // coordinate systems but enabled for velocity and depth references.
    const ChoiceList tracks = catalog.GetTrackReferenceChoices();
    ASSERT_EQ(tracks.Count(), 4u);
    EXPECT_EQ(tracks.Items()[0].label, u"System");
    EXPECT_FALSE(tracks.Items()[0].enabled);
    EXPECT_TRUE(tracks.Items()[3].enabled);
    EXPECT_EQ(tracks.Items()[3].value, 3);
    EXPECT_TRUE(catalog.GetVelocityReferenceChoices().Items()[0].enabled);
    EXPECT_FALSE(catalog.GetCoordinateSystemChoices().Items()[0].enabled);
    EXPECT_TRUE(catalog.GetDepthReferenceChoices().Items()[0].enabled);

    EXPECT_EQ(catalog.GetTrackLabel(2, 2), u"GPS-GGA ENU");
    // Coordinate system 9 has no name, so the label ends after the blank that separates the two
    // parts.
    EXPECT_EQ(catalog.GetTrackLabel(9, 1), u"Bottom-Track ");
    EXPECT_EQ(catalog.GetLabelList(LabelList::kQuality).front(), u"--");
    EXPECT_EQ(catalog.GetLabelList(LabelList::kYesNo).size(), 3u);
    EXPECT_EQ(catalog.GetLabelList(LabelList::kHeadingSource)[1], u"Bravik Compass Heading");
}

TEST_F(ParameterTextsTest, FixedFormats) {
    // Calendar time words: minute, hour, hundredths, second; year, day, month.
    EXPECT_EQ(FormatPackedTime(5u | 13u << 8 | 9u << 24), u"13:05:09");
    // The year fills the low 16 bits, the day the next 8 and the month the top 8. The text puts
    // the day first, padded with a blank, and the month with a zero.
    EXPECT_EQ(FormatPackedDate(2024u | 3u << 16 | 7u << 24), u" 3/07/2024");
    std::u16string message = u"x";
    // The value 0.0 lies inside the limits and the message is built all the same: the function
    // words the message and leaves the range check to its caller.
    EXPECT_TRUE(FormatSetupRangeMessage(20002, message, ZtsValue(0.0), ZtsValue(-180.0),
                                        ZtsValue(180.0)));
    EXPECT_EQ(message, u"Magnetic declination must be between -180.0 and 180.0");
    // An id without a range message returns false and empties the text, so the message of the
    // previous call does not remain.
    EXPECT_FALSE(FormatSetupRangeMessage(20003, message, ZtsValue(0.0), ZtsValue(0.0), ZtsValue(1.0)));
    EXPECT_EQ(message, u"");
    EXPECT_EQ(FormatSurfaceType(0), u"Open Water");
}

}  // namespace
}  // namespace tessaro
