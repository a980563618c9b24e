// The parameter catalogue (entries, unit conversion, error texts, listeners, the
// background map) and the setup entry table it owns.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/setup_model.h"

namespace tessaro {
namespace {

// A successful call also leaves the text in the localizer's static buffer, which English() reads
// straight afterwards. Loading another string between the two would replace it.
bool HasEnglishString(int32_t id) {
    return Localizer::LoadResourceString(nullptr, uint32_t(id), 1033);
}

// An id without text gives an empty string, and the check also stops text left in the shared
// buffer by an earlier load from passing as this id's. The result is a copy, so later loads do not
// change it.
std::u16string English(int32_t id) {
    return HasEnglishString(id) ? Localizer::StringBuffer() : std::u16string();
}

// Googletest builds a new fixture for each test, so edits to entries, listeners or the unit system
// do not reach the next test.
class ParameterCatalogTest : public ::testing::Test {
protected:
    Localizer localizer;
    // Declared after localizer because members are initialised in declaration order and the
    // catalogue is constructed from it. Destruction runs in reverse, so the localizer outlives the
    // catalogue.
    ParameterCatalog catalog{localizer, 0};
};

// The ids 10000 to 10198 span 199 numbers but there are 165 entries, so 34 ids in the range are
// unused. 10011 is one of them and serves in this file as the id without an entry.
TEST_F(ParameterCatalogTest, HoldsOneEntryPerIdInAscendingOrder) {
    const auto& entries = catalog.Entries();
    ASSERT_EQ(entries.size(), 165u);
    EXPECT_EQ(entries.front().id, 10000);
    EXPECT_EQ(entries.back().id, 10198);
    // The strict comparison proves uniqueness as well as order: a duplicate id would fail just as
    // a misplaced one does.
    for (size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].id, entries[i].id);
    for (const ParameterEntry& e : entries) {
        EXPECT_GE(e.group, 11000) << e.id;
        EXPECT_LE(e.group, 11012) << e.id;
        // 11007 lies inside the allowed range but is the group named Settings, so no sample entry
        // may carry it.
        EXPECT_NE(e.group, 11007) << e.id;
        EXPECT_FALSE(English(e.nameTextId).empty()) << "caption of " << e.id;
        // The entries from 10193 to 10198 start with automatic scaling off. The default range of 0
        // to 10 with step 2 holds for them too.
        const bool autoScaleOff = e.id >= 10193;
        EXPECT_EQ(e.autoScale, autoScaleOff ? 0 : 1) << e.id;
        EXPECT_EQ(e.minimum, 0.0);
        EXPECT_EQ(e.maximum, 10.0);
        EXPECT_EQ(e.step, 2.0);
    }
    EXPECT_EQ(catalog.FindEntry(10011), nullptr);
    EXPECT_EQ(English(catalog.FindEntry(10024)->nameTextId), u"RSSI Base ");
    EXPECT_EQ(English(catalog.FindEntry(10150)->nameTextId),
              u"GPS Compass Heading with Alignment to ADP");
    EXPECT_EQ(catalog.GetGroup(10187), 11011);
    // A missing entry is reported as group -1, which cannot be mistaken for a group number from
    // 11000 upwards.
    EXPECT_EQ(catalog.GetGroup(10011), -1);

