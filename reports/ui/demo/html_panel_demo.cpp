// Shows the demo panel in an HTML panel window and, given an output path, saves a
// screenshot of it and exits. Usage: html_panel_demo <panel.htm> [screenshot.png]
#include <cstdio>
#include <string>

#include "app/command_registry.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "reports/ui/html_wnd.h"

using namespace tessaro;

namespace {

struct PrintingHandler : ICommandHandler {
    int OnCommand(int number, VexLib::CollectionData*) override {
        std::printf("command %d\n", number);
        return 1;
    }
};

// The top-level frame; with a screenshot path it saves the panel once shown and quits.
class Frame : public platform::ui::Window {
public:
    HtmlWnd wnd;
    std::string screenshot;

protected:
    void OnSize(int width, int height) override { wnd.OnSize(width, height); }
    void OnTimer(int id) override {
        KillTimer(id);
        const bool ok = wnd.Panel().SaveScreenshot(screenshot);
        std::printf("%s %s\n", ok ? "saved" : "failed to save", screenshot.c_str());
        platform::ui::Application::Instance()->PostQuit(ok ? 0 : 1);
    }
    void OnClose() override {
        Destroy();
        platform::ui::Application::Instance()->PostQuit(0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <panel.htm> [screenshot.png]\n", argv[0]);
        return 2;
    }
    platform::ui::Application app(argc, argv);
    PrintingHandler handler;
    CommandRegistry registry;
    registry.RegisterApplicationCommands(&handler);
    Frame frame;
    if (!frame.Create(nullptr, platform::ui::Rect{0, 0, 640, 400}, "HTML panel",
                      platform::ui::kStyleCaption | platform::ui::kStyleResizable)) {
        std::fprintf(stderr, "cannot create the window\n");
        return 1;
    }
    frame.wnd.SetCommandRegistry(&registry);
    frame.wnd.Create(frame, platform::ui::Rect{0, 0, 640, 400});
    if (!frame.wnd.LoadHtmlFile(argv[1])) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    frame.Show();
    if (argc > 2) {
        frame.screenshot = argv[2];
        frame.SetTimer(1, 300);
    }
    return app.Run();
}
