/*
 * Computes a magnetometer calibration from the samples of a run and judges its quality. AddSamples
 * stores the samples; Compute fits them in one or more passes, first over all raw vectors and
 * then, if a cell size is asked for, over one mean point per direction cell, and copies the pass
 * with the lowest score into current_. Everything after that depends on current_: calibrated
 * attitudes come first, then the pitch and roll ranges, check-point headings and sector errors.
 * Passes are owned by passes_, so a pointer from ComputePass holds until the next Reset, which
 * Start and Compute both call.
 */
#include "compass/calibration_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/text.h"
#include "base/time_base.h"
#include "compass/direction_grid.h"
#include "compass/mag_fits.h"

namespace tessaro {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInvalidScore = 1000;
// Cell sizes in degrees of the four spreads. The index matters elsewhere: spread[1] (3 degrees)
// decides whether a hard-iron centre is usable, and spread[2] (6 degrees) gives the calibration
// error.
constexpr double kSpreadCells[4] = {0, 3, 6, 10};
constexpr double kAutoCellSizes[] = {1.0, 1.5, 2.0, 3.0, 4.0};

std::string Fixed(double x, int decimals) {
    char buffer[512];
    RealToText(buffer, sizeof buffer, x, 'f', decimals);
    return buffer;
}

// "Pass %d (%s,bins=%d x %.2f<degree> x %.1fp)"; the degree sign is the 8-bit 0xB0.
std::string PassName(size_t number, int32_t mode, size_t fitPoints, double cellSize, double perCell) {
    return "Pass " + std::to_string(number) + " (" + ModeName(mode) + ",bins=" + std::to_string(fitPoints) +
           " x " + Fixed(cellSize, 2) + "\xB0 x " + Fixed(perCell, 1) + "p)";
}

}  // namespace

const char* ModeName(int32_t mode) {
    switch (mode) {
    case kCalModeAuto: return "Auto";
    case kCalMode3D: return "3D";
    case kCalMode25D: return "2.5D";
    case kCalMode2D: return "2D";
    case kCalModeHard: return "Hard";
    case kCalModeZero: return "ZERO";
    default: return "";
    }
}

void CalibrationSolution::Reset() {
    cellSize = 0;
    mode = 0;
    fitPoints.clear();
    calibratedFitPoints.clear();
    calibration.SetIdentity();
    meanMagnitude = 0;
    for (double& s : spread) s = 0;
    calibrationError = 0;
    sampleCount = 0;
    pointsPerCell = 1;
    score = 100;
}

// ---- numeric helpers ------------------------------------------------------------------

bool CalibrationScalesValid(const double sc[3]) {
    // With orthonormal axes the product is the factor by which the calibration changes volume.
    // Scales 1.2, 0.9 and 1 give 1.08 and pass; 2, 2 and 1 give 4 and fail, which catches fits
    // that stretch or flatten the data too far.
    const double product = sc[0] * sc[1] * sc[2];
    return !std::isnan(sc[0]) && !std::isnan(sc[1]) && !std::isnan(sc[2]) && !std::isnan(product) &&
           product >= 0.5 && product <= 3;
}

// Reduces a copy of m to the identity while applying the same row steps to an identity matrix,
// which becomes the inverse. out is written only at the end, so it stays untouched on failure and
// may be the same array as m.
bool InvertMatrix(const double* m, int n, double* out) {
    if (n < 1 || n > 6) return false;
    constexpr double kTiny = 1e-30;
    double work[36], result[36];
    for (int i = 0; i < n * n; ++i) work[i] = m[i];
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) result[r * n + c] = r == c ? 1 : 0;
    auto swapRows = [n](double* a, int r1, int r2) {
        for (int c = 0; c < n; ++c) std::swap(a[r1 * n + c], a[r2 * n + c]);
    };
    for (int j = 0; j < n; ++j) {
        // Written as a negated >= so that a pivot that is no number also counts as unusable. Rows
        // are swapped only in this case, and the first usable row below is taken, not the largest.
        if (!(std::fabs(work[j * n + j]) >= kTiny)) {
            int found = -1;
            for (int i = j + 1; i < n; ++i) {
                if (std::fabs(work[i * n + j]) > kTiny) {
                    found = i;
                    break;
                }
            }
            if (found < 0) return false;
            swapRows(work, j, found);
            swapRows(result, j, found);
        }
        // Copied first, because the loop overwrites the pivot itself when c reaches j; f below is
        // copied for the same reason.
        const double pivot = work[j * n + j];
        for (int c = 0; c < n; ++c) {
            work[j * n + c] /= pivot;
            result[j * n + c] /= pivot;
        }
        for (int r = 0; r < n; ++r) {
            const double f = work[r * n + j];
            if (r == j || !(std::fabs(f) > kTiny)) continue;
            for (int c = 0; c < n; ++c) {
                work[r * n + c] -= f * work[j * n + c];
                result[r * n + c] -= f * result[j * n + c];
            }
        }
    }
    for (int i = 0; i < n * n; ++i) out[i] = result[i];
    return true;
}

