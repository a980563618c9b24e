// Transfer throughput over a pseudo-terminal: the simulated recorder serves a file to the
// engine (reads with compressible and incompressible blocks, and a write), the host port
// set to 921600 baud. A pseudo-terminal passes bytes at any rate, so the figure is what
// the engine, the framing and the simulator manage; "of_921600" gives it as a fraction of
// that link's 92160 bytes/s (10 bits a byte), above 1 meaning the link would be the limit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/memory_stream.h"
#include "link/com_port_driver.h"
#include "platform/kernel/stopwatch.h"
#include "sim/sim_files.h"
#include "sim/sim_instrument.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"
#include "zcp/zfs_client.h"

namespace tessaro {

namespace {

constexpr double kLinkBytesPerSecond = 92160.0;  // 921600 baud, 10 bits a byte
constexpr size_t kFileSize = 512 * 1024;

std::string Bytes(bool compressible) {
    std::string s(kFileSize, '\0');
    uint32_t x = 77;
    for (size_t i = 0; i < s.size(); ++i) {
        x = x * 1664525u + 1013904223u;
        s[i] = compressible ? "0123456789 .-\r\n"[(x >> 28) % 15] : char(x >> 24);
    }
    return s;
}

// The simulated recorder and a host connected to it.
struct Link {
    sim::SimConfig config;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::shared_ptr<sim::SimFileService> recorder = std::make_shared<sim::SimFileService>();
    ComPortDriver port;
    ZcpReader reader;
    ZcpWriter writer;
    ZcpClient client;
    ZfsClient zfs;

    bool Open() {
        std::string reason;
        if (!config.ApplyScript("rate 921600\ntext 2 Bench\n", &reason)) return false;
        instrument = std::make_unique<sim::SimInstrument>(config);
        instrument->AddService(recorder);
        if (!instrument->Start() || !port.OpenByPath(instrument->DevicePath().c_str())) return false;
        port.SetBaudRate(921600);
        reader.Attach(&port, 65541);
        writer.Attach(&port);
        client.Attach(&reader, &writer);
        zfs.Attach(&client);
        return true;
    }
    ~Link() {
        client.Attach(nullptr, nullptr);
        if (instrument) instrument->Stop();
        port.Close();
    }
};

void Report(benchmark::State& state, uint64_t bytes, const platform::Stopwatch& watch) {
    state.SetBytesProcessed(int64_t(bytes));
    const double seconds = double(watch.ElapsedMicros()) / 1e6;
    state.counters["of_921600"] = seconds > 0 ? double(bytes) / seconds / kLinkBytesPerSecond : 0.0;
}

// Arguments: compressible (1) or not (0), block size.
void BM_TransferRead(benchmark::State& state) {
    Link link;
    if (!link.Open()) {
        state.SkipWithError("cannot reach the simulated recorder");
        return;
    }
    const std::string source = Bytes(state.range(0) != 0);
    sim::SimFile file;
    file.name = "BENCH.DAT";
    file.bytes = source;
    link.recorder->PutFile(file);
    const TransferOptions options{uint16_t(state.range(1)), 3, 60000};
    uint64_t bytes = 0;
    platform::Stopwatch watch;
    for (auto _ : state) {
        MemoryFileStream copy;
        if (!link.zfs.ReadFile("BENCH.DAT", copy, 0, &options) || copy.Bytes().size() != source.size()) {
            state.SkipWithError("read failed");
            break;
        }
        bytes += source.size();
    }
    Report(state, bytes, watch);
}
BENCHMARK(BM_TransferRead)
    ->ArgNames({"compressible", "block"})
    ->Args({1, 2048})
    ->Args({0, 2048})
    ->Args({1, 16384})
    ->Args({0, 16384})
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TransferWrite(benchmark::State& state) {
    Link link;
    if (!link.Open()) {
        state.SkipWithError("cannot reach the simulated recorder");
        return;
    }
    const std::string source = Bytes(false);
    uint64_t bytes = 0;
    platform::Stopwatch watch;
    for (auto _ : state) {
        MemoryFileStream up(source);
        TransferOptions options{uint16_t(state.range(0)), 3, 60000};
        if (!link.zfs.WriteFile("UP.DAT", up, &options)) {
            state.SkipWithError("write failed");
            break;
        }
        bytes += source.size();
    }
    Report(state, bytes, watch);
}
BENCHMARK(BM_TransferWrite)->ArgName("block")->Arg(2048)->Arg(16384)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace tessaro
