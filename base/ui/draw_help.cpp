/*
 * Draws the small pictures of the user interface in code and shows them. Image turns a resource id
 * into a fresh bitmap, DrawImage knocks out one colour and scales the rest, and PictureBox keeps
 * only the current id and asks for its bitmap at each paint. Timer ticks move that id on, while
 * clicks go to the parent as a posted command or a minimise. Apart from that, the code holds the
 * off-screen paint pair, the edit box mirror and two loops over a window's controls.
 */
#include "base/ui/draw_help.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "platform/ui/menu.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// Animated boxes take their timer ids from one counter, so two boxes on one parent
// never share a timer.
std::atomic<int> g_nextTimerId{0x7A00};

// One frame of the searching animation: a ring of eight dots with a bright head that
// moves one step (two dots) per frame.
ui::Bitmap SearchFrame(int frame) {
    ui::Bitmap bmp(35, 35, ui::Color(0x00000000u));
    ui::Graphics g(bmp);
    g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
    for (int i = 0; i < 8; ++i) {
        // The + 8 keeps the left side of % from going negative: frame 3, dot 0 gives (0 - 6 + 8) %
        // 8 = 2. In frame 1 the head is dot 2, and dots 1 and 0 get ages 7 and 6, the fading
        // trail.
        const int age = (i - frame * 2 + 8) % 8;  // 0: the head of the sweep
        const uint8_t shade = uint8_t(age == 0 ? 0x1E : age == 7 ? 0x5A : age == 6 ? 0x96 : 0xC8);
        const ui::Color c = ui::Color::Rgb(shade, uint8_t(shade / 2 + 0x50), 0xD8);
        const double a = i * std::numbers::pi / 4;
        const float x = float(17.5 + 12 * std::cos(a)), y = float(17.5 + 12 * std::sin(a));
        const float r = age == 0 ? 4.0f : 3.0f;
        g.FillEllipse(ui::Brush::Solid(c), {x - r, y - r, 2 * r, 2 * r});
    }
    return bmp;
}

// The tablet frame's boxes on white (its transparent colour): 1322 the menu (three
// bars), 1323 minimise (left quarter) and close.
ui::Bitmap TabletBox(uint32_t id) {
    const bool menu = id == 1322;
    ui::Bitmap bmp(menu ? 40 : 96, 32, ui::Color(0xFFFFFFFFu));
    ui::Graphics g(bmp);
    g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
    const ui::Color face = ui::Color::Rgb(0x1F, 0x4E, 0x79), ink = ui::Color::Rgb(0xF5, 0xF7, 0xFA);
    // The two-pixel border left around the face stays white, so it vanishes when the image is
    // drawn with white as the transparent colour.
    g.FillRectangle(ui::Brush::Solid(face), {2, 2, float(bmp.Width() - 4), 28});
    const ui::Pen pen(ink, 3.0f);
    if (menu) {
        for (float y : {9.5f, 16.0f, 22.5f}) g.DrawLine(pen, {10, y}, {30, y});
        return bmp;
    }
    // 25.5 of 96 columns is 26.56 %, which matches the 26.6 % limit in Click; move the two
    // together.
    g.DrawLine(ui::Pen(ink, 1.0f), {25.5f, 6}, {25.5f, 26});  // the quarter that minimises
    g.DrawLine(pen, {6, 22}, {20, 22});
    g.DrawLine(pen, {52, 8}, {68, 24});
    g.DrawLine(pen, {68, 8}, {52, 24});
    return bmp;
}

}  // namespace

