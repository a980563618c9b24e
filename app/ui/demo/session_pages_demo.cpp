// Shows the start page with five recent files and the system page of a session
// connected to the simulated instrument (on a pseudo-terminal, started here), and saves
// each as a PNG:
//   session_pages_demo <folder holding Resources/> <start page PNG> <system page PNG>
#include <cstdio>
#include <memory>
#include <string>

#include "app/ui/application.h"
#include "app/ui/session_window_container.h"
#include "app/ui/tab_wnd_system.h"
#include "link/com_port_driver.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "platform/ui/application.h"
#include "platform/ui/grab.h"
#include "sim/sim_config.h"
#include "sim/sim_files.h"
#include "sim/sim_instrument.h"
#include "sim/sim_river.h"

namespace ui = platform::ui;
using namespace tessaro;

// Returns 2 for a wrong number of arguments and 1 when the instrument or its port cannot be
// opened. Otherwise both pictures are attempted, and the result is 0 only if both were saved.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <folder holding Resources/> <start.png> <system.png>\n",
                     argv[0]);
        return 2;
    }
    ui::Application toolkit(argc, argv);
    Application app;
    std::string root = argv[1];
    // The test for an empty string comes first because back() on one is undefined.
    if (root.empty() || root.back() != '/') root += '/';
    app.SetProgramFolder(root);
    ParameterCatalog catalog(app.Language(), 0);

    // The start page, with five recent files.
    VexLib::CollectionRef recent = app.Settings().Root().GetNode("RecentFiles");
    // The entries are put into the settings before the container is created, so that they are
    // there when it lays out the start page.
    for (const char* p : {"/home/hydro/Bravik Data/2026_05_17/20260517101500r.tsdr",
                          "/home/hydro/Bravik Data/2026_05_17/20260517094210r.tsdr",
                          "/home/hydro/Bravik Data/2026_05_16/Loop_20260516143000r.tsdr",
                          "/home/hydro/Bravik Data/2026_05_16/20260516120000.tsd",
                          "/home/hydro/Bravik Data/2026_05_15/20260515083000.tsd"})
        recent.AppendValue(VexLib::Variant::Text(p));
    ui::Window frame;
    frame.Create(nullptr, {0, 0, 1000, 720}, "Start page", ui::kStyleCaption);
    frame.Show(true);
    SessionWindowContainer container(app, catalog);
    container.CreateIn(frame);
    container.Move(frame.GetClientRect());
    container.UpdateLayout();
    toolkit.ProcessPendingEvents();
    frame.Update();
    // Grabbed only after the layout, the pending events and the update, so that the picture shows
    // the finished page.
    bool ok = ui::GrabToPng(frame, argv[2]);

    // The system page of a connected simulated instrument with a few recorder files.
    sim::SimConfig config;
    std::string reason;
    // The rate in this script and the baud rate set on the port below are the same, 115200; change
    // them together.
    config.ApplyScript("rate 115200\ntext 1 TQ-K4\ntext 2 Rio-0042\nversion 151\n", &reason);
    sim::SimInstrument instrument(config);
    auto river = std::make_shared<sim::SimRiverService>();
    auto recorder = std::make_shared<sim::SimFileService>();
    // Each file gets 180000 bytes of filler as its content.
    for (const char* n :
         {"20260517101500.tsd", "20260517094210.tsd", "RiverAdp01.log", "rawData1.bin"})
        recorder->PutFile({n, 832327500000000, 0, std::string(180000, 'm')});
    // The ull suffix keeps the product out of int arithmetic: 6200 * 1024 * 1024 is 6501171200,
    // more than 32 bits can hold.
    recorder->SetVolumeValues(6200ull * 1024 * 1024, 7800ull * 1024 * 1024);
    instrument.AddService(river);
    instrument.AddService(recorder);
    // The instrument is started before the port is opened, because the port connects to the device
    // path the instrument provides.
    if (!instrument.Start()) return 1;
    Session session(u"sim Rio-0042", u"sim Rio-0042", nullptr, nullptr);
    auto port = std::make_unique<ComPortDriver>();
    if (!port->OpenByPath(instrument.DevicePath().c_str())) return 1;
    port->SetBaudRate(115200);
    // The plain pointer is taken before the move, which leaves port empty. The session owns the
    // driver from then on, so stream is valid only while the session keeps it.
    ComPortDriver* stream = port.get();
    session.SetSerialPort(std::move(port));
    session.AttachStream(stream, false);
    // Built on the client and system information inside the session, so the session is declared
    // first and outlives the connection.
    SystemConnection connection(session.Client(), session.SystemInfo());
    connection.Connect(stream, nullptr);
    RiverDataCollector collector(connection);
    session.SetConnection(&connection);
    // The session is given plain addresses of two objects declared after it, which are destroyed
    // before it; the command object is therefore taken back at the end.
    session.SetCommandObject(&collector);
    // The recorder listing and the site information are requested before the page is created, so
    // that the page can show them.
    session.ListRecorderFiles(nullptr);
    session.GetSiteInfoFromInstrument(nullptr);

    ui::Window host;
    host.Create(nullptr, {0, 0, 1000, 720}, "System", ui::kStyleCaption);
    host.Show(true);
    TabWndSystem page;
    page.Init(TabWndSystem::kPageId, 0, "System", " ", &catalog, &app, &session, 1);
    page.Create(&host, host.GetClientRect(), "system", ui::kStyleChild | ui::kStyleVisible);
    page.RefreshPage();
    page.Move(host.GetClientRect());
    toolkit.ProcessPendingEvents();
    host.Update();
    // The grab stands before "&& ok" so that it also runs when the first picture failed.
    ok = ui::GrabToPng(host, argv[3]) && ok;

    // Taken down from the top: first the page that uses the session, then the session's stream and
    // command object, and last the instrument at the other end of the line.
    page.Destroy();
    session.AttachStream(nullptr, false);
    session.SetCommandObject(nullptr);
    instrument.Stop();
    std::printf("%s\n", ok ? "saved" : "could not save");
    return ok ? 0 : 1;
}
