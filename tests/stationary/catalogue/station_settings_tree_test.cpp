// The station model's settings tree: the station values through a tree file, which
// station nodes apply, the processing values and their defaults, the instrument node,
// and values of the wrong type in a damaged ".wsp".
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/collection_data.h"
#include "base/memory_stream.h"
#include "catalogue/setup_entry_table.h"
#include "processing/sample_blocks.h"
#include "stationary/catalogue/station_model.h"
#include "tests/support/log_capture.h"
#include "tests/support/settings_tree.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

using VexLib::CollectionRef;
using VexLib::Variant;

// Every one of the 29 tree values of a station set away from its default, so a value
// that is not written or not read shows.
void SetEditedValues(StationSetup& s, int n) {
    s.active = 0;
    s.isEdge = 1;
    // Only the location and the observation time differ between stations, here -120000, -119999
    // and -119998 for n of 0 to 2, so values that land on the wrong station show up in the
    // comparison.
    s.midLocationInTNTHMM = -120000 + n;
    s.sensorDepthInTNTHMM = 3500;
    s.surfaceType = 2;
    s.iceDepthInTNTHMM = 4100;
    s.slushDepthInTNTHMM = 5200;
    s.iceThicknessInTNTHMM = 900;
    s.userWaterDepthInTNTHMM = 31000;
    s.velocityCorrectionFactor = 0.95f;
    // The largest value 16 bits hold; a signed or narrower step on the way through the tree would
    // change it.
    s.screeningDistanceInTNTHMM = 65535;
    s.gaugeHeightInTNTHMM = -2500;
    s.auxGaugeHeightInTNTHMM = 7700;
    s.gaugeHeightObservationTime = 851'234'567'890'123 + n;  // more digits than a float holds
    s.enableCompass = 0;
    s.nFitTypeTop = 2;
    s.nEntireProfileTop = 1;
    s.dExponentTop = 0.2f;
    s.nCellsTop = 3;
    s.nPercentageTop = 25;
    s.nFitTypeBot = 0;
    s.nEntireProfileBot = 2;
    s.dExponentBot = 0.1f;
    s.nCellsBot = 4;
    s.nPercentageBot = 30;
    s.nDiscardType = 2;
    s.nDiscardCells = 5;
    s.dDiscardPercent = 12.5f;
    s.useGps = 1;
}

// The fixture owns the entry table and hands it to each model it makes, so the table outlives the
// models held by a test body.
class StationSettingsTreeTest : public ::testing::Test {
protected:
    // Builds a model whose stations hold reset values apart from an id and a location. Ids count
    // from 1 while the tree's station nodes count from 0, so node "0" belongs to station id 1. The
    // default process of 2 is the one under which station values are read and written.
    std::unique_ptr<StationModel> MakeModel(int stationCount, int32_t process = 2) {
        auto m = std::make_unique<StationModel>(table, nullptr);
        m->process = process;
        for (int i = 0; i < stationCount; ++i) {
            StationRecord r;
            // The reset comes before the id and the location, which it would otherwise overwrite.
            r.data.stationSetup.Reset();
            r.data.stationSetup.stationId = uint16_t(i + 1);
            r.data.stationSetup.midLocationInTNTHMM = 10000 * i;
            m->stations.Add(r);
        }
        return m;
    }
    // Returns a reference into the model's own record, so a test edits the station in place; i
    // must be below the station count.
    static StationSetup& Setup(StationModel& m, int i) {
        return m.stations.At(i)->data.stationSetup;
    }

    const SetupEntryTable table{SetupLayout::kStationary};
};

