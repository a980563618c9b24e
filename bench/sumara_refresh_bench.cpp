// The guided summary page rebuilt from its page file: of a data file, and of a session
// connected to the simulated instrument over a pseudo-terminal, where a refresh also
// reads the instrument's clock. The live refresh's goal: under 300 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/ui/application.h"
#include "app/ui/tab_wnd_sumara.h"
#include "base/time_base.h"
#include "bench/headless_main.h"
#include "link/com_port_driver.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "sim/sim_config.h"
#include "sim/sim_instrument.h"
#include "sim/sim_river.h"

namespace {

using namespace tessaro;
namespace ui = platform::ui;

// The page of a session on a window of its own.
struct PageRig {
    // The order matters: the program folder is set before the page is made, the host exists before
    // the page becomes its child, and Init hands the page its catalogue, application and session
    // before Create.
    explicit PageRig(Session& session) {
        app.SetProgramFolder(std::string(TESSARO_SOURCE_DIR) + "/");
        host.Create(nullptr, {0, 0, 1000, 800}, "host", 0);
        host.Show(true);
        page.Init(TabWndSumara::kPageId, 26722, "Sumara", " ", &catalog, &app, &session, 1);
        page.Create(&host, {0, 0, 1000, 800}, "TabWndSumara", ui::kStyleChild | ui::kStyleVisible);
        page.Show(true);
    }
    ~PageRig() {
        // The child window goes before its parent, while the application and the catalogue it was
        // given still exist.
        page.Destroy();
        host.Destroy();
    }
    Application app;
    // Built from the application's language, so app has to be declared first.
    ParameterCatalog catalog{app.Language(), 0};
    ui::Window host;
    TabWndSumara page;
};

void BM_SumaraRefreshFileView(benchmark::State& state) {
    // The session gets no port, stream or connection, so this case measures the page without an
    // instrument to ask.
    Session session(u"/data/river.tsd", u"river", nullptr, nullptr);
    session.SystemInfo().definitionVersion = 203;
    PageRig rig(session);
    for (auto _ : state) rig.page.RefreshPage();
    // Guards against timing a refresh that does nothing: a count still at zero after the loop
    // fails the case.
    if (rig.page.RefreshCount() < 1) state.SkipWithError("the page was not filled");
}
BENCHMARK(BM_SumaraRefreshFileView)->Unit(benchmark::kMillisecond);

// Firmware 151 with a "Time" variable.
std::string InstrumentScript() {
    // The river service's script is joined directly to "version 151", so it has to end in a line
    // break of its own.
    std::string s = std::string("rate 115200\ntext 1 TQ-K4\ntext 2 Rio-0042\n") +
                    sim::SimRiverService::kInstrumentScript + "version 151\nvar Time 13";
    // A fixed time rather than the present one, so that each run sends the same bytes.
    const int64_t time = CalendarToTime(2026, 3, 7, 14, 5, 9);
    for (int i = 0; i < 8; ++i) {
        char byte[4];
        // Writes the 64-bit time lowest byte first: a value of 0x0102 would give " 02 01" and then
        // six times " 00". The cast to uint8_t keeps each byte to two digits, so a blank, the
        // digits and the closing zero just fill the four characters.
        std::snprintf(byte, sizeof byte, " %02X", unsigned(uint8_t(uint64_t(time) >> (8 * i))));
        s += byte;
    }
    return s + "\n";
}

void BM_SumaraRefreshLive(benchmark::State& state) {
    sim::SimConfig config;
    std::string reason;
    if (!config.ApplyScript(InstrumentScript(), &reason)) {
        state.SkipWithError(reason.c_str());
        return;
    }
    sim::SimInstrument instrument(config);
    instrument.AddService(std::make_shared<sim::SimRiverService>());
    if (!instrument.Start()) {
        state.SkipWithError("the simulated instrument did not start");
        return;
    }
    auto session = std::make_unique<Session>(u"sim", u"sim", nullptr, nullptr);
    auto port = std::make_unique<ComPortDriver>();
    if (!port->OpenByPath(instrument.DevicePath().c_str())) {
        state.SkipWithError("the instrument's port did not open");
        instrument.Stop();
        return;
    }
    port->SetBaudRate(115200);
    // The session takes over the port in the next line, so the plain pointer is kept for attaching
    // the stream and connecting.
    ComPortDriver* stream = port.get();
    session->SetSerialPort(std::move(port));
    session->AttachStream(stream, false);
    SystemConnection connection(session->Client(), session->SystemInfo());
    if (!connection.Connect(stream, nullptr)) {
        state.SkipWithError("no connection to the simulated instrument");
        session->AttachStream(nullptr, false);
        instrument.Stop();
        return;
    }
    RiverDataCollector collector(connection);
    session->SetConnection(&connection);
    session->SetCommandObject(&collector);
    session->ReadInstrumentState(nullptr);
    {
        // The rig has a scope of its own because its page holds the session's address: the page
        // must be gone before the session is reset below.
        PageRig rig(*session);
        for (auto _ : state) rig.page.RefreshPage();
        const std::string rows = rig.page.Panel().Document().FindById("tblSetTime")->InnerText();
        // The clock's row shows that the page was filled for a connected instrument; without it
        // the time would be that of a different page.
        if (rows.find("ADP Time") == std::string::npos) state.SkipWithError("no clock row");
    }
    // The stream and the command object are detached while both still exist, then the session
    // goes, and the instrument at the other end of the line stops last.
    session->AttachStream(nullptr, false);
    session->SetCommandObject(nullptr);
    session.reset();
    instrument.Stop();
}
BENCHMARK(BM_SumaraRefreshLive)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tessaro::RunHeadlessBenchmarks(argc, argv); }
