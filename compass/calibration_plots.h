// The geometry of the newer compass calibration's three plots, without a window: the
// shared layout of the two pitch/roll-against-heading plots (plot rectangle in whole
// coverage cells, reference lines at +-60 and +-30 degrees, where an attitude, a coverage
// cell and a limit line fall) and the heading-error figure drawn round a circle (outer and
// inner polylines and the lines joining them), with the caption texts. The windows in compass/ui draw what these give.
//
// Plain values; one thread (the user-interface thread).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "compass/attitude.h"

namespace tessaro {

class CalibrationEngine;
struct SectorError;

struct PlotPoint {
    int x = 0, y = 0;
    bool operator==(const PlotPoint&) const = default;
};

struct PlotRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const PlotRect&) const = default;
};

// The plots' identities: pitch and roll against heading.
inline constexpr int32_t kPitchGraph = 90285;
inline constexpr int32_t kRollGraph = 90286;

// The values both pitch/roll plots share; the plot laid out last sets them.
struct CompassPlotLayout {
    static constexpr int kLabelOffset = 10;
    static constexpr int kLeftMargin = 25;
    static constexpr int kCellColumns = 36;
    static constexpr int kCellRows = 11;

    int range = 90, twoThirds = 60, oneThird = 30;
    std::string labels[4] = {"-60", "60", "-30", "30"};
    float twoThirdsRatio = 2.0f / 3.0f, oneThirdRatio = 1.0f / 3.0f;
    int centreX = 0, centreY = 0;
    float pixelsPerHeading = 0;  // plot width / 360
    float pixelsPerAngle = 0;    // plot height x 0.5 / range
    int cellWidth = 0, cellHeight = 0;
    PlotRect plot;

    // Centre, scales and cells of the plot rectangle for the range (degrees).
    void SetLayout(const PlotRect& plotRect, int rangeDegrees);
};

// The plot rectangle inside a window rectangle: margins 25 left, 10 elsewhere, then the
// width cut to a multiple of 36 and the height to a multiple of 11.
PlotRect GraphPlotRect(const PlotRect& window);

// y of the reference lines +60, -60, +30 and -30 degrees.
struct GraphReferenceLines {
    int y[4] = {};
};
GraphReferenceLines ReferenceLinesOf(const CompassPlotLayout& layout);

// The x offset of a heading: trunc(pixels per degree x trunc(heading)).
int GraphHeadingOffset(const CompassPlotLayout& layout, double heading);
// The screen point of an attitude on the pitch (kPitchGraph) or roll plot.
PlotPoint GraphPointOf(const CompassPlotLayout& layout, const Attitude& a, int32_t kind);
// The rectangle of coverage cell (row from the bottom, column) of a map of rows x columns.
PlotRect CoverageCellRect(const CompassPlotLayout& layout, int row, int column, int rows,
                          int columns);
// y of a pitch or roll limit line.
int GraphLimitY(const CompassPlotLayout& layout, double degrees);

// The heading-error figure round the circle of baseRadius about (centre, centre).
struct MagneticErrorFigure {
    std::vector<PlotPoint> outer, inner;                 // closed polylines
    std::vector<std::pair<PlotPoint, PlotPoint>> joins;  // the lines between them
};
MagneticErrorFigure MagneticErrorFigureOf(const std::vector<SectorError>& sectors, double scale,
                                          double zoom, int baseRadius, int centre);
// The plot scale of the sector errors: the mean error chosen by ChoosePlotScale (no
// number gives the smallest scale).
double MagneticErrorScale(const std::vector<SectorError>& sectors);
// The caption beside the plot: the calibration error and mean magnitude of the engine's
// current solution, or the two captions with colons and no values without an engine.
std::u16string MagneticErrorCaption(const CalibrationEngine* engine);

// A COLORREF as an opaque 0xAARRGGBB colour.
inline uint32_t ColorRefToArgb(uint32_t c) {
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace tessaro
