/*
 * Keeps a horizontal strip of small state pictures in step with the session's current sample. A
 * session event leads to Render, which asks the model for the picture ids, draws them into an
 * off-screen bitmap and requests a repaint; OnPaint only copies that bitmap. The pictures are
 * drawn in code from a table of looks, once for each id, and shared through a static cache. The
 * strip listens to both the catalogue and the session, and must leave both before it goes.
 */
#include "app/ui/status_window2.h"

#include <algorithm>
#include <map>
#include <memory>

namespace tessaro {

namespace ui = platform::ui;

namespace {

// What a picture shows: its symbol, main colour, second colour and frame (the animated
// states move a highlight; the battery shows its number of bars).
enum class StatusGlyph { Wireless, BottomTrack, Gga, Vtg, Depth, System, Battery, Collection };
// A second colour with alpha 0 means there is none. A frame of -1 means no moving part; for the
// battery the frame is the number of bars.
struct IconLook {
    StatusGlyph glyph;
    ui::Color main;
    ui::Color second;
    int frame;
};

const ui::Color kGrey = ui::Color::Rgb(150, 150, 150);
const ui::Color kDarkBlue = ui::Color::Rgb(20, 40, 130);
const ui::Color kBlue = ui::Color::Rgb(40, 110, 220);
const ui::Color kRed = ui::Color::Rgb(215, 35, 35);
const ui::Color kYellow = ui::Color::Rgb(230, 185, 0);
const ui::Color kGreen = ui::Color::Rgb(20, 160, 70);
const ui::Color kBlack = ui::Color::Rgb(30, 30, 30);
const ui::Color kNone = ui::Color(0x00000000u);

// Returns false for an id without a look and leaves the output untouched, so the caller must test
// the result before drawing.
bool LookOf(uint16_t id, IconLook& look) {
    // Ids of one animation do not follow frame order: the bottom-track frames 0 to 3 are 317, 313,
    // 338 and 339. The frame therefore has to come from this table and cannot be worked out from
    // the id.
    static const std::map<uint16_t, IconLook> kLooks = {
        {306, {StatusGlyph::Wireless, kGrey, kNone, 0}},
        {322, {StatusGlyph::Wireless, kDarkBlue, kNone, 0}},
        {307, {StatusGlyph::Wireless, kBlue, kNone, 0}},
        {321, {StatusGlyph::Wireless, kGrey, kRed, 0}},
        {318, {StatusGlyph::BottomTrack, kGrey, kNone, -1}},
        {319, {StatusGlyph::BottomTrack, kRed, kNone, -1}},
        {317, {StatusGlyph::BottomTrack, kBlue, kNone, 0}},
        {313, {StatusGlyph::BottomTrack, kBlue, kNone, 1}},
        {338, {StatusGlyph::BottomTrack, kBlue, kNone, 2}},
        {339, {StatusGlyph::BottomTrack, kBlue, kNone, 3}},
        {350, {StatusGlyph::BottomTrack, kYellow, kNone, -1}},
        {327, {StatusGlyph::Gga, kGrey, kBlack, 0}},
        {328, {StatusGlyph::Gga, kRed, kNone, 0}},
        {329, {StatusGlyph::Gga, kYellow, kNone, 0}},
        {330, {StatusGlyph::Gga, kBlue, kGreen, 0}},
        {331, {StatusGlyph::Gga, kBlue, kNone, 0}},
        {352, {StatusGlyph::Vtg, kGrey, kNone, 0}},
        {353, {StatusGlyph::Vtg, kRed, kNone, 0}},
        {355, {StatusGlyph::Vtg, kYellow, kNone, 0}},
        {354, {StatusGlyph::Vtg, kGreen, kNone, 0}},
        {351, {StatusGlyph::Vtg, kBlue, kNone, 0}},
        {326, {StatusGlyph::Depth, kGrey, kNone, -1}},
        {325, {StatusGlyph::Depth, kRed, kNone, -1}},
        {333, {StatusGlyph::Depth, kBlue, kNone, 0}},
        {336, {StatusGlyph::Depth, kBlue, kNone, 1}},
        {335, {StatusGlyph::Depth, kBlue, kNone, 2}},
        {334, {StatusGlyph::Depth, kBlue, kNone, 3}},
        {337, {StatusGlyph::Depth, kBlue, kNone, 4}},
        {387, {StatusGlyph::Depth, kBlue, kNone, -1}},
        {357, {StatusGlyph::System, kBlack, kYellow, 0}},
        {392, {StatusGlyph::System, kRed, kNone, 0}},
        {382, {StatusGlyph::Battery, kGrey, kNone, -1}},
        {373, {StatusGlyph::Battery, kGrey, kNone, 0}},
        {374, {StatusGlyph::Battery, kRed, kNone, 1}},
        {375, {StatusGlyph::Battery, kYellow, kNone, 2}},
        {376, {StatusGlyph::Battery, kYellow, kNone, 3}},
        {377, {StatusGlyph::Battery, kBlue, kNone, 4}},
        {378, {StatusGlyph::Battery, kBlue, kNone, 5}},
        {366, {StatusGlyph::Collection, kBlue, kNone, 0}},
        {367, {StatusGlyph::Collection, kBlue, kNone, 1}},
        {368, {StatusGlyph::Collection, kBlue, kNone, 2}},
        {369, {StatusGlyph::Collection, kBlue, kNone, 3}},
        {370, {StatusGlyph::Collection, kBlue, kNone, 4}},
        {371, {StatusGlyph::Collection, kBlue, kNone, 5}},
        {379, {StatusGlyph::Collection, kRed, kNone, -1}},
    };
    const auto it = kLooks.find(id);
    if (it == kLooks.end()) return false;
    look = it->second;
    return true;
}

ui::Color Lighter(ui::Color c) {
    // Moves a channel three quarters of the way to white in whole numbers: 150 gives 150 + 105 * 3
    // / 4 = 228. The result cannot pass 255, so the cast loses nothing.
    const auto mix = [](uint8_t v) { return uint8_t(v + (255 - v) * 3 / 4); };
    return ui::Color::Rgb(mix(c.R()), mix(c.G()), mix(c.B()));
}

// Centres the text across the full 32-pixel picture width, within the band given by top and
// height.
void StatusLabel(ui::Graphics& g, const char* text, ui::Color colour, float top, float height) {
    ui::Font font;
    font.pointSize = 9.0f;
    font.pixelSize = true;
    font.style = ui::kFontBold;
    ui::StringFormat centred;
    centred.align = ui::StringAlignment::Center;
    centred.lineAlign = ui::StringAlignment::Center;
    centred.noWrap = true;
    g.DrawString(text, font, ui::Brush::Solid(colour), {0, top, 32, height}, centred);
}

// Every picture: a light rounded tile framed in the main colour, its symbol on it.
ui::Bitmap DrawPicture(const IconLook& k) {
    // The white ground matches the one Render clears the strip to, so the corners outside the
    // circle do not show.
    ui::Bitmap bitmap(32, 32, ui::Color::Rgb(255, 255, 255));
    ui::Graphics g(bitmap);
    g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
    const ui::Brush main = ui::Brush::Solid(k.main);
    const ui::Pen pen(k.main, 2.0f);
    g.FillEllipse(ui::Brush::Solid(Lighter(k.main)), {1, 1, 30, 30});
    g.DrawEllipse(ui::Pen(k.main, 1.5f), {1, 1, 30, 30});
    switch (k.glyph) {
        case StatusGlyph::Wireless:
            g.FillEllipse(main, {14, 20, 4, 4});
            g.DrawEllipse(pen, {10, 16, 12, 12});
            g.DrawEllipse(pen, {6, 12, 20, 20});
            // Covers the lower part of both rings with the tile colour, which leaves arcs above
            // the dot.
            g.FillRectangle(ui::Brush::Solid(Lighter(k.main)), {4, 23, 24, 7});
            // The dot is drawn again because the cover, starting at y 23, has cut into its lower
            // edge.
            g.FillEllipse(main, {14, 20, 4, 4});
            if (k.second.A()) {
                const ui::Pen cross(k.second, 2.5f);
                g.DrawLine(cross, {9, 7}, {23, 21});
                g.DrawLine(cross, {23, 7}, {9, 21});
            }
            break;
        case StatusGlyph::BottomTrack:
        case StatusGlyph::Depth: {
            // The beams down to the bed; a moving dot on the animated states.
            const bool bt = k.glyph == StatusGlyph::BottomTrack;
            g.FillRectangle(main, {12, 5, 8, 5});
            if (bt) {
                g.DrawLine(pen, {14, 10}, {8, 23});
                g.DrawLine(pen, {18, 10}, {24, 23});
            } else {
                g.DrawLine(pen, {16, 10}, {16, 23});
            }
            g.DrawLine(ui::Pen(k.main, 2.5f), {5, 25}, {27, 25});
            if (k.frame >= 0) {
                // The dot's top starts at 11 and drops 2.5 pixels a frame, so frame 4 puts it at
                // 21. A negative frame draws no dot.
                const float y = 11.0f + 2.5f * float(k.frame);
                g.FillEllipse(ui::Brush::Solid(ui::Color::Rgb(255, 255, 255)), {13, y, 6, 6});
                g.DrawEllipse(ui::Pen(k.main, 1.0f), {13, y, 6, 6});
            }
            break;
        }
        case StatusGlyph::Gga:
        case StatusGlyph::Vtg:
            StatusLabel(g, k.glyph == StatusGlyph::Gga ? "GGA" : "VTG", k.main, 4, 14);
            // The dot takes the second colour where there is one: id 330 has a blue label over a
            // green dot, id 331 is blue throughout.
            g.FillEllipse(ui::Brush::Solid(k.second.A() ? k.second : k.main), {12, 18, 8, 8});
            break;
        case StatusGlyph::System:
            // The disc goes down before the exclamation mark, which would otherwise be hidden
            // under it.
            if (k.second.A()) g.FillEllipse(ui::Brush::Solid(k.second), {5, 5, 22, 22});
            StatusLabel(g, "!", k.main, 4, 24);
            break;
        case StatusGlyph::Battery: {
            g.DrawRectangle(ui::Pen(k.main, 1.5f), {6, 10, 18, 12});
            g.FillRectangle(main, {24, 13, 3, 6});
            // Bars are 2 wide at a step of 3 from x 8, so five of them end at x 22, inside the
            // case that ends at 24. Frames 0 and -1 both draw an empty case.
            for (int bar = 0; bar < k.frame; ++bar)
                g.FillRectangle(main, {8.0f + 3.0f * float(bar), 12, 2, 8});
            break;
        }
        case StatusGlyph::Collection: {
            // A recording dot with a sweep that moves round on the animated state.
            g.FillEllipse(main, {11, 11, 10, 10});
            if (k.frame >= 0) {
                // Sixty degrees a frame, so frames 0 to 5 make one full turn, starting with the
                // small dot at the top.
                const float angle = float(k.frame) * 60.0f;
                // The origin moves to the middle of the picture before the rotation, so that the
                // small dot circles the large one and not the picture's corner.
                g.TranslateTransform(16, 16);
                g.RotateTransform(angle);
                g.FillEllipse(main, {-2, -12, 4, 4});
                g.ResetTransform();
            }
            break;
        }
    }
    return bitmap;
}

}  // namespace

// Returned references stay valid, since map nodes do not move and no entry is erased. An id
// without a look gives the shared null bitmap and is not cached, so callers test IsNull. The cache
// has no lock and relies on use from one thread.
const ui::Bitmap& StatusIconPicture(uint16_t id) {
    static std::map<uint16_t, ui::Bitmap> pictures;
    static const ui::Bitmap none;
    const auto it = pictures.find(id);
    if (it != pictures.end()) return it->second;
    IconLook look;
    if (!LookOf(id, look)) return none;
    return pictures.emplace(id, DrawPicture(look)).first->second;
}

StatusWindow2::StatusWindow2(ParameterCatalog& catalog) : catalog_(catalog) {
    catalog_.AddListener(this);
}

StatusWindow2::~StatusWindow2() {
    // Destroy runs first, while the members still exist. Once OnDestroy has run session_ is null,
    // so the next line only matters for a strip that still holds its session, such as one whose
    // window was never created.
    Destroy();
    if (session_) session_->RemoveEventHandler(this);
    catalog_.RemoveListener(this);
}

void StatusWindow2::SetSession(Session* session) {
    // Leaving the old session first means that setting the same one twice does not register the
    // strip twice. Null just detaches it.
    if (session_) session_->RemoveEventHandler(this);
    session_ = session;
    if (session_) session_->AddEventHandler(this);
}

bool StatusWindow2::OnCreate() {
    model_.BuildCells();
    return true;
}

void StatusWindow2::OnDestroy() {
    if (session_) session_->RemoveEventHandler(this);
    // The session is forgotten along with the window, so a strip that is created again needs
    // SetSession again before it can show a sample.
    session_ = nullptr;
}

// Only notes the size. The bitmap keeps its old size until the next Render, and OnPaint draws it
// as it is until then.
void StatusWindow2::OnSize(int width, int height) {
    width_ = width;
    height_ = height;
}

int32_t StatusWindow2::OnSessionEvent(int32_t event, int32_t a, int32_t b) {
    // The test on a belongs to the new-data event alone: new data with a equal to 1 is skipped,
    // while the other three events draw whatever a holds. The value b is handed on because Render
    // compares it with the silent frame.
    if (event == kSessionCursorMoved || event == kSessionDataChanged ||
        event == kSessionLinkIndicator || (event == kSessionNewData && a != 1))
        Render(b);
    return 0;
}

void StatusWindow2::Render(int32_t b) {
    const SampleRecord* sample = nullptr;
    if (session_) {
        const SampleList& list = session_->Transect().ActiveSamples();
        sample = list.At(list.cursor);
    }
    // The ids are worked out before the window test, so shown_ is current even while there is no
    // window. Without a session the model gets a null sample.
    shown_ = model_.Render(catalog_, sample, b == StatusStripModel::kSilentFrame);
    if (!IsWindow()) return;
    // At least one pixel each way, so a strip that has no size yet does not ask for an empty
    // bitmap.
    const int width = std::max(width_, 1), height = std::max(height_, 1);
    if (bitmap_.Width() != width || bitmap_.Height() != height) bitmap_ = ui::Bitmap(width, height);
    {
        // The inner block ends the drawing on the bitmap before the repaint is requested.
        ui::Graphics g(bitmap_);
        g.Clear(ui::Color::Rgb(255, 255, 255));
        int x = 0;
        const int y = height / 2 - StatusStripModel::kCellSize / 2;
        for (const uint16_t id : shown_) {
            const ui::Bitmap& picture = StatusIconPicture(id);
            // Id 0 and ids without a picture leave a blank cell; x still moves on, so the cells
            // after it keep their places.
            if (id && !picture.IsNull()) g.DrawImage(picture, float(x), float(y));
            x += StatusStripModel::kCellSize;
        }
    }
    Invalidate();
    Update();
}

void StatusWindow2::OnPaint(ui::Graphics& g) {
    // Until the first Render with a window there is no bitmap, and the strip is plain white.
    if (bitmap_.IsNull()) {
        g.Clear(ui::Color::Rgb(255, 255, 255));
        return;
    }
    g.DrawImage(bitmap_, 0, 0);
}

}  // namespace tessaro
