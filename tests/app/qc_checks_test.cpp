// The quality-control checks without a window: the rules of the sixteen categories on
// small measurements built sample by sample, in the live check (newest sample, the
// transect list of the live measurement) and the full check (every sample in order).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/qc_checks.h"
#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/setup_model.h"
#include "measurement/transect_list.h"
#include "processing/sample_blocks.h"
#include "processing/sample_record.h"
#include "processing/sample_status_blocks.h"

namespace tessaro {
namespace {

// Times in these tests are microseconds. Sample n lies n seconds after kStart and earlier
// transects are placed whole hours before it, so kStart must stay large enough for those
// subtractions to remain positive.
constexpr int64_t kStart = int64_t(800000000) * 1000000;  // a day in 2025, µs
constexpr int64_t kHour = int64_t(3600) * 1000000;

// A test fills samples, transects, setup and flags, runs state over them through Live or
// CheckAllSamples, and reads the messages back with Texts, Count or Colour. The members are public
// because the table's case lambdas reach them through a plain QcChecksTest reference, which
// protected access would refuse even inside a derived test.
class QcChecksTest : public ::testing::Test {
public:
    QcChecksTest() {
        // A set-up that raises no system-setup warning: bottom track, ENU, a transducer
        // depth and a declination.
        setup.SetValue(20005, ZtsValue(int16_t(1)));
        // The value types matter as much as the numbers: choices are stored as int16_t, distances
        // and angles as double. Setting 20004, 20005 and 20009 to zero brings up the coordinate,
        // reference and depth warnings, as the system-setup test shows.
        setup.SetValue(20004, ZtsValue(int16_t(2)));
        setup.SetValue(20009, ZtsValue(0.3));
        setup.SetValue(20002, ZtsValue(1.5));
    }

    // A sample without anything to warn about: ten good cells, good bottom track, a full
    // battery, the vertical beam as depth, the given number, step and time.
    SampleRecord& Add(uint32_t number, int step = 3, int64_t time = -1) {
        // The returned reference points into the list, and callers finish editing a record before
        // they add the next one.
        SampleRecord* r = samples.Append();
        r->data.sampleNumber = number;
        // Step 2 makes the edge rules speak of the start edge and step 4 of the end edge; the
        // default 3 keeps a sample out of both.
        r->data.step = uint16_t(step);
        // A negative time means one derived from the number, so sample 12 falls 12 seconds after
        // kStart. The 4-hour cases in the table count on exactly this.
        r->data.sampleTime = time >= 0 ? time : kStart + int64_t(number) * 1000000;
        r->data.adpProfile.ncells = 10;
        r->data.adpProfile.nbeams = 4;
        // The status sits in the record as raw bytes, so it is copied out, changed and stored
        // back. Without StoreBlock the changes would stay in the local copy.
        auto status = LoadBlock<SampleSystemStatusBlock>(r->data.systemStatus);
        status.goodCells = 10;
        // 2 is the good bottom-track state; the cases below use 1 and 3 as bad ones.
        status.btStatus = 2;
        status.depthStatus = 2;
        // 155 raises no battery warning, while the 130 used further down does.
        status.batteryVoltage = 155;
        StoreBlock(status, r->data.systemStatus);
        auto user = LoadBlock<SampleUserSetupBlock>(r->data.userSetup);
        user.avgInterval = 1000;
        // The reference must agree with setting 20005 and with the row that Survey edits, all of
        // them 1 here.
        user.trackReference = 1;
        StoreBlock(user, r->data.userSetup);
        samples.cursor = samples.Count() - 1;
        return *r;
    }
    // Block has to be named by the caller, while the other two types are deduced. The callback
    // must take the block by reference, otherwise it edits a copy and the old bytes are stored
    // again.
    template <class Block, class Bytes, class Change>
    static void Edit(Bytes& bytes, Change edit) {
        auto block = LoadBlock<Block>(bytes);
        edit(block);
        StoreBlock(block, bytes);
    }
    static void Status(SampleRecord& r, const std::function<void(SampleSystemStatusBlock&)>& e) {
        Edit<SampleSystemStatusBlock>(r.data.systemStatus, e);
    }
    // The instrument's "Survey" row of bottom track (the sample's track reference).
    static void Survey(SampleRecord& r, const std::function<void(SampleSurveyRow&)>& e) {
        // The row is copied out and back with memcpy because the record holds plain bytes, which
        // may not be read through a struct pointer.
        SampleSurveyRow row;
        uint8_t* bytes = r.data.survey[SurveyRowOfReference(1)];
        std::memcpy(&row, bytes, sizeof row);
        e(row);
        std::memcpy(bytes, &row, sizeof row);
    }
    // A transect of the list: its start, use, duration and per-reference values.
    void Entry(int64_t start, bool used, double width, double area, double q,
               int64_t duration = 300 * int64_t(1000000), bool rightBank = false) {
        // Starting from an empty summary gives the fields not set here their neutral values. Only
        // slot 0 is filled, which is where the checks find the Total Q for bottom track.
        TransectSummaryRecord r = EmptyTransectSummary();
        r.startTime = start;
        r.use = used ? 1 : 0;
        r.durationUs = duration;
        r.slots[0].width = float(width);
        r.slots[0].area = float(area);
        r.slots[0].totalDischarge = q;
        r.flags = rightBank ? kSummaryFlagStartRightBank : 0;
        uint8_t bytes[kTransectSummarySize];
        // The copy is sized by the byte array, so the record must be at least kTransectSummarySize
        // bytes long.
        std::memcpy(bytes, &r, sizeof bytes);
        // A failed ASSERT leaves only this helper. The calling case runs on with a shorter list,
        // and its later failures may follow from that.
        ASSERT_TRUE(transects.AddSummary(bytes));
    }

