#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "catalogue/transect_data.h"
#include "processing/sample_blocks.h"
#include "records/zts_types.h"
#include "tests/support/synthetic_transect.h"

namespace tessaro {
namespace {

std::unique_ptr<TransectData> MakeTransect(const SyntheticTransect& t, uint16_t coordinates = 2) {
    auto transect = std::make_unique<TransectData>();
    t.Configure(transect->setup, coordinates);
    for (int32_t i = 0; i < t.samples; ++i) {
        const SampleRecord sample = t.Sample(i);
        EXPECT_TRUE(transect->listB.Add(sample));
    }
    return transect;
}

SampleBottomTrackBlock BottomTrack(const SampleRecord& r) {
    return LoadBlock<SampleBottomTrackBlock>(r.data.adpBtrack);
}

TEST(TransectConfigurations, OneTwoOrFourByCoordinateSystem) {
    struct Case {
        uint16_t coordinates;
        size_t count;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{2, 4}}) {
        TransectData transect;
        SyntheticTransect{}.Configure(transect.setup, c.coordinates);
        transect.BuildConfigurations();
        ASSERT_EQ(transect.configurations.size(), c.count) << "coordinate system " << c.coordinates;
        for (size_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(transect.configurations[i].TrackReference(), i);
            EXPECT_EQ(transect.configurations[i].ReferenceSlot(), i);
            EXPECT_EQ(transect.configurations[i].CoordinateSystem(), c.coordinates);
            EXPECT_TRUE(transect.HasConfiguration(c.coordinates, uint16_t(i)));
        }
        EXPECT_FALSE(transect.HasConfiguration(c.coordinates, uint16_t(c.count)));
        transect.referenceZeroOnly = 1;
        transect.BuildConfigurations();
        EXPECT_EQ(transect.configurations.size(), 1u);
    }
}

TEST(TransectReprocessing, EmptyListDoesNothing) {
    TransectData transect;
    EXPECT_TRUE(transect.Reprocess(true, false));
    EXPECT_TRUE(transect.configurations.empty());
    int64_t time = 5;
    EXPECT_FALSE(transect.GetStartTime(&time));
    EXPECT_EQ(time, 0);
}

// The whole pipeline over the synthetic river: every transect sample carries the
// closed-form discharge (to the 0.1 mm/s rounding of the cell velocities), the totals
// sum them, the edges are the sloped-bank estimates of the averaged edge profiles.
TEST(TransectReprocessing, SyntheticRiverGivesTheClosedFormDischarge) {
    const SyntheticTransect t;
    auto transect = MakeTransect(t);
    ASSERT_TRUE(transect->Reprocess(false, false));
    ASSERT_EQ(transect->configurations.size(), 4u);

    const double d = t.Depth(), zt = t.TopOfMeasured(), zb = t.BottomOfMeasured();
    const double measured = t.groundNorth * t.Integral(zt, zb);
    const double top = t.groundNorth * t.Integral(d, zt);
    const double bottom = t.groundNorth * t.Integral(zb, 0);
    const SampleRecord& middle = *transect->listB.At(t.samples / 2);
    const ConfigurationResult* r = middle.processed.Current();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->configuration.TrackReference(), 1) << "the configuration on display";
    EXPECT_NEAR(r->waterDepth, d, 1e-5);
    EXPECT_EQ(r->goodCellCount, t.cells);
    EXPECT_NEAR(r->measuredDischarge, measured, measured * 1e-4);
    EXPECT_NEAR(r->topDischarge, top, top * 1e-4);
    EXPECT_NEAR(r->bottomDischarge, bottom, bottom * 1e-4);

    const int transectSamples = t.samples - 2 * t.edgeSamples;
    const ConfigurationResult* last = transect->listB.At(t.samples - 1)->processed.Current();
    const double meanU = t.Integral(d, 0) / d;
    const double edge = 4.0 * d * meanU * 0.3535;
    EXPECT_NEAR(last->totalMeasured, transectSamples * measured, transectSamples * measured * 1e-4);
    EXPECT_NEAR(last->totalLeft, edge, edge * 1e-3);
    EXPECT_NEAR(last->totalRight, edge, edge * 1e-3);
    EXPECT_NEAR(last->total, transectSamples * (measured + top + bottom) + 2 * edge,
                last->total * 1e-3);

    // The edge records hold the averaged edge profiles of every configuration.
    EXPECT_EQ(transect->startEdgeRecord.processed.ResultCount(), 4u);
    EXPECT_EQ(transect->startEdgeRecord.processed.Current()->samplesAveraged, t.edgeSamples);
    EXPECT_EQ(transect->endEdgeRecord.data.adpProfile.ncells, t.cells);

