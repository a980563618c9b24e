// The small dialogs for a person to look at and for screenshots:
//   dialogs_demo                      a plot whose axes open "Set Scale" on a double click
//                                     (the plot takes the range chosen)
//   dialogs_demo --shots <folder>     saves each dialog as a PNG and ends: the scale
//                                     dialog over the plot and the plot rescaled after it,
//                                     "Set System Time" over the clock of a simulated
//                                     instrument on a pseudo-terminal (the time is then
//                                     set), "PitchRoll", "Program Settings", About,
//                                     "Administrator Mode", "Enter Time between tabs" and
//                                     the station dialog with its depth picture
//   dialogs_demo --recordings <folder> writes recordings of a synthetic river for the
//                                     Processing Toolbox to work on ("Bridge_000.tsdr" to
//                                     "Bridge_002.tsdr", a loop test "Loop_...r.tsdr") and a
//                                     CTD cast taken on Bridge_000's track at its middle
//                                     sample ("Cast_on_track.ctd"), and ends
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "app/app_settings.h"
#include "base/localizer.h"
#include "base/time_base.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/ui/about_dlg.h"
#include "dialogs/ui/dlg_app_settings.h"
#include "dialogs/ui/dlg_pitch_roll.h"
#include "dialogs/ui/dlg_scale.h"
#include "dialogs/ui/dlg_set_time.h"
#include "dialogs/ui/dlg_station.h"
#include "dialogs/ui/dlg_system_settings.h"
#include "link/com_port_driver.h"
#include "measurement/set_time_command.h"
#include "measurement/system_connection.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/grab.h"
#include "platform/ui/window.h"
#include "plot/plot_font.h"
#include "plot/ui/demo/demo_scene.h"
#include "plot/ui/graph_handler.h"
#include "sim/sim_instrument.h"
#include "tests/support/ctd_cast_file.h"
#include "tests/support/recording_file.h"
#include "tests/support/synthetic_transect.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"

using namespace tessaro;
namespace ui = platform::ui;

namespace {

constexpr int32_t kLeftParameter = 10001;
constexpr int32_t kRightParameter = 10059;

// The demo plot: a double click on the left or right axis band opens the scale dialog
// for that axis (the other one offered as the mirror); the axes follow the catalogue.
class ScaleDemoHandler : public IGraphHandler {
public:
    explicit ScaleDemoHandler(ParameterCatalog& catalog) : catalog_(catalog) {}
    void CreateLayers(std::unique_ptr<IGraph> graph) {
        Attach(&catalog_, std::move(graph));
        demo::BuildDemoScene(*GetGraph(), data_);
        defaultLeft_ = data_.y;
        defaultRight_ = data_.right;
    }
    int32_t OnSessionEvent(int32_t, int32_t, int32_t) override { return 0; }
    int32_t OnUiEvent(int32_t code, int32_t id) override {
        if (code != kUiRangeChanged) return 0;
        if (id == kLeftParameter) Follow(id, data_.y, defaultLeft_);
        if (id == kRightParameter) Follow(id, data_.right, defaultRight_);
        GetGraph()->Redraw();
        return 0;
    }
    int32_t OnLButtonDblClk(int x, int y, bool*) override {
        const int32_t hit = GetGraph()->HitTest(x, y);
        if (hit == kHitLeftBand)
            ShowScaleDialog(GetGraph(), catalog_, kLeftParameter, kRightParameter);
        if (hit == kHitRightBand)
            ShowScaleDialog(GetGraph(), catalog_, kRightParameter, kLeftParameter);
        return 0;
    }

private:
    // A manual range in display units, largest value at the top; automatic: the scene's.
    void Follow(int32_t id, AxisRange& range, const AxisRange& automatic) {
        const ParameterEntry* e = catalog_.FindEntry(id);
        if (!e || e->autoScale) {
            range = automatic;
            return;
        }
        double scale = 1, offset = 0;
        catalog_.GetEntryConversion(e, scale, offset);
        range = {offset + scale * e->maximum, offset + scale * e->minimum, offset + scale * e->step,
                 e->precision};
    }

