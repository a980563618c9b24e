/*
 * Builds the measurement summary twice from the same figures: as rows and texts put into an
 * HTML-like page, and as one text for a file. Attach() supplies the site information, the session
 * and the state texts. Both outputs then draw on the same helpers, which read station and set-up
 * values through the catalogue, so the catalogue's current unit system decides the units.
 * Results() computes the section's totals and means afresh on each call, whereas the uncertainty
 * figures are taken ready-made from the session's model. The two outputs differ on purpose-built
 * points such as decimals, settings listed and how a station's depth is shown.
 */
#include "stationary/reports/station_summary_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/localizer.h"
#include "catalogue/site_information.h"
#include "reports/mat_file.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {

namespace {

constexpr int32_t kLatitude = 10079;
constexpr int32_t kLongitude = 10080;
constexpr int32_t kStationSummaryReportTemperature = 10005;
constexpr int32_t kFlowAngle = 10042;
constexpr int32_t kPercentOfTotal = 10054;
constexpr int32_t kDepth = 10059;
constexpr int32_t kSurfaceType = 10107;
constexpr int32_t kIceDepth = 10109;
constexpr int32_t kSlushDepth = 10110;
constexpr int32_t kPercentOfRated = 10129;
constexpr int32_t kArea = 10132;
constexpr int32_t kGaugeHeight = 10144;
constexpr int32_t kVelocityProfile = 10158;
constexpr int32_t kStationQ = 10171;
constexpr int32_t kWidth = 10174;
constexpr int32_t kStationSummaryReportRatedDischarge = 20017;
constexpr int32_t kStationSummaryReportUserTemperature = 20033;
constexpr int32_t kStationSummaryReportFixedSoundSpeed = 20034;
constexpr int32_t kStationSummaryReportUseMeasuredTemperature = 20035;
constexpr int32_t kStationSummaryReportUseFixedSoundSpeed = 20036;
constexpr int32_t kStationSummaryReportWaterTemperature = 20037;
constexpr double kStationSummaryReportFeetPerMetre = 3.28084;
constexpr const char* kCrLf = "\r\n";
constexpr const char* kNoValue = "--";

struct StationSummaryReportFixedText {
    const char* id;
    uint32_t string;
};
// Pairs a page element's id with the string put into it. FillReportPage() writes these first and
// may later replace the texts of "tdDepth" and "tdPercentDischarge".
constexpr StationSummaryReportFixedText kFixedTexts[] = {
    {"aPrint", 26892},
    {"aSave", 27237},
    {"tdPageTitle", 26850},
    {"spanDate", kStrStationDateMeasured},
    {"divSiteInformation", 26852},
    {"divMeasurementInformation", 26853},
    {"divSystemInformation", 26854},
    {"divSystemSetup", 26855},
    {"divUnits", 26856},
    {"divDischargeCalculationSettings", 26857},
    {"divDischargeResults", 26858},
    {"divMeasurementResults", 26859},
    {"divDischargeUncertainty", kStrStationUncertainty},
    {"tdMeasurementTime", 26861},
    {"tdLocation", kStrStationLocation},
    {"tdSurfaceCondition", kStrWaterSurfaceType},
    {"tdTemperature", 26410},
    {"tdDepth", 26442},
    {"tdAngle", kStrFlowAngle},
    {"tdMeanVel", kStrMeanVelocity},
    {"tdArea", 26440},
    {"tdFlow", 26528},
    {"tdPercentDischarge", 26434},
    {"divComments", 26879},
    {"divCompassCal", 25153},
    {"divSystemTest", 26283},
    {"divParametersMarked", 26880},
    {"spanReportGenerated", kStrStationReportGenerated},
    {"divFileLocation", kStrStationFileLocation},
};

// The units block: label string and parameter.
constexpr std::pair<uint32_t, int32_t> kUnitRows[] = {{26862, 10056},
                                                      {26886, 10001},
                                                      {26869, kArea},
                                                      {26864, 10053},
                                                      {26410, kStationSummaryReportTemperature}};

// The text file's station-table header, after "#".
constexpr uint32_t kHeaderBefore[] = {26861, kStrStationLocation};
// These headings are a fixed list, while the cells below them follow the catalogue's
// SummaryColumns(1). A change in the order or number of those columns needs the same change here,
// or headings and values no longer line up.
constexpr uint32_t kHeaderGps[] = {26461, 26460};
constexpr uint32_t kHeaderAfter[] = {kStrWaterSurfaceType, 26410, 26442, kStrFlowAngle,
                                     kStrMeanVelocity,     26440, 26528, 26434};

std::string StationSummaryReportStr(uint32_t id) { return Localizer::LoadStringUtf8(id); }
std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// "%.2f" of the version in hundredths, whatever the language.
std::string FirmwareText(uint16_t version) {
    // A version of 230 becomes "2.30". The largest 16-bit version gives "655.35", well within the
    // buffer.
    char text[16];
    const auto end =
        std::to_chars(text, text + sizeof text, version / 100.0, std::chars_format::fixed, 2).ptr;
    return std::string(text, end);
}

// Stations at a bank or at an island's edge are left out of the mean flow angle and mean
// temperature, but still count in the totals.
bool IsContributing(const StationRecord& r) {
    const StationSetup& s = r.data.stationSetup;
    return s.isEdge == 0 && s.isIslandEdge == 0;
}

void AddRow(IReportPage& page, IReportPage::Element table, const std::string& label,
            const std::string& value, bool number) {
    IReportPage::Element row = page.AppendElement(table, "tr");
    page.SetText(page.AppendElement(row, "td"), label);
    IReportPage::Element cell = page.AppendElement(row, "td");
    page.SetText(cell, value);
    if (number) {
        page.SetAttribute(cell, "style", "text-align: right");
        page.SetAttribute(cell, "align", "right");
    } else {
        page.SetAttribute(cell, "align", "center");
    }
}

// Adds a row of a label and two centred values, used for the uncertainty table's heading row as
// well as its figures.
void AddCells(IReportPage& page, IReportPage::Element table, const std::string& label,
              const std::string& a, const std::string& b) {
    IReportPage::Element row = page.AppendElement(table, "tr");
    page.SetText(page.AppendElement(row, "td"), label);
    for (const std::string* text : {&a, &b}) {
        IReportPage::Element cell = page.AppendElement(row, "td");
        page.SetText(cell, *text);
        page.SetAttribute(cell, "align", "center");
    }
}

}  // namespace