    // The same samples again give the same results.
    const double total = last->total;
    ASSERT_TRUE(transect->Reprocess(false, false));
    EXPECT_EQ(transect->listB.At(t.samples - 1)->processed.Current()->total, total);
}

// The velocity planes a pass computes the results from are given back once the next
// sample has taken them as its previous ones; the last sample keeps its own for the
// next live sample. The results are those of the closed form either way.
TEST(TransectReprocessing, APassGivesBackEverySamplesVelocityPlanesButTheLastOnes) {
    const SyntheticTransect t;
    auto transect = MakeTransect(t);
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(transect->Reprocess(false, false)) << pass;
        for (int i = 0; i + 1 < t.samples; ++i)
            for (size_t slot = 0; slot < kCoordinateSlots; ++slot)
                ASSERT_FALSE(transect->listB.At(i)->processed.velocity.Holds(slot))
                    << "sample " << i << " slot " << slot << " pass " << pass;
        const ProcessedSample& last = transect->listB.Last()->processed;
        EXPECT_TRUE(last.velocity.Holds(kCoordinatesEnu)) << pass;
        // Cell 0 east: the layer mean of u in 0.1 mm/s, the bottom track's north 1 m/s.
        EXPECT_EQ(last.velocity[kCoordinatesEnu][1][0], 10000) << pass;
        EXPECT_NEAR(transect->listB.At(t.samples / 2)->processed.Current()->measuredDischarge,
                    t.groundNorth * t.Integral(t.TopOfMeasured(), t.BottomOfMeasured()), 1e-4);
    }
}

TEST(TransectReprocessing, ProcessingLeavesItsSamplesAsTheyWere) {
    // One bottom-track beam missing (the three-beam solution) and GPS fixes of a VTG
    // mode that is not used: every configuration and every pass reads the same samples,
    // so a second pass writes nothing and gives the first one's results.
    SyntheticTransect t;
    t.samples = 10;
    auto transect = MakeTransect(t);
    SampleRecord& solved = *transect->listB.At(5);
    SampleBottomTrackBlock bt = BottomTrack(solved);
    bt.vel[2] = kSampleInvalidSigned;
    StoreBlock(bt, solved.data.adpBtrack);
    for (int32_t i = 0; i < t.samples; ++i) {
        SampleData& d = transect->listB.At(i)->data;
        SampleGpsNavEntry fix{};
        fix.vtgMode = 'N';
        fix.vtgSogMps = 2.0f;
        StoreBlock(fix, d.gpsNav[d.gpsNavCount++]);
    }
    const auto bytes = [&] {
        std::vector<std::vector<uint8_t>> all;
        for (int32_t i = 0; i < t.samples; ++i) {
            all.emplace_back(kSampleDataSize);
            SampleDataToBytes(transect->listB.At(i)->data, all.back().data());
        }
        return all;
    };
    ASSERT_TRUE(transect->Reprocess(false, false));
    ASSERT_EQ(transect->configurations.size(), 4u);
    EXPECT_EQ(BottomTrack(solved).vel[2], kSampleInvalidSigned) << "the sample keeps its beams";
    const std::vector<std::vector<uint8_t>> first = bytes();
    const double total = transect->listB.At(t.samples - 1)->processed.Current()->total;
    ASSERT_TRUE(transect->Reprocess(false, false));
    const std::vector<std::vector<uint8_t>> second = bytes();
    for (int32_t i = 0; i < t.samples; ++i) {
        for (size_t k = 0; k < kSampleDataSize; ++k) {
            if (first[size_t(i)][k] == second[size_t(i)][k]) continue;
            ADD_FAILURE() << "sample " << i << " byte " << k << " changed by the second pass";
            break;
        }
    }
    EXPECT_EQ(transect->listB.At(t.samples - 1)->processed.Current()->total, total);
}

