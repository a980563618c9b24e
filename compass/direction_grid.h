// A grid of direction cells of roughly equal solid angle over the sphere, so that every
// direction of the field vector gets equal weight however long the user dwelt in one
// attitude: vectors are sorted into cells by direction, and every non-empty cell yields
// one representative vector or one mean magnitude. Bands run from the south pole
// upwards, cells from longitude 0 eastwards; the grid does not wrap at 2 pi.
// One thread at a time; a cell allocates only when its first vector arrives.
#pragma once

#include <cstddef>
#include <vector>

#include "compass/calibration_types.h"

namespace tessaro {

struct GridBand {
    double startLatitude = 0;  // radians
    double cellWidth = 0;      // radians of longitude
    std::vector<std::vector<Vector3>> cells;
};

class DirectionGrid {
public:
    // Creates the empty bands and cells for a cell size in degrees (1 degree: 180 bands,
    // 41616 cells). A size that gives no band leaves the grid empty.
    void Build(double cellSizeDegrees);
    // Appends the vector to the cell of its direction (nothing on an empty grid).
    void Add(const Vector3& v);
    // One vector per non-empty cell: its mean direction scaled to its mean magnitude.
    void CellMeans(std::vector<Vector3>& out) const;
    // The mean magnitude of each non-empty cell, in the same order.
    void CellMeanMagnitudes(std::vector<double>& out) const;

    int BandCount() const { return int(bands_.size()); }
    double BandHeight() const { return bandHeight_; }
    const std::vector<GridBand>& Bands() const { return bands_; }
    size_t CellCount() const;

private:
    double bandHeight_ = 0;
    std::vector<GridBand> bands_;
};

}  // namespace tessaro
