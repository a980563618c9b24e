// The station template editor's model and the location dialog's checks, in metric and
// English units, on small planned sections.
#include "stationary/catalogue/station_template_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/processing/station_blocks.h"

namespace tessaro {
namespace {

constexpr int kStationTemplateModelEnglishUs = 0;  // the language number of US English

struct StationTemplateModelStationaryStrings {
    // The string module is set for the whole program, not for one Localizer, so it has to be in
    // place before texts are loaded and is cleared again when the object goes.
    StationTemplateModelStationaryStrings() { SetProgramStringModule(&StationaryStringModule()); }
    ~StationTemplateModelStationaryStrings() { SetProgramStringModule(nullptr); }
};

// Raw lengths are tenths of a millimetre: 10 m is stored as 100000, and the fixed sensor depth of
// 5000 reads as 0.500 m. Zeroing the data first gives the fields not set here a known value.
StationRecord Planned(double metres, bool edge = false) {
    StationRecord r;
    std::memset(static_cast<void*>(&r.data), 0, sizeof r.data);
    r.data.stationSetup.midLocationInTNTHMM = int32_t(metres * 10000.0);
    r.data.stationSetup.sensorDepthInTNTHMM = 5000;
    r.data.stationSetup.isEdge = edge ? 1 : 0;
    return r;
}

// Only the first station is marked as an edge; a test that needs a marked end edge sets it itself.
// The list must not be empty, because front() is used unchecked.
std::vector<StationRecord> Section(std::initializer_list<double> metres) {
    std::vector<StationRecord> out;
    for (double m : metres) out.push_back(Planned(m));
    out.front().data.stationSetup.isEdge = 1;
    return out;
}

int32_t Location(const StationRecord& r) { return r.data.stationSetup.midLocationInTNTHMM; }

class TemplateModelTest : public ::testing::Test {
protected:
    // The model opened on the stations, at the station index given (the last by default).
    StationTemplateModel& Open(std::vector<StationRecord> list, int at = -1) {
        // The list is replaced before the new model is built on it. A second call in the same test
        // destroys the earlier model, so a reference returned before must no longer be used.
        stations = std::move(list);
        model = std::make_unique<StationTemplateModel>(catalog, stations);
        model->Open();
        // Opening lands on the last station, so the wanted one is reached by stepping back: with
        // three stations and index 1, Current goes from 2 to 1. Previous returns a refusal that
        // tests true when the move is denied.
        while (at >= 0 && model->Current() > at) {
            EXPECT_FALSE(model->Previous()) << "moving to station " << at;
        }
        return *model;
    }
    void Type(TemplateField field, const std::u16string& text) {
        // What the window does: the recomputed field is written back and raises its
        // own change.
        const int other = model->TextChanged(field, text);
        // TextChanged returns the number of the field it recomputed, or a negative value when
        // there is none to write back.
        if (other >= 0) model->TextChanged(TemplateField(other), model->Text(TemplateField(other)));
    }