TEST(TransectReprocessing, UseToggleRestoresTheExactBottomTrack) {
    SyntheticTransect t;
    t.samples = 8;
    auto transect = MakeTransect(t);
    SampleRecord& sample = *transect->listB.At(4);
    SampleBottomTrackBlock bt = BottomTrack(sample);
    const int16_t original[4] = {-1234, 987, 31, -2};
    std::copy_n(original, 4, bt.vel);
    StoreBlock(bt, sample.data.adpBtrack);

    sample.use = 0;
    transect->toggledSample = 4;
    ASSERT_TRUE(transect->Reprocess(false, true));
    EXPECT_TRUE(transect->IsBottomTrackExcluded(4));
    for (int16_t v : BottomTrack(sample).vel) EXPECT_EQ(v, kSampleInvalidSigned);

    // Passes that take out every unused sample again keep one entry and the first values.
    ASSERT_TRUE(transect->Reprocess(true, false));
    ASSERT_TRUE(transect->Reprocess(true, false));
    EXPECT_EQ(transect->ExcludedBottomTrackCount(), 1);

    sample.use = 1;
    ASSERT_TRUE(transect->Reprocess(false, true));
    EXPECT_FALSE(transect->IsBottomTrackExcluded(4));
    const SampleBottomTrackBlock restored = BottomTrack(sample);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(restored.vel[k], original[k]);

    // A sample whose Use was set back without a toggle gets its values back in the next
    // pass that takes out all unused samples.
    sample.use = 0;
    ASSERT_TRUE(transect->Reprocess(true, false));
    EXPECT_EQ(BottomTrack(sample).vel[0], kSampleInvalidSigned);
    sample.use = 1;
    ASSERT_TRUE(transect->Reprocess(true, false));
    EXPECT_EQ(BottomTrack(sample).vel[0], original[0]);
    EXPECT_EQ(transect->ExcludedBottomTrackCount(), 0);
}

TEST(TransectReprocessing, AveragingCountThreeBuildsRecordsOfThreeSamples) {
    SyntheticTransect t;
    t.samples = 11;  // 1 start edge, 9 moving, 1 end edge
    t.edgeSamples = 1;
    auto transect = MakeTransect(t);
    transect->averagingCount = 3;
    ASSERT_TRUE(transect->Reprocess(false, false));
    ASSERT_EQ(transect->listA.Count(), 3);
    EXPECT_EQ(transect->listA.cursor, 2);
    EXPECT_EQ(&transect->ActiveSamples(), &transect->listA);
    const double measured = t.groundNorth * t.Integral(t.TopOfMeasured(), t.BottomOfMeasured());
    for (int i = 0; i < 3; ++i) {
        const ConfigurationResult* r = transect->listA.At(i)->processed.Current();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->samplesAveraged, 3);
        EXPECT_FLOAT_EQ(r->duration, 3.0f);
        // Three seconds of the same river.
        EXPECT_NEAR(r->measuredDischarge, 3 * measured, 3 * measured * 1e-4);
        EXPECT_NEAR(r->totalMeasured, 3 * (i + 1) * measured, 3 * (i + 1) * measured * 1e-4);
        // The edges count in every averaged record's Total Q: each bank's estimate is
        // 4 x depth x mean velocity x 0.3535 (sloped bank), from the edge records.
        const double d = t.Depth(), edge = 4.0 * d * (t.Integral(d, 0) / d) * 0.3535;
        EXPECT_NEAR(r->totalLeft, edge, edge * 1e-3) << "record " << i;
        // The end edge comes after the records; the last one takes it once it has.
        EXPECT_NEAR(r->totalRight, i == 2 ? edge : 0, edge * 1e-3) << "record " << i;
        EXPECT_NEAR(r->total,
                    r->totalLeft + r->totalRight + r->totalTop + r->totalMeasured + r->totalBottom,
                    1e-6 * r->total);
    }
}

TEST(TransectReprocessing, StationSamplesNeedTheirStationRecord) {
    SyntheticTransect t;
    t.samples = 6;
    auto transect = MakeTransect(t);
    for (int i = 0; i < t.samples; ++i) {
        transect->listB.At(i)->data.process = 2;
        transect->listB.At(i)->data.step = 3;
    }
    // One station record for samples 0 to 2; samples 3 to 5 have none and are skipped.
    SampleRecord station = t.Sample(0);
    station.data.process = 2;
    const uint16_t range[2] = {0, 3};
    std::memcpy(&station.data.station[11], range, sizeof range);
    ASSERT_TRUE(transect->listA.Add(station));
    EXPECT_EQ(transect->FindAveragedRecord(2), transect->listA.At(0));
    EXPECT_EQ(transect->FindAveragedRecord(3), nullptr);

    ASSERT_TRUE(transect->Reprocess(false, false));
    ASSERT_EQ(transect->listA.Count(), 1) << "station records are kept";
    const ConfigurationResult* r = transect->listA.At(0)->processed.Current();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->samplesAveraged, 3);
    EXPECT_FLOAT_EQ(r->duration, 3.0f);
    EXPECT_EQ(transect->listB.At(4)->processed.ResultCount(), 0u) << "skipped";

    // The station record keeps its results between passes: a second pass averages the
    // same three samples again, not on top of the first pass.
    ASSERT_TRUE(transect->Reprocess(false, false));
    r = transect->listA.At(0)->processed.Current();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->samplesAveraged, 3);
    EXPECT_FLOAT_EQ(r->duration, 3.0f);
}