// Finds the offsets c and the radius for which |p + c| is as close to the radius as possible,
// starting from c = 0 and the root mean square length. The offsets are to be added to the samples,
// so they are the negated centre of the sphere. They are written only on success.
bool FitHardIronSphere(const double* x, const double* y, const double* z, int n, double offsets[3]) {
    if (n <= 0) return false;
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += x[i] * x[i] + y[i] * y[i] + z[i] * z[i];
    double radius = std::sqrt(sum / n);
    double c[3] = {0, 0, 0};
    double previous = 999999;
    for (int k = 1;; ++k) {
        double a[16] = {}, b[4] = {};
        for (int i = 0; i < n; ++i) {
            const double px = x[i] + c[0], py = y[i] + c[1], pz = z[i] + c[2];
            const double j[4] = {2 * px, 2 * py, 2 * pz, -2 * radius};
            // The residual is a difference of squares, radius^2 - |p + c|^2, and j holds the
            // derivatives of |p + c|^2 - radius^2 by the three offsets and the radius. Solving
            // (sum of j j^T) d = sum of r j then gives the correction d.
            const double r = radius * radius - (px * px + py * py + pz * pz);
            for (int u = 0; u < 4; ++u) {
                b[u] += r * j[u];
                for (int v = 0; v < 4; ++v) a[u * 4 + v] += j[u] * j[v];
            }
        }
        double inverse[16];
        if (!InvertMatrix(a, 4, inverse)) return false;
        double d[4] = {};
        for (int u = 0; u < 4; ++u)
            for (int v = 0; v < 4; ++v) d[u] += inverse[u * 4 + v] * b[v];
        c[0] += d[0], c[1] += d[1], c[2] += d[2];
        radius += d[3];
        const double step = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] + d[3] * d[3]);
        // The first step must stay below about 999999 and each later one may not grow by 0.0001 or
        // more. The negated comparison also rejects a step that is no number. This test precedes
        // the one for a small step, so the fit has to settle by its ninth step.
        if (!(step < previous + 0.0001) || k >= 10) return false;
        previous = step;
        // The limit is in the units of the samples and covers the change of centre and radius
        // together.
        if (step <= 0.1) break;
    }
    for (int i = 0; i < 3; ++i) offsets[i] = c[i];
    return true;
}

double ValueSpread(const std::vector<double>& values, double* mean) {
    if (values.empty()) {
        if (mean) *mean = kNaN;
        return kNaN;
    }
    double s = 0, s2 = 0;
    for (double v : values) {
        s += v;
        s2 += v * v;
    }
    const double m = s / double(values.size());
    if (mean) *mean = m;
    // Standard deviation as a percentage of the mean. Values 49 and 51 have mean 50 and mean
    // square 2501, so the result is 100 * sqrt(1) / 50 = 2. The absolute value keeps a slightly
    // negative rounding result, possible for equal values, out of the square root.
    return 100 * std::sqrt(std::fabs(s2 / double(values.size()) - m * m)) / m;
}

double MagnitudeSpread(const std::vector<Vector3>& vectors, double* mean) {
    std::vector<double> lengths;
    lengths.reserve(vectors.size());
    for (const Vector3& v : vectors) lengths.push_back(v.Length());
    return ValueSpread(lengths, mean);
}

