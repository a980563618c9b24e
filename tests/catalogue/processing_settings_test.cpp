/*
 * Checks how thresholds, corrections and per-sample use flags pass through a settings tree, and
 * how the last sample's system block becomes a hardware node. Each transect gets its samples
 * before settings are loaded, because the flags are addressed by list index. The saving test goes
 * through a real file, so the variant types have to survive as well as the values. Missing entries
 * count as success with defaults, while entries that do not convert make the load return false and
 * leave a log line.
 */
#include "processing/processing_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/collection_data.h"
#include "processing/sample_blocks.h"
#include "catalogue/transect_data.h"
#include "records/zts_types.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

using VexLib::CollectionRef;
using VexLib::Variant;

TEST(ProcessingSettings, MinimumBottomTrackRangeFollowsTheFrequency) {
    ProcessingSettings settings;
    settings.thresholds.vbMinPercentGood = 7;
    // Passing the settings' own block makes this a partial reset: minBtRange is derived from the
    // frequency, 1000000 giving 40, while the 7 set above survives. The later call without a block
    // restores 50.
    settings.SetDefaults(1000000, &settings.thresholds);
    EXPECT_EQ(settings.thresholds.minBtRange, 40);
    EXPECT_EQ(settings.thresholds.vbMinPercentGood, 7) << "a given block keeps its other values";

    settings.SetDefaults(500000);
    EXPECT_EQ(settings.thresholds.minBtRange, 20);
    EXPECT_EQ(settings.thresholds.vbMinPercentGood, 50) << "without a block every default returns";
    EXPECT_EQ(settings.thresholds.maxHeadingChange, 1000);
    EXPECT_FLOAT_EQ(settings.thresholds.minCellSnr, 1.0f);
    EXPECT_EQ(settings.thresholds.correlationScreening, 0);
    EXPECT_EQ(settings.thresholds.maxCorrelation, 40);
}

TEST(ProcessingSettings, FloatValuesReadAsInt16RoundHalfAwayFromZero) {
    // Exact halves tell the rounding modes apart: truncation and half-to-even would both give 2
    // here, not 3.
    EXPECT_EQ(ZtsValue(2.5f).ToInt16(), 3);
    EXPECT_EQ(ZtsValue(-2.5f).ToInt16(), -3);
}

// A transect with the given number of samples in list B.
void AddSamples(TransectData& t, int count) {
    for (int i = 0; i < count; ++i) {
        SampleRecord r;
        ASSERT_TRUE(t.listB.Add(r));
    }
}

TEST(TransectSettings, KeysRoundTripThroughATreeFile) {
    TransectData saved;
    AddSamples(saved, 3);
    saved.processingSettings.thresholds.minCellSnr = 4.5f;
    saved.headingCorrection = -2.25f;
    // Just the middle sample is switched off, so flags shifted by one place on loading would show.
    saved.listB.At(1)->use = 0;

    CollectionRef tree;
    saved.SaveSettings(tree, 200, false, true);
    CollectionRef samples = tree.FindNode("MovingBoat").FindNode("Samples");
    ASSERT_EQ(samples.Count(), 3);
    // The child names are the decimal list indices, which is how loading finds the record for each
    // flag.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(samples.GetName(i), std::to_string(i));
    EXPECT_EQ(samples.FindNode("1").PeekValue("Use", Variant()).Type(), VexLib::VT_INT);
    EXPECT_EQ(
        tree.FindNode("Processing").FindNode("Screening").PeekValue("MinCellSnr", Variant()).Type(),
        VexLib::VT_R4);

    TempFolder folder;
    const std::string path = folder.File("transect.wsp");
    ASSERT_TRUE(tree.SaveToFile(path));
    CollectionRef reread;
    ASSERT_TRUE(reread.LoadFromFile(path));

    TransectData loaded;
    AddSamples(loaded, 3);
    EXPECT_TRUE(loaded.LoadSettings(reread, 200));
    EXPECT_FLOAT_EQ(loaded.processingSettings.thresholds.minCellSnr, 4.5f);
    EXPECT_FLOAT_EQ(loaded.headingCorrection, -2.25f);
    EXPECT_EQ(loaded.listB.At(0)->use, 1);
    EXPECT_EQ(loaded.listB.At(1)->use, 0);
    EXPECT_EQ(loaded.listB.At(2)->use, 1);
}