ui::Bitmap DrawHelp::LabelTile(ui::Color colour, const std::string& label, int size) {
    ui::Bitmap bmp(size, size, ui::Color(0u));
    ui::Graphics g(bmp);
    g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
    const float s = float(size);
    g.FillEllipse(ui::Brush::Solid(colour), {0.5f, 0.5f, s - 1, s - 1});
    ui::Font font;
    // The font size is in pixels and follows the tile: at size 16 a one-byte label gets 8.96 and a
    // longer one 7.04, so that two letters still fit the circle.
    font.pointSize = s * (label.size() > 1 ? 0.44f : 0.56f);
    font.pixelSize = true;
    font.style = ui::kFontBold;
    ui::StringFormat f;
    f.align = ui::StringAlignment::Center;
    f.lineAlign = ui::StringAlignment::Center;
    f.noWrap = true;
    g.DrawString(label, font, ui::Brush::Solid(ui::Color::Rgb(255, 255, 255)), {0, 0, s, s}, f);
    return bmp;
}

ui::Bitmap DrawHelp::Image(uint32_t id) {
    // Four frames of two dots each make one full turn of the eight-dot ring, so going from 1309
    // back to 1306 shows no jump.
    if (id >= 1306 && id <= 1309) return SearchFrame(int(id - 1306));
    if (id == 1322 || id == 1323) return TabletBox(id);
    return ui::Bitmap();
}

void DrawHelp::DrawFrame(ui::Graphics& g, const ui::Rect& r, int64_t colour) {
    // Pixel centres: a line "at column c" is drawn through c + 0.5.
    const auto line = [&](ui::Color c, std::initializer_list<ui::Point> points) {
        // A segment from (1, 9) to (1, 1) becomes the rectangle at (1, 1), 1 wide and 9 high, so
        // both end pixels are filled whichever way it runs.
        std::vector<ui::PointF> pts;
        for (const ui::Point& p : points) pts.push_back({float(p.x) + 0.5f, float(p.y) + 0.5f});
        for (size_t i = 1; i < pts.size(); ++i) {
            const ui::PointF a = pts[i - 1], b = pts[i];
            // Each segment covers its end pixels: a filled one-pixel-wide rectangle.
            g.FillRectangle(ui::Brush::Solid(c),
                            {std::min(a.x, b.x) - 0.5f, std::min(a.y, b.y) - 0.5f,
                             std::abs(b.x - a.x) + 1, std::abs(b.y - a.y) + 1});
        }
    };
    const bool none = colour == kNoColour;
    const ui::Color light =
        none ? ui::Color::Rgb(235, 235, 235) : ui::Color::FromColorRef(uint32_t(colour));
    const ui::Color dark =
        none ? ui::Color::Rgb(120, 120, 120) : ui::Color::FromColorRef(uint32_t(colour));
    line(light, {{r.left + 1, r.bottom - 1}, {r.left + 1, r.top + 1}, {r.right - 1, r.top + 1}});
    // Drawn after the light line on purpose: both pass through the top right and bottom left
    // corner pixels, and the later one decides their colour.
    line(dark, {{r.right - 1, r.top + 1}, {r.right - 1, r.bottom - 1}, {r.left + 1, r.bottom - 1}});
    if (!none)
        line(light, {{r.left + 2, r.bottom - 2},
                     {r.left + 2, r.top + 2},
                     {r.right - 2, r.top + 2},
                     {r.right - 2, r.bottom - 2},
                     {r.left + 2, r.bottom - 2}});
}

void DrawHelp::DrawImage(ui::Graphics& g, uint32_t id, const ui::Rect& dst, const ui::Rect& src,
                         int64_t transparent, bool) {
    const ui::Bitmap image = Image(id);
    if (image.IsNull() || src.Width() <= 0 || src.Height() <= 0) return;
    // Limits the part to the image, so the pixel loop never reads outside it when src is larger.
    const int w = std::min(src.Width(), image.Width()), h = std::min(src.Height(), image.Height());
    ui::Bitmap part(w, h);
    const ui::Color key = ui::Color::FromColorRef(uint32_t(transparent));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const ui::Color c = image.GetPixel(x, y);
            // Only an exact match of red, green and blue is cleared; smoothed edge pixels blended
            // with the transparent colour stay. With kNoColour the first test fails and the key is
            // never compared.
            const bool clear = transparent != kNoColour && c.A() != 0 && c.R() == key.R() &&
                               c.G() == key.G() && c.B() == key.B();
            part.SetPixel(x, y, clear ? ui::Color(0u) : c);
        }
    g.DrawImage(part, {float(dst.left), float(dst.top), float(dst.Width()), float(dst.Height())});
}