std::string StationSetupCaption(const StationParameterCatalog& catalog, int32_t id) {
    const SetupEntry* e = catalog.SetupEntries().Find(id);
    // An unknown id gives an empty caption instead of an error.
    if (!e) return {};
    // The entry's own label and unit: the string ids of the stationary entries mean
    // other texts in the shared tables.
    std::u16string text = e->label;
    // The unit follows the catalogue's current unit system, and an entry without a unit gets no
    // brackets: the label "Width" with the unit "ft" becomes "Width (ft)".
    const std::u16string& unit =
        catalog.unitSystem == kUnitsEnglish ? e->englishUnit : e->metricUnit;
    if (!unit.empty()) text += u" (" + unit + u")";
    return Utf16ToUtf8(text);
}

// Copies only what the session itself knows. The caller still has to set finished, compassCalText
// and systemTestText before passing the state to Attach(), since both the uncertainty table and
// the page read them.
StationReportState ReportStateOf(const StationSession& session) {
    StationReportState state;
    state.systemType = session.SystemTypeText();
    state.serialNumber = session.SerialNumberText();
    state.firmwareVersion = session.FirmwareNumber();
    state.locked = session.locked != 0;
    state.ctdCorrection = session.ctdCorrection.enabled;
    return state;
}

StationSummaryReport::StationSummaryReport(StationParameterCatalog& catalog,
                                           std::string versionText)
    : catalog_(catalog), versionText_(std::move(versionText)) {}

// Keeps the two pointers without copying what they point to, so both objects must stay alive while
// reports are made. Either may be null: site lines are then left out, and without a session there
// are no stations or set-up lines and the totals are 0.
void StationSummaryReport::Attach(const SiteInformation* siteInfo, StationSession* session,
                                  StationReportState state) {
    siteInfo_ = siteInfo;
    session_ = session;
    state_ = std::move(state);
}

// The pointers lead into the session's own station list and hold only until that list changes, so
// callers fetch them anew and do not store them.
std::vector<const StationRecord*> StationSummaryReport::Active() const {
    std::vector<const StationRecord*> out;
    if (!session_) return out;
    for (const StationRecord& r : session_->Model().stations.records)
        if (r.data.stationSetup.active != 0) out.push_back(&r);
    return out;
}

