// Shows the file manager as the main frame opens it (Ctrl+M) over a folder of day
// folders with recordings written through the measurement file writer, and saves it as a
// PNG:
//   file_manager_demo <folder for the recordings> <PNG>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/frame_commands.h"
#include "app/ui/host_mgr.h"
#include "app/ui/main_frame.h"
#include "platform/ui/application.h"
#include "platform/ui/grab.h"
#include "tests/support/site_recording.h"

namespace ui = platform::ui;
using namespace tessaro;

// Returns 2 for a wrong number of arguments, 1 when a recording, the frame or the picture fails,
// and 0 once the picture is saved.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder for the recordings> <file manager PNG>\n", argv[0]);
        return 2;
    }
    // Declared before the frame and the file manager, so it is destroyed after them.
    ui::Application toolkit(argc, argv);
    const std::string folder = argv[1];
    // The path is relative to the folder given on the command line. The last entry below lies
    // directly in that folder, outside the day folders.
    struct File {
        const char* path;
        const char* site;
        uint32_t samples;
    };
    const File files[] = {
        {"2026_12_14/20261214093000r.tsdr", "Rio Alto", 40},
        {"2026_12_14/20261214101500r.tsdr", "Rio Alto", 120},
        {"2026_12_15/20261215081000r.tsdr", "Canal Norte", 60},
        {"2026_12_15/20261215084500r.tsdr", "Canal Norte", 90},
        {"2026_12_15/Loop_20261215090000r.tsdr", "Canal Norte", 30},
        {"20261213.tsd", "Puente Viejo", 10},
    };
    for (const File& f : files) {
        const std::string path = folder + "/" + f.path;
        // Folders that already exist are no error here, so files of the same day can share one.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (!WriteSiteRecording(path, f.site, f.samples)) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            return 1;
        }
    }
    Application app;
    CMainFrame frame(app);
    if (!frame.CreateFrame()) return 1;
    frame.Move({0, 0, 1000, 700});
    frame.Show(true);
    HostMgr host;
    // Connected before the command runs, so that the command finds the file manager it is to open.
    ConnectFileManager(frame, host, app);
    frame.RunWindowCommand(cmd::kFileManager);
    host.SetFolder(folder);
    host.SelectRow(HostMgr::kFileList, 2);
    host.SelectRow(HostMgr::kFileList, 3);
    // The predicate never reports that the wait is over, so it does not cut the 400 short before
    // the picture is taken.
    toolkit.PumpEvents(400, nullptr, [] { return false; });
    host.Update();
    const bool ok = ui::GrabToPng(host, argv[2]);
    std::printf("%s %s\n", ok ? "saved" : "could not save", argv[2]);
    // The windows are destroyed while the toolkit still exists, and the events this leaves behind
    // are handled before the program ends.
    host.Destroy();
    frame.Destroy();
    toolkit.ProcessPendingEvents();
    return ok ? 0 : 1;
}
