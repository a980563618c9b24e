// The compass calibration computed on the PC: the engine keeps the raw samples of a
// calibration run and their attitudes, runs calibration passes in several modes (full
// ellipsoid, levelled ellipse, planar ellipse, hard-iron sphere, no correction), scores
// every pass by how constant the calibrated field strength is over all directions, keeps
// the best as the current solution, and derives the pitch and roll range of the run and
// the heading error in each 10-degree sector. It also reads and writes the calibration
// text file (".ccal") and the instrument's calibration record.
//
// One thread (the user-interface thread); no lock. Nothing is reported: Compute always
// leaves a current solution, a pass whose fit fails keeps the identity with score 1000.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compass/attitude.h"
#include "compass/calibration_types.h"
#include "compass/coverage_map.h"

namespace tessaro {

class ZtsRecord;

enum CalibrationMode : int32_t {
    kCalModeAuto = 0,
    kCalMode3D = 1,
    kCalMode25D = 2,
    kCalMode2D = 3,
    kCalModeHard = 4,
    kCalModeZero = 5,
};

// "Auto", "3D", "2.5D", "2D", "Hard", "ZERO"; "" for any other value.
const char* ModeName(int32_t mode);

// A calibration block of the compass module (factory "fcal" or temperature "tempcal"):
// kept and handed back, used in no computation.
#pragma pack(push, 1)
struct CompassCalBlock {
    int64_t time = 0;
    float accelError = NAN;  // degrees; no number when unknown
    float magError = NAN;
};
#pragma pack(pop)
static_assert(sizeof(CompassCalBlock) == 16);

struct CalibrationSolution {
    std::string name;
    double cellSize = 0;
    int32_t mode = 0;
    std::vector<Vector3> fitPoints;  // raw coordinates
    MagCalibration calibration;
    std::vector<Vector3> calibratedSamples;
    std::vector<Vector3> calibratedFitPoints;
    double meanMagnitude = 0;
    double spread[4] = {0, 0, 0, 0};  // percent at 0, 3, 6 and 10 degrees
    double pointsPerCell = 1;
    double score = 100;  // lower is better; 1000 for an invalid pass
    double calibrationError = 0;  // degrees; no number when headings were not covered
    uint32_t sampleCount = 0;

    // Cell size and mode 0, no fit points, identity, statistics 0, one point a cell,
    // score 100. The name and the calibrated samples stay.
    void Reset();
    // Mean magnitude, spreads and calibration error 0, one point a cell, score 100, no
    // samples; and the copy of the same figures from another solution.
    void ResetStatistics();
    void CopyStatistics(const CalibrationSolution& other);
};

struct CheckPoint {
    Vector3 accel;
    Vector3 mag;
    double referenceHeading = 0;  // degrees; no number when absent
    double heading = 0;           // computed with the current calibration
};

struct SectorError {
    int32_t heading = 0;  // start of the sector: 0, 10, ... 350
    double error = 0;     // degrees; no number when the sector has no data
};

// A fit's scales are usable when none is no number and their product lies in 0.5 to 3.
bool CalibrationScalesValid(const double scale[3]);
// Gauss-Jordan inversion of an n x n matrix (row by row), n from 1 to 6, into out.
bool InvertMatrix(const double* m, int n, double* out);
// The centre offsets of the sphere through the points by Gauss-Newton steps; false when
// the steps do not shrink or ten steps do not settle.
bool FitHardIronSphere(const double* x, const double* y, const double* z, int n, double offsets[3]);
// The mean length m of the vectors and 100 sqrt(|mean of squared lengths - m^2|) / m;
// no number for an empty list.
double MagnitudeSpread(const std::vector<Vector3>& vectors, double* mean = nullptr);
double ValueSpread(const std::vector<double>& values, double* mean = nullptr);
// The spread of the mean magnitudes of direction cells of d degrees (of the vectors
// themselves below 0.01 degrees).
double CellMagnitudeSpread(const std::vector<Vector3>& vectors, double cellDegrees);
// Parses "$X..Y..Z..U..V..W..[*hh]" into sample; false when it is no sentence or its
// checksum (the exclusive or of the characters between '$' and '*') does not match.
bool ParseCalibrationSentence(const char* text, CalibrationSample& sample);
// Sorts check points in place by the given order (stable).
void SortCheckPoints(std::vector<CheckPoint>& points, bool (*less)(const CheckPoint&, const CheckPoint&));
// One raw-space point per occupied cell of c degrees over the solution's calibrated fit
// points; nothing for a cell size of 0 or less.
void BinCalibratedFitPoints(const CalibrationSolution& s, double cellSize, std::vector<Vector3>& out);
// a x b with the component formulas of the raw heading.
Vector3 CrossProduct(const Vector3& a, const Vector3& b);
double EuclideanNorm(const double* values, int n);
// Row i of the transform: (coefficient of x, of y, of z, offset).
struct AffineTransform {
    double rows[3][4] = {};
};
void ApplyAffineTransform(const Vector3& v, const AffineTransform& t, double out[3]);
// Each point plus the offsets turned into the horizontal plane, keeping its length and
// horizontal direction (a point on the vertical axis gives no number).
void NormaliseToHorizontal(double* x, double* y, double* z, int n, double ox, double oy, double oz);
// Moves the angle by at most one turn each way into [low, high).
double WrapAngle(double angle, double low, double high);
struct WeightedMean {
    double sum = 0;
    int32_t total = 0;
    int32_t Add(double value, int32_t weight) {
        total += weight;
        sum += weight * value;
        return weight;
    }
    double Mean() const { return sum / total; }
};
// Fills the entries strictly between the valid entries g and i (indices taken modulo the
// 36 sectors) by linear interpolation.
void InterpolateSectorGap(std::vector<SectorError>& sectors, int g, int i);

class CalibrationEngine {
public:
    CalibrationEngine();