// Each cell contributes one mean magnitude with equal weight, so a direction in which the
// instrument rested for long does not dominate the result.
double CellMagnitudeSpread(const std::vector<Vector3>& vectors, double cellDegrees) {
    if (cellDegrees < 0.01) return MagnitudeSpread(vectors);
    DirectionGrid grid;
    grid.Build(cellDegrees);
    for (const Vector3& v : vectors) grid.Add(v);
    std::vector<double> means;
    grid.CellMeanMagnitudes(means);
    return ValueSpread(means);
}

// i may exceed 35 to reach across north. With g = 34, i = 37 and errors 1 and 4, sector 35 gets 2
// and sector 0 gets 3. Adjacent entries leave nothing to fill, and any list without exactly 36
// sectors is left alone.
void InterpolateSectorGap(std::vector<SectorError>& sectors, int g, int i) {
    if (sectors.size() != 36 || i - g < 2) return;
    const double e0 = sectors[size_t(g % 36)].error, e1 = sectors[size_t(i % 36)].error;
    for (int j = g + 1; j < i; ++j) {
        SectorError& s = sectors[size_t(j % 36)];
        s.error = e0 + (e1 - e0) * (j - g) / (i - g);
        s.heading = 10 * (j % 36);
    }
}

// ---- engine ---------------------------------------------------------------------------

CalibrationEngine::CalibrationEngine() { current_.Reset(); }

Attitude CalibrationEngine::AttitudeOf(const Vector3& accel, const Vector3& mag) const {
    return ComputeAttitude(accel, mag, alignment_, systemOrientation_);
}

void CalibrationEngine::Reset(bool full) {
    // Destroys the solutions, so every pointer or reference into earlier passes ends here.
    passes_.clear();
    calibratedAttitudes_.clear();
    requestedCellSize_ = 0;
    requestedMode_ = 0;
    current_.Reset();
    if (!full) return;
    compassOrientation_ = 0;
    systemOrientation_ = 0;
    // Indices 0, 4 and 8 are the diagonal.
    for (int i = 0; i < 9; ++i) alignment_[i] = i % 4 == 0 ? 1 : 0;
    samples_.clear();
    rawVectors_.clear();
    rawAttitudes_.clear();
    checkPoints_.clear();
}

void CalibrationEngine::Start(int32_t compassOrientation, int32_t systemOrientation, const double alignment[9],
                              const CompassCalBlock& factory, const CompassCalBlock& temperature) {
    // Has to come before the assignments, since a full reset clears the orientations and the
    // alignment.
    Reset(true);
    compassOrientation_ = compassOrientation;
    systemOrientation_ = systemOrientation;
    for (int i = 0; i < 9; ++i) alignment_[i] = alignment[i];
    factory_ = factory;
    temperature_ = temperature;
    duration_ = 0;
    startTime_ = GetTimeUs();
}

CalibrationEngine::Settings CalibrationEngine::GetSettings() const {
    Settings s;
    s.compassOrientation = compassOrientation_;
    s.systemOrientation = systemOrientation_;
    for (int i = 0; i < 9; ++i) s.alignment[i] = alignment_[i];
    s.cellSize = requestedCellSize_;
    s.mode = requestedMode_;
    return s;
}

// Keeps samples_, rawVectors_ and rawAttitudes_ parallel, one entry per sample. The raw attitudes
// use the alignment valid at this moment.
void CalibrationEngine::AddSamples(const CalibrationSample* samples, size_t n) {
    const int64_t now = GetTimeUs();
    // The time runs from the first batch, not from Start; duration_ then reaches to the latest
    // batch.
    if (samples_.empty()) startTime_ = now;
    duration_ = now - startTime_;
    for (size_t i = 0; i < n; ++i) {
        samples_.push_back(samples[i]);
        rawVectors_.push_back(samples[i].mag);
        rawAttitudes_.push_back(AttitudeOf(samples[i].accel, samples[i].mag));
    }
}