    const ParameterEntry* velocity = catalog.FindEntry(10001);
    EXPECT_EQ(velocity->kind, 4);
    EXPECT_EQ(velocity->exportFlag, 1);
    EXPECT_EQ(English(velocity->metricUnitTextId), u"m/s");
    EXPECT_EQ(English(velocity->englishUnitTextId), u"ft/s");
    EXPECT_EQ(catalog.FindEntry(10143)->components, 9);
    EXPECT_EQ(catalog.FindEntry(10165)->editStyle, 2);
    EXPECT_EQ(catalog.FindEntry(10080)->precision, 8);
    // The unit class "none" has no label.
    EXPECT_FALSE(HasEnglishString(catalog.FindEntry(10035)->metricUnitTextId));
}

// The lookup by id, before and after the entries are built again for a language.
TEST_F(ParameterCatalogTest, FindEntryAnswersEveryIdsOwnEntryAndNothingForOthers) {
    // The first pass checks the entries as the constructor built them, the second checks them
    // after SetLanguage() has built them again.
    for (int language : {0, 1}) {
        if (language) catalog.SetLanguage(1031);
        const auto& entries = catalog.Entries();
        // Addresses are compared, not contents: FindEntry() has to return the element inside
        // Entries() itself, so that an edit through the pointer changes the catalogue. This is why
        // the reference to the entries is fetched after the language change.
        for (const ParameterEntry& e : entries) EXPECT_EQ(catalog.FindEntry(e.id), &e) << e.id;
        // 9999 and 10199 lie directly beside the first and last id, and 10011 is a gap between
        // them. The rest are far outside, zero or negative, where a lookup that used the id as an
        // index would leave its bounds.
        for (int32_t id : {0, -1, 9999, 10011, 10199, 20000, 99999})
            EXPECT_EQ(catalog.FindEntry(id), nullptr) << id;
    }
}

// The shown value is offset + scale x raw. For 2000 hundredths of a degree, metric gives 20, and
// English gives 20 x 1.8 + 32 = 68. Each case is also converted back through DisplayToRaw().
TEST_F(ParameterCatalogTest, ConvertsRawValuesIntoTheUnitSystem) {
    struct Case {
        const char* legend;
        int32_t id;
        int32_t units;
        double raw;
        double shown;
    };
    const Case cases[] = {
        {"temperature in hundredths of a degree, English", 10005, kUnitsEnglish, 2000, 68},
        {"the same, metric", 10005, kUnitsMetric, 2000, 20},
        {"user depth in millimetres, English", 10060, kUnitsEnglish, 1000, 3.28084},
        {"discharge, English", 10053, kUnitsEnglish, 1, 35.31467011169671},
        {"area, English", 10132, kUnitsEnglish, 1, 10.7639111056},
        {"angle has no English factor", 10004, kUnitsEnglish, 9000, 90},
        {"ambiguity velocity", 10181, kUnitsMetric, 100000, 1},
    };
    for (const Case& c : cases) {
        catalog.unitSystem = c.units;
        // The offset has to start at 0, because metric conversion does not write it and a leftover
        // would enter the sum below.
        double scale = 1, offset = 0;
        ASSERT_TRUE(catalog.GetConversion(c.id, scale, offset)) << c.legend;
        EXPECT_NEAR(offset + scale * c.raw, c.shown, 1e-9) << c.legend;
        double raw = 0;
        ASSERT_TRUE(catalog.DisplayToRaw(c.id, c.shown, raw)) << c.legend;
        // The tolerance is wider than for the shown value because going back divides by the scale.
        // For the ambiguity velocity that scale is 1/100000, so a rounding error grows with it.
        EXPECT_NEAR(raw, c.raw, 1e-6) << c.legend;
    }
    // Metric units leave the caller's offset alone.
    catalog.unitSystem = kUnitsMetric;
    double scale = 1, offset = 7;
    catalog.GetConversion(10005, scale, offset);
    EXPECT_EQ(offset, 7);
    // No entry: scale 1, offset 0, false.
    scale = 5;
    // Both variables hold something other than the expected results, so the checks prove that the
    // failing call wrote 1 and 0 itself.
    offset = 3;
    EXPECT_FALSE(catalog.GetConversion(10011, scale, offset));
    EXPECT_EQ(scale, 1);
    EXPECT_EQ(offset, 0);
    EXPECT_FALSE(catalog.GetEntryConversion(nullptr, scale, offset));

    // A profile point holds plain degrees and metres, not the hundredths and millimetres of the
    // sample fields above. 100 therefore becomes 100 x 1.8 + 32 = 212, and 10 becomes 32.8084.
    CtdProfilePoint point;
    point.temperature = 100;
    point.depth = 10;
    catalog.unitSystem = kUnitsEnglish;
    double value = 0;
    ASSERT_TRUE(catalog.GetCtdValue(point, 10187, value));
    EXPECT_DOUBLE_EQ(value, 212);
    ASSERT_TRUE(catalog.GetCtdValue(point, 10189, value));
    EXPECT_DOUBLE_EQ(value, 32.8084);
    // 10192 is a valid parameter of samples but not of a profile point. The call fails and
    // overwrites the 32.8084 from the previous call with 0.
    EXPECT_FALSE(catalog.GetCtdValue(point, 10192, value));
    EXPECT_EQ(value, 0);
}

// SetLanguage() rebuilds the entries, so precision and scaling changed by a user are lost with it.
// Code that wants to keep them has to save them before the call and put them back after it.
TEST_F(ParameterCatalogTest, SettingTheLanguageRestoresTheEntryDefaults) {
    ParameterEntry* e = catalog.FindEntry(10059);
    e->precision = 5;
    e->autoScale = 0;
    e->minimum = -3;
    e->maximum = 30;
    e->step = 1;
    catalog.SetLanguage(0);
    // Looked up again because the rebuild may have replaced the entry that the old pointer
    // referred to.
    e = catalog.FindEntry(10059);
    EXPECT_EQ(e->precision, 2);
    EXPECT_EQ(e->autoScale, 1);
    EXPECT_EQ(e->minimum, 0);
    EXPECT_EQ(e->maximum, 10);
    EXPECT_EQ(e->step, 2);
    // The rebuild replaces the list. If it appended to the old one, the count would be 330.
    EXPECT_EQ(catalog.Entries().size(), 165u);
}

TEST_F(ParameterCatalogTest, ErrorCodesFallBackToUnknownError) {
    const auto& table = catalog.ErrorTable();
    ASSERT_EQ(table.size(), 43u);
    for (const ErrorTextEntry& e : table) EXPECT_FALSE(English(e.textId).empty()) << e.code;
    struct Case {
        int32_t code;
        // The code of the row that the lookup is expected to return. It differs from the requested
        // code where the lookup falls back to 15000.
        int32_t row;
        const char16_t* text;
    };
    const Case cases[] = {
        {15000, 15000, u"Unknown error"},
        {15002, 15002, u"Failed to connect to the system."},
        {15024, 15024, u"Failed to enter into Loader mode."},
        {15025, 15000, u"Unknown error"},  // unassigned
        {15028, 15028, u"Failed to connect with compass."},
        {15045, 15045, u"Failed to enable river summary record."},
        {15046, 15000, u"Unknown error"},  // the caller shows its own status text
        {754, 15000, u"Unknown error"},
        {-1, 15000, u"Unknown error"},
    };
    for (const Case& c : cases) {
        // The tested codes without a row of their own still give a non-null entry, that of 15000.
        // The row is checked as well as the text, so a wrong row with similar wording would be
        // noticed.
        const ErrorTextEntry* e = FindErrorEntry(catalog, c.code);
        ASSERT_NE(e, nullptr) << c.code;
        EXPECT_EQ(e->code, c.row) << c.code;
        EXPECT_EQ(catalog.ErrorText(c.code), c.text) << c.code;
    }
}

// A listener that logs its events and gives a fixed answer. The answer lets a test see whose
// return value Notify() passes on.
struct Recorder : UiEventHandler {
    std::vector<std::pair<int32_t, int32_t>> events;
    std::function<void()> onEvent;
    int32_t answer = 0;
    int32_t OnUiEvent(int32_t code, int32_t argument) override {
        events.emplace_back(code, argument);
        // Runs after the event is logged and while Notify() is still going through its listeners,
        // so a test can change the list in the middle of a notification.
        if (onEvent) onEvent();
        return answer;
    }
};

// Notify() returns the answer of the last listener it called, or 0 when there is none: with
// answers 1 and 2 registered in that order the result is 2.
TEST_F(ParameterCatalogTest, ListenersRegisterOnceAndAreCalledInOrder) {
    Recorder a, b, c;
    a.answer = 1;
    b.answer = 2;
    EXPECT_EQ(catalog.Notify(1, 0), 0) << "no listeners";
    EXPECT_TRUE(catalog.AddListener(&a));
    // The second registration is refused. Were it accepted, the listener would get two events from
    // the next notification, not the one checked below.
    EXPECT_FALSE(catalog.AddListener(&a));
    EXPECT_TRUE(catalog.AddListener(&b));
    EXPECT_FALSE(catalog.RemoveListener(&c));
    EXPECT_EQ(catalog.Notify(kUiRangeChanged, 10059), 2);
    EXPECT_EQ(a.events.size(), 1u);
    EXPECT_EQ(b.events.at(0), std::make_pair(int32_t(kUiRangeChanged), int32_t(10059)));

    // A listener that removes the next one during a notification: it is not called.
    a.onEvent = [&] { catalog.RemoveListener(&b); };
    // The result is now 1, the answer of a, because b was removed before its turn. The event count
    // of b stays at the one from the earlier notification.
    EXPECT_EQ(catalog.Notify(1, 0), 1);
    EXPECT_EQ(b.events.size(), 1u);
    EXPECT_EQ(catalog.ListenerCount(), 1u);
    EXPECT_TRUE(catalog.RemoveListener(&a));
    EXPECT_EQ(catalog.ListenerCount(), 0u);
}

// Stands in for a real map. The error flag describes the latest load, so a successful load clears
// the error of a failed one.
struct FakeMap : BackgroundMap {
    bool readable = true;
    std::vector<std::string> loads;
    bool error = false;
    bool LoadShapefile(const std::string& path) override {
        loads.push_back(path);
        error = !readable;
        return readable;
    }
    bool HasError() const override { return error; }
};

// LoadGisMap() returns 1 for an error and 0 for success. Having no map counts as an error too, but
// raises no event.
TEST_F(ParameterCatalogTest, LoadingTheBackgroundMapRaisesCode9AndAnswersTheErrorFlag) {
    Recorder listener;
    catalog.AddListener(&listener);
    EXPECT_EQ(catalog.LoadGisMap("river.shp"), 1) << "no map";
    EXPECT_TRUE(listener.events.empty());

    auto map = std::make_unique<FakeMap>();
    // Taken before the unique_ptr is moved away, since map no longer gives access to the object
    // afterwards.
    FakeMap* fake = map.get();
    catalog.SetBackgroundMap(std::move(map));
    EXPECT_EQ(catalog.LoadGisMap("river.shp"), 0);
    fake->readable = false;
    EXPECT_EQ(catalog.LoadGisMap("missing.shp"), 1);
    EXPECT_EQ(fake->loads, (std::vector<std::string>{"river.shp", "missing.shp"}));
    // Three calls give two events: the one without a map raised none, while the failed load did.
    // Its argument is 0 like any other, so a listener cannot tell from the event that loading
    // failed.
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[1], std::make_pair(int32_t(kUiBackgroundMapLoaded), int32_t(0)));
    // The listener is a local that is destroyed before the fixture's catalogue, so it is taken out
    // of the list while it still exists.
    catalog.RemoveListener(&listener);
}

