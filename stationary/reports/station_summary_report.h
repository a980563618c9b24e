// The discharge summary of one stationary measurement, as the printable page of the
// program's report template "summary.htm" and as the ".dis" text file. Both read the
// same sources: the station list of the session (its active stations in list order),
// the set-up in display units, the ISO and Stats uncertainty of the station model, the
// site information, the instrument texts and the session's flags, and the stationary
// catalogue for captions, units and value texts.
//
// The page is filled through IReportPage (reports/summary_report.h): site texts,
// comments and every value go in as text, never as markup. The text file is built whole
// in memory in ISO 8859-1 (characters above U+00FF become "?"), lines separated by
// CR LF, none before the first or after the last line; WriteSummaryTextFile writes it.
//
// One report per page or file: construct with the catalogue and the version text,
// attach the sources, fill once. The report changes nothing in the session. User-
// interface thread only; the sources are borrowed and outlive the report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reports/summary_report.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"

namespace tessaro {

class StationSession;
class SiteInformation;

// The depth header of a section with a covered station.
inline constexpr char kStationEffectiveDepthHeader[] = "Depth/Effective Depth";

// A set-up entry's caption with its unit: "Rated Discharge (m3/s)"; empty for an id the
// catalogue does not list.
std::string StationSetupCaption(const StationParameterCatalog& catalog, int32_t id);

// The version text the stationary reports print.
inline constexpr char kStationReportVersion[] = "4.2";

// What the report takes from the session window besides the session itself.
struct StationReportState {
    std::string systemType;        // UTF-8
    std::string serialNumber;      // UTF-8
    uint16_t firmwareVersion = 0;  // hundredths: 231 is 2.31
    bool finished = false;         // a live measurement that has just ended
    bool ctdCorrection = false;    // the CTD sound-speed correction is enabled
    bool locked = false;
    // The compass-calibration and system-test texts (UTF-8, "\r" between lines).
    std::string compassCalText;
    std::string systemTestText;
};

// The report state as a session has it: the instrument texts of its data file or
// instrument, its lock and its CTD correction; the caller adds the finished flag and
// the two result texts.
StationReportState ReportStateOf(const StationSession& session);

// The discharge results of the active stations, display units.
struct StationDischargeResults {
    double totalArea = 0, totalWidth = 0, totalQ = 0;
    double meanVelocity = 0;  // NaN when the total area is 0 (shown "--")
    double maxDepth = 0;      // raw metres, times 3.28084 in English units
    double maxVelocity = 0;
    double meanFlowAngle = 0, meanTemperature = 0;
    double ratedDischarge = 0, independentTemperature = 0;
    double meanGaugeHeight = 0;
};

class StationSummaryReport {
public:
    StationSummaryReport(StationParameterCatalog& catalog, std::string versionText);

    void Attach(const SiteInformation* siteInfo, StationSession* session, StationReportState state);

    // Fills the loaded template; elements the template lacks are skipped.
    void FillReportPage(IReportPage& page);
    // The whole ".dis" file, ISO 8859-1.
    std::string TextReport() const;

    StationDischargeResults Results() const;
    // The long date of the last active station; empty without one.
    std::string MeasurementDate() const;

private:
    std::vector<const StationRecord*> Active() const;
    double Value(const StationRecord& r, int32_t id) const;
    double SetupValue(int32_t id) const;
    std::string Text(const StationRecord& r, int32_t id) const;
    std::string Number(double value, int decimals) const;
    std::string Percent(double fraction) const;
    bool SiteLine(int32_t key, std::string& label, std::string& value) const;
    std::vector<int32_t> SetupIds() const;
    // The set-up entry's caption with its unit (in the program's language for the page,
    // the entry's own English one for the text file) and its value.
    bool SetupLine(int32_t id, std::string& caption, std::string& value, bool inLanguage = false) const;
    struct UncertaintyRow {
        std::string label, iso, stats;
    };
    std::vector<UncertaintyRow> UncertaintyRows() const;
    std::string StationCell(const StationRecord& r, int32_t id, double rated, bool& italic) const;

    StationParameterCatalog& catalog_;
    std::string versionText_;
    const SiteInformation* siteInfo_ = nullptr;
    StationSession* session_ = nullptr;
    StationReportState state_;
};

}  // namespace tessaro
