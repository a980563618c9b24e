/*
 * Sorts points into a grid of heading and angle, decides which cells count as covered, and reduces
 * that to one covered band of angles. AddLayer runs the pipeline in a fixed order: count points,
 * let neighbours raise the states, bridge columns, fill rows, cap the states, then pick the range.
 * Compute appends one such layer, or a series of finer ones steered by the range of the layer
 * before. SetRange skips points and rules and writes the covered cells directly. Layers accumulate
 * until Clear.
 */
#include "compass/coverage_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {

namespace {

// A layer's rows and columns, every cell zero. Sizes that cannot make a sensible grid
// (zero, negative or non-number cells; more than a million cells) give one cell.
std::unique_ptr<CoverageLayer> BuildEmpty(const CoverageSettings& s) {
    auto layer = std::make_unique<CoverageLayer>();
    layer->settings = s;
    // Rounding up keeps a partial last row: 180 degrees in cells of 50 give 4 rows.
    double rows = std::ceil((s.rowMax - s.rowMin) / s.rowCell);
    double columns = std::ceil(360.0 / s.columnCell);
    // The negated test also catches a NaN, which would pass a plain rows < 1 check. An infinite
    // size from a zero cell is caught by the million limit below.
    if (!(rows >= 1)) rows = 1;
    if (!(columns >= 1)) columns = 1;
    if (rows * columns > 1e6) rows = columns = 1;
    layer->columns = uint32_t(columns);
    layer->rows.resize(size_t(rows));
    for (CoverageRow& row : layer->rows) row.cells.resize(layer->columns);
    return layer;
}

// The row and column of a point, with the column wrapped once; false outside.
bool Locate(const CoverageLayer& layer, double heading, double angle, int* row, int* column) {
    const CoverageSettings& s = layer.settings;
    const double r = std::trunc((angle - s.rowMin) / s.rowCell);
    double c = std::trunc(heading / s.columnCell);
    const double n = double(layer.columns);
    // One turn is corrected either way: with 10 degree columns, heading 370 gives 37 and wraps to
    // column 1.
    if (c < 0) c += n;
    else if (c >= n) c -= n;
    // Tested while still doubles, so NaN and huge values are refused before the conversion to int.
    // The upper bounds are exclusive: with rows from -90 to 90, an angle of exactly 90 is outside.
    if (!(r >= 0 && r < double(layer.rows.size()) && c >= 0 && c < n)) return false;
    *row = int(r);
    *column = int(c);
    return true;
}

// Applies the state rules in place on a layer that must outlive it. Neighbours reads only counts,
// so its cells can be visited in any order; BridgeGaps and FillRow read states and have to follow
// it.
class StateRules {
public:
    explicit StateRules(CoverageLayer& layer)
        : layer_(layer), rows_(int(layer.rows.size())), columns_(int(layer.columns)) {}

    // Goes through CellAtIndex, so rows beyond the grid read as zero and Neighbours needs no edge
    // tests.
    uint32_t Count(int r, int c) const { return layer_.CellAtIndex(r, c).count; }
    bool Strong(int r, int c) const { return Count(r, c) >= 2; }
    bool Holds(int r, int c) const { return Count(r, c) >= 1; }
    // Wraps the column any number of times but does not check the row, which the caller must keep
    // inside the layer.
    int32_t& State(int r, int c) { return layer_.rows[size_t(r)].cells[size_t(Wrap(c))].state; }
    int Wrap(int c) const { return ((c % columns_) + columns_) % columns_; }