TEST_F(ParameterCatalogTest, CarriesTheDisplayDefaults) {
    // Tests that do not set the unit system rely on this default and expect metric values.
    EXPECT_EQ(catalog.unitSystem, kUnitsMetric);
    EXPECT_EQ(catalog.Font().family, "Arial");
    EXPECT_EQ(catalog.Font().pixelSize, 10);
    EXPECT_EQ(catalog.GraphMargins().top, 5);
    EXPECT_EQ(catalog.AxisSpace().left, 40);
    EXPECT_EQ(catalog.AxisSpace().right, 40);
    EXPECT_EQ(catalog.AxisSpace().bottom, 30);
    EXPECT_EQ(catalog.instrumentValuesMode, 0);
}

TEST(SetupEntryTable, HoldsTheSetupAndResultEntries) {
    SetupEntryTable table;
    // The ids 20000 to 20056 are 57 numbers, and leaving out the unused 20030 gives 56.
    EXPECT_EQ(table.SetupEntries().size(), 56u);
    EXPECT_EQ(table.ResultEntries().size(), 16u);
    EXPECT_EQ(table.FindSetupEntry(20030), nullptr);
    ASSERT_NE(table.FindSetupEntry(20056), nullptr);
    // Find() covers both lists, while FindSetupEntry() and FindResultEntry() each search their
    // own. An id from 21000 upwards is therefore unknown to the setup lookup.
    EXPECT_EQ(table.Find(21004), table.FindResultEntry(21004));
    EXPECT_EQ(table.FindSetupEntry(21004), nullptr);
    // 20056 has an entry but no field: its value cannot be read.
    SetupModel model(table, nullptr);
    ZtsValue v;
    EXPECT_FALSE(model.GetValue(20056, v));

    for (const SetupEntry& e : table.SetupEntries()) {
        EXPECT_EQ(e.group, kSettingsGroup);
        EXPECT_FALSE(English(e.labelStringId).empty()) << e.id;
        // Lengths are counted in UTF-16 units. A new entry whose label exceeds 29 of them, or
        // whose English unit exceeds 5, fails here.
        EXPECT_LE(e.label.size(), 29u) << e.id;
        EXPECT_LE(e.englishUnit.size(), 5u) << e.id;
        // The metric unit decides whether an entry has units at all. With one, both unit text ids
        // must have an English text. Without one, the metric id must be the marker
        // kNoUnitStringId.
        if (!e.metricUnit.empty()) {
            EXPECT_FALSE(English(e.metricUnitStringId).empty()) << e.id;
            EXPECT_FALSE(English(e.englishUnitStringId).empty()) << e.id;
        } else {
            EXPECT_EQ(e.metricUnitStringId, kNoUnitStringId) << e.id;
        }
    }
    for (const SetupEntry& e : table.ResultEntries()) {
        // Result entries are choices without a physical unit, so a numeric one would break this
        // rule.
        EXPECT_TRUE(e.choice) << e.id;
        EXPECT_TRUE(e.ztsUnit.empty()) << e.id;
        EXPECT_FALSE(English(e.labelStringId).empty()) << e.id;
    }
    const SetupEntry* depth = table.FindSetupEntry(20009);
    EXPECT_EQ(depth->label, u"Transducer Depth");
    EXPECT_EQ(depth->metricUnit, u"m");
    EXPECT_EQ(depth->englishUnit, u"ft");
    EXPECT_EQ(depth->ztsUnit, "m");
    EXPECT_EQ(depth->decimals, 2);
    EXPECT_FALSE(depth->choice);
    EXPECT_EQ(English(table.FindSetupEntry(20026)->labelStringId), u"Discard Last");
    EXPECT_EQ(English(table.FindSetupEntry(20032)->metricUnitStringId), u"degC");
    // The stored unit and the displayed one are separate texts: this entry shows degC but is
    // stored with C.
    EXPECT_EQ(table.FindSetupEntry(20032)->ztsUnit, "C");
    EXPECT_EQ(English(table.FindResultEntry(21006)->labelStringId), u"Compass Cal Duration");
}

