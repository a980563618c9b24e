/*
 * Shows a measurement file in a plain window with its name, path, sample count and lock state. The
 * window owns the session it reads from, and the factory connects that session's exports to the
 * frame before it hands the window out.
 */
#include "app/program/file_session_window.h"

#include "base/localizer.h"
#include "platform/ui/graphics.h"

namespace tessaro {

namespace ui = platform::ui;

FileSessionWindow::FileSessionWindow(const std::string& path, const std::string& baseName)
    : path_(path), baseName_(baseName),
      session_(Utf8ToUtf16(path), Utf8ToUtf16(baseName), nullptr, nullptr) {}

// Destroy is called while path_, baseName_ and session_, which OnPaint reads, still exist; members
// go only after the destructor's body.
FileSessionWindow::~FileSessionWindow() { Destroy(); }

void FileSessionWindow::OnPaint(ui::Graphics& g) {
    const ui::Rect r = GetClientRect();
    g.Clear(ui::Color::Rgb(0xF4, 0xF6, 0xF9));
    ui::Font title;
    title.pointSize = 12;
    title.style = ui::kFontBold;
    const ui::Brush ink = ui::Brush::Solid(ui::Color::Rgb(0x20, 0x2A, 0x36));
    g.DrawString(baseName_, title, ink, {16, 16, float(r.Width() - 32), 24});
    ui::Font plain;
    // The count and the lock state are read anew at each paint.
    const std::string line = path_ + "\n" + std::to_string(session_.Transect().listB.Count()) +
                             " samples" + (session_.locked ? ", locked" : "");
    g.DrawString(line, plain, ink, {16, 48, float(r.Width() - 32), 40});
}

std::unique_ptr<ISessionWindow> FileSessionWindowFactory::MakeSessionWindow(
    Application&, ParameterCatalog&, const std::string& path, const std::string& baseName,
    int32_t) {
    auto window = std::make_unique<FileSessionWindow>(path, baseName);
    frame_.ConnectSessionExports(*window->GetSession());
    return window;
}

}  // namespace tessaro
