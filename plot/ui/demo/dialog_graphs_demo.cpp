// Shows the graphs the measurement dialogs host, each driven by its handler the way its
// dialog will drive it, over data recorded as a synthetic moving-boat transect
// (tests/support/synthetic_transect.h) of a rocking boat:
//   - "BeamCheck": the signal level of each beam of the sample at the cursor against
//     range, as a beam-check ping set;
//   - "Compass Cal Time Series": the pitch of every sample with the limits -5 to 5
//     (roll -8 to 8);
//   - "Smba Moving Bed Velocity": three stationary tests over a bed moving at different
//     speeds, through the SMBA calculator's running mean;
//   - the discharge series: one bar per transect of a day's transect list.
//   dialog_graphs_demo [--english] [--compass 10002|10003] [--screenshot <file>]
// With a file the window is saved as a PNG once it has drawn, and the demo ends.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "measurement/transect_list.h"
#include "platform/ui/application.h"
#include "platform/ui/grab.h"
#include "platform/ui/window.h"
#include "plot/handler_routines.h"
#include "plot/plot_font.h"
#include "plot/ui/beam_check_handler.h"
#include "plot/ui/discharge_series_handler.h"
#include "plot/ui/smba_method_handler.h"
#include "processing/smba_moving_bed.h"
#include "tests/support/synthetic_transect.h"

using namespace tessaro;
namespace ui = platform::ui;

namespace {

constexpr int32_t kDialogTab = 2560;

// Four plots in a two by two grid.
class DemoFrame : public ui::Window {
public:
    IGraph* graphs[4] = {};

    void Place(int width, int height) {
        for (int i = 0; i < 4; ++i)
            if (graphs[i])
                graphs[i]->Move({(i % 2) * width / 2, (i / 2) * height / 2, (i % 2 + 1) * width / 2,
                                 (i / 2 + 1) * height / 2});
    }

protected:
    void OnSize(int width, int height) override { Place(width, height); }
};

// A transect whose boat pitches and rolls; the signal fades with range, a little
// differently in each beam.
bool RecordRockingTransect(TransectData& transect) {
    SyntheticTransect t;
    t.samples = 150;
    t.edgeSamples = 10;
    t.cells = 30;
    t.cellSizeMm = 200;
    return t.Record(transect, [&](int32_t i, SampleRecord& r) {
        auto sensors = LoadBlock<SampleSensorsBlock>(r.data.adpSensors);
        sensors.pitch = int16_t(std::lround(300 * std::sin(i * 0.31) + 80 * std::sin(i * 1.7)));
        sensors.roll = int16_t(std::lround(550 * std::sin(i * 0.13) + 60 * std::cos(i * 2.3)));
        StoreBlock(sensors, r.data.adpSensors);
        for (int b = 0; b < 4; ++b)
            for (int c = 0; c < t.cells; ++c)
                r.data.amp[b][c] = int16_t(
                    std::lround(10 * std::max(5.0, 92 - 2.4 * c - 4 * b + 2 * std::sin(c + b))));
    });
}

// A stationary moving-bed test: the boat held still while its bottom track sees the bed
// move upstream at bedSpeed m/s.
std::vector<double> SmbaTest(double bedSpeed, int32_t samples) {
    SyntheticTransect t;
    t.samples = samples;
    t.edgeSamples = 0;
    t.groundNorth = 0.01;
    TransectData transect;
    const bool recorded = t.Record(transect, [&](int32_t i, SampleRecord& r) {
        auto bt = LoadBlock<SampleBottomTrackBlock>(r.data.adpBtrack);
        const double wobble = 0.3 * std::sin(i * 0.5 + bedSpeed * 40);
        bt.vel[0] = int16_t(std::lround(bedSpeed * (1 + wobble) * 1000));
        StoreBlock(bt, r.data.adpBtrack);
    });
    if (!recorded) return {};
    SmbaCalculator smba;
    smba.ComputeStatistics(transect.listB);
    return smba.series;
}

// Eight transects of a day, their totals scattered round the synthetic transect's.
void FillTransectList(TransectList& list) {
    for (int i = 0; i < 8; ++i) {
        TransectSummaryRecord r = EmptyTransectSummary();
        r.startTime = 846720000000000 + int64_t(i) * 600 * 1000000;
        r.durationUs = int64_t(240 + 20 * (i % 3)) * 1000000;
        r.use = 1;
        r.slots[0].totalDischarge = float(42.0 + 3.0 * std::sin(i * 1.3));
        std::snprintf(r.name, sizeof r.name, "Bridge_%03d", i);
        uint8_t bytes[kTransectSummarySize];
        std::memcpy(bytes, &r, sizeof bytes);
        list.AddSummary(bytes);
    }
    list.UpdateStatistics();
}

}  // namespace

