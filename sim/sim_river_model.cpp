/*
 * Computes an idealised river and the samples an instrument on a boat would record while crossing
 * it. SimRiverConfig reads the settings from text; SimRiverModel derives depth, speed and
 * discharge from them, giving both the reference figures in Truth and the beam velocities and
 * ranges in Sample, so the two can be compared. SimRiverBoat keeps what changes between samples
 * (position, bank, test progress and noise generator) and turns the step and file it is given into
 * one boat state per call. Its Next must therefore be called once per sample, in order. Positions
 * across the river are metres from the left bank, and a positive boat speed leads toward the right
 * bank.
 */
#include "sim/sim_river_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/numeric.h"
#include "processing/discharge.h"
#include "processing/edge_estimates.h"
#include "processing/sample_blocks.h"
#include "processing/sample_status_blocks.h"
#include "sim/sim_samples.h"

namespace tessaro::sim {

namespace {

constexpr double kRiverPi = 3.14159265358979323846;
constexpr double kRiverDegree = kRiverPi / 180.0;
// Metres per degree of latitude; longitude also needs the cosine of the latitude.
constexpr double kRiverMetresPerDegree = 111320.0;
// Marks a cell without a velocity. BeamVelocity limits its results to 32000 either way, so a
// computed velocity cannot be mistaken for it.
constexpr int16_t kRiverInvalid = 32767;

// Accepts the text when the number uses up all of it: "1.5" passes, while "1.5x", "+2", "inf" and
// an empty text fail. *out may have been written even when the result is false, so callers must
// check the result first.
bool RiverNumber(const std::string& text, double* out) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, *out);
    return ec == std::errc() && ptr == end && std::isfinite(*out);
}

// The four slant beams in instrument coordinates (x forward, y to port, z up), pointing
// from the transducer down and out.
void SlantBeams(double (&b)[4][3]) {
    // Each beam has length 1, since the squares of s and c add up to 1, so a dot product with it
    // gives the velocity along the beam directly.
    const double s = std::sin(kRiverSlantAngle), c = std::cos(kRiverSlantAngle);
    const double beams[4][3] = {{s, 0, -c}, {-s, 0, -c}, {0, s, -c}, {0, -s, -c}};
    std::memcpy(b, beams, sizeof b);
}

// The matrix that turns the four beam velocities back into x, y, z and the error
// velocity (the inverse of the beam geometry), 18 fraction bits.
void InstrumentMatrix(int32_t (&m)[16]) {
    const double s = std::sin(kRiverSlantAngle), c = std::cos(kRiverSlantAngle);
    // For velocity (x, y, z) the first two beams read s*x - c*z and -s*x - c*z. Their difference
    // times a is x, and the sum of the four beams times z gives the vertical part. The error row
    // subtracts one beam pair's sum from the other's, which gives 0 for a uniform flow; its factor
    // e gives that row the same length as the x and y rows.
    const double a = 1.0 / (2.0 * s), z = -1.0 / (4.0 * c), e = 1.0 / (2.0 * std::sqrt(2.0) * s);
    const double rows[16] = {a, -a, 0, 0, 0, 0, a, -a, z, z, z, z, e, e, -e, -e};
    for (int i = 0; i < 16; ++i) m[i] = int32_t(std::lround(rows[i] * kFixedOne));
}

// The direction of an instrument vector in earth coordinates (east, north, up).
void ToEarth(const double (&r)[16], const double (&v)[3], double (&out)[3]) {
    for (int i = 0; i < 3; ++i)
        out[i] = r[i * 4] * v[0] + r[i * 4 + 1] * v[1] + r[i * 4 + 2] * v[2];
}

// Converts to whole millimetres per second, so 1.5 m/s becomes 1500 and 40 m/s is held at 32000.
// Without a generator or with sigma 0 nothing is drawn, which keeps the result exactly repeatable.
int16_t BeamVelocity(double metresPerSecond, std::mt19937* noise, double sigma) {
    double v = metresPerSecond;
    if (noise && sigma > 0) v += std::normal_distribution<double>(0.0, sigma)(*noise);
    return int16_t(std::clamp<long>(std::lround(v * 1000.0), -32000, 32000));
}

}  // namespace

// ---- configuration -----------------------------------------------------------------------