TEST(TransectSettings, ATreeWithoutProcessingGivesTheDefaults) {
    TransectData t;
    // Starting from 9 shows that loading an empty tree writes the defaults instead of leaving old
    // values in place.
    t.processingSettings.thresholds.minCellSnr = 9;
    t.headingCorrection = 9;
    CollectionRef tree;
    EXPECT_TRUE(t.LoadSettings(tree, 200));
    EXPECT_FLOAT_EQ(t.processingSettings.thresholds.minCellSnr, 1.0f);
    EXPECT_FLOAT_EQ(t.headingCorrection, 0.0f);
}

TEST(TransectSettings, ValuesThatDoNotConvertFallBackToTheirDefaultsAndAreLogged) {
    TransectData t;
    AddSamples(t, 3);
    // Starts at 0 so that the 1 expected later proves the null value was replaced by the default,
    // not skipped.
    t.listB.At(0)->use = 0;
    CollectionRef tree;
    tree.GetNode("Processing").GetNode("Screening").SetValue("MinCellSnr", Variant::Text("high"));
    tree.GetNode("Processing")
        .GetNode("Corrections")
        .SetValue("HeadingCorrection", Variant::Text("1.5"));
    CollectionRef samples = tree.GetNode("MovingBoat").GetNode("Samples");
    samples.GetNode("0").SetValue("Use", Variant::Null());   // no number: 1
    samples.GetNode("x").SetValue("Use", Variant::Int(0));   // no index: skipped
    samples.GetNode("2").SetValue("Use", Variant::R8(0.0));  // any number converts
    samples.GetNode("7").SetValue("Use", Variant::Int(0));   // outside the list

    LogCapture log;
    // One bad entry makes the result false but does not stop the load: the correction and the flag
    // of sample 2 are still taken.
    EXPECT_FALSE(t.LoadSettings(tree, 200));
    EXPECT_FLOAT_EQ(t.processingSettings.thresholds.minCellSnr, 1.0f);
    EXPECT_FLOAT_EQ(t.headingCorrection, 1.5f) << "a text holding a number converts";
    EXPECT_EQ(t.listB.At(0)->use, 1);
    // Sample 1 has no node in the tree and ends up in use.
    EXPECT_EQ(t.listB.At(1)->use, 1);
    EXPECT_EQ(t.listB.At(2)->use, 0);
    EXPECT_TRUE(log.Has("settings", "MinCellSnr"));
    EXPECT_TRUE(log.Has("settings", "\"x\""));
    EXPECT_TRUE(log.Has("settings", "sample 0"));
}

TEST(TransectSettings, SystemSettingsDescribeTheLastSample) {
    TransectData t;
    CollectionRef tree;
    // With no last sample there is nothing to describe, so the call fails before it adds a node to
    // the tree.
    EXPECT_FALSE(t.WriteSystemSettings(tree));
    EXPECT_EQ(tree.Count(), 0);

    AddSamples(t, 2);
    // LoadBlock yields a local copy, so the edits reach the sample only through StoreBlock below.
    // Sample 0 stays as it was, which shows that the last one is read.
    SampleSystemBlock system = LoadBlock<SampleSystemBlock>(t.listB.At(1)->data.system);
    std::memcpy(system.serialNumber, "AB12\0\0\0\0\0\0", 10);
    system.firmwareVersion = 3;
    system.firmwareRevision = -1;
    // This count limits the output: two frequencies, F0 and F1, and no InstrumentMatrix_2 node.
    system.nxdcrConfigs = 2;
    system.frequency[0] = 3000;
    system.frequency[1] = 1000;
    // Matrix elements are stored as scaled integers: 131072 / 262144 = 0.5.
    system.instrumentMatrix[1][5] = 131072;
    StoreBlock(system, t.listB.At(1)->data.system);

    ASSERT_TRUE(t.WriteSystemSettings(tree));
    CollectionRef hw = tree.FindNode("SystemHW");
    EXPECT_EQ(hw.PeekValue("SerialNumber", Variant()), Variant::Text("AB12"));
    EXPECT_EQ(hw.PeekValue("FirmwareVersion", Variant()), Variant::I1(3));
    EXPECT_EQ(hw.PeekValue("FirmwareRevision", Variant()), Variant::I1(-1));
    EXPECT_EQ(hw.FindNode("Frequency").Count(), 2);
    EXPECT_EQ(hw.FindNode("Frequency").PeekValue("F1", Variant()), Variant::UI2(1000));
    EXPECT_EQ(hw.FindNode("InstrumentMatrix_1").PeekValue("E5", Variant()), Variant::R8(0.5));
    EXPECT_EQ(hw.FindNode("InstrumentMatrix_1").Count(), 16);
    EXPECT_TRUE(hw.FindNode("InstrumentMatrix_2").IsNull());
}

}  // namespace
}  // namespace tessaro
