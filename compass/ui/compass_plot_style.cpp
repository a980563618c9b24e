/*
 * Turns attitudes and an engine's calibration results into two kinds of plot, each drawn from
 * scratch into a bitmap that OnPaint copies to the window. A GraphWnd converts each attitude to
 * pixels as it is added, through the layout that both graphs share in CompassPlotStyle, and Render
 * lays cells, points, grid, limits, labels and markers over one another in that order. Layout has
 * to run before points are added, since their pixels come from that layout. MagnErrhWnd stores no
 * points: it works its figure out anew from the engine at each Render.
 */
#include "compass/ui/compass_plot_style.h"

#include <algorithm>
#include <cmath>

#include "base/localizer.h"
#include "compass/calibration_engine.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kLightGrey = 0xFFC0C0C0;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
// COLORREF values of the limit lines (dash-dot, width 4).
constexpr uint32_t kLimitLine = 0x00B4DC;

// A COLORREF holds red in its lowest byte, so 0x0000A0 is a dark red; the ARGB constants above
// skip this conversion.
ui::Color Ref(uint32_t colorRef) { return ui::Color(ColorRefToArgb(colorRef)); }

ui::PointF P(PlotPoint p) { return {float(p.x), float(p.y)}; }
ui::PointF P(int x, int y) { return {float(x), float(y)}; }

// The x offset of the last point added to either plot.
int g_lastOffset = 0;

}  // namespace

CompassPlotStyle& CompassPlotStyle::Instance() {
    static CompassPlotStyle style;
    return style;
}

CompassPlotStyle::CompassPlotStyle()
    : thickBlack(ui::Color(kBlack), 2), thinBlack(ui::Color(kBlack), 1), point(Ref(0x0000A0), 2),
      marker(Ref(0x006400), 3), outerError(Ref(0xB40000), 2),
      innerError(Ref(0x800000), 1), cells{ui::Brush::Solid(Ref(0xE6F0A0)),
                                          ui::Brush::Solid(Ref(0x64DC69)),
                                          ui::Brush::Solid(Ref(0x004600))} {}

// ---- GraphWnd ----

int GraphWnd::LastOffset() { return g_lastOffset; }

bool GraphWnd::CreateOn(ui::Window* parent, const ui::Rect& rect, const std::string& title) {
    if (!Create(parent, rect, title, ui::kStyleChild | ui::kStyleVisible)) return false;
    const ui::Rect c = GetClientRect();
    Layout({0, 0, c.Width(), c.Height()}, 90);
    return true;
}

// The shared layout has to be set before lines_ is taken from it; otherwise the reference lines
// would belong to the previous rectangle.
void GraphWnd::Layout(const PlotRect& rect, int range) {
    window_ = rect;
    plot_ = GraphPlotRect(rect);
    CompassPlotStyle::Instance().SetLayout(plot_, range);
    lines_ = ReferenceLinesOf(CompassPlotStyle::Instance().layout);
    if (IsWindow()) Invalidate();
}

void GraphWnd::OnSize(int width, int height) { Layout({0, 0, width, height}, 90); }

// Only the pixel position is kept, not the attitude. The heading offset goes to a variable both
// plots share, so a point added to one moves the heading line the other draws at its next Render.
void GraphWnd::AddPoint(const Attitude& a) {
    const CompassPlotLayout& layout = CompassPlotStyle::Instance().layout;
    g_lastOffset = GraphHeadingOffset(layout, a.heading);
    points_.push_back(GraphPointOf(layout, a, kind_));
    if (IsWindow()) Invalidate();
}

// Clearing first keeps a second call from doubling the points. The engine's attitudes go through
// AddPoint like live ones, so g_lastOffset ends at the last of them; the heading line is off
// because the run is over.
void GraphWnd::SetData(CalibrationEngine* engine) {
    engine_ = engine;
    points_.clear();
    headingLine_ = false;
    if (engine)
        for (const Attitude& a : engine->RawAttitudes()) AddPoint(a);
    if (IsWindow()) Invalidate();
}

// Dropping the engine also takes the coverage cells and limit lines out of Render, which draws
// them only with an engine.
void GraphWnd::Reset() {
    engine_ = nullptr;
    points_.clear();
    headingLine_ = true;
    if (IsWindow()) Invalidate();
}

