// The stationary setup model: the setup and results lists, the display conversion of
// the "UserSetup"-kept parameters, loading from a sample's records against a bound
// "RiverUserSetup" record, change detection and the "Setup" settings node.
#include "stationary/catalogue/station_setup_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "records/sample_tables.h"
#include "records/zts_record.h"

namespace tessaro {

namespace {

using UserSetupBlock = StationSetupModel::UserSetupBlock;

// Writes one member of a stationary "UserSetup" block by its description.
void PutMember(UserSetupBlock& block, const char* name, const ZtsValue& value) {
    SampleInfo info;
    BuildStationSampleInfo(info);
    for (const SampleRecordInfo& t : info.tables) {
        if (t.tableId == 134) {
            ASSERT_TRUE(WriteFieldValue(t, name, block.data(), value)) << name;
            return;
        }
    }
    FAIL() << "no UserSetup table";
}

template <typename T>
T StationSetupModelAt(const UserSetupBlock& block, size_t offset) {
    T v;
    std::memcpy(&v, block.data() + offset, sizeof v);
    return v;
}

// The part of the instrument's "RiverUserSetup" these tests bind.
std::unique_ptr<ZtsStructureDef> RiverUserSetupDefinition() {
    auto s = std::make_unique<ZtsStructureDef>();
    s->Begin(kRiverUserSetupName);
    s->AddMember("userSalinity", kZtsFloat, "ppt");
    s->AddMember("userTemperature", kZtsFloat, "C");
    s->AddMember("fixedSoundSpeed", kZtsFloat, "m/s");
    s->AddMember("useMeasuredTemperature", kZtsByte);
    s->AddMember("useFixedSoundSpeed", kZtsByte);
    s->AddMember("dischargeMethod", kZtsLong);
    s->AddMember("WaterTemperature", kZtsFloat, "C");
    s->UpdateSize();
    return s;
}

class StationSetupModelTest : public ::testing::Test {
protected:
    const SetupEntryTable table{SetupLayout::kStationary};
    StationSetupModel model{table, nullptr};
};

}  // namespace

TEST(StationSetupTable, ListsThirtyEightSetupAndSixteenResultEntries) {
    const SetupEntryTable table(SetupLayout::kStationary);
    ASSERT_EQ(table.SetupEntries().size(), 38u);
    EXPECT_EQ(table.ResultEntries().size(), 16u);
    EXPECT_EQ(table.FindSetupEntry(20030), nullptr);
    EXPECT_EQ(table.SetupEntries().back().id, 20038);
    int kept = 0;
    for (const SetupEntry& e : table.SetupEntries()) kept += e.userSetupKept;
    EXPECT_EQ(kept, 13);
    // Left distance: metres and feet, but English factor 1.
    const SetupEntry* left = table.FindSetupEntry(20011);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->englishUnit, u"ft");
    EXPECT_EQ(left->englishFactor, 1.0);
    EXPECT_EQ(table.FindSetupEntry(20003)->label, u"Tagline Azimuth");
    EXPECT_EQ(table.FindResultEntry(21015)->labelStringId, 26777);
    // Building again leaves one entry per id.
    SetupEntryTable again(SetupLayout::kStationary);
    again.BuildSetupEntries();
    EXPECT_EQ(again.SetupEntries().size(), 38u);
    // 20038 has an entry but no field, so the setup model refuses it.
    SetupFieldLayout layout;
    EXPECT_FALSE(GetSetupFieldLayout(20038, layout, SetupLayout::kStationary));
    EXPECT_TRUE(GetSetupFieldLayout(20032, layout, SetupLayout::kStationary));
    EXPECT_EQ(layout.type, kZtsNoData);
    // The moving-boat layout keeps its own members.
    EXPECT_EQ(GetSetupFieldName(20033), "fixedSoundSpeed");
    EXPECT_EQ(GetSetupFieldName(20033, SetupLayout::kStationary), "userTemperature");
}