    // The lists are handed over as pointers into the fixture, but the flags are copied. A flag
    // changed after this call reaches the check only through a new Sources(), which is why the
    // helpers call it afresh for each check.
    QcSources Sources() {
        QcSources s;
        s.catalog = &catalog;
        s.setup = &setup;
        s.samples = &samples;
        s.transects = &transects;
        s.flags = flags;
        return s;
    }
    // Every sample in turn through the live check (the cursor on it).
    void Live(bool completeAtEnd = false) {
        // The loop goes on even when the check has set state.stop, so a test can show that later
        // samples then add nothing.
        for (int i = 0; i < samples.Count(); ++i) {
            samples.cursor = i;
            state.CheckNewestSample(Sources(), false);
        }
        // The second call on the same newest sample adds the transect's closing messages without
        // counting that sample again.
        if (completeAtEnd) state.CheckNewestSample(Sources(), true);
    }
    // The texts keep the order of the message list, so comparing whole vectors also tests the
    // order.
    std::vector<std::string> Texts(bool live) const {
        std::vector<std::string> texts;
        for (const QcMessage& m : live ? state.LiveMessages() : state.FullMessages())
            texts.push_back(m.text);
        return texts;
    }
    // The whole text must match, not a part of it: "9 consecutive samples with bad BT" does not
    // count the numbered lines about single samples.
    int Count(bool live, const std::string& text) const {
        const std::vector<std::string> t = Texts(live);
        return int(std::count(t.begin(), t.end(), text));
    }
    // Gives the colour of the first message with this text, or all bits set when there is none, so
    // that an absent message shows up as a wrong colour.
    uint32_t Colour(bool live, const std::string& text) const {
        for (const QcMessage& m : live ? state.LiveMessages() : state.FullMessages())
            if (m.text == text) return m.colour;
        return 0xFFFFFFFF;
    }