ui::Bitmap GraphWnd::Render() const {
    const CompassPlotStyle& style = CompassPlotStyle::Instance();
    const CompassPlotLayout& layout = style.layout;
    // A window without area still gets a bitmap of one pixel by one.
    ui::Bitmap bitmap(std::max(1, window_.Width()), std::max(1, window_.Height()),
                      ui::Color(kLightGrey));
    ui::Graphics g(bitmap);
    g.FillSolidRect(plot_.left, plot_.top, plot_.right, plot_.bottom, ui::Color(kWhite));

    // Coverage cells of the engine's map for this plot.
    if (engine_) {
        CoverageMap& map = kind_ == kPitchGraph ? engine_->PitchMap() : engine_->RollMap();
        if (const CoverageLayer* layer = map.LastLayer()) {
            const int rows = int(layer->rows.size());
            for (int n = 0; n < rows; ++n) {
                const int columns = int(layer->rows[size_t(n)].cells.size());
                for (int d = 0; d < columns; ++d) {
                    const int state = layer->rows[size_t(n)].cells[size_t(d)].state;
                    const PlotRect r = CoverageCellRect(layout, n, d, rows, columns);
                    // States 1 to 3 pick brushes 0 to 2; the test keeps the index in range, and a
                    // cell in another state stays white.
                    if (state >= 1 && state <= 3)
                        g.FillRectangle(
                            style.cells[state - 1],
                            {float(r.left), float(r.top), float(r.Width()), float(r.Height())});
                }
            }
        }
    }
    for (const PlotPoint& p : points_) {
        g.DrawLine(style.point, P(p.x - 2, p.y), P(p.x + 2, p.y));
        g.DrawLine(style.point, P(p.x, p.y - 2), P(p.x, p.y + 2));
    }
    // Grid: the reference lines thin, the centre line and the quarter lines thick.
    for (int y : lines_.y) g.DrawLine(style.thinBlack, P(plot_.left, y), P(plot_.right, y));
    g.DrawLine(style.thickBlack, P(plot_.left, layout.centreY), P(plot_.right, layout.centreY));
    const int cx = layout.centreX;
    // Lines for 90, 180 and 270 degrees, at the same x values as their labels below: cx = 200
    // gives 100, 200 and 300.
    for (int x : {cx / 2, cx, cx / 2 + cx})
        g.DrawLine(style.thickBlack, P(x, plot_.top), P(x, plot_.bottom));
    if (engine_) {
        ui::Pen limit(Ref(kLimitLine), 4);
        limit.dash = ui::DashStyle::DashDot;
        const double low = kind_ == kPitchGraph ? engine_->PitchMin() : engine_->RollMin();
        const double high = kind_ == kPitchGraph ? engine_->PitchMax() : engine_->RollMax();
        for (double v : {low, high}) {
            const int y = GraphLimitY(layout, v);
            g.DrawLine(limit, P(plot_.left, y), P(plot_.right, y));
        }
    }
    // Labels: the reference angles at the left edge, headings along the bottom.
    const ui::Font font;
    const ui::Brush black = ui::Brush::Solid(ui::Color(kBlack));
    const float textHeight = g.MeasureString("0", font).height;
    // "30", "-30", "-60" and "60" above the +30, -30, -60 and +60 lines.
    const int labelLine[4] = {lines_.y[2], lines_.y[3], lines_.y[1], lines_.y[0]};
    const std::string labels[4] = {layout.labels[3], layout.labels[2], layout.labels[0],
                                   layout.labels[1]};
    for (int i = 0; i < 4; ++i)
        g.DrawString(
            labels[i], font, black,
            {0, float(labelLine[i] - CompassPlotLayout::kLabelOffset) - textHeight / 2, 0, 0});
    const float y = float(window_.bottom) - (10 + textHeight / 2);
    g.DrawString("0", font, black, {30, y, 0, 0});
    g.DrawString("90", font, black, {float(cx / 2), y, 0, 0});
    g.DrawString("180", font, black, {float(cx), y, 0, 0});
    g.DrawString("270", font, black, {float(cx / 2 + cx), y, 0, 0});

    // A small V hanging from the plot's top edge, 8 pixels wide and 6 deep, points at the x of the
    // run's first attitude.
    if (!points_.empty()) {
        const PlotPoint first = points_.front();
        g.DrawLines(style.marker, {P(first.x + 4, plot_.top), P(first.x, plot_.top + 6),
                                   P(first.x - 4, plot_.top)});
    }
    if (headingLine_) {
        const int x = CompassPlotLayout::kLeftMargin + g_lastOffset;
        g.DrawLine(style.point, P(x, window_.top), P(x, window_.bottom));
    }
    return bitmap;
}