// Takes the values from a model to a tree, to a file, to a second tree and into a second model.
// The second model starts from defaults, so an edited value can only have reached it through the
// file.
TEST_F(StationSettingsTreeTest, StationValuesRoundTripThroughATreeFile) {
    auto saved = MakeModel(3);
    for (int i = 0; i < 3; ++i) SetEditedValues(Setup(*saved, i), i);
    saved->options.thresholds.minCellSnr = 4.5f;
    saved->factors[1] = -2.25f;
    CollectionRef tree;
    EXPECT_EQ(saved->WriteSettingsTree(tree, false, true), 1);

    for (const char* node : {"Setup", "SiteInfo", "Processing", "MidSection"})
        EXPECT_GE(tree.FindIndex(node), 0) << node;
    CollectionRef first = tree.FindNode("MidSection").FindNode("Stations").FindNode("0");
    // Stops the test on a wrong count, since the last name is looked up at index 28; the two names
    // then pin both ends of the order.
    ASSERT_EQ(first.Count(), 29);
    EXPECT_EQ(first.GetName(0), "Active");
    EXPECT_EQ(first.GetName(28), "UseGps");
    // Lengths stay in tenths of a millimetre, each value in its member's type.
    EXPECT_EQ(first.PeekValue("SensorDepth", Variant()), Variant::UI4(3500));
    EXPECT_EQ(first.PeekValue("ScreeningDistanceInTNTHMM", Variant()), Variant::UI2(65535));
    // The key says millimetres, but the number is the member's own 900, which is 90 mm; nothing is
    // scaled on the way.
    EXPECT_EQ(first.PeekValue("IceThicknessInMM", Variant()), Variant::UI4(900));
    EXPECT_EQ(first.PeekValue("TopPercentage", Variant()), Variant::UI1(25));
    EXPECT_EQ(first.PeekValue("DiscardPercent", Variant()), Variant::R4(12.5f));

    TempFolder folder;
    const std::string path = folder.File("measurement.wsp");
    ASSERT_TRUE(tree.SaveToFile(path));
    CollectionRef reread;
    ASSERT_TRUE(reread.LoadFromFile(path));

    // Needs the same number of stations as the saved model, because reading fills stations that
    // exist and adds none.
    auto loaded = MakeModel(3);
    ASSERT_EQ(loaded->ReadSettingsTree(reread), 1);
    EXPECT_FLOAT_EQ(loaded->options.thresholds.minCellSnr, 4.5f);
    EXPECT_FLOAT_EQ(loaded->factors[1], -2.25f);
    for (int i = 0; i < 3; ++i) {
        // Compares the whole struct, including the station id, which is not among the 29 tree
        // values; it matches because MakeModel numbers both models alike.
        EXPECT_EQ(std::memcmp(&Setup(*loaded, i), &Setup(*saved, i), sizeof(StationSetup)), 0)
            << "station " << i;
    }

    // Saving the model it was read into gives the same tree again.
    CollectionRef again, expected;
    loaded->WriteSettingsTree(again, false, true);
    saved->WriteSettingsTree(expected, false, true);
    EXPECT_EQ(test::TreeBytes(again), test::TreeBytes(expected));
}

TEST_F(StationSettingsTreeTest, StationNodesApplyToTheStationTheirNameNumbers) {
    auto model = MakeModel(3);
    // A value away from the default, so that keeping it can be told from resetting it when the key
    // is missing.
    Setup(*model, 1).useGps = 1;
    CollectionRef tree;
    // GetNode creates the path in the empty tree. The reference stays tied to that node, so keys
    // added by the later read are visible through it.
    CollectionRef stations = tree.GetNode("MidSection").GetNode("Stations");
    stations.GetNode("0").SetValue("SensorDepth", Variant::UI4(1111));
    stations.GetNode("1").SetValue("SensorDepth", Variant::UI4(2222));  // no "UseGps"
    stations.GetNode("7").SetValue("SensorDepth", Variant::UI4(7777));  // no such station
    stations.GetNode("-1").SetValue("SensorDepth", Variant::UI4(9999));
    // Station 2 exists, so the name alone would match; its depth must stay 0 because the entry is
    // not a node.
    stations.SetValue("2", Variant::UI4(3333));  // a value, not a station node

    model->ReadSettingsTree(tree);
    EXPECT_EQ(Setup(*model, 0).sensorDepthInTNTHMM, 1111u);
    EXPECT_EQ(Setup(*model, 1).sensorDepthInTNTHMM, 2222u);
    EXPECT_EQ(Setup(*model, 1).useGps, 1) << "a missing key leaves the member as it was";
    EXPECT_EQ(Setup(*model, 2).sensorDepthInTNTHMM, 0u);
    // Reading completes the station nodes with the members' values.
    EXPECT_EQ(stations.FindNode("1").PeekValue("UseGps", Variant()), Variant::UI1(1));
    // The node without a station is left alone: it still holds just the depth set above and is not
    // filled up with the other keys.
    EXPECT_EQ(stations.FindNode("7").Count(), 1);
}