double StationSummaryReport::Value(const StationRecord& r, int32_t id) const {
    double value = 0;
    int32_t precision = 0;
    catalog_.GetSampleValue(r, id, value, precision);
    // A NaN or infinite value becomes 0 here, because a single one would otherwise spoil every sum
    // in Results().
    return std::isfinite(value) ? value : 0.0;
}

double StationSummaryReport::SetupValue(int32_t id) const {
    double value = 0;
    // The last argument asks for metric units, so the value comes back in the units the report is
    // shown in. Without a session it is 0, which callers treat as not set.
    if (session_)
        session_->Model().setup.GetDisplayValue(id, value, catalog_.unitSystem != kUnitsEnglish);
    return value;
}

std::string StationSummaryReport::Text(const StationRecord& r, int32_t id) const {
    // The share of the total is formatted with the session's last sample as an extra argument; the
    // other parameters need only the station's record.
    if (id == kPercentOfTotal) {
        std::u16string text;
        catalog_.FormatSampleValue(&r, id, text, nullptr, -1, 0,
                                   session_ ? session_->GetLastSample() : nullptr);
        return U8(text);
    }
    return U8(catalog_.FormatSampleValue(&r, id));
}

// Writes the number in the current language's format. A value that is not finite, such as the mean
// velocity of a section without area, becomes "--".
std::string StationSummaryReport::Number(double value, int decimals) const {
    if (!std::isfinite(value)) return kNoValue;
    return U8(catalog_.GetLocalizer().LocalNumberText(value, decimals));
}

std::string StationSummaryReport::Percent(double fraction) const {
    // A fraction of 0.0123 becomes 1.23 with the percent sign.
    return Number(fraction * 100, 2) + "%";
}

// Goes once through the active stations in list order, which matters for the gauge height:
// discharge waits in pending until a station with a reading comes along. Totals cover every active
// station, the mean angle and temperature only those that pass IsContributing().
StationDischargeResults StationSummaryReport::Results() const {
    StationDischargeResults r;
    const std::vector<const StationRecord*> active = Active();
    int contributing = 0;
    double angles = 0, temperatures = 0, pending = 0, weighted = 0;
    for (const StationRecord* s : active) {
        r.totalArea += Value(*s, kArea);
        r.totalWidth += Value(*s, kWidth);
        const double q = Value(*s, kStationQ);
        r.totalQ += q;
        double raw = 0;
        // This is the depth before conversion to display units, unlike the sums above; that is why
        // it alone is converted after the loop.
        if (catalog_.GetSampleRawValue(*s, kDepth, raw, nullptr, -1, 0, nullptr, true))
            r.maxDepth = std::max(r.maxDepth, raw);
        // The maximum is taken over the single cells of each vertical, not over station means. The
        // finite test matters because an infinite cell would win against every real one.
        CellValues cells;
        if (catalog_.GetCellValues(*s, kVelocityProfile, 0, cells))
            for (size_t c = 0; c < cells.Count(); ++c)
                if (std::isfinite(cells.values[c]))
                    r.maxVelocity = std::max(r.maxVelocity, double(cells.values[c]));
        // With angles of 10 and 20 at two inner stations and an edge at 0, the mean is 15;
        // counting the edge would pull it down to 10.
        if (IsContributing(*s)) {
            ++contributing;
            angles += Value(*s, kFlowAngle);
            temperatures += Value(*s, kStationSummaryReportTemperature);
        }
        pending += q;
        // A gauge height of 0 means no reading. A reading applies to all discharge since the
        // previous one, its own station included: discharges 2, 3 and 5 with heights 0, 1 and 2
        // give 5 x 1 + 5 x 2 = 15, and over the total of 10 a mean height of 1.5.
        if (const double gauge = Value(*s, kGaugeHeight); gauge != 0) {
            weighted += pending * gauge;
            pending = 0;
        }
    }
    if (catalog_.unitSystem == kUnitsEnglish) r.maxDepth *= kStationSummaryReportFeetPerMetre;
    // An area of 0 has no mean velocity (shown "--" rather than a division by zero).
    r.meanVelocity = r.totalArea != 0 ? r.totalQ / r.totalArea : std::nan("");
    // Without a contributing station the means are 0, not a division by zero.
    r.meanFlowAngle = contributing ? angles / contributing : 0;
    r.meanTemperature = contributing ? temperatures / contributing : 0;
    r.ratedDischarge = SetupValue(kStationSummaryReportRatedDischarge);
    r.independentTemperature = SetupValue(kStationSummaryReportWaterTemperature);
    r.meanGaugeHeight = r.totalQ != 0 ? weighted / r.totalQ : 0;
    return r;
}