    ParameterCatalog& catalog_;
    demo::DemoSceneData data_;
    AxisRange defaultLeft_, defaultRight_;
};

class DemoFrame : public ui::Window {
public:
    IGraph* graph = nullptr;

protected:
    void OnSize(int width, int height) override {
        if (graph) graph->Move({0, 0, width, height});
    }
};

std::string g_folder;
bool g_ok = true;

// Saves the dialog once it has drawn, then runs the given step (a click) on it.
void ShootNext(const std::string& name, std::function<void(ui::Dialog&)> then) {
    ui::SetDialogHook([name, then](ui::Dialog& d) {
        // Clearing the hook destroys this lambda: what it holds is copied out first.
        const std::string file = g_folder + "/" + name;
        const std::function<void(ui::Dialog&)> step = then;
        ui::SetDialogHook({});
        ui::Application::Instance()->PumpEvents(300, nullptr, [] { return false; });
        const bool saved = ui::GrabToPng(d, file);
        std::printf("%s %s\n", saved ? "saved" : "could not save", file.c_str());
        g_ok = g_ok && saved;
        step(d);
    });
}

// "Set System Time" over the clock of a simulated instrument: the dialog is shown with
// the instrument's time, "Use PC time" is cleared, a time is picked and set.
bool SetTimeOnSimulator(ui::Window& owner) {
    sim::SimConfig config;
    std::string reason;
    if (!config.ApplyScript("rate 115200\ntext 1 TQ-K4\ntext 2 Rio-0042\nversion 150\n"
                            "var Time 13 00 80 C6 A4 7E 8D 03 00\n",
                            &reason)) {
        std::fprintf(stderr, "simulator script: %s\n", reason.c_str());
        return false;
    }
    sim::SimInstrument instrument(config);
    if (!instrument.Start()) return false;
    ComPortDriver port;
    ZcpReader reader;
    ZcpWriter writer;
    ZcpClient client;
    if (!port.OpenByPath(instrument.DevicePath().c_str())) return false;
    port.SetBaudRate(115200);
    reader.Attach(&port, 16399);
    writer.Attach(&port);
    client.Attach(&reader, &writer);
    ZcpSystemInfo info;
    SystemConnection connection(client, info);
    bool done = false;
    if (connection.Connect(&port, nullptr)) {
        struct Steps final : ISetTimeSteps {
            ui::Window* owner = nullptr;
            void ShowStatus(uint32_t id) override {
                std::printf("status: %s\n", Localizer::LoadStringUtf8(id).c_str());
            }
            void HideStatus() override {}
            void ShowFailure(uint32_t id) override {
                std::printf("failed: %s\n", Localizer::LoadStringUtf8(id).c_str());
            }
            SetTimeChoice Choose(int64_t instrumentTime) override {
                DlgSetTime dlg;
                dlg.SetTime(instrumentTime);
                const bool ok = dlg.Run(owner) == ui::kIdOk;
                return {ok, dlg.UsePcTime(), dlg.GetTime()};
            }
        } steps;
        steps.owner = &owner;
        if (!g_folder.empty())
            ShootNext("set_time.png", [](ui::Dialog& d) {
                d.ClickItem(DlgSetTime::kUsePcTime);
                ui::DateTime t = d.GetDateTime(DlgSetTime::kDate);
                t.year = 2026, t.month = 12, t.day = 15;
                d.SetDateTime(DlgSetTime::kDate, t);
                t.hour = 9, t.minute = 45, t.second = 0, t.millisecond = 0;
                d.SetDateTime(DlgSetTime::kTime, t);
                d.ClickItem(DlgSetTime::kSetTime);
            });
        const SetTimeResult r =
            RunSetTimeCommand(connection, nullptr, steps, nullptr, info.definitionVersion);
        char text[50];
        std::printf(
            "outcome %d, instrument clock %s\n", int(r.outcome),
            r.timeSet ? FormatTimeText(r.sent, "[Y]-[M]-[D] [H]:[m]:[s]", text) : "unchanged");
        done = r.timeSet || g_folder.empty();
    }
    connection.Release();
    client.Attach(nullptr, nullptr);
    instrument.Stop();
    port.Close();
    return done;
}

}  // namespace

