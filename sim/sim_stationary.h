// The simulated stationary instrument: the variables a station measurement reads after
// connecting (the cell-screening settings, the information record with its version),
// the samples it streams once a second while the boat is held at a station (a steady
// differential GPS fix, the process and step the host last set), its older compass on
// the gate port (after "Compass_HotCal"), and its named faults: "River_StartEx" left
// unacknowledged, one sample number never sent, and a stretch of samples whose fix drops
// from differential (quality 2) to plain GPS (quality 1).
//
// Plain data and functions (any thread); the streaming itself is the sample stream's
// (sim/sim_samples.h) with the measurement commands' state (sim/sim_river.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/sample_data.h"
#include "sim/sim_config.h"
#include "sim/sim_river_model.h"

namespace tessaro::sim {

// Script lines (sim/sim_config.h) added to the measurement commands' variables.
inline constexpr const char* kStationaryScript =
    "struct riverscreensettings bUseCellScreening:byte nScreenCells:word\n"
    "blob riverscreensettings 3 3\n"
    "struct Info serial:long version:long\n"
    "blob Info 8 8\n"
    "command Compass_HotCal OK\n";

// The system results an instrument keeps in its "Setup" variable (block
// "systemResultsSetup"): the last compass calibration, system test and clock setting.
struct SimSystemResults {
    uint8_t compassH = 0, compassV = 0, compassQ = 0, compassType = 0;
    float compassM = 0;
    int32_t compassDuration = 0;
    int64_t compassTime = 0;  // the instrument's time values (µs since 2000-01-01)
    int16_t testBattery = 0, testDigital = 0, testCompass = 0, testTemperature = 0;
    int64_t testTime = 0;
    uint8_t setTimeStatus = 0;
    int64_t setTimePrevious = 0, setTimeNew = 0;
};
// Gives the instrument those results and a "RiverUserSetup" of 240 bytes (a set-up
// record of 231 bytes or more is the one whose samples carry the results), in place of
// the short ones of the measurement commands' script.
void AddSimSystemResults(SimConfig& config, const SimSystemResults& results);

// The instrument's position while it is held at a station.
inline constexpr double kStationLatitude = 48.0;
inline constexpr double kStationLongitude = 11.0;
// The pings of each sample's profile.
inline constexpr uint16_t kSimStationPings = 20;

struct SimStationaryFaults {
    bool noStartAck = false;  // "River_StartEx" is received and never answered
    uint32_t lostSample = 0;  // this sample number (of each station) is never sent; 0: none
    // Samples first to last (of each station) carry a plain GPS fix (quality 1); 0: none.
    uint32_t plainFixFirst = 0, plainFixLast = 0;
    // Applies one named fault ("no-start-ack", "lose-sample:<n>",
    // "plain-fix:<first>-<last>"); false for another.
    bool Apply(const std::string& name);
    // What the faults change in sample n (the fix quality).
    void Fill(SampleData& sample, uint32_t n) const;
};

// Scripted instrument headings, hundredths of a degree: sample n takes entry
// (n - 1) modulo the count ("--stationary-heading 35990,10"); none: the boat's own.
struct SimStationaryHeadings {
    std::vector<uint16_t> values;
    // A comma-separated list of 0 to 35999; false (nothing kept) for another text.
    bool Apply(const std::string& list);
    void Fill(SampleData& sample, uint32_t n) const;
};

class SimRiverService;

// The stationary instrument's sample numbers: from 1 in each file the host opens and
// again in each station it starts averaging, so that a station's samples 1 and 2 (the
// settling of the step) always come first.
class SimStationNumbering {
public:
    // The number of the next sample, after the commands the host has sent.
    uint32_t Next(SimRiverService& river);
    uint32_t Last() const { return number_; }
    // Samples numbered so far: the stream's own clock (one second a sample).
    uint32_t Streamed() const { return streamed_; }

private:
    uint32_t files_ = 0, stations_ = 0, number_ = 0, streamed_ = 0;
};

// Sample n of a station: the moving-boat sample's blocks with the boat held still
// (no bottom-track motion), a differential fix (quality 2) at the station's position
// that wanders by a few centimetres, and the process and step given; it is timed at
// second `second` of the stream (0: second n).
SampleData MakeSimStationSample(uint32_t n, uint32_t process, uint32_t step, uint32_t second = 0);

// Sample n of a station of the simulated river: the river's sample of the boat held at
// the location (sim/sim_river_model.h, no motion over a fixed bed), with a differential
// fix and every cell reported good, the process and step given, timed at second `second`
// of the stream (0: second n).
SampleData MakeSimRiverStationSample(const SimRiverModel& river, double location, uint32_t n,
                                     uint32_t process, uint32_t step, uint32_t second = 0);

}  // namespace tessaro::sim