bool SimRiverConfig::ApplyLine(const std::string& line, std::string* reason) {
    // Applies one setting, or returns false with the settings unchanged. Blank lines and lines
    // whose first word starts with # count as success; reason may be null.
    std::istringstream in(line);
    std::string key, value, extra;
    in >> key;
    if (key.empty() || key[0] == '#') return true;
    in >> value;
    // A third word is refused, so a remark cannot follow a value on the same line.
    if (value.empty() || (in >> extra)) {
        if (reason) *reason = "\"" + line + "\": a river line is a name and one value";
        return false;
    }
    if (key == "bed") {
        if (value != "trapezoid" && value != "parabola") {
            if (reason) *reason = "bed takes trapezoid or parabola";
            return false;
        }
        bed = value == "trapezoid" ? Bed::kTrapezoid : Bed::kParabola;
        return true;
    }
    if (key == "start-bank") {
        if (value != "left" && value != "right") {
            if (reason) *reason = "start-bank takes left or right";
            return false;
        }
        startLeft = value == "left";
        return true;
    }
    struct Number {
        const char* name;
        double* target;
        double low, high;
    };
    // The table below points at doubles, so the three whole-number settings pass through local
    // copies. A double holds each 32-bit integer exactly, so even the largest seed survives the
    // round trip.
    double edges = edgeSamples, seedValue = seed, stations = smbaStations;
    const Number numbers[] = {
        {"width", &width, 1, 10000},
        {"depth", &depth, 0.2, 100},
        {"bank-width", &bankWidth, 0.1, 5000},
        {"surface-speed", &surfaceSpeed, 0, 10},
        {"exponent", &exponent, 0.01, 1},
        {"lateral-exponent", &lateralExponent, 0, 4},
        {"flow-bearing", &flowBearing, -360, 360},
        {"bed-speed", &bedSpeed, -5, 5},
        {"temperature", &temperature, -5, 40},
        {"salinity", &salinity, 0, 45},
        {"start-distance", &startDistance, 0, 5000},
        {"end-distance", &endDistance, 0, 5000},
        {"boat-speed", &boatSpeed, 0.01, 10},
        {"crab", &crab, -90, 90},
        {"pitch", &pitch, -30, 30},
        {"roll", &roll, -30, 30},
        {"edge-samples", &edges, 1, 1000},
        {"transducer-depth", &transducerDepth, 0, 10},
        {"blanking", &blanking, 0, 10},
        {"cell-size", &cellSize, 0.01, 10},
        {"noise", &noise, 0, 5},
        {"seed", &seedValue, 0, 4294967295.0},
        {"latitude", &latitude, -80, 80},
        {"longitude", &longitude, -180, 180},
        {"station-start", &stationStart, 0, 10000},
        {"station-spacing", &stationSpacing, 0.01, 10000},
        {"loop-width", &loopWidth, 0, 10000},
        {"loop-seconds", &loopSeconds, 0, 36000},
        {"smba-stations", &stations, 1, 100},
    };
    for (const Number& n : numbers) {
        if (key != n.name) continue;
        double v = 0;
        // Both limits are inclusive, and the value is checked before it is stored, so a refused
        // number leaves the old setting in place.
        if (!RiverNumber(value, &v) || v < n.low || v > n.high) {
            if (reason) {
                // Locale-independent, as every number the simulator reads or writes.
                const auto text = [](double x) {
                    char buffer[32];
                    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
                    return std::string(buffer, end);
                };
                *reason = key + " takes a number from " + text(n.low) + " to " + text(n.high);
            }
            return false;
        }
        *n.target = v;
        // All three copies are written back whichever key matched; the two that were not the
        // target return their own value. The cast drops a fraction, so "edge-samples 2.9" gives 2.
        edgeSamples = uint32_t(edges);
        seed = uint32_t(seedValue);
        smbaStations = uint32_t(stations);
        return true;
    }
    if (reason) *reason = "\"" + key + "\" is no river setting";
    return false;
}

// Stops at the first bad line, and the lines before it stay applied, so a failed call can leave
// the settings partly changed.
bool SimRiverConfig::ApplyText(const std::string& text, std::string* reason) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!ApplyLine(line, reason)) return false;
    }
    // Checked after the last line because width and distances may come in either order. ApplyLine
    // alone does not test it. With a width of 100, distances of 60 and 40 are refused because
    // nothing is left between them.
    if (startDistance + endDistance >= width) {
        if (reason) *reason = "the start and end distances leave no water to cross";
        return false;
    }
    return true;
}

