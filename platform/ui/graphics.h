// Drawing: pens, brushes, paths, fonts, transforms, off-screen bitmaps and the
// Graphics object that draws onto a window or a bitmap. Coordinates are floats in
// pixels; the transform maps them to the device.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/types.h"

namespace platform::ui {

enum class DashStyle { Solid, Dash, Dot, DashDot, DashDotDot };
enum class LineCap { Flat, Square, Round, ArrowAnchor };

struct Pen {
    Color color;
    float width = 1.0f;
    DashStyle dash = DashStyle::Solid;
    LineCap startCap = LineCap::Flat;
    LineCap endCap = LineCap::Flat;
    Pen() = default;
    Pen(Color c, float w = 1.0f) : color(c), width(w) {}
};

enum class HatchStyle { Horizontal, Vertical, ForwardDiagonal, BackwardDiagonal, Cross, DiagonalCross };

struct Brush {
    enum class Kind { Solid, Hatch, LinearGradient };
    Kind kind = Kind::Solid;
    Color color;                  // solid colour, hatch fore colour, gradient start
    Color color2{0x00000000u};    // hatch back colour, gradient end
    HatchStyle hatch = HatchStyle::Cross;
    PointF from, to;              // gradient end points

    static Brush Solid(Color c) { Brush b; b.color = c; return b; }
    static Brush Hatched(HatchStyle style, Color fore, Color back = Color(0x00000000u)) {
        Brush b; b.kind = Kind::Hatch; b.hatch = style; b.color = fore; b.color2 = back; return b;
    }
    static Brush Gradient(PointF p1, PointF p2, Color c1, Color c2) {
        Brush b; b.kind = Kind::LinearGradient; b.from = p1; b.to = p2; b.color = c1; b.color2 = c2;
        return b;
    }
};

// A 2-D affine transform: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
struct Matrix {
    float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

    void Translate(float x, float y);  // applied before the current transform
    void Scale(float sx, float sy);
    void Rotate(float degrees);
    void Multiply(const Matrix& m);    // this = m * this (m first)
    bool IsInvertible() const;
    bool Invert();                     // false (unchanged) when singular
    PointF Map(PointF p) const;
    void MapPoints(std::vector<PointF>& pts) const;
};

// A figure list built of lines, curves and closed shapes.
class GraphicsPath {
public:
    void StartFigure();
    void CloseFigure();
    void AddLine(PointF a, PointF b);
    void AddLines(const std::vector<PointF>& pts);
    void AddBezier(PointF p0, PointF c1, PointF c2, PointF p1);
    void AddRectangle(const RectF& r);
    void AddEllipse(const RectF& r);
    void AddPolygon(const std::vector<PointF>& pts);
    // The pie of the ellipse inscribed in r from startAngle sweeping sweepAngle degrees,
    // both measured clockwise from the positive x axis (y grows downwards): the arc and
    // the two lines to the centre, a closed figure of its own.
    void AddPie(const RectF& r, float startAngle, float sweepAngle);
    void Reset();
    bool IsEmpty() const { return ops_.empty(); }
    RectF Bounds() const;

    struct Op {
        enum Kind { Start, Close, Line, Bezier, Rectangle, Ellipse, Polygon, Pie } kind;
        std::vector<PointF> pts;
    };
    const std::vector<Op>& ops() const { return ops_; }

private:
    std::vector<Op> ops_;
};

enum FontStyle : int { kFontRegular = 0, kFontBold = 1, kFontItalic = 2, kFontUnderline = 4 };

struct Font {
    std::string family = "DejaVu Sans";
    float pointSize = 8.0f;
    int style = kFontRegular;
    bool pixelSize = false;  // pointSize holds pixels instead of points
};

enum class StringAlignment { Near, Center, Far };

struct StringFormat {
    StringAlignment align = StringAlignment::Near;      // horizontal
    StringAlignment lineAlign = StringAlignment::Near;  // vertical
    bool noWrap = false;
    bool ellipsis = false;
};

// An ARGB image in memory.
class Bitmap {
public:
    Bitmap();
    Bitmap(int width, int height, Color fill = Color(0x00000000u));
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    ~Bitmap();

