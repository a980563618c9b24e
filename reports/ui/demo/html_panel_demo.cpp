// Shows the demo panel in an HTML panel window and, given an output path, saves a
// screenshot of it and exits. Usage: html_panel_demo <panel.htm> [screenshot.png]
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "app/command_registry.h"
#include "reports/ui/html_wnd.h"

namespace {

struct PrintingHandler : ICommandHandler {
    int OnCommand(int number, VexLib::CollectionData*) override {
        std::printf("command %d\n", number);
        return 1;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <panel.htm> [screenshot.png]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QWidget frame;
    frame.setWindowTitle("HTML panel");
    frame.resize(640, 400);
    PrintingHandler handler;
    CommandRegistry registry;
    registry.RegisterApplicationCommands(&handler);
    HtmlWnd wnd;
    wnd.SetCommandRegistry(&registry);
    wnd.Create(&frame, platform::ui::Rect{0, 0, 640, 400});
    if (!wnd.LoadHtmlFile(argv[1])) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    frame.show();
    if (argc > 2) {
        const std::string out = argv[2];
        QTimer::singleShot(300, [&app, &wnd, out] {
            const bool ok = wnd.Panel().SaveScreenshot(out);
            std::printf("%s %s\n", ok ? "saved" : "failed to save", out.c_str());
            app.exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