bool SimRiverConfig::LoadFile(const std::string& path, std::string* reason) {
    std::ifstream in(path);
    if (!in) {
        if (reason) *reason = "cannot read the river file " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return ApplyText(text.str(), reason);
}

// ---- the river -----------------------------------------------------------------------------

SimRiverModel::SimRiverModel(const SimRiverConfig& config) : config_(config) {}

// Depth at y metres from the left bank, zero at the banks and outside them.
double SimRiverModel::DepthAt(double y) const {
    const double w = config_.width, h = config_.depth;
    // Written as negated comparisons so that a NaN position also gives 0.
    if (!(y > 0) || !(y < w)) return 0;
    if (config_.bed == SimRiverConfig::Bed::kParabola) {
        // u runs from -1 at the left bank to 1 at the right. A quarter of the way across it is
        // -0.5, so the depth there is 0.75 of the greatest.
        const double u = 2.0 * y / w - 1.0;
        return h * (1.0 - u * u);
    }
    // Capping the bank at half the width turns an over-wide bank into a triangular bed. With width
    // 100, depth 3 and banks of 20, the depth is 1.5 at both y = 10 and y = 90.
    const double b = std::min(config_.bankWidth, w / 2);
    return h * std::min({1.0, y / b, (w - y) / b});
}

// Speed follows the local depth as a fraction of the greatest depth, raised to the lateral
// exponent. An exponent of 0 gives the same surface speed wherever there is water.
double SimRiverModel::SurfaceSpeedAt(double y) const {
    const double d = DepthAt(y);
    return d > 0 ? config_.surfaceSpeed * std::pow(d / config_.depth, config_.lateralExponent)
                 : 0.0;
}

// Power law from zero at the bed to the surface speed; heights above the surface are treated as
// the surface.
double SimRiverModel::SpeedAt(double y, double heightAboveBed) const {
    const double d = DepthAt(y);
    if (!(d > 0) || !(heightAboveBed > 0)) return 0;
    return SurfaceSpeedAt(y) * std::pow(std::min(heightAboveBed, d) / d, config_.exponent);
}

// Integrates across the river from a to b, and swapping the limits changes the sign. Truth takes
// absolute values for that reason.
double SimRiverModel::Integrate(double a, double b, bool discharge) const {
    if (a == b) return 0;
    if (a > b) return -Integrate(b, a, discharge);
    // Depth-averaged speed x depth, or the depth: smooth between the bed's corners.
    const auto f = [&](double y) {
        const double d = DepthAt(y);
        // The power law (h/d)^p averaged over the depth is 1 / (1 + p), so the vertical integral
        // needs no numerical step. With p = 1 the mean speed is half the surface speed.
        return discharge ? SurfaceSpeedAt(y) * d / (1.0 + config_.exponent) : d;
    };
    // Simpson's rule with weights 1, 4, 2, ..., 4, 1. It needs an even n, which starting at 64 and
    // doubling guarantees.
    const auto simpson = [&](double lo, double hi, int n) {
        const double h = (hi - lo) / n;
        double sum = f(lo) + f(hi);
        for (int i = 1; i < n; ++i) sum += f(lo + i * h) * (i % 2 ? 4.0 : 2.0);
        return sum * h / 3.0;
    };
    // Splitting at the trapezoid's corners keeps the kinks out of the Simpson intervals. If the
    // banks meet in the middle, the same corner is added twice and the empty piece between adds 0.
    std::vector<double> cuts = {a, b};
    if (config_.bed == SimRiverConfig::Bed::kTrapezoid) {
        const double bank = std::min(config_.bankWidth, config_.width / 2);
        for (double c : {bank, config_.width - bank})
            if (c > a && c < b) cuts.push_back(c);
    }
    std::sort(cuts.begin(), cuts.end());
    double total = 0;
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        // Halve the step until two results agree (the banks' power law is not smooth at
        // the bank itself, so convergence is slower there).
        double previous = simpson(cuts[k], cuts[k + 1], 64);
        for (int n = 128; n <= (1 << 22); n *= 2) {
            const double next = simpson(cuts[k], cuts[k + 1], n);
            // The tolerance is relative for results above 1 and absolute below, so a piece whose
            // integral is near 0 can still finish. If the limit on n is reached first, the last
            // result is used.
            const bool done = std::fabs(next - previous) <= 1e-12 * std::max(1.0, std::fabs(next));
            previous = next;
            if (done) break;
        }
        total += previous;
    }
    return total;
}

double SimRiverModel::Discharge(double a, double b) const { return Integrate(a, b, true); }
double SimRiverModel::Area(double a, double b) const { return Integrate(a, b, false); }

// Lists the boat's states for one crossing: step 2 while held at the starting edge, step 3 under
// way and step 4 at the far edge. There is at least one moving state, which Truth and
// SimRiverBoat::Next rely on when they read the one at index edgeSamples.
std::vector<SimBoatState> SimRiverModel::Transect(bool fromLeft) const {
    const double w = config_.width;
    // The boat holds at the same two points whichever bank it starts from: the start
    // bank's distance off that bank, the end bank's off the other.
    const double left = config_.startLeft ? config_.startDistance : config_.endDistance;
    const double right = config_.startLeft ? config_.endDistance : config_.startDistance;
    const double start = fromLeft ? left : w - right;
    const double end = fromLeft ? w - right : left;
    const double length = std::fabs(end - start);
    const uint32_t moving =
        std::max<uint32_t>(1, uint32_t(std::lround(length / (config_.boatSpeed * kInterval))));
    // The speed is adjusted so that a whole number of samples covers the distance exactly. With a
    // 1 s interval, 50 m at 0.7 m/s is 71.4 samples; 71 are used and the speed becomes about 0.704
    // m/s. It is negative when the boat heads for the left bank.
    const double speed = (end - start) / (moving * kInterval);
    std::vector<SimBoatState> states;
    for (uint32_t i = 0; i < config_.edgeSamples; ++i) states.push_back({start, 0, 2});
    // A moving sample is placed at the middle of its interval, hence the added 0.5.
    for (uint32_t i = 0; i < moving; ++i)
        states.push_back({start + speed * (i + 0.5) * kInterval, speed, 3});
    for (uint32_t i = 0; i < config_.edgeSamples; ++i) states.push_back({end, 0, 4});
    return states;
}