std::string StationSummaryReport::MeasurementDate() const {
    std::string date;
    // Each pass overwrites the date, so the last active station in the list decides it; without
    // active stations the text is empty.
    for (const StationRecord* s : Active()) {
        char16_t out[Localizer::kMaxString] = {};
        catalog_.GetLocalizer().FormatLongDate(StampToSystemTime(s->data.sampleTime), out,
                                               Localizer::kMaxString);
        date = U8(out);
    }
    return date;
}

bool StationSummaryReport::SiteLine(int32_t key, std::string& label, std::string& value) const {
    // A missing site record or field answers false and leaves both strings as they were, and
    // callers then write no line at all.
    const SiteField* field = siteInfo_ ? siteInfo_->FindEntry(key) : nullptr;
    if (!field) return false;
    label = U8(GetSiteFieldLabel(*field));
    std::u16string text;
    siteInfo_->GetField(key, text, session_ ? session_->systemInfo.definitionVersion : 0);
    value = U8(text);
    return true;
}

std::vector<int32_t> StationSummaryReport::SetupIds() const {
    std::vector<int32_t> ids = {20003, 20008, kStationSummaryReportRatedDischarge, 20032, 20029};
    // The user's temperature is listed only when the measured one is not in use, and the fixed
    // sound speed only when it is switched on, so the report shows just the settings that took
    // effect.
    if (SetupValue(kStationSummaryReportUseMeasuredTemperature) == 0)
        ids.push_back(kStationSummaryReportUserTemperature);
    if (SetupValue(kStationSummaryReportUseFixedSoundSpeed) != 0)
        ids.push_back(kStationSummaryReportFixedSoundSpeed);
    return ids;
}

bool StationSummaryReport::SetupLine(int32_t id, std::string& caption, std::string& value,
                                     bool inLanguage) const {
    const SetupEntry* entry = catalog_.SetupEntries().Find(id);
    // False for an unknown id or without a session, so a list of ids may name entries that are not
    // there and the line is simply skipped.
    if (!entry || !session_) return false;
    // With inLanguage set, as the page asks for, the caption comes from the catalogue's
    // SetupCaption(); otherwise it is the set-up entry's own label.
    caption = inLanguage ? U8(catalog_.SetupCaption(id, true)) : StationSetupCaption(catalog_, id);
    value = U8(*catalog_.FormatSetupEntry(session_->Model().setup, entry));
    return true;
}

std::vector<StationSummaryReport::UncertaintyRow> StationSummaryReport::UncertaintyRows() const {
    IsoUncertainty iso;
    StatsUncertainty stats;
    if (session_) {
        iso = session_->Model().iso;
        stats = session_->Model().stats;
    }
    // The two columns treat "no value" differently. The ISO column shows "--" throughout when the
    // state is finished and otherwise prints even a 0 as a percentage; the Stats column shows "--"
    // for each term that is 0. The cells and stations terms exist in the ISO budget only.
    const auto isoText = [&](double x) { return state_.finished ? kNoValue : Percent(x); };
    const auto statsText = [&](double x) { return x == 0 ? kNoValue : Percent(x); };
    return {
        {StationSummaryReportStr(26442), isoText(iso.depth), statsText(stats.depth)},
        {StationSummaryReportStr(26404), isoText(iso.velocity), statsText(stats.velocity)},
        {StationSummaryReportStr(26438), isoText(iso.width), statsText(stats.width)},
        {StationSummaryReportStr(26444), isoText(iso.cells), kNoValue},
        {StationSummaryReportStr(kStrStationCount), isoText(iso.stations), kNoValue},
        {StationSummaryReportStr(kStrStationInstrument), isoText(iso.instrument),
         statsText(stats.instrument)},
        {StationSummaryReportStr(kStrStationOverall), isoText(iso.overall),
         statsText(stats.overall)},
    };
}

