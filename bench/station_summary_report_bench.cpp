// The stationary discharge summary report of a section of 100 stations (the synthetic
// river of tests/support/station_section.h, ice, slush and an island included):
// milliseconds to fill the loaded report template, and to build the ".dis" text file.
// Goal: the page of 100 stations in under 0.5 s.
#include <benchmark/benchmark.h>

#include <string>

#include "base/localizer.h"
#include "bench/bench_size.h"
#include "platform/ui/html/html_dom.h"
#include "reports/ui/dlg_summary_report.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"
#include "stationary/reports/station_summary_report.h"
#include "tests/support/station_section.h"

namespace {

using namespace tessaro;

const int kStations = BenchSize(100, 6);

struct Section {
    Section() {
        SetProgramStringModule(&StationaryStringModule());
        StationModel& model = session.Model();
        model.process = 2;
        // An island of a tenth of the section's width, so that kStations are measured.
        const int island = kStations / 10;
        for (const StationRecord& r :
             test::MakeStations(test::SectionLayout(kStations + island, 0.5, 4.0, 40, island)))
            model.stations.Add(r);
        model.Recompute();
        model.siteInfo.SetField(kSiteName, u"Bow River", 0);
        platform::ui::HtmlDocument doc;
        ok = doc.LoadFile(std::string(TESSARO_SOURCE_DIR) +
                          "/stationary/program/Resources/Reports/summary.htm");
        page = doc.OuterHtml();
    }
    StationSummaryReport Report() {
        StationSummaryReport report(catalog, kStationReportVersion);
        report.Attach(&session.Model().siteInfo, &session, ReportStateOf(session));
        return report;
    }

    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};
    StationSession session{&localizer};
    std::string page;
    bool ok = false;
};

Section& TheSection() {
    static Section s;
    return s;
}

void BM_FillStationSummaryPage(benchmark::State& state) {
    Section& s = TheSection();
    if (!s.ok) {
        state.SkipWithError("the report template could not be loaded");
        return;
    }
    for (auto _ : state) {
        platform::ui::HtmlDocument doc;
        doc.Parse(s.page);
        StationSummaryReport report = s.Report();
        HtmlReportPage page(doc);
        report.FillReportPage(page);
        benchmark::DoNotOptimize(doc.ChangeStamp());
    }
    state.counters["stations"] = s.session.Model().stations.Count();
}
BENCHMARK(BM_FillStationSummaryPage)->Unit(benchmark::kMillisecond);

void BM_StationSummaryTextFile(benchmark::State& state) {
    Section& s = TheSection();
    for (auto _ : state) {
        const std::string text = s.Report().TextReport();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["stations"] = s.session.Model().stations.Count();
}
BENCHMARK(BM_StationSummaryTextFile)->Unit(benchmark::kMillisecond);

}  // namespace