    // Starts the state at the cell's own count and adds up to 2 for support from strong
    // neighbours, those with at least two points. An empty cell with strong cells directly left
    // and right thus gets state 2.
    void Neighbours(int r, int c) {
        int32_t state = int32_t(Count(r, c));
        bool below = Strong(r - 1, c - 1) || Strong(r - 1, c) || Strong(r - 1, c + 1);
        bool side = Strong(r, c - 1) || Strong(r, c + 1);
        bool above = Strong(r + 1, c - 1) || Strong(r + 1, c) || Strong(r + 1, c + 1);
        const bool left = Strong(r - 1, c - 1) || Strong(r, c - 1) || Strong(r + 1, c - 1);
        const bool vertical = Strong(r - 1, c) || Strong(r + 1, c);
        const bool right = Strong(r - 1, c + 1) || Strong(r, c + 1) || Strong(r + 1, c + 1);
        // rr is how many of the three rows around the cell hold a strong neighbour, cc the same
        // for the three columns.
        int rr = below + side + above;
        int cc = left + vertical + right;
        // Full support is a spread over two rows and two columns, or a strong pair directly above
        // and below, or strong cells in the same row together with a second column.
        if ((rr >= 2 && cc >= 2) || (rr >= 2 && cc == 1 && vertical) || (rr == 1 && cc >= 2 && side)) {
            state += 2;
        } else if (left || right) {
            // Look two columns further on the side away from the strong neighbours.
            const int b = left ? c + 2 : c - 2;
            // A single point is enough this far out, but the support is worth only 1. With a
            // strong cell at c - 1 and one point at c + 2 in the same row, rr is 1 and cc becomes
            // 2, so the state rises by 1.
            const bool lower = Holds(r - 1, b), same = Holds(r, b), upper = Holds(r + 1, b);
            below = below || lower;
            side = side || same;
            above = above || upper;
            if (lower || same || upper) ++cc;
            rr = below + side + above;
            if ((rr >= 2 && cc >= 2) || (rr == 1 && cc >= 2 && side)) state += 1;
        }
        State(r, c) = state;
    }

    // Raises the cells between two consecutive covered cells of a column by 1. With a gap of 60
    // and rows of 20, g is 3, so covered rows 2 and 5 lift rows 3 and 4. The raised cells lie
    // behind the scan and cannot start a new bridge.
    void BridgeGaps(int c) {
        const double g = std::floor(layer_.settings.maxRowGap / layer_.settings.rowCell);
        int previous = -1;
        for (int r = 0; r < rows_; ++r) {
            if (State(r, c) < 2) continue;
            if (previous >= 0 && double(r - previous) <= g) {
                for (int k = previous + 1; k < r; ++k) ++State(k, c);
            }
            previous = r;
        }
    }

    // Slides two windows along the row, starting at every column and wrapping past the last.
    // Filled cells only reach 1 while window ends need 2, so a fill never triggers another and the
    // order of rows and columns does not matter. Rows r - 1 and r + 1 must exist.
    void FillRow(int r) {
        const CoverageSettings& s = layer_.settings;
        // With a fill window of 60 and columns of 10, w5 is 7 and w3 is 4; with columns of 20 they
        // are 4 and 3, the latter raised from 2.
        const int w5 = ClampWindow(std::trunc(s.rowFillWindow / s.columnCell + 1), 1);
        const int w3 = ClampWindow(std::trunc(s.rowFillWindow / 2 / s.columnCell + 1), 3);
        for (int i = 0; i < columns_; ++i) {
            int f = -1, l = -1;
            for (int j = 0; j < w5; ++j) {
                if (State(r, i + j) >= 2) {
                    if (f < 0) f = j;
                    l = j;
                }
            }
            if (f >= 0 && f < l) FillBetween(r, i, f, l);
            // The narrow window also accepts ends in adjacent rows: f1 and l1 cover this row or
            // the one below, f2 and l2 this row or the one above.
            int f1 = -1, l1 = -1, f2 = -1, l2 = -1;
            for (int j = 0; j < w3; ++j) {
                const bool here = State(r, i + j) >= 2;
                if (here || State(r - 1, i + j) >= 2) {
                    if (f1 < 0) f1 = j;
                    l1 = j;
                }
                if (here || State(r + 1, i + j) >= 2) {
                    if (f2 < 0) f2 = j;
                    l2 = j;
                }
            }
            // Pairing a start from one side with an end from the other closes diagonal gaps. If
            // row r - 1 is covered at offset 0 and row r + 1 at offset 3, offsets 1 and 2 of row r
            // are filled.
            if (f1 >= 0 && f1 < l2) FillBetween(r, i, f1, l2);
            if (f2 >= 0 && f2 < l1) FillBetween(r, i, f2, l1);
        }
    }

private:
    // Window widths are bounded by the column count (the window wraps).
    int ClampWindow(double w, int minimum) const {
        if (!(w >= minimum)) w = minimum;
        // Capped before the conversion to int, which an infinite width would make undefined. The
        // cap comes last, so a very narrow layer may end below the minimum.
        if (w > 2.0 * columns_) w = 2.0 * columns_;
        return int(w);
    }