// Gives the page's text for one station and column, which for a few columns differs from the plain
// catalogue text. italic is only ever set here, never cleared, so the caller has to reset it for
// each row.
std::string StationSummaryReport::StationCell(const StationRecord& r, int32_t id, double rated,
                                              bool& italic) const {
    const StationSetup& s = r.data.stationSetup;
    if (id == kPercentOfTotal) {
        // With a rated discharge the column shows the share of that instead of the total. The
        // limit applies to the share shown and is strict: 5 leaves the row upright, 5.1 makes it
        // italic.
        const int32_t shown = rated > 0 ? kPercentOfRated : kPercentOfTotal;
        if (Value(r, shown) > 5) italic = true;
        return Text(r, shown);
    }
    // Under cover, the depth shown is what remains below it. With a depth of 3.0, ice of 0.4 and
    // slush of 0.7, type 1 gives 2.6 and type 2, which takes the larger cover, gives 2.3. The
    // result keeps the decimals of the depth itself.
    if (id == kDepth && s.isEdge == 0 && (s.surfaceType == 1 || s.surfaceType == 2)) {
        double depth = 0, cover = 0;
        int32_t precision = 0, unused = 0;
        catalog_.GetSampleValue(r, kDepth, depth, precision);
        catalog_.GetSampleValue(r, kIceDepth, cover, unused);
        if (s.surfaceType == 2) {
            double slush = 0;
            catalog_.GetSampleValue(r, kSlushDepth, slush, unused);
            cover = std::max(cover, slush);
        }
        return Number(depth - cover, precision);
    }
    if (id == kSurfaceType && s.isEdge != 0) return StationSummaryReportStr(kStrNotAvailable);
    return Text(r, id);
}

