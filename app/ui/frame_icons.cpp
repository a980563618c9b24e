/*
 * Paints small toolbar pictures from vector shapes, so one description serves different sizes.
 * DrawFrameImage makes a transparent bitmap and hands Draw a FrameGlyph, which turns coordinates
 * in a 0..1 square into pixels and supplies the pens and brushes. Draw picks the shapes by image
 * number; a number without a case of its own counts as a language and becomes a globe. Shapes are
 * painted in the order written, so later ones cover earlier ones. MakeFrameImages repeats this
 * from number 0 to the last language and collects the results.
 */
#include "app/ui/frame_icons.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "app/ui/frame_commands.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// The glyphs take their colours from these four constants alone, so a change here recolours the
// whole set.
constexpr ui::Color kInk = ui::Color::Rgb(0x34, 0x45, 0x5A);
constexpr ui::Color kAccent = ui::Color::Rgb(0x1E, 0x7F, 0xD0);
constexpr ui::Color kPaper = ui::Color::Rgb(0xFF, 0xFF, 0xFF);
constexpr ui::Color kWarm = ui::Color::Rgb(0xE0, 0x7A, 0x1F);

// Draws on a 0..1 grid scaled to the bitmap.
struct FrameGlyph {
    // Borrowed, not owned: a glyph must not outlive the Graphics it draws on.
    ui::Graphics& g;
    float s;
    // Stroke width is a fraction of the bitmap's side but at least one pixel. At size 16 the
    // default gives 16 * 0.085 = 1.36, while 0.05 would give 0.8 and is raised to 1.
    ui::Pen Line(ui::Color c, float w = 0.085f) const { return ui::Pen(c, std::max(1.0f, s * w)); }
    ui::PointF P(float x, float y) const { return {x * s, y * s}; }
    ui::RectF R(float x, float y, float w, float h) const { return {x * s, y * s, w * s, h * s}; }
    // The points come by value because they are scaled in place; the caller's list keeps its grid
    // coordinates.
    void Poly(ui::Color c, std::vector<ui::PointF> pts, bool fill) const {
        for (auto& p : pts) p = P(p.x, p.y);
        if (fill) g.FillPolygon(ui::Brush::Solid(c), pts);
        else g.DrawPolygon(Line(c), pts);
    }
    void Lines(ui::Color c, std::vector<ui::PointF> pts, float w = 0.085f) const {
        for (auto& p : pts) p = P(p.x, p.y);
        g.DrawLines(Line(c, w), pts);
    }
    void Box(ui::Color c, float x, float y, float w, float h, bool fill) const {
        if (fill) g.FillRectangle(ui::Brush::Solid(c), R(x, y, w, h));
        else g.DrawRectangle(Line(c), R(x, y, w, h));
    }
    // Takes a centre and a radius and turns them into the bounding square the ellipse calls need.
    // Centre 0.5 and radius 0.42 at size 16 give a left edge of 1.28 and a width of 13.44 pixels.
    void Disc(ui::Color c, float x, float y, float r, bool fill) const {
        if (fill) g.FillEllipse(ui::Brush::Solid(c), R(x - r, y - r, 2 * r, 2 * r));
        else g.DrawEllipse(Line(c), R(x - r, y - r, 2 * r, 2 * r));
    }
    // Here h is the letter height on the grid, and pixelSize makes pointSize count in pixels: 0.36
    // at size 16 gives 5.76. Below 5 pixels the floor takes over. The layout rectangle is 1.3
    // times as high as the letters to leave them room, so the text is centred in that taller box
    // and not in h.
    void Text(const std::string& text, ui::Color c, float x, float y, float w, float h) const {
        ui::Font font;
        font.pixelSize = true;
        font.pointSize = std::max(5.0f, h * s);
        font.style = ui::kFontBold;
        ui::StringFormat centred;
        centred.align = ui::StringAlignment::Center;
        centred.lineAlign = ui::StringAlignment::Center;
        g.DrawString(text, font, ui::Brush::Solid(c), R(x, y, w, h * 1.3f), centred);
    }
};

// A sheet of paper with a folded corner.
void Sheet(const FrameGlyph& d, float x, float y, float w, float h) {
    // The fill goes first so that the outline, over the same five points, stays whole on top. The
    // corner is cut from 70 % of the width down to 25 % of the height.
    d.Poly(kPaper, {{x, y}, {x + w * 0.7f, y}, {x + w, y + h * 0.25f}, {x + w, y + h}, {x, y + h}},
           true);
    d.Poly(kInk, {{x, y}, {x + w * 0.7f, y}, {x + w, y + h * 0.25f}, {x + w, y + h}, {x, y + h}},
           false);
}

// The inner ellipse and the line are the meridian and the equator. Both end at 0.08 and 0.92, the
// rim of a disc of radius 0.42 around 0.5, so changing the radius means changing them too.
void Globe(const FrameGlyph& d) {
    d.Disc(kPaper, 0.5f, 0.5f, 0.42f, true);
    d.Disc(kAccent, 0.5f, 0.5f, 0.42f, false);
    d.g.DrawEllipse(d.Line(kAccent, 0.05f), d.R(0.32f, 0.08f, 0.36f, 0.84f));
    d.g.DrawLine(d.Line(kAccent, 0.05f), d.P(0.08f, 0.5f), d.P(0.92f, 0.5f));
}

