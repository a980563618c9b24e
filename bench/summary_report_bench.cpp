// The discharge summary report of a measurement of 100 transects (the synthetic river
// of tests/support/summary_measurement.h): milliseconds to fill the loaded report
// template, and to build the ".dis" text file. Goal: the page of 100 transects in well
// under a second.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "bench/bench_size.h"
#include "platform/ui/html/html_dom.h"
#include "reports/summary_report.h"
#include "reports/ui/dlg_summary_report.h"
#include "tests/support/summary_measurement.h"

namespace {

using namespace tessaro;

// The smaller size is used under the smoke switch, so the "transects" counter reports 5 there
// instead of 100.
const int kTransects = BenchSize(100, 5);

// Inputs shared by both benchmarks. The localizer is declared first because the catalogue and the
// site take it while they are constructed.
struct Measurement {
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    TransectList list;
    SiteInformation site{&localizer};
    std::vector<std::unique_ptr<Session>> sessions;
    std::string page;
    bool ok = true;

    Measurement() {
        catalog.AppendDefaultLists();
        FillSummarySite(site);
        // Stops at the first transect that fails, leaving ok false. The last field in the braces
        // is false for i = 3, 13, 23 and so on, which makes 10 of the 100 transects.
        for (int i = 0; i < kTransects && ok; ++i)
            ok = AddSessionTransect(
                list, sessions,
                {u"/data/river/Bridge.tsdr", "Rio-0042", 412,
                 CalendarToTime(2024, 5, 17, 9, 0, 0) + i * 600'000'000LL, 1, i % 10 != 3},
                i % 4);
        DischargeSummaryTable(catalog, list).Fill({});
        platform::ui::HtmlDocument doc;
        ok = ok && doc.LoadFile(std::string(TESSARO_SOURCE_DIR) + "/Resources/Reports/summary.htm");
        // Kept as text so that each iteration can parse an unfilled page of its own.
        page = doc.OuterHtml();
    }
    // The report is given the addresses of list and site, so it may be used only while this
    // Measurement exists.
    SummaryReport Report() {
        SummaryReport report(catalog, "4.2");
        SummaryReportSources sources;
        sources.transects = &list;
        sources.siteInfo = &site;
        report.SetSources(sources);
        return report;
    }
};

// Built on the first call and reused afterwards. Both benchmarks call it ahead of their timed
// loop, so building the data is not measured.
Measurement& TheMeasurement() {
    static Measurement m;
    return m;
}

void BM_FillSummaryPage(benchmark::State& state) {
    Measurement& m = TheMeasurement();
    if (!m.ok) {
        state.SkipWithError("the measurement could not be built");
        return;
    }
    for (auto _ : state) {
        // Parsing the page and setting up the report are timed along with the filling.
        platform::ui::HtmlDocument doc;
        doc.Parse(m.page);
        SummaryReport report = m.Report();
        HtmlReportPage page(doc);
        report.FillDocument(page);
        benchmark::DoNotOptimize(doc.ChangeStamp());
    }
    state.counters["transects"] = kTransects;
}
BENCHMARK(BM_FillSummaryPage)->Unit(benchmark::kMillisecond);

void BM_SummaryTextFile(benchmark::State& state) {
    Measurement& m = TheMeasurement();
    if (!m.ok) {
        state.SkipWithError("the measurement could not be built");
        return;
    }
    for (auto _ : state) {
        SummaryReport report = m.Report();
        benchmark::DoNotOptimize(report.TextFile());
    }
}
BENCHMARK(BM_SummaryTextFile)->Unit(benchmark::kMillisecond);

}  // namespace