TEST_F(StationSetupModelTest, DisplayValuesConvertThroughTheEntry) {
    UserSetupBlock user{};
    PutMember(user, "TaglineAzimuth", ZtsValue(int32_t(29)));
    PutMember(user, "WaterTemperature", ZtsValue(20.0));
    PutMember(user, "TransducerDepthInM", ZtsValue(0.5));
    PutMember(user, "RatedDischarge", ZtsValue(10.0));
    PutMember(user, "StationaryDischargeMethod", ZtsValue(int32_t(1)));
    model.LoadUserSetup(user, true, true);

    struct Case {
        int32_t id;
        bool metric;
        bool listed;
        double display;
    };
    const Case cases[] = {
        {20003, true, true, 0.29},            // raw 29, hundredths of a degree
        {20037, true, true, 20.0},            // degC
        {20037, false, true, 68.0},           // x 1.8 + 32
        {20009, false, true, 0.5 * 3.28084},  // ft
        {20017, false, true, 10.0 * 35.31467011169671},
        {20032, true, true, 1.0},
        {20008, true, true, 0.0},   // listed, not kept: the conversion of 0
        {20033, false, true, 0.0},  // English offset 0
        {20030, true, false, 0.0},  // no entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        double v = -1;
        EXPECT_EQ(model.GetDisplayValue(c.id, v, c.metric), c.listed);
        EXPECT_NEAR(v, c.display, 1e-9);
    }
    double raw = 0;
    ASSERT_TRUE(model.GetRawValue(20003, raw));
    EXPECT_EQ(raw, 29.0);

    // Back: 12.35 degrees stores 1235; 68 degF stores 20 degC; integers round half away.
    ASSERT_TRUE(model.SetDisplayValue(20003, 12.35, true, false));
    EXPECT_EQ(StationSetupModelAt<uint16_t>(model.UserSetup(), 8), 1235);
    ASSERT_TRUE(model.SetDisplayValue(20037, 68.0, false, false));
    EXPECT_EQ(StationSetupModelAt<float>(model.UserSetup(), 76), 20.0f);
    ASSERT_TRUE(model.SetDisplayValue(20032, -2.5, true, false));
    EXPECT_EQ(StationSetupModelAt<int32_t>(model.UserSetup(), 52), -3);
    EXPECT_TRUE(model.SetDisplayValue(20008, 5.0, true, false));  // accepted, nothing kept
    EXPECT_FALSE(model.SetDisplayValue(20030, 5.0, true, false));
    // The field copy kept the loaded values; a reset brings one back.
    EXPECT_EQ(StationSetupModelAt<uint16_t>(model.FieldUserSetup(), 8), 29);
    ASSERT_TRUE(model.ResetUserSetupValue(20003));
    EXPECT_EQ(StationSetupModelAt<uint16_t>(model.UserSetup(), 8), 29);
    EXPECT_FALSE(model.ResetUserSetupValue(20030));
}

TEST_F(StationSetupModelTest, AFreshModelShowsEarthCoordinatesAndNoStartEdge) {
    double v = 0;
    ASSERT_TRUE(model.GetDisplayValue(20004, v, true));
    EXPECT_EQ(v, 2.0);
    EXPECT_EQ(StationSetupModelAt<int8_t>(model.FieldUserSetup(), 4), 0);
    EXPECT_EQ(model.GetStartEdge(), 0);
    EXPECT_EQ(model.GetUserTemperature(), 0.0);
}

