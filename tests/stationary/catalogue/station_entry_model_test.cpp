// The station entry dialog's decisions without its window: modes, depth sums, the checks
// on OK (rows, ice, order, duplicates), location from distance and GPS, the marker's
// screening distance, the extrapolation defaults of a surface change and what OK books
// into the station list; and the profile extrapolation form's method codes.
#include "stationary/catalogue/station_entry_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "stationary/catalogue/station_model.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/processing/station_extrapolation_form.h"

namespace tessaro {
namespace {

// Language indices as the catalog constructor and Localizer::SetLanguage take them. The visible
// difference in these tests is the decimal sign: 25 m reads "25.00" under the first and "25,00"
// under the second.
constexpr int kStationEntryModelEnglishUs = 0;
constexpr int kStationEntryModelGerman = 6;

// ---- pure rules -----------------------------------------------------------------------

TEST(StationEntryRules, ModesOfEachKind) {
    // Expected dialog mode for one kind of entry. A new station takes the count before it plus one
    // (1 gives 2, 3 gives 4), an existing station keeps the number passed in, and the edge kinds
    // expect -1 for no number.
    struct Case {
        int kind;
        bool isNew;
        int before;
        uint32_t title;
        int number;
        uint32_t ok;
        // Shown and enabled are separate rules for the edge choice: the start edge shows it
        // enabled, the end edge shows it locked, and the stations keep it enabled but hidden. The
        // previous station is offered with 3 entries before the new one but not with 1.
        bool edge, edgeEnabled, endEdge, previous;
    } cases[] = {
        {kEntryStartEdge, true, 0, kStrEntryStartEdge, -1, 25001, true, true, false, false},
        {kEntryNewStation, true, 1, kStrEntryStation, 2, kStrEntryMeasure, false, true, true,
         false},
        {kEntryNewStation, true, 3, kStrEntryStation, 4, kStrEntryMeasure, false, true, true, true},
        {kEntryStation, false, 3, kStrEntryStation, 7, 25001, false, true, false, false},
        {kEntryEndEdge, true, 3, kStrEntryEndEdge, -1, 25001, true, false, false, false},
        {kEntryIslandStart, true, 3, kStrEntryIslandStartEdge, -1, 25001, false, true, false,
         false},
        {kEntryIslandEnd, true, 3, kStrEntryIslandEndEdge, -1, 25001, false, true, false, false},
    };
    for (const Case& c : cases) {
        // The 7 is passed on every row, so the rows that expect 2, 4 or -1 also prove that it is
        // ignored for anything but an existing station.
        const StationEntryMode m = StationEntryModeOf(c.kind, c.isNew, c.before, 7);
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " before " << c.before);
        EXPECT_EQ(m.titleId, c.title);
        EXPECT_EQ(m.titleNumber, c.number);
        EXPECT_EQ(m.okId, c.ok);
        EXPECT_EQ(m.showEdge, c.edge);
        EXPECT_EQ(m.enableEdge, c.edgeEnabled);
        EXPECT_EQ(m.showEndEdge, c.endEdge);
        EXPECT_EQ(m.showPrevious, c.previous);
    }
}

// Surface codes in these calls are 0 for open water, 1 for ice and 2 for ice with slush. The
// cover's lower bound is the slush bottom for 2 and the ice bottom for 1, so 2.5 - 1.1 = 1.4 but
// 2.5 - 0.8 = 1.7.
TEST(StationEntryRules, DepthSumsUnderIceAndSlush) {
    // Ice bottom 0.8, slush bottom 1.1, ice with slush.
    EXPECT_NEAR(BelowIceDepth(2.5, 2, 0.8, 1.1), 1.4, 1e-12);
    // The inverse sum: a depth given from the underside of the cover is turned into one from the
    // surface, 1.0 + 1.1 = 2.1.
    EXPECT_NEAR(BelowSurfaceDepth(1.0, 2, 0.8, 1.1), 2.1, 1e-12);
    // Open water gives exactly 0 here, not the full 2.5, while BelowSurfaceDepth hands its depth
    // through unchanged for the same surface.
    EXPECT_EQ(BelowIceDepth(2.5, 0, 0.8, 1.1), 0.0) << "open water";
    EXPECT_NEAR(BelowIceDepth(2.5, 1, 0.8, 1.1), 1.7, 1e-12) << "ice alone ignores the slush";
    // 0.5 - 1.1 would be -0.6; the result is clamped instead of going negative.
    EXPECT_EQ(BelowIceDepth(0.5, 2, 0.8, 1.1), 0.0) << "never below 0";
    EXPECT_NEAR(BelowSurfaceDepth(1.0, 0, 0.8, 1.1), 1.0, 1e-12);
}

TEST(StationEntryRules, IceCheck) {
    // d is the transducer depth, i the ice bottom and s the slush bottom. With slush, s may not be
    // less than i, and d may not be less than s: 0.9 fails against slush at 1.0 although it lies
    // below the ice at 0.5. With ice alone s is not looked at, so s = 0.0 passes, and open water
    // skips the check entirely.
    struct Case {
        int surface;
        double d, i, s;
        uint32_t refusal;
    } cases[] = {
        {2, 1.0, 1.0, 1.0, 0},  // equal ice, slush and transducer depths pass
        {2, 2.0, 1.2, 1.0, kStrEntrySlushAboveIce},
        {2, 0.9, 0.5, 1.0, kStrEntryTransducerAboveCover},
        {1, 0.5, 0.5, 0.0, 0},
        {1, 0.4, 0.5, 0.0, kStrEntryTransducerAboveIce},
        {0, 0.1, 0.5, 0.9, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IceRefusal(c.surface, c.d, c.i, c.s), c.refusal) << c.surface << " " << c.d;
}

TEST(StationEntryRules, RowLimits) {
    // One typed value against the limit of its row. Only the averaging row depends on the kind of
    // entry: 4.9 is refused for stations and an island start but passes for the start and end
    // edges. The other limits refuse negatives and let 0 through; row 10108 accepts -5.
    struct Case {
        int32_t id;
        double value;
        int kind;
        uint32_t refusal;
    } cases[] = {
        {10175, 5.0, kEntryNewStation, 0},
        {10175, 4.9, kEntryNewStation, kStrEntryAveragingShort},
        {10175, 4.9, kEntryStation, kStrEntryAveragingShort},
        {10175, 4.9, kEntryStartEdge, 0},
        {10175, 4.9, kEntryEndEdge, 0},
        {10175, 4.9, kEntryIslandStart, kStrEntryAveragingShort},
        {10060, -0.01, kEntryNewStation, kStrEntryUserDepthNegative},
        {10106, -0.01, kEntryNewStation, kStrEntryTransducerNegative},
        {10117, -0.01, kEntryNewStation, kStrEntryScreeningNegative},
        {10144, -0.01, kEntryNewStation, kStrEntryGaugeNegative},
        {10145, -0.01, kEntryNewStation, kStrEntryAuxGaugeNegative},
        {10108, -5, kEntryNewStation, 0},
        {10060, 0, kEntryNewStation, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowRefusal(c.id, c.value, c.kind), c.refusal) << c.id << " " << c.value;
}

TEST(StationEntryRules, OrderAmongTheEdges) {
    // Each entry is its location followed by two flags, the last of which marks an edge. The two
    // lists differ only in the closing edge at 30, which is what gives a station an upper bound.
    const std::vector<EntryStation> open = {{0, true, true}, {10, true, false}, {20, true, false}};
    const std::vector<EntryStation> closed = {
        {0, true, true}, {10, true, false}, {20, true, false}, {30, true, true}};
    // After the list come the ascending flag, the typed location and two flags: true, true is the
    // start edge, false, true the end edge and false, false a station. A start edge is measured
    // against the first station at 10, not against the old edge at 0, so 5 passes and 11 does not.
    EXPECT_EQ(OrderRefusal(open, true, 5, true, true), 0u);
    EXPECT_EQ(OrderRefusal(open, true, 11, true, true), kStrEntryStartAboveFirst);
    // Descending turns the comparison round: the start edge now has to lie above the first
    // station, and 5 is below 10.
    EXPECT_EQ(OrderRefusal(open, false, 5, true, true), kStrEntryStartBelowFirst);
    EXPECT_EQ(OrderRefusal(open, true, 5, false, true), kStrEntryEndBelowLast)
        << "compared with the entry before the last";
    // 15 tells the two candidates apart: in a descending section it would be in order after the
    // last entry at 20, and it is refused only because the comparison uses the one before it, at
    // 10.
    EXPECT_EQ(OrderRefusal(open, false, 15, false, true), kStrEntryEndAboveLast);
    EXPECT_EQ(OrderRefusal(open, true, -1, false, false), kStrEntryBelowStart);
    EXPECT_EQ(OrderRefusal(open, false, 1, false, false), kStrEntryAboveStart);
    // 35 lies beyond every entry and still passes, because the last entry is a plain station. The
    // same 35 is refused for the closed list, where an edge stands at 30.
    EXPECT_EQ(OrderRefusal(open, true, 35, false, false), 0u) << "no end edge yet";
    EXPECT_EQ(OrderRefusal(closed, true, 35, false, false), kStrEntryAboveEnd);
    const std::vector<EntryStation> descending = {
        {30, true, true}, {20, true, false}, {10, true, false}, {0, true, true}};
    EXPECT_EQ(OrderRefusal(descending, false, -5, false, false), kStrEntryBelowEnd);
    // -5 lies below the start at 0 and would be refused in a longer list; with so few entries no
    // order is enforced.
    EXPECT_EQ(OrderRefusal({{0, true, true}, {10, true, false}}, true, -5, false, false), 0u)
        << "two entries are not checked";
}

TEST(StationEntryRules, DuplicateWindowIncludesItsBounds) {
    // The list and its displayed texts run in parallel by index, and the result is the index of
    // the entry hit, or -1. The window is 0.05 to either side, bounds included. 25.05 - 25 is not
    // exactly 0.05 in binary floating point, so a change to a bare comparison of the difference
    // can lose the bound.
    const std::vector<EntryStation> list = {{0, true, true}, {25, true, false}};
    const std::vector<std::u16string> texts = {u"0.00", u"25.00"};
    EXPECT_EQ(FindDuplicateLocation(list, texts, 25.05, u"25.05"), 1);
    EXPECT_EQ(FindDuplicateLocation(list, texts, 24.95, u"24.95"), 1);
    EXPECT_EQ(FindDuplicateLocation(list, texts, 25.06, u"25.06"), -1);
    EXPECT_EQ(FindDuplicateLocation(list, texts, 0.04, u"0.04"), 0);
}

// Arguments are the previous location, the distance, the ascending flag and the GPS reverse flag.
// The distance is added when exactly one of "ascending" and "reversed" holds, and subtracted
// otherwise.
TEST(StationEntryRules, LocationFromDistance) {
    EXPECT_EQ(LocationFromDistance(25, 10, true, false), 35);
    EXPECT_EQ(LocationFromDistance(25, 10, false, false), 15);
    EXPECT_EQ(LocationFromDistance(25, 10, true, true), 15) << "GPS reverse swaps";
    EXPECT_EQ(LocationFromDistance(25, 10, false, true), 35);
    EXPECT_EQ(DistanceBetween(35, 25), 10);
    // The signs are dropped before subtracting: 35 - 25 = 10, where the signed difference would be
    // 60.
    EXPECT_EQ(DistanceBetween(-35, 25), 10) << "magnitudes";
}

// Points are latitude then longitude in degrees, and bearings run clockwise from north. Two
// bearings count as reversed by the angle between them taken around the circle: 359 and 2 are 3
// degrees apart, not 357.
TEST(StationEntryRules, GpsBearingsAndDistance) {
    EXPECT_EQ(RhumbBearing(45, 7, 45.001, 7), 0);
    EXPECT_EQ(RhumbBearing(45, 7, 45, 7.001), 90);
    EXPECT_EQ(RhumbBearing(45, 7, 44.999, 7), 180);
    EXPECT_EQ(RhumbBearing(45, 7, 45, 6.999), 270);
    EXPECT_FALSE(GpsPathReversed(90, 93));
    EXPECT_TRUE(GpsPathReversed(90, 270));
    EXPECT_FALSE(GpsPathReversed(359, 2)) << "around north";
    EXPECT_NEAR(GpsDistance(45, 7, 45.001, 7, false), 111.1, 0.3);
    // The last flag switches the result from metres to feet, about 364.5 here, which is why the
    // tolerance is wider.
    EXPECT_NEAR(GpsDistance(45, 7, 45.001, 7, true), 111.1 * 3.28084, 1.0);
}

TEST(StationEntryRules, MarkerScreeningDistance) {
    // The stored distance is in ten-thousandths of a metre and the marker value in metres, so 0.15
    // becomes 1500 before it is added to 2000.
    EXPECT_EQ(MarkedScreeningDistance(2000, 0.15), 3500) << "0.2 m + 0.15 m = 0.35 m";
    // The marker needs both its flag and the matching system type, and the type is compared
    // without regard to case.
    EXPECT_TRUE(MarkerApplies(true, "tq-k4"));
    EXPECT_FALSE(MarkerApplies(true, "TQ-K5"));
    EXPECT_FALSE(MarkerApplies(false, "TQ-K4"));
}

TEST(StationEntryRules, SurfaceChangeDefaultsOfANewStation) {
    StationSetup w{};
    w.Reset();
    w.nPercentageTop = 0;
    w.nPercentageBot = 0;
    // The last two arguments are the surface at opening and the surface now chosen. Going from
    // open water to ice sets both cell codes to 2 and lifts percentages of 0 to 20.
    ApplySurfaceDefaults(w, 0, 1);
    EXPECT_EQ(w.nFitTypeTop, 1);
    EXPECT_EQ(w.nEntireProfileTop, 2);
    EXPECT_EQ(w.nEntireProfileBot, 2);
    EXPECT_EQ(w.nPercentageTop, 20);
    EXPECT_EQ(w.nPercentageBot, 20);
    // Back to the surface of the opening: the ice defaults stay.
    ApplySurfaceDefaults(w, 0, 0);
    EXPECT_EQ(w.nEntireProfileTop, 2);
    StationSetup ice{};
    ice.nEntireProfileTop = 2;
    // The opposite change, from an ice opening to open water, puts the cell codes back to 0. It
    // takes a real difference between the two surfaces: the call with 0 and 0 above changed
    // nothing.
    ApplySurfaceDefaults(ice, 2, 0);
    EXPECT_EQ(ice.nFitTypeTop, 1);
    EXPECT_EQ(ice.nEntireProfileTop, 0);
    EXPECT_EQ(ice.nEntireProfileBot, 0);
}

// ---- the profile extrapolation form ---------------------------------------------------

StationSetup Fits(uint8_t topFit, uint8_t topCells, uint8_t botFit, uint8_t botCells) {
    // Reset comes first so that it cannot overwrite the four codes set after it.
    StationSetup s{};
    s.Reset();
    s.nFitTypeTop = topFit;
    s.nEntireProfileTop = topCells;
    s.nFitTypeBot = botFit;
    s.nEntireProfileBot = botCells;
    return s;
}

// The stored pair (1, 2), fit type and cells, is what identifies No Slip under ice. The third top
// method is shared: under ice it means No Slip, in open water the 3-pt Slope, so a method code has
// no meaning without the open water flag passed beside it.
TEST(StationExtrapolationFormTest, NoSlipUnderIceRoundTrips) {
    StationSetup s = Fits(1, 2, 1, 2);
    const StationExtrapolationForm f = LoadStationExtrapolation(s, false);
    EXPECT_EQ(f.topMethod, kStationTopThird) << "No Slip";
    EXPECT_EQ(f.bottomMethod, kStationBottomNoSlip);
    const StationExtrapolationView v = ViewOf(f, false);
    EXPECT_TRUE(v.topPercentShown);
    EXPECT_TRUE(v.bottomPercentShown);
    EXPECT_TRUE(v.topExponent);
    StationSetup saved = s;
    // Saving an unedited form must leave the stored codes as they were.
    SaveStationExtrapolation(f, false, saved);
    EXPECT_EQ(saved.nFitTypeTop, 1);
    EXPECT_EQ(saved.nEntireProfileTop, 2);
    EXPECT_EQ(saved.nFitTypeBot, 1);
    EXPECT_EQ(saved.nEntireProfileBot, 2);
}

TEST(StationExtrapolationFormTest, OpenWaterForcesPowerFitOverTheEntireProfile) {
    // The top holds the ice pair (1, 2), which has no counterpart in open water. Loading maps it
    // to the power fit, and saving then replaces the 2 with 0, so opening and confirming the form
    // is enough to change the record.
    StationSetup s = Fits(1, 2, 1, 0);
    const StationExtrapolationForm f = LoadStationExtrapolation(s, true);
    EXPECT_EQ(f.topMethod, kStationTopPowerFit);
    const StationExtrapolationView v = ViewOf(f, true);
    EXPECT_EQ(v.topCells, 0) << "Entire Profile";
    EXPECT_TRUE(v.topNotAvailable);
    EXPECT_FALSE(v.topPercentShown);
    SaveStationExtrapolation(f, true, s);
    EXPECT_EQ(s.nFitTypeTop, 1);
    EXPECT_EQ(s.nEntireProfileTop, 0);
}

// A stored 0 is treated as unset. The substitution happens on loading, so 20 is written back even
// if the user touches nothing.
TEST(StationExtrapolationFormTest, ZeroPercentShowsAndSavesAsTwenty) {
    StationSetup s = Fits(1, 2, 1, 2);
    s.nPercentageTop = 0;
    s.nPercentageBot = 0;
    const StationExtrapolationForm f = LoadStationExtrapolation(s, false);
    EXPECT_EQ(f.topPercentage, 20);
    EXPECT_EQ(f.bottomPercentage, 20);
    SaveStationExtrapolation(f, false, s);
    EXPECT_EQ(s.nPercentageTop, 20);
    EXPECT_EQ(s.nPercentageBot, 20);
}

TEST(StationExtrapolationFormTest, MethodsForceTheCellsToUse) {
    // The chosen method dictates the cell setting: 1 shows the cell count, 0 marks it not
    // available. The third method is the one that varies with the surface, with 0 and no exponent
    // in open water, and 1 with an exponent under ice. This view value is not the stored code,
    // which is 2 for No Slip.
    struct Case {
        bool openWater;
        int top;
        int cells;
        bool exponent;
    } cases[] = {
        {true, kStationTopConstant, 1, false}, {true, kStationTopPowerFit, 0, true},
        {true, kStationTopThird, 0, false},    {false, kStationTopConstant, 1, false},
        {false, kStationTopPowerFit, 0, true}, {false, kStationTopThird, 1, true},
    };
    for (const Case& c : cases) {
        // Only the method is set on a default form, so the cells in the view must come from the
        // method and not from a loaded record.
        StationExtrapolationForm f;
        f.topMethod = c.top;
        const StationExtrapolationView v = ViewOf(f, c.openWater);
        EXPECT_EQ(v.topCells, c.cells) << c.openWater << " " << c.top;
        EXPECT_EQ(v.topCellCount, c.cells == 1);
        EXPECT_EQ(v.topNotAvailable, c.cells == 0);
        EXPECT_EQ(v.topExponent, c.exponent);
    }
    StationExtrapolationForm constant;
    constant.topMethod = kStationTopConstant;
    StationSetup s{};
    SaveStationExtrapolation(constant, true, s);
    EXPECT_EQ(s.nFitTypeTop, 0);
    EXPECT_EQ(s.nEntireProfileTop, 1) << "Constant (0, 1)";
    StationExtrapolationForm third;
    third.topMethod = kStationTopThird;
    // Saved over the Constant pair (0, 1) in the same setup, so both codes have to be written for
    // (2, 0) to come out.
    SaveStationExtrapolation(third, true, s);
    EXPECT_EQ(s.nFitTypeTop, 2);
    EXPECT_EQ(s.nEntireProfileTop, 0) << "3-pt Slope (2, 0)";
}

// ---- the model over a section ---------------------------------------------------------

struct Prompts : StationEntryPrompts {
    // Text ids are recorded instead of shown, which lets a test check both which prompt came up
    // and that none did.
    void Tell(uint32_t text, uint32_t) override { told.push_back(text); }
    bool Ask(uint32_t text, uint32_t) override {
        asked.push_back(text);
        return answer;
    }
    std::vector<uint32_t> told, asked;
    // One answer serves every question until changed; a test that needs No sets it before calling
    // Accept.
    bool answer = true;
};

// Holds one section, one record and the dialog model over them. A test fills the section, calls
// Open, takes a form and passes it to Accept, then reads the outcome from record, context and the
// station list. Accept books into the record but does not add it to the list.
class StationEntryModelTest : public ::testing::Test {
protected:
    // The string module is set outside the fixture's own members, so the destructor has to clear
    // it again for the tests that follow.
    StationEntryModelTest() { SetProgramStringModule(&StationaryStringModule()); }
    ~StationEntryModelTest() override {
        localizer.SetLanguage(kStationEntryModelEnglishUs);
        SetProgramStringModule(nullptr);
    }

    // Locations are stored in ten-thousandths of a metre: 25 becomes 250000, and the depth of 5000
    // is 0.5 m. The cast truncates, which costs nothing for the whole metres used here.
    StationRecord Station(double metres, bool edge = false) {
        StationRecord r;
        r.data.stationSetup.midLocationInTNTHMM = int32_t(metres * 10000.0);
        r.data.stationSetup.sensorDepthInTNTHMM = 5000;
        r.data.stationSetup.stationAvgTime = 40;
        r.data.stationSetup.isEdge = edge ? 1 : 0;
        r.data.process = 2;
        return r;
    }
    // Start edge at 0, a station at 25.
    void Section() {
        model.stations.Add(Station(0, true));
        model.stations.Add(Station(25));
    }
    // With an index, the dialog works on a copy of the list entry, so the list keeps the old
    // values while record is edited. With -1, record is used as it stands, including whatever an
    // earlier Accept left in it; reset it first where that matters.
    StationEntryModel& Open(int index, int kind) {
        if (index >= 0) record = *model.stations.At(index);
        entry = std::make_unique<StationEntryModel>(catalog, model, record, index, kind, context);
        entry->Open();
        return *entry;
    }
    // Needs an opened entry. The location is text as typed, so it goes through the same number
    // reading as real input, and the other rows keep their initial values.
    StationEntryForm FormAt(const std::u16string& location) {
        StationEntryForm f = entry->InitialForm();
        f.texts[kRowLocation] = location;
        return f;
    }

    // Declaration order matters here: the catalog is built on the localizer and the station model
    // on the catalog's setup entries, so neither may move above what it uses.
    Localizer localizer;
    StationParameterCatalog catalog{localizer, kStationEntryModelEnglishUs};
    StationModel model{catalog.SetupEntries(), &localizer};
    StationRecord record;
    StationEntryContext context;
    std::unique_ptr<StationEntryModel> entry;
    Prompts prompts;
};

TEST_F(StationEntryModelTest, TheRowsShowTheStationInTheLocalForm) {
    Section();
    StationEntryModel& m = Open(1, kEntryStation);
    EXPECT_EQ(m.RowText(kRowLocation), u"25.00");
    EXPECT_EQ(m.RowText(kRowTransducerDepth), u"0.500");
    // The model is not reopened: row texts are formatted when asked for, so a language change
    // shows at once.
    localizer.SetLanguage(kStationEntryModelGerman);
    EXPECT_EQ(m.RowText(kRowLocation), u"25,00");
    EXPECT_NEAR(BelowIceDepth(m.ReadNumber(u"2,5"), 2, m.ReadNumber(u"0,8"), m.ReadNumber(u"1,1")),
                1.4, 1e-12)
        << "the depth sums read a decimal comma";
}

TEST_F(StationEntryModelTest, AveragingTimeOfANewStationAndOfAStartEdge) {
    Section();
    Open(-1, kEntryNewStation);
    StationEntryForm f = FormAt(u"35");
    f.texts[kRowAveragingTime] = u"4.9";
    EXPECT_FALSE(entry->Accept(f, prompts));
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_EQ(prompts.told[0], kStrEntryAveragingShort);
    // The refused dialog stays usable. The same entry accepts the corrected text, and 5 itself is
    // within the limit.
    f.texts[kRowAveragingTime] = u"5";
    EXPECT_TRUE(entry->Accept(f, prompts));
    EXPECT_EQ(record.data.stationSetup.stationAvgTime, 5);

    // Empties the section and the record so that the start edge opens on a fresh section, without
    // the values accepted above.
    model.stations.Clear();
    record = StationRecord();
    Open(-1, kEntryStartEdge);
    StationEntryForm edge = FormAt(u"0");
    edge.texts[kRowAveragingTime] = u"4.9";
    prompts.told.clear();
    EXPECT_TRUE(entry->Accept(edge, prompts));
    EXPECT_TRUE(prompts.told.empty());
}

TEST_F(StationEntryModelTest, DuplicateLocations) {
    Section();
    // Within 0.05 of the start edge: always refused.
    Open(-1, kEntryNewStation);
    // Exactly 0.05 from the edge at 0, so the bound counts. An edge cannot be replaced, hence a
    // plain refusal and no question.
    EXPECT_FALSE(entry->Accept(FormAt(u"0.05"), prompts));
    EXPECT_EQ(prompts.told.back(), kStrEntryDuplicateRefused);
    EXPECT_TRUE(prompts.asked.empty());
    // Within 0.05 of another station: asked; No refuses.
    prompts.answer = false;
    EXPECT_FALSE(entry->Accept(FormAt(u"25.04"), prompts));
    EXPECT_EQ(prompts.asked.back(), kStrEntryDuplicateReplace);
    EXPECT_EQ(model.stations.Count(), 2);
    // With "Use Gps": accepted without asking.
    prompts.asked.clear();
    StationEntryForm gps = FormAt(u"25.04");
    gps.useGps = true;
    EXPECT_TRUE(entry->Accept(gps, prompts));
    EXPECT_TRUE(prompts.asked.empty());
    // The near station was not removed either: "Use Gps" skips the replacement along with the
    // question.
    EXPECT_EQ(model.stations.Count(), 2);
}

// The live preview runs under the dialog: its first sample may become the list's last
// entry after the dialog opened. That entry is no station to compare with, takes no
// number and leaves the list with the confirmation, which also ends the preview.
TEST_F(StationEntryModelTest, APreviewEntryAddedUnderTheOpenDialogIsNoStation) {
    int previewEnded = 0;
    context.previewRunning = true;
    context.endPreview = [&] { ++previewEnded; };
    const auto previewTick = [&] {
        // The sample sits exactly on the location typed next, so it would be reported as a
        // duplicate if it were compared.
        StationRecord preview;  // at 0 m, of no station measurement
        preview.data.stationSetup.active = 0;
        model.stations.Add(preview);
    };
    Open(-1, kEntryStartEdge);
    previewTick();
    EXPECT_TRUE(entry->Accept(FormAt(u"0"), prompts)) << "a start edge at 0 m";
    EXPECT_TRUE(prompts.told.empty());
    // The preview has left the list and the accepted edge has not been added; the test does that
    // itself further down.
    EXPECT_EQ(model.stations.Count(), 0);
    EXPECT_EQ(record.data.stationSetup.stationNumber, 1);
    EXPECT_EQ(previewEnded, 1);

    // The edge at 0 m, then stations at 1 and 2 m and the preview under the third's
    // dialog: 3 m is in order, numbered 4.
    StationRecord edge = record;
    edge.data.stationSetup.isStationMeasurement = 1;
    model.stations.Add(edge);
    for (double m : {1.0, 2.0}) {
        StationRecord station = Station(m);
        station.data.stationSetup.isStationMeasurement = 1;
        model.stations.Add(station);
    }
    model.ascending = 1;
    record = StationRecord();
    context.previewRunning = true;
    Open(-1, kEntryNewStation);
    // Counted as an entry, this sample would make the new station number 5 and leave 4 entries
    // behind.
    previewTick();
    EXPECT_TRUE(entry->Accept(FormAt(u"3"), prompts));
    // front() on an empty vector would be undefined, but the message is evaluated only when the
    // assertion fails, and then there is an element.
    EXPECT_TRUE(prompts.told.empty()) << prompts.told.front();
    EXPECT_EQ(model.stations.Count(), 3);
    EXPECT_EQ(record.data.stationSetup.stationNumber, 4);
    EXPECT_EQ(previewEnded, 2);
}

TEST_F(StationEntryModelTest, ReplacingADuplicateKeepsItsNumber) {
    Section();
    model.stations.Add(Station(50));
    Open(-1, kEntryNewStation);
    // 25.03 is within 0.05 of the station at 25, and the default answer is Yes. The new record
    // takes over that place, id 1 and number 2, where a station added at the end would have been
    // number 4.
    EXPECT_TRUE(entry->Accept(FormAt(u"25.03"), prompts));
    EXPECT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(model.stations.Count(), 2) << "the duplicate left the list";
    EXPECT_EQ(context.removedDuplicates, 1);
    EXPECT_EQ(record.data.stationSetup.stationNumber, 2);
    EXPECT_EQ(record.data.stationSetup.midLocationInTNTHMM, 250300);
    EXPECT_EQ(record.data.stationSetup.stationId, 1);
}

TEST_F(StationEntryModelTest, AnExistingStationMovedByLessThanTheWindowFindsItself) {
    Section();
    model.stations.Add(Station(50));
    Open(1, kEntryStation);
    // The list still holds the old entry at 25, and the check does not skip the one being edited.
    // A move of 0.03 therefore hits it and is refused outright, with no offer to replace; 30 is
    // clear of both 25 and 50.
    EXPECT_FALSE(entry->Accept(FormAt(u"25.03"), prompts));
    EXPECT_EQ(prompts.told.back(), kStrEntryDuplicateRefused);
    EXPECT_TRUE(entry->Accept(FormAt(u"30"), prompts));
    EXPECT_EQ(record.data.stationSetup.midLocationInTNTHMM, 300000);
}

TEST_F(StationEntryModelTest, DistanceGivesTheLocationInTheSectionsDirection) {
    Section();
    Open(-1, kEntryNewStation);
    double location = 0;
    ASSERT_TRUE(entry->LocationForDistance(10, false, location));
    EXPECT_DOUBLE_EQ(location, 35);
    // The direction is read on each call, so the open dialog follows the change: 25 - 10 = 15.
    model.ascending = 0;
    ASSERT_TRUE(entry->LocationForDistance(10, false, location));
    EXPECT_DOUBLE_EQ(location, 15);
    entry->SetSync(false);
    EXPECT_FALSE(entry->LocationForDistance(10, false, location)) << "not while out of sync";
    // An existing station follows the distance only with "Use Gps".
    Open(1, kEntryStation);
    EXPECT_FALSE(entry->LocationForDistance(10, false, location));
}

TEST_F(StationEntryModelTest, GpsDistanceAndReverseFromThePositions) {
    Section();
    // The start edge's projection line runs north; the previous station (entry 1) at
    // 45.0 N and the live preview 0.0002 degrees south of it.
    StationRecord& start = *model.stations.At(0);
    SampleGpsBlock g{};
    g.latitudeStart = 45.0;
    g.longitudeStart = 7.0;
    g.latitudeEnd = 45.01;
    g.longitudeEnd = 7.0;
    StoreBlock(g, start.data.gps);
    StationRecord& previous = *model.stations.At(1);
    // Only the end positions are filled for the previous station and the preview, as the distance
    // runs from one end to the other: 0.0002 degrees of latitude is about 22.2 m.
    SampleGpsBlock p{};
    p.latitudeEnd = 45.0;
    p.longitudeEnd = 7.0;
    StoreBlock(p, previous.data.gps);
    StationRecord preview = Station(30);
    preview.data.stationSetup.active = 0;
    SampleGpsBlock q{};
    q.latitudeEnd = 44.9998;
    q.longitudeEnd = 7.0;
    StoreBlock(q, preview.data.gps);
    model.stations.Add(preview);
    context.livePreview = true;
    Open(-1, kEntryNewStation);
    StationEntryForm f = entry->InitialForm();
    f.useGps = true;
    EXPECT_NEAR(entry->DistanceFor(f), 22.2, 0.2);
    // The line's bearing is 0 and the boat's 180, which makes the path reversed and turns 25 + 10
    // into 25 - 10 below.
    EXPECT_TRUE(entry->GpsReverse()) << "the boat moved south, against the line";
    double location = 0;
    ASSERT_TRUE(entry->LocationForDistance(10, true, location));
    EXPECT_DOUBLE_EQ(location, 15) << "ascending, but reversed";
}

TEST_F(StationEntryModelTest, ANewStartEdgeTakesTheDefaultsAndTheMarker) {
    // The defaults must be in place before Open, which copies them into the new record. The marker
    // then adds its 0.15 m to the 0.2 m transducer depth.
    catalog.averagingTime = 60;
    catalog.transducerDepth = 2000;
    context.markerFound = true;
    context.markerValue = 0.15;
    context.systemType = "TQ-K4";
    Open(-1, kEntryStartEdge);
    EXPECT_EQ(record.data.stationSetup.stationAvgTime, 60);
    EXPECT_EQ(record.data.stationSetup.sensorDepthInTNTHMM, 2000u);
    EXPECT_EQ(record.data.stationSetup.screeningDistanceInTNTHMM, 3500) << "0.35 m";
    EXPECT_TRUE(entry->Accept(entry->InitialForm(), prompts));
    EXPECT_EQ(record.data.stationSetup.isEdge, 1);
    EXPECT_EQ(record.data.step, kEntryStartEdge);
}

TEST_F(StationEntryModelTest, TheIceCheckRunsOnOkAndEqualDepthsPass) {
    Section();
    Open(-1, kEntryNewStation);
    StationEntryForm f = FormAt(u"35");
    f.surface = 2;
    f.texts[kRowTransducerDepth] = u"1.000";
    f.texts[kRowIceBottom] = u"1.000";
    f.texts[kRowSlushBottom] = u"1.000";
    EXPECT_TRUE(entry->Accept(f, prompts)) << "equal depths pass";
    EXPECT_EQ(record.data.stationSetup.surfaceType, 2u);
    EXPECT_EQ(record.data.stationSetup.slushDepthInTNTHMM, 10000u);
    // The station accepted above was not added to the list, so this dialog opens over the same two
    // entries.
    Open(-1, kEntryNewStation);
    f = FormAt(u"45");
    f.surface = 1;
    f.texts[kRowTransducerDepth] = u"0.4";
    f.texts[kRowIceBottom] = u"0.5";
    EXPECT_FALSE(entry->Accept(f, prompts));
    EXPECT_EQ(prompts.told.back(), kStrEntryTransducerAboveIce);
}

TEST_F(StationEntryModelTest, EndEdgeAndIslandQuestions) {
    Section();
    Open(-1, kEntryEndEdge);
    prompts.answer = false;
    EXPECT_FALSE(entry->Accept(FormAt(u"40"), prompts));
    EXPECT_EQ(prompts.asked.back(), kStrEntryConfirmEndEdge);
    Open(-1, kEntryNewStation);
    entry->SetIsland(true);
    // Answering No to the island question also brings up the hint to deselect the island, and the
    // dialog stays open for the second try below.
    EXPECT_FALSE(entry->Accept(FormAt(u"40"), prompts));
    EXPECT_EQ(prompts.asked.back(), kStrEntryConfirmIsland);
    EXPECT_EQ(prompts.told.back(), kStrEntryDeselectIsland);
    prompts.answer = true;
    EXPECT_TRUE(entry->Accept(FormAt(u"40"), prompts));
    EXPECT_TRUE(context.islandStarted);
    EXPECT_EQ(record.data.stationSetup.isIslandEdge, 1);
    // The dialog was opened for a new station, but the confirmed island turns the booked step into
    // an island start.
    EXPECT_EQ(record.data.step, kEntryIslandStart);
}

TEST_F(StationEntryModelTest, ApplyToAllWhileNotConnected) {
    Section();
    Open(1, kEntryStation);
    StationEntryForm f = entry->InitialForm();
    f.texts[kRowTransducerDepth] = u"0.8";
    // The flag at index 1 carries the edited transducer depth to the other entries: the start edge
    // goes from 5000 to 8000 although the dialog was opened on the station.
    f.applyAll[1] = true;
    EXPECT_TRUE(entry->Accept(f, prompts));
    EXPECT_TRUE(entry->Reprocess());
    EXPECT_EQ(model.stations.At(0)->data.stationSetup.sensorDepthInTNTHMM, 8000u);
    EXPECT_EQ(record.data.stationSetup.sensorDepthInTNTHMM, 8000u);
}

TEST_F(StationEntryModelTest, ExtrapolationEditsReachTheRecordOnOk) {
    Section();
    Open(1, kEntryStation);
    // Extrapolation edits go into the working setup, not the form, and have to be announced
    // through ExtrapolationEdited. Reprocess is already true before OK, while the record receives
    // the codes from Accept.
    entry->Working().nFitTypeTop = 0;
    entry->Working().nEntireProfileTop = 1;
    entry->ExtrapolationEdited(false);
    EXPECT_TRUE(entry->Reprocess());
    EXPECT_TRUE(entry->Accept(entry->InitialForm(), prompts));
    EXPECT_EQ(record.data.stationSetup.nFitTypeTop, 0);
    EXPECT_EQ(record.data.stationSetup.nEntireProfileTop, 1);
}

}  // namespace
}  // namespace tessaro