    void Start(int32_t compassOrientation, int32_t systemOrientation, const double alignment[9],
               const CompassCalBlock& factory, const CompassCalBlock& temperature);
    void AddSamples(const CalibrationSample* samples, size_t n);
    // The whole calibration; the dialog passes cell size -1 (automatic) and mode Auto.
    void Compute(double cellSize, int32_t mode);
    // Partial: passes, calibrated attitudes, requested cell size and mode, current
    // solution. Full: also orientations (0), alignment (identity), samples, raw vectors,
    // raw attitudes and check points.
    void Reset(bool full);

    struct Settings {
        int32_t compassOrientation = 0;
        int32_t systemOrientation = 0;
        double alignment[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        double cellSize = 0;
        int32_t mode = 0;
    };
    Settings GetSettings() const;
    const CalibrationSolution& GetCurrentSolution() const { return current_; }

    // The ".ccal" text file: true when written completely / when read with at least one
    // sample sentence.
    bool SaveText(const std::string& path) const;
    bool LoadText(const std::string& path);
    // The instrument's calibration record: true when the three array members exist /
    // when every member was read.
    bool WriteRecord(ZtsRecord& record) const;
    bool ReadRecord(const ZtsRecord& record);

    // The steps of a computation, also used by loading and by the plot windows' tests.
    // Runs one pass (or, for Auto and automatic cell sizes, several) and answers the best;
    // every pass is kept in Passes().
    const CalibrationSolution* ComputePass(const CalibrationSolution* base, double cellSize, int32_t mode);
    std::vector<Vector3> BinSamples(const MagCalibration& base, double cellSize) const;
    void ApplyToLists(CalibrationSolution& s) const;
    void ComputeStatistics(CalibrationSolution& s, double pointsPerCell) const;
    void ComputeCalibratedAttitudes(const MagCalibration& calibration);
    void ComputeAttitudeRanges();
    void ComputeSectorErrors();
    void UpdateCheckPoints();

    const std::vector<CalibrationSample>& Samples() const { return samples_; }
    const std::vector<Vector3>& RawVectors() const { return rawVectors_; }
    const std::vector<Attitude>& RawAttitudes() const { return rawAttitudes_; }
    const std::vector<Attitude>& CalibratedAttitudes() const { return calibratedAttitudes_; }
    const std::vector<std::unique_ptr<CalibrationSolution>>& Passes() const { return passes_; }
    CoverageMap& PitchMap() { return pitchMap_; }
    CoverageMap& RollMap() { return rollMap_; }
    double PitchMin() const { return pitchMin_; }
    double PitchMax() const { return pitchMax_; }
    double RollMin() const { return rollMin_; }
    double RollMax() const { return rollMax_; }
    int64_t StartTime() const { return startTime_; }
    int64_t Duration() const { return duration_; }
    const std::vector<SectorError>& SectorErrors() const { return sectorErrors_; }
    const std::vector<Attitude>& GetCalibratedAttitudes() const { return calibratedAttitudes_; }

    // A new alignment after a computation or load: the calibrated attitudes, ranges,
    // check-point headings and sector errors are recomputed; the raw attitudes and the
    // solution stay.
    void SetAlignment(const double alignment[9]);
    // M (v + o) with the current solution's soft-iron matrix and offsets.
    Vector3 CorrectVector(const Vector3& v) const;
    // The last pass of the last computation, or the current solution without one.
    const CalibrationSolution& GetLastPass() const;
    // Check-point editing; the edited point's heading is recomputed, the list not sorted.
    // AddCheckPoint replaces the first point whose reference differs by less than 0.5
    // degrees (a point without a reference is always appended).
    void AddCheckPoint(const CheckPoint& point);
    void AppendCheckPoint(const CheckPoint& point);
    void RemoveCheckPoint(size_t index);  // nothing for an index outside the list
    bool SetCheckPointReference(size_t index, double heading);  // false outside the list
    std::vector<CheckPoint>& CheckPoints() { return checkPoints_; }
    const CompassCalBlock& FactoryBlock() const { return factory_; }
    const CompassCalBlock& TemperatureBlock() const { return temperature_; }

private:
    Attitude AttitudeOf(const Vector3& accel, const Vector3& mag) const;
    void UpdateCheckPoint(CheckPoint& point) const;

    int32_t compassOrientation_ = 0;
    int32_t systemOrientation_ = 0;
    double alignment_[9] = {};
    double requestedCellSize_ = 0;
    int32_t requestedMode_ = 0;
    std::vector<CalibrationSample> samples_;
    std::vector<Vector3> rawVectors_;
    std::vector<std::unique_ptr<CalibrationSolution>> passes_;
    std::vector<Attitude> rawAttitudes_;
    std::vector<Attitude> calibratedAttitudes_;
    CalibrationSolution current_;
    CoverageMap pitchMap_, rollMap_;
    double pitchMin_ = 0, pitchMax_ = 0, rollMin_ = 0, rollMax_ = 0;
    std::vector<CheckPoint> checkPoints_;
    std::vector<SectorError> sectorErrors_;
    int64_t startTime_ = 0;
    int64_t duration_ = 0;
    CompassCalBlock factory_, temperature_;
};

}  // namespace tessaro
