// tessaro-sim: a simulated instrument on a pseudo-terminal.
//
//   tessaro-sim [--config FILE] [--rate N] [--line "script line"]... [--samples N]
//               [--recorder] [--loader] [--gate] [--gate-text-compass] [--gate-compass-module]
//               [--river] [--river-config FILE] [--print-truth]
//               [--sampling "sensor-set line"]...
//               [--tcp PORT] [--stations N] [--recorder-file NAME:SIZE]...
//               [--recorder-space TOTAL:FREE] [--radio-loader none|<block size>]
//               [--stationary] [--stationary-fault no-start-ack|lose-sample:<n>|plain-fix:<a>-<b>]...
//               [--low-battery]
//               [--stationary-heading H[,H...]] [--bt-modem]
//
// With --samples the instrument streams N measurement samples a second as sample data
// frames (packet type 118): a boat crossing a river north from 48 N 11 E, each file the
// host opens ("River_New") numbered from sample 1 again, each carrying the instrument's
// own track and discharge results in its "Survey" rows (sim/sim_onboard_survey.h). The
// samples are stamped 1/N s apart by the instrument's clock (the PC's time, or the time
// the host set with "Time" running on), the boat moving 1/N s of its way per sample. A
// --sampling line (the grammar of sim/sim_sampling.h) adds the sampling service with that
// sensor set.
//
// The samples report a battery of 15.5 V; with --low-battery 12.5 V, below the lowest
// battery limit (battery voltage status 1).
//
// --recorder-file puts a file of SIZE bytes (i % 251) into the recorder and
// --recorder-space gives the volume's total and free bytes; both offer the recorder.
// --recorder offers an empty recorder file system (files written to it can be listed and
// read back); --loader offers the firmware loader with an empty image store; --gate offers
// the instrument's "GPS" (NMEA GGA and VTG of a moving boat) and "Compass" (NMEA HDT)
// ports through its gate, a fix a second; --gate-text-compass offers the gate with the
// older text-protocol compass on "Compass" instead (38400 baud, five samples a second of a
// compass turning and rocking; sim/sim_text_compass.h); --gate-compass-module offers the
// newer compass module that speaks ZCP on "Compass" (turning and rocking, 200 samples a
// second) with the compass runtime and calibration records it comes with
// (sim/sim_compass_module.h). --river answers the measurement commands
// ("River_..."), with the process and step, file, site block, stations and summaries the
// instrument keeps, and the variables they read (information record, set-up records), the
// ASCII lines of the acquisition profiles and the beam check's raw pings at 3000 and
// 1000 kHz. --tcp serves the instrument on 127.0.0.1:PORT
// (0: a free port) instead of a pseudo-terminal. --stations keeps a list of N stations
// (header requests and whole stations streamed as samples; with --river it answers the
// station commands in place of the measurement-command service).
// --radio-loader answers as a radio device's boot loader "SBOOT" (type 108): its announce
// acknowledgement names the block size given, or none ("none": 64-byte blocks).
// --stationary is a stationary instrument: the measurement commands of --river with the
// cell-screening settings and a versioned information record, and one sample a second
// of a boat held at a station of the simulated river (the river's samples there, with a
// differential fix; the process and step the host set; a --samples given after it sets
// another rate): the host never says where a station is, so the stations it starts
// follow the river's "station-start" and "station-spacing" (--river-config). --stationary-fault leaves "River_StartEx" unanswered (no-start-ack) or never
// sends sample <n> of a file (lose-sample:<n>), or gives samples <a> to <b> of a file a
// plain GPS fix of quality 1 in place of the differential one (plain-fix:<a>-<b>); it
// answers "Compass_HotCal" and offers the older compass of --gate-text-compass on its
// gate. --stationary-heading gives the samples these headings (hundredths of a degree) in
// turn.
// --river and --stationary measure a simulated river of known discharge
// (sim/sim_river_model.h): with --samples the boat crosses it as the host's steps say
// (held at the start edge, crossing in step 3, held at the end edge; the next transect
// starts from the point it reached), and drives the moving-bed tests in the files the host
// opens for them (a loop out and back to its start point, an SMBA station held still over
// the ground); with --river each moving sample carries the "RiverUserSetup" record the
// instrument holds, the one the host last wrote (its references, edges and
// extrapolation), as an instrument's samples do. --river-config sets the river's and the
// boat's parameters from a file of the lines documented there; --print-truth prints the
// true discharges of that river and transect ("name value" lines) and exits.
// --bt-modem puts a Bluetooth serial modem in front of the instrument (sim/sim_bt_modem.h):
// the path printed is the modem's terminal, its inquiry lists the instrument (address
// 0001950A1B2C) and, once dialled, it passes the bytes to the instrument and back.
// Prints the terminal's path on the first line of standard output, then answers until
// it is interrupted (Ctrl-C) or terminated.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sim/sim_bt_modem.h"
#include "sim/sim_compass_module.h"
#include "sim/sim_files.h"
#include "sim/sim_flash.h"
#include "sim/sim_gate.h"
#include "sim/sim_instrument.h"
#include "sim/sim_onboard_survey.h"
#include "sim/sim_radio_loader.h"
#include "sim/sim_raw_pings.h"
#include "sim/sim_river.h"
#include "sim/sim_river_model.h"
#include "sim/sim_river_setup.h"
#include "sim/sim_samples.h"
#include "sim/sim_sampling.h"
#include "sim/sim_stationary.h"
#include "sim/sim_stations.h"
#include "sim/sim_tcp.h"
#include "sim/sim_text_compass.h"

