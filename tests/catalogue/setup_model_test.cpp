// The setup model: unit conversion on the 164-byte setup block, the field/current
// tolerance, the layout version gates against a bound "RiverUserSetup" and "Setup"
// record, settings trees and loading from a sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "base/collection_data.h"
#include "catalogue/setup_model.h"
#include "records/zts_record.h"

namespace tessaro {
namespace {

// Copies the four bytes out instead of casting the pointer, since a byte array promises no float
// alignment. The caller must keep offset + 4 within the block.
float BlockFloat(const std::array<uint8_t, kSetupBlockSize>& block, size_t offset) {
    float f;
    std::memcpy(&f, block.data() + offset, 4);
    return f;
}

// "RiverUserSetup" as the instrument describes it: every member in the unit the setup
// entry keeps it in.
std::unique_ptr<ZtsStructureDef> RiverUserSetupDefinition() {
    // Nested definitions are built first because the parent takes them over by move. Each needs
    // UpdateSize after its last member and before it is handed on, so that the parent can count
    // its size.
    auto edge = std::make_unique<ZtsStructureDef>();
    edge->Begin("Edge");
    edge->AddMember("DistanceToBank", kZtsFloat, "m");
    edge->AddMember("EstimatedQ", kZtsFloat, "m3/s");
    edge->AddMember("Method", kZtsWord);
    edge->AddMember("EdgeProfiles", kZtsByte);
    edge->AddMember("ShowEdgeDialog", kZtsByte);
    edge->UpdateSize();
    // Returns a new definition on each call: Top and Bottom each take ownership of theirs, so one
    // object could not serve both.
    auto fit = [](const char* name) {
        auto f = std::make_unique<ZtsStructureDef>();
        f->Begin(name);
        f->AddMember("nFitType", kZtsByte);
        f->AddMember("nEntireProfile", kZtsByte);
        f->AddMember("nPercentage", kZtsByte);
        f->AddMember("dExponent", kZtsFloat);
        f->AddMember("nCells", kZtsLong);
        f->UpdateSize();
        return f;
    };
    auto extrapolation = std::make_unique<ZtsStructureDef>();
    extrapolation->Begin("Extrapolation");
    extrapolation->AddMemberDef("Top", fit("Fit"));
    extrapolation->AddMemberDef("Bottom", fit("Fit"));
    extrapolation->AddMember("nDiscardType", kZtsByte);
    extrapolation->AddMember("nDiscardCells", kZtsLong);
    extrapolation->AddMember("dDiscardPercent", kZtsFloat);
    extrapolation->UpdateSize();

    auto s = std::make_unique<ZtsStructureDef>();
    s->Begin(kRiverUserSetupName);
    s->AddMember("startEdge", kZtsWord);
    s->AddMember("magneticDeclination", kZtsFloat, "deg");
    s->AddMember("transectAzimuth", kZtsFloat, "deg");
    s->AddMember("coordinateSystem", kZtsWord);
    s->AddMember("trackReference", kZtsWord);
    s->AddMember("velocityReference", kZtsWord);
    s->AddMember("depthReference", kZtsWord);
    s->AddMember("userSalinity", kZtsFloat, "ppt");
    s->AddMember("sensorDepth", kZtsFloat, "m");
    s->AddMember("screeningDistance", kZtsFloat, "m");
    // Two elements give the paths Edges[0] and Edges[1], the form in which the model's field names
    // address them.
    s->AddArrayOf("Edges", std::move(edge), 2);
    s->AddMember("RatedDischarge", kZtsDouble, "m3/s");
    s->AddMemberDef("riverExtrapolationSettings", std::move(extrapolation));
    s->AddMember("MeasurementQuality", kZtsByte);
    s->AddMember("disableAutoVelocity", kZtsByte);
    s->AddMember("userTemperature", kZtsFloat, "C");
    s->AddMember("fixedSoundSpeed", kZtsFloat, "m/s");
    s->AddMember("useMeasuredTemperature", kZtsByte);
    s->AddMember("useFixedSoundSpeed", kZtsByte);
    s->AddMember("useCompositeTracks", kZtsByte);
    s->AddMember("headingSource", kZtsByte);
    s->AddMember("headingCorrection", kZtsFloat, "deg");
    s->AddMember("gpsApplication", kZtsByte);
    s->AddMember("gpsConnectedStatus", kZtsByte);
    s->AddMember("measurementMethodStatus", kZtsByte);
    s->AddMember("ColorCodeStatus", kZtsByte);
    s->AddMember("hdtHeadingCorrection", kZtsFloat, "deg");
    s->AddMember("offsetX", kZtsFloat, "m");
    s->AddMember("offsetY", kZtsFloat, "m");
    s->AddMember("startGaugeHeight", kZtsLong, "m");
    s->AddMember("endGaugeHeight", kZtsLong, "m");
    s->AddMember("startGaugeHeightObservationTime", kZtsTime64);
    s->AddMember("endGaugeHeightObservationTime", kZtsTime64);
    s->UpdateSize();
    return s;
}

// "Setup" with its system results (and something before them, as the instrument has).
std::unique_ptr<ZtsStructureDef> SetupVariableDefinition() {
    auto r = std::make_unique<ZtsStructureDef>();
    r->Begin("SystemResults");
    for (const char* name : {"compassCal_H", "compassCal_V", "compassCal_Q", "compassCal_Type"}) {
        r->AddMember(name, kZtsByte);
    }
    r->AddMember("compassCal_M", kZtsFloat);
    r->AddMember("compassCal_Duration", kZtsLong);
    r->AddMember("compassCal_Time", kZtsTime64);
    for (const char* name : {"systemTest_Battery", "systemTest_Digital", "systemTest_Compass",
                             "systemTest_TemperatureSensor"}) {
        r->AddMember(name, kZtsShort);
    }
    r->AddMember("systemTest_Time", kZtsTime64);
    r->AddMember("setTime_Status", kZtsByte);
    r->AddMember("setTime_PreviousTime", kZtsTime64);
    r->AddMember("setTime_NewTime", kZtsTime64);
    r->UpdateSize();
    auto s = std::make_unique<ZtsStructureDef>();
    s->Begin(kSetupVariableName);
    // These 100 bytes shift the results away from where the model's own block keeps them, at 692
    // onwards, so a transfer has to go by member path and not by raw offset.
    s->AddArray("other", kZtsByte, 100);
    s->AddMemberDef("systemResultsSetup", std::move(r));
    s->UpdateSize();
    return s;
}

void Bind(ZtsNamedRecord& named, const ZtsStructureDef& def) {
    // A buffer of exactly def.size zeros makes every field readable as zero before a test sets it,
    // and lets the whole record be copied by size later.
    std::string zeros(def.size, '\0');
    named.record.SetDefinition(&def);
    ASSERT_TRUE(named.record.CopyData(zeros.data(), def.size));
}

// A value per id that differs from every other and is exact in every field type.
double Marker(int32_t id) { return double(id - 19990); }

class SetupModelTest : public ::testing::Test {
protected:
    // Must stay declared before the model, which is constructed from it: members are initialised
    // in declaration order.
    SetupEntryTable table;
    SetupModel model{table, nullptr};
};

TEST_F(SetupModelTest, ConvertsBetweenTheCallersUnitsAndTheBlock) {
    struct Case {
        const char* legend;
        int32_t id;
        double value;
        const char* units;
        double stored;  // in the entry's own unit
    };
    const Case cases[] = {
        {"1500 mm transducer depth is kept as 1.5 m", 20009, 1500, "mm", 1.5},
        {"3.28084 ft screening distance is 1 m", 20010, 3.28084, "ft", 1.0},
        {"68 F user temperature is 20 C", 20032, 68, "F", 20.0},
        {"no units: the entry's own", 20002, 12.25, nullptr, 12.25},
        {"units that do not convert store NaN in a float field", 20009, 1.0, "deg", NAN},
    };
    // Each case is written in the caller's units, read back in the entry's own unit and then read
    // again in the caller's: 1500 mm becomes 1.5 and returns as 1500.
    for (const Case& c : cases) {
        ASSERT_TRUE(model.SetValue(c.id, ZtsValue(c.value), c.units)) << c.legend;
        ZtsValue own;
        ASSERT_TRUE(model.GetValue(c.id, own)) << c.legend;
        // NaN equals nothing, itself included, so EXPECT_NEAR could not pass here. There is also
        // no meaningful value to convert back.
        if (std::isnan(c.stored)) {
            EXPECT_TRUE(std::isnan(own.ToDouble())) << c.legend;
            continue;
        }
        EXPECT_NEAR(own.ToDouble(), c.stored, 1e-5) << c.legend;
        ZtsValue back;
        ASSERT_TRUE(model.GetValue(c.id, back, c.units)) << c.legend;
        // The tolerance is wider than for the stored value, because converting back to a smaller
        // unit multiplies the rounding error of the float field: by 1000 for mm.
        EXPECT_NEAR(back.ToDouble(), c.value, 1e-3) << c.legend;
    }
    // The block holds metres at the field's offset; only the current copy changed.
    model.SetValue(20009, ZtsValue(1500.0), "mm");
    EXPECT_FLOAT_EQ(BlockFloat(model.CopyUserSetup(), 12), 1.5f);
    EXPECT_FLOAT_EQ(BlockFloat(model.CopyFieldSetup(), 12), 0.0f);
    ZtsValue mm;
    ASSERT_TRUE(model.GetValue(20009, mm, "mm"));
    EXPECT_EQ(mm.ToInt32(), 1500);

    // Values in the parameter's unit shown in English units; other paths unchanged.
    EXPECT_DOUBLE_EQ(model.ConvertToEnglishUnits("sensorDepth", ZtsValue(1.0)).ToDouble(), 3.28084);
    // Member names match without regard to case, and temperature needs an offset as well as a
    // factor: 20 * 9 / 5 + 32 = 68.
    EXPECT_DOUBLE_EQ(model.ConvertToEnglishUnits("USERTEMPERATURE", ZtsValue(20.0)).ToDouble(),
                     68.0);
    // A member without a unit passes through unchanged, as does the unknown name below.
    EXPECT_DOUBLE_EQ(model.ConvertToEnglishUnits("startEdge", ZtsValue(int32_t(1))).ToDouble(),
                     1.0);
    EXPECT_DOUBLE_EQ(model.ConvertToEnglishUnits("noSuchMember", ZtsValue(2.5)).ToDouble(), 2.5);

    // Integer fields take rounded values; a choice has no units.
    ASSERT_TRUE(model.SetValue(20021, ZtsValue(2.5)));
    ZtsValue cells;
    model.GetValue(20021, cells);
    // The kind comes from the field and not from the value passed in: a double went in and a long
    // comes out, with 2.5 rounded to 3.
    EXPECT_EQ(cells.GetKind(), kZtsLong);
    EXPECT_EQ(cells.ToInt32(), 3);
}

TEST_F(SetupModelTest, IdsWithoutAnEntryOrFieldFailAndChangeNothing) {
    // Keeps every byte of the current copy, so that a stray write by one of the refused calls
    // shows up in the comparison at the end.
    const auto before = model.CopyUserSetup();
    ZtsValue v(1.0);
    // The ids cover a gap inside the setup range (20030), the ids next to its ends (20000 and
    // 20056), and those on either side of the results, which run from 21001 to 21015.
    for (int32_t id : {20030, 20056, 20000, 19999, 21000, 21016}) {
        EXPECT_FALSE(model.SetValue(id, v, nullptr, true)) << id;
        EXPECT_FALSE(model.GetValue(id, v)) << id;
        EXPECT_FALSE(model.ResetToField(id)) << id;
        EXPECT_FALSE(model.IsChangedFromField(id)) << id;
    }
    EXPECT_FALSE(model.GetResultValue(20009, v));  // a setup id is no result
    EXPECT_EQ(model.CopyUserSetup(), before);
    SetupFieldLayout layout;
    EXPECT_FALSE(GetSetupFieldLayout(20056, layout));
    EXPECT_TRUE(GetSetupFieldName(20030).empty());
    ASSERT_TRUE(GetResultFieldLayout(21005, layout));
    // The results block is not a packed copy of the members: compassCal_H lies at 692 and three
    // more byte members follow it in the definition, yet compassCal_M starts at 712.
    EXPECT_EQ(layout.offset, 712);
    EXPECT_EQ(layout.type, kZtsFloat);
    // Name lookup serves both id ranges, unlike GetResultValue above, which refuses a setup id.
    EXPECT_EQ(GetSetupFieldName(21005), "systemResultsSetup.compassCal_M");
}

TEST_F(SetupModelTest, FloatsCountAsChangedOnlyBeyondTheRelativeTolerance) {
    struct Case {
        double current;
        bool changed;
    };
    // The limit scales with the value. Around 10.5 a difference of 0.000005 is about 5e-7 of it
    // and is ignored, while 0.00002 is about 2e-6 and counts. A NaN in the current copy does not
    // count as a change.
    const Case cases[] = {{10.5, false},    {10.500005, false}, {10.499995, false},
                          {10.50002, true}, {10.49998, true},   {NAN, false}};
    for (const Case& c : cases) {
        // The last argument sends the value to the field copy, which gives each case the same
        // reference. The next call leaves it out and so moves the current copy alone.
        model.SetValue(20002, ZtsValue(10.5), nullptr, true);
        model.SetValue(20002, ZtsValue(c.current));
        EXPECT_EQ(model.IsChangedFromField(20002), c.changed) << c.current;
    }
    // Integers compare byte for byte; ResetToField brings the field value back.
    model.SetValue(20005, ZtsValue(int32_t(1)), nullptr, true);
    model.SetValue(20005, ZtsValue(int32_t(2)));
    EXPECT_TRUE(model.IsChangedFromField(20005));
    EXPECT_TRUE(model.ResetToField(20005));
    EXPECT_FALSE(model.IsChangedFromField(20005));
    // Time stamps are never changed and are not reset.
    model.SetValue(20054, ZtsValue(int32_t(5)), nullptr, true);
    model.SetValue(20054, ZtsValue(int32_t(9)));
    EXPECT_FALSE(model.IsChangedFromField(20054));
    // Reset reports success for a time stamp although it leaves it alone: the current 9 stays and
    // the field's 5 is not copied over it.
    EXPECT_TRUE(model.ResetToField(20054));
    ZtsValue t;
    model.GetValue(20054, t);
    EXPECT_EQ(t.GetKind(), kZtsTime64);
    EXPECT_EQ(t.ToTime64(), 9);
}

TEST_F(SetupModelTest, LoadingFromTheRecordFollowsTheLayoutVersion) {
    const auto def = RiverUserSetupDefinition();
    Bind(model.UserSetupRecord(), *def);
    for (int32_t id = 20001; id <= 20055; ++id) {
        const std::string path = GetSetupFieldName(id);
        // An empty name marks an id without a field. Such gaps are skipped here and again when the
        // values are read below.
        if (path.empty()) continue;
        ASSERT_TRUE(
            model.UserSetupRecord().record.SetField(path.c_str(), nullptr, ZtsValue(Marker(id))))
            << path;
    }
    struct Case {
        uint16_t version;
        int32_t lastLoaded;
    };
    // Each version opens the ids up to a last one: 102 reaches 20031, 150 reaches 20035 and 151
    // reaches 20055. The pairs 150 and 151 fix the exact step at which the later fields appear.
    for (const Case c : {Case{102, 20031}, Case{150, 20035}, Case{151, 20055}}) {
        // A new model for each version starts from zeros, so an id beyond the gate cannot pass or
        // fail on a value loaded in the round before.
        SetupModel loaded(table, nullptr);
        Bind(loaded.UserSetupRecord(), *def);
        // A raw copy works because both records are bound to the same definition and so share size
        // and member offsets.
        std::memcpy(loaded.UserSetupRecord().record.GetData(),
                    model.UserSetupRecord().record.GetData(), def->size);
        loaded.LoadFieldSetup(c.version);
        for (int32_t id = 20001; id <= 20055; ++id) {
            ZtsValue v;
            if (!loaded.GetValue(id, v)) continue;
            // At version 150, for example, id 20035 must read 45, and 20036 must still be 0
            // although the record holds 46 for it.
            const double expected = id <= c.lastLoaded ? Marker(id) : 0.0;
            EXPECT_DOUBLE_EQ(v.ToDouble(), expected) << "version " << c.version << " id " << id;
        }
        // Loading fills the field copy and then makes the current copy equal to it, so nothing
        // counts as changed afterwards.
        EXPECT_EQ(loaded.CopyFieldSetup(), loaded.CopyUserSetup()) << c.version;
    }

    // Storing writes the current copy back member by member, in the entry's units.
    SetupModel store(table, nullptr);
    Bind(store.UserSetupRecord(), *def);
    store.SetValue(20009, ZtsValue(2000.0), "mm");
    store.SetValue(20054, ZtsValue(int32_t(123456)));
    store.SetValue(20034, ZtsValue(int32_t(1)));
    // The gate applies to writing as well: 20034 lies within version 150, but 20054 does not and
    // leaves the record's zero in place.
    store.StoreSetup(150);
    ZtsValue v;
    ASSERT_TRUE(store.UserSetupRecord().record.GetField("sensorDepth", "m", v));
    EXPECT_DOUBLE_EQ(v.ToDouble(), 2.0);
    ASSERT_TRUE(store.UserSetupRecord().record.GetField("useMeasuredTemperature", nullptr, v));
    EXPECT_EQ(v.ToInt32(), 1);
    ASSERT_TRUE(
        store.UserSetupRecord().record.GetField("startGaugeHeightObservationTime", nullptr, v));
    EXPECT_EQ(v.ToTime64(), 0) << "not written at version 150";
    // The skipped time stamp was still held by the model, so storing again at 151 is enough to
    // write it.
    store.StoreSetup(151);
    ASSERT_TRUE(
        store.UserSetupRecord().record.GetField("startGaugeHeightObservationTime", nullptr, v));
    EXPECT_EQ(v.ToTime64(), 123456);
}

TEST_F(SetupModelTest, WithoutABoundRecordLoadingOnlyCopiesTheFieldCopy) {
    model.SetValue(20002, ZtsValue(3.0), nullptr, true);
    model.SetValue(20002, ZtsValue(4.0));
    // Version 200 opens all the gates tested above, so the missing record alone is what keeps
    // values from being read. The current 4 is dropped for the field's 3.
    model.LoadFieldSetup(200);
    ZtsValue v;
    model.GetValue(20002, v);
    EXPECT_DOUBLE_EQ(v.ToDouble(), 3.0);
}

TEST_F(SetupModelTest, SystemResultsAreReadOnlyAboveVersion151) {
    const auto def = SetupVariableDefinition();
    Bind(model.ResultsRecord(), *def);
    for (int32_t id = 21001; id <= 21015; ++id) {
        // Each result gets its place in the range, 1 to 15, so a mix-up between two members would
        // be seen.
        ASSERT_TRUE(model.ResultsRecord().record.SetField(GetSetupFieldName(id).c_str(), nullptr,
                                                          ZtsValue(double(id - 21000))));
    }
    // The results need a version greater than 151. At exactly 151 the load leaves them at zero,
    // although the record is bound and filled.
    model.LoadResults(151);
    ZtsValue v;
    ASSERT_TRUE(model.GetResultValue(21005, v));
    EXPECT_DOUBLE_EQ(v.ToDouble(), 0.0);
    model.LoadResults(152);
    for (int32_t id = 21001; id <= 21015; ++id) {
        ASSERT_TRUE(model.GetResultValue(id, v));
        EXPECT_DOUBLE_EQ(v.ToDouble(), double(id - 21000)) << id;
    }
    // The results block has the instrument's layout.
    const auto block = model.CopyResults();
    EXPECT_EQ(block[692], 1);   // compassCal_H
    EXPECT_EQ(block[764], 13);  // setTime_Status

    // Changes the model alone. The record keeps the 13 set at the start until a store at a high
    // enough version.
    model.SetResultValue(21013, ZtsValue(int32_t(77)));
    model.StoreResults(151);
    ASSERT_TRUE(
        model.ResultsRecord().record.GetField("systemResultsSetup.setTime_Status", nullptr, v));
    EXPECT_EQ(v.ToInt32(), 13) << "not written at version 151";
    model.StoreResults(152);
    ASSERT_TRUE(
        model.ResultsRecord().record.GetField("systemResultsSetup.setTime_Status", nullptr, v));
    EXPECT_EQ(v.ToInt32(), 77);
}

TEST_F(SetupModelTest, NamesAndSettingsTrees) {
    // Paths match in any case, but the brackets and the dot are part of the name: the underscore
    // form below is not found and gives -1.
    EXPECT_EQ(model.IdFromName("EDGES[1].METHOD"), 20016);
    EXPECT_EQ(model.IdFromName("Edges_1__Method"), -1);
    EXPECT_EQ(FindSetupIdByName("riverExtrapolationSettings.Top.nFitType"), 20018);

    model.SetValue(20018, ZtsValue(int32_t(2)));
    model.SetValue(20011, ZtsValue(7.5));
    model.SetValue(20017, ZtsValue(123.25));
    model.SetValue(20054, ZtsValue(int32_t(99)));
    VexLib::CollectionRef cleaned;
    // Cleaning turns each bracket and each dot into an underscore, so Edges[0].DistanceToBank
    // becomes Edges_0__DistanceToBank, with two underscores in a row.
    model.SaveToSettings(cleaned, true);
    VexLib::CollectionRef node = cleaned.FindNode("Setup");
    EXPECT_GE(node.FindIndex("riverExtrapolationSettings_Top_nFitType"), 0);
    // The variant type follows the field type, so a byte, a float and a double each keep their
    // width in the tree.
    EXPECT_EQ(node.PeekValue("riverExtrapolationSettings_Top_nFitType", {}).Type(), VexLib::VT_UI1);
    EXPECT_EQ(node.PeekValue("Edges_0__DistanceToBank", {}).Type(), VexLib::VT_R4);
    EXPECT_EQ(node.PeekValue("RatedDischarge", {}).Type(), VexLib::VT_R8);
    EXPECT_LT(node.FindIndex("startGaugeHeightObservationTime"), 0)
        << "time stamps are not written";

    // Without cleaning the names are member paths and read back into the current copy.
    VexLib::CollectionRef plain;
    model.SaveToSettings(plain, false);
    SetupModel loaded(table, nullptr);
    loaded.LoadFromSettings(plain);
    ZtsValue v;
    loaded.GetValue(20018, v);
    EXPECT_EQ(v.ToInt32(), 2);
    loaded.GetValue(20011, v);
    EXPECT_DOUBLE_EQ(v.ToDouble(), 7.5);
    loaded.GetValue(20017, v);
    EXPECT_DOUBLE_EQ(v.ToDouble(), 123.25);
    loaded.GetValue(20054, v);
    // The 99 never reached the tree, so the new model keeps its initial zero.
    EXPECT_EQ(v.ToTime64(), 0);
    EXPECT_FLOAT_EQ(BlockFloat(loaded.CopyFieldSetup(), 44), 0.0f) << "the field copy is untouched";
    // A text that is no number leaves the value; a number as text is read.
    VexLib::CollectionRef texts;
    texts.GetNode("Setup").SetValue("sensorDepth", VexLib::Variant::Text("deep"));
    texts.GetNode("Setup").SetValue("userSalinity", VexLib::Variant::Text("3.5"));
    // Gives the depth a value of its own first, so that unreadable text can be seen to leave it
    // and not reset it to zero.
    loaded.SetValue(20009, ZtsValue(1.25));
    loaded.LoadFromSettings(texts);
    loaded.GetValue(20009, v);
    EXPECT_DOUBLE_EQ(v.ToDouble(), 1.25);
    loaded.GetValue(20008, v);
    EXPECT_DOUBLE_EQ(v.ToDouble(), 3.5);
    // Cleaned names are no member paths: nothing is read from them.
    SetupModel fromCleaned(table, nullptr);
    fromCleaned.LoadFromSettings(cleaned);
    fromCleaned.GetValue(20018, v);
    // The tree holds 2 under the cleaned name, so the zero shows that the name was not matched. A
    // tree meant to be loaded again has to be saved without cleaning.
    EXPECT_EQ(v.ToInt32(), 0);
}

TEST_F(SetupModelTest, LoadsTheSetupAndResultsFromASample) {
    // The blocks start as zeros, so whatever is not put below reads as zero, as the start edge
    // does at the end.
    uint8_t user[228] = {};
    uint8_t extrapolation[36] = {};
    uint8_t sensors[52] = {};
    SampleAdpProfile profile{};
    // The type of the value decides how many bytes are written, hence the casts at each call. A
    // plain int at offset 26 would write four bytes and run over the next field at 27.
    auto put = [](uint8_t* block, size_t offset, auto value) {
        std::memcpy(block + offset, &value, sizeof value);
    };
    put(user, 4, int8_t(2));             // CoordinateSystem
    put(user, 6, int8_t(1));             // TrackReference
    // The sample keeps scaled integers while the model keeps the entry's unit: -1234 * 0.01 =
    // -12.34 degrees, and in the same way 250 mm becomes 0.25 m and 2050 becomes 20.5 C.
    put(user, 12, int32_t(-1234));       // MagneticDeclination, 0.01 deg
    put(user, 16, 12.5f);                // DistanceToBank1, m
    put(user, 26, uint8_t(3));           // EdgeSpare1[0]
    put(user, 27, uint8_t(1));           // EdgeSpare1[1]
    put(user, 42, uint16_t(250));        // ScreeningDistance, mm
    put(user, 56, int32_t(2050));        // UserTemperature, 0.01 C
    put(user, 72, int32_t(95));          // compassCal_Spare2: the duration
    put(user, 88, 3.5f);                 // compassCal_M
    put(user, 100, int16_t(-7));         // systemTest_Battery
    // 23456 * 0.1 mm is 2.3456 m, but the entry is a whole number of metres, so 2 is expected and
    // the fraction is lost.
    put(user, 204, int32_t(23456));      // StartGaugeHeight, 0.1 mm
    put(user, 212, int64_t(987654321));  // StartGaugeHeightObservationTime
    put(extrapolation, 4, 0.1667f);      // dExponentTop
    put(extrapolation, 2, uint8_t(20));  // ExtraSpare2Top[0]
    put(sensors, 49, uint8_t(2));        // HeadingSource
    // The depth comes from the profile and not from the user block: 1500 mm becomes 1.5 m under id
    // 20009.
    profile.transducerDepth = 1500;      // mm

    model.LoadFromSample(user, profile, extrapolation, sensors, 200);
    struct Case {
        int32_t id;
        double expected;
    };
    const Case cases[] = {{20004, 2},   {20005, 1},        {20002, -12.34}, {20011, 12.5},
                          {20036, 3},   {20037, 1},        {20010, 0.25},   {20032, 20.5},
                          {20009, 1.5}, {20020, 0.1667},   {20040, 20},     {20043, 2},
                          {20052, 2},   {20054, 987654321}};
    for (const Case& c : cases) {
        ZtsValue v;
        ASSERT_TRUE(model.GetValue(c.id, v)) << c.id;
        EXPECT_NEAR(v.ToDouble(), c.expected, 1e-5) << c.id;
        // Loading from a sample fills both copies, so no entry may differ from its field value.
        EXPECT_FALSE(model.IsChangedFromField(c.id)) << c.id;
    }
    ZtsValue v;
    // The same call fills the results too, taking them from the user block: the duration put at
    // offset 72 appears under id 21006.
    model.GetResultValue(21006, v);
    EXPECT_EQ(v.ToInt32(), 95);
    model.GetResultValue(21005, v);
    EXPECT_DOUBLE_EQ(v.ToDouble(), 3.5);
    model.GetResultValue(21008, v);
    EXPECT_EQ(v.ToInt32(), -7);
    EXPECT_EQ(model.GetStartEdge(), 0);
}

}  // namespace
}  // namespace tessaro
