// A simulated river of known discharge, and the samples an instrument on a boat crossing
// it would send.
//
// The river: a straight channel of a given surface width (bank to bank) whose bed is a
// trapezoid with sloping banks or a parabola, a water velocity normal to the section that
// follows a power law over the height above the bed (exponent 1/6 by default) and a
// lateral distribution that is zero at the banks, an optional moving bed (the bed's
// velocity downstream), the water's temperature and salinity. Positions across the
// section are measured from the left bank (left facing downstream); the water flows
// toward flowBearing (degrees true), so the section runs from the left bank toward
// flowBearing + 90 degrees.
//
// The truth: the discharge of the whole section is the integral of the field over the
// wetted area. The vertical integral is closed (depth x surface speed / (1 + exponent));
// the lateral one is a composite Simpson rule over each smooth piece of the bed, refined
// until two halvings agree to 1e-12 relative. The discharge of a part of the section
// (between two distances from the left bank) is computed the same way.
//
// The boat: held at the start edge (its distance to the start bank), driven across at
// its speed over ground with its heading turned from its course by the crab angle and its
// own pitch and roll, then held at the end edge. A sample is the measurement over one
// sample interval: the profile at the boat's position in the middle of the interval, the
// GPS fixes at its start and end.
//
// The instrument: four slant beams in a Janus arrangement (kRiverSlantAngle from the
// vertical; beams 1 and 2 along the instrument's x axis, 3 and 4 along y) and a vertical
// beam. Its instrument matrix is the inverse of the beam geometry (row 3 the error
// velocity), its earth matrix the rotation of heading, pitch and roll. A cell's beam
// velocity is the water velocity relative to the boat, averaged over the cell at the
// beam's own footprint, projected on the beam (mm/s); a cell whose bottom lies below the
// bed under that beam is invalid. The bottom track gives each beam's vertical range to
// the bed under its footprint and the velocity of the bed (fixed or moving) relative to
// the boat on each beam; the vertical beam the depth under the boat. Gaussian noise of a
// given standard deviation (m/s, on every beam velocity) comes from a seeded generator,
// so a run repeats exactly.
//
// Configuration lines ("<key> <value>"; '#' starts a comment line):
//   bed trapezoid|parabola       the bed's shape (trapezoid)
//   width <m>                    surface width, bank to bank (40)
//   depth <m>                    deepest water (3)
//   bank-width <m>               trapezoid: horizontal run of each sloping bank (8)
//   surface-speed <m/s>          surface speed where the water is deepest (1.0)
//   exponent <e>                 vertical power law u ~ z^e, z above the bed (0.1667)
//   lateral-exponent <p>         surface speed ~ (local depth / depth)^p (0.5)
//   flow-bearing <deg>           direction the water flows, true (90)
//   bed-speed <m/s>              the bed's velocity downstream (0: a fixed bed)
//   temperature <C> / salinity <ppt>   the water's (10, 0)
//   start-bank left|right        where the transect starts (left)
//   start-distance <m> / end-distance <m>   the boat's distance to the start and end bank (5, 5)
//                                of the configured transect; a transect from the other bank
//                                holds at the same two points (it starts where this one ends)
//   boat-speed <m/s>             speed over ground across the section (0.5)
//   crab <deg>                   heading minus course (0)
//   pitch <deg> / roll <deg>     the boat's own (0, 0)
//   edge-samples <n>             samples held at each edge (5)
//   transducer-depth <m>         below the surface (0.2)
//   blanking <m>                 from the transducer to the top of the first cell (0.2)
//   cell-size <m>                (0.25)
//   noise <m/s>                  standard deviation on each beam velocity (0: none)
//   seed <n>                     of the noise (1)
//   latitude <deg> / longitude <deg>   where the section starts at the left bank (48, 11)
//   loop-width <m>               how far across a loop test goes before it turns back (0:
//                                to the transect's end point)
//   loop-seconds <s>             how long the loop out and back takes (0: at the boat speed)
//   smba-stations <n>            how many stations an SMBA test holds (3): station k of a
//                                test is k / (n + 1) of the way from the start point to the
//                                end point
//   station-start <m>            the stationary instrument's first station, from the left
//                                bank (2.5)
//   station-spacing <m>          the distance from one station to the next (2.5): the host
//                                never tells the instrument where a station is, so the
//                                stations it starts follow one another at this spacing
//
// Pure values and computation; a boat (SimRiverBoat) belongs to one thread.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "records/sample_data.h"
#include "sim/sim_samples.h"

namespace tessaro::sim {

inline constexpr double kRiverSlantAngle = 0.4363323129985825;  // 25 degrees

struct SimRiverConfig {
    enum class Bed { kTrapezoid, kParabola };
    Bed bed = Bed::kTrapezoid;
    double width = 40;
    double depth = 3;
    double bankWidth = 8;
    double surfaceSpeed = 1.0;
    double exponent = 1.0 / 6.0;
    double lateralExponent = 0.5;
    double flowBearing = 90;
    double bedSpeed = 0;
    double temperature = 10;
    double salinity = 0;
    bool startLeft = true;
    double startDistance = 5;
    double endDistance = 5;
    double boatSpeed = 0.5;
    double crab = 0;
    double pitch = 0;
    double roll = 0;
    uint32_t edgeSamples = 5;
    double transducerDepth = 0.2;
    double blanking = 0.2;
    double cellSize = 0.25;
    double noise = 0;
    uint32_t seed = 1;
    double latitude = 48;
    double longitude = 11;
    double stationStart = 2.5;
    double stationSpacing = 2.5;
    double loopWidth = 0;
    double loopSeconds = 0;
    uint32_t smbaStations = 3;

