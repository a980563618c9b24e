// The transect summary record filled from a transect's last sample, transect entries
// refreshed through the session's record link, and the list's sorting, use marks and
// statistics (means, population standard deviations, COVs at each quantity's place).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "processing/sample_status_blocks.h"
#include "catalogue/setup_model.h"
#include "measurement/transect_list.h"
#include "processing/transect_summary_fill.h"

namespace tessaro {
namespace {

// Checks how a transect's figures get from the session into a summary record and from there into
// the list's statistics. FillTransectSummary builds a record from the setup bytes, the last sample
// and its processed results; a TransectEntry gathers those parts from a session link, played here
// by FakeLink. A TransectList takes entries from such links or as raw summary bytes and keeps them
// in start-time order. Raw summaries leave the statistics as they were until UpdateStatistics is
// called, whereas adding a session brings them up to date.
void PutFloat(uint8_t* p, float v) { std::memcpy(p, &v, sizeof v); }

SetupBlock MakeSetup() {
    SetupBlock s;
    // The block is later copied out as raw bytes, so fields not set below, and padding, must have
    // a fixed value.
    std::memset(&s, 0, sizeof s);
    s.coordinateSystem = 2;
    s.trackReference = 1;
    s.velocityReference = 1;
    s.depthReference = 1;
    s.startEdge = 1;
    s.ratedDischarge = 42.5;
    // Distance, estimated discharge and method come first. The edge distances 3 and 2 return in
    // the widths checked below.
    s.edges[0] = {3.0f, 0.25f, 1, 0, 0};
    s.edges[1] = {2.0f, 0.5f, 2, 0, 0};
    s.startGaugeHeight = 12345;
    s.endGaugeHeight = 12350;
    s.startGaugeHeightObservationTime = 111;
    s.endGaugeHeightObservationTime = 222;
    return s;
}

struct SetupBytes {
    uint8_t bytes[kUserSetupBlockSize];
    // Copies the block into the plain byte array that the fill takes. A temporary made in the
    // call's argument list lives until the call is over.
    explicit SetupBytes(const SetupBlock& s) { std::memcpy(bytes, &s, sizeof bytes); }
};

// A last sample of 120 samples at 1000 ms with bottom-track results.
SampleRecord MakeLastSample(const SetupBlock& setup) {
    SampleRecord r;
    const uint16_t avgInterval = 1000;
    // The interval is two bytes inside the sample's own setup area; with 120 samples of 1000 ms it
    // gives a duration of 120 s.
    std::memcpy(r.data.userSetup + kSampleSetupAvgIntervalOffset, &avgInterval, 2);
    r.data.sampleNumber = 120;
    ProcessingConfiguration key;
    // The result is stored under a key built from the same setup that the test then hands to the
    // fill.
    std::memcpy(key.setup.data(), &setup, kUserSetupBlockSize);
    key.SetKey(setup.coordinateSystem, 1, 1, setup.depthReference);
    ConfigurationResult* bt = r.processed.SelectResult(key);
    bt->totalLeft = 0.5;
    bt->totalRight = -0.5;  // a right edge counted against the flow still adds to the parts
    bt->totalTop = 2.0;
    bt->totalMeasured = 6.0;
    bt->totalBottom = 1.0;
    // The signed parts add up to 9 but their sizes to 10. The measured share is taken of the 10,
    // so it is 60 percent and not 66.7.
    bt->total = 9.0;
    bt->area = 18.0f;
    bt->endTrackDistance = 60.0f;
    bt->distanceMadeGood = 50.0f;
    return r;
}

TEST(TransectSummaryFill, FillsHeaderAndTheReferencesThatHaveResults) {
    const SetupBlock setup = MakeSetup();
    const SampleRecord last = MakeLastSample(setup);
    TransectSummaryRecord s = EmptyTransectSummary();
    // The use mark belongs to the list's user, so the fill must leave it alone; 7 is a value the
    // fill would not write by itself.
    s.use = 7;
    s.slots[kSummarySlotGga].totalDischarge = 99.0;  // no GGA result: kept
    // Set to a non-zero pattern so that the check below proves that the fill clears these bytes.
    std::memset(s.zero, 0xAA, sizeof s.zero);
    FillTransectSummary(s, "Transect_007.tsdr", 1, 5000000, SetupBytes(setup).bytes, last.data,
                        &last.processed);

    // The unary plus makes a temporary value of the field (for an array, a pointer), so the
    // macros, which take their arguments by reference, do not bind to the record's member itself.
    EXPECT_STREQ(+s.name, "Transect_007.tsdr");
    EXPECT_EQ(+s.use, 7);
    EXPECT_EQ(+s.startTime, 5000000);
    // 120 samples times 1000 ms is 120000 ms, held here in microseconds.
    EXPECT_EQ(+s.durationUs, 120000000);
    EXPECT_EQ(+s.durationMs, 120000);
    EXPECT_EQ(+s.sampleCount, 120);
    EXPECT_EQ(+s.process, 1);
    EXPECT_EQ(+s.ratedDischarge, 42.5);
    EXPECT_EQ(+s.flags, kSummaryFlagStartRightBank);
    for (uint8_t b : s.zero) EXPECT_EQ(b, 0);
    EXPECT_EQ(+s.coordinateSystem, 2);
    EXPECT_EQ(+s.depthReference, 1);
    EXPECT_EQ(+s.edges[0].distance, 3.0f);
    EXPECT_EQ(+s.edges[1].estimatedDischarge, 0.5f);
    EXPECT_EQ(+s.edges[1].method, 2);
    EXPECT_EQ(+s.startGaugeHeight, 12345);
    EXPECT_EQ(+s.endGaugeHeight, 12350);
    EXPECT_EQ(+s.startGaugeTime, 111);
    EXPECT_EQ(+s.endGaugeTime, 222);

    const SummaryReferenceSlot& bt = s.slots[kSummarySlotBottomTrack];
    EXPECT_EQ(+bt.leftDischarge, 0.5f);
    EXPECT_EQ(+bt.rightDischarge, -0.5f);
    EXPECT_EQ(+bt.totalDischarge, 9.0);
    EXPECT_FLOAT_EQ(+bt.percentMeasured, 60.0f);  // 6 of 0.5 + 0.5 + 2 + 6 + 1
    EXPECT_EQ(+bt.area, 18.0f);
    // Total discharge over area: 9 / 18.
    EXPECT_FLOAT_EQ(+bt.meanSpeed, 0.5f);
    EXPECT_EQ(+bt.track, 60.0f);
    EXPECT_EQ(+bt.distanceMadeGood, 50.0f);
    EXPECT_FLOAT_EQ(+bt.boatSpeed, 0.5f);  // 60 m in 120 s
    EXPECT_EQ(+bt.width, 55.0f);           // 50 + 3 + 2
    EXPECT_EQ(+s.slots[kSummarySlotGga].totalDischarge, 99.0);
}

TEST(TransectSummaryFill, WithoutResultsTakesTheSurveyRowsAndGuardsItsDivisions) {
    SetupBlock setup = MakeSetup();
    setup.startEdge = 0;
    SampleData data;
    data.Init();  // AvgInterval 0: no duration, so no boat speed
    uint8_t* gga = data.survey[SurveyRowOfReference(kSummarySlotGga)];  // row 1
    PutFloat(gga + 0, 0.00005f);  // area too small for a mean speed
    PutFloat(gga + 8, 4.0f);      // middle
    PutFloat(gga + 16, 4.0f);     // total
    PutFloat(gga + 84, 30.0f);    // end track
    PutFloat(gga + 88, 25.0f);    // distance made good
    TransectSummaryRecord s = EmptyTransectSummary();
    // The flags are written afresh and not merged: with startEdge 0 none of these bits may
    // survive.
    s.flags = 0xFF;
    // The null argument means there are no processed results, so the slots are filled from the
    // sample's survey rows.
    FillTransectSummary(s, "", 2, 0, SetupBytes(setup).bytes, data, nullptr);

    EXPECT_EQ(+s.flags, 0u);
    const SummaryReferenceSlot& g = s.slots[kSummarySlotGga];
    EXPECT_EQ(+g.measuredDischarge, 4.0f);
    EXPECT_EQ(+g.totalDischarge, 4.0);
    // The middle part is the only one that is not zero, so it is all of the total.
    EXPECT_EQ(+g.percentMeasured, 100.0f);
    // Without the guard, 4 / 0.00005 would be stored as a speed of 80000.
    EXPECT_EQ(+g.meanSpeed, 0.0f);
    EXPECT_EQ(+g.boatSpeed, 0.0f);
    EXPECT_EQ(+g.track, 30.0f);
    // Distance made good plus both edges, 25 + 3 + 2; that it equals the track above is chance.
    EXPECT_EQ(+g.width, 30.0f);
    EXPECT_EQ(+s.slots[kSummarySlotSystem].percentMeasured, 0.0f);  // all parts zero
}

// The name field has 32 bytes, the last for the terminator. 30 letters and a two-byte character
// need 32 bytes, so the cut at 31 would split the character and it is dropped whole; after 29
// letters it ends exactly at 31 and stays.
TEST(TransectSummaryFill, NameKeepsAtMost31BytesAndNeverHalfACharacter) {
    const SetupBlock setup = MakeSetup();
    SampleData data;
    data.Init();
    TransectSummaryRecord s = EmptyTransectSummary();
    struct Case {
        const char* legend;
        std::string name;
        std::string kept;
    } cases[] = {
        {"long ASCII is cut at 31", std::string(40, 'a'), std::string(31, 'a')},
        {"a two-byte letter across the cut is dropped", std::string(30, 'b') + "\xC3\xA9", std::string(30, 'b')},
        {"a two-byte letter that fits stays", std::string(29, 'c') + "\xC3\xA9", std::string(29, 'c') + "\xC3\xA9"},
    };
    for (const Case& c : cases) {
        // Old contents without a terminator, so a fill that failed to end the name would be
        // noticed.
        std::memset(s.name, 'x', sizeof s.name);
        FillTransectSummary(s, c.name, 0, 0, SetupBytes(setup).bytes, data, nullptr);
        EXPECT_EQ(std::string(s.name), c.kept) << c.legend;
        EXPECT_EQ(+s.name[31], '\0') << c.legend;
    }
}

// A session as the transect list sees it, each part answerable or not.
class FakeLink : public IDischargeRecordLink {
public:
    // Members are initialised in the order of their declaration, so setup must stay declared
    // before last, which is made from it.
    FakeLink() : setup(MakeSetup()), last(MakeLastSample(setup)) {}