// Tracks 2 and 3 share the GPS message, while 4 has its own. They are refused with coordinate
// systems 0 and 1 and accepted with 2, and track 2 also with 5. Track 1 passes even with system 0.
TEST(SetupValidator, TrackReferencesNeedEnuForGpsAndOptimized) {
    struct Case {
        int32_t track, coordinates;
        bool allowed;
        uint32_t message;
    };
    const Case cases[] = {
        {3, 1, false, kStrGpsTrackNeedsEnu},
        {2, 0, false, kStrGpsTrackNeedsEnu},
        {4, 1, false, kStrOptimizedTrackNeedsEnu},
        {4, 2, true, 0},
        {2, 5, true, 0},
        {1, 0, true, 0},
        {3, 2, true, 0},
    };
    for (const Case& c : cases) {
        // Filled beforehand to prove that an allowed combination clears the message, so that a
        // caller does not show the text of an earlier refusal.
        std::u16string message = u"stale";
        EXPECT_EQ(SetupValidator::CheckTrackReference(c.track, c.coordinates, message), c.allowed)
            << c.track << "/" << c.coordinates;
        EXPECT_EQ(message, c.message ? English(int32_t(c.message)) : u"")
            << c.track << "/" << c.coordinates;
    }
    EXPECT_EQ(English(kStrGpsTrackNeedsEnu),
              u"GPS track references can only be selected with ENU coordinate system.");
    SetupValidator validator;
    validator.errorCode = 1;
    validator.text = "x";
    validator.Reset();
    // Reset() goes back to 15000, the code of the unknown error, and not to 0.
    EXPECT_EQ(validator.errorCode, 15000u);
    EXPECT_TRUE(validator.text.empty());
}

}  // namespace
}  // namespace tessaro