// Rows are appended to whatever the page's tables already hold, so each call needs a freshly
// loaded page; filling one twice would double every table.
void StationSummaryReport::FillReportPage(IReportPage& page) {
    for (const StationSummaryReportFixedText& t : kFixedTexts)
        page.SetText(page.FindById(t.id), StationSummaryReportStr(t.string));

    const auto siteRows = [&](const char* table, std::initializer_list<int32_t> keys) {
        IReportPage::Element t = page.FindById(table);
        for (int32_t key : keys)
            if (std::string label, value; SiteLine(key, label, value))
                AddRow(page, t, label, value, false);
    };
    siteRows("tblSiteInformation", {13001, 13002, 13003});
    siteRows("tblMeasurementInformation", {13004, 13005, 13006});

    IReportPage::Element system = page.FindById("tblSystemInformation");
    AddRow(page, system, StationSummaryReportStr(26882), state_.systemType, false);
    AddRow(page, system, StationSummaryReportStr(26883), state_.serialNumber, false);
    AddRow(page, system, StationSummaryReportStr(26884), FirmwareText(state_.firmwareVersion),
           false);

    IReportPage::Element setup = page.FindById("tblSystemSetup");
    for (int32_t id : SetupIds())
        if (std::string caption, value; SetupLine(id, caption, value, true))
            AddRow(page, setup, caption, value, false);

    IReportPage::Element units = page.FindById("tblUnits");
    for (const auto& [label, id] : kUnitRows)
        AddRow(page, units, StationSummaryReportStr(label), U8(catalog_.GetUnitLabelById(id)),
               false);

    IReportPage::Element settings = page.FindById("tblDischargeSettings");
    // These rows are built by hand because AddRow() would centre or right-align the value.
    for (int32_t id : {20005, 20007}) {
        std::string caption, value;
        if (!SetupLine(id, caption, value, true)) continue;
        IReportPage::Element row = page.AppendElement(settings, "tr");
        page.SetText(page.AppendElement(row, "td"), caption);
        page.SetText(page.AppendElement(row, "td"), value);
    }

    const StationDischargeResults r = Results();
    const bool metric = catalog_.unitSystem != kUnitsEnglish;
    IReportPage::Element results = page.FindById("tblDischargeResults");
    // The page shows three decimals where the text file shows two.
    const auto number = [&](const std::string& label, double value) {
        AddRow(page, results, label, Number(value, 3), true);
    };
    number(StationSummaryReportStr(kStrStationTotalArea), r.totalArea);
    number(StationSummaryReportStr(kStrMeanVelocity), r.meanVelocity);
    number(StationSummaryReportStr(kStrStationTotalWidth), r.totalWidth);
    number(StationSummaryReportStr(26433), r.totalQ);
    number(StationSummaryReportStr(27322) + (metric ? "(m)" : "(ft)"), r.maxDepth);
    number(StationSummaryReportStr(kStrStationMaxVelocity) + (metric ? "(m/s)" : "(ft/s)"),
           r.maxVelocity);
    number(StationSummaryReportStr(kStrStationMeanFlowAngle), r.meanFlowAngle);
    number(StationSummaryReportStr(26562), r.ratedDischarge);
    // The difference in percent needs a rated discharge to divide by. A total of 9.5 against a
    // rating of 10 gives -5, so a negative figure means less flow than rated.
    if (r.ratedDischarge > 0)
        number(StationSummaryReportStr(kStrStationDifferenceQ),
               (r.totalQ - r.ratedDischarge) / r.ratedDischarge * 100);
    number(StationSummaryReportStr(kStrStationIndependentTemperature), r.independentTemperature);
    number(StationSummaryReportStr(kStrStationMeanTemperature), r.meanTemperature);
    number(StationSummaryReportStr(kStrStationMeanGaugeHeight), r.meanGaugeHeight);

    IReportPage::Element uncertainty = page.FindById("tblDischargeUncertainty");
    AddCells(page, uncertainty, StationSummaryReportStr(kStrStationCategory),
             StationSummaryReportStr(kStrStationIso), StationSummaryReportStr(kStrStationStats));
    for (const UncertaintyRow& row : UncertaintyRows())
        AddCells(page, uncertainty, row.label, row.iso, row.stats);

    IReportPage::Element table = page.FindById("tblMeasurementResults");
    // One active station with a surface type other than 0 is enough to change the heading of the
    // whole depth column further down.
    bool covered = false;
    for (const StationRecord* s : Active()) {
        if (s->data.stationSetup.surfaceType != 0) covered = true;
        IReportPage::Element row = page.AppendElement(table, "tr");
        page.SetAttribute(row, "align", "center");
        bool italic = false;
        for (const ParameterColumn& column : catalog_.SummaryColumns(1)) {
            const int32_t id = column.parameterId;
            // The page has no position columns, whether or not the stations used GPS; the text
            // file shows them when they did.
            if (id == kLatitude || id == kLongitude) continue;
            page.SetText(page.AppendElement(row, "td"),
                         StationCell(*s, id, r.ratedDischarge, italic));
        }
        // Set after the cells, since only the share column tells whether the row is to stand out.
        if (italic) page.SetAttribute(row, "italicised", "1");
    }
    if (state_.locked) {
        IReportPage::Element cell = page.AppendElement(page.AppendElement(table, "tr"), "td");
        page.SetAttribute(cell, "colspan", "10");
        page.SetAttribute(cell, "width", "100%");
        page.SetText(cell, StationSummaryReportStr(kStrStationLocked));
    }

    if (std::string label, comments; SiteLine(kStationSiteComments, label, comments)) {
        // The note joins the comments on the page only; TextReport() prints the comments as
        // entered.
        if (state_.ctdCorrection) comments += ";Kestrin CTD correction Enabled";
        page.SetText(page.FindById("divCommentsText"), comments);
    }
    page.SetText(page.FindById("divCompassCalResults"), state_.compassCalText);
    page.SetText(page.FindById("divSystemTestResults"), state_.systemTestText);
    page.SetText(page.FindById("spanSoftwareNameVersion"), versionText_);
    page.SetText(page.FindById("spanDateGenerated"), MeasurementDate());
    // Both replacements overwrite texts written from kFixedTexts at the start and therefore have
    // to come after that loop.
    if (covered) page.SetText(page.FindById("tdDepth"), kStationEffectiveDepthHeader);
    if (r.ratedDischarge > 0)
        page.SetText(page.FindById("tdPercentDischarge"), StationSummaryReportStr(26508));
}