// The reference figures come from the integrals, not from the samples, so noise, cell size and
// blanking do not affect them.
SimRiverTruth SimRiverModel::Truth() const {
    const double w = config_.width;
    SimRiverTruth t;
    t.section = Discharge(0, w);
    t.area = Area(0, w);
    // Start and end here follow the configured start bank, so start can be the larger position;
    // the absolute values below undo the sign.
    const double start = config_.startLeft ? config_.startDistance : w - config_.startDistance;
    const double end = config_.startLeft ? w - config_.endDistance : config_.endDistance;
    t.measured = std::fabs(Discharge(start, end));
    t.startEdge = std::fabs(config_.startLeft ? Discharge(0, start) : Discharge(start, w));
    t.endEdge = std::fabs(config_.startLeft ? Discharge(end, w) : Discharge(0, end));
    const std::vector<SimBoatState> states = Transect();
    // What remains after the two held edges is the moving part, and the state right after the
    // first edge is the first moving one.
    t.movingSamples = uint32_t(states.size()) - 2 * config_.edgeSamples;
    t.boatSpeed = std::fabs(states[config_.edgeSamples].speed);
    return t;
}

// Writes one "name value" line per figure, with six decimals for measured quantities and plain
// integers for counts.
std::string SimRiverModel::TruthText() const {
    const SimRiverTruth t = Truth();
    // Locale-independent, as every number the simulator reads or writes.
    const auto line = [](const char* name, double value) {
        char buffer[64];
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6).ptr;
        return std::string(name) + " " + std::string(buffer, end) + "\n";
    };
    return line("section-discharge", t.section) + line("measured-discharge", t.measured) +
           line("start-edge-discharge", t.startEdge) + line("end-edge-discharge", t.endEdge) +
           line("section-area", t.area) + "moving-samples " + std::to_string(t.movingSamples) +
           "\n" + line("boat-speed", t.boatSpeed) + "edge-samples " +
           std::to_string(config_.edgeSamples) + "\n";
}

// ---- the samples ---------------------------------------------------------------------------

SampleData SimRiverModel::Sample(uint32_t n, const SimBoatState& boat, bool fromLeft,
                                 std::mt19937* noise) const {
    return Sample(n, boat, fromLeft, noise, SimDefaultStamp(n));
}

