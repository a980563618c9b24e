// Prints an HTML page into a PDF file with the programs' own panel engine, as the
// report's Print does, without a window on screen. The build uses it to make the quick
// start guide that "View Quick Start" opens beside each program.
//   html_to_pdf <page.htm> <out.pdf>
// Exits 0 when the PDF was written, 1 when the page could not be read or printed, 2 on
// wrong arguments.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "reports/ui/html_wnd.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <page.htm> <out.pdf>\n", argv[0]);
        return 2;
    }
    platform::ui::Application app(argc, argv);
    platform::ui::Window frame;
    if (!frame.Create(nullptr, platform::ui::Rect{0, 0, 800, 1000}, "html_to_pdf",
                      platform::ui::kStyleCaption)) {
        std::fprintf(stderr, "cannot create the window\n");
        return 1;
    }
    tessaro::HtmlWnd page;
    page.Create(frame, platform::ui::Rect{0, 0, 800, 1000});
    if (!page.LoadHtmlFile(argv[1])) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string out = argv[2];
    std::error_code ignored;
    std::filesystem::remove(out + ".part", ignored);
    page.Panel().SetPrintFileForTests(out + ".part");
    const bool printed =
        page.Print() != 0 && std::filesystem::file_size(out + ".part", ignored) > 0;
    if (printed) std::filesystem::rename(out + ".part", out, ignored);
    frame.Destroy();
    if (!printed || ignored) {
        std::fprintf(stderr, "cannot print %s into %s\n", argv[1], out.c_str());
        return 1;
    }
    return 0;
}