// Builds the whole text in UTF-8 and converts it once at the end. Each line brings its break in
// front of it, so the title comes first without one and the text ends without a line break.
std::string StationSummaryReport::TextReport() const {
    std::string out = StationSummaryReportStr(26850);
    const auto line = [&](const std::string& label, const std::string& value) {
        out += kCrLf + label + "; " + value;
    };
    const auto section = [&](uint32_t title) {
        // One break ends the previous line and the second leaves an empty line before the title.
        // The std::string is needed because two character pointers cannot be added.
        out += std::string(kCrLf) + kCrLf + StationSummaryReportStr(title);
    };
    out += kCrLf + StationSummaryReportStr(kStrStationDateMeasured) + MeasurementDate();

    const auto siteLines = [&](std::initializer_list<int32_t> keys) {
        for (int32_t key : keys)
            if (std::string label, value; SiteLine(key, label, value)) line(label, value);
    };
    section(26852);
    siteLines({13001, 13002, 13003});
    section(26853);
    siteLines({13004, 13005, 13006});

    section(26854);
    out += kCrLf + StationSummaryReportStr(26882) + ";" + state_.systemType;
    out += kCrLf + StationSummaryReportStr(26883) + ";" + state_.serialNumber;
    out += kCrLf + StationSummaryReportStr(26884) + ";" + FirmwareText(state_.firmwareVersion);

    const auto setupLines = [&](const std::vector<int32_t>& ids) {
        for (int32_t id : ids)
            if (std::string caption, value; SetupLine(id, caption, value)) line(caption, value);
    };
    section(26855);
    setupLines(SetupIds());
    section(26856);
    for (const auto& [label, id] : kUnitRows)
        line(StationSummaryReportStr(label), U8(catalog_.GetUnitLabelById(id)));
    section(26857);
    // The text file lists two more calculation settings than the page does.
    setupLines({20005, 20013, 20007, 20016});

    section(26858);
    const StationDischargeResults r = Results();
    line(StationSummaryReportStr(kStrStationTotalArea), Number(r.totalArea, 2));
    line(StationSummaryReportStr(kStrMeanVelocity), Number(r.meanVelocity, 2));
    line(StationSummaryReportStr(kStrStationTotalWidth), Number(r.totalWidth, 2));
    line(StationSummaryReportStr(26433), Number(r.totalQ, 2));
    line(StationSummaryReportStr(26562), Number(r.ratedDischarge, 2));
    if (r.ratedDischarge > 0)
        line(StationSummaryReportStr(kStrStationDifferenceQ),
             Number((r.totalQ - r.ratedDischarge) / r.ratedDischarge * 100, 2));
    line(StationSummaryReportStr(kStrStationMeanGaugeHeight), Number(r.meanGaugeHeight, 2));

    section(kStrStationUncertainty);
    out += kCrLf + StationSummaryReportStr(kStrStationCategory) + "; " +
           StationSummaryReportStr(kStrStationIso) + "; " +
           StationSummaryReportStr(kStrStationStats);
    for (const UncertaintyRow& row : UncertaintyRows())
        out += kCrLf + row.label + "; " + row.iso + "; " + row.stats;

    section(26859);
    // The conditional yields a temporary, so this is a copy of the station list that lives as long
    // as the reference. It serves only the GPS test below; the table itself uses Active().
    const std::vector<StationRecord>& all =
        session_ ? session_->Model().stations.records : std::vector<StationRecord>{};
    // The first station, active or not, decides for the whole table. Headings and cells must test
    // the same flag, or the columns shift against each other.
    const bool gps = !all.empty() && all.front().data.stationSetup.useGps != 0;
    out += std::string(kCrLf) + "#\t";
    for (uint32_t id : kHeaderBefore) out += StationSummaryReportStr(id) + "\t";
    if (gps)
        for (uint32_t id : kHeaderGps) out += StationSummaryReportStr(id) + "\t";
    for (uint32_t id : kHeaderAfter) out += StationSummaryReportStr(id) + "\t";
    for (const StationRecord* s : Active()) {
        out += kCrLf;
        for (const ParameterColumn& column : catalog_.SummaryColumns(1)) {
            const int32_t id = column.parameterId;
            if (!gps && (id == kLatitude || id == kLongitude)) continue;
            // Uses Text() and not StationCell(), so the depth is not reduced by ice or slush and
            // the share is of the measured total even when a rated discharge is set.
            out += Text(*s, id) + "\t";
        }
    }

    out += kCrLf;
    if (std::string label, comments; SiteLine(kStationSiteComments, label, comments))
        line(label, comments);
    section(26880);
    out += kCrLf + StationSummaryReportStr(kStrStationReportGenerated) + versionText_;
    // The result holds Latin-1 bytes, not UTF-8, so it should go to the file as it is and not
    // through another conversion.
    return ToLatin1(Utf8ToUtf16(out));
}

}  // namespace tessaro
