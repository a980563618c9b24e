// The simulated instrument's data logger: installed sensors, input drivers and ports,
// and named schedules of steps with jobs, kept and listed through the "Dls" commands as
// the logging instruments answer them (single results and counted result streams).
// Runs on the instrument's service thread; the test reads the state after the commands.
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/sync.h"
#include "sim/sim_instrument.h"
#include "zcp/dls_client.h"

namespace tessaro::sim {

// The instrument's own code for a schedule, step or sensor that does not exist.
inline constexpr uint32_t kSimDlsNotFound = 0x1201;

class SimDataLogger : public SimService {
public:
    SimDataLogger();

    bool HandleCommand(const std::string& name, ZcpPacket& packet, SimInstrument& sim) override;

    // What the logger holds now (copied under its lock).
    std::vector<DlsSchedule> Schedules();
    std::vector<DlsSensorEntry> Sensors();
    // Answer the next list with one item fewer than its count announces.
    void SetShortLists(bool on);

private:
    DlsSchedule* Find(const std::string& schedule);
    void SendOk(SimInstrument& sim);
    void SendNotFound(SimInstrument& sim, const char* what);
    template <typename Item, typename Encode>
    void SendList(SimInstrument& sim, const std::vector<Item>& items, uint8_t kind, Encode encode);

    platform::CriticalSection lock_;
    std::vector<DlsNameEntry> drivers_;
    std::vector<DlsNameEntry> ports_;
    std::vector<DlsSensorEntry> sensors_;
    std::vector<DlsSchedule> schedules_;
    bool shortLists_ = false;
};

}  // namespace tessaro::sim