    bool IsNull() const;
    int Width() const;
    int Height() const;
    Color GetPixel(int x, int y) const;  // transparent black outside
    void SetPixel(int x, int y, Color c);
    bool SavePng(const std::string& path) const;
    bool Load(const std::string& path);

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// Images of one size (16 x 16 unless told), addressed by index.
class ImageList {
public:
    explicit ImageList(int cx = 16, int cy = 16);
    ImageList(const ImageList& other);
    ImageList& operator=(const ImageList& other);
    ~ImageList();
    int Add(const Bitmap& image);  // index
    int Count() const;
    const Bitmap& Image(int index) const;
    int Cx() const { return cx_; }
    int Cy() const { return cy_; }

private:
    int cx_, cy_;
    std::vector<Bitmap> images_;
};

enum class SmoothingMode { None, AntiAlias };

class Graphics {
public:
    // Draws onto a bitmap (it must outlive this object).
    explicit Graphics(Bitmap& target);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    void SetSmoothingMode(SmoothingMode mode);
    SmoothingMode GetSmoothingMode() const;
    void Clear(Color c);

    void DrawLine(const Pen& pen, PointF a, PointF b);
    void DrawLines(const Pen& pen, const std::vector<PointF>& pts);
    // The same connected line drawn piece by piece, many times faster for long lines
    // (thousands of points) of pens wider than one pixel, at the price of the joins:
    // a solid line is drawn segment by segment with square ends that close the
    // corners, a patterned one in runs of 32 points with the pattern carried on.
    // Arrow caps as DrawLines. Translucent colours show darker where pieces overlap.
    void DrawLongLines(const Pen& pen, const std::vector<PointF>& pts);
    void DrawRectangle(const Pen& pen, const RectF& r);
    void FillRectangle(const Brush& brush, const RectF& r);
    // The pixels left .. right - 1, top .. bottom - 1 in one colour: the fast path of
    // plots that paint many small cells.
    void FillSolidRect(int left, int top, int right, int bottom, Color c);
    void DrawEllipse(const Pen& pen, const RectF& r);
    void FillEllipse(const Brush& brush, const RectF& r);
    void DrawPolygon(const Pen& pen, const std::vector<PointF>& pts);
    void FillPolygon(const Brush& brush, const std::vector<PointF>& pts);
    void DrawPath(const Pen& pen, const GraphicsPath& path);
    void FillPath(const Brush& brush, const GraphicsPath& path);
    void DrawImage(const Bitmap& image, const RectF& dest);
    void DrawImage(const Bitmap& image, float x, float y);

    // Text in the layout rectangle with the format's alignment (a zero width or height
    // means unbounded in that direction, measured from the rectangle's corner).
    void DrawString(const std::string& text, const Font& font, const Brush& brush,
                    const RectF& layout, const StringFormat& format = {});
    // The size the text takes when drawn unbounded (one line per line break).
    RectF MeasureString(const std::string& text, const Font& font) const;

    void SetTransform(const Matrix& m);
    Matrix GetTransform() const;
    void ResetTransform();
    void TranslateTransform(float dx, float dy);
    void ScaleTransform(float sx, float sy);
    void RotateTransform(float degrees);

    // Clip regions are given in current (transformed) coordinates.
    void SetClip(const RectF& r);
    void IntersectClip(const RectF& r);
    // Takes the area of the path out of the clip (the whole surface when none is set).
    void ExcludeClip(const GraphicsPath& path);
    void ResetClip();
    bool IsClipEmpty() const;

    // Saves and restores transform, clip and smoothing.
    void Save();
    void Restore();

    struct Impl;
    explicit Graphics(std::unique_ptr<Impl> impl);
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ui
