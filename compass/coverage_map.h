// Which band of pitch (or roll) angles a calibration run covered at every heading. A
// layer is a grid over heading (columns) and angle (rows) whose cells count points; a
// neighbour rule, gap bridging and row filling turn the counts into a state of 0 to 3
// per cell, and the longest stretch of covered rows nearest to level gives the covered
// range. A map keeps its points and the layers of its last computation. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

struct CoverageSettings {
    double rowCell = 0;         // degrees of angle; 0 asks for automatic refinement
    double columnCell = 10;     // degrees of heading
    double rowMin = -90;        // degrees of angle
    double rowMax = 90;
    double maxRowGap = 60;      // degrees, bridged up and down a column
    double rowFillWindow = 60;  // degrees of heading

    // All six 0.
    static CoverageSettings Cleared() { return {0, 0, 0, 0, 0, 0}; }
};

struct CoverageCell {
    uint32_t count = 0;  // points that fell into the cell
    int32_t state = 0;   // 0 to 3 once computed
};

struct CoverageRow {
    std::vector<CoverageCell> cells;
    double value = 0;  // covered when at least 1
};

class CoverageLayer {
public:
    CoverageSettings settings;
    uint32_t columns = 0;
    double low = 0, high = 0;  // the covered range, degrees of angle (0, 0: none)
    std::vector<CoverageRow> rows;

    // The cell of a point, or null outside the layer.
    CoverageCell* CellAt(double heading, double angle);
    // By row and column: the column wraps once either way; a row outside the layer (or a
    // column still outside) gives a shared cell that reads zero.
    const CoverageCell& CellAtIndex(int row, int column) const;

    // Computes every row's value and chooses the covered run (the one containing, or
    // nearest to, the row of angle 0; on equal distance the lower).
    void ComputeRowValuesAndRange();
};

struct CoveragePoint {
    double heading, angle;
};

class CoverageMap {
public:
    void AddPoint(double heading, double angle) { points_.push_back({heading, angle}); }
    // Builds and appends the layers from the points (one, or up to six when refining).
    void Compute(const CoverageSettings& settings);
    // Builds and appends one layer covering [low, high) at every heading, without points.
    void SetRange(double low, double high);
    CoverageLayer* LastLayer() { return layers_.empty() ? nullptr : layers_.back().get(); }
    void Clear() {
        layers_.clear();
        points_.clear();
    }
    // Builds one layer from the points (counts, states, row values, covered run).
    std::unique_ptr<CoverageLayer> AddLayer(const CoverageSettings& settings) const;

    const CoverageSettings& Settings() const { return settings_; }
    size_t LayerCount() const { return layers_.size(); }
    const std::vector<CoveragePoint>& Points() const { return points_; }

private:
    std::vector<CoveragePoint> points_;
    std::vector<std::unique_ptr<CoverageLayer>> layers_;
    CoverageSettings settings_;
};

}  // namespace tessaro
