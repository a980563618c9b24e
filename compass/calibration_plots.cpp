/*
 * Turns headings, angles and sector errors into whole screen pixels and formats the caption beside
 * the error figure. For the pitch and roll plots, GraphPlotRect trims the window, SetLayout
 * derives centre and scales from that rectangle, and the functions taking a layout place points,
 * cells and lines with them, so SetLayout must run first. The error figure needs no layout:
 * MagneticErrorScale can supply its scale, and the circle comes from the caller.
 */
#include "compass/calibration_plots.h"

#include <charconv>
#include <cmath>

#include "base/localizer.h"
#include "compass/calibration_engine.h"
#include "compass/magnetic_error_plot_scale.h"

namespace tessaro {

namespace {

constexpr uint32_t kStringCalibrationError = 27374;  // "Error from calibration"
constexpr uint32_t kStringMeanMagnitude = 27377;     // "Mean Magnitude"

// to_chars ignores the locale, so the decimal point is always a dot. Text that doesn't fit the
// buffer gives "nan".
std::u16string TwoDecimals(double v) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 2);
    return r.ec == std::errc() ? Utf8ToUtf16(std::string(text, r.ptr)) : u"nan";
}

}  // namespace

// The thirds use integer division: a range of 100 gives labels of 66 and 33. Half the plot height
// spans the range, which must not be 0 because it divides the angle scale.
void CompassPlotLayout::SetLayout(const PlotRect& plotRect, int rangeDegrees) {
    plot = plotRect;
    range = rangeDegrees;
    twoThirds = rangeDegrees * 2 / 3;
    oneThird = rangeDegrees / 3;
    labels[0] = "-" + std::to_string(twoThirds);
    labels[1] = std::to_string(twoThirds);
    labels[2] = "-" + std::to_string(oneThird);
    labels[3] = std::to_string(oneThird);
    centreX = plot.left + plot.Width() / 2;
    centreY = plot.top + plot.Height() / 2;
    pixelsPerHeading = float(plot.Width()) / 360.0f;
    pixelsPerAngle = float(plot.Height()) * 0.5f / float(rangeDegrees);
    cellWidth = plot.Width() / kCellColumns;
    cellHeight = plot.Height() / kCellRows;
}

PlotRect GraphPlotRect(const PlotRect& window) {
    PlotRect r{window.left + CompassPlotLayout::kLeftMargin, window.top + 10, window.right - 10,
               window.bottom - 10};
    // Whole cells need an exact multiple. A window from 0 to 810 leaves 25 to 800, a width of 775;
    // cutting 19 gives 756, or 36 cells of 21 pixels. Empty or negative sizes are left alone.
    if (r.Width() > 0) r.right -= r.Width() % CompassPlotLayout::kCellColumns;
    if (r.Height() > 0) r.bottom -= r.Height() % CompassPlotLayout::kCellRows;
    return r;
}

GraphReferenceLines ReferenceLinesOf(const CompassPlotLayout& layout) {
    const int u = layout.plot.Height() / 2;
    // Each offset is truncated toward the centre: a half height of 275 gives 183 and 91.
    const int two = int(u * (2.0 / 3.0)), one = int(u * (1.0 / 3.0));
    return {
        {layout.centreY - two, layout.centreY + two, layout.centreY - one, layout.centreY + one}};
}

int GraphHeadingOffset(const CompassPlotLayout& layout, double heading) {
    return int(layout.pixelsPerHeading * std::trunc(heading));
}

// Any kind other than kPitchGraph reads roll. Screen y grows downward, so positive angles are
// subtracted from the centre.
PlotPoint GraphPointOf(const CompassPlotLayout& layout, const Attitude& a, int32_t kind) {
    const double v = kind == kPitchGraph ? a.pitch : a.roll;
    return {CompassPlotLayout::kLeftMargin + GraphHeadingOffset(layout, a.heading),
            int(layout.centreY - layout.pixelsPerAngle * v)};
}

// Row 0 touches the plot bottom, and higher rows move up. A count of zero gives cells of no size
// instead of a division by zero.
PlotRect CoverageCellRect(const CompassPlotLayout& layout, int row, int column, int rows,
                          int columns) {
    const int w = columns > 0 ? layout.plot.Width() / columns : 0;
    const int h = rows > 0 ? layout.plot.Height() / rows : 0;
    const int left = CompassPlotLayout::kLeftMargin + column * w;
    return {left, layout.plot.bottom - (row + 1) * h, left + w, layout.plot.bottom - row * h};
}

int GraphLimitY(const CompassPlotLayout& layout, double degrees) {
    return layout.centreY - int(layout.pixelsPerAngle * degrees);
}

// The error pushes the outer point out and the inner one in by the same amount: error 2, scale 10,
// zoom 1 and base radius 100 give 120 and 80. Adding 270 degrees puts heading 0 at the top, as the
// sine is then -1 and y grows downward.
MagneticErrorFigure MagneticErrorFigureOf(const std::vector<SectorError>& sectors, double scale,
                                          double zoom, int baseRadius, int centre) {
    MagneticErrorFigure f;
    for (const SectorError& s : sectors) {
        const double radius = s.error * scale * zoom + baseRadius;
        const double angle = (s.heading + 270) * 0.0174532925;
        const double c = std::cos(angle), sn = std::sin(angle);
        const double mirrored = 2.0 * baseRadius - radius;
        // A sector without a number sits on the circle.
        auto at = [&](double r) {
            if (std::isnan(r)) r = baseRadius;
            return PlotPoint{centre + int(c * r), centre + int(sn * r)};
        };
        f.outer.push_back(at(radius));
        f.inner.push_back(at(mirrored));
    }
    const size_t n = f.outer.size();
    if (n == 0) return f;
    // The lists closed with their first point again; then the cross-hatching between them.
    std::vector<PlotPoint> outer = f.outer, inner = f.inner;
    // Only these copies are closed; f.outer and f.inner keep one point per sector. The extra point
    // makes index n valid below.
    outer.push_back(outer.front());
    inner.push_back(inner.front());
    auto mid = [](PlotPoint a, PlotPoint b) { return PlotPoint{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
    for (size_t i = 0; i < n; ++i) {
        f.joins.push_back({outer[i], inner[i + 1]});
        // The midpoint line reaches index i + 2, so the last sector has none. With 36 sectors
        // there are 71 joins.
        if (i + 1 < n)
            f.joins.push_back({mid(outer[i + 1], outer[i + 2]), mid(inner[i], inner[i + 1])});
    }
    return f;
}

double MagneticErrorScale(const std::vector<SectorError>& sectors) {
    double sum = 0;
    for (const SectorError& s : sectors) sum += s.error;
    // An empty list passes 0 and avoids dividing by zero.
    return ChoosePlotScale(sectors.empty() ? 0.0 : sum / double(sectors.size()));
}

std::u16string MagneticErrorCaption(const CalibrationEngine* engine) {
    const std::u16string error = Localizer::LoadStringW(kStringCalibrationError);
    const std::u16string mean = Localizer::LoadStringW(kStringMeanMagnitude);
    if (!engine) return error + u":\r\n" + mean + u":";
    const CalibrationSolution& s = engine->GetCurrentSolution();
    return error + u": " + TwoDecimals(s.calibrationError) + u" deg\r" + mean + u": " +
           TwoDecimals(s.meanMagnitude);
}

}  // namespace tessaro
