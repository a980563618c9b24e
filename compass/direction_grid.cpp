/*
 * Sorts vectors by direction into latitude bands split into longitude cells, then averages within
 * each cell. Build lays out the bands and must run before Add, which does nothing on an empty
 * grid. The two mean functions walk bands and cells in the same order and skip empty cells alike,
 * so their results match index by index.
 */
#include "compass/direction_grid.h"

#include <cmath>
#include <numbers>

namespace tessaro {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

double Magnitude(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

}  // namespace

// Discards the vectors held so far, even when the new size is refused and the grid stays empty.
void DirectionGrid::Build(double cellSizeDegrees) {
    bands_.clear();
    bandHeight_ = 0;
    const double quotient = std::numbers::pi / (cellSizeDegrees * kRadiansPerDegree);
    // Truncation: 1.5 and 3 degrees give 119 and 59 bands, as the quotient falls just
    // below the whole number.
    if (!(quotient >= 1) || quotient > 1e6) return;
    const int n = int(quotient);
    // The height is recomputed so that the bands fill the half turn exactly: 7 degrees gives 25
    // bands of 7.2.
    bandHeight_ = std::numbers::pi / n;
    bands_.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        GridBand& band = bands_[size_t(i)];
        band.startLatitude = -std::numbers::pi / 2 + i * bandHeight_;
        const double b = band.startLatitude;
        // Takes the band's edge nearer the equator, where it is widest; south of the equator that
        // is the upper edge.
        const double edge = b >= 0 ? std::fabs(b) : std::fabs(b) - bandHeight_;
        // Makes cells about as wide there as they are high: with 1 degree bands, the one starting
        // at 60 degrees gets 180 cells.
        long count = std::lround(2 * std::numbers::pi * std::cos(edge) / bandHeight_);
        // A grid of a single band has a cosine near 0 and would otherwise get no cell.
        if (count < 1) count = 1;
        band.cellWidth = 2 * std::numbers::pi / double(count);
        band.cells.resize(size_t(count));
    }
}

void DirectionGrid::Add(const Vector3& v) {
    if (bands_.empty()) return;
    const double length = Magnitude(v);
    // A zero vector gives 0 / 0 here; the NaN is caught below and the vector goes to band 0, cell
    // 0.
    double latitude = std::asin(std::fabs(v.z) / length);
    if (v.z < 0) latitude = -latitude;
    double longitude = std::atan2(v.y, v.x);
    if (longitude < 0) longitude += 2 * std::numbers::pi;
    const int n = int(bands_.size());
    // The shift by half the bands puts the south pole at 0. The north pole lands on n and is
    // pulled back to the last band.
    const double bandPosition = latitude / bandHeight_ + n / 2.0;
    int band = std::isnan(bandPosition) ? 0 : int(bandPosition);
    if (band < 0) band = 0;
    if (band >= n) band = n - 1;
    GridBand& b = bands_[size_t(band)];
    // Rounds to the nearest cell instead of truncating: with 360 cells, 0.6 degrees goes to cell
    // 1, while 359.7 rounds to 360 and is held in the last cell.
    const double cellPosition = std::round(longitude / b.cellWidth);
    size_t cell = 0;
    if (cellPosition >= double(b.cells.size())) cell = b.cells.size() - 1;
    else if (cellPosition > 0) cell = size_t(cellPosition);
    b.cells[cell].push_back(v);
}

// Averaging vectors that differ in direction shortens the result, so each mean is stretched back
// to the cell's average length.
void DirectionGrid::CellMeans(std::vector<Vector3>& out) const {
    out.clear();
    for (const GridBand& band : bands_) {
        for (const std::vector<Vector3>& cell : band.cells) {
            if (cell.empty()) continue;
            Vector3 sum;
            double magnitudes = 0;
            for (const Vector3& v : cell) {
                sum.x += v.x;
                sum.y += v.y;
                sum.z += v.z;
                magnitudes += Magnitude(v);
            }
            const double m = double(cell.size());
            const Vector3 mean{sum.x / m, sum.y / m, sum.z / m};
            // A zero mean direction (v and -v) gives a non-number vector.
            const double k = (magnitudes / m) / Magnitude(mean);
            out.push_back({mean.x * k, mean.y * k, mean.z * k});
        }
    }
}

void DirectionGrid::CellMeanMagnitudes(std::vector<double>& out) const {
    out.clear();
    for (const GridBand& band : bands_) {
        for (const std::vector<Vector3>& cell : band.cells) {
            if (cell.empty()) continue;
            double magnitudes = 0;
            for (const Vector3& v : cell) magnitudes += Magnitude(v);
            out.push_back(magnitudes / double(cell.size()));
        }
    }
}

// Includes empty cells, so it can exceed the number of means returned.
size_t DirectionGrid::CellCount() const {
    size_t total = 0;
    for (const GridBand& band : bands_) total += band.cells.size();
    return total;
}

}  // namespace tessaro