void Draw(const FrameGlyph& d, int image) {
    switch (image) {
        case kImgConnect:  // a plug and its socket
            d.Box(kInk, 0.10f, 0.38f, 0.30f, 0.26f, true);
            d.Lines(kInk, {{0.40f, 0.44f}, {0.52f, 0.44f}});
            d.Lines(kInk, {{0.40f, 0.58f}, {0.52f, 0.58f}});
            d.Box(kAccent, 0.60f, 0.34f, 0.16f, 0.34f, true);
            d.Lines(kAccent, {{0.76f, 0.51f}, {0.94f, 0.51f}});
            break;
        case kImgOpen:  // an open folder
            d.Poly(kInk,
                   {{0.06f, 0.22f},
                    {0.36f, 0.22f},
                    {0.44f, 0.32f},
                    {0.86f, 0.32f},
                    {0.86f, 0.80f},
                    {0.06f, 0.80f}},
                   false);
            // The front flap is painted after the folder's back and hides the part of its outline
            // that it overlaps.
            d.Poly(kAccent, {{0.20f, 0.46f}, {0.96f, 0.46f}, {0.84f, 0.80f}, {0.06f, 0.80f}}, true);
            break;
        case kImgArchive:  // a box with a lid
            d.Box(kInk, 0.10f, 0.18f, 0.80f, 0.20f, true);
            d.Box(kInk, 0.16f, 0.38f, 0.68f, 0.46f, false);
            d.Lines(kAccent, {{0.38f, 0.52f}, {0.62f, 0.52f}}, 0.10f);
            break;
        case kImgFileManager:  // two cabinets of files
            Sheet(d, 0.10f, 0.10f, 0.48f, 0.60f);
            // The second sheet's white fill covers the corner of the first, which makes it look
            // nearer.
            Sheet(d, 0.40f, 0.28f, 0.48f, 0.62f);
            d.Lines(kAccent, {{0.50f, 0.52f}, {0.78f, 0.52f}});
            d.Lines(kAccent, {{0.50f, 0.70f}, {0.78f, 0.70f}});
            break;
        case kImgTools:  // a panel docked at the right
            d.Box(kInk, 0.08f, 0.14f, 0.84f, 0.72f, false);
            // The filled panel shares the frame's right edge: 0.60 + 0.32 and 0.08 + 0.84 both
            // make 0.92.
            d.Box(kAccent, 0.60f, 0.14f, 0.32f, 0.72f, true);
            break;
        case kImgSummary:  // a panel docked at the bottom with a table in it
            d.Box(kInk, 0.08f, 0.14f, 0.84f, 0.72f, false);
            d.Box(kAccent, 0.08f, 0.56f, 0.84f, 0.30f, true);
            d.Lines(kPaper, {{0.50f, 0.60f}, {0.50f, 0.82f}}, 0.05f);
            break;
        case kImgGisFile:  // a map fold with a pin
            d.Poly(kInk,
                   {{0.06f, 0.24f},
                    {0.36f, 0.14f},
                    {0.64f, 0.24f},
                    {0.94f, 0.14f},
                    {0.94f, 0.80f},
                    {0.64f, 0.90f},
                    {0.36f, 0.80f},
                    {0.06f, 0.90f}},
                   false);
            d.Disc(kWarm, 0.50f, 0.44f, 0.13f, true);
            d.Disc(kPaper, 0.50f, 0.44f, 0.05f, true);
            break;
        case kImgCtdFile:  // a cast profile over depth
            d.Lines(kInk, {{0.14f, 0.10f}, {0.14f, 0.90f}, {0.90f, 0.90f}});
            d.Lines(kAccent, {{0.30f, 0.16f}, {0.36f, 0.36f}, {0.58f, 0.52f}, {0.66f, 0.80f}});
            break;
        case kImgMethodFile:  // a loop path
            Sheet(d, 0.14f, 0.06f, 0.66f, 0.86f);
            // The ring is centred on the sheet (0.14 + 0.66 / 2 = 0.47), and its top, 0.54 - 0.20
            // = 0.34, is where the warm dot sits.
            d.Disc(kAccent, 0.47f, 0.54f, 0.20f, false);
            d.Disc(kWarm, 0.47f, 0.34f, 0.07f, true);
            break;
        // The braces give kPi a scope of its own; without them the later case labels would jump
        // past its initialisation, which does not compile.
        case kImgSettings: {  // a gear
            constexpr float kPi = 3.14159265f;
            // Eight teeth, 45 degrees apart, each a thick stroke from radius 0.26 to 0.42.
            for (int i = 0; i < 8; ++i) {
                const float a = float(i) * kPi / 4.0f;
                d.Lines(kInk,
                        {{0.5f + 0.26f * std::cos(a), 0.5f + 0.26f * std::sin(a)},
                         {0.5f + 0.42f * std::cos(a), 0.5f + 0.42f * std::sin(a)}},
                        0.14f);
            }
            // The hub's radius of 0.28 reaches just past the teeth's inner ends at 0.26 and hides
            // them, so it must come after the loop. The hole is white paint, not transparency.
            d.Disc(kInk, 0.5f, 0.5f, 0.28f, true);
            d.Disc(kPaper, 0.5f, 0.5f, 0.11f, true);
            break;
        }
        case kImgDocumentation:  // a book
            d.Poly(kInk, {{0.10f, 0.18f}, {0.48f, 0.24f}, {0.48f, 0.88f}, {0.10f, 0.82f}}, false);
            d.Poly(kAccent, {{0.52f, 0.24f}, {0.90f, 0.18f}, {0.90f, 0.82f}, {0.52f, 0.88f}}, true);
            break;
        case kImgCloseWindow:  // a window with a cross
            d.Box(kInk, 0.10f, 0.14f, 0.80f, 0.72f, false);
            d.Box(kInk, 0.10f, 0.14f, 0.80f, 0.14f, true);
            d.Lines(kWarm, {{0.34f, 0.42f}, {0.66f, 0.74f}}, 0.11f);
            d.Lines(kWarm, {{0.66f, 0.42f}, {0.34f, 0.74f}}, 0.11f);
            break;
        case kImgReport:  // a page with bars
            Sheet(d, 0.16f, 0.06f, 0.66f, 0.86f);
            // Each bar's top and height add up to 0.80, the common base line.
            d.Box(kAccent, 0.28f, 0.56f, 0.10f, 0.24f, true);
            d.Box(kAccent, 0.44f, 0.40f, 0.10f, 0.40f, true);
            d.Box(kWarm, 0.60f, 0.48f, 0.10f, 0.32f, true);
            break;
        case kImgTextExport:  // lines of text and an arrow leaving the sheet
            Sheet(d, 0.08f, 0.06f, 0.60f, 0.86f);
            d.Lines(kInk, {{0.18f, 0.36f}, {0.52f, 0.36f}}, 0.06f);
            d.Lines(kInk, {{0.18f, 0.52f}, {0.46f, 0.52f}}, 0.06f);
            d.Lines(kInk, {{0.18f, 0.68f}, {0.52f, 0.68f}}, 0.06f);
            d.Lines(kAccent, {{0.50f, 0.80f}, {0.94f, 0.80f}}, 0.10f);
            d.Lines(kAccent, {{0.80f, 0.68f}, {0.94f, 0.80f}, {0.80f, 0.92f}}, 0.10f);
            break;
        default: {
            // Language numbers start at 0, so image 14 is language 2. A new FrameImage value needs
            // its own case above, or it would be drawn here as a globe.
            const int language = image - kImgLanguageFirst;
            Globe(d);
            if (!LanguageHasFlag(language)) break;
            // The region where the culture names one ("en-GB": GB), else the language.
            std::string code = LanguageCulture(language);
            const size_t dash = code.find('-');
            // At most two letters are kept: "en-GB" gives "GB", a plain "de" gives "de". A dash as
            // the last character gives an empty text and no exception, since substr accepts a
            // start equal to the length.
            code = dash == std::string::npos ? code.substr(0, 2) : code.substr(dash + 1, 2);
            // The cast is needed because toupper is undefined for negative values, which a signed
            // char can hold.
            for (char& c : code) c = char(std::toupper(static_cast<unsigned char>(c)));
            // The letters on a band across the globe, readable at 16 pixels.
            d.Box(kAccent, 0.02f, 0.30f, 0.96f, 0.42f, true);
            // The letters' box runs from 0.29 to 0.29 + 0.36 * 1.3 = 0.758, so their middle, about
            // 0.52, lies close to the band's middle at 0.51.
            d.Text(code, kPaper, 0.0f, 0.29f, 1.0f, 0.36f);
            break;
        }
    }
}

}  // namespace

// The header writes the number of languages as a plain 17. If kFrameLanguages changes without it,
// the build stops here; otherwise the report picture's number would collide with a language or
// leave a gap.
static_assert(kImgReport == kImgLanguageFirst + kFrameLanguages);

ui::Bitmap DrawFrameImage(int image, int size) {
    ui::Bitmap bitmap(size, size);
    ui::Graphics g(bitmap);
    // Alpha 0 everywhere: what no shape covers lets the toolbar show through.
    g.Clear(ui::Color(0x00000000u));
    g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
    // The explicit float is required, as braces do not accept a narrowing from int.
    Draw(FrameGlyph{g, float(size)}, image);
    return bitmap;
}

ui::ImageList MakeFrameImages(int size) {
    ui::ImageList images(size, size);
    // Pictures are added in ascending order so that a position in the list equals its FrameImage
    // value. With 12 fixed pictures and 17 languages the list holds 0 to 28; kImgReport (29) and
    // kImgTextExport (30) are not in it and have to be drawn singly with DrawFrameImage.
    for (int i = 0; i < kImgLanguageFirst + kFrameLanguages; ++i)
        images.Add(DrawFrameImage(i, size));
    return images;
}

}  // namespace tessaro
