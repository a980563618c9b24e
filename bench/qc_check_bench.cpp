// The quality-control checks over an hour-long transect (3600 samples, one a second, the
// simulated instrument's boat samples with every fifth sample short of cells and a gap
// now and then, so messages are written).
// - BM_QcFullCheck: the full check of the whole list, as after opening or reprocessing a
//   measurement (target: under 50 ms).
// - BM_QcLiveCheck: the live check of the newest sample of that list (one sample's work,
//   whatever the length of the transect).
#include <benchmark/benchmark.h>

#include "app/qc_checks.h"
#include "base/localizer.h"
#include "bench/bench_size.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/setup_model.h"
#include "measurement/transect_list.h"
#include "processing/sample_blocks.h"
#include "processing/sample_record.h"
#include "processing/sample_status_blocks.h"
#include "sim/sim_samples.h"

using namespace tessaro;

namespace {

const int kSamples = BenchSize(3600, 60);

struct Measurement {
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    SetupModel setup{catalog.SetupEntries(), &localizer};
    SampleList samples;
    TransectList transects;

    Measurement() {
        setup.SetValue(20005, ZtsValue(int16_t(1)));
        setup.SetValue(20004, ZtsValue(int16_t(2)));
        setup.SetValue(20009, ZtsValue(0.3));
        uint32_t number = 0;
        for (int i = 0; i < kSamples; ++i) {
            number += i % 500 == 499 ? 3 : 1;
            SampleRecord* r = samples.Append();
            r->data = sim::MakeSimBoatSample(number);
            r->data.step = uint16_t(i < 20 ? 2 : i >= kSamples - 20 ? 4 : 3);
            auto status = LoadBlock<SampleSystemStatusBlock>(r->data.systemStatus);
            status.goodCells = uint8_t(i % 5 == 0 ? 1 : 30);
            status.btStatus = 2;
            status.batteryVoltage = 155;
            StoreBlock(status, r->data.systemStatus);
        }
        samples.cursor = samples.Count() - 1;
    }
    QcSources Sources() {
        QcSources s;
        s.catalog = &catalog;
        s.setup = &setup;
        s.samples = &samples;
        s.transects = &transects;
        return s;
    }
};

void BM_QcFullCheck(benchmark::State& st) {
    Measurement m;
    QcState qc;
    for (auto _ : st) {
        qc.CheckAllSamples(m.Sources());
        benchmark::DoNotOptimize(qc.FullMessages().size());
    }
    st.counters["messages"] = double(qc.FullMessages().size());
}
BENCHMARK(BM_QcFullCheck)->Unit(benchmark::kMillisecond);

void BM_QcLiveCheck(benchmark::State& st) {
    Measurement m;
    QcState qc;
    for (auto _ : st) {
        // The same sample comes back as new each time: a fresh check of one sample.
        st.PauseTiming();
        qc = QcState();
        st.ResumeTiming();
        qc.CheckNewestSample(m.Sources(), false);
        benchmark::DoNotOptimize(qc.LiveMessages().size());
    }
}
BENCHMARK(BM_QcLiveCheck)->Unit(benchmark::kMicrosecond);

}  // namespace