// Runs up to two rounds. The first fits all raw vectors. The second bins them by direction, which
// needs a calibration to find the directions, and so builds on the winner of the first. On equal
// scores the earlier pass stays.
void CalibrationEngine::Compute(double cellSize, int32_t mode) {
    Reset(false);
    requestedCellSize_ = cellSize;
    requestedMode_ = mode;
    rawVectors_.clear();
    for (const CalibrationSample& s : samples_) rawVectors_.push_back(s.mag);

    const CalibrationSolution* best = ComputePass(nullptr, 0, mode);
    if (mode == kCalModeAuto) {
        // Auto does not try the uncorrected data by itself. This pass adds it as a candidate, so a
        // fit that scores worse than no correction is dropped.
        const CalibrationSolution* zero = ComputePass(nullptr, 0, kCalModeZero);
        if (best->score > zero->score) best = zero;
    }
    if (cellSize != 0) {
        const CalibrationSolution* binned = ComputePass(best, cellSize, mode);
        if (best->score > binned->score) best = binned;
    }
    current_.name = best->name;
    current_.calibration = best->calibration;
    // The winner may have been fitted to cell means, but the current solution takes all raw
    // vectors as its fit points. Its statistics then cover the whole run, and fit point i belongs
    // to calibrated attitude i, which ComputeSectorErrors relies on.
    current_.fitPoints = rawVectors_;
    // These are the requested values, so they can be -1 and Auto; the copied name tells which pass
    // won.
    current_.cellSize = cellSize;
    current_.mode = mode;
    ApplyToLists(current_);
    ComputeStatistics(current_, best->pointsPerCell);
    ComputeCalibratedAttitudes(current_.calibration);
    ComputeAttitudeRanges();
    UpdateCheckPoints();
    // Must follow ComputeStatistics, because it replaces the calibration error set there, and
    // ComputeCalibratedAttitudes, whose headings it sorts into sectors.
    ComputeSectorErrors();
}

// Auto and negative cell sizes are resolved by recursion: Auto tries four modes, and for each a
// size below -0.5 tries no binning and then the five sizes of kAutoCellSizes. Only a call with one
// definite mode and size does a fit. Earlier results stay valid while passes_ grows, because the
// vector holds pointers and not the solutions themselves.
const CalibrationSolution* CalibrationEngine::ComputePass(const CalibrationSolution* base, double c, int32_t mode) {
    if (mode == kCalModeAuto) {
        const CalibrationSolution* best = nullptr;
        for (int32_t m : {kCalModeHard, kCalMode2D, kCalMode3D, kCalMode25D}) {
            const CalibrationSolution* r = ComputePass(base, c, m);
            if (!best || best->score > r->score) best = r;
        }
        return best;
    }
    if (c < -0.5) {
        const CalibrationSolution* best = ComputePass(base, 0, mode);
        for (double size : kAutoCellSizes) {
            const CalibrationSolution* p = ComputePass(base, size, mode);
            if (best->score > p->score) best = p;
        }
        return best;
    }

    auto s = std::make_unique<CalibrationSolution>();
    s->Reset();
    s->cellSize = c;
    s->mode = mode;
    s->fitPoints = base ? BinSamples(base->calibration, c) : rawVectors_;
    // Samples per fit point: 1000 samples in 250 cells give 4. An empty fit list gives no number
    // instead of a division by zero.
    const double perCell = s->fitPoints.empty() ? kNaN : double(rawVectors_.size()) / double(s->fitPoints.size());
    s->name = PassName(passes_.size(), mode, s->fitPoints.size(), c, perCell);

    // Only the hard-iron fit and an unknown mode clear this flag; the other fits are judged by
    // their scales alone.
    bool fitted = true;
    const int n = int(s->fitPoints.size());
    if (n > 0 && mode != kCalModeZero) {
        const size_t count = size_t(n);
        std::vector<double> x(count), y(count), z(count);
        for (int i = 0; i < n; ++i) {
            x[size_t(i)] = s->fitPoints[size_t(i)].x;
            y[size_t(i)] = s->fitPoints[size_t(i)].y;
            z[size_t(i)] = s->fitPoints[size_t(i)].z;
        }
        AxisCorrection correction;
        double axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        MagCalibration& cal = s->calibration;
        switch (mode) {
        case kCalMode3D:
            FitEllipsoid(kFitGeneralEllipsoid, x.data(), y.data(), z.data(), n, &correction, axes);
            break;
        case kCalMode25D: {
            // The levelled fit needs a centre first, taken from a hard-iron pass over the same
            // points. That pass is stored in passes_ as well, ahead of this one.
            const CalibrationSolution* hard = ComputePass(base, c, kCalModeHard);
            Eigen::Vector3d centre = Eigen::Vector3d::Zero();
            // A failed hard-iron pass has spread 1000 and so leaves the centre at zero. Offsets
            // are added to samples, hence the minus sign to turn them into a centre.
            if (hard->spread[1] < 100) {
                centre = -Eigen::Vector3d(hard->calibration.offset[0], hard->calibration.offset[1],
                                          hard->calibration.offset[2]);
            }
            Eigen::Matrix3d levelling;
            LevelAndProject(x.data(), y.data(), z.data(), n, centre, nullptr, &levelling);
            FitLevelledEllipse(x.data(), y.data(), n, centre, levelling, &correction, axes);
            break;
        }
        case kCalMode2D:
            FitPlaneEllipse(x.data(), y.data(), z.data(), n, Eigen::Vector3d::Zero(), &correction, axes, false);
            break;
        case kCalModeHard: {
            double offsets[3];
            fitted = FitHardIronSphere(x.data(), y.data(), z.data(), n, offsets);
            if (fitted) correction = {offsets[0], 1, offsets[1], 1, offsets[2], 1};
            break;
        }
        default:
            fitted = false;  // no such mode: the identity, marked invalid
            break;
        }
        cal.offset[0] = correction.offsetX, cal.scale[0] = correction.scaleX;
        cal.offset[1] = correction.offsetY, cal.scale[1] = correction.scaleY;
        cal.offset[2] = correction.offsetZ, cal.scale[2] = correction.scaleZ;
        for (int i = 0; i < 9; ++i) cal.axes[i] = axes[i];
    }
    // Needs the final scales and axes; CorrectVector uses only this matrix and the offsets.
    ComputeSoftIronMatrix(s->calibration);

    const bool valid = fitted && CalibrationScalesValid(s->calibration.scale);
    if (!valid) {
        s->calibration.SetIdentity();
        // Lists and mean magnitude are still filled, with the identity, so that a failed pass can
        // be read like any other. The spreads and the score have to be overwritten afterwards,
        // since ComputeStatistics sets them too.
        ApplyToLists(*s);
        ComputeStatistics(*s, 1);
        for (double& v : s->spread) v = kInvalidScore;
        s->score = kInvalidScore;
    } else {
        ApplyToLists(*s);
        ComputeStatistics(*s, perCell);
    }
    passes_.push_back(std::move(s));
    return passes_.back().get();
}