SampleData SimRiverModel::Sample(uint32_t n, const SimBoatState& boat, bool fromLeft,
                                 std::mt19937* noise, const SimSampleStamp& stamp) const {
    const SimRiverConfig& c = config_;
    // Starts from a generic boat sample and replaces the parts that depend on the river. Blocks
    // are edited as copies, so a change takes effect when StoreBlock writes it back.
    SampleData s = MakeSimBoatSample(n, stamp);
    s.step = boat.step;
    s.waterDepth = 0;

    // Earth directions: downstream, and across from the left bank toward the right.
    const double flow = c.flowBearing * kRiverDegree;
    // Vectors are (east, north) and bearings run clockwise from north. For a flow to the north,
    // down is (0, 1) and across is (1, 0), so the right bank lies to the east.
    const double down[2] = {std::sin(flow), std::cos(flow)};
    const double across[2] = {std::cos(flow), -std::sin(flow)};
    const double boatVelocity[3] = {boat.speed * across[0], boat.speed * across[1], 0};
    const double bedVelocity[3] = {c.bedSpeed * down[0], c.bedSpeed * down[1], 0};
    // The course is toward the end bank (toward the right from the left bank); the
    // heading is turned from it by the crab angle.
    const double course = (c.flowBearing + (fromLeft ? 90.0 : -90.0)) * kRiverDegree;
    double heading = std::fmod(course + c.crab * kRiverDegree, 2 * kRiverPi);
    // fmod keeps the sign of its argument, so a negative heading needs a full turn added. Crossing
    // from the right bank of a river that flows north, without crab, gives -90 degrees and thus
    // 270.
    if (heading < 0) heading += 2 * kRiverPi;
    const double pitch = c.pitch * kRiverDegree, roll = c.roll * kRiverDegree;
    double r[16];
    MakeRotationMatrixDouble(heading, pitch, roll, r);

    SampleSystemBlock system = LoadBlock<SampleSystemBlock>(s.system);
    InstrumentMatrix(reinterpret_cast<int32_t(&)[16]>(system.instrumentMatrix[0]));
    int32_t earth3[9];
    MakeRotationMatrixFixed(heading, pitch, roll, earth3, kFixedFractionBits);
    // The 3 by 3 rotation goes into the upper left of a 4 by 4 matrix. The 1 in the last corner
    // passes the error velocity through unrotated.
    std::memset(system.earthMatrix, 0, sizeof system.earthMatrix);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) system.earthMatrix[i * 4 + j] = earth3[i * 3 + j];
    system.earthMatrix[15] = kFixedOne;
    StoreBlock(system, s.system);

    double beams[4][3];
    SlantBeams(beams);
    double earthBeams[4][3];
    for (int b = 0; b < 4; ++b) ToEarth(r, beams[b], earthBeams[b]);
    const double td = c.transducerDepth;
    // Position across the section of a point reached along an earth direction from the
    // transducer, at a depth below the surface.
    const auto footprint = [&](const double(&e)[3], double depthBelowSurface) {
        // The distance along the beam is the depth below the transducer divided by the beam's
        // downward part, so e must point downward. The horizontal part of that distance, projected
        // across the river, is added to the boat's position.
        const double slant = (depthBelowSurface - td) / -e[2];
        return boat.position + slant * (e[0] * across[0] + e[1] * across[1]);
    };
    // Vertical range below the transducer to the bed along a beam (bisection: the beam
    // is below the bed once its depth passes the bed's under it).
    const auto bedRange = [&](const double(&e)[3]) {
        // hi starts 1 m beyond the greatest depth and so lies under the bed at any footprint,
        // while lo moves up as long as the point is still in the water. Eighty halvings take the
        // interval down to the limit of a double.
        double lo = 0, hi = c.depth + 1.0;
        for (int i = 0; i < 80; ++i) {
            const double mid = (lo + hi) / 2;
            (td + mid < DepthAt(footprint(e, td + mid)) ? lo : hi) = mid;
        }
        return (lo + hi) / 2;
    };

    // The profile: cells of the configured size from the blanking on, as many as the
    // deepest water needs.
    const uint32_t cells = std::min<uint32_t>(
        kSampleCells, uint32_t(std::ceil((c.depth - td - c.blanking) / c.cellSize)) + 2);
    SampleAdpProfile& profile = s.adpProfile;
    profile.nbeams = 4;
    profile.ncells = uint8_t(std::min<uint32_t>(cells, 255));
    profile.npings = 10;
    profile.transducerDepth = uint16_t(std::lround(td * 1000));
    profile.cellSize = uint16_t(std::lround(c.cellSize * 1000));
    profile.cellStart = uint32_t(std::lround(c.blanking * 1000));
    profile.blankDistance = uint16_t(profile.cellStart);
    profile.transmitLength = 0;
    // The geometry is taken back from the rounded millimetre fields, so the velocities fit the
    // cells the sample declares. A configured cell of 0.0254 m is stored, and computed, as 0.025
    // m.
    const double cellSize = profile.cellSize / 1000.0, firstCell = td + profile.cellStart / 1000.0;
    for (uint32_t b = 0; b < kSampleBeams; ++b) {
        for (uint32_t i = 0; i < kSampleCells; ++i) {
            int16_t v = kRiverInvalid;
            const double top = firstCell + i * cellSize, bottom = top + cellSize;
            // The beams spread, so a cell's water depth and speed are taken where this beam
            // reaches the cell's middle, not under the boat.
            const double y = footprint(earthBeams[b], (top + bottom) / 2);
            const double d = DepthAt(y);
            // A cell must lie wholly above the bed to get a velocity; one that the bed cuts stays
            // marked invalid.
            if (i < cells && bottom <= d) {
                // The power law averaged over the cell's heights above the bed.
                const double e1 = c.exponent + 1.0, h1 = d - bottom, h2 = d - top;
                // Integrates (h/d)^p between the cell's lower height h1 and upper height h2 and
                // divides by its thickness. With p = 1, d = 4, h1 = 1 and h2 = 2 it gives (0.25 -
                // 0.0625) * 4 / 2 = 0.375, which is 1.5 / 4 as expected.
                const double mean = SurfaceSpeedAt(y) *
                                    (std::pow(h2 / d, e1) - std::pow(h1 / d, e1)) * d /
                                    (e1 * (h2 - h1));
                // The instrument moves with the boat, so it sees the water's velocity less the
                // boat's.
                const double relative[3] = {mean * down[0] - boatVelocity[0],
                                            mean * down[1] - boatVelocity[1], 0};
                const double* e = earthBeams[b];
                // The dot product with the outward beam makes motion away from the transducer
                // positive. Noise is drawn just for valid cells, in beam and cell order, so
                // changing this order changes the samples a seed produces.
                v = BeamVelocity(e[0] * relative[0] + e[1] * relative[1] + e[2] * relative[2],
                                 noise, c.noise);
            }
            s.vel[b][i] = v;
            s.processedVelocity[b][i] = v;
            // Correlation and amplitude depend on the cell index alone, so cells below the bed
            // carry them as well, though their velocity is invalid.
            s.velCorrelation[b][i] = i < cells ? 90 : 0;
            s.amp[b][i] = i < cells ? int16_t(400 - 2 * int(i)) : 0;
        }
    }

    // The bottom track: the bed as the boat sees it, beam by beam.
    SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(s.adpBtrack);
    bt.nbeams = 4;
    bt.npings = 5;
    bt.goodPings = 5;
    bt.coordSystem = 0;
    uint64_t rangeSum = 0;
    for (int b = 0; b < 4; ++b) {
        const double* e = earthBeams[b];
        // A fixed bed appears to move opposite to the boat. With a bed speed set, the bottom track
        // departs from the boat's true motion, while the GPS data below keeps the true motion.
        const double bed[3] = {bedVelocity[0] - boatVelocity[0], bedVelocity[1] - boatVelocity[1],
                               0};
        bt.vel[b] = BeamVelocity(e[0] * bed[0] + e[1] * bed[1] + e[2] * bed[2], noise, c.noise);
        bt.beamRange[b] = uint32_t(std::lround(bedRange(earthBeams[b]) * 1000));
        rangeSum += bt.beamRange[b];
    }
    // The mean of the four beams' vertical ranges in millimetres, with the fraction dropped.
    bt.range = uint32_t(rangeSum / 4);
    StoreBlock(bt, s.adpBtrack);

    const double vertical[3] = {0, 0, -1};
    double verticalEarth[3];
    // The vertical beam tilts with pitch and roll, so its range is taken where the tilted beam
    // meets the bed.
    ToEarth(r, vertical, verticalEarth);
    SampleDepthSounderBlock sounder = LoadBlock<SampleDepthSounderBlock>(s.depthSounder);
    sounder.npings = 5;
    sounder.goodPings = 5;
    sounder.range = uint32_t(std::lround(bedRange(verticalEarth) * 1000));
    StoreBlock(sounder, s.depthSounder);
    // Tenths of a millimetre from the surface: a range of 2000 mm under a transducer at 0.1 m
    // gives 21000.
    s.waterDepth = int32_t(std::lround((sounder.range / 1000.0 + td) * 10000));

    SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(s.adpSensors);
    sensors.temperature = int16_t(std::lround(c.temperature * 100));
    sensors.salinity = uint16_t(std::lround(c.salinity * 100));
    // Hundredths of a degree. The remainder is needed because a heading of 359.996 degrees rounds
    // to 36000, which must become 0.
    sensors.heading = uint16_t(std::lround(heading / kRiverDegree * 100) % 36000);
    sensors.pitch = int16_t(std::lround(c.pitch * 100));
    sensors.roll = int16_t(std::lround(c.roll * 100));
    sensors.headingSource = 1;
    StoreBlock(sensors, s.adpSensors);

    // The set-up the instrument runs with: ENU, the bottom track as reference, the
    // vertical beam for depth, the power law of the river's exponent top and bottom,
    // sloped banks at the boat's edge distances.
    auto setup = LoadBlock<SampleUserSetupBlock>(s.userSetup);
    setup.coordinateSystem = 2;
    setup.velocityReference = 1;
    setup.trackReference = 1;
    setup.depthReference = 0;
    setup.startEdge = fromLeft ? 0 : 1;
    // The distances belong to the left and right banks, not to start and end, so they stay the
    // same when the boat crosses back. Transect chooses its holding points in the same way.
    const double leftDistance = c.startLeft ? c.startDistance : c.endDistance;
    const double rightDistance = c.startLeft ? c.endDistance : c.startDistance;
    setup.distanceToBank1 = float(leftDistance);
    setup.edgeMethod1 = kEdgeSloped;
    setup.distanceToBank2 = float(rightDistance);
    setup.edgeMethod2 = kEdgeSloped;
    setup.screeningDistance = 0;
    setup.userSalinity = uint16_t(std::lround(c.salinity * 100));
    setup.userTemperature = int32_t(std::lround(c.temperature * 100));
    StoreBlock(setup, s.userSetup);
    ExtrapolationSettings x{};
    x.top.fitType = kFitPower;
    x.top.exponent = float(c.exponent);
    x.bottom.fitType = kFitPower;
    x.bottom.exponent = float(c.exponent);
    // The initialiser zeroes the settings not assigned here before the block is copied over the
    // sample's own.
    std::memcpy(s.extrapolationSetup, &x, sizeof x);

    // The GPS fixes at the interval's start and end (the boat's true positions) and its
    // course and speed over ground.
    const double latitude = c.latitude * kRiverDegree;
    const auto latitudeAt = [&](double y) {
        return c.latitude + y * across[1] / kRiverMetresPerDegree;
    };
    // A degree of longitude shrinks with the cosine of the latitude. The configured latitude
    // serves for the whole width, and its limit of 80 degrees in the settings keeps the divisor
    // well above 0.
    const auto longitudeAt = [&](double y) {
        return c.longitude + y * across[0] / (kRiverMetresPerDegree * std::cos(latitude));
    };
    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(s.gps);
    // The position given is the middle of the interval, so the fixes lie half a sample's travel to
    // either side of it.
    const double half = boat.speed * stamp.interval / 2;
    gps.latitudeStart = latitudeAt(boat.position - half);
    gps.longitudeStart = longitudeAt(boat.position - half);
    gps.latitudeEnd = latitudeAt(boat.position + half);
    gps.longitudeEnd = longitudeAt(boat.position + half);
    gps.ggaLatitude = gps.latitudeStart;
    gps.ggaLongtitude = gps.longitudeStart;
    // The first speed is in knots and the second in km/h: 1 m/s gives about 1.944 and 3.6.
    gps.vtgSpeedOverGroundA = float(std::fabs(boat.speed) * 3600.0 / 1852.0);
    gps.vtgSpeedOverGroundB = float(std::fabs(boat.speed) * 3.6);
    // With east as the first argument and north as the second, atan2 gives a bearing clockwise
    // from north; negative results move into 0 to 360.
    double track = std::atan2(boatVelocity[0], boatVelocity[1]) / kRiverDegree;
    if (track < 0) track += 360;
    gps.vtgTrackMadeGoodA = float(track);
    gps.vtgTrackMadeGoodB = float(track);
    gps.vtgActiveModeInd = 'A';
    StoreBlock(gps, s.gps);
    // The receiver's fix at the interval's end, as the instrument keeps each one it took.
    SampleGpsNavEntry nav{};
    nav.vtgTimeStamp = gps.systemTimeStampEnd;
    nav.vtgTmgTrue = float(track);
    nav.vtgTmgMag = float(track);
    nav.vtgSogMps = float(std::fabs(boat.speed));
    nav.vtgMode = 'A';
    nav.ggaTimeStamp = gps.systemTimeStampEnd;
    nav.ggaLatitude = gps.latitudeEnd;
    nav.ggaLongitude = gps.longitudeEnd;
    nav.ggaQuality = 1;
    nav.ggaUtcTime = gps.dUtcEnd;
    s.gpsNavCount = 1;
    StoreBlock(nav, s.gpsNav[0]);
    return s;
}