    // One configuration line; false with the reason for a line it does not take.
    bool ApplyLine(const std::string& line, std::string* reason);
    bool ApplyText(const std::string& text, std::string* reason);
    bool LoadFile(const std::string& path, std::string* reason);
};

// Where the boat is during one sample: its distance from the left bank in the middle of
// the interval, its velocity along the section (m/s, positive toward the right bank) and
// the step it is in (2 start edge, 3 moving, 4 end edge).
struct SimBoatState {
    double position = 0;
    double speed = 0;
    uint16_t step = 3;
};

// The true discharges and the layout of a transect.
struct SimRiverTruth {
    double section = 0;    // the whole section, m3/s
    double measured = 0;   // between the start and end points
    double startEdge = 0;  // between the start bank and the start point
    double endEdge = 0;
    double area = 0;  // wetted area of the section, m2
    uint32_t movingSamples = 0;
    double boatSpeed = 0;  // the speed that covers the path in whole samples
};

class SimRiverModel {
public:
    explicit SimRiverModel(const SimRiverConfig& config);

    const SimRiverConfig& Config() const { return config_; }
    // Depth of the bed below the surface at a distance from the left bank (0 outside).
    double DepthAt(double y) const;
    // Surface speed at a distance from the left bank.
    double SurfaceSpeedAt(double y) const;
    // Water speed at a distance from the left bank and a height above the bed.
    double SpeedAt(double y, double heightAboveBed) const;
    // The discharge between two distances from the left bank (signed: a > b gives the
    // negative), and the wetted area between them.
    double Discharge(double a, double b) const;
    double Area(double a, double b) const;
    SimRiverTruth Truth() const;
    // The truth as text, a "name value" line each (the simulator's --print-truth).
    std::string TruthText() const;

    // The boat's states of one transect from the configured start bank (or the other
    // one): the start edge's samples, the moving ones, the end edge's.
    std::vector<SimBoatState> Transect(bool fromLeft) const;
    std::vector<SimBoatState> Transect() const { return Transect(config_.startLeft); }

    // Sample n (1 from the first, one sample interval of a second apart from 2026-01-01)
    // of a boat in the state; the set-up the sample carries has the start edge of
    // fromLeft and each bank's distance to the point the boat holds at off it (a host
    // that sent its own set-up has the program put that in place). noise: the
    // generator of the noise (null: none, whatever the config says).
    SampleData Sample(uint32_t n, const SimBoatState& boat, bool fromLeft,
                      std::mt19937* noise) const;
    // The same taken at the stamp's time over its interval (the boat's fixes at the
    // interval's start and end, its averaging interval in the set-up).
    SampleData Sample(uint32_t n, const SimBoatState& boat, bool fromLeft, std::mt19937* noise,
                      const SimSampleStamp& stamp) const;

    // Where station k (1 the first) of a stationary section is, from the left bank.
    double StationLocation(uint32_t station) const;

    // Each sample interval is a second.
    static constexpr double kInterval = 1.0;

private:
    double Integrate(double a, double b, bool discharge) const;

    SimRiverConfig config_;
};

// The boat of the simulator program: each sample it moves as the host's step says, by
// the sample's interval. It
// holds at the start edge in steps 0 to 2, crosses in step 3 until it reaches the end
// point and holds there, and holds in step 4; the next transect after an end edge starts
// from the bank it reached.
//
// The moving-bed tests, known by the name of the file the host opened for them ("Loop_",
// "Smba_"), are driven as a hydrographer drives them. A loop leaves the start point in
// step 3, goes across (loop-width) and comes back to the start point over the ground, in
// whole samples, then holds there until the host ends the step. An SMBA station holds the
// boat still over the ground (a fixed GPS position, the bottom track seeing only the bed)
// at the test's next station. Neither changes the bank the next transect starts from.
class SimRiverBoat {
public:
    explicit SimRiverBoat(const SimRiverModel& model);
    // file: the name of the file the host opened last (empty: none), files: how many it
    // has opened (the host names its files by the second, so two may share a name).
    // Sample n of a one-second interval.
    SampleData Next(uint32_t n, uint32_t step, const std::string& file = {}, uint32_t files = 0);
    // Sample n taken at the stamp: in step 3 the boat moves its speed times the stamp's
    // interval.
    SampleData Next(uint32_t n, uint32_t step, const SimSampleStamp& stamp,
                    const std::string& file = {}, uint32_t files = 0);

    // The turning point of a loop and the loop's speed over ground (m, m/s; the distance
    // covered in whole samples), and where station k (1 the first) of an SMBA test is.
    double LoopTurn() const;
    double LoopSpeed() const;
    double SmbaStation(uint32_t k) const;

private:
    enum class Test { kNone, kLoop, kSmba };
    static Test TestOf(const std::string& file);

    const SimRiverModel& model_;
    std::mt19937 noise_;
    bool fromLeft_;
    double position_;
    uint32_t lastStep_ = 0;
    uint32_t files_ = 0;
    Test test_ = Test::kNone;
    double looped_ = 0;         // distance along the loop's path so far
    uint32_t smbaStation_ = 0;  // the station of the current SMBA file
};

}  // namespace tessaro::sim