// Groups by calibrated direction but returns raw coordinates, because the fits work on raw
// vectors. Raw directions would be misleading: points on a sphere of radius 50 whose centre lies
// 200 from the origin all fall within 14.5 degrees of one direction.
std::vector<Vector3> CalibrationEngine::BinSamples(const MagCalibration& base, double cellSize) const {
    if (cellSize == 0) return rawVectors_;
    DirectionGrid grid;
    grid.Build(cellSize);
    for (const Vector3& v : rawVectors_) grid.Add(ApplyCalibration(v, base));
    std::vector<Vector3> means;
    grid.CellMeans(means);
    for (Vector3& w : means) w = RemoveCalibration(w, base);
    return means;
}

// Both lists are rebuilt from raw data, so repeated calls never apply a calibration twice.
void CalibrationEngine::ApplyToLists(CalibrationSolution& s) const {
    s.calibratedFitPoints.clear();
    for (const Vector3& v : s.fitPoints) s.calibratedFitPoints.push_back(ApplyCalibration(v, s.calibration));
    s.calibratedSamples.clear();
    for (const Vector3& v : rawVectors_) s.calibratedSamples.push_back(ApplyCalibration(v, s.calibration));
}

void CalibrationEngine::ComputeStatistics(CalibrationSolution& s, double pointsPerCell) const {
    s.sampleCount = uint32_t(samples_.size());
    // Only the mean over the fit points is wanted here; the spreads below are taken over all
    // samples, which makes passes with different binning comparable.
    MagnitudeSpread(s.calibratedFitPoints, &s.meanMagnitude);
    for (int k = 0; k < 4; ++k) s.spread[k] = CellMagnitudeSpread(s.calibratedSamples, kSpreadCells[k]);
    // Penalties for an implausibly large field, and both apply above 15000: a mean of 20000 gives
    // each spread 500 + 10000 / 5000 = 502.
    if (s.meanMagnitude > 15000) {
        for (double& v : s.spread) v = 500;
    }
    if (s.meanMagnitude > 10000) {
        for (double& v : s.spread) v += (s.meanMagnitude - 10000) / 5000;
    }
    s.pointsPerCell = pointsPerCell < 1 ? 1 : pointsPerCell;
    // The weights add up to 1, so the score stays in percent. Spreads of 4, 3, 2 and 1 give 0.6 +
    // 1.05 + 0.6 + 0.2 = 2.45.
    s.score = 0.15 * s.spread[0] + 0.35 * s.spread[1] + 0.30 * s.spread[2] + 0.20 * s.spread[3];
    // Reads the spread as a field error at right angles to the field: 2 percent is atan(0.02),
    // about 1.15 degrees.
    s.calibrationError = std::atan(s.spread[2] / 100) * 180 / std::numbers::pi;
}