    // Both ends are left out, and states already above 0 stay as they are.
    void FillBetween(int r, int start, int from, int to) {
        for (int j = from + 1; j < to; ++j) {
            int32_t& state = State(r, start + j);
            if (state == 0) state = 1;
        }
    }

    CoverageLayer& layer_;
    int rows_;
    int columns_;
};

}  // namespace

// The pointer leads into the layer's own rows and holds only until they are resized.
CoverageCell* CoverageLayer::CellAt(double heading, double angle) {
    int r = 0, c = 0;
    if (!Locate(*this, heading, angle, &r, &c)) return nullptr;
    return &rows[size_t(r)].cells[size_t(c)];
}

const CoverageCell& CoverageLayer::CellAtIndex(int row, int column) const {
    static const CoverageCell kEmpty;
    const int n = int(columns);
    if (column < 0) column += n;
    else if (column >= n) column -= n;
    if (row < 0 || row >= int(rows.size()) || column < 0 || column >= n) return kEmpty;
    return rows[size_t(row)].cells[size_t(column)];
}

// Needs at least one row and final states, since both the lowest state and the mean enter the row
// value.
void CoverageLayer::ComputeRowValuesAndRange() {
    for (CoverageRow& row : rows) {
        int32_t lowest = std::numeric_limits<int32_t>::max();
        double sum = 0;
        for (const CoverageCell& cell : row.cells) {
            lowest = std::min(lowest, cell.state);
            sum += cell.state;
        }
        const double mean = row.cells.empty() ? 0 : sum / double(row.cells.size());
        // The 0.99 keeps a row with any cell at 0 below the covered threshold of 1: 35 cells at 3
        // and one at 0 average 2.92 but give 0.99.
        row.value = row.cells.empty() ? 0 : std::min(double(lowest) + 0.99, mean);
    }
    // Runs of covered rows; the one containing (or nearest to) the row of angle 0 wins,
    // the lower one on equal distance.
    const int n = int(rows.size());
    int reference = int(std::trunc((0 - settings.rowMin) / settings.rowCell));
    // Angle 0 may lie outside the layer's rows; the nearest edge row then stands in for it.
    reference = std::clamp(reference, 0, n - 1);
    int bestFirst = -1, bestLast = -1, bestDistance = std::numeric_limits<int>::max();
    for (int r = 0; r < n;) {
        if (rows[size_t(r)].value < 1) {
            ++r;
            continue;
        }
        const int first = r;
        while (r < n && rows[size_t(r)].value >= 1) ++r;
        const int last = r - 1;
        const int distance = reference < first ? first - reference : reference > last ? reference - last : 0;
        if (distance < bestDistance) {
            bestDistance = distance;
            bestFirst = first;
            bestLast = last;
        }
    }
    if (bestFirst < 0) {
        low = high = 0;
        return;
    }
    low = settings.rowMin + bestFirst * settings.rowCell;
    // The extra row makes high the upper edge of the last covered row: rows 3 to 5 of 20 degrees
    // from -90 give -30 to 30.
    high = settings.rowMin + (bestLast + 1) * settings.rowCell;
}

