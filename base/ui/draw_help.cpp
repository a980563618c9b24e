#include "base/ui/draw_help.h"

#include <atomic>
#include <cmath>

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
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i < 8; ++i) {
        const int age = (i - frame * 2 + 8) % 8;  // 0: the head of the sweep
        const uint8_t shade = uint8_t(age == 0 ? 0x1E : age == 7 ? 0x5A : age == 6 ? 0x96 : 0xC8);
        const ui::Color c = ui::Color::Rgb(shade, uint8_t(shade / 2 + 0x50), 0xD8);
        const double a = i * kPi / 4;
        const float x = float(17.5 + 12 * std::cos(a)), y = float(17.5 + 12 * std::sin(a));
        const float r = age == 0 ? 4.0f : 3.0f;
        g.FillEllipse(ui::Brush::Solid(c), {x - r, y - r, 2 * r, 2 * r});
    }
    return bmp;
}

}  // namespace

ui::Bitmap DrawHelp::Image(uint32_t id) {
    if (id >= 1306 && id <= 1309) return SearchFrame(int(id - 1306));
    return ui::Bitmap();
}

DrawHelp::PictureBox::~PictureBox() { Destroy(); }

bool DrawHelp::PictureBox::CreateOver(ui::Window& parent, int placeholderId) {
    if (!parent.HasItem(placeholderId)) return false;
    const ui::Rect r = parent.GetItemRect(placeholderId);
    parent.ShowItem(placeholderId, false);
    return Create(&parent, r, "", ui::kStyleChild | ui::kStyleVisible);
}

void DrawHelp::PictureBox::Setup(uint32_t imageId, bool isIcon, int mode, uint32_t parameter, uint32_t background) {
    firstImage_ = currentImage_ = imageId;
    mode_ = mode;
    isIcon_ = isIcon;
    background_ = ui::Color::FromColorRef(background);
    if (mode == kModeAnimate) {
        extraFrames_ = parameter >> 16;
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
    g.DrawImage(image, float(r.Width() - image.Width()) / 2, float(r.Height() - image.Height()) / 2);
}

void DrawHelp::PictureBox::OnTimer(int id) {
    if (id != timerId_ || mode_ != kModeAnimate) return;
    currentImage_ = currentImage_ >= firstImage_ + extraFrames_ ? firstImage_ : currentImage_ + 1;
    Invalidate();
}

void DrawHelp::PictureBox::OnDestroy() {
    if (timerId_ != 0) KillTimer(timerId_);
}

void ApplyTabletItemHeight(bool tabletMode, ui::Window& parent, std::initializer_list<int> controlIds) {
    if (!tabletMode) return;
    for (int id : controlIds)
        if (parent.HasItem(id)) parent.SetItemHeight(id, DrawHelp::kTabletItemHeight);
}

}  // namespace tessaro
