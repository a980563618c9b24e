/*
 * Drives the instrument through a stationary measurement and hands out its samples one at a time.
 * AdvanceStep maps a step kind to a stop, a start followed by a new file, or a step command, all
 * sent through the shared command layer. Samples come from the link's queue through the assembler,
 * then pass a plausibility check, bounding and a repeat filter. Start, Stop and GetNextSample move
 * the time stamps under one lock, which the elapsed-time getters also take.
 */
#include "stationary/measurement/station_data_collector.h"

#include <algorithm>
#include <cstdio>

#include "base/time_base.h"
#include "measurement/command_retry.h"
#include "measurement/system_connection.h"
#include "stationary/measurement/station_sample_decoder.h"

namespace tessaro {

namespace {

constexpr char kInstrumentFilePrefix[] = "RiverAdp";

void ShowEvent(IStatusHandler* status, uint32_t id) {
    if (status) status->ShowMessageById(id, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

// Counts above the limits are cut and smaller ones stay: 73 GPS entries become 50, 12 remain 12.
void BoundStationSample(StationSampleData& sample) {
    sample.gpsNavCount = std::min<uint16_t>(sample.gpsNavCount, kStationMaxGpsEntries);
    sample.adpProfile.ncells = std::min<uint8_t>(sample.adpProfile.ncells, kStationMaxCells);
    sample.adpProfile.nbeams = std::min<uint8_t>(sample.adpProfile.nbeams, kStationMaxBeams);
}

StationDataCollector::StationDataCollector(SystemConnection& connection, IWaitClock& clock)
    : commands_(connection), assembler_(StationSampleLayout()), clock_(clock) {
    lastSampleMs_ = lastCommandMs_ = clock_.NowMs();
}

void StationDataCollector::StampCommand() {
    platform::CriticalSectionLock hold(lock_);
    lastSampleMs_ = lastCommandMs_ = clock_.NowMs();
}

bool StationDataCollector::Start(bool sendStart, uint32_t valueA, uint32_t valueB,
                                 uint32_t outputFormat, IStatusHandler* status, uint32_t valueC) {
    // Stamped before sending, so the elapsed time during the wait counts from this start and not
    // from an old sample.
    StampCommand();
    // The output format is always set; the start block follows only with sendStart.
    if (!commands_.Start(sendStart, valueA, valueB, outputFormat, status, valueC, true))
        return false;
    StampCommand();
    // Discards what was assembled before the start, so a half-built sample is not finished with
    // records of the new run.
    assembler_.Reset();
    return true;
}

bool StationDataCollector::Stop(bool sendStop, IStatusHandler* status) {
    // A failed stop leaves the stamps alone, so the elapsed time keeps counting from where it
    // stood.
    if (!commands_.Stop(sendStop, status)) return false;
    StampCommand();
    return true;
}

bool StationDataCollector::NewFile(std::string& name, IStatusHandler* status) {
    int64_t time = 0;
    if (!commands_.ReadFileTime(&time, status)) return false;
    name = RiverDataCollector::FileNameFor(time, nullptr);
    return commands_.CreateInstrumentFile(kInstrumentFilePrefix + name, "", status);
}

bool StationDataCollector::AdvanceStep(int32_t kind, uint32_t outputFormat, std::string* name,
                                       IStatusHandler* status, uint32_t valueC) {
    switch (kind) {
        case kStationStepStop:
            if (!status) return false;
            ShowEvent(status, kRiverEventStopping);
            return Stop(true, status);
        case kStationStepStart: {
            if (!status) return false;
            ShowEvent(status, kRiverEventStarting);
            if (!Start(true, 1, 1, outputFormat, status, valueC)) return false;
            std::string fileName;
            const bool created = NewFile(fileName, status);
            // Handed over even when NewFile failed: empty if the instrument time could not be
            // read, the full name if only creating the file failed.
            if (name) *name = fileName;
            return created;
        }
        case kStationStepStation: return commands_.SetStep(2, status);
        case kStationStepSample: return commands_.SetStep(3, status);
        default: return true;
    }
}

bool StationDataCollector::SetCellScreening(bool enable, IStatusHandler* status) {
    SystemConnection& link = Connection();
    ZtsNamedRecord settings("riverscreensettings");
    ErrorEntry slot;
    if (!RetryCommand([&] { return link.GetVariable(settings, false, slot, status); }))
        return false;
    if (!settings.record.GetDefinition() || !settings.record.GetData() ||
        settings.record.GetSize() == 0)
        return false;
    // Only this field changes; the other settings go back as they were just read.
    if (!settings.record.SetFieldByte("bUseCellScreening", nullptr, enable ? 1 : 0)) return false;
    return RetryCommand([&] { return link.SendSettings(settings, slot, status); });
}

bool StationDataCollector::GetNextSample(StationSampleData& out) {
    while (commands_.FeedQueuedRecords(assembler_)) {
        if (!assembler_.TakeSampleAs(out)) continue;
        // An implausible sample ends this call even with more queued; the next call carries on
        // after it.
        if (!SamplePlausible(out.sampleTime, out.survey)) return false;
        BoundStationSample(out);
        ++samplesTaken_;
        // A sample the link passed on again is taken from the link but given once.
        if (repeats_.Repeated(out.sampleNumber, out.sampleTime)) continue;
        platform::CriticalSectionLock hold(lock_);
        const uint64_t now = clock_.NowMs();
        // Repeats do not get this far, so the interval runs between different samples: the last at
        // 5000 and this one at 6200 give 1200. The first sample after a start is measured from the
        // start's stamp.
        sampleIntervalMs_ = now - lastSampleMs_;
        lastSampleMs_ = now;
        return true;
    }
    return false;
}

int64_t StationDataCollector::GetMillisecondsSinceLastSample() {
    platform::CriticalSectionLock hold(lock_);
    return int64_t(clock_.NowMs() - lastSampleMs_);
}

uint64_t StationDataCollector::SampleIntervalMs() {
    platform::CriticalSectionLock hold(lock_);
    return sampleIntervalMs_;
}

}  // namespace tessaro
