// The per-sample live path in microseconds: a sample's type-118 frames (as the simulated
// instrument sends them) assembled into a SampleData, the navigation processing, the
// recording of the sample (written and handed to the file), and the whole new-data step
// of the session (queue, assembly, step rule, recording, both list copies, processing,
// event). The frames are pushed straight into the session's type-118 queue, so no line
// speed enters the figures. Recordings are restarted (outside the timing) every few
// thousand samples so that the temporary file and the lists stay small.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/bench_size.h"
#include "processing/navigation_processor.h"
#include "measurement/river_data_collector.h"
#include "measurement/sample_assembler.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "records/measurement_file.h"
#include "sim/sim_live_samples.h"
#include "sim/sim_samples.h"
#include "zcp/zcp_router.h"

namespace tessaro {

namespace {

constexpr uint32_t kRestartEvery = 2000;

std::string BenchFolder() {
    const std::string folder = BenchFilePath("tessaro-live-sample-bench");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

void FeedAll(DerazUvoradAssembler& a, const std::vector<sim::SimFrame>& frames) {
    for (const sim::SimFrame& f : frames)
        a.AddRecord(f.subtype, f.payload.data(), uint32_t(f.payload.size()));
}

void BM_AssembleSample(benchmark::State& state) {
    const std::vector<sim::SimFrame> frames = sim::MeasurementFrames(sim::MakeSimSample(1));
    DerazUvoradAssembler assembler;
    SampleData out;
    out.Init();
    for (auto _ : state) {
        FeedAll(assembler, frames);
        if (!assembler.TakeSample(out)) state.SkipWithError("no sample");
        benchmark::DoNotOptimize(out.sampleNumber);
    }
}
BENCHMARK(BM_AssembleSample)->Unit(benchmark::kMicrosecond);

void BM_ProcessSample(benchmark::State& state) {
    NavigationProcessor processor;
    SetupBlock setup{};
    setup.coordinateSystem = kCoordinatesEnu;
    setup.velocityReference = kReferenceBottomTrack;
    SampleRecord previous, current;
    previous.data = sim::MakeSimSample(1);
    uint32_t n = 0;
    for (auto _ : state) {
        current.data = sim::MakeSimSample(++n);
        NavigationContext context{&current.data, &previous.data, &current.processed,
                                  &previous.processed};
        processor.ProcessSample(context, setup);
        benchmark::DoNotOptimize(current.processed.velocity[2][0][0]);
        if (n % kRestartEvery == 0) {
            state.PauseTiming();
            processor.ClearProfiles();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ProcessSample)->Unit(benchmark::kMicrosecond);

void BM_RecordSample(benchmark::State& state) {
    const std::string path = BenchFolder() + "/record";
    ZcpSystemInfo system;
    ZtsDefinitionList definitions;
    const std::vector<NamedBinaryItem> named;
    std::vector<uint8_t> site(3 + 1024, 0);
    MeasurementFileWriter writer;
    writer.BuildDefinitions();
    SampleData sample = sim::MakeSimSample(1);
    if (!writer.Create(path, system, site.data(), site.size(), true, &definitions, &named)) {
        state.SkipWithError(writer.LastErrorText().c_str());
        return;
    }
    uint32_t n = 0;
    for (auto _ : state) {
        sample.sampleNumber = ++n;
        if (!writer.WriteSample(sample) || !writer.FlushBuffer())
            state.SkipWithError("not written");
        if (n % kRestartEvery == 0) {
            state.PauseTiming();
            writer.Close();
            writer.Create(path, system, site.data(), site.size(), true, &definitions, &named);
            state.ResumeTiming();
        }
    }
    writer.Close();
    std::error_code ec;
    std::filesystem::remove(writer.Path(), ec);
}
BENCHMARK(BM_RecordSample)->Unit(benchmark::kMicrosecond);

// The whole new-data step of a live session, recording on, raw-velocity processing on.
void BM_LiveSamplePath(benchmark::State& state) {
    Session session(u"bench", u"bench", nullptr, nullptr);
    SystemConnection connection(session.Client(), session.SystemInfo());
    RiverDataCollector collector(connection);
    session.SetConnection(&connection);
    session.SetCommandObject(&collector);
    session.documentsFolder = BenchFolder();
    session.Transect().process = 1;
    session.Transect().step = 3;
    session.rawVelocity = 1;
    ZcpQueueReader* queue = collector.EnableDataQueue(true);
    if (queue == nullptr || !session.NewInstrumentFile(u"live")) {
        state.SkipWithError("no queue or no recording");
        return;
    }
    // Each sample a new one (a sample the session took already it takes as repeated by
    // the link), made outside the timing.
    IZcpWriter* in = queue->Queue().GetWriter();
    uint32_t n = 0;
    session.lastRecordedNumber = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++n;
        for (const sim::SimFrame& f : sim::MeasurementFrames(sim::MakeSimSample(n))) {
            in->Send(kZdfFramePacketType, f.subtype, f.payload.data(), uint16_t(f.payload.size()));
        }
        state.ResumeTiming();
        if (!session.ProcessNewData()) state.SkipWithError("no sample taken");
        if (n % kRestartEvery == 0) {
            state.PauseTiming();
            session.StopRecording();
            session.Transect().ClearSamples();
            session.restartProcessing = 1;
            session.NewInstrumentFile(u"live");
            state.ResumeTiming();
        }
    }
    session.StopRecording();
    collector.EnableDataQueue(false);
    session.SetCommandObject(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(BenchFolder(), ec);
}
BENCHMARK(BM_LiveSamplePath)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace tessaro
