#include "app/ui/main_frame.h"

#include <algorithm>

#include "app/ui/application.h"
#include "app/ui/program_icon.h"
#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "platform/ui/graphics.h"

namespace tessaro {

namespace ui = platform::ui;

CMainFrame::CMainFrame(Application& app) : app_(app) {}

CMainFrame::~CMainFrame() { Destroy(); }

bool CMainFrame::CreateFrame() {
    // The default place: a large window centred on the primary screen.
    ui::Size screen{1280, 1024};
    if (ui::Application* toolkit = ui::Application::Instance()) screen = toolkit->ScreenSize();
    const int w = std::clamp(screen.cx - 160, 640, 1200);
    const int h = std::clamp(screen.cy - 160, 480, 820);
    const int x = std::max(0, (screen.cx - w) / 2);
    const int y = std::max(0, (screen.cy - h) / 2);
    if (!Create(nullptr, {x, y, x + w, y + h}, Localizer::LoadStringUtf8(128),
                ui::kStyleCaption | ui::kStyleResizable))
        return false;
    for (int size : {16, 24, 32, 48, 64, 128}) AddIcon(DrawProgramIcon(size));
    Show(true);
    return true;
}

bool CMainFrame::OnCreate() { return true; }

void CMainFrame::OnDestroy() {
    // The frame's end is the end of the message loop.
    if (ui::Application* toolkit = ui::Application::Instance()) toolkit->PostQuit(0);
}

void CMainFrame::OnPaint(ui::Graphics& g) {
    const ui::Rect r = GetClientRect();
    g.Clear(ui::Color::Rgb(0xF0, 0xF0, 0xF0));
    // Where the session windows will be: the program's picture and name.
    const int size = std::min(128, std::min(r.Width(), r.Height()) / 3);
    if (size < 16) return;
    const float left = float(r.Width() - size) / 2.0f;
    const float top = float(r.Height() - size) / 2.0f - 20.0f;
    g.DrawImage(DrawProgramIcon(size), {left, top, float(size), float(size)});
    ui::Font font;
    font.pointSize = 14.0f;
    ui::StringFormat centred;
    centred.align = ui::StringAlignment::Center;
    g.DrawString(Localizer::LoadStringUtf8(128), font,
                 ui::Brush::Solid(ui::Color::Rgb(0x50, 0x50, 0x50)),
                 {0.0f, top + float(size) + 12.0f, float(r.Width()), 40.0f}, centred);
}

int64_t CMainFrame::OnMessage(uint32_t id, int64_t a, int64_t b, bool& handled) {
    if (id == kMsgCloseRequest) {
        handled = true;
        OnClose();
        return 0;
    }
    return 0;
}

void CMainFrame::ToggleUiModeAndRestart() {
    VexLib::CollectionRef tablet = app_.Settings().Root().GetNode("Tablet");
    tablet.SetValue("UiMode", VexLib::Variant::Text(IsTabletMode() ? "PC" : "tablet"));
    app_.SetRestart(true);
    PostClose();
}

int CMainFrame::OnCommand(int number, VexLib::CollectionData* arguments) {
    if (number == kCommandRestart) {
        ToggleUiModeAndRestart();
        return 1;
    }
    // The commands whose frame or session window is still to come are handled by
    // doing nothing.
    return number >= 1 && number <= 41 ? 1 : 0;
}

bool CMainFrame::PreTranslateMessage(const ui::Message& msg) { return false; }

bool CMainFrame::OnIdle() { return false; }

}  // namespace tessaro
