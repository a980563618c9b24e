// The simulated instrument's measurement commands ("River_..."): the process and step
// it is in, the output and raw-output switches, the current file, the site block, the
// stations, the built-in test and the transect summaries it keeps, answered as the
// instrument does (acknowledgements, results of kind 15, 8, 13 and 1). A summary goes
// out at 368 bytes when the instrument's definition version is 150 or less, else at 440.
//
// Faults per command: a silenced command is received and logged but never answered.
// The service thread calls the handler; tests read the log and set state from their own
// thread under the service's lock.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel/sync.h"
#include "sim/sim_instrument.h"

namespace tessaro::sim {

class SimRiverService final : public SimService {
public:
    // The variables an instrument that takes the measurement commands carries (script
    // lines of sim/sim_config.h): its information record, the compass's run-time record,
    // the user and system set-up and the application options.
    static constexpr const char* kInstrumentScript =
        "struct Info serial:long\n"
        "blob Info 4 4\n"
        "struct compassRuntimeInfo version:float\n"
        "struct RiverUserSetup trackReference:word useCompositeTracks:byte\n"
        "blob RiverUserSetup 3 3\n"
        "struct Setup systemTestBattery:short\n"
        "blob Setup 2 2\n"
        "struct applicationoptions enableKeystep:byte enableExternalHeading:byte\n"
        "blob applicationoptions 2 1\n"
        "ascii on\n"
        "ping-frequencies 3000 1000\n";

    static constexpr uint32_t kSummarySize = 440;
    static constexpr uint32_t kOldSummarySize = 368;
    static constexpr uint32_t kStationHeaderSize = 44;
    static constexpr uint32_t kTestDataSize = 30;

    // One River_ command as it arrived: its subtype and its payload after the name.
    struct Received {
        std::string name;
        uint8_t subtype = 0;
        std::vector<uint8_t> payload;
    };

    bool HandleCommand(const std::string& name, ZcpPacket& packet, SimInstrument& sim) override;

    // ---- faults ----
    void Silence(const std::string& name);
    void Unsilence(const std::string& name);

    // ---- state ----
    // A summary the instrument keeps: its record holds the start time in bytes 0..7, the
    // System percent measured at byte 116 and a pattern elsewhere (byte i = i % 251 + 1).
    void AddSummary(int64_t startTime, float percentMeasured);
    // The 440-byte record the service builds for a summary.
    static std::vector<uint8_t> SummaryRecord(int64_t startTime, float percentMeasured);
    void SetState(uint32_t process, uint32_t step);
    void SetFileName(const std::string& name);

    std::vector<Received> Log();
    // The names received, in order.
    std::vector<std::string> Names();
    uint32_t Process();
    uint32_t Step();
    uint32_t OutputFormat();
    bool Running();
    std::string FileName();
    // How many files the host has opened with "River_New" (an instrument numbers the
    // samples of each new file from 1).
    uint32_t FilesOpened();
    // How many stations the host has started averaging ("River_Step" 2): a stationary
    // instrument numbers the samples of each station from 1 again as well.
    uint32_t StationsStarted();
    std::vector<uint8_t> SiteBlock();
    // The site block the instrument keeps (what "River_GetSiteInfo" answers).
    void SetSiteBlock(std::vector<uint8_t> block);

private:
    void Ack(SimInstrument& sim);

    platform::CriticalSection lock_;
    std::vector<Received> log_;
    std::set<std::string> silenced_;
    uint32_t process_ = 0;
    uint32_t step_ = 0;
    uint32_t outputFormat_ = 0;
    uint32_t rawRecord_ = 0;
    uint32_t rawVelocity_ = 1;
    uint32_t runLimit_ = 0;
    bool running_ = false;
    std::string fileName_;
    uint32_t filesOpened_ = 0;
    uint32_t stationsStarted_ = 0;
    std::vector<uint8_t> siteBlock_;
    std::map<uint32_t, std::vector<uint8_t>> stations_;
    std::vector<uint32_t> summaryConfig_;  // River_EnableSummary's three values
    std::map<int64_t, std::vector<uint8_t>> summaries_;
};

}  // namespace tessaro::sim