void GraphWnd::OnPaint(ui::Graphics& g) { g.DrawImage(Render(), 0.0f, 0.0f); }

// ---- MagnErrhWnd ----

bool MagnErrhWnd::CreateOn(ui::Window* parent, const ui::Rect& rect, const std::string& title) {
    return Create(parent, rect, title, ui::kStyleChild | ui::kStyleVisible);
}

void MagnErrhWnd::SetData(const CalibrationEngine* engine) {
    engine_ = engine;
    UpdateCaption();
    if (IsWindow()) Invalidate();
}

// Dividing by 10.0 rather than 10 keeps the tenths: position 15 gives 1.5, where integer division
// would give 1.
void MagnErrhWnd::SetZoom(int position) {
    zoom_ = position / 10.0;
    if (IsWindow()) Invalidate();
}

// Does nothing unless the owner exists as a window and has the control, so the plot also works
// without a caption. A null engine is passed on to the caption function as it is.
void MagnErrhWnd::UpdateCaption() {
    if (captionOwner_ && captionOwner_->IsWindow() && captionOwner_->HasItem(kCaption))
        captionOwner_->SetItemText(kCaption, Utf16ToUtf8(MagneticErrorCaption(engine_)));
}

ui::Bitmap MagnErrhWnd::Render() {
    const CompassPlotStyle& style = CompassPlotStyle::Instance();
    const ui::Rect c = GetClientRect();
    const int width = std::max(1, c.Width()), height = std::max(1, c.Height());
    ui::Bitmap bitmap(width, height, ui::Color(kWhite));
    // Comes before the early return so that the caption is brought up to date even without an
    // engine.
    UpdateCaption();
    if (!engine_) return bitmap;

    ui::Graphics g(bitmap);
    scale_ = MagneticErrorScale(engine_->SectorErrors());
    // A client of 300 by 300 gives a base circle of radius 100 round (150, 150). The error figure
    // below gets the same base and centre, so it is worked out for this circle.
    const int base = width / 3, centre = height / 2;
    g.DrawEllipse(style.marker,
                  {float(centre - base), float(centre - base), float(2 * base), float(2 * base)});
    g.DrawLine(style.thickBlack, P(0, height / 2), P(width, height / 2));
    const int x = width / 2;
    g.DrawLines(style.thickBlack, {P(x, height), P(x, 0), P(x + 4, 4), P(x - 4, 4), P(x, 0)});
    const ui::Font font;
    const ui::Brush black = ui::Brush::Solid(ui::Color(kBlack));
    g.DrawString("0", font, black, {float(centre + 6), 0, 20, 10});
    g.DrawString("90", font, black, {float(width - 20), float(centre + 2), 20, 10});
    g.DrawString("180", font, black, {float(centre + 2), float(height - 15), 20, 10});
    g.DrawString("270", font, black, {0, float(centre + 2), 20, 10});

    const MagneticErrorFigure f =
        MagneticErrorFigureOf(engine_->SectorErrors(), scale_, zoom_, base, centre);
    if (f.outer.empty()) return bitmap;
    std::vector<ui::PointF> outer, inner;
    for (PlotPoint p : f.outer) outer.push_back(P(p));
    for (PlotPoint p : f.inner) inner.push_back(P(p));
    g.DrawPolygon(style.outerError, outer);
    g.DrawPolygon(style.innerError, inner);
    for (const auto& [a, b] : f.joins) g.DrawLine(style.innerError, P(a), P(b));
    return bitmap;
}

void MagnErrhWnd::OnPaint(ui::Graphics& g) { g.DrawImage(Render(), 0.0f, 0.0f); }

}  // namespace tessaro
