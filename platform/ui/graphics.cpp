/*
 * Implements the drawing types on top of Qt: matrices, paths, bitmaps, image lists and the drawing
 * surface. A path only records its operations and becomes a Qt path when it is drawn, measured or
 * cut out of the clip. A Graphics draws through a painter that it either owns, when it draws into
 * a Bitmap, or borrows, when PaintWith wraps one for the length of a callback. Outlines pass
 * through Impl::Stroke and most brush fills through Impl::Fill, which set pen and brush anew, so
 * one call's colours do not leak into the next.
 */
#include "platform/ui/graphics.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/ui_private.h"

namespace platform::ui {

// ---------------------------------------------------------------- matrix

namespace {

QTransform ToQt(const Matrix& m) { return QTransform(m.m11, m.m12, m.m21, m.m22, m.dx, m.dy); }

// Narrows Qt's doubles to float and keeps the six affine values only.
Matrix FromQt(const QTransform& t) {
    Matrix m;
    m.m11 = float(t.m11());
    m.m12 = float(t.m12());
    m.m21 = float(t.m21());
    m.m22 = float(t.m22());
    m.dx = float(t.dx());
    m.dy = float(t.dy());
    return m;
}

QColor ToQColor(Color c) { return QColor(c.R(), c.G(), c.B(), c.A()); }
QPointF ToQt(PointF p) { return QPointF(p.x, p.y); }
QRectF ToQt(const RectF& r) { return QRectF(r.x, r.y, r.width, r.height); }

QPolygonF ToPolygon(const std::vector<PointF>& pts) {
    QPolygonF poly;
    poly.reserve(qsizetype(pts.size()));
    for (PointF p : pts) poly << ToQt(p);
    return poly;
}

Qt::BrushStyle HatchToQt(HatchStyle s) {
    switch (s) {
    case HatchStyle::Horizontal: return Qt::HorPattern;
    case HatchStyle::Vertical: return Qt::VerPattern;
    case HatchStyle::ForwardDiagonal: return Qt::BDiagPattern;
    case HatchStyle::BackwardDiagonal: return Qt::FDiagPattern;
    case HatchStyle::Cross: return Qt::CrossPattern;
    case HatchStyle::DiagonalCross: return Qt::DiagCrossPattern;
    }
    // Reached only by a value outside the cases above.
    return Qt::CrossPattern;
}

QPen ToQPen(const Pen& p) {
    QPen pen(ToQColor(p.color));
    pen.setWidthF(p.width);
    switch (p.dash) {
    case DashStyle::Solid: pen.setStyle(Qt::SolidLine); break;
    case DashStyle::Dash: pen.setStyle(Qt::DashLine); break;
    case DashStyle::Dot: pen.setStyle(Qt::DotLine); break;
    case DashStyle::DashDot: pen.setStyle(Qt::DashDotLine); break;
    case DashStyle::DashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    }
    // Arrow caps are drawn separately; the line itself ends flat under them.
    const LineCap cap = p.endCap == LineCap::ArrowAnchor ? p.startCap : p.endCap;
    // A Qt pen has one cap style for both ends. The end cap decides unless it is an arrow, when
    // the start cap does; arrows at both ends give a flat cap.
    pen.setCapStyle(cap == LineCap::Round ? Qt::RoundCap : cap == LineCap::Square ? Qt::SquareCap : Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// Replays the recorded operations. newFigure tells whether the next line or curve starts a figure
// of its own or is joined to the last point: the lines (0,0)-(10,0) and (10,5)-(0,5) in a row
// become one figure with a connecting edge from (10,0) to (10,5). Closed shapes set it again, so
// that a line after them is not tied to them.
QPainterPath ToQPath(const GraphicsPath& path) {
    QPainterPath qp;
    qp.setFillRule(Qt::OddEvenFill);
    bool newFigure = true;
    for (const GraphicsPath::Op& op : path.ops()) {
        switch (op.kind) {
        case GraphicsPath::Op::Start: newFigure = true; break;
        case GraphicsPath::Op::Close: qp.closeSubpath(); newFigure = true; break;
        case GraphicsPath::Op::Line:
        case GraphicsPath::Op::Bezier:
            if (newFigure || qp.isEmpty()) qp.moveTo(ToQt(op.pts[0]));
            else qp.lineTo(ToQt(op.pts[0]));
            newFigure = false;
            if (op.kind == GraphicsPath::Op::Line) {
                for (size_t i = 1; i < op.pts.size(); ++i) qp.lineTo(ToQt(op.pts[i]));
            } else {
                qp.cubicTo(ToQt(op.pts[1]), ToQt(op.pts[2]), ToQt(op.pts[3]));
            }
            break;
        case GraphicsPath::Op::Rectangle:
            // The second point holds width and height, not a corner; AddRectangle, AddEllipse and
            // AddPie all pack their box this way.
            qp.addRect(QRectF(op.pts[0].x, op.pts[0].y, op.pts[1].x, op.pts[1].y));
            newFigure = true;
            break;
        case GraphicsPath::Op::Ellipse:
            qp.addEllipse(QRectF(op.pts[0].x, op.pts[0].y, op.pts[1].x, op.pts[1].y));
            newFigure = true;
            break;
        case GraphicsPath::Op::Polygon:
            qp.addPolygon(ToPolygon(op.pts));
            qp.closeSubpath();
            newFigure = true;
            break;
        case GraphicsPath::Op::Pie: {
            // Qt counts angles counter-clockwise; ours run clockwise as y grows downwards.
            const QRectF r(op.pts[0].x, op.pts[0].y, op.pts[1].x, op.pts[1].y);
            qp.moveTo(r.center());
            // The third point holds start and sweep angle. Start 0 and sweep 90 reach Qt as 0 and
            // -90, a quarter from three o'clock down to six o'clock. arcTo draws the first edge
            // from the centre, and closing the figure draws the second.
            qp.arcTo(r, -op.pts[2].x, -op.pts[2].y);
            qp.closeSubpath();
            newFigure = true;
            break;
        }
        }
    }
    return qp;
}

}  // namespace

// Puts m in front: a point goes through m first and then through what the matrix held before.
// After Translate(10, 0) and Scale(2, 2) the point (1, 1) is scaled to (2, 2) and then moved to
// (12, 2).
void Matrix::Multiply(const Matrix& m) { *this = FromQt(ToQt(m) * ToQt(*this)); }

void Matrix::Translate(float x, float y) {
    Matrix t;
    t.dx = x;
    t.dy = y;
    Multiply(t);
}

void Matrix::Scale(float sx, float sy) {
    Matrix t;
    t.m11 = sx;
    t.m22 = sy;
    Multiply(t);
}

// Turns clockwise on screen, as y grows downwards: 90 degrees takes (1, 0) to (0, 1).
void Matrix::Rotate(float degrees) {
    const double r = degrees * std::numbers::pi / 180.0;
    Matrix t;
    t.m11 = float(std::cos(r));
    t.m12 = float(std::sin(r));
    t.m21 = float(-std::sin(r));
    t.m22 = float(std::cos(r));
    Multiply(t);
}

bool Matrix::IsInvertible() const { return ToQt(*this).isInvertible(); }

// A matrix that has no inverse is left as it was, and the answer is false.
bool Matrix::Invert() {
    bool ok = false;
    const QTransform inv = ToQt(*this).inverted(&ok);
    if (ok) *this = FromQt(inv);
    return ok;
}

// Must use the same layout as the conversion to QTransform, so that points mapped here land where
// the painter puts them.
PointF Matrix::Map(PointF p) const {
    return {m11 * p.x + m21 * p.y + dx, m12 * p.x + m22 * p.y + dy};
}

void Matrix::MapPoints(std::vector<PointF>& pts) const {
    for (PointF& p : pts) p = Map(p);
}

// ---------------------------------------------------------------- path

void GraphicsPath::StartFigure() { ops_.push_back({Op::Start, {}}); }
void GraphicsPath::CloseFigure() { ops_.push_back({Op::Close, {}}); }
void GraphicsPath::AddLine(PointF a, PointF b) { ops_.push_back({Op::Line, {a, b}}); }
void GraphicsPath::AddLines(const std::vector<PointF>& pts) {
    // An empty operation must not be recorded, because the replay reads the first point without
    // checking.
    if (!pts.empty()) ops_.push_back({Op::Line, pts});
}
void GraphicsPath::AddBezier(PointF p0, PointF c1, PointF c2, PointF p1) {
    ops_.push_back({Op::Bezier, {p0, c1, c2, p1}});
}
void GraphicsPath::AddRectangle(const RectF& r) {
    ops_.push_back({Op::Rectangle, {{r.x, r.y}, {r.width, r.height}}});
}
void GraphicsPath::AddEllipse(const RectF& r) {
    ops_.push_back({Op::Ellipse, {{r.x, r.y}, {r.width, r.height}}});
}
// Angles are in degrees, measured from three o'clock, and a positive sweep runs clockwise.
void GraphicsPath::AddPie(const RectF& r, float startAngle, float sweepAngle) {
    ops_.push_back({Op::Pie, {{r.x, r.y}, {r.width, r.height}, {startAngle, sweepAngle}}});
}
void GraphicsPath::AddPolygon(const std::vector<PointF>& pts) {
    if (pts.size() >= 2) ops_.push_back({Op::Polygon, pts});
}
void GraphicsPath::Reset() { ops_.clear(); }

// Measured on the replayed path, so curves count by their own extent and not by their control
// points. The width of a pen is not included.
RectF GraphicsPath::Bounds() const {
    const QRectF r = ToQPath(*this).boundingRect();
    return {float(r.x()), float(r.y()), float(r.width()), float(r.height())};
}

// ---------------------------------------------------------------- bitmap

struct Bitmap::Impl {
    QImage image;
};

// Hands out a writable image even for a const Bitmap. The reference points into the bitmap's own
// storage, so the bitmap must outlive it.
QImage& BitmapImage(const Bitmap& b) { return b.impl().image; }

Bitmap::Bitmap() : impl_(std::make_unique<Impl>()) {}

Bitmap::Bitmap(int w, int h, Color fill) : impl_(std::make_unique<Impl>()) {
    // A width or height of zero or less leaves the image null, which IsNull reports. A new QImage
    // holds undefined pixels, hence the fill.
    if (w > 0 && h > 0) {
        impl_->image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
        impl_->image.fill(ToQColor(fill));
    }
}

// Copies are cheap: QImage shares its pixels and separates them when one of the copies is written
// to.
Bitmap::Bitmap(const Bitmap& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
Bitmap& Bitmap::operator=(const Bitmap& o) {
    *impl_ = *o.impl_;
    return *this;
}
Bitmap::~Bitmap() = default;

bool Bitmap::IsNull() const { return impl_->image.isNull(); }
int Bitmap::Width() const { return impl_->image.width(); }
int Bitmap::Height() const { return impl_->image.height(); }

Color Bitmap::GetPixel(int x, int y) const {
    // Reading outside the picture gives colour value 0, and writing outside does nothing, so
    // callers need not check the range.
    if (!impl_->image.valid(x, y)) return Color(0u);
    return Color(impl_->image.pixelColor(x, y).rgba());
}

void Bitmap::SetPixel(int x, int y, Color c) {
    if (impl_->image.valid(x, y)) impl_->image.setPixelColor(x, y, ToQColor(c));
}

bool Bitmap::SavePng(const std::string& path) const {
    return !impl_->image.isNull() && impl_->image.save(QString::fromStdString(path), "PNG");
}

bool Bitmap::Load(const std::string& path) {
    QImage img;
    // Loads into a local image first, so a file that cannot be read leaves the present picture in
    // place.
    if (!img.load(QString::fromStdString(path))) return false;
    impl_->image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return true;
}

ImageList::ImageList(int cx, int cy) : cx_(cx), cy_(cy) {}
ImageList::ImageList(const ImageList&) = default;
ImageList& ImageList::operator=(const ImageList&) = default;
ImageList::~ImageList() = default;

int ImageList::Add(const Bitmap& image) {
    images_.push_back(image);
    // The index of the picture just added; the first one gets 0.
    return int(images_.size()) - 1;
}
int ImageList::Count() const { return int(images_.size()); }
const Bitmap& ImageList::Image(int index) const {
    // One shared null bitmap stands in for an index out of range, so a reference can be returned
    // in that case too. DrawImage skips null bitmaps.
    static const Bitmap empty;
    return index >= 0 && index < Count() ? images_[size_t(index)] : empty;
}

// ---------------------------------------------------------------- graphics

struct Graphics::Impl {
    // Set only when this object made the painter itself. Drawing goes through p, which points
    // either here or to a borrowed painter.
    std::unique_ptr<QPainter> owned;
    QPainter* p = nullptr;
    SmoothingMode smoothing = SmoothingMode::None;

    QBrush ToQBrush(const Brush& b) const {
        switch (b.kind) {
        case Brush::Kind::Solid: return QBrush(ToQColor(b.color));
        case Brush::Kind::Hatch: return QBrush(ToQColor(b.color), HatchToQt(b.hatch));
        case Brush::Kind::LinearGradient: {
            QLinearGradient g(ToQt(b.from), ToQt(b.to));
            g.setColorAt(0, ToQColor(b.color));
            g.setColorAt(1, ToQColor(b.color2));
            // Beyond the two end points the colours run back and forth instead of staying at the
            // end colour.
            g.setSpread(QGradient::ReflectSpread);
            return QBrush(g);
        }
        }
        return QBrush();
    }

    // A hatch brush has a back colour the pattern leaves out: fill it first.
    void Fill(const Brush& b, const std::function<void(const QBrush&)>& fill) {
        p->setPen(Qt::NoPen);
        // The shape is then filled twice, with the back colour and with the pattern over it, so
        // the function passed in must be able to run twice. A fully transparent back colour skips
        // the first pass.
        if (b.kind == Brush::Kind::Hatch && b.color2.A() != 0) fill(QBrush(ToQColor(b.color2)));
        QBrush qb = ToQBrush(b);
        // Hatch patterns stay aligned to the device, not to the shape.
        fill(qb);
    }

    void Arrow(const Pen& pen, QPointF tip, QPointF from) {
        // An arrow head of width about four pen widths, pointing from 'from' to 'tip'.
        const double w = std::max(2.0, double(pen.width)) * 2.0;
        const double dx = tip.x() - from.x(), dy = tip.y() - from.y();
        const double len = std::hypot(dx, dy);
        // Two equal points have no direction, and dividing by the length would fail.
        if (len <= 0) return;
        const double ux = dx / len, uy = dy / len;
        const QPointF base(tip.x() - ux * w * 2, tip.y() - uy * w * 2);
        QPolygonF head;
        head << tip << QPointF(base.x() - uy * w, base.y() + ux * w) << QPointF(base.x() + uy * w, base.y() - ux * w);
        p->save();
        p->setPen(Qt::NoPen);
        p->setBrush(ToQColor(pen.color));
        p->drawPolygon(head);
        p->restore();
    }

    void Stroke(const Pen& pen, const std::function<void()>& draw) {
        p->setPen(ToQPen(pen));
        // Qt's shape calls also fill with the current brush, so it is cleared to leave the inside
        // untouched.
        p->setBrush(Qt::NoBrush);
        draw();
    }
};

// The painter stays the caller's and is not ended here. The Graphics lives only until draw
// returns, so draw must not keep a reference to it. Antialiasing is switched off to agree with the
// smoothing mode a new Impl starts with.
void PaintWith(QPainter* painter, const std::function<void(Graphics&)>& draw) {
    auto impl = std::make_unique<Graphics::Impl>();
    impl->p = painter;
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    Graphics g(std::move(impl));
    draw(g);
}

QPainter* NativePainter(Graphics& g) { return g.impl().p; }

Graphics::Graphics(Bitmap& target) : impl_(std::make_unique<Impl>()) {
    // Paints straight into the bitmap's pixels, so the bitmap must outlive this object.
    impl_->owned = std::make_unique<QPainter>(&BitmapImage(target));
    impl_->p = impl_->owned.get();
    impl_->p->setRenderHint(QPainter::Antialiasing, false);
    impl_->p->setRenderHint(QPainter::TextAntialiasing, true);
}

Graphics::Graphics(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Graphics::~Graphics() {
    // Ends only a painter made here; a borrowed one may still be in use by its caller.
    if (impl_->owned) impl_->owned->end();
}

void Graphics::SetSmoothingMode(SmoothingMode mode) {
    impl_->smoothing = mode;
    impl_->p->setRenderHint(QPainter::Antialiasing, mode == SmoothingMode::AntiAlias);
}

SmoothingMode Graphics::GetSmoothingMode() const { return impl_->smoothing; }

void Graphics::Clear(Color c) {
    QPainter& p = *impl_->p;
    p.save();
    // Without transform and clip the rectangle below covers the whole device. Source mode replaces
    // the pixels instead of blending, so clearing with a transparent colour really erases. Save
    // and restore give the caller's settings back.
    p.resetTransform();
    p.setClipping(false);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(0, 0, p.device()->width(), p.device()->height()), ToQColor(c));
    p.restore();
}

void Graphics::DrawLine(const Pen& pen, PointF a, PointF b) { DrawLines(pen, {a, b}); }

void Graphics::DrawLines(const Pen& pen, const std::vector<PointF>& pts) {
    // The arrow code below reads the second and the last but one point, so two are needed. The
    // heads are drawn after the line and lie on top of it.
    if (pts.size() < 2) return;
    impl_->Stroke(pen, [&] { impl_->p->drawPolyline(ToPolygon(pts)); });
    if (pen.endCap == LineCap::ArrowAnchor) impl_->Arrow(pen, ToQt(pts.back()), ToQt(pts[pts.size() - 2]));
    if (pen.startCap == LineCap::ArrowAnchor) impl_->Arrow(pen, ToQt(pts.front()), ToQt(pts[1]));
}

void Graphics::DrawLongLines(const Pen& pen, const std::vector<PointF>& pts) {
    if (pts.size() < 2) return;
    if (pen.width <= 1.0f) {
        // Thin lines have the toolkit's own fast path.
        DrawLines(pen, pts);
        return;
    }
    // A long wide line stroked as one outline costs far more than its pieces.
    QPen qp = ToQPen(pen);
    QPainter& p = *impl_->p;
    p.setBrush(Qt::NoBrush);
    if (pen.dash == DashStyle::Solid) {
        // Separate segments have no joins. The square caps reach half a pen width past each end
        // and cover the notches at the corners.
        qp.setCapStyle(Qt::SquareCap);
        p.setPen(qp);
        std::vector<QLineF> lines;
        lines.reserve(pts.size() - 1);
        for (size_t i = 1; i < pts.size(); ++i) lines.emplace_back(ToQt(pts[i - 1]), ToQt(pts[i]));
        p.drawLines(lines.data(), int(lines.size()));
    } else {
        constexpr size_t kRun = 32;
        const QPolygonF poly = ToPolygon(pts);
        double travelled = 0;  // pixels along the line, to carry the pattern on
        // Neighbouring runs share one point, so the line has no gap: 70 points are drawn as 0 to
        // 31, 31 to 62 and 62 to 69.
        for (size_t first = 0; first + 1 < pts.size(); first += kRun - 1) {
            const size_t n = std::min(kRun, pts.size() - first);
            // Qt counts the dash offset in pen widths: after 90 pixels with a pen of width 3 it is
            // 30. Without it the pattern would start afresh at every run.
            qp.setDashOffset(travelled / pen.width);
            p.setPen(qp);
            p.drawPolyline(poly.constData() + first, int(n));
            for (size_t i = first + 1; i < first + n; ++i)
                travelled += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
        }
    }
    if (pen.endCap == LineCap::ArrowAnchor) impl_->Arrow(pen, ToQt(pts.back()), ToQt(pts[pts.size() - 2]));
    if (pen.startCap == LineCap::ArrowAnchor) impl_->Arrow(pen, ToQt(pts.front()), ToQt(pts[1]));
}

void Graphics::DrawRectangle(const Pen& pen, const RectF& r) {
    impl_->Stroke(pen, [&] { impl_->p->drawRect(ToQt(r)); });
}

void Graphics::FillRectangle(const Brush& b, const RectF& r) {
    impl_->Fill(b, [&](const QBrush& qb) { impl_->p->fillRect(ToQt(r), qb); });
}

void Graphics::FillSolidRect(int left, int top, int right, int bottom, Color c) {
    // Right and bottom are not painted: left 2 and right 5 fill the columns 2, 3 and 4.
    impl_->p->fillRect(QRect(left, top, right - left, bottom - top), ToQColor(c));
}

void Graphics::DrawEllipse(const Pen& pen, const RectF& r) {
    impl_->Stroke(pen, [&] { impl_->p->drawEllipse(ToQt(r)); });
}

void Graphics::FillEllipse(const Brush& b, const RectF& r) {
    impl_->Fill(b, [&](const QBrush& qb) {
        // drawEllipse takes its colour from the painter's brush, unlike fillRect, which is handed
        // one. The outline is already off, as Fill has cleared the pen.
        impl_->p->setBrush(qb);
        impl_->p->drawEllipse(ToQt(r));
    });
}

void Graphics::DrawPolygon(const Pen& pen, const std::vector<PointF>& pts) {
    impl_->Stroke(pen, [&] { impl_->p->drawPolygon(ToPolygon(pts)); });
}

void Graphics::FillPolygon(const Brush& b, const std::vector<PointF>& pts) {
    impl_->Fill(b, [&](const QBrush& qb) {
        impl_->p->setBrush(qb);
        impl_->p->drawPolygon(ToPolygon(pts), Qt::OddEvenFill);
    });
}

void Graphics::DrawPath(const Pen& pen, const GraphicsPath& path) {
    const QPainterPath qp = ToQPath(path);
    impl_->Stroke(pen, [&] { impl_->p->drawPath(qp); });
}

void Graphics::FillPath(const Brush& b, const GraphicsPath& path) {
    // Converted once outside the function, because a hatch brush may run the fill twice.
    const QPainterPath qp = ToQPath(path);
    impl_->Fill(b, [&](const QBrush& qb) { impl_->p->fillPath(qp, qb); });
}

void Graphics::DrawImage(const Bitmap& image, const RectF& dest) {
    if (!image.IsNull()) impl_->p->drawImage(ToQt(dest), BitmapImage(image));
}

void Graphics::DrawImage(const Bitmap& image, float x, float y) {
    if (!image.IsNull()) impl_->p->drawImage(QPointF(x, y), BitmapImage(image));
}

static QFont ToQFont(const Font& f) {
    QFont q(QString::fromStdString(f.family));
    // With pixelSize set, pointSize is taken as pixels and rounded, 10.6 to 11, and kept at 1 or
    // more because Qt refuses a size of 0. Otherwise a size that is not positive becomes 8 points.
    if (f.pixelSize) q.setPixelSize(std::max(1, int(std::lround(f.pointSize))));
    else q.setPointSizeF(f.pointSize > 0 ? f.pointSize : 8.0);
    q.setBold(f.style & kFontBold);
    q.setItalic(f.style & kFontItalic);
    q.setUnderline(f.style & kFontUnderline);
    return q;
}

void Graphics::DrawString(const std::string& text, const Font& font, const Brush& brush,
                          const RectF& layout, const StringFormat& format) {
    QPainter& p = *impl_->p;
    const QFont qf = ToQFont(font);
    p.setFont(qf);
    // Text is drawn with the pen, so the brush is wrapped in one; this lets gradients and hatches
    // colour text too.
    p.setPen(QPen(impl_->ToQBrush(brush), 1));
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    int flags = 0;
    switch (format.align) {
    case StringAlignment::Near: flags |= Qt::AlignLeft; break;
    case StringAlignment::Center: flags |= Qt::AlignHCenter; break;
    case StringAlignment::Far: flags |= Qt::AlignRight; break;
    }
    switch (format.lineAlign) {
    case StringAlignment::Near: flags |= Qt::AlignTop; break;
    case StringAlignment::Center: flags |= Qt::AlignVCenter; break;
    case StringAlignment::Far: flags |= Qt::AlignBottom; break;
    }
    QRectF r = ToQt(layout);
    // One missing side is enough to count as no box, which also turns off wrapping and the
    // ellipsis below.
    const bool unbounded = layout.width <= 0 || layout.height <= 0;
    if (unbounded) {
        // Without a box the text is placed relative to the point by the alignment.
        const QSizeF size = QFontMetricsF(qf).size(0, s);
        double x = layout.x, y = layout.y;
        if (layout.width <= 0) {
            // With x = 100 and a text 40 wide, Center starts it at 80 and Far at 60. A side that
            // has a size keeps its place, and the alignment flags work inside it.
            if (format.align == StringAlignment::Center) x -= size.width() / 2;
            if (format.align == StringAlignment::Far) x -= size.width();
        }
        if (layout.height <= 0) {
            if (format.lineAlign == StringAlignment::Center) y -= size.height() / 2;
            if (format.lineAlign == StringAlignment::Far) y -= size.height();
        }
        r = QRectF(x, y, layout.width > 0 ? layout.width : size.width(),
                   layout.height > 0 ? layout.height : size.height());
    }
    if (!format.noWrap && !unbounded) flags |= Qt::TextWordWrap;
    if (format.ellipsis && !unbounded) {
        // Shortened to a single box width, so a long text ends in an ellipsis instead of running
        // on over more lines.
        const QString el = QFontMetricsF(qf).elidedText(s, Qt::ElideRight, r.width());
        p.drawText(r, flags, el);
    } else {
        p.drawText(r, flags, s);
    }
}

// Uses the same font conversion and measuring call as DrawString does without a box, so the two
// agree on the size. Line breaks in the text count, but nothing is wrapped.
RectF Graphics::MeasureString(const std::string& text, const Font& font) const {
    const QFontMetricsF fm(ToQFont(font));
    const QSizeF s = fm.size(0, QString::fromUtf8(text.data(), qsizetype(text.size())));
    return {0, 0, float(s.width()), float(s.height())};
}

void Graphics::SetTransform(const Matrix& m) { impl_->p->setTransform(ToQt(m)); }
Matrix Graphics::GetTransform() const { return FromQt(impl_->p->transform()); }
void Graphics::ResetTransform() { impl_->p->resetTransform(); }
// Like Matrix::Translate, this and the two below act before what is already set: later calls work
// in the coordinates made by earlier ones.
void Graphics::TranslateTransform(float dx, float dy) { impl_->p->translate(dx, dy); }
void Graphics::ScaleTransform(float sx, float sy) { impl_->p->scale(sx, sy); }
void Graphics::RotateTransform(float degrees) { impl_->p->rotate(degrees); }

void Graphics::SetClip(const RectF& r) { impl_->p->setClipRect(ToQt(r), Qt::ReplaceClip); }
void Graphics::IntersectClip(const RectF& r) {
    // With no clip in force there is nothing to intersect with, so the rectangle becomes the clip.
    impl_->p->setClipRect(ToQt(r), impl_->p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}
void Graphics::ExcludeClip(const GraphicsPath& path) {
    QPainter& p = *impl_->p;
    QPainterPath area;
    if (p.hasClipping()) {
        area = p.clipPath();
    } else {
        // Without a clip the whole device is the area to cut from. On a device of 100 by 50 with
        // the origin moved right by 10, it becomes x from -10 to 90 in current coordinates.
        area.addRect(QRectF(0, 0, p.device()->width(), p.device()->height()));
        // The device rectangle is in device coordinates; clip paths are in the current ones.
        area = p.transform().inverted().map(area);
    }
    p.setClipPath(area.subtracted(ToQPath(path)), Qt::ReplaceClip);
}
void Graphics::ResetClip() { impl_->p->setClipping(false); }
// No clip at all means everything is visible, so that answers false.
bool Graphics::IsClipEmpty() const {
    return impl_->p->hasClipping() && impl_->p->clipBoundingRect().isEmpty();
}

// Uses the painter's own stack of states, so pairs may be nested and each Save needs its Restore.
void Graphics::Save() { impl_->p->save(); }
void Graphics::Restore() { impl_->p->restore(); }

}  // namespace platform::ui
