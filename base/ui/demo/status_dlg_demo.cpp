// Shows the progress dialog with a few messages of every kind, a half-full progress
// bar and the cancel button, for a person to look at. With "--screenshot <file>" the
// dialog is saved as a PNG once it is drawn and the program ends. With
// "--final-shot <file>" the final message of a download (three lines over the list of
// its files) is saved instead, while it waits for Close.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/localizer.h"
#include "base/ui/status_dlg.h"
#include "platform/ui/application.h"
#include "platform/ui/grab.h"
#include "platform/ui/window.h"

using namespace tessaro;

int main(int argc, char** argv) {
    std::string shot, finalShot;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0) shot = argv[i + 1];
        if (std::strcmp(argv[i], "--final-shot") == 0) finalShot = argv[i + 1];
    }
    platform::ui::Application app(argc, argv);
    Localizer localizer;
    localizer.SetLanguage(0);

    platform::ui::Window owner;
    owner.Create(nullptr, {100, 100, 740, 580}, "Tessaro Dido", platform::ui::kStyleCaption | platform::ui::kStyleVisible);
    StatusDlgController controller;
    StatusDlg& dlg = controller.Dialog();
    dlg.Begin(&owner, u"Connecting at 115200", true, true, true);
    controller.pendingMessages.push_back(StatusMessage(u"Instrument found on /dev/ttyUSB0"));
    dlg.AddMessage(StatusMessage(u"Reading system information", 1));
    dlg.AddMessage(StatusMessage::FromFlag(true, u"Definitions loaded from the cache"));
    dlg.AddMessage(StatusMessage::FromFlag(false, u"Compass not calibrated"));
    dlg.SetStatusText(u"Downloading file 3 of 6");
    dlg.SetProgressPos(50);

    if (!finalShot.empty()) {
        bool ok = false;
        app.Post([&] {
            dlg.PumpMessages(300);
            ok = platform::ui::GrabToPng(dlg, finalShot);
            dlg.ClickItem(StatusDlg::kCancelButton);
        });
        dlg.WaitForButton(u"Error: Failed to download all data files\nThe files are in "
                          u"/home/technician/Documents/Bravik Data/2026_12_17/\n"
                          u"Unable to download file ../escape.zdf",
                          Localizer::LoadStringW(25008));
        std::printf("%s %s\n", ok ? "saved" : "could not save", finalShot.c_str());
        return ok ? 0 : 1;
    }
    if (shot.empty()) {
        dlg.WaitForButton(u"Done. Press Close.", Localizer::LoadStringW(25008));
        return 0;
    }
    dlg.PumpMessages(300);
    const bool ok = platform::ui::GrabToPng(dlg, shot);
    std::printf("%s %s\n", ok ? "saved" : "could not save", shot.c_str());
    return ok ? 0 : 1;
}