// Gives one attitude per sample in sample order. Only the magnetometer vector is corrected; the
// accelerometer vector goes in as recorded.
void CalibrationEngine::ComputeCalibratedAttitudes(const MagCalibration& calibration) {
    calibratedAttitudes_.clear();
    for (const CalibrationSample& s : samples_)
        calibratedAttitudes_.push_back(AttitudeOf(s.accel, ApplyCalibration(s.mag, calibration)));
}

// ---- result analysis ------------------------------------------------------------------

void CalibrationEngine::ComputeAttitudeRanges() {
    pitchMap_.Clear();
    rollMap_.Clear();
    for (const Attitude& a : calibratedAttitudes_) {
        pitchMap_.AddPoint(a.heading, a.pitch);
        rollMap_.AddPoint(a.heading, a.roll);
    }
    CoverageSettings settings;
    settings.rowCell = 0;
    settings.columnCell = 20;
    settings.rowMin = -90;
    settings.rowMax = 90;
    settings.maxRowGap = 60;
    settings.rowFillWindow = 80;
    pitchMap_.Compute(settings);
    rollMap_.Compute(settings);
    const CoverageLayer* p = pitchMap_.LastLayer();
    const CoverageLayer* q = rollMap_.LastLayer();
    const double pLow = p ? p->low : 0, pHigh = p ? p->high : 0, qLow = q ? q->low : 0, qHigh = q ? q->high : 0;
    // Both ranges get the width of the wider one, each around its own middle. Pitch -20 to 40 and
    // roll -10 to 10 give half = 30, so pitch stays and roll becomes -30 to 30. The clamp to 90
    // degrees can narrow them again.
    const double half = std::max(pHigh - pLow, qHigh - qLow) / 2;
    auto clamp = [](double v) { return std::clamp(v, -90.0, 90.0); };
    pitchMin_ = clamp((pLow + pHigh) / 2 - half);
    pitchMax_ = clamp((pLow + pHigh) / 2 + half);
    rollMin_ = clamp((qLow + qHigh) / 2 - half);
    rollMax_ = clamp((qLow + qHigh) / 2 + half);
}

