/*
 * Answers the two station commands from a list of whole samples kept under one lock. The handler
 * leaves other command names to other services, waits out the set delay and looks the station up.
 * A station that is found is copied under the lock and sent after its release, so a long stream of
 * frames does not hold up the threads that change the list.
 */
#include "sim/sim_stations.h"

#include <cstring>

#include "base/time_base.h"
#include "sim/sim_live_samples.h"
#include "sim/sim_samples.h"

namespace tessaro::sim {

void SimStationService::AddStation(const SampleData& station) {
    platform::CriticalSectionLock hold(lock_);
    stations_.push_back(station);
}

void SimStationService::SetStation(uint32_t index, const SampleData& station) {
    platform::CriticalSectionLock hold(lock_);
    if (index < stations_.size()) stations_[index] = station;
}

SampleData SimStationService::MakeStation(uint32_t n, uint32_t tag) {
    SampleData s = MakeSimSample(n);
    s.process = 4;  // a stationary measurement
    s.step = 2;
    // With n 3 and tag 2, word 0 is 0x20000 + 300 and word 10 is 0x20000 + 310. Word 11 lies just
    // behind the 44-byte header, so it reaches the host only with a whole station.
    for (uint32_t i = 0; i < 11; ++i) s.station[i] = n * 100 + i + tag * 0x10000;
    s.station[11] = 0xABCD0000u + n;
    return s;
}

void SimStationService::SetAnswerDelayMs(uint32_t ms) {
    platform::CriticalSectionLock hold(lock_);
    delayMs_ = ms;
}

std::vector<uint32_t> SimStationService::Fetches() {
    platform::CriticalSectionLock hold(lock_);
    return fetches_;
}

uint32_t SimStationService::HeaderRequests() {
    platform::CriticalSectionLock hold(lock_);
    return headerRequests_;
}

bool SimStationService::HandleCommand(const std::string& name, ZcpPacket& packet,
                                      SimInstrument& sim) {
    if (name != "River_GetStationCount" && name != "River_GetStation") return false;
    uint32_t delay = 0;
    {
        platform::CriticalSectionLock hold(lock_);
        delay = delayMs_;
    }
    // Sleeps without the lock, so stations can still be changed meanwhile; the index is checked
    // against the list as it is after the delay.
    if (delay) platform::SleepMs(delay);
    ZcpResponder& out = sim.Sender();
    if (name == "River_GetStationCount") {
        uint32_t count = 0;
        {
            platform::CriticalSectionLock hold(lock_);
            count = uint32_t(stations_.size());
        }
        out.SendResult(nullptr, kZcpKind_Dword, &count, 4, kZcpResult_OnePacket);
        return true;
    }
    uint32_t index = 0, mode = 0;
    if (!packet.ReadUInt32(&index) || !packet.ReadUInt32(&mode)) {
        out.SendError(ErrorId::ZcpInvalidDataFormat);
        return true;
    }
    SampleData station;
    {
        platform::CriticalSectionLock hold(lock_);
        if (index >= stations_.size()) {
            out.SendError(ErrorId::ZcpInvalidParameter);
            return true;
        }
        station = stations_[index];
        // Only requests with a valid index are counted, and a mode other than 0 counts as a whole
        // fetch.
        if (mode == 0) {
            ++headerRequests_;
        } else {
            fetches_.push_back(index);
        }
    }
    if (mode == 0) {
        out.SendResult(nullptr, kZcpKind_Custom, station.station, kHeaderSize,
                       kZcpResult_OnePacket);
        return true;
    }
    writer_.SetClient(&sim.Link());
    for (const SimFrame& f : StationFrames(station)) {
        writer_.SendFrame(f.subtype, f.payload.data(), uint32_t(f.payload.size()));
    }
    // The empty result goes last, behind the station's frames.
    out.SendResult(nullptr, 0, nullptr, 0, kZcpResult_OnePacket);
    return true;
}

}  // namespace tessaro::sim