using namespace tessaro;

namespace {

// The size of the set-up record SimRiverService::kInstrumentScript gives (its blob line).
constexpr size_t kStubSetupSize = 3;

int Usage() {
    std::fprintf(
        stderr,
        "usage: tessaro-sim [--config FILE] [--rate N] [--line \"script line\"]... [--samples N] "
        "[--low-battery] [--recorder] [--loader] [--gate] [--gate-text-compass] "
        "[--gate-compass-module] [--river] [--river-config FILE] [--print-truth] [--sampling "
        "\"sensor-set "
        "line\"]... [--tcp "
        "PORT] [--stations N] [--recorder-file NAME:SIZE]... [--recorder-space TOTAL:FREE] "
        "[--radio-loader none|SIZE] [--stationary] [--stationary-fault NAME]...\n"
        "       [--stationary-heading H[,H...]] [--bt-modem]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    sim::SimConfig config;
    sim::SimSamplingConfig sampling;
    bool withSampling = false;
    std::string reason;
    unsigned samplesPerSecond = 0;
    unsigned stationCount = 0;
    bool withStations = false;
    bool recorder = false, loader = false, gate = false, river = false, textCompass = false;
    bool compassModule = false;
    bool tcp = false;
    uint16_t tcpPort = 0;
    std::vector<sim::SimFile> recorderFiles;
    uint64_t recorderTotal = 0, recorderFree = 0;
    bool radioLoader = false;
    sim::SimRadioLoaderFaults radioFaults;
    // The measurement commands come with the variables they read; lines given later
    // replace them.
    for (int i = 1; i < argc; ++i) {
        const bool stationaryArg = std::strcmp(argv[i], "--stationary") == 0;
        if ((std::strcmp(argv[i], "--river") == 0 || stationaryArg) &&
            !config.ApplyScript(sim::SimRiverService::kInstrumentScript, &reason)) {
            std::fprintf(stderr, "tessaro-sim: %s\n", reason.c_str());
            return 2;
        }
        if (stationaryArg && !config.ApplyScript(sim::kStationaryScript, &reason)) {
            std::fprintf(stderr, "tessaro-sim: %s\n", reason.c_str());
            return 2;
        }
    }
    bool stationary = false;
    bool lowBattery = false;
    bool btModem = false;
    bool printTruth = false;
    sim::SimRiverConfig riverConfig;
    sim::SimStationaryFaults stationaryFaults;
    sim::SimStationaryHeadings stationaryHeadings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--river") {
            river = true;
            continue;
        }
        if (arg == "--stationary") {
            // The measurement commands and one sample a second, in the stationary form.
            river = stationary = true;
            samplesPerSecond = 1;
            // Its older compass behind the gate, for the compass calibration.
            gate = true;
            continue;
        }
        if (arg == "--bt-modem") {
            btModem = true;
            continue;
        }
        if (arg == "--low-battery") {
            lowBattery = true;
            continue;
        }
        if (arg == "--print-truth") {
            printTruth = true;
            continue;
        }
        if (arg == "--gate-text-compass") {
            gate = textCompass = true;
            continue;
        }
        if (arg == "--gate-compass-module") {
            gate = compassModule = true;
            continue;
        }
        if (arg == "--recorder" || arg == "--loader" || arg == "--gate") {
            (arg == "--recorder" ? recorder : arg == "--loader" ? loader : gate) = true;
            continue;
        }
        if (i + 1 >= argc) return Usage();
        const std::string value = argv[++i];
        bool ok = false;
        if (arg == "--config") {
            ok = config.LoadFile(value, &reason);
        } else if (arg == "--river-config") {
            ok = riverConfig.LoadFile(value, &reason);
        } else if (arg == "--rate") {
            ok = config.ApplyLine("rate " + value, &reason);
        } else if (arg == "--line") {
            ok = config.ApplyLine(value, &reason);
        } else if (arg == "--tcp") {
            const unsigned long port = std::strtoul(value.c_str(), nullptr, 10);
            ok = port <= 65535;
            tcp = ok;
            tcpPort = uint16_t(port);
            if (!ok) reason = "--tcp takes a port number";
        } else if (arg == "--samples") {
            samplesPerSecond = unsigned(std::strtoul(value.c_str(), nullptr, 10));
            ok = samplesPerSecond > 0 && samplesPerSecond <= 100;
            if (!ok) reason = "--samples takes 1 to 100 samples a second";
        } else if (arg == "--stations") {
            stationCount = unsigned(std::strtoul(value.c_str(), nullptr, 10));
            ok = stationCount <= 1000;
            withStations = ok;
            if (!ok) reason = "--stations takes 0 to 1000 stations";
        } else if (arg == "--recorder-file" || arg == "--recorder-space") {
            const size_t colon = value.rfind(':');
            char* end = nullptr;
            const unsigned long long n =
                colon == std::string::npos ? 0 : std::strtoull(value.c_str() + colon + 1, &end, 10);
            ok = colon != std::string::npos && colon > 0 && end && *end == '\0';
            recorder = true;
            if (!ok) {
                reason = arg + " takes NAME:SIZE or TOTAL:FREE";
            } else if (arg == "--recorder-space") {
                recorderTotal = std::strtoull(value.substr(0, colon).c_str(), nullptr, 10);
                recorderFree = n;
            } else if ((ok = n <= (64u << 20))) {
                sim::SimFile file;
                file.name = value.substr(0, colon);
                file.time = 700000000LL * 1000000;
                for (unsigned long long i = 0; i < n; ++i) file.bytes.push_back(char(i % 251));
                recorderFiles.push_back(std::move(file));
            } else {
                reason = "--recorder-file takes at most 64 MiB";
            }
        } else if (arg == "--radio-loader") {
            radioLoader = true;
            if (value == "none") {
                radioFaults.blockSize.reset();
                ok = true;
            } else {
                const unsigned long size = std::strtoul(value.c_str(), nullptr, 10);
                ok = size > 0 && size <= 65535;
                radioFaults.blockSize = uint32_t(size);
                if (!ok) reason = "--radio-loader takes none or a block size of 1 to 65535";
            }
            if (ok) ok = config.ApplyLine("text 1 SBOOT", &reason);
        } else if (arg == "--stationary-fault") {
            ok = stationaryFaults.Apply(value);
            if (!ok)
                reason =
                    "--stationary-fault takes no-start-ack, lose-sample:<n> or "
                    "plain-fix:<first>-<last>";
        } else if (arg == "--stationary-heading") {
            ok = stationaryHeadings.Apply(value);
            if (!ok) reason = "--stationary-heading takes headings of 0 to 35999, separated by ','";
        } else if (arg == "--sampling") {
            ok = sampling.ApplyLine(value, &reason);
            withSampling = true;
        } else {
            return Usage();
        }
        if (!ok) {
            std::fprintf(stderr, "tessaro-sim: %s\n", reason.c_str());
            return 2;
        }
    }
    const sim::SimRiverModel riverModel(riverConfig);
    if (printTruth) {
        std::fputs(riverModel.TruthText().c_str(), stdout);
        return 0;
    }
    // The measurement set-up an instrument of the river keeps: what its samples carry.
    // A script's own record of the name stays.
    if (river) {
        const auto stub = config.variables.find("RiverUserSetup");
        if (stub == config.variables.end() || stub->second.bytes.size() == kStubSetupSize)
            sim::AddRiverUserSetup(config, riverModel);
    }
    if (compassModule) sim::AddCompassModuleVariables(config);
    // SIGINT and SIGTERM are taken by this thread alone (sigtimedwait below): blocked
    // before any thread starts, so every thread inherits the block and no signal can land
    // on a thread that does not look for it.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::unique_ptr<sim::SimInstrument> own;
    std::unique_ptr<sim::SimTcpServer> server;
    std::unique_ptr<sim::SimBtModem> modem;
    if (tcp) {
        server = std::make_unique<sim::SimTcpServer>(config);
    } else {
        own = std::make_unique<sim::SimInstrument>(config);
    }
    sim::SimInstrument& instrument = tcp ? server->Instrument() : *own;
    auto samples = std::make_shared<sim::SimSampleStream>();
    if (samplesPerSecond) instrument.AddService(samples);
    if (recorder) {
        auto files = std::make_shared<sim::SimFileService>();
        for (const sim::SimFile& f : recorderFiles) files->PutFile(f);
        files->SetVolumeValues(recorderFree, recorderTotal);
        instrument.AddService(files);
    }
    if (loader) instrument.AddService(std::make_shared<sim::SimFlashService>());
    if (withSampling) instrument.AddService(std::make_shared<sim::SimSamplingService>(sampling));
    if (gate) {
        auto gates = std::make_shared<sim::SimGateService>();
        if (textCompass || (stationary && !compassModule)) {
            // A compass turning once in 30 s and rocking every 10 s, five samples a second.
            sim::SimTextCompassConfig compass;
            compass.rate = 38400;
            compass.sampleIntervalMs = 200;
            compass.headingStep = 2 * 3.14159265358979323846 / 150;
            compass.rockPeriod = 50;
            compass.pitch = 0.15;
            compass.roll = -0.2;
            gates->ReplaceDevice(1, std::make_shared<sim::SimTextCompassGatePort>(compass));
        } else if (compassModule) {
            auto module = std::make_shared<sim::SimCompassModuleGatePort>();
            if (!module->Running()) {
                std::fprintf(stderr, "tessaro-sim: the compass module could not be started\n");
                return 1;
            }
            gates->ReplaceDevice(1, module);
        }
        instrument.AddService(gates);
    }
    if (radioLoader) instrument.AddService(std::make_shared<sim::SimRadioLoader>(radioFaults));
    if (withStations) {
        auto stations = std::make_shared<sim::SimStationService>();
        for (unsigned i = 0; i < stationCount; ++i)
            stations->AddStation(sim::SimStationService::MakeStation(i, 0));
        instrument.AddService(stations);
    }
    std::shared_ptr<sim::SimRiverService> riverService;
    if (river) {
        riverService = std::make_shared<sim::SimRiverService>();
        if (stationaryFaults.noStartAck) riverService->Silence("River_StartEx");
        instrument.AddService(riverService);
        // The beam check's raw pings: four beams of 100 samples, a ping set every 250 ms.
        instrument.AddService(std::make_shared<sim::SimRawPings>(4, 100, 250));
    }
    if (tcp) {
        if (!server->Start(tcpPort)) {
            std::fprintf(stderr, "tessaro-sim: cannot listen on 127.0.0.1:%u\n", unsigned(tcpPort));
            return 1;
        }
        std::printf("127.0.0.1:%u\n", unsigned(server->Port()));
        std::fflush(stdout);
        std::fprintf(stderr, "tessaro-sim: \"%s\" listening on 127.0.0.1:%u\n",
                     config.texts[1].c_str(), unsigned(server->Port()));
    } else {
        if (!instrument.Start()) {
            std::fprintf(stderr, "tessaro-sim: cannot open a pseudo-terminal\n");
            return 1;
        }
        if (btModem) {
            modem = std::make_unique<sim::SimBtModem>(std::vector<sim::SimBtDevice>{
                {"0001950A1B2C", "VexBT:" + config.texts[0] + " " + config.texts[1],
                 config.texts[1]}});
            modem->SetBridge(instrument.DevicePath(), config.rate);
            if (!modem->Start()) {
                std::fprintf(stderr, "tessaro-sim: cannot open the modem's pseudo-terminal\n");
                return 1;
            }
        }
        const std::string& path = modem ? modem->DevicePath() : instrument.DevicePath();
        std::printf("%s\n", path.c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "tessaro-sim: \"%s\" listening at %u baud on %s%s\n",
                     config.texts[1].c_str(), config.rate, path.c_str(),
                     modem ? " (through a Bluetooth modem)" : "");
    }