TEST_F(StationSettingsTreeTest, OnlyAStationMeasurementHasStationValues) {
    auto model = MakeModel(2, /*process=*/1);
    CollectionRef written;
    model->WriteSettingsTree(written, true, false);
    EXPECT_LT(written.FindIndex("MidSection"), 0);
    EXPECT_LT(written.FindIndex("SiteInfo"), 0);

    CollectionRef tree;
    // Differs from the member's 1, so applying it by mistake would show. The count checked
    // afterwards proves that the node was not completed either.
    tree.GetNode("MidSection").GetNode("Stations").GetNode("0").SetValue("Active", Variant::I4(0));
    model->ReadSettingsTree(tree);
    EXPECT_EQ(Setup(*model, 0).active, 1);
    EXPECT_EQ(tree.FindNode("MidSection").FindNode("Stations").FindNode("0").Count(), 1);
}

TEST_F(StationSettingsTreeTest, ATreeWithoutProcessingGivesItsDefaultsAndThenHoldsThem) {
    auto model = MakeModel(1);
    // Neither 9 is a default, so the read has to overwrite both. This is unlike the station
    // values, where a missing key leaves the member as it was.
    model->options.thresholds.minCellSnr = 9;
    model->factors[1] = 9;
    CollectionRef tree;
    model->ReadSettingsTree(tree);
    EXPECT_FLOAT_EQ(model->options.thresholds.minCellSnr, 1.0f);
    EXPECT_FLOAT_EQ(model->factors[1], 0.0f);
    CollectionRef processing = tree.FindNode("Processing");
    // The read also writes the defaults into the tree it was given, the threshold in single and
    // the correction in double precision.
    EXPECT_EQ(processing.FindNode("Screening").PeekValue("MinCellSnr", Variant()),
              Variant::R4(1.0f));
    EXPECT_EQ(processing.FindNode("Corrections").PeekValue("HeadingCorrection", Variant()),
              Variant::R8(0.0));
}