    // The order of these members matters: the strings come first and the model last, so the model
    // is destroyed before the list, catalog and localizer it was built on.
    StationTemplateModelStationaryStrings strings;
    Localizer localizer;
    StationParameterCatalog catalog{localizer, kStationTemplateModelEnglishUs};
    std::vector<StationRecord> stations;
    std::unique_ptr<StationTemplateModel> model;
};

}  // namespace

TEST_F(TemplateModelTest, ANewTemplateShowsTheStartEdgeAndWantsAnEndEdgeBeforeSaving) {
    StationTemplateModel& m = Open({Planned(0)});
    const TemplateView v = m.View();
    EXPECT_EQ(v.caption, u"Start Edge");
    EXPECT_TRUE(v.showAdd && v.showBank && v.enableBank && v.showEdgeLabel);
    EXPECT_FALSE(v.showPrevious || v.showDelete || v.showInsert || v.showEndEdge || v.showNext);
    EXPECT_FALSE(v.enableConditions);
    // The record was planned with isEdge 0, so it is the model that marked the only station as the
    // start edge, directly in the caller's list.
    EXPECT_EQ(stations[0].data.stationSetup.isEdge, 1);
    const TemplateRefusal r = m.SaveClose();
    EXPECT_EQ(r.textId, kStrEnterEndEdge);
    EXPECT_EQ(r.captionId, 26261u);
    EXPECT_FALSE(m.Delete()) << "the start edge stays";
}

TEST_F(TemplateModelTest, AddProposesTheNextSpacingAndEndEdgeMarksIt) {
    StationTemplateModel& m = Open(Section({0, 10, 20}));
    ASSERT_FALSE(m.Add(false));
    // The last gap is repeated: 20 + (20 - 10) = 30 m, stored as 300000.
    EXPECT_EQ(Location(stations.back()), 300000);
    EXPECT_EQ(stations.back().data.stationSetup.isEdge, 0);
    EXPECT_EQ(m.Text(TemplateField::kLocation), u"30.00");
    EXPECT_EQ(m.Text(TemplateField::kTransducerDepth), u"0.500") << "taken from the station before";

    StationTemplateModel& e = Open(Section({0, 10, 20}));
    ASSERT_FALSE(e.Add(true));
    EXPECT_EQ(Location(stations.back()), 300000);
    EXPECT_EQ(stations.back().data.stationSetup.isEdge, 1);
    const TemplateView v = e.View();
    EXPECT_EQ(v.caption, u"End Edge");
    EXPECT_FALSE(v.showAdd || v.showInsert || v.showEndEdge || v.enableBank || v.enableConditions);
    EXPECT_TRUE(v.showBank);
    // The list now has its end edge, so the save that is refused for a template without one goes
    // through.
    EXPECT_FALSE(e.SaveClose());

    // On a one-station list the second station lands on twice the start: 0 again, which
    // the duplicate check refuses until it is moved.
    StationTemplateModel& one = Open({Planned(0)});
    ASSERT_FALSE(one.Add(false));
    EXPECT_EQ(Location(stations.back()), 0);
    // Moving away checks the current station first, so the duplicate is found on leaving it and
    // not when it is added. A location of 0.06 lies just outside the 0.05 that still counts as the
    // same place.
    EXPECT_EQ(one.Previous().textId, kStrStationAtLocation);
    one.TextChanged(TemplateField::kLocation, u"0.06");
    EXPECT_FALSE(one.Previous());
}

TEST_F(TemplateModelTest, LocationChecksRefuseDuplicatesAndStationsOutOfOrder) {
    struct Case {
        const char* legend;
        std::vector<double> section;
        int at;  // the station typed into
        std::u16string typed;
        uint32_t refusal;  // 0: accepted
    };
    // The direction of the section decides which message applies: the same overshoot is "below" in
    // one direction and "above" in the other. A middle station is held between the first and last
    // stations, while the last is compared with the one before it, so 5 is refused after 10. With
    // only two stations there is no order to break, and 60 is accepted beside 50.
    const Case cases[] = {
        {"0.04 next to 10.00 is one location", {0, 10, 20}, 2, u"10.04", kStrStationAtLocation},
        {"0.05 away is still one", {0, 10, 20}, 2, u"10.05", kStrStationAtLocation},
        {"0.06 away is another", {0, 10, 20, 30}, 2, u"10.06", 0},
        {"the same text in other case", {0, 10, 20}, 2, u"10.00", kStrStationAtLocation},
        {"descending: beyond the start edge", {50, 40, 30, 20}, 1, u"60", kStrBelowStartEdge},
        {"ascending: before the start edge", {0, 10, 20, 30}, 1, u"-5", kStrAboveStartEdge},
        {"ascending: past the end edge", {0, 10, 20, 30}, 1, u"35", kStrBelowEndEdge},
        {"descending: past the end edge", {50, 40, 30, 20}, 1, u"15", kStrAboveEndEdge},
        {"ascending end edge before the last station", {0, 10, 20}, 2, u"5", kStrEndEdgeAboveLast},
        {"descending end edge before the last station",
         {50, 40, 30},
         2,
         u"45",
         kStrEndEdgeBelowLast},
        {"two stations skip the order test", {50, 40}, 1, u"60", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        std::vector<StationRecord> list;
        for (double x : c.section) list.push_back(Planned(x));
        list.front().data.stationSetup.isEdge = 1;
        StationTemplateModel& m = Open(list, c.at);
        ASSERT_EQ(m.Current(), c.at);
        m.TextChanged(TemplateField::kLocation, c.typed);
        const TemplateRefusal r = m.Validate();
        EXPECT_EQ(r.textId, c.refusal);
        if (r) {
            // A refusal keeps what was typed and stores nothing.
            EXPECT_FALSE(m.Next().textId == 0);
            EXPECT_EQ(m.Text(TemplateField::kLocation), c.typed);
            // For example, 10.05 typed into the station at 20 m is refused and its raw location
            // stays 200000.
            EXPECT_EQ(Location(stations[size_t(c.at)]), int32_t(c.section[size_t(c.at)] * 10000));
        }
    }
}

TEST_F(TemplateModelTest, DepthRulesRefuseADepthAboveTheCover) {
    struct Case {
        int conditions;
        std::u16string depth, ice, slush;
        uint32_t refusal;
    };
    // The depth is measured against the lowest cover. Under ice alone, 0.3 is refused for an ice
    // bottom at 0.4; with slush down to 0.6, a depth of 0.5 is refused although it clears the ice.
    // The slush must also reach below the ice, so 0.4 under ice at 0.6 is refused even with the
    // transducer clear of both at 0.9.
    const Case cases[] = {
        {kOpenWater, u"-0.1", u"0", u"0", 26262},
        {kIce, u"0.3", u"0.4", u"0", kStrDepthAboveCover},
        {kIce, u"0.5", u"0.4", u"0", 0},
        {kIceAndSlush, u"0.5", u"0.4", u"0.6", kStrDepthAboveCover},
        {kIceAndSlush, u"0.9", u"0.6", u"0.4", kStrSlushAboveIce},
        {kIceAndSlush, u"0.9", u"0.4", u"0.6", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.conditions) + " " + Utf16ToUtf8(c.depth));
        StationTemplateModel& m = Open(Section({0, 10, 20}), 1);
        m.SetConditions(c.conditions);
        m.TextChanged(TemplateField::kIceBottom, c.ice);
        m.TextChanged(TemplateField::kSlushBottom, c.slush);
        // The depth is typed last because a change of the ice bottom recomputes it, which would
        // replace a value entered earlier.
        m.TextChanged(TemplateField::kTransducerDepth, c.depth);
        EXPECT_EQ(m.Validate().textId, c.refusal);
    }
}

TEST_F(TemplateModelTest, TypingOneTransducerDepthUpdatesTheOtherOnce) {
    StationTemplateModel& m = Open(Section({0, 10, 20}), 1);
    m.SetConditions(kIceAndSlush);
    Type(TemplateField::kIceBottom, u"0.2");
    Type(TemplateField::kSlushBottom, u"0.3");
    Type(TemplateField::kTransducerDepth, u"1.0");
    // The depth below ice counts from the slush bottom, not the ice bottom: 1.0 - 0.3 = 0.700.
    EXPECT_EQ(m.Text(TemplateField::kDepthBelowIce), u"0.700");
    // The window's write of 0.700 was swallowed: the surface depth kept what was typed.
    EXPECT_EQ(m.Text(TemplateField::kTransducerDepth), u"1.0");
    Type(TemplateField::kDepthBelowIce, u"0.5");
    // The other direction adds the cover again: 0.5 + 0.3 = 0.800. The typed field keeps its own
    // form, "0.5", and is not rewritten as "0.500".
    EXPECT_EQ(m.Text(TemplateField::kTransducerDepth), u"0.800");
    EXPECT_EQ(m.Text(TemplateField::kDepthBelowIce), u"0.5");
    // Open water: the depth below ice is 0.
    m.SetConditions(kOpenWater);
    Type(TemplateField::kTransducerDepth, u"1.2");
    EXPECT_EQ(m.Text(TemplateField::kDepthBelowIce), u"0.000");
}

TEST_F(TemplateModelTest, StoringSortingDeletingAndInserting) {
    StationTemplateModel& m = Open(Section({0, 10, 20, 30}), 1);
    // Moving station 2 past station 3 re-sorts the list; the edited station stays current.
    m.TextChanged(TemplateField::kLocation, u"25");
    // Next stores 25 m and sorts the list to 0, 20, 25, 30. The edited station is then at index 2,
    // and the step forward goes from there to 3.
    ASSERT_FALSE(m.Next());
    EXPECT_EQ(Location(stations[1]), 200000);
    EXPECT_EQ(Location(stations[2]), 250000);
    EXPECT_EQ(m.Current(), 3) << "after the sort the station after the moved one";

    // Insert between 0 and 20: sorted in, current, its values from the station before.
    StationTemplateModel& i = Open(Section({0, 10, 20}), 1);
    // The first station gets values that differ from the others, so the inserted station shows
    // which neighbour it copied from.
    stations[0].data.stationSetup.sensorDepthInTNTHMM = 7000;
    stations[0].data.stationSetup.surfaceType = kIce;
    StationLocationModel location(catalog, stations, i.Current());
    int32_t raw = 0;
    // The current station, at 10 m, counts as a duplicate too, since the dialog places a new
    // station and does not move this one.
    EXPECT_EQ(location.Accept(u"10.02", raw).textId, kStrStationAtLocation);
    ASSERT_FALSE(location.Accept(u"5", raw));
    EXPECT_EQ(raw, 50000);
    // Insert takes the raw value that Accept returned, not the typed text.
    i.Insert(raw);
    ASSERT_EQ(stations.size(), 4u);
    EXPECT_EQ(i.Current(), 1);
    EXPECT_EQ(Location(stations[1]), 50000);
    EXPECT_EQ(stations[1].data.stationSetup.sensorDepthInTNTHMM, 7000u);
    EXPECT_EQ(i.Conditions(), kIce);

    // Delete removes the current station without a question, the previous one current.
    EXPECT_TRUE(i.Delete());
    EXPECT_EQ(stations.size(), 3u);
    EXPECT_EQ(i.Current(), 0);
}

TEST_F(TemplateModelTest, TheBankAtTheFirstStationIsItsStartEdgeAndTheEndEdgeShowsTheOther) {
    StationTemplateModel& m = Open(Section({0, 10, 20}), 0);
    m.SetBank(1);
    // The bank is written to the station at once, without a move to another station.
    EXPECT_EQ(UserSetupHead(stations[0].data).startEdge, 1);
    stations[2].data.stationSetup.isEdge = 1;
    ASSERT_FALSE(m.Next());
    ASSERT_FALSE(m.Next());
    EXPECT_EQ(m.Bank(), 0);
    EXPECT_EQ(m.Conditions(), kOpenWater);
}

TEST_F(TemplateModelTest, EnglishUnitsStoreTenFeetAsTheirTenthsOfAMillimetre) {
    // The units are switched before the model is opened, so its fields are shown and read in feet
    // from the start.
    catalog.unitSystem = kUnitsEnglish;
    StationTemplateModel& m = Open(Section({0, 10, 20}), 1);
    m.TextChanged(TemplateField::kLocation, u"10.00");
    ASSERT_FALSE(m.Next());
    // 10 ft is 3.048 m, stored as 30480. The station still lies between 0 and 20 m, so sorting
    // leaves it at index 1.
    EXPECT_EQ(Location(stations[1]), 30480);
    // A field left as shown keeps its exact raw value.
    EXPECT_EQ(stations[1].data.stationSetup.sensorDepthInTNTHMM, 5000u);

    StationLocationModel location(catalog, stations, 1);
    int32_t raw = 0;
    ASSERT_FALSE(location.Accept(u"20.00", raw));
    EXPECT_EQ(raw, 60960);
    // Negative locations move away from zero too (two stations: no order test).
    const std::vector<StationRecord> two = Section({0, 10});
    // In a longer ascending section, -1 would be refused as lying before the start edge at 0. One
    // foot is 0.3048 m, hence -3048.
    ASSERT_FALSE(StationLocationModel(catalog, two, 1).Accept(u"-1", raw));
    EXPECT_EQ(raw, -3048);
}

}  // namespace tessaro