// Three crossings of a synthetic river (each a little faster) and a loop test.
int WriteRecordings(const std::string& folder) {
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        SyntheticTransect river;
        river.samples = 40;
        river.edgeSamples = 4;
        river.coefficient = 0.8 + 0.05 * i;
        const std::string name =
            i < 3 ? "Bridge_00" + std::to_string(i) + ".tsdr" : "Loop_20261215101500r.tsdr";
        ok = WriteRecordingFile(folder + "/" + name, uint32_t(river.samples),
                                [&](uint32_t n) { return river.RecordedSample(int32_t(n)); }) &&
             ok;
    }
    // The recordings' boat runs north along 11 degrees east from 48 degrees north, a
    // metre a second (111320 m to a degree of latitude): the cast lies on sample 20.
    const SyntheticTransect river;
    const double latitude = 48.0 + 20 * river.groundNorth / 111320.0;
    ok = WriteCtdCastFile(folder + "/Cast_on_track.ctd",
                          {{1, 500, 12, 0.2f, 20}, {2, 500, 12, 1.2f, 21}, {3, 500, 12, 2.4f, 22}},
                          {{11.0, latitude, 400, 1.5f, 2.5f, 9}}, 100, 150) &&
         ok;
    return ok ? 0 : 1;
}

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--shots") == 0) g_folder = argv[i + 1];
        if (std::strcmp(argv[i], "--recordings") == 0) return WriteRecordings(argv[i + 1]);
    }
    ui::Application app(argc, argv);
    InitClock(false);
    Localizer localizer;
    localizer.SetLanguage(0);
    LocalizerUi::InstallStringSource();
    ParameterCatalog catalog(localizer, 0);
    catalog.BuildLegendItems();

    DemoFrame frame;
    frame.Create(nullptr, {100, 100, 900, 640}, "Tessaro dialogs",
                 ui::kStyleCaption | ui::kStyleResizable | ui::kStyleVisible);
    const ui::Font font = PlotFont(catalog.Font());
    ScaleDemoHandler handler(catalog);
    std::unique_ptr<IGraph> graph = CreateGraph(&frame, &font, true);
    if (!graph) return 1;
    frame.graph = graph.get();
    handler.CreateLayers(std::move(graph));
    handler.GetGraph()->Move(frame.GetClientRect());
    handler.GetGraph()->Redraw();
    if (g_folder.empty()) return app.Run();

    app.PumpEvents(300, nullptr, [] { return false; });
    // The left axis: manual 0 to 3 m/s in steps of 0.5, mirrored to the right axis.
    ShootNext("scale.png", [](ui::Dialog& d) {
        d.ClickItem(DlgScale::kManual);
        d.SetItemText(DlgScale::kMinimum, "0");
        d.SetItemText(DlgScale::kMaximum, "3");
        d.SetItemText(DlgScale::kStep, "0.5");
        d.ClickItem(DlgScale::kOk);
    });
    const ui::Rect client = frame.GetClientRect();
    bool handled = true;
    handler.OnLButtonDblClk(10, client.Height() / 2, &handled);
    app.PumpEvents(300, nullptr, [] { return false; });
    g_ok = ui::GrabToPng(frame, g_folder + "/scale_applied.png") && g_ok;

    g_ok = SetTimeOnSimulator(frame) && g_ok;

    ShootNext("pitch_roll.png", [](ui::Dialog& d) { d.ClickItem(DlgPitchRoll::kOk); });
    PitchRollLimits limits;
    AskExpectedPitchRoll(&frame, &limits);

    AppSettings settings;
    ShootNext("program_settings.png", [](ui::Dialog& d) { d.ClickItem(DlgAppSettings::kCancel); });
    DlgAppSettings(settings, catalog).Run(&frame);

    ShootNext("about.png", [](ui::Dialog& d) { d.ClickItem(CAboutDlg::kOk); });
    CAboutDlg("4.2").Run(&frame);

    AccessCodes codes;
    int32_t level = 0;
    ShootNext("admin_mode.png", [](ui::Dialog& d) {
        d.SetItemText(DlgAdminMode::kCode, "not-a-code");
        d.ClickItem(DlgAdminMode::kCancel);
    });
    DlgAdminMode(codes, &level).Run(&frame);

    ShootNext("tab_interval.png", [](ui::Dialog& d) { d.ClickItem(ui::kIdCancel); });
    DlgTimeElapse(kCycleIntervalProposed).Run(&frame);

    // The instrument's axes, as "Show XY Orientation" of the system settings shows them.
    ShootNext("xy_orientation.png", [](ui::Dialog& d) { d.ClickItem(DlgXYOrientation::kClose); });
    DlgXYOrientation().Run(&frame);

    // A station under ice with slush at its station step, the focus on the ice thickness:
    // the picture points at the ice. (In the program the station steps open it.)
    uint8_t station[44] = {};
    const uint32_t words[11] = {1, 0, 1250, 600, 2, 350, 700, 4200, 0, 0, 0};
    std::memcpy(station, words, sizeof station);
    const float correction = 0.92f;
    std::memcpy(station + 32, &correction, 4);
    ui::SetDialogHook([](ui::Dialog& d) {
        ui::SetDialogHook({});
        d.FocusItem(kStationEditIceThickness);
        ui::Application::Instance()->PumpEvents(300, nullptr, [] { return false; });
        const std::string file = g_folder + "/station.png";
        const bool saved = ui::GrabToPng(d, file);
        std::printf("%s %s\n", saved ? "saved" : "could not save", file.c_str());
        g_ok = g_ok && saved;
        d.ClickItem(DlgStation::kCancel);
    });
    DlgStation(catalog, station, 2, 4).Run(&frame);
    return g_ok ? 0 : 1;
}
