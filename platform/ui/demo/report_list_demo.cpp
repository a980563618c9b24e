// Shows a report list with coloured cells, check boxes, a two-line owner-coloured
// header and a multi-row selection, and, given an output path, saves a screenshot of
// it and exits. Usage: report_list_demo [screenshot.png]
#include <cstdio>
#include <string>

#include "platform/ui/application.h"
#include "platform/ui/grab.h"
#include "platform/ui/window.h"

namespace ui = platform::ui;

namespace {

constexpr int kList = 4004;

// Fills its list while it is being created. It ends the loop in one of two ways: the timer saves
// the picture and quits, or the user closes the window.
class Frame : public ui::Window {
public:
    std::string screenshot;

protected:
    bool OnCreate() override {
        CreateControl(ui::ControlKind::ListView, kList, {8, 8, 552, 292}, "",
                      ui::kStyleVisible | ui::kCtlMultiSelect | ui::kCtlHeaderDrag | ui::kCtlTwoLineHeader);
        InsertColumn(kList, 0, "Use", 40, ui::kColCheckBox | ui::kColEditable | ui::kColCenter);
        InsertColumn(kList, 1, "Transect", 120);
        // The bytes C2 B3 are the UTF-8 form of a superscript three, and the line break divides
        // the title over the two header lines.
        InsertColumn(kList, 2, "Discharge\n[m\xC2\xB3/s]", 110, ui::kColCenter);
        InsertColumn(kList, 3, "Width\n[m]", 90, ui::kColCenter);
        InsertColumn(kList, 4, "Note", 160, ui::kColEditable);
        SetHeaderColors(kList, ui::Color::Rgb(255, 255, 255), ui::Color::Rgb(70, 100, 149));
        const char* names[] = {"Bridge_000", "Bridge_001", "Bridge_002", "Bridge_003", "Bridge_004",
                               "Bridge_005", "Bridge_006", "Bridge_007"};
        const char* flows[] = {"12.482", "12.901", "11.034", "12.655", "12.310", "13.977", "12.540", "12.611"};
        for (int r = 0; r < 8; ++r) {
            InsertRow(kList, r, "");
            SetRowText(kList, r, 1, names[r]);
            SetRowText(kList, r, 2, flows[r]);
            // Cycles through 41.2, 42.2 and 43.2, so row 5 shows 43.2 (5 % 3 is 2).
            SetRowText(kList, r, 3, std::to_string(41 + r % 3) + ".2");
            SetCellCheck(kList, r, 0, r != 2 && r != 5);
            // Shades the odd rows 1, 3, 5 and 7.
            if (r % 2 == 1) SetCellColors(kList, r, -1, ui::Color(0u), ui::Color::Rgb(0xEE, 0xF2, 0xF8));
        }
        // Values out of range in red, as the summary marks them.
        SetCellColors(kList, 2, 2, ui::Color::Rgb(0xD0, 0, 0), ui::Color::Rgb(255, 255, 255));
        // Row 5 is also shaded by the loop, so its red cell on white has to be set after the loop
        // has run.
        SetCellColors(kList, 5, 2, ui::Color::Rgb(0xD0, 0, 0), ui::Color::Rgb(255, 255, 255));
        SetRowText(kList, 2, 4, "left edge estimated");
        SelectRow(kList, 6);
        SelectRow(kList, 7);
        return true;
    }
    void OnTimer(int id) override {
        // Stops the timer first, so that one picture is taken even if saving is slow.
        KillTimer(id);
        const bool ok = ui::GrabToPng(*this, screenshot);
        std::printf("%s %s\n", ok ? "saved" : "failed to save", screenshot.c_str());
        // The quit code becomes the exit status through Run: 0 when the picture was saved, 1 when
        // it was not.
        ui::Application::Instance()->PostQuit(ok ? 0 : 1);
    }
    void OnClose() override {
        Destroy();
        ui::Application::Instance()->PostQuit(0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Declared before the frame so that it is destroyed after it.
    ui::Application app(argc, argv);
    Frame frame;
    if (!frame.Create(nullptr, ui::Rect{0, 0, 568, 308}, "Report list",
                      ui::kStyleCaption | ui::kStyleResizable)) {
        std::fprintf(stderr, "cannot create the window\n");
        return 1;
    }
    frame.Show();
    if (argc > 1) {
        frame.screenshot = argv[1];
        // Leaves the loop some time to show and draw the window before it is photographed. Without
        // an argument no timer is set, and the demo runs until the window is closed.
        frame.SetTimer(1, 300);
    }
    return app.Run();
}