TEST_F(StationSetupModelTest, ChangesAreFoundOnTheUserSetupAndTheRiverUserSetupPaths) {
    UserSetupBlock user{};
    PutMember(user, "StationaryDischargeMethod", ZtsValue(int32_t(1)));
    model.LoadUserSetup(user, true, true);
    ASSERT_TRUE(model.Model().SetValue(20008, ZtsValue(30.0), nullptr, true));
    ASSERT_TRUE(model.Model().SetValue(20037, ZtsValue(4.0), nullptr, true));  // no field: nothing
    for (int32_t id : {20032, 20008, 20037, 20030})
        EXPECT_FALSE(model.IsChangedFromField(id)) << id;

    // UserSetup path: exact comparison of the two copies.
    ASSERT_TRUE(model.SetDisplayValue(20032, 0.0, true, false));
    EXPECT_TRUE(model.IsChangedFromField(20032));
    // RiverUserSetup path: within 1e-6 of the larger magnitude counts as unchanged.
    ASSERT_TRUE(model.Model().SetValue(20008, ZtsValue(30.00001), nullptr, false));
    EXPECT_FALSE(model.IsChangedFromField(20008));
    ASSERT_TRUE(model.Model().SetValue(20008, ZtsValue(30.1), nullptr, false));
    EXPECT_TRUE(model.IsChangedFromField(20008));
    // The RiverUserSetup path never reports the members without a field.
    EXPECT_FALSE(model.Model().IsChangedFromField(20032));
    EXPECT_FALSE(model.Model().IsChangedFromField(20037));
    ZtsValue empty;
    ASSERT_TRUE(model.Model().GetValue(20037, empty));
    EXPECT_TRUE(empty.IsNoData());
}

