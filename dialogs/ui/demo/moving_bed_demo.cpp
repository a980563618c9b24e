// The moving-bed tests' analysis windows for screenshots, over transects of the
// synthetic river:
//   moving_bed_demo --shots <folder>   the results of a stored loop test file, the SMBA
//                                      analysis after its first and second file, and
//                                      the summary report with its loop and SMBA
//                                      sections, printed to "summary_moving_bed.pdf"
// In the program the loop and SMBA files open from the main toolbar's method-file
// button; the live test dialogs run from "LoopMethod" and "SmbaMethod".
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/application.h"
#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/ui/dlg_loop_method.h"
#include "dialogs/ui/dlg_smba_method.h"
#include "platform/ui/application.h"
#include "platform/ui/demo_shots.h"
#include "reports/summary_report.h"
#include "reports/ui/dlg_summary_report.h"
#include "tests/support/summary_measurement.h"

using namespace tessaro;
namespace ui = platform::ui;
namespace demo = platform::ui::demo;

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--shots") == 0) demo::ShotFolder() = argv[i + 1];
    if (demo::ShotFolder().empty()) {
        std::fprintf(stderr, "usage: moving_bed_demo --shots <folder>\n");
        return 2;
    }
    ui::Application toolkit(argc, argv);
    Application app;
    Localizer localizer;
    localizer.SetLanguage(0);
    LocalizerUi::InstallStringSource();
    ParameterCatalog catalog(localizer, 0);
    catalog.AppendDefaultLists();
    catalog.BuildLegendItems();

    TransectList list;
    std::vector<std::unique_ptr<Session>> sessions;
    if (!FillSummaryMeasurement(catalog, list, sessions)) return 1;
    const SummaryTransect loopFile{u"/data/river/Loop_20240517093000r.tsdr", "Rio-0042", 412,
                                   CalendarToTime(2024, 5, 18, 9, 0, 0),     1,          false};
    if (!AddSessionTransect(list, sessions, loopFile, 4)) return 1;
    Session& loop = *sessions.back();
    loop.isLoopTest = 1;
    app.loopFileName = "Loop_20240517093000r.tsdr";

    demo::OnNextDialog([](ui::Dialog& d) {
        demo::Grab(d, "loop_results.png");
        d.ClickItem(CDlgLoopMethodResults::kRepeat);
    });
    CDlgLoopMethodResults(app, loop, catalog).Run(nullptr);

    // The SMBA test dialog over a stored transect of its own (the dialog empties its
    // sample lists), its countdown ring at 180 of 300; in the program it runs on a
    // connected instrument.
    TransectList scratch;
    const SummaryTransect station{u"/data/river/Smba_station.tsdr", "Rio-0042", 412,
                                  CalendarToTime(2024, 5, 17, 10, 0, 0), 1, false};
    if (!AddSessionTransect(scratch, sessions, station, 0)) return 1;
    demo::OnNextDialog([](ui::Dialog& d) {
        auto& smba = static_cast<CDlgSmbaMethod&>(d);
        smba.Test().onCountdown(180, 300);
        demo::Pump();
        demo::Grab(d, "smba_method.png");
        d.EndDialog(ui::kIdCancel);
    });
    CDlgSmbaMethod(app, *sessions.back(), nullptr, catalog, 300, 3).Run(nullptr);

    // Two stored SMBA tests, analysed one after the other.
    const char* names[] = {"Smba_20240517100000r.tsdr", "Smba_20240517101500r.tsdr"};
    for (int i = 0; i < 2; ++i) {
        const std::u16string path = u"/data/river/" + Utf8ToUtf16(names[i]);
        const SummaryTransect smbaFile{
            path.c_str(), "Rio-0042", 412, CalendarToTime(2024, 5, 17, 10, 15 * i, 0), 1, false};
        if (!AddSessionTransect(scratch, sessions, smbaFile, i)) return 1;
        app.smbaFileName = names[i];
        demo::OnNextDialog([i](ui::Dialog& d) {
            demo::Grab(d, i == 0 ? "smba_analysis_first.png" : "smba_analysis.png");
            d.ClickItem(CDlgSmbaMethodResults::kComplete);
        });
        CDlgSmbaMethodResults(app, *sessions.back(), catalog, i).Run(nullptr);
    }

    // The report with both sections, shown and printed.
    SummaryReport report(catalog, Application::kVersionText);
    SummaryReportSources sources;
    sources.transects = &list;
    sources.loopFileName = app.loopFileName;
    sources.smbaResults = &app.SmbaResults();
    report.SetSources(sources);
    DlgSummaryReport dlg(report,
                         std::string(TESSARO_SOURCE_DIR) + "/Resources/Reports/summary.htm");
    demo::OnNextDialog([&dlg](ui::Dialog& d) {
        demo::Grab(d, "summary_report_moving_bed.png");
        dlg.Panel().Panel().SetPrintFileForTests(demo::ShotFolder() + "/summary_moving_bed.pdf");
        if (dlg.Panel().Print() != 1) demo::ShotsSaved() = false;
        d.EndDialog(ui::kIdCancel);
    });
    dlg.Run(nullptr);
    return demo::ShotsSaved() ? 0 : 1;
}