    bool GetSiteInfoSummary(SiteInfoSummary& s) override {
        // The text is written even when the call reports failure, and GetUserSetup does the same.
        // An entry that used such output without looking at the return value would be caught.
        s.texts[0] = "site";
        return siteOk;
    }
    bool GetProcess(int32_t* p) override {
        *p = 1;
        return true;
    }
    bool GetFilePath(std::u16string& p) override {
        p = path;
        return true;
    }
    bool GetUserSetup(uint8_t (&s)[kUserSetupBlockSize]) override {
        std::memcpy(s, &setup, sizeof s);
        return setupOk;
    }
    bool GetStartTime(int64_t* t) override {
        *t = startTime;
        return true;
    }
    const SampleRecord* GetLastSample() override { return hasSample ? &last : nullptr; }

    SetupBlock setup;
    SampleRecord last;
    std::u16string path = u"/home/u/Data/2026-12-15/Loop_100203.tsdr";
    int64_t startTime = 1000;
    bool siteOk = true, setupOk = true, hasSample = true;
};

TEST(TransectEntry, RefreshTakesNameReferenceAndSummaryFromTheSession) {
    FakeLink link;
    // The entry's reference index comes from the setup's track reference, so this has to be set
    // before the entry is made.
    link.setup.trackReference = 3;
    // The constructor refreshes by itself: the record is already filled when the next line reads
    // it.
    TransectEntry entry(&link);
    EXPECT_STREQ(+entry.record.name, "Loop_100203.tsdr");
    EXPECT_EQ(+entry.record.use, 1);
    EXPECT_EQ(+entry.record.startTime, 1000);
    EXPECT_EQ(entry.referenceIndex, 3);
    EXPECT_EQ(entry.siteInfo.texts[0], "site");
    EXPECT_EQ(entry.path, link.path);

    entry.record.use = 0;  // a refresh keeps the use mark
    // Either kind of slash ends the folder part, so the name is again what follows the last one.
    link.path = u"C:\\Data\\Second.tsdr";
    ASSERT_TRUE(entry.Refresh());
    EXPECT_STREQ(+entry.record.name, "Second.tsdr");
    EXPECT_EQ(+entry.record.use, 0);
}

TEST(TransectEntry, APartTheSessionCannotDeliverLeavesTheEntryAsItWas) {
    FakeLink link;
    TransectEntry entry(&link);
    const TransectSummaryRecord before = entry.record;
    link.path = u"/other/Changed.tsdr";
    link.startTime = 5;
    // Each pass breaks one part and mends it at the end, so each refusal has a single cause. A
    // refresh is all or nothing: the new path and start time could be had, yet neither may be
    // taken over.
    for (bool* fault : {&link.siteOk, &link.setupOk, &link.hasSample}) {
        *fault = false;
        EXPECT_FALSE(entry.Refresh());
        EXPECT_EQ(std::memcmp(&entry.record, &before, sizeof before), 0);
        EXPECT_NE(entry.path, link.path);
        *fault = true;
    }
    // Clear lets go of the session, and a refresh without one reports failure.
    entry.Clear();
    EXPECT_EQ(entry.session, nullptr);
    EXPECT_FALSE(entry.Refresh());
}

// Entries without a session, made as the instrument's summaries are.
TransectSummaryRecord Summary(int64_t start, double totalQ, int32_t use = 1) {
    TransectSummaryRecord s = EmptyTransectSummary();
    s.startTime = start;
    s.use = use;
    // The total goes into the System slot, the one used for an entry whose reference index has not
    // been changed.
    s.slots[kSummarySlotSystem].totalDischarge = totalQ;
    return s;
}

void AddSummary(TransectList& list, const TransectSummaryRecord& s) {
    uint8_t bytes[kTransectSummarySize];
    std::memcpy(bytes, &s, sizeof bytes);
    ASSERT_TRUE(list.AddSummary(bytes));
}

// Entry b starts earlier and so becomes item 0, with a as item 1; the use marks cleared further
// down rely on that.
TEST(TransectList, StatisticsOfTheUsedEntries) {
    TransectList list;
    TransectSummaryRecord a = Summary(200, 10.0);
    TransectSummaryRecord b = Summary(100, 12.0);
    a.startGaugeHeight = 2000;
    b.startGaugeHeight = 2002;
    a.durationUs = 100000000;
    b.durationUs = 300000000;
    a.slots[0].width = 40.0f;
    b.slots[0].width = 50.0f;
    AddSummary(list, a);
    AddSummary(list, b);
    // If this entry were counted, the mean discharge would be about 340.7 and not 11.
    AddSummary(list, Summary(300, 1000.0, 0));  // not used
    EXPECT_EQ(+list.Means().slots[0].totalDischarge, 0.0);  // the sink leaves them
    list.UpdateStatistics();

    // References into the list: they show the new values after each later UpdateStatistics.
    const TransectSummaryRecord& m = list.Means();
    const TransectSummaryRecord& sd = list.StdDevs();
    const TransectSummaryRecord& cov = list.Covs();
    EXPECT_EQ(+m.slots[0].totalDischarge, 11.0);
    // Divides by the number of entries: both 10 and 12 are 1 away from 11, so the result is 1.
    // Dividing by one less would give 1.414.
    EXPECT_EQ(+sd.slots[0].totalDischarge, 1.0);
    // The quotient is formed in float and widened to double, so the expected value must be formed
    // the same way to be equal.
    EXPECT_EQ(+cov.slots[0].totalDischarge, double(1.0f / 11.0f));
    EXPECT_NEAR(+cov.slots[0].totalDischarge, 0.0909, 5e-5);
    EXPECT_EQ(+m.slots[0].width, 45.0f);
    EXPECT_EQ(+sd.slots[0].width, 5.0f);
    EXPECT_EQ(+cov.slots[0].width, 5.0f / 45.0f);
    EXPECT_EQ(+m.startGaugeHeight, 2001);
    EXPECT_EQ(+sd.startGaugeHeight, 1);
    EXPECT_EQ(+cov.startGaugeHeight, 0);  // integer quotient
    EXPECT_EQ(+m.durationUs, 200000000);
    EXPECT_EQ(+sd.durationUs, 100000000);
    // 100000000 / 200000000 is 0 in whole numbers.
    EXPECT_EQ(+cov.durationUs, 0);
    EXPECT_EQ(+m.endGaugeHeight, 0);
    EXPECT_EQ(+cov.endGaugeHeight, 0);  // mean 0: no division
    EXPECT_EQ(+m.sampleCount, 0);       // not a statistics field
    EXPECT_EQ(list.TotalDuration(), 400000000);

    // Item 0 is b, so a with its discharge of 10 remains.
    list.GetItem(0)->record.use = 0;  // one used entry left: no spread
    list.UpdateStatistics();
    EXPECT_EQ(+m.slots[0].totalDischarge, 10.0);
    EXPECT_EQ(+sd.slots[0].totalDischarge, 0.0);
    EXPECT_EQ(+cov.slots[0].totalDischarge, 0.0);

    list.GetItem(1)->record.use = 0;
    list.UpdateStatistics();
    // With nothing in use the three blocks return to the empty record, compared byte for byte so
    // that no earlier figure is left behind.
    const TransectSummaryRecord zero = EmptyTransectSummary();
    for (const TransectSummaryRecord* block : {&m, &sd, &cov})
        EXPECT_EQ(std::memcmp(block, &zero, sizeof zero), 0);
}

TEST(TransectList, TheStationaryFormLeavesTheGaugeValuesOut) {
    TransectList list(TransectStatisticsForm::kStationary);
    TransectSummaryRecord a = Summary(200, 10.0);
    TransectSummaryRecord b = Summary(100, 12.0);
    a.startGaugeHeight = 2000;
    b.startGaugeHeight = 2002;
    // Both entries have the same time, so a mean that was formed would be 500 and not the 0
    // expected below.
    a.endGaugeTime = b.endGaugeTime = 500;
    a.durationUs = 100000000;
    b.durationUs = 300000000;
    AddSummary(list, a);
    AddSummary(list, b);
    list.UpdateStatistics();
    EXPECT_EQ(+list.Means().slots[0].totalDischarge, 11.0);
    EXPECT_EQ(+list.Means().durationUs, 200000000);
    EXPECT_EQ(+list.StdDevs().durationUs, 100000000);
    for (const TransectSummaryRecord* block : {&list.Means(), &list.StdDevs(), &list.Covs()}) {
        EXPECT_EQ(+block->startGaugeHeight, 0);
        EXPECT_EQ(+block->endGaugeTime, 0);
    }

    FakeLink link;
    EXPECT_EQ(+list.Add(&link)->record.use, 1) << "no selection flags: the entry is used";
    EXPECT_EQ(list.Count(), 3);
}

TEST(TransectList, ExtremeWholeNumbersFromTheInstrumentStayInRange) {
    // The float mean of INT32_MAX rounds up past the 32-bit range; the stored mean is
    // held to it instead of an undefined conversion.
    TransectList list;
    TransectSummaryRecord a = Summary(100, 10.0);
    // As a float, 2147483647 becomes 2147483648, one more than the field can hold.
    a.startGaugeHeight = INT32_MAX;
    a.durationUs = INT64_MAX;
    AddSummary(list, a);
    list.UpdateStatistics();
    EXPECT_EQ(+list.Means().startGaugeHeight, INT32_MAX);
    EXPECT_EQ(+list.Means().durationUs, INT64_MAX);
    EXPECT_EQ(+list.StdDevs().startGaugeHeight, 0);
}

TEST(TransectList, EachEntryContributesItsOwnReferenceSlot) {
    TransectList list;
    TransectSummaryRecord a = Summary(1, 10.0);
    a.slots[kSummarySlotGga].totalDischarge = 20.0;
    AddSummary(list, a);
    AddSummary(list, Summary(2, 30.0));
    // Item 0 now gives its 20 and item 1 its 30, so the mean is 25; with the System slot for both
    // it would be 20. The mean is stored in slot 0 whatever slot the values came from.
    list.GetItem(0)->referenceIndex = kSummarySlotGga;
    list.GetItem(1)->referenceIndex = 9;  // outside the record: the System slot
    list.UpdateStatistics();
    EXPECT_EQ(+list.Means().slots[0].totalDischarge, 25.0);
    EXPECT_EQ(+list.Means().slots[kSummarySlotGga].totalDischarge, 0.0);
}

TEST(TransectList, EntriesAreKeptInStartTimeOrder) {
    TransectList list;
    AddSummary(list, Summary(300, 0));
    // A negative start time sorts before the positive ones.
    AddSummary(list, Summary(-5, 0));
    AddSummary(list, Summary(100, 0));
    AddSummary(list, Summary(100, 0));  // equal times both stay
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(+list.GetItem(0)->record.startTime, -5);
    EXPECT_EQ(+list.GetItem(1)->record.startTime, 100);
    EXPECT_EQ(+list.GetItem(2)->record.startTime, 100);
    EXPECT_EQ(+list.GetItem(3)->record.startTime, 300);
    EXPECT_TRUE(list.HasSummary(300));
    EXPECT_FALSE(list.FindByStartTime(301));
    EXPECT_EQ(list.GetItem(4), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
    // One past the last item: nothing is removed, so the count of 3 below comes from the next call
    // alone.
    list.RemoveAt(4);
    list.RemoveAt(0);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(+list.GetItem(0)->record.startTime, 100);
}

TEST(TransectList, SessionsAddRefreshAndDetach) {
    FakeLink first, second;
    second.startTime = 5000;
    second.path = u"/d/Second.tsdr";
    TransectList list;
    TransectEntry* late = list.Add(&second, false, false, true);
    // This session starts at 1000 and the one before at 5000, so the entry goes in front. Both
    // returned pointers still name their entries afterwards.
    TransectEntry* early = list.Add(&first, false, false, true);
    EXPECT_EQ(list.GetItem(0), early);
    EXPECT_EQ(list.GetItem(1), late);
    // The three adds each differ from the ones above in one flag, and any one of them is enough to
    // leave the entry unused. One session may be in the list more than once.
    EXPECT_EQ(+list.Add(&first, true, false, true)->record.use, 0);
    EXPECT_EQ(+list.Add(&first, false, true, true)->record.use, 0);
    EXPECT_EQ(+list.Add(&first, false, false, false)->record.use, 0);
    EXPECT_EQ(+list.Means().slots[kSummarySlotSystem].totalDischarge, 9.0);  // both used: BT slot

    // Returns the index of the entry it detached: four entries start at 1000, so the one at 5000
    // is at index 4. When no entry has that session, the count is returned.
    EXPECT_EQ(list.DetachSession(&second), 4);  // sorted last
    EXPECT_EQ(late->session, nullptr);
    EXPECT_EQ(list.DetachSession(&second), list.Count());
    second.startTime = 7;  // a detached entry keeps its values
    list.RefreshAll();
    EXPECT_EQ(+late->record.startTime, 5000);
    // The statistics are cleared together with the entries.
    list.RemoveAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(+list.Means().slots[0].totalDischarge, 0.0);
}

TEST(TransectList, SetReferenceExcludesMovingBedTestsWhateverTheirCase) {
    TransectList list;
    // Names that begin with "loop" or "SMBA" in any case lose their use mark. "Loo" is shorter
    // than the prefix and must not match.
    const char* names[] = {"loop_0001", "Transect", "SMBA_0002", "Loo"};
    for (int i = 0; i < 4; ++i) {
        // Start times 0 to 3 keep the list in the order of the names, so index i means the same in
        // both.
        TransectSummaryRecord s = Summary(i, 0);
        std::strncpy(s.name, names[i], sizeof s.name - 1);
        AddSummary(list, s);
    }
    list.SetReference(2, false);  // only the last entry
    EXPECT_EQ(list.GetItem(3)->referenceIndex, 2);
    EXPECT_EQ(list.GetItem(0)->referenceIndex, 0);
    EXPECT_EQ(+list.GetItem(0)->record.use, 1);
    // With true the reference goes to all entries and the use marks are set by name; the call
    // before left the marks alone.
    list.SetReference(1, true);
    const int32_t uses[] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.GetItem(i)->referenceIndex, 1) << names[i];
        EXPECT_EQ(+list.GetItem(i)->record.use, uses[i]) << names[i];
    }
}

}  // namespace
}  // namespace tessaro