// ---- the simulator's boat ------------------------------------------------------------------

double SimRiverModel::StationLocation(uint32_t station) const {
    // Stations count from 1, and 0 is treated as the first. With a start of 5 and a spacing of 2,
    // station 3 is at 9.
    return config_.stationStart + (station > 0 ? station - 1 : 0) * config_.stationSpacing;
}

// The starting position is computed from fromLeft_, so that member must be initialised before
// position_. The noise generator is seeded once here and carries on through later transects.
SimRiverBoat::SimRiverBoat(const SimRiverModel& model)
    : model_(model), noise_(model.Config().seed), fromLeft_(model.Config().startLeft),
      position_(model.Transect(fromLeft_).front().position) {}

// The prefix of the file name alone selects the test, and upper and lower case matter.
SimRiverBoat::Test SimRiverBoat::TestOf(const std::string& file) {
    if (file.rfind("Loop_", 0) == 0) return Test::kLoop;
    if (file.rfind("Smba_", 0) == 0) return Test::kSmba;
    return Test::kNone;
}

// The point where a loop test turns back. A loop width of 0, or one wider than the crossing, means
// the whole crossing.
double SimRiverBoat::LoopTurn() const {
    const std::vector<SimBoatState> states = model_.Transect(fromLeft_);
    const double start = states.front().position, end = states.back().position;
    const double crossing = std::fabs(end - start);
    const double width = model_.Config().loopWidth;
    const double across = width > 0 ? std::min(width, crossing) : crossing;
    return start + (end > start ? across : -across);
}

