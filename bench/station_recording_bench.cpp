// The heap a stationary section holds per recorded sample: a station measured through
// the measurement controller's ticks, its samples written to the section's file and
// kept in the section's sample list, as the program records one. The simulated
// stationary instrument's frames are pushed straight into the link's sample queue, so
// no line speed enters. Each iteration is a new section: the first samples (the station
// armed, the file and the lists started) outside the figure, then the heap's growth
// (HeapBytesInUse, as the heap test measures it) over 600 more samples, ten minutes of
// a station (20 under the smoke switch). Counter bytes/sample: the growth over every
// iteration per sample. Goal: at most the size of a sample in its file, 18.7 KB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "bench/bench_size.h"
#include "measurement/system_connection.h"
#include "sim/sim_live_samples.h"
#include "sim/sim_stationary.h"
#include "stationary/measurement/station_data_collector.h"
#include "stationary/measurement/station_measurement_controller.h"
#include "stationary/measurement/station_session.h"
#include "tests/support/heap_bytes.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_packet.h"
#include "zcp/zcp_router.h"

namespace tessaro {

namespace {

const uint32_t kWarmSamples = BenchSize<uint32_t>(60, 10);
const uint32_t kMeasuredSamples = BenchSize<uint32_t>(600, 20);

// Sample n's frames of a station being measured (step 2) into the queue, then ticks
// until the session has taken it; false when it never did.
bool RecordOne(StationMeasurementController& controller, const StationDataCollector& collector,
               IZcpWriter& in, const std::vector<sim::SimFrame>& frames) {
    const uint64_t expected = collector.SamplesTaken() + 1;
    for (const sim::SimFrame& f : frames)
        in.Send(kZdfFramePacketType, f.subtype, f.payload.data(), uint16_t(f.payload.size()));
    for (int i = 0; i < 8 && collector.SamplesTaken() < expected; ++i) controller.Tick();
    return collector.SamplesTaken() >= expected;
}

// A section on a link without an instrument behind it: the sample queue is fed by hand.
struct Section {
    Section() { queue = collector.Commands().EnableDataQueue(true); }
    ~Section() {
        session.SetLink(nullptr, nullptr);
        collector.Commands().EnableDataQueue(false);
    }
    ZcpClient client;
    ZcpSystemInfo info;
    SystemConnection connection{client, info};
    StationDataCollector collector{connection};
    StationSession session;
    ZcpQueueReader* queue = nullptr;
};

void BM_StationSampleHeap(benchmark::State& state) {
    const std::string folder = BenchFilePath("tessaro-station-recording-bench");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Every sample's frames, made once: they are held over the whole measurement.
    std::vector<std::vector<sim::SimFrame>> frames;
    for (uint32_t n = 1; n <= kWarmSamples + kMeasuredSamples; ++n)
        frames.push_back(sim::MeasurementFrames(sim::MakeSimStationSample(n, 2, 2)));
    double grown = 0, measured = 0;
    std::unique_ptr<Section> section;
    std::unique_ptr<StationMeasurementController> controller;
    for (auto _ : state) {
        state.PauseTiming();
        controller.reset();
        section.reset();
        section = std::make_unique<Section>();
        StationSession& session = section->session;
        session.SetLink(&section->connection, &section->collector);
        StationSetup& s = session.pendingStation.data.stationSetup;
        s.stationId = s.stationNumber = 1;
        s.midLocationInTNTHMM = 10000;
        s.stationAvgTime = 5000;  // the station never completes
        if (section->queue == nullptr || session.NewInstrumentFile(folder, "bench") != 1) {
            state.SkipWithError("no sample queue or no section file");
            break;
        }
        IZcpWriter& in = *section->queue->Queue().GetWriter();
        controller = std::make_unique<StationMeasurementController>(session);
        controller->BeginStationMeasurement();
        bool taken = true;
        for (uint32_t n = 0; n < kWarmSamples && taken; ++n)
            taken = RecordOne(*controller, section->collector, in, frames[n]);
        const int kept = session.Model().samples.Count();
        const size_t before = HeapBytesInUse();
        state.ResumeTiming();
        for (uint32_t n = kWarmSamples; n < frames.size() && taken; ++n)
            taken = RecordOne(*controller, section->collector, in, frames[n]);
        const size_t after = HeapBytesInUse();
        const int added = session.Model().samples.Count() - kept;
        if (!taken || added != int(kMeasuredSamples)) {
            state.SkipWithError("a sample was not recorded");
            break;
        }
        grown += double(after) - double(before);
        measured += added;
    }
    controller.reset();
    section.reset();
    if (measured > 0) {
        state.counters["samples"] = double(kMeasuredSamples);
        state.counters["bytes/sample"] = grown / measured;
    }
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_StationSampleHeap)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tessaro