TEST(TransectLiveProcessing, NewSamplesGoThroughTheNavigationProcessor) {
    const SyntheticTransect t;
    auto transect = std::make_unique<TransectData>();
    t.Configure(transect->setup);
    SampleRecord first = t.Sample(0);
    SampleRecord second = t.Sample(t.edgeSamples);
    transect->ProcessLiveSample(first, true);
    transect->ProcessLiveSample(second, false);
    EXPECT_EQ(transect->process, 1);
    EXPECT_EQ(transect->step, 3);
    EXPECT_EQ(second.processed.profileFlag, 1);
    EXPECT_EQ(second.processed.bottomTrackFlag, 1);
    // The water over ground of the navigation processor (mm/s): north cancels, east is
    // u. The sample keeps the velocities it came with (0.1 mm/s), which the pass of its
    // discharge took, as a reprocess takes them.
    const SampleRecord received = t.Sample(t.edgeSamples);
    EXPECT_EQ(second.data.processedVelocity[1][0], 0);
    EXPECT_NEAR(second.data.processedVelocity[0][0], received.data.vel[0][0] / 10.0, 1.0);
    EXPECT_EQ(second.data.vel[0][0], received.data.vel[0][0]);
    ASSERT_NE(second.processed.Current(), nullptr);
    EXPECT_GT(second.processed.Current()->sampleTotal, 0.0);
}

TEST(TransectReprocessing, RawProfilesReplaceTheStoredVelocitiesWhenTheyLineUp) {
    SyntheticTransect t;
    t.samples = 6;
    auto transect = MakeTransect(t);
    // The live path kept the raw profile of every sample; the stored ones were changed.
    for (int i = 0; i < t.samples; ++i) {
        SampleRecord live = t.Sample(i);
        transect->ProcessLiveSample(live, i == 0);
        transect->listB.At(i)->data.vel[0][0] = 0;
    }
    ASSERT_EQ(transect->navigation.ProfileCount(), t.samples);
    ASSERT_TRUE(transect->Reprocess(false, false));
    EXPECT_EQ(transect->rawProfiles, 1);
    EXPECT_EQ(transect->listB.At(2)->data.vel[0][0], t.Sample(2).data.vel[0][0]);

    // One more sample than profiles: the stored velocities are used.
    ASSERT_TRUE(transect->listB.Add(t.Sample(t.samples - 1)));
    transect->listB.At(2)->data.vel[0][0] = 0;
    ASSERT_TRUE(transect->Reprocess(false, false));
    EXPECT_EQ(transect->rawProfiles, 0);
    EXPECT_EQ(transect->listB.At(2)->data.vel[0][0], 0);
}

TEST(TransectProcessing, ProcessAllSamplesWorksOnListC) {
    const SyntheticTransect t;
    auto transect = std::make_unique<TransectData>();
    t.Configure(transect->setup);
    for (int32_t i = 0; i < t.samples; ++i) ASSERT_TRUE(transect->listC.Add(t.Sample(i)));
    ASSERT_TRUE(transect->ProcessAllSamples());
    const ConfigurationResult* last = transect->listC.At(t.samples - 1)->processed.Current();
    ASSERT_NE(last, nullptr);
    const double measured = t.groundNorth * t.Integral(t.TopOfMeasured(), t.BottomOfMeasured());
    const int transectSamples = t.samples - 2 * t.edgeSamples;
    EXPECT_NEAR(last->totalMeasured, transectSamples * measured, transectSamples * measured * 1e-4);
}

// The bytes of a sample's words and of its result for a configuration ("" for none).
std::string ResultBytes(const ProcessedSample& p, const ProcessingConfiguration& key) {
    std::string bytes;
    for (size_t slot = 0; slot < kCoordinateSlots; ++slot)
        bytes.append(reinterpret_cast<const char*>(p.velocity[slot]), sizeof p.velocity[slot]);
    bytes.append(reinterpret_cast<const char*>(p.btVelocity), sizeof p.btVelocity);
    const int64_t times[] = {p.sampleTime, p.duration, p.ggaInterval, p.vtgInterval};
    bytes.append(reinterpret_cast<const char*>(times), sizeof times);
    const int index = p.IndexOfConfig(key);
    if (index < 0) return {};
    bytes.append(reinterpret_cast<const char*>(p.ResultAt(size_t(index))),
                 sizeof(ConfigurationResult));
    return bytes;
}