double SimRiverBoat::LoopSpeed() const {
    const SimRiverConfig& c = model_.Config();
    const double start = model_.Transect(fromLeft_).front().position;
    const double across = std::fabs(LoopTurn() - start);
    // The set time covers the way out and back, hence twice the distance. For 30 m in 75 s the
    // speed is 0.8 m/s; with a 1 s interval that is 37.5 samples each way, rounded to 38, and the
    // speed returned is about 0.789 m/s.
    const double speed = c.loopSeconds > 0 ? 2 * across / c.loopSeconds : c.boatSpeed;
    // Whole samples each way, so that no sample holds the turn.
    const double samples =
        std::max(1.0, std::round(across / (speed * SimRiverModel::kInterval)));
    return across / (samples * SimRiverModel::kInterval);
}

double SimRiverBoat::SmbaStation(uint32_t k) const {
    const std::vector<SimBoatState> states = model_.Transect(fromLeft_);
    const double start = states.front().position, end = states.back().position;
    // Dividing by one more than the number of stations keeps them off both ends. From 5 to 45 with
    // three stations, they lie at 15, 25 and 35.
    return start + (end - start) * double(k) / double(model_.Config().smbaStations + 1);
}

SampleData SimRiverBoat::Next(uint32_t n, uint32_t step, const std::string& file,
                               uint32_t files) {
    return Next(n, step, SimDefaultStamp(n), file, files);
}