// Expresses how far the calibrated field strength departs from its mean in each 10-degree heading
// sector as an angle, and takes the largest as the calibration error. Samples are first averaged
// in pitch bands within a sector, so that many samples at one tilt do not outweigh the others.
void CalibrationEngine::ComputeSectorErrors() {
    double sums[36][8] = {};
    uint32_t counts[36][8] = {};
    // Pairs point and attitude by index; the smaller size keeps the index inside both lists.
    const size_t n = std::min(current_.calibratedFitPoints.size(), calibratedAttitudes_.size());
    const double mean = current_.meanMagnitude;
    for (size_t i = 0; i < n; ++i) {
        const double deviation = (current_.calibratedFitPoints[i].Length() - mean) / mean * 100;
        const Attitude& a = calibratedAttitudes_[i];
        // Must precede the conversions to int, which are undefined for values that are no number
        // or infinite.
        if (!std::isfinite(a.heading) || !std::isfinite(a.pitch) || !std::isfinite(a.roll)) continue;
        int h = int(a.heading);
        if (h < 0) h += 360;
        else if (h >= 360) h -= 360;
        if (h < 0 || h >= 360) continue;
        const int p = int(a.pitch) / 5, q = int(a.roll) / 5;
        // Steeply tilted samples are left out. Roll only takes part in this test; the band is
        // chosen by pitch alone, so pitch 12 gives p = 2 and index 6.
        if (p < -4 || p > 3 || q < -4 || q > 3) continue;
        sums[h / 10][p + 4] += deviation;
        ++counts[h / 10][p + 4];
    }
    constexpr int kWeights[8] = {2, 3, 4, 4, 4, 4, 3, 2};
    sectorErrors_.assign(36, SectorError());
    double largest = 0;
    for (int k = 0; k < 36; ++k) {
        sectorErrors_[size_t(k)].heading = 10 * k;
        int w = 0;
        double weighted = 0;
        for (int b = 0; b < 8; ++b) {
            if (!counts[k][b]) continue;
            // Empty bands add no weight. Averages of 2 percent at index 4 and 5 percent at index 7
            // give (4 * 2 + 2 * 5) / 6 = 3 percent, an error of about 1.72 degrees.
            w += kWeights[b];
            weighted += kWeights[b] * sums[k][b] / counts[k][b];
        }
        double error = kNaN;
        if (w > 0) {
            error = std::atan(weighted / w / 100) * 180 / std::numbers::pi;
            if (std::fabs(error) > largest) largest = std::fabs(error);
        }
        sectorErrors_[size_t(k)].error = error;
    }
    int sixty[6] = {};
    bool anyValid = false;
    int previous = -1;
    // Goes round the circle twice so that the gap between the last and the first sector with data
    // is closed too. Sectors are counted in the first round only, and a gap is filled after the
    // loop has passed it, so interpolated sectors never count as coverage.
    for (int i = 0; i < 72; ++i) {
        const SectorError& e = sectorErrors_[size_t(i % 36)];
        if (std::isnan(e.error)) continue;
        if (i < 36) {
            ++sixty[e.heading / 60];
            anyValid = true;
        }
        if (previous >= 0 && i - previous > 1) InterpolateSectorGap(sectorErrors_, previous, i);
        previous = i;
    }
    int coverage = 0;
    // Each 60-degree part counts at most 2, for a total of at most 12. More than 8 therefore needs
    // data in at least five of the six parts: 2, 2, 2, 2 and 1 suffice, four full parts do not.
    for (int count : sixty) coverage += std::min(count, 2);
    if (anyValid && coverage > 8) {
        current_.calibrationError = largest;
    } else {
        current_.calibrationError = kNaN;
        sectorErrors_.clear();
    }
}

void CalibrationEngine::UpdateCheckPoints() {
    // Headings come first because the sort key can fall back on them.
    for (CheckPoint& cp : checkPoints_) UpdateCheckPoint(cp);
    // A point without a reference sorts by its computed heading; a key that is no
    // number sorts last, so the order stays well defined.
    auto key = [](const CheckPoint& cp) {
        const double k = std::isnan(cp.referenceHeading) ? cp.heading : cp.referenceHeading;
        return std::isnan(k) ? std::numeric_limits<double>::infinity() : k;
    };
    std::stable_sort(checkPoints_.begin(), checkPoints_.end(),
                     [&](const CheckPoint& a, const CheckPoint& b) { return key(a) < key(b); });
}

}  // namespace tessaro