TEST_F(StationSettingsTreeTest, TheSystemNodeDescribesTheSecondToLastStation) {
    // With one station there is no second to last, so the call returns 0 and adds nothing to the
    // tree.
    auto one = MakeModel(1);
    CollectionRef empty;
    EXPECT_EQ(one->WriteSystemNode(empty), 0);
    EXPECT_EQ(empty.Count(), 0);

    auto model = MakeModel(3);
    const char* serials[3] = {"A", "0123456789", "C"};  // B fills all ten characters
    for (int i = 0; i < 3; ++i) {
        // Zeroed first because the copy below brings no terminator: "A" and "C" end at the zero
        // bytes that follow. The ten-character serial has none, so its reader must stop at the
        // field's length.
        SampleSystemBlock system{};
        std::memcpy(system.serialNumber, serials[i], std::strlen(serials[i]));
        system.firmwareVersion = int8_t('A' + i);
        system.firmwareRevision = int8_t(-i);
        // Gives the middle station 2, and its node is expected to hold two frequencies, leaving
        // out the third, 500. The neighbours hold 1 and 3, so using the wrong station would change
        // the count.
        system.nxdcrConfigs = int8_t(i + 1);
        system.frequency[0] = uint16_t(3000 + i);
        system.frequency[1] = 1000;
        system.frequency[2] = 500;
        StoreBlock(system, model->stations.At(i)->data.system);
    }
    CollectionRef tree;
    ASSERT_EQ(model->WriteSystemNode(tree), 1);
    ASSERT_EQ(tree.Count(), 1);
    CollectionRef hw = tree.FindNode("SystemHW");
    ASSERT_EQ(hw.Count(), 4);
    EXPECT_EQ(hw.PeekValue("SerialNumber", Variant()), Variant::Text("0123456789"));
    EXPECT_EQ(hw.PeekValue("FirmwareVersion", Variant()), Variant::I1('B'));
    EXPECT_EQ(hw.PeekValue("FirmwareRevision", Variant()), Variant::I1(-1));
    CollectionRef frequency = hw.FindNode("Frequency");
    ASSERT_EQ(frequency.Count(), 2);
    EXPECT_EQ(frequency.GetName(0), "F0");
    // 3000 + 1 marks index 1 of the three stations as the source.
    EXPECT_EQ(frequency.PeekValue("F0", Variant()), Variant::UI2(3001));
    EXPECT_EQ(frequency.PeekValue("F1", Variant()), Variant::UI2(1000));
}

// tests/fuzz/corpus/fuzz_settings_file holds the same file.
TEST_F(StationSettingsTreeTest, ADamagedSidecarReadsItsWrongValuesAsMissing) {
    CollectionRef tree;
    std::string error;
    // The data folder macro has to be a string literal, as it is joined to the file name at
    // compile time.
    ASSERT_TRUE(tree.LoadFromFile(TESSARO_STATIONARY_TEST_DATA "/text_for_number.wsp", &error))
        << error;
    auto model = MakeModel(2);
    // These values are set before the read so that a refused entry can be seen to leave them. Cut
    // to 16 bits, 70000 would give 4464 rather than the 300 kept here.
    Setup(*model, 0).sensorDepthInTNTHMM = 4000;
    Setup(*model, 0).screeningDistanceInTNTHMM = 300;
    Setup(*model, 0).useGps = 1;
    // Not the default of 1, so falling back to the default differs from keeping the old value.
    model->options.thresholds.minCellSnr = 6;

    // Has to exist before the read, whose messages are checked at the end.
    LogCapture log;
    // Wrong values do not fail the read as a whole; it still returns 1 and the good entries beside
    // them are applied.
    EXPECT_EQ(model->ReadSettingsTree(tree), 1);
    const StationSetup& s = Setup(*model, 0);
    EXPECT_EQ(s.sensorDepthInTNTHMM, 4000u) << "\"deep\" is no number";
    EXPECT_EQ(s.screeningDistanceInTNTHMM, 300) << "70000 does not fit 16 bits";
    EXPECT_EQ(s.useGps, 1) << "an empty text is no number";
    EXPECT_EQ(s.active, 0) << "a text holding a number converts";
    EXPECT_FLOAT_EQ(s.velocityCorrectionFactor, 0.9f) << "with a decimal comma too";
    EXPECT_FLOAT_EQ(s.dExponentTop, 0.25f);
    EXPECT_EQ(Setup(*model, 1).isEdge, 0);
    EXPECT_FLOAT_EQ(model->options.thresholds.minCellSnr, 1.0f) << "read as missing: the default";
    EXPECT_FLOAT_EQ(model->factors[1], 1.5f);
    // Each refused value must be logged under its key, including the threshold that fell back to
    // its default.
    for (const char* key :
         {"SensorDepth", "ScreeningDistanceInTNTHMM", "UseGps", "IsEdge", "MinCellSnr"})
        EXPECT_TRUE(log.Has("settings", key)) << key;
}

}  // namespace
}  // namespace tessaro