namespace tessaro {

TEST(TemplateModelLanguage, DepthsAreReadAndWrittenInTheUsersNumberFormat) {
    // German writes "0,950": the recomputed depth and the stored one use the same form
    // as the typed ones, so validation and storing read what the field shows.
    StationTemplateModelStationaryStrings strings;
    Localizer localizer;
    // Nothing else in this test selects German, so the catalog applies language choice 6 to the
    // localizer it is given. That is why English is set again at the end.
    StationParameterCatalog catalog(localizer, 6);
    std::vector<StationRecord> stations = Section({0, 10, 20});
    StationTemplateModel m(catalog, stations);
    m.Open();
    ASSERT_FALSE(m.Previous());
    m.SetConditions(kIce);
    // As the window does: the recomputed field is written back and its change swallowed.
    const int surface = m.TextChanged(TemplateField::kIceBottom, u"0,3");
    ASSERT_EQ(surface, int(TemplateField::kTransducerDepth));
    m.TextChanged(TemplateField::kTransducerDepth, m.Text(TemplateField::kTransducerDepth));
    const int other = m.TextChanged(TemplateField::kTransducerDepth, u"1,25");
    EXPECT_EQ(other, int(TemplateField::kDepthBelowIce));
    // 1,25 - 0,3 = 0,950: the comma is read as the decimal sign and written back in the same form.
    EXPECT_EQ(m.Text(TemplateField::kDepthBelowIce), u"0,950");
    ASSERT_FALSE(m.Next());
    // 1,25 m is stored as 12500, so the raw value does not depend on the number format.
    EXPECT_EQ(stations[1].data.stationSetup.sensorDepthInTNTHMM, 12500u);
    localizer.SetLanguage(kStationTemplateModelEnglishUs);
}

}  // namespace tessaro