// A sample keeps the result on display; asking it for another configuration computes
// that one (and every other left out) with the bits a pass keeping them all gives, and
// the results held before keep their addresses and values. The last sample and the edge
// records hold every configuration without asking.
TEST(TransectReprocessing, ResultsLeftOutAreComputedOnDemandWithTheBitsOfAFullPass) {
    struct Case {
        const char* legend;
        uint16_t coordinates;
        int32_t averaging;
    };
    for (const Case& c :
         {Case{"ENU, four configurations", 2, 1}, Case{"XYZ, two configurations", 1, 1},
          Case{"ENU with averaging into list A", 2, 3}}) {
        SCOPED_TRACE(c.legend);
        SyntheticTransect t;
        t.samples = 30;
        t.edgeSamples = 4;
        auto full = MakeTransect(t, c.coordinates);
        auto lazy = MakeTransect(t, c.coordinates);
        full->keepAllResults = 1;
        full->averagingCount = lazy->averagingCount = c.averaging;
        ASSERT_TRUE(full->Reprocess(true, false));
        ASSERT_TRUE(lazy->Reprocess(true, false));
        const size_t count = full->configurations.size();
        ASSERT_GT(count, 1u);

        SampleRecord& middle = *lazy->listB.At(t.samples / 2);
        ASSERT_NE(middle.processed.Current(), nullptr);
        EXPECT_EQ(middle.processed.ResultAt(1), nullptr) << "only the result on display";
        EXPECT_NE(lazy->listB.Last()->processed.ResultAt(count - 1), nullptr);
        EXPECT_NE(lazy->startEdgeRecord.processed.ResultAt(count - 1), nullptr);

        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "first pass" : "after another pass");
            const ConfigurationResult* shown = middle.processed.Current();
            const std::string shownBytes = ResultBytes(middle.processed, shown->configuration);
            // A configuration left out, asked for by its key.
            const ProcessingConfiguration& other = lazy->configurations[count - 1];
            ASSERT_GE(middle.processed.IndexOfConfig(other), 0);
            EXPECT_EQ(middle.processed.Current(), shown) << "the result on display stays put";
            EXPECT_EQ(ResultBytes(middle.processed, shown->configuration), shownBytes);
            for (int i = 0; i < t.samples; ++i) {
                for (const ProcessingConfiguration& key : full->configurations) {
                    const std::string expected = ResultBytes(full->listB.At(i)->processed, key);
                    ASSERT_FALSE(expected.empty());
                    ASSERT_EQ(ResultBytes(lazy->listB.At(i)->processed, key), expected)
                        << "sample " << i << " reference " << key.TrackReference();
                }
                EXPECT_EQ(lazy->listB.At(i)->processed.Current()->configuration.TrackReference(),
                          full->listB.At(i)->processed.Current()->configuration.TrackReference());
            }
            ASSERT_EQ(lazy->listA.Count(), full->listA.Count());
            for (int i = 0; i < full->listA.Count(); ++i)
                for (const ProcessingConfiguration& key : full->configurations)
                    EXPECT_EQ(ResultBytes(lazy->listA.At(i)->processed, key),
                              ResultBytes(full->listA.At(i)->processed, key))
                        << "averaged record " << i;
            for (const ProcessingConfiguration& key : full->configurations)
                EXPECT_EQ(ResultBytes(lazy->endEdgeRecord.processed, key),
                          ResultBytes(full->endEdgeRecord.processed, key));
            // Another pass leaves them out again.
            ASSERT_TRUE(lazy->Reprocess(true, false));
            ASSERT_TRUE(full->Reprocess(true, false));
            EXPECT_EQ(middle.processed.ResultAt(1), nullptr);
        }
    }
}

// A result a reader changed after the pass (an export fixture, a correction) stays as it
// is when another configuration is computed on demand.
TEST(TransectReprocessing, ResultsComputedOnDemandLeaveTheHeldOnesAsTheyWere) {
    SyntheticTransect t;
    t.samples = 12;
    t.edgeSamples = 2;
    auto transect = MakeTransect(t);
    ASSERT_TRUE(transect->Reprocess(false, false));
    ConfigurationResult* shown = transect->listB.At(5)->processed.Current();
    ConfigurationResult* lastShown = transect->listB.Last()->processed.Current();
    ASSERT_NE(shown, nullptr);
    shown->cellCount = 2;
    lastShown->total = -1;
    EXPECT_EQ(transect->listB.At(3)->processed.ResultCount(), 4u);
    EXPECT_EQ(transect->listB.At(5)->processed.Current(), shown);
    EXPECT_EQ(shown->cellCount, 2);
    EXPECT_EQ(transect->listB.Last()->processed.Current(), lastShown);
    EXPECT_EQ(lastShown->total, -1);
}

}  // namespace
}  // namespace tessaro