ui::Graphics& DrawHelp::sIndirectPaint::BeginPaint() {
    // The old Graphics draws into the old bitmap, so it must go before the next line replaces that
    // bitmap.
    memory_.reset();
    // An empty area still gets a bitmap of one pixel, so there is something to draw into.
    bitmap_ = std::make_unique<ui::Bitmap>(std::max(1, area.Width()), std::max(1, area.Height()));
    memory_ = std::make_unique<ui::Graphics>(*bitmap_);
    // Shifts the owner's coordinates: with area.left = 20, a point drawn at x = 20 lands in column
    // 0 of the bitmap.
    memory_->TranslateTransform(float(-area.left), float(-area.top));
    return *memory_;
}

void DrawHelp::sIndirectPaint::EndPaint(ui::Graphics& target) {
    // Without a BeginPaint before it, or when called a second time, this does nothing.
    if (!bitmap_) return;
    memory_.reset();
    target.DrawImage(*bitmap_, float(area.left), float(area.top));
    bitmap_.reset();
}

// Members are destroyed in reverse order of declaration, so memory_ goes before the bitmap_ it
// draws into; keep that order in the struct.
DrawHelp::sIndirectPaint::~sIndirectPaint() = default;

// Destroy has to run here: once the base destructor runs, virtual calls no longer reach this
// class's OnDestroy, which stops the timer.
DrawHelp::PictureBox::~PictureBox() { Destroy(); }

bool DrawHelp::PictureBox::CreateOver(ui::Window& parent, int placeholderId) {
    if (!parent.HasItem(placeholderId)) return false;
    const ui::Rect r = parent.GetItemRect(placeholderId);
    parent.ShowItem(placeholderId, false);
    return Create(&parent, r, "", ui::kStyleChild | ui::kStyleVisible);
}

void DrawHelp::PictureBox::Setup(uint32_t imageId, bool isIcon, int mode, uint32_t parameter,
                                 uint32_t background) {
    firstImage_ = currentImage_ = imageId;
    mode_ = mode;
    isIcon_ = isIcon;
    background_ = ui::Color::FromColorRef(background);
    if (mode == kModeAnimate) {
        // For example 0x000300C8 means 3 extra frames at 200 ms each; with image 1306 that runs
        // through 1306 to 1309.
        extraFrames_ = parameter >> 16;
        // The id is drawn once and kept, so a repeated Setup sets the same timer again instead of
        // adding a second one.
        if (timerId_ == 0) timerId_ = g_nextTimerId.fetch_add(1);
        SetTimer(timerId_, parameter & 0xFFFF);
    }
    Invalidate();
}

void DrawHelp::PictureBox::OnPaint(ui::Graphics& g) {
    const ui::Rect r = GetClientRect();
    g.FillRectangle(ui::Brush::Solid(background_), {0, 0, float(r.Width()), float(r.Height())});
    const ui::Bitmap image = Image(currentImage_);
    if (image.IsNull()) return;
    // With a transparent colour the image is stretched over the whole client area; without one it
    // keeps its size and is centred, so an image 35 wide in a box of 45 starts at 5.
    if (transparent_ != kNoColour) {
        DrawImage(g, currentImage_, r, {0, 0, image.Width(), image.Height()}, transparent_,
                  isIcon_);
        return;
    }
    g.DrawImage(image, float(r.Width() - image.Width()) / 2,
                float(r.Height() - image.Height()) / 2);
}

void DrawHelp::PictureBox::OnMouse(const ui::MouseEvent& e) {
    if (e.message == ui::kMsgLButtonUp) Click(e.pos.x);
}