// Produces the sample for the given step and moves the boat on by the stamp's interval, so calling
// it twice for one sample moves the boat twice.
SampleData SimRiverBoat::Next(uint32_t n, uint32_t step, const SimSampleStamp& stamp,
                               const std::string& file, uint32_t files) {
    const double dt = stamp.interval;
    const double start = model_.Transect(fromLeft_).front().position;
    // The end edge left: the next transect starts from the bank the boat is at, or after
    // a test from the start point it went back to.
    if (lastStep_ == 4 && step != 4) {
        // Only an ordinary transect leaves the boat at the other bank, so the direction is kept
        // after a test. Comparing with the previous step makes this happen once per end edge.
        if (test_ == Test::kNone) fromLeft_ = !fromLeft_;
        position_ = model_.Transect(fromLeft_).front().position;
    }
    lastStep_ = step;
    // A new file is recognised by the count, not the name, so reopening the same name restarts the
    // test. While the name is empty the count is not taken over, and the change is noticed once a
    // name appears.
    if (!file.empty() && files != files_) {
        files_ = files;
        test_ = TestOf(file);
        looped_ = 0;
        if (test_ == Test::kLoop) position_ = start;
        if (test_ == Test::kSmba) {
            // Past the last station the test starts its stations over.
            smbaStation_ = smbaStation_ % model_.Config().smbaStations + 1;
            // Station numbers run from 1 and wrap: with three stations, 0, 1, 2 and 3 lead to 1,
            // 2, 3 and 1.
            position_ = SmbaStation(smbaStation_);
        }
    }
    // With the noise set to 0 a null generator is passed, so the samples follow from the settings
    // alone.
    std::mt19937* noise = model_.Config().noise > 0 ? &noise_ : nullptr;
    SimBoatState boat{position_, 0, uint16_t(step)};
    bool towardEnd = fromLeft_;
    if (test_ == Test::kLoop && step == 3) {
        const double turn = LoopTurn(), across = std::fabs(turn - start);
        const double direction = turn > start ? 1.0 : -1.0;
        const double stride = LoopSpeed() * dt;
        // Where the loop's path puts the boat after that distance along it.
        const auto at = [&](double along) {
            // Beyond the turn, the distance is folded back and held at the start point. With 10 m
            // across, 12 m along the path is 8 m out and 25 m is back at 0.
            return start + direction * (along <= across ? along : std::max(0.0, 2 * across - along));
        };
        towardEnd = !fromLeft_;  // back at the start point, the boat faces the way it came
        // The middle of the stride decides whether the sample still belongs to the loop and which
        // leg it is on. After the loop is complete, looped_ stops growing and the boat rests at
        // the start point.
        if (looped_ + stride / 2 < 2 * across) {
            const bool out = looped_ + stride / 2 < across;
            boat.position = at(looped_ + stride / 2);
            boat.speed = (out ? direction : -direction) * LoopSpeed();
            if (out) towardEnd = fromLeft_;
            looped_ += stride;
        }
        position_ = at(looped_);
        // Just a resting sample takes the end position; a moving one keeps the middle of its
        // stride.
        if (boat.speed == 0) boat.position = position_;
        return model_.Sample(n, boat, towardEnd, noise, stamp);
    }
    // Tests hold still here: a stationary test in whatever step, and a loop test outside step 3.
    if (test_ != Test::kNone) return model_.Sample(n, boat, towardEnd, noise, stamp);
    const std::vector<SimBoatState> states = model_.Transect(fromLeft_);
    const double end = states.back().position;
    const double speed = states[model_.Config().edgeSamples].speed;
    if (step == 3) {
        const double next = position_ + speed * dt;
        // The product is zero or negative once the next position reaches or passes the end,
        // whichever way the boat travels. From 5 to 45, a next position of 45.3 gives -0.3 * 40,
        // which is negative.
        const bool arrives = (end - next) * (end - states.front().position) <= 0;
        // The last stride is shortened to land exactly on the end point. Further samples in step 3
        // then have speed 0, so the boat waits there until the step changes. The interval must not
        // be 0.
        boat.speed = arrives ? (end - position_) / dt : speed;
        // Must be computed before position_ moves on, since the sample describes the middle of the
        // stride.
        boat.position = position_ + boat.speed * dt / 2;
        position_ = arrives ? end : next;
    }
    return model_.Sample(n, boat, fromLeft_, noise, stamp);
}

}  // namespace tessaro::sim