TEST_F(StationSetupModelTest, LoadingFromASampleFollowsTheSetupRecordLength) {
    const auto def = RiverUserSetupDefinition();
    ZtsNamedRecord& bound = model.Model().UserSetupRecord();
    std::string zeros(def->size, '\0');
    bound.record.SetDefinition(def.get());
    ASSERT_TRUE(bound.record.CopyData(zeros.data(), def->size));
    ASSERT_TRUE(bound.record.SetField("userSalinity", "ppt", ZtsValue(0.5)));
    ASSERT_TRUE(bound.record.SetField("userTemperature", "C", ZtsValue(12.5)));
    ASSERT_TRUE(bound.record.SetField("dischargeMethod", nullptr, ZtsValue(int32_t(7))));

    // The sample's UserSetup, placed by its description (UserTemperature at 66).
    UserSetupBlock user{};
    PutMember(user, "UserSalinity", ZtsValue(int32_t(3500)));
    PutMember(user, "UserTemperature", ZtsValue(int32_t(2000)));
    PutMember(user, "EdgeMethod1", ZtsValue(int32_t(2)));
    PutMember(user, "compassCal_H", ZtsValue(int32_t(9)));
    PutMember(user, "compassCal_M", ZtsValue(0.75));
    EXPECT_EQ(StationSetupModelAt<int32_t>(user, 66), 2000);
    uint8_t extrapolation[36] = {};
    extrapolation[0] = 2;  // nFitTypeTop

    struct Case {
        uint16_t length;
        double temperature;  // 20033: from the record, skipped up to 102 (then zeroed)
        int32_t compassH;    // 21001: from the sample from 231 on
    };
    const Case cases[] = {{102, 0.0, 0}, {230, 12.5, 0}, {231, 12.5, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        StationSetupModel m(table, nullptr);
        m.Model().UserSetupRecord().record.SetDefinition(def.get());
        ASSERT_TRUE(m.Model().UserSetupRecord().record.CopyData(bound.record.GetData(), def->size));
        m.LoadSetupRecords(user, extrapolation, c.length);
        ZtsValue v;
        ASSERT_TRUE(m.Model().GetValue(20008, v));
        EXPECT_NEAR(v.ToDouble(), 0.5, 1e-6);  // the bound record wins over the sample
        EXPECT_NEAR(m.GetUserTemperature(), c.temperature, 1e-6);
        ASSERT_TRUE(m.Model().GetValue(20013, v));
        EXPECT_EQ(v.ToInt64(), 0);  // the record has no edges, so the read zeroed them
        ASSERT_TRUE(m.Model().GetResultValue(21001, v));
        EXPECT_EQ(v.ToInt64(), c.compassH);
        ASSERT_TRUE(m.Model().GetResultValue(21005, v));
        EXPECT_NEAR(v.ToDouble(), c.compassH ? 0.75 : 0.0, 1e-6);
    }

    // Without a bound record the sample's values stay, in both copies.
    StationSetupModel unbound(table, nullptr);
    unbound.LoadSetupRecords(user, extrapolation, 231);
    ZtsValue v;
    ASSERT_TRUE(unbound.Model().GetValue(20033, v));
    EXPECT_NEAR(v.ToDouble(), 20.0, 1e-6);
    ASSERT_TRUE(unbound.Model().GetValue(20018, v));
    EXPECT_EQ(v.ToInt64(), 2);
    EXPECT_FALSE(unbound.Model().IsChangedFromField(20033));
}

// A recorded sample carries the session's system results from a set-up record of 231
// bytes on (the compass calibration, the system test and the clock), none before.
TEST_F(StationSetupModelTest, RecordedSamplesCarryTheSystemResultsFrom231On) {
    SetupModel& setup = model.Model();
    ASSERT_TRUE(setup.SetResultValue(21001, ZtsValue(int32_t(9))));
    ASSERT_TRUE(setup.SetResultValue(21005, ZtsValue(87.5)));
    ASSERT_TRUE(setup.SetResultValue(21008, ZtsValue(int32_t(1))));
    ZtsValue when;
    when.SetTime64(846720000000000);
    ASSERT_TRUE(setup.SetResultValue(21012, when));
    ASSERT_TRUE(setup.SetResultValue(21013, ZtsValue(int32_t(2))));
    ASSERT_TRUE(setup.SetResultValue(21015, when));
    for (const uint16_t length : {uint16_t(230), uint16_t(231)}) {
        SCOPED_TRACE(length);
        const bool carried = length >= 231;
        UserSetupBlock user{};
        model.StoreRecordingValues(user, length);
        // Read back as a loaded sample is read.
        StationSetupModel loaded(table, nullptr);
        uint8_t extrapolation[36] = {};
        loaded.LoadSetupRecords(user, extrapolation, 231);
        ZtsValue v;
        ASSERT_TRUE(loaded.Model().GetResultValue(21001, v));
        EXPECT_EQ(v.ToInt64(), carried ? 9 : 0);
        ASSERT_TRUE(loaded.Model().GetResultValue(21005, v));
        EXPECT_NEAR(v.ToDouble(), carried ? 87.5 : 0.0, 1e-6);
        ASSERT_TRUE(loaded.Model().GetResultValue(21008, v));
        EXPECT_EQ(v.ToInt64(), carried ? 1 : 0);
        ASSERT_TRUE(loaded.Model().GetResultValue(21012, v));
        EXPECT_EQ(v.ToTime64(), carried ? 846720000000000 : 0);
        ASSERT_TRUE(loaded.Model().GetResultValue(21013, v));
        EXPECT_EQ(v.ToInt64(), carried ? 2 : 0);
        ASSERT_TRUE(loaded.Model().GetResultValue(21015, v));
        EXPECT_EQ(v.ToTime64(), carried ? 846720000000000 : 0);
    }
}

TEST_F(StationSetupModelTest, CopyIntoTheRiverUserSetupTakesTheSharedMembers) {
    UserSetupBlock user{};
    PutMember(user, "TaglineAzimuth", ZtsValue(int32_t(4550)));
    PutMember(user, "MagneticDeclination", ZtsValue(int32_t(-125)));
    PutMember(user, "RatedDischarge", ZtsValue(12.5));
    PutMember(user, "startEdge", ZtsValue(int32_t(1)));
    model.CopyUserSetupToRiverUserSetup(user);
    ZtsValue v;
    ASSERT_TRUE(model.Model().GetValue(20003, v));
    EXPECT_NEAR(v.ToDouble(), 45.5, 1e-5);
    ASSERT_TRUE(model.Model().GetValue(20002, v));
    EXPECT_NEAR(v.ToDouble(), -1.25, 1e-6);
    ASSERT_TRUE(model.Model().GetValue(20017, v));
    EXPECT_EQ(v.ToDouble(), 12.5);
    EXPECT_EQ(model.Model().GetStartEdge(), 1);
    // The field copy stays as it was.
    EXPECT_TRUE(model.Model().IsChangedFromField(20003));
}

TEST_F(StationSetupModelTest, TheSetupNodeNamesValuesByTheirMemberPaths) {
    UserSetupBlock user{};
    PutMember(user, "TaglineAzimuth", ZtsValue(int32_t(29)));
    model.LoadUserSetup(user, true, true);
    ASSERT_TRUE(model.Model().SetValue(20018, ZtsValue(int32_t(2))));
    ASSERT_TRUE(model.Model().SetValue(20013, ZtsValue(int32_t(3))));
    VexLib::CollectionRef tree;
    ASSERT_TRUE(model.WriteSetupNode(tree, true));
    VexLib::CollectionRef node = tree.FindNode("Setup");
    auto find = [&](const char* key) { return node.FindIndex(key); };
    ASSERT_GE(find("riverExtrapolationSettings_Top_nFitType"), 0);
    EXPECT_EQ(node.GetValueAt(find("riverExtrapolationSettings_Top_nFitType")).Type(),
              VexLib::VT_UI1);
    EXPECT_EQ(node.GetValueAt(find("Edges_0__Method")).Type(), VexLib::VT_I2);
    // Kept ids: the metric display value as a double.
    const VexLib::Variant& azimuth = node.GetValueAt(find("transectAzimuth"));
    EXPECT_EQ(azimuth.Type(), VexLib::VT_R8);
    EXPECT_NEAR(azimuth.ToDouble(), 0.29, 1e-9);
    EXPECT_EQ(node.GetValueAt(find("WaterTemperature")).Type(), VexLib::VT_R8);
    EXPECT_LT(find("riverExtrapolationSettings.Top.nFitType"), 0);
    EXPECT_EQ(node.Count(), 36);  // 20001 to 20037 but 20030; no key for 20038

    // Written with the member paths as they are, the node reads back; the keys without
    // a field are passed over.
    VexLib::CollectionRef plain;
    ASSERT_TRUE(model.WriteSetupNode(plain, false));
    StationSetupModel back(table, nullptr);
    back.Model().LoadFromSettings(plain);
    ZtsValue v;
    ASSERT_TRUE(back.Model().GetValue(20018, v));
    EXPECT_EQ(v.ToInt64(), 2);
    ASSERT_TRUE(back.Model().GetValue(20013, v));
    EXPECT_EQ(v.ToInt64(), 3);
    ASSERT_TRUE(back.Model().GetValue(20033, v));
    EXPECT_EQ(v.ToDouble(), 0.0);  // "userTemperature" at offset 0 untouched by "dischargeMethod"
}

TEST_F(StationSetupModelTest, MembersAreFoundWhereTheBlocksDescriptionPutsThem) {
    // An instrument whose "UserSetup" keeps UserTemperature at 68 (and salinity at 10).
    SampleInfo info;
    BuildStationSampleInfo(info);
    SampleRecordInfo* user = nullptr;
    for (SampleRecordInfo& t : info.tables) {
        if (t.tableId == 134) user = &t;
    }
    ASSERT_NE(user, nullptr);
    user->Begin(134, "UserSetup", "SubSample", 130, 0);
    user->AddField("lead", "", kZtsByte, 10);
    user->AddField("UserSalinity", "ppt", kZtsWord, 1);
    user->AddField("gap", "", kZtsByte, 56);
    user->AddField("UserTemperature", "C", kZtsLong, 1);
    user->UpdateSizes();
    ASSERT_TRUE(model.SetRecordDescriptions(info));

    UserSetupBlock block{};
    const int32_t temperature = 2500;
    std::memcpy(block.data() + 68, &temperature, 4);
    const uint8_t extrapolation[36] = {};
    model.LoadSetupRecords(block, extrapolation, 231);
    EXPECT_NEAR(model.GetUserTemperature(), 25.0, 1e-6);

    // A description larger than the block is refused; the one in use stays.
    user->AddField("beyond", "", kZtsByte, 200);
    user->UpdateSizes();
    EXPECT_FALSE(model.SetRecordDescriptions(info));
    model.LoadSetupRecords(block, extrapolation, 231);
    EXPECT_NEAR(model.GetUserTemperature(), 25.0, 1e-6);
}

}  // namespace tessaro