int main(int argc, char** argv) {
    std::string shot;
    bool english = false;
    int32_t compassParameter = 10002;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--english") == 0) english = true;
        if (i + 1 < argc && std::strcmp(argv[i], "--screenshot") == 0) shot = argv[i + 1];
        if (i + 1 < argc && std::strcmp(argv[i], "--compass") == 0)
            compassParameter = std::atoi(argv[i + 1]);
    }
    ui::Application app(argc, argv);
    Localizer localizer;
    localizer.SetLanguage(0);
    LocalizerUi::InstallStringSource();
    ParameterCatalog catalog(localizer, 0);
    catalog.BuildLegendItems();
    if (english) catalog.unitSystem = kUnitsEnglish;

    Session session(u"rocking transect", u"rocking transect", nullptr, nullptr);
    if (!RecordRockingTransect(session.Transect())) {
        std::fprintf(stderr, "the transect could not be recorded\n");
        return 1;
    }
    SampleList& samples = session.Transect().listB;
    samples.cursor = samples.Count() / 2;

    DemoFrame frame;
    frame.Create(nullptr, {100, 100, 1300, 900}, "Dialog graphs",
                 ui::kStyleCaption | ui::kStyleResizable | ui::kStyleVisible);
    const ui::Font font = PlotFont(catalog.Font());
    TabWindowLayout& tab = catalog.GetDisplaySettings().GetTabWindowLayout(kDialogTab);
    const char* titles[4] = {BeamCheckGraphHandler::kWindowText,
                             CompassCalTimeSeriesHandler::kWindowText,
                             SmbaMethodGraphHandler::kWindowText, "Discharge Series"};
    std::unique_ptr<IGraph> graphs[4];
    for (int i = 0; i < 4; ++i) {
        graphs[i] = CreateGraph(&frame, &font, true);
        if (!graphs[i]) {
            std::fprintf(stderr, "the plot windows could not be created\n");
            return 1;
        }
        graphs[i]->SetText(titles[i]);
        frame.graphs[i] = graphs[i].get();
    }

    // The beam check: the sample's signal per beam as one ping set.
    BeamCheckGraphHandler beams;
    beams.CreateLayers(&catalog, std::move(graphs[0]));
    beams.SetLayout(&tab.GetGraphLayout(kDialogTab | 1, 10012, 10000, 10000, 10000, 2));
    const SampleRecord& sample = *samples.At(samples.cursor);
    CellValues signal;
    catalog.GetCellValues(sample, 10012, -1, signal);
    BeamCheckProfile profile;
    profile.beamCount = std::min<uint32_t>(sample.data.adpProfile.nbeams, 4);
    profile.cellCount = profile.beamCount ? uint32_t(signal.Count()) / profile.beamCount : 0;
    profile.ampMaxValue = 1100;
    const double first = SampleValueOf(catalog, sample, 10066);
    const double size = SampleValueOf(catalog, sample, 10067);
    for (uint32_t c = 0; c < profile.cellCount; ++c)
        profile.range.push_back(first + (c + 0.5) * size);
    for (uint32_t b = 0; b < profile.beamCount; ++b)
        for (uint32_t c = 0; c < profile.cellCount; ++c)
            profile.intensity[b].push_back(signal.values[b * profile.cellCount + c]);

    // The compass series: pitch (or roll) of every sample.
    CompassCalTimeSeriesHandler compass;
    compass.CreateLayers(&catalog, std::move(graphs[1]), false);
    compass.SetLayout(
        &tab.GetGraphLayout(kDialogTab | 2, 10006, compassParameter, 10000, 10000, 0));
    compass.limits = {-5, 5, -8, 8};
    std::vector<double> angles;
    for (int i = 0; i < samples.Count(); ++i)
        angles.push_back(SampleValueOf(catalog, *samples.At(i), compassParameter));

    // Three SMBA tests.
    SmbaMethodGraphHandler smba;
    smba.CreateLayers(&catalog, std::move(graphs[2]));
    smba.SetLayout(&tab.GetGraphLayout(kDialogTab | 3, 10035, 10000, 10000, 10000, 2));

    // The day's transects.
    TransectList list;
    FillTransectList(list);
    DischargeSeriesHandler series;
    series.CreateLayers(&catalog, std::move(graphs[3]));
    series.SetLayout(&tab.GetGraphLayout(kDialogTab | 4, 10035, 10053, 10000, 10000, 2));
    series.SetSession(&session);

    const ui::Rect client = frame.GetClientRect();
    frame.Place(client.Width(), client.Height());
    beams.SetProfile(&profile);
    compass.SetValues(angles);
    smba.AddSeries(SmbaTest(0.05, 60), true, u"Smba_001");
    smba.AddSeries(SmbaTest(0.12, 80), false, u"Smba_002");
    smba.AddSeries(SmbaTest(0.08, 70), false, u"Smba_003");
    series.SetTransectList(&list);

    if (shot.empty()) return app.Run();
    app.PumpEvents(500, nullptr, [] { return false; });
    const bool saved = ui::GrabToPng(frame, shot);
    std::printf("%s %s\n", saved ? "saved" : "could not save", shot.c_str());
    return saved ? 0 : 1;
}
