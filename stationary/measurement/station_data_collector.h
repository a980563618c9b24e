// The stationary program's instrument command object: start, stop, a new instrument
// file, the measurement steps, cell screening and the samples of a station measurement.
// The commands go through the shared command layer (measurement/river_data_collector.h:
// the same sends, retries, waits, status events and error codes); what differs here is
// the order of start and file, the instrument file name ("RiverAdp" and the instrument
// time), the step table of the stationary program and the sample layout (the
// stationary assembler, stationary/measurement/station_sample_decoder.h).
//
// Three time stamps (last sample, last command, the interval between the last two
// samples) are kept under the object's own lock on the given wait clock, so the elapsed
// time may be asked from any thread; everything else runs on the user-interface thread.
// The connection and the clock are borrowed and must outlive the object.
#pragma once

#include <cstdint>
#include <string>

#include "base/handlers.h"
#include "base/wait_clock.h"
#include "measurement/repeated_samples.h"
#include "measurement/river_data_collector.h"
#include "measurement/sample_assembler.h"
#include "platform/kernel/sync.h"
#include "stationary/processing/station_sample.h"

namespace tessaro {

// The step kinds of AdvanceStep.
enum StationStepKind : int32_t {
    kStationStepStop = 0,     // stop the instrument
    kStationStepStart = 1,    // start it and open a new instrument file
    kStationStepNone = 2,     // nothing to send
    kStationStepStation = 3,  // "River_Step" 2: a station being measured
    kStationStepSample = 4,   // "River_Step" 3
};

// Records a sample may carry: a loaded or decoded sample is held to these.
inline constexpr uint16_t kStationMaxGpsEntries = 50;
inline constexpr uint8_t kStationMaxCells = 128;
inline constexpr uint8_t kStationMaxBeams = 4;
// Holds a sample's GPS count, cell and beam counts to what the record has room for.
void BoundStationSample(StationSampleData& sample);

class StationDataCollector {
public:
    explicit StationDataCollector(SystemConnection& connection,
                                  IWaitClock& clock = SystemWaitClock());
    StationDataCollector(const StationDataCollector&) = delete;
    StationDataCollector& operator=(const StationDataCollector&) = delete;

    // The shared command layer (status, file name, raw-record status, data queue).
    RiverDataCollector& Commands() { return commands_; }
    SystemConnection& Connection() { return commands_.Connection(); }
    const ErrorEntry& LastError() const { return commands_.LastError(); }
    bool Running() const { return commands_.Started(); }

    // With sendStart: "River_OutputFormat" then "River_StartEx" {valueC, valueA, valueB}
    // with one 20000 ms wait for its acknowledgement (an unanswered start fails at once);
    // without: the output format only. Failures: 26982 / 15013 and 26978 / 15009. The
    // time stamps are set before the first send, and again on success.
    bool Start(bool sendStart, uint32_t valueA, uint32_t valueB, uint32_t outputFormat,
               IStatusHandler* status, uint32_t valueC);
    // With sendStop "River_Stop" (26980 / 15011 on failure); then not running.
    bool Stop(bool sendStop, IStatusHandler* status);
    // The instrument time as "YYYYMMDDhhmmss" into name; the instrument file is
    // "RiverAdp" and that text (26979 / 15010 when "River_New" fails).
    bool NewFile(std::string& name, IStatusHandler* status);
    // One step of the measurement (StationStepKind). A start's new file name goes to
    // name when given. Kinds 0 and 1 need a handler.
    bool AdvanceStep(int32_t kind, uint32_t outputFormat, std::string* name, IStatusHandler* status,
                     uint32_t valueC);
    // "riverscreensettings" read (3 attempts), its "bUseCellScreening" set and the
    // variable sent back (3 attempts): the first successful send; false when the
    // variable could not be read, has no data or could not be sent.
    bool SetCellScreening(bool enable, IStatusHandler* status);

    // The sample data queue of the link (the shared layer's).
    bool EnableDataQueue(bool enable) { return commands_.EnableDataQueue(enable) != nullptr; }
    // The next whole, plausible sample in the stationary layout, bounded; false when
    // none is queued (an implausible one is dropped). A sample the link delivered again
    // is passed over and counted (SamplesRepeated): no station averages it twice.
    bool GetNextSample(StationSampleData& out);
    // Milliseconds since the last sample taken (or the last start or stop).
    int64_t GetMillisecondsSinceLastSample();
    uint64_t SampleIntervalMs();
    // Samples GetNextSample has taken from the link (those it passed over as repeats
    // included).
    uint64_t SamplesTaken() const { return samplesTaken_; }
    // Samples the link delivered a second time, passed over.
    uint64_t SamplesRepeated() const { return repeats_.Count(); }

private:
    void StampCommand();

    RiverDataCollector commands_;
    DerazUvoradAssembler assembler_;
    IWaitClock& clock_;
    platform::CriticalSection lock_;
    uint64_t lastSampleMs_ = 0;
    uint64_t lastCommandMs_ = 0;
    uint64_t sampleIntervalMs_ = 0;
    uint64_t samplesTaken_ = 0;
    RepeatedSampleFilter repeats_;
};

}  // namespace tessaro
