// The pens, brushes and layout the newer compass calibration's plots share
// (CompassPlotStyle), and its two kinds of plot window: GraphWnd (pitch or roll against
// heading over the calibration engine's coverage cells) and MagnErrhWnd (the heading error
// left by the calibration, drawn round a circle and zoomed by the dialog's trackbar).
// Both render into an off-screen bitmap of their size and copy it when painted. The
// geometry is compass/calibration_plots.h.
//
// User-interface thread only. The plots keep the engine they are given (not owned); the
// dialog that owns both the plots and the engine clears the plots before the engine goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compass/calibration_plots.h"
#include "platform/ui/graphics.h"
#include "platform/ui/window.h"

namespace tessaro {

class CalibrationEngine;

class CompassPlotStyle {
public:
    // The program's one style, made on first use.
    static CompassPlotStyle& Instance();

    // The plot laid out last sets the layout for both plots.
    void SetLayout(const PlotRect& plot, int range) { layout.SetLayout(plot, range); }

    CompassPlotLayout layout;
    platform::ui::Pen thickBlack, thinBlack, point, marker, outerError, innerError;
    platform::ui::Brush cells[3];  // coverage states 1, 2 and 3

private:
    CompassPlotStyle();
};

class GraphWnd : public platform::ui::Window {
public:
    explicit GraphWnd(int32_t kind) : kind_(kind) {}

    bool CreateOn(platform::ui::Window* parent, const platform::ui::Rect& rect,
                  const std::string& title);
    // Lays the plot out in the rectangle (client coordinates of this window) for the range.
    void Layout(const PlotRect& rect, int range);
    // One attitude of a live run.
    void AddPoint(const Attitude& a);
    // A finished run: its attitudes and coverage (null: none).
    void SetData(CalibrationEngine* engine);
    // Empties the plot for a new run (the heading line on).
    void Reset();

    int32_t Kind() const { return kind_; }
    const std::vector<PlotPoint>& Points() const { return points_; }
    bool HeadingLine() const { return headingLine_; }
    // Renders the plot into a bitmap of the window's size.
    platform::ui::Bitmap Render() const;
    // The x offset of the last point added to any plot.
    static int LastOffset();

protected:
    void OnSize(int width, int height) override;
    void OnPaint(platform::ui::Graphics& g) override;

private:
    int32_t kind_;
    bool headingLine_ = false;
    std::vector<PlotPoint> points_;
    CalibrationEngine* engine_ = nullptr;
    PlotRect window_, plot_;
    GraphReferenceLines lines_;
};

class MagnErrhWnd : public platform::ui::Window {
public:
    // The caption control (id 27374) of the dialog gets the values; null: none.
    explicit MagnErrhWnd(platform::ui::Window* captionOwner = nullptr)
        : captionOwner_(captionOwner) {}

    bool CreateOn(platform::ui::Window* parent, const platform::ui::Rect& rect,
                  const std::string& title);
    void SetData(const CalibrationEngine* engine);
    // The trackbar position (5 to 30): the zoom becomes position / 10.
    void SetZoom(int position);
    double Zoom() const { return zoom_; }
    double Scale() const { return scale_; }
    platform::ui::Bitmap Render();

    static constexpr int kCaption = 27374;

protected:
    void OnPaint(platform::ui::Graphics& g) override;

private:
    void UpdateCaption();

    platform::ui::Window* captionOwner_;
    const CalibrationEngine* engine_ = nullptr;
    double scale_ = 1.0;
    double zoom_ = 1.0;
};

}  // namespace tessaro