// Leaves the map unchanged; the caller decides whether to keep the layer.
std::unique_ptr<CoverageLayer> CoverageMap::AddLayer(const CoverageSettings& settings) const {
    std::unique_ptr<CoverageLayer> layer = BuildEmpty(settings);
    for (const CoveragePoint& p : points_) {
        CoverageCell* cell = layer->CellAt(p.heading, p.angle);
        if (cell) ++cell->count;
    }
    StateRules rules(*layer);
    const int rows = int(layer->rows.size()), columns = int(layer->columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) rules.Neighbours(r, c);
    for (int c = 0; c < columns; ++c) rules.BridgeGaps(c);
    // The first and last rows are skipped because FillRow reads the rows on both sides without a
    // bounds check.
    for (int r = 1; r + 1 < rows; ++r) rules.FillRow(r);
    // Done after the rules, so that large counts do not inflate the row means.
    for (CoverageRow& row : layer->rows)
        for (CoverageCell& cell : row.cells) cell.state = std::min(cell.state, int32_t(3));
    layer->ComputeRowValuesAndRange();
    return layer;
}

void CoverageMap::Compute(const CoverageSettings& settings) {
    settings_ = settings;
    if (settings.rowCell != 0) {
        layers_.push_back(AddLayer(settings));
        return;
    }
    // The copy lets Settings keep reporting the requested rowCell of 0.
    CoverageSettings s = settings;
    s.rowCell = 20;
    layers_.push_back(AddLayer(s));
    const struct {
        double span, rowCell;
    } refinements[] = {{180, 15}, {90, 10}, {45, 5}, {24, 2}, {12, 1}};
    for (const auto& step : refinements) {
        const CoverageLayer& last = *layers_.back();
        // A covered range 60 degrees wide passes 180 and 90 but not 45, ending with layers of 20,
        // 15 and 10 degrees. A layer without covered rows has width 0 and is refined further.
        if (last.high - last.low > step.span) break;
        s.rowCell = step.rowCell;
        layers_.push_back(AddLayer(s));
    }
}

void CoverageMap::SetRange(double low, double high) {
    const double d = high - low;
    // Narrow ranges get finer rows: -30 to 30 is 60 wide and takes 10 degree rows, spanning -80 to
    // 80 with the margin.
    const double rowCell = d >= 90 ? 15 : d >= 45 ? 10 : d >= 24 ? 5 : d >= 12 ? 2 : 1;
    CoverageSettings s;
    s.rowCell = rowCell;
    s.columnCell = 20;
    s.rowMin = std::max(low - 5 * rowCell, -90.0);
    s.rowMax = std::min(high + 5 * rowCell, 90.0);
    s.maxRowGap = 60;
    s.rowFillWindow = 60;
    settings_ = s;
    std::unique_ptr<CoverageLayer> layer = BuildEmpty(s);
    // Angles low, low + half a row, ... while below high, within the layer's rows.
    const double step = rowCell / 2;
    double first = low;
    // Skips in whole steps, so the angles stay on the same sequence: low -100 and high 0 give
    // steps of 7.5 and a first angle of -85.
    if (std::isfinite(low) && low < s.rowMin) first = low + std::ceil((s.rowMin - low) / step) * step;
    const double end = std::min(high, s.rowMax);
    // An infinite or NaN start would never advance, so the loop is not entered.
    for (int heading = 0; heading < 360 && std::isfinite(first); heading += 10) {
        for (double angle = first; angle < end; angle += step) {
            CoverageCell* cell = layer->CellAt(double(heading), angle);
            if (cell) {
                cell->count = 10;
                cell->state = 2;
            }
        }
    }
    layer->ComputeRowValuesAndRange();
    // Replaces the row edges just computed with the exact limits asked for.
    layer->low = low;
    layer->high = high;
    layers_.push_back(std::move(layer));
}

}  // namespace tessaro