void DrawHelp::PictureBox::Click(int x) {
    ui::Window* parent = Parent();
    if (!parent) return;
    if (mode_ == kModeMenu) {
        if (!menu_) return;
        // The menu opens at the lower edge of the box, below the clicked x; an answer of 0 means
        // nothing was chosen.
        const int chosen = menu_->Track(this, ClientToScreen({x, GetClientRect().Height()}));
        if (chosen != 0) parent->PostMessage(kMsgSysCommand, chosen);
    } else if (mode_ == kModeMinimise) {
        const int width = GetClientRect().Width();
        // In a box 96 wide, x = 25 gives 26.04 and minimises, while x = 26 gives 27.08 and closes.
        // Closing is posted, so the parent handles it after this click has returned.
        if (width > 0 && x * 100.0 / width < 26.6) parent->ShowMinimized();
        else parent->PostMessage(kMsgSysCommand, kScClose);
    }
}

void DrawHelp::PictureBox::OnTimer(int id) {
    // A box switched from animation to another mode may still get ticks, since Setup does not stop
    // the timer; they are ignored here.
    if (id != timerId_ || mode_ != kModeAnimate) return;
    currentImage_ = currentImage_ >= firstImage_ + extraFrames_ ? firstImage_ : currentImage_ + 1;
    Invalidate();
}

void DrawHelp::PictureBox::OnDestroy() {
    if (timerId_ != 0) KillTimer(timerId_);
}

void DrawHelp::EditBoxUsgsHack::Attach(ui::Window& owner, int editId, int targetId, double offset,
                                       const std::string& note, bool metric,
                                       const std::string& initialText) {
    // The initial text counts as already seen, so the target is left alone until the edit's text
    // differs from it.
    lastText_ = initialText;
    metric_ = metric;
    noteText_ = note;
    offset_ = offset;
    target_ = targetId;
    owner_ = &owner;
    edit_ = editId;
}

bool DrawHelp::EditBoxUsgsHack::OnEditCommand(int id, int code) {
    if (!owner_ || id != edit_) return false;
    // Takes the present text as seen, so that only what changes after this point is mirrored.
    if (code == ui::kEnSetFocus) lastText_ = owner_->GetItemText(edit_);
    else if (code == ui::kEnChange) Update();
    return true;
}

void DrawHelp::EditBoxUsgsHack::Update() {
    if (!owner_ || edit_ == 0 || target_ == 0) return;
    const std::string text = owner_->GetItemText(edit_);
    if (text == lastText_) return;
    // Remembered before the target is written, so a further notification with the same text ends
    // at the comparison above.
    lastText_ = text;
    owner_->SetItemText(target_, MirroredText(text, offset_, metric_));
}

std::string DrawHelp::EditBoxUsgsHack::MirroredText(const std::string& text, double offset,
                                                    bool metric) {
    // The number at the start: white space, sign, digits, a point, an exponent (strtod
    // without the locale: from_chars takes no leading blank or "+").
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // The plus is skipped by hand and remembered, because from_chars would then accept a minus and
    // read "+-3" as -3; the test below makes that 0.
    const bool plus = i < text.size() && text[i] == '+';
    if (plus) ++i;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (ec != std::errc() || (plus && i < text.size() && text[i] == '-')) value = 0.0;
    (void)end;
    // The typed number is already in the shown unit, so only the offset is converted: "12.5" with
    // offset 0.5 gives "13.00" in metric and "14.14" in feet.
    value += metric ? offset : offset * 3.28084;
    char buffer[32];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    // to_chars writes no terminating zero, so the length comes from r.ptr; the text is cut at 20
    // characters.
    return std::string(buffer, std::min<size_t>(size_t(r.ptr - buffer), 20));
}

void EnableChildWindows(ui::Window& window, bool enable) {
    for (int id : window.ItemIds()) window.EnableItem(id, enable);
}

void ApplyTabletItemHeight(bool tabletMode, ui::Window& parent,
                           std::initializer_list<int> controlIds) {
    if (!tabletMode) return;
    // Ids the parent does not have are skipped, so a list may name controls that are absent.
    for (int id : controlIds)
        if (parent.HasItem(id)) parent.SetItemHeight(id, DrawHelp::kTabletItemHeight);
}

}  // namespace tessaro
