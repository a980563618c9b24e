// The summary report tests' measurement (tests/support/summary_measurement.h) with its
// catalogue, site information and result texts, and the local clock fixed for "today".
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "reports/summary_report.h"
#include "tests/support/summary_measurement.h"

namespace tessaro {

// Supplies the summary tests with one filled measurement and with reports bound to it. The
// constructor fills the members, Sources hands out pointers to them, and MakeReport joins both
// with this fixed clock, so the output does not depend on the day of the run. A report must not
// outlive its fixture.
inline int64_t SummaryToday() { return CalendarToTime(2024, 6, 3, 9, 0, 0); }

// The golden file of tests/reports/data (written anew under TESSARO_WRITE_GOLDEN).
inline std::string SummaryGolden(const std::string& name, const std::string& text) {
    const std::string path = std::string(TESSARO_REPORTS_DATA) + "/" + name;
    // The temporary stream closes at the end of this statement, so the read below sees the new
    // text, and a run that writes the file compares the text with itself.
    if (std::getenv("TESSARO_WRITE_GOLDEN")) std::ofstream(path, std::ios::binary) << text;
    std::ifstream in(path, std::ios::binary);
    // A missing file fails the test here, and the comparison then gets an empty string.
    EXPECT_TRUE(in) << path;
    std::stringstream golden;
    golden << in.rdbuf();
    return golden.str();
}

class SummaryFixture {
public:
    SummaryFixture() {
        catalog.AppendDefaultLists();
        EXPECT_TRUE(FillSummaryMeasurement(catalog, list, sessions));
        FillSummarySite(site);
    }

    // Builds a new set on each call, so a test can change its copy and pass it to SetSources again
    // without touching the fixture.
    SummaryReportSources Sources() {
        SummaryReportSources s;
        s.transects = &list;
        s.siteInfo = &site;
        s.compassCalText = "File name: CompassCal2024.05.17.txt\r\rCalibration score: M12.34Q3";
        s.systemTestText = "File name: SystemTest_1.txt\r\rSystem Test: PASS";
        return s;
    }
    std::unique_ptr<SummaryReport> MakeReport() {
        auto report = std::make_unique<SummaryReport>(catalog, "4.2");
        report->SetSources(Sources());
        report->localClock = &SummaryToday;
        return report;
    }

    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    TransectList list;
    SiteInformation site{&localizer};
    std::vector<std::unique_ptr<Session>> sessions;
};

}  // namespace tessaro
