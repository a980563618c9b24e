// Reprocessing speed of a stationary measurement, which follows every change of the
// processing settings: 40 stations between two bank edges, 60 samples of 100 cells each
// (ENU, bottom track), through StationModel::ReprocessAllSamples (screening, the station
// pipeline, averaging, the section recomputed after each station, the Stats estimate).
// Goal: a pass under 0.3 s on one core. The smoke run takes 4 stations of 5 samples.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/bench_size.h"
#include "catalogue/setup_entry_table.h"
#include "stationary/catalogue/station_model.h"
#include "tests/support/station_samples.h"

namespace tessaro {

namespace {

std::unique_ptr<StationModel> BuildSection(const SetupEntryTable& table, int stations,
                                           int samplesPerStation) {
    auto model = std::make_unique<StationModel>(table, nullptr);
    const auto edge = [](int32_t location, uint16_t step) {
        StationRecord r;
        r.data.stationSetup.isEdge = 1;
        r.data.stationSetup.midLocationInTNTHMM = location;
        r.data.step = step;
        test::SetFirmware(r.data, 'V');  // the last one decides the units of the file
        return r;
    };
    model->loadedStations.Add(edge(0, 1));
    for (int s = 1; s <= stations; ++s) {
        StationRecord station = test::MakeMeasuredRecord(300, 400, 100);
        station.data.stationSetup.stationId = uint16_t(s + 1);
        station.data.stationSetup.midLocationInTNTHMM = s * 10000;
        station.data.stationSetup.stationSampleCount = uint16_t(samplesPerStation);
        model->loadedStations.Add(station);
        for (int n = 1; n <= samplesPerStation; ++n) {
            StationRecord sample = test::MakeMeasuredRecord(int16_t(300 + n % 7), 400, 100);
            sample.data.stationSetup.stationId = uint16_t(s + 1);
            sample.data.stationSetup.stationSampleCount = uint16_t(n);
            SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(sample.data.adpBtrack);
            for (uint32_t& range : bt.beamRange) range = 30000;  // 30 m: every cell in the water
            StoreBlock(bt, sample.data.adpBtrack);
            model->samples.Add(sample);
        }
    }
    model->loadedStations.Add(edge((stations + 1) * 10000, 6));
    model->RebuildStations(0);
    return model;
}

void BM_ReprocessStations(benchmark::State& state) {
    const SetupEntryTable table(SetupLayout::kStationary);
    const int stations = BenchSize(40, 4);
    const int samples = BenchSize(60, 5);
    auto model = BuildSection(table, stations, samples);
    if (model->stations.Count() != stations + 2) {
        state.SkipWithError("the section could not be built");
        return;
    }
    for (auto _ : state) {
        model->ReprocessAllSamples();
        benchmark::DoNotOptimize(model->stations.Last()->profile.sectionResult.totalQ);
    }
    state.counters["samples/s"] = benchmark::Counter(
        double(stations) * samples * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["Q"] = model->stations.Last()->profile.sectionResult.totalQ;
}
BENCHMARK(BM_ReprocessStations)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace tessaro
