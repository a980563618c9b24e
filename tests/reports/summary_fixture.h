// The summary report tests' measurement (tests/support/summary_measurement.h) with its
// catalogue, site information and result texts, and the local clock fixed for "today".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "reports/summary_report.h"
#include "tests/support/summary_measurement.h"

namespace tessaro {

inline int64_t SummaryToday() { return CalendarToTime(2024, 6, 3, 9, 0, 0); }

class SummaryFixture {
public:
    SummaryFixture() {
        catalog.AppendDefaultLists();
        EXPECT_TRUE(FillSummaryMeasurement(catalog, list, sessions));
        FillSummarySite(site);
    }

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