namespace tessaro {

void CalibrationSolution::ResetStatistics() {
    meanMagnitude = 0;
    for (double& s : spread) s = 0;
    calibrationError = 0;
    pointsPerCell = 1;
    score = 100;
    sampleCount = 0;
}

void CalibrationSolution::CopyStatistics(const CalibrationSolution& o) {
    meanMagnitude = o.meanMagnitude;
    for (int i = 0; i < 4; ++i) spread[i] = o.spread[i];
    pointsPerCell = o.pointsPerCell;
    score = o.score;
    calibrationError = o.calibrationError;
    sampleCount = o.sampleCount;
}

void CalibrationEngine::SetAlignment(const double alignment[9]) {
    for (int i = 0; i < 9; ++i) alignment_[i] = alignment[i];
    if (!samples_.empty()) {
        // The ranges and sector errors read the calibrated attitudes, so these are renewed first.
        // The calibration stays, but ComputeSectorErrors sets the current calibration error anew.
        ComputeCalibratedAttitudes(current_.calibration);
        ComputeAttitudeRanges();
    }
    UpdateCheckPoints();
    if (!samples_.empty()) ComputeSectorErrors();
}

// Gives the same result as ApplyCalibration up to rounding, provided softIron matches the scales
// and axes of the current calibration.
Vector3 CalibrationEngine::CorrectVector(const Vector3& v) const {
    const MagCalibration& c = current_.calibration;
    return Vector3{v.x + c.offset[0], v.y + c.offset[1], v.z + c.offset[2]}.MultiplyMatrix(c.softIron);
}

// This is the pass stored last, not necessarily the best. The reference ends with the next Reset.
const CalibrationSolution& CalibrationEngine::GetLastPass() const {
    return passes_.empty() ? current_ : *passes_.back();
}

void CalibrationEngine::UpdateCheckPoint(CheckPoint& cp) const {
    cp.heading = AttitudeOf(cp.accel, CorrectVector(cp.mag)).heading;
}

void CalibrationEngine::AddCheckPoint(const CheckPoint& point) {
    for (CheckPoint& cp : checkPoints_) {
        if (std::fabs(cp.referenceHeading - point.referenceHeading) < 0.5) {
            cp = point;
            UpdateCheckPoint(cp);
            return;
        }
    }
    AppendCheckPoint(point);
}

void CalibrationEngine::AppendCheckPoint(const CheckPoint& point) {
    // The heading passed in is not kept; the next call computes it from the point's own vectors.
    checkPoints_.push_back(point);
    UpdateCheckPoint(checkPoints_.back());
}

void CalibrationEngine::RemoveCheckPoint(size_t index) {
    if (index < checkPoints_.size()) checkPoints_.erase(checkPoints_.begin() + long(index));
}

bool CalibrationEngine::SetCheckPointReference(size_t index, double heading) {
    if (index >= checkPoints_.size()) return false;
    checkPoints_[index].referenceHeading = heading;
    UpdateCheckPoint(checkPoints_[index]);
    return true;
}

// less has to be a strict ordering; plain comparison of headings breaks this rule when one of them
// is no number.
void SortCheckPoints(std::vector<CheckPoint>& points, bool (*less)(const CheckPoint&, const CheckPoint&)) {
    std::stable_sort(points.begin(), points.end(), less);
}

// Unlike BinSamples, this starts from points already calibrated and uses the solution's own
// calibration in both directions.
void BinCalibratedFitPoints(const CalibrationSolution& s, double cellSize, std::vector<Vector3>& out) {
    out.clear();
    if (!(cellSize > 0)) return;
    DirectionGrid grid;
    grid.Build(cellSize);
    for (const Vector3& v : s.calibratedFitPoints) grid.Add(v);
    grid.CellMeans(out);
    for (Vector3& w : out) w = RemoveCalibration(w, s.calibration);
}

Vector3 CrossProduct(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double EuclideanNorm(const double* v, int n) {
    double s = 0;
    for (int i = 0; i < n; ++i) s += v[i] * v[i];
    return std::sqrt(s);
}

void ApplyAffineTransform(const Vector3& v, const AffineTransform& t, double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = t.rows[i][3] + t.rows[i][0] * v.x + t.rows[i][1] * v.y + t.rows[i][2] * v.z;
}

void NormaliseToHorizontal(double* x, double* y, double* z, int n, double ox, double oy, double oz) {
    for (int i = 0; i < n; ++i) {
        const double px = x[i] + ox, py = y[i] + oy, pz = z[i] + oz;
        // Length divided by horizontal length: (3, 0, 4) has k = 5/3 and becomes (5, 0, 0).
        const double k = std::sqrt(px * px + py * py + pz * pz) / std::sqrt(px * px + py * py);
        x[i] = k * px;
        y[i] = k * py;
        // Multiplying instead of assigning zero makes z no number as well for a point on the
        // vertical axis.
        z[i] = k * 0.0;
    }
}

double WrapAngle(double angle, double low, double high) {
    double d = angle;
    if (d < low) d += 360;
    // No else here: a tiny negative angle plus 360 can round to exactly 360, which this test
    // brings back to 0 for the range 0 to 360.
    if (d >= high) d -= 360;
    return d;
}

}  // namespace tessaro