    uint32_t sampleNumber = 0;
    uint32_t filesOpened = 0;
    sim::SimStationNumbering stationNumbering;
    sim::SimOnboardSurvey onboard;
    sim::SimRiverBoat boat(riverModel);
    const long waitNs = samplesPerSecond ? 1000000000L / long(samplesPerSecond) : 999999999L;
    // The moving samples are stamped with the instrument's clock at the rate they stream
    // at, and carry the set-up record the instrument holds (the host's last, else its own).
    sim::SimSampleClock sampleClock(samplesPerSecond ? 1.0 / samplesPerSecond : 1.0);
    const auto setupDefinition = sim::SimRiverUserSetupDefinition();
    for (;;) {
        // A whole second (one sample a second) goes into tv_sec: tv_nsec must stay below 1e9.
        timespec wait{waitNs / 1000000000L, waitNs % 1000000000L};
        if (sigtimedwait(&stopSignals, nullptr, &wait) > 0) break;
        // Never let a slow host pile samples up in the queue.
        if (samplesPerSecond && samples->Idle()) {
            if (stationary) {
                // A stationary instrument profiles only between its start and its stop (a
                // start it never acknowledged still started it).
                if (!riverService->Running() && !stationaryFaults.noStartAck) continue;
                const uint32_t n = stationNumbering.Next(*riverService);
                if (n != stationaryFaults.lostSample) {
                    // The boat held at the station the host started last: the host never
                    // says where it is, so the stations follow the river's spacing.
                    const double location =
                        riverModel.StationLocation(riverService->StationsStarted());
                    SampleData sample = sim::MakeSimRiverStationSample(
                        riverModel, location, n, riverService->Process(), riverService->Step(),
                        stationNumbering.Streamed());
                    stationaryHeadings.Fill(sample, n);
                    stationaryFaults.Fill(sample, n);
                    samples->QueueSample(sample);
                }
                continue;
            }
            // Each file the host opens numbers its samples from 1 again.
            if (riverService && riverService->FilesOpened() != filesOpened) {
                filesOpened = riverService->FilesOpened();
                sampleNumber = 0;
            }
            ++sampleNumber;
            const sim::SimSampleStamp stamp =
                sampleClock.Next(instrument.ClockUs(), instrument.ClockSets());
            // With the measurement commands the boat crosses the river as the host's
            // steps say; without them it streams the plain boat sample.
            SampleData sample = riverService
                                    ? boat.Next(sampleNumber, riverService->Step(), stamp,
                                                riverService->FileName(), filesOpened)
                                    : sim::MakeSimBoatSample(sampleNumber, stamp);
            if (riverService)
                sim::CarryRiverUserSetup(*setupDefinition,
                                         instrument.VariableBytes("RiverUserSetup"), sample);
            // The battery in tenths of a volt, in the header's status text (byte 1) and
            // in the status block, as the instrument reports it.
            const uint8_t battery = lowBattery ? 125 : 155;
            sample.status[1] = char(battery);
            sample.systemStatus[0] = battery;
            // As an instrument does, each sample carries the process and step the host
            // last set through the River_ commands.
            if (riverService) {
                sample.process = decltype(sample.process)(riverService->Process());
                sample.step = decltype(sample.step)(riverService->Step());
            }
            // The instrument's own results of the boat's track and discharge.
            onboard.Fill(sample);
            samples->QueueSample(sample);
        }
    }
    // The instrument's writes that wait for a host that does not read are abandoned, so
    // the stop is prompt whatever the peer does.
    if (server) server->Stop();
    if (modem) modem->Stop();
    instrument.Stop();
    std::fprintf(stderr, "tessaro-sim: %llu packets handled, %llu noise bytes\n",
                 static_cast<unsigned long long>(instrument.PacketsHandled()),
                 static_cast<unsigned long long>(instrument.NoiseBytes()));
    return 0;
}