    // The order of these members matters: C++ initialises them as declared, the catalogue needs
    // the localizer, and the set-up needs both.
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    SetupModel setup{catalog.SetupEntries(), &localizer};
    SampleList samples;
    TransectList transects;
    QcSessionFlags flags;
    QcState state;
};

TEST_F(QcChecksTest, AMeasurementWithoutTroubleRaisesNothingInEitherCheck) {
    // Ten edge samples followed by two of step 3, numbered without a gap from 1, are the standard
    // quiet transect that several cases reuse.
    for (uint32_t n = 1; n <= 12; ++n) Add(n, n <= 10 ? 2 : 3);
    Live(true);
    EXPECT_EQ(Texts(true), std::vector<std::string>{});
    ASSERT_TRUE(state.CheckAllSamples(Sources()));
    EXPECT_EQ(Texts(false), std::vector<std::string>{});
    // Seen categories outlive the message lists, so this also rules out a warning that was raised
    // and then cleared.
    EXPECT_TRUE(state.SeenCategories().empty());
}

// The rules' edge cases, each a small measurement and the messages it must (and must
// not) raise, with how many times.
TEST_F(QcChecksTest, TheRulesOfTheCategoriesAsOneTable) {
    // Each case carries its own measurement, so one loop can run them all and a new rule needs
    // just a new row.
    struct Case {
        const char* name;
        std::function<void(QcChecksTest&)> run;  // builds and checks; the messages follow
        bool live;
        // A count of 0 demands that the message is absent. Messages not listed here are not
        // examined, so a case may raise others as well.
        std::vector<std::pair<std::string, int>> expected;
    };
    // Builds the standard transect, gives its last sample the total q and finishes it. The live
    // check takes the current Total Q from that newest sample, whereas earlier transects bring
    // theirs from the list.
    const auto liveTransect = [](QcChecksTest& t, double q) {
        for (uint32_t n = 1; n <= 12; ++n) t.Add(n, n <= 10 ? 2 : 3);
        // The total must be set before Live runs, because the closing check reads it from the
        // stored row.
        Survey(*t.samples.Last(), [&](SampleSurveyRow& r) { r.totalInCms = float(q); });
        t.Live(true);
    };
    const std::string variationQ =
        "Variation in Total Q from the previous transect is more than 5 percent";
    const std::string covQ = "COV of Total Q is greater than 5 percent";
    const std::vector<Case> cases = {
        {"a first transect is never compared",
         [&](QcChecksTest& t) { liveTransect(t, 130); },
         true,
         {{variationQ, 0}, {covQ, 0}}},
        {"the previous transect is compared, but two earlier ones give no COV",
         [&](QcChecksTest& t) {
             // Against the previous 100, a total of 130 is 30 percent off and well over the limit
             // of 5. With the live transect there are three totals, one too few for a COV.
             t.Entry(kStart - 2 * kHour, true, 0, 0, 100);
             t.Entry(kStart - kHour, true, 0, 0, 100);
             liveTransect(t, 130);
         },
         true,
         {{variationQ, 1}, {covQ, 0}}},
        {"three earlier included transects give the live COV",
         [&](QcChecksTest& t) {
             // Three totals of 100 alone would have a COV of zero, so the message proves that the
             // live 130 joins them: the mean is 107.5 and the sample standard deviation 15, which
             // makes about 14 percent.
             t.Entry(kStart - 3 * kHour, true, 0, 0, 100);
             t.Entry(kStart - 2 * kHour, false, 0, 0,
                     500);  // excluded: neither counted nor in the set
             // One microsecond after the excluded entry, so the start times stay distinct and
             // ascending.
             t.Entry(kStart - 2 * kHour + 1, true, 0, 0, 100);
             t.Entry(kStart - kHour, true, 0, 0, 100);
             liveTransect(t, 130);
         },
         true,
         {{variationQ, 1}, {covQ, 1}}},
        {"a previous transect more than 4 hours older is not compared",
         [&](QcChecksTest& t) {
             // Age is measured back from the newest sample, number 12 at kStart plus 12 seconds.
             // This start lies 4 hours and one microsecond before it, just past the limit.
             t.Entry(kStart + 12 * 1000000 - 4 * kHour - 1, true, 0, 0, 100);
             liveTransect(t, 130);
         },
         true,
         {{variationQ, 0}}},
        {"one exactly 4 hours older is",
         [&](QcChecksTest& t) {
             // One microsecond later than in the case above, which makes the age exactly 4 hours:
             // the limit itself still counts as recent.
             t.Entry(kStart + 12 * 1000000 - 4 * kHour, true, 0, 0, 100);
             liveTransect(t, 130);
         },
         true,
         {{variationQ, 1}}},
        {"nor in the full check",
         [&](QcChecksTest& t) {
             // The full check finds the measurement's own entry by start time, so this must equal
             // the time of sample 1, kStart plus one second. As the only entry it has nothing
             // earlier to be compared with.
             t.Entry(kStart + 1000000, true, 0, 0, 130);
             for (uint32_t n = 1; n <= 12; ++n) t.Add(n, n <= 10 ? 2 : 3);
             t.state.CheckAllSamples(t.Sources());
         },
         false,
         {{variationQ, 0}, {covQ, 0}}},
        {"the full check compares with the previous one, and needs four for the COV",
         [&](QcChecksTest& t) {
             // Here the 130 comes from the measurement's own entry, not from a sample. That entry
             // counts towards the four, so two earlier ones make three and no COV.
             t.Entry(kStart - 2 * kHour, true, 0, 0, 100);
             t.Entry(kStart - kHour, true, 0, 0, 100);
             t.Entry(kStart + 1000000, true, 0, 0,
                     130);  // this measurement: its first sample's time
             for (uint32_t n = 1; n <= 12; ++n) t.Add(n, n <= 10 ? 2 : 3);
             t.state.CheckAllSamples(t.Sources());
         },
         false,
         {{variationQ, 1}, {covQ, 0}}},
        {"with four the full check compares and computes the COV",
         [&](QcChecksTest& t) {
             // Three earlier entries and the measurement's own make four: 100, 100, 100 and 130,
             // again a COV of about 14 percent.
             t.Entry(kStart - 3 * kHour, true, 0, 0, 100);
             t.Entry(kStart - 2 * kHour, true, 0, 0, 100);
             t.Entry(kStart - kHour, true, 0, 0, 100);
             t.Entry(kStart + 1000000, true, 0, 0, 130);
             for (uint32_t n = 1; n <= 12; ++n) t.Add(n, n <= 10 ? 2 : 3);
             t.state.CheckAllSamples(t.Sources());
         },
         false,
         {{variationQ, 1}, {covQ, 1}}},
        {"a gap of 9 missing samples is red",
         [&](QcChecksTest& t) {
             // From 12 to 22 the numbers 13 to 21 are absent, which is nine. Each absent number
             // gets its own line with the running count, and the ninth in a row adds the advice
             // about the file.
             for (uint32_t n : {11u, 12u, 22u}) t.Add(n);
             t.Live();
         },
         true,
         {{"#13: 1 missing sample", 1},
          {"#21: 9 missing samples", 1},
          {"9 consecutive missing samples. Please use corresponding .tsd file", 1}}},
        {"a gap of 8 is not",
         [&](QcChecksTest& t) {
             // From 12 to 21 only 13 to 20 are absent, one short of the limit. Finishing the
             // transect adds the line with the total.
             for (uint32_t n : {11u, 12u, 21u}) t.Add(n);
             t.Live(true);
         },
         true,
         {{"#20: 8 missing samples", 1},
          {"9 consecutive missing samples. Please use corresponding .tsd file", 0},
          {"8 missing samples in transect", 1}}},
        {"nine bad bottom-track samples in a row warn once, and the count starts again",
         [&](QcChecksTest& t) {
             // Samples 11 to 28 are eighteen in a row, so the warning comes at 19 and again at 28.
             // Without the restart each sample from 19 on would repeat it. The numbered lines keep
             // their own running total.
             for (uint32_t n = 11; n <= 28; ++n)
                 Status(t.Add(n), [](SampleSystemStatusBlock& s) { s.btStatus = 3; });
             t.Live();
         },
         true,
         {{"#11: 1 sample with bad BT", 1},
          {"#12: 2 samples with bad BT", 1},
          {"9 consecutive samples with bad BT", 2},
          {"Discharge will be biased low", 2},
          {"Consider restarting the measurement using GPS reference", 2}}},
        {"eight are not enough, and an edited one says so",
         [&](QcChecksTest& t) {
             // Samples 11 to 18 are eight, one below the limit.
             for (uint32_t n = 11; n <= 18; ++n)
                 Status(t.Add(n), [](SampleSystemStatusBlock& s) { s.btStatus = 1; });
             // Clearing use on the first record marks sample 11 as edited, which adds the suffix
             // to its message. It must happen before Live, which composes the text.
             t.samples.At(0)->use = 0;
             t.Live();
         },
         true,
         {{"#11: 1 sample with bad BT (edited)", 1}, {"9 consecutive samples with bad BT", 0}}},
        {"a sample whose examined cells are all separated has beam separation",
         [&](QcChecksTest& t) {
             // The first index of amp is the beam and the second the cell. Raising one beam in all
             // ten cells sets it apart from the others everywhere.
             SampleRecord& r = t.Add(11);
             for (int c = 0; c < 10; ++c) r.data.amp[2][c] = 200;
             t.Live();
         },
         true,
         {{"#11: 1 sample with beam separation", 1}}},
        {"one whose SNR cells are all invalid has none",
         [&](QcChecksTest& t) {
             // The same raised beam as above, but beam 0 is invalid in each cell. Such cells are
             // left out, and with none left to examine there is no separation to report.
             SampleRecord& r = t.Add(11);
             for (int c = 0; c < 10; ++c) {
                 r.data.amp[0][c] = kSampleInvalidSigned;
                 r.data.amp[2][c] = 200;
             }
             t.Live();
         },
         true,
         {{"#11: 1 sample with beam separation", 0}}},
        {"a low battery and a start edge too near the bank warn once per transect",
         [&](QcChecksTest& t) {
             // All twelve samples have the low battery and a single good cell, yet the battery and
             // edge advice may appear once only.
             for (uint32_t n = 1; n <= 12; ++n) {
                 Status(t.Add(n, 2), [](SampleSystemStatusBlock& s) {
                     s.batteryVoltage = 130;
                     s.goodCells = 1;
                 });
             }
             t.Live();
         },
         true,
         {{"Low battery voltage. Consider replacing batteries", 1},
          {"Start Edge: Consider moving farther away from bank", 1},
          {"#12: Too shallow to collect edge data", 1}}},
        {"and once per full check",
         [&](QcChecksTest& t) {
             // The same faults in step 4 give the end-edge wording. The check runs twice, and a
             // count of 1 shows that a full check starts its list afresh instead of adding to the
             // last one.
             for (uint32_t n = 1; n <= 12; ++n) {
                 Status(t.Add(n, 4), [](SampleSystemStatusBlock& s) {
                     s.batteryVoltage = 130;
                     s.goodCells = 1;
                 });
             }
             t.state.CheckAllSamples(t.Sources());
             t.state.CheckAllSamples(t.Sources());
         },
         false,
         {{"Low battery voltage. Consider replacing batteries", 1},
          {"End Edge: Consider moving farther away from bank", 1}}},
    };
    // GoogleTest creates one fixture for the whole test, so what the cases change must be reset by
    // hand. The set-up and catalogue are not reset: a case that edits them would affect those
    // after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QcChecksTest& t = *this;
        t.samples = SampleList();
        t.transects.RemoveAll();
        t.state = QcState();
        t.flags = QcSessionFlags();
        c.run(t);
        for (const auto& [text, times] : c.expected) EXPECT_EQ(Count(c.live, text), times) << text;
    }
}

TEST_F(QcChecksTest, TheNewestFirstListIsClearedByATransectsFirstSampleAndASampleIsCountedOnce) {
    // A first number of 11 does not make 1 to 10 count as missing; only the gap at 12 is reported.
    for (uint32_t n : {11u, 13u}) Add(n);
    Live();
    EXPECT_EQ(Texts(true), std::vector<std::string>{"#12: 1 missing sample"});
    // The same newest sample again changes nothing; the finished transect adds its totals.
    EXPECT_FALSE(state.CheckNewestSample(Sources(), false));
    // The return value tells whether the messages changed. Completing the transect does change
    // them, although its newest sample was already counted.
    EXPECT_TRUE(state.CheckNewestSample(Sources(), true));
    EXPECT_EQ(Texts(true),
              (std::vector<std::string>{"#12: 1 missing sample", "1 missing sample in transect"}));
    // Only the samples are replaced and state is kept, as when a new transect starts in the same
    // session.
    samples = SampleList();
    Add(1);
    state.CheckNewestSample(Sources(), false);
    EXPECT_TRUE(Texts(true).empty());
    // Clearing the live list does not clear the record of categories seen.
    EXPECT_TRUE(state.Seen(QcCategory::kMissingSamples));
}

TEST_F(QcChecksTest, SystemSetupWarningsComeRedAtTheFirstSampleOnly) {
    setup.SetValue(20009, ZtsValue(0.0));
    setup.SetValue(20005, ZtsValue(int16_t(0)));
    setup.SetValue(20004, ZtsValue(int16_t(0)));
    // Two samples are needed to show that the second one does not repeat the set-up warnings.
    Add(1, 2);
    Add(2, 2);
    Live();
    EXPECT_EQ(Texts(true),
              (std::vector<std::string>{"Transducer depth is 0. Please set in system settings",
                                        "System is selected as track reference",
                                        "Beam is selected as coordinate system"}));
    EXPECT_EQ(Colour(true, "System is selected as track reference"), kQcRed);
}

TEST_F(QcChecksTest, GpsAndCompassWarningsNameTheSampleInBlack) {
    // With reference 2 the GPS rules apply in place of the bottom-track set-up of the constructor.
    setup.SetValue(20005, ZtsValue(int16_t(2)));
    flags.newCompass = true;
    for (uint32_t n : {11u, 12u}) {
        SampleRecord& r = Add(n);
        Status(r, [](SampleSystemStatusBlock& s) { s.gpsGgaStatus = 1; });
        Edit<SampleGpsBlock>(r.data.gps, [n](SampleGpsBlock& g) {
            g.ggaFixQuality = 1;
            // Only sample 12 exceeds the HDOP limit, 2.5 against 2, and its altitude is 4 m above
            // that of sample 11, over the limit of 3 m. Sample 11 has no predecessor to be
            // compared with.
            g.ggaHorizDilution = n == 12 ? 2.5f : 1.0f;
            g.ggaAltitude = n == 12 ? 104.0f : 100.0f;
        });
        Edit<SampleCompassExtrasBlock>(r.data.compassExtras, [](SampleCompassExtrasBlock& c) {
            c.magError = 4.0f;  // the calibrated limits are 0: any tilt lies outside them
        });
        Edit<SampleSensorsBlock>(r.data.adpSensors, [](SampleSensorsBlock& s) {
            s.pitch = 300;
            s.roll = -300;
        });
    }
    Live();
    // The expected order is sample by sample, and within a sample GPS before compass. The altitude
    // message is the one without a sample number.
    EXPECT_EQ(
        Texts(true),
        (std::vector<std::string>{
            "#11: 1 Bad GPS-GGA sample. GPS quality is 0 or 1",
            "#11: Pitch/Roll exceeded calibrated value", "#11: Magnetic error is greater than 3.5",
            "#12: 2 Bad GPS-GGA samples. GPS quality is 0 or 1", "#12: HDOP is greater than 2",
            "Change in altitude from the previous sample is greater than 3 m. Check for Multi-Path",
            "#12: Pitch/Roll exceeded calibrated value",
            "#12: Magnetic error is greater than 3.5"}));
    EXPECT_EQ(Colour(true, "#12: HDOP is greater than 2"), kQcBlack);
}

TEST_F(QcChecksTest, HiddenCategoriesSkipTheFullCheckButStaySeen) {
    Status(Add(11), [](SampleSystemStatusBlock& s) { s.goodCells = 1; });
    ASSERT_TRUE(state.CheckAllSamples(Sources()));
    EXPECT_EQ(Texts(false), std::vector<std::string>{"#11: Number of cells is less than 2"});
    // Hiding a category takes effect at the next full check, which rebuilds the list, so the check
    // has to run again before the list is read.
    state.SetShown(QcCategory::kCells, false);
    state.CheckAllSamples(Sources());
    EXPECT_TRUE(Texts(false).empty());
    EXPECT_EQ(state.SeenCategories(), std::vector<QcCategory>{QcCategory::kCells});
    // Left without a value on purpose of the call below: it is read only after the ASSERT has
    // confirmed that the command was found.
    QcCategory c;
    ASSERT_TRUE(QcCategoryOfCommand(9503, c));
    EXPECT_EQ(c, QcCategory::kCells);
    EXPECT_EQ(QcMenuTextId(c), 29004u);
    EXPECT_FALSE(QcCategoryOfCommand(9517, c));
}

TEST_F(QcChecksTest, ATestSessionWarnsOfNineBadSamplesOnlyAndALiveLoopTestStopsTheLiveCheck) {
    flags.liveLoopTest = true;
    // Eleven bad samples, 11 to 21, of which number 19 is the ninth. The check stops there, so 20
    // and 21 leave no trace although Live still presents them.
    for (uint32_t n = 11; n <= 21; ++n)
        Status(Add(n), [](SampleSystemStatusBlock& s) { s.btStatus = 1; });
    Live();
    EXPECT_EQ(Count(true, "9 consecutive samples with bad BT"), 1);
    // In an ordinary measurement this advice accompanies the ninth bad sample, as the table above
    // expects; in a test session it is left out.
    EXPECT_EQ(Count(true, "Discharge will be biased low"), 0);
    EXPECT_TRUE(state.stop);
    EXPECT_EQ(Count(true, "#20: 10 samples with bad BT"), 0);  // stopped after the ninth
}

}  // namespace
}  // namespace tessaro
