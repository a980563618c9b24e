/*
 * Builds the discharge summary in two forms from the same sources: FillDocument fills the elements
 * of a page through IReportPage, and TextFile returns Latin-1 text that WriteSummaryTextFile can
 * store. Both take their values from shared helpers such as ValueAcross, MeanStatistic, ResultCell
 * and StatisticCell, which read the transect list and the catalogue. Both settle siteLayout_
 * before they read site fields, because SiteText and FillComments pass it to GetField. In the
 * results tables the transect rows come before the statistics rows, since ResultCell notes which
 * correction it met and StatisticCell chooses its numbers by that.
 */
#include "reports/summary_report.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "base/localizer.h"
#include "base/time_base.h"
#include "measurement/moving_bed_verdict.h"
#include "measurement/session.h"
#include "processing/setup_block.h"
#include "reports/mat_file.h"

namespace tessaro {

namespace {

constexpr int32_t kStartDate = 10045;
constexpr int32_t kStartTime = 10046;
constexpr int32_t kDuration = 10047;
constexpr int32_t kTemperature = 10005;
constexpr int32_t kTotalQ = 10053;
constexpr int32_t kLoopQ = 10118;
constexpr int32_t kSmbaQ = 10176;
constexpr int32_t kMeanSpeed = 10083;
constexpr int32_t kDepth = 10059;
constexpr int32_t kSpeed = 10084;
constexpr int32_t kSampleNumber = 10035;
constexpr int32_t kStartGauge = 20052;
constexpr int32_t kEndGauge = 20053;
constexpr double kFeetPerMetre = 3.28084;
constexpr const char* kCrLf = "\r\n";

// The fixed texts of the template: element id and string.
struct FixedText {
    const char* id;
    uint32_t string;
};
constexpr FixedText kFixedTexts[] = {
    {"aPrint", 26892},
    {"aSave", 27237},
    {"tdPageTitle", 26850},
    {"spanDate", 26907},
    {"divSiteInformation", 26852},
    {"divMeasurementInformation", 26853},
    {"divSystemInformation", 26854},
    {"divSystemSetup", 26855},
    {"divUnits", 26856},
    {"divDischargeCalculationSettings", 26857},
    {"divDischargeResults", 26858},
    {"divMeasurementResults", 26859},
    {"tdTr", 26860},
    {"tdTime", 26861},
    {"tdDistance", 26862},
    {"tdMeanVel", 26863},
    {"tdDischarge", 26864},
    {"tdPercent", 26536},
    {"tdMeasurementTime", 26861},
    {"tdDuration", 26865},
    {"tdTemperature", 27077},
    {"tdTrack", 26866},
    {"tdDMG", 26867},
    {"tdWidth", 26868},
    {"tdArea", 26869},
    {"tdBoat", 26870},
    {"tdWater", 26871},
    {"tdLeft", 26872},
    {"tdRight", 26873},
    {"tdTop", 26874},
    {"tdMiddle", 26875},
    {"tdBottom", 26876},
    {"tdTotal", 26877},
    {"tdMBCorrectedTotal", 27076},
    {"tdMeasured", 26878},
    {"divComments", 26879},
    {"divLoopMethod", 26091},
    {"tdLMDMG", 26437},
    {"tdLMLoopTime", 26908},
    {"tdLMMovingBedVel", 26909},
    {"tdLMMovingBedDir", 26910},
    {"tdLMFlowDirection", 26911},
    {"tdLMEstimaterPercentCorrection", 27075},
    {"divCompassCal", 25153},
    {"divSystemTest", 26283},
    {"divParametersMarked", 26880},
    {"spanReportGenerated", 26881},
};

// The units block: label string and parameter.
constexpr std::pair<uint32_t, int32_t> kUnitRows[] = {
    {26862, 10056}, {26886, 10001}, {26869, 10132}, {26864, kTotalQ}, {26410, kTemperature}};

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// Separates setup values from transect and sample values by number alone, both ends included:
// 20057 is a setup id, 20058 is not.
bool IsSetupId(int32_t id) { return id >= 20000 && id <= 20057; }

// Null both for an entry without a session and for one whose session is of another class. Callers
// either test the result or take their entries from Included(true), which has left those out.
Session* SessionOf(const TransectEntry& entry) { return dynamic_cast<Session*>(entry.session); }

// Folds only A to Z, so the result does not depend on the C locale and the bytes of other UTF-8
// letters must match exactly: "River" equals "RIVER", but "É" does not equal "é".
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// "%.<decimals>f" in the C locale.
std::string Fixed(double value, int decimals) {
    // to_chars stops with an error when the digits do not fit, so a value such as 1e80 with its 81
    // digits comes back as an empty string, which Number passes on as empty.
    char buffer[64];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string();
}

// A value that cannot be read gives 0.0, the same as a stored zero, so a caller that tests for
// zero treats both alike.
double SetupNumber(Session& session, int32_t id, const char* units = nullptr) {
    ZtsValue v;
    return session.Transect().setup.GetValue(id, v, units) ? v.ToDouble() : 0.0;
}

// The first character of a UTF-8 text.
std::string FirstCharacter(const std::string& text) {
    if (text.empty()) return text;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are taken along, so a two-byte "é"
    // comes back whole.
    size_t n = 1;
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    return text.substr(0, n);
}

// At most the bytes a text-file value keeps, in the file's encoding.
std::string CapValue(const std::string& utf8) {
    // The cut is made on UTF-16 units and not on UTF-8 bytes, because the file is written in
    // Latin-1: "é" takes two bytes in UTF-8 but counts once here, as it does in the file.
    std::u16string wide = Utf8ToUtf16(utf8);
    if (wide.size() > SummaryReport::kMaxValueBytes) wide.resize(SummaryReport::kMaxValueBytes);
    return U8(wide);
}

}  // namespace

SummaryReport::SummaryReport(ParameterCatalog& catalog, std::string versionText)
    : localClock(&LocalTimeUs), catalog_(catalog), versionText_(std::move(versionText)) {}

// A null list and a list without a used entry give the same answer. FillDocument relies on this as
// its null test before it dereferences the list.
bool SummaryReport::HasIncludedTransect(TransectList* list) {
    if (!list) return false;
    for (int i = 0; i < list->Count(); ++i)
        if (list->GetItem(i)->record.use != 0) return true;
    return false;
}

// Breaks a long text into pieces of eight characters plus one for each comma, point or hyphen in
// the whole text, so that punctuation does not use up the room for digits. "1,234,567.891" has 13
// characters and 3 separators, so n is 11 and the result is "1,234,567.8", a carriage return and
// "91". A text of n characters or fewer stays as it is.
std::string SummaryReport::WrapCellText(const std::string& text) {
    size_t separators = 0;
    for (char c : text)
        if (c == ',' || c == '.' || c == '-') ++separators;
    const size_t n = separators + 8;
    if (text.size() <= n) return text;
    std::string out;
    for (size_t at = 0; at < text.size(); at += n) {
        out += text.substr(at, n);
        // The last piece takes the rest, which may be nothing.
        if (at + n <= text.size()) out += '\r';
    }
    return out;
}

// Works in two steps: Fixed rounds to formatDecimals places with a plain decimal point, then the
// localizer turns that text into the language's form with the given decimals. The first rounding
// therefore limits what the second can see: with 2 and 0, as for the loop time, 12.3456 reaches
// the localizer as "12.35". Failure in either step gives an empty string.
std::string SummaryReport::Number(double value, int formatDecimals, int decimals) const {
    const std::u16string plain = Utf8ToUtf16(Fixed(value, formatDecimals));
    char16_t out[Localizer::kMaxString] = {};
    if (plain.empty() || catalog_.GetLocalizer().FormatNumber(plain.c_str(), out,
                                                              Localizer::kMaxString, decimals) <= 0)
        return std::string();
    return U8(out);
}

std::string SummaryReport::LoadString(uint32_t id) const { return Localizer::LoadStringUtf8(id); }

std::string SummaryReport::LongDate(int64_t stamp) const {
    char16_t out[Localizer::kMaxString] = {};
    catalog_.GetLocalizer().FormatLongDate(StampToSystemTime(stamp), out, Localizer::kMaxString);
    return U8(out);
}

// Keeps list order, which callers use to find the first or last included transect. The pointers
// lead to the list's own entries, so they are good only while the list stays unchanged. A null
// list gives an empty result.
std::vector<TransectEntry*> SummaryReport::Included(bool withSession) const {
    std::vector<TransectEntry*> out;
    TransectList* list = sources_.transects;
    for (int i = 0; list && i < list->Count(); ++i) {
        TransectEntry* e = list->GetItem(i);
        if (e->record.use != 0 && (!withSession || SessionOf(*e))) out.push_back(e);
    }
    return out;
}

// Accepts both kinds of slash; a path without one is already a bare name and is returned whole.
std::string SummaryReport::FileNameOf(const TransectEntry& entry) const {
    const size_t slash = entry.path.find_last_of(u"/\\");
    return U8(slash == std::u16string::npos ? entry.path : entry.path.substr(slash + 1));
}

// Shows one value for all included transects: the first that is not empty, with a "*" when a later
// one differs and mark is set. "", "A", "a" gives "A", because leading empty values are skipped
// and case is ignored; "A", "" gives "A*", because an empty value after the first one does count
// as different.
std::string SummaryReport::ValueAcross(const std::function<std::string(TransectEntry&)>& valueOf,
                                       bool mark) const {
    std::string shown;
    bool differs = false;
    bool found = false;
    for (TransectEntry* e : Included(false)) {
        const std::string v = valueOf(*e);
        if (!found) {
            if (v.empty()) continue;  // empty values before the first one do not count
            shown = v;
            found = true;
            continue;
        }
        if (!EqualIgnoringCase(v, shown)) differs = true;
    }
    return differs && mark ? shown + "*" : shown;
}

std::string SummaryReport::SetupValueOf(TransectEntry& entry, const SetupEntry* setup,
                                        int32_t id) const {
    SetupBlock block;
    // The bytes are copied into a SetupBlock so that its fields can be read by name; entry.setup
    // must therefore hold at least sizeof block bytes.
    std::memcpy(&block, entry.setup, sizeof block);
    if (id == 20018 && block.top.fitType == 2) return LoadString(27093);
    if (id == 20022 && block.bottom.fitType == 1 && block.bottom.entireProfile == 2)
        return LoadString(27094);
    // An applied correction replaces the text of 20005 with its own label, the loop before SMBA.
    // Without a session there is nothing to ask, and the setup value is formatted as stored.
    if (Session* s = SessionOf(entry); s && id == 20005) {
        if (s->loopCorrectionApplied) return LoadString(26092);
        if (s->smbaCorrectionApplied) return LoadString(27165);
    }
    return U8(catalog_.FormatSetupValue(entry.setup, setup));
}

// An entry without a session gives an empty string, which FillDocument takes as a sign to try the
// next transect. A height of 2 m shows as 2 × 3.28084 = 6.56 when the units are not metric.
std::string SummaryReport::GaugeHeight(TransectEntry& entry, int32_t id) const {
    Session* s = SessionOf(entry);
    if (!s) return std::string();
    // The setup model gives the height in metres already.
    const double metres = SetupNumber(*s, id, "m");
    const double shown = catalog_.unitSystem == kUnitsMetric ? metres : metres * kFeetPerMetre;
    return Number(shown, 2, 2);
}

bool SummaryReport::SetupText(int32_t id, bool dropRows, std::string& caption,
                              std::string& value) const {
    const SetupEntry* setup = catalog_.SetupEntries().Find(id);
    if (!setup) return false;
    caption = U8(catalog_.GetSetupCaption(setup, true, false));
    // With dropRows, one included transect is enough to drop a row: 20032 goes when 20034 is not
    // zero, and 20033 goes when 20035 is zero or cannot be read. The caption has been filled by
    // then, so callers must go by the return value and not by the caption.
    if (dropRows && (id == 20032 || id == 20033)) {
        for (TransectEntry* e : Included(true)) {
            Session& s = *SessionOf(*e);
            if (id == 20032 && SetupNumber(s, 20034) != 0.0) return false;
            if (id == 20033 && SetupNumber(s, 20035) == 0.0) return false;
        }
    }
    value = ValueAcross([&](TransectEntry& e) { return SetupValueOf(e, setup, id); }, true);
    return true;
}

// The label is filled as soon as the field is found, even if its text turns out empty. Without
// site information or without the field, the label is left as the caller had it.
std::string SummaryReport::SiteText(int32_t key, std::string* label) const {
    const SiteInformation* site = sources_.siteInfo;
    const SiteField* field = site ? site->FindEntry(key) : nullptr;
    if (!field) return std::string();
    if (label) *label = U8(GetSiteFieldLabel(*field));
    std::u16string text;
    site->GetField(key, text, siteLayout_);
    return U8(text);
}

std::string SummaryReport::MeanStatistic(int32_t id) const {
    const TransectList& list = *sources_.transects;
    // A mean of exactly 0.0 stands for "no such correction", so the total comes from the loop
    // statistics if they are set, then from SMBA, and otherwise from the uncorrected means of the
    // list.
    if (id == kTotalQ) {
        if (list.loopStatistics[0] != 0.0) return Number(list.loopStatistics[0], 3, 3);
        if (list.smbaStatistics[0] != 0.0) return Number(list.smbaStatistics[0], 3, 3);
    }
    return U8(catalog_.FormatTransectValue(&list.Means(), id, 0));
}

// Compares the raw depths, which the conversion at the end takes as metres, and converts only the
// final maximum. Samples without a depth are passed over, and with none at all the answer is 0.0.
double SummaryReport::MaximumDepth() const {
    double maximum = 0.0;
    for (TransectEntry* e : Included(true)) {
        const SampleList& samples = SessionOf(*e)->Transect().ActiveSamples();
        for (int i = 0; i < samples.Count(); ++i) {
            double depth = 0.0;
            if (catalog_.GetSampleRawValue(*samples.At(i), kDepth, depth) && depth > maximum)
                maximum = depth;
        }
    }
    return catalog_.unitSystem == kUnitsMetric ? maximum : maximum * kFeetPerMetre;
}

double SummaryReport::MaximumSpeed() const {
    double maximum = 0.0;
    for (TransectEntry* e : Included(true)) {
        const SampleList& samples = SessionOf(*e)->Transect().ActiveSamples();
        if (samples.Count() == 0) continue;
        // With process 2 in the first sample all active samples are searched; otherwise the search
        // ends at the cursor, capped at the last index. With 50 samples and the cursor at 19,
        // samples 0 to 19 count; a negative cursor means that none do.
        const bool all = samples.At(0)->data.process == 2;
        const int last = all ? samples.Count() - 1 : std::min(samples.cursor, samples.Count() - 1);
        for (int i = 0; i <= last; ++i) {
            CellValues cells;
            if (!catalog_.GetCellValues(*samples.At(i), kSpeed, 0, cells)) continue;
            // Cells with a flag set are skipped, as are NaN and infinite values; an infinity would
            // otherwise win every later comparison. The maximum starts at 0.0, so that is the
            // result when no cell qualifies.
            for (size_t c = 0; c < cells.Count(); ++c)
                if (cells.flags[c] == 0 && std::isfinite(cells.values[c]) &&
                    cells.values[c] > maximum)
                    maximum = cells.values[c];
        }
    }
    return maximum;
}

// Gives one cell of a transect's row for the page or, with text set, for the text file; the page
// shortens a setup value to its first character. loopUsed and smbaUsed are only ever set here,
// never cleared, so the caller starts them at false, passes the same pair for all rows and then
// hands them to StatisticCell.
std::string SummaryReport::ResultCell(TransectEntry& entry, int32_t id, bool text, bool& loopUsed,
                                      bool& smbaUsed) const {
    Session* s = SessionOf(entry);
    if (IsSetupId(id)) {
        const SetupEntry* setup = catalog_.SetupEntries().Find(id);
        if (!setup) return " ";
        const std::string value = U8(catalog_.FormatSetupValue(entry.setup, setup));
        return text ? value : FirstCharacter(value);
    }
    if (id == kLoopQ) {
        // The conversions start as scale 1 and offset 0, so a correction is shown unconverted if
        // GetConversion leaves them alone. A transect with both corrections shows the loop's and
        // does not set smbaUsed.
        double scale = 1.0, offset = 0.0;
        if (s && s->loopCorrectionApplied) {
            loopUsed = true;
            catalog_.GetConversion(kLoopQ, scale, offset);
            return Number(s->loopCorrection * scale + offset, 3, 3);
        }
        if (s && s->smbaCorrectionApplied) {
            smbaUsed = true;
            catalog_.GetConversion(kSmbaQ, scale, offset);
            return Number(s->smbaCorrection * scale + offset, 3, 3);
        }
        return "--";
    }
    if (id == kTemperature)
        return U8(catalog_.FormatSampleValue(s ? s->GetLastSample() : nullptr, id));
    return U8(catalog_.FormatTransectValue(&entry.record, id, entry.referenceIndex));
}

// kind is 0 for the mean, 1 for the standard deviation and 2 for the coefficient of variation, and
// also serves as the index into the statistics arrays. It must be called after all transect rows,
// when the two flags are final. If both corrections occurred in the table, the column shows the
// loop's statistics.
std::string SummaryReport::StatisticCell(int kind, int32_t id, bool loopUsed, bool smbaUsed,
                                         bool text) const {
    const TransectList& list = *sources_.transects;
    if (id == kLoopQ) {
        // No transect corrected: the statistics of the column are "--", as every one of
        // its transect cells.
        if (!loopUsed && !smbaUsed) return "--";
        return Number(loopUsed ? list.loopStatistics[kind] : list.smbaStatistics[kind], 3, 3);
    }
    if (id == kTemperature) {
        const double x = list.temperatureStatistics[kind];
        // Mean and standard deviation are temperatures and get one decimal; the coefficient of
        // variation is a ratio and gets three.
        return kind < 2 ? Number(x, 1, 1) : Number(x, 3, 3);
    }
    if (kind < 2)
        return U8(catalog_.FormatTransectValue(kind == 0 ? &list.Means() : &list.StdDevs(), id, 0));
    double cov = 0.0;
    catalog_.GetSummaryValue(list.Covs(), id, cov, 0);
    return text ? Fixed(cov, 3) : Number(cov, 3, 3);
}

// ---- the page ----------------------------------------------------------------------

void SummaryReport::AddRow(IReportPage& page, IReportPage::Element table, const std::string& label,
                           const std::string& value, const char* align) {
    IReportPage::Element row = page.AppendElement(table, "tr");
    page.SetText(page.AppendElement(row, "td"), label);
    IReportPage::Element cell = page.AppendElement(row, "td");
    page.SetText(cell, value);
    page.SetAttribute(cell, "align", align);
}

// ---- the moving-bed test sections --------------------------------------------------

IReportPage::Element SummaryReport::AppendCells(IReportPage& page, IReportPage::Element table,
                                                std::initializer_list<std::string> cells) {
    IReportPage::Element row = page.AppendElement(table, "tr");
    page.SetAttribute(row, "align", "center");
    for (const std::string& text : cells) page.SetText(page.AppendElement(row, "td"), text);
    return row;
}

void SummaryReport::AppendNote(IReportPage& page, IReportPage::Element table,
                               const std::string& text) {
    IReportPage::Element row = page.AppendElement(table, "tr");
    IReportPage::Element cell = page.AppendElement(row, "td");
    // Seven is the number of cells AppendCells is given for a result row in both test tables, so
    // the note runs across the full width; a change to those rows needs a change here.
    page.SetAttribute(cell, "colspan", "7");
    page.SetAttribute(cell, "width", "100%");
    // The lines of the warnings and the verdict stay lines.
    page.SetAttribute(cell, "class", "text");
    page.SetText(cell, text);
}

void SummaryReport::FillLoopMethod(IReportPage& page) {
    // The first loop test in list order is used, whether or not its transect is included in the
    // discharge. Without one, the whole section is hidden.
    Session* loopSession = nullptr;
    for (int i = 0; i < sources_.transects->Count() && !loopSession; ++i)
        if (Session* s = SessionOf(*sources_.transects->GetItem(i)); s && s->isLoopTest)
            loopSession = s;
    if (!loopSession) {
        page.SetAttribute(page.FindById("trLoopMethod"), "hidden", "1");
        return;
    }
    double factor = 1.0;
    if (!MovingBedDisplayFactor(catalog_, &factor)) return;

    // The loop's standard configuration for the computation, then the setup as it was.
    constexpr int32_t kTrackReference = 20005, kCoordinates = 20004, kComposite = 20042;
    SetupModel& setup = loopSession->Transect().setup;
    // These values are read before anything is changed, because they are what gets put back after
    // the computation. No return lies between the first SetValue and the last; one added there
    // would leave the session in the test's configuration.
    ZtsValue track, coordinates, composite, v;
    setup.GetValue(kTrackReference, track);
    setup.GetValue(kCoordinates, coordinates);
    v.SetShort(2);
    setup.SetValue(kCoordinates, v);
    loopSession->SetReferences(1, false);
    setup.GetValue(kComposite, composite);
    v.SetByte(0);
    setup.SetValue(kComposite, v);
    // Both computations must run while the temporary settings are in force. Their results stay in
    // loopCalculator, which is read below after the setup has been restored.
    const double movingBed = loopSession->ComputeLoopResult();
    loopSession->ComputeLoopStatistics();
    setup.SetValue(kCoordinates, coordinates);
    loopSession->SetReferences(uint16_t(track.ToInt32()), false);
    setup.SetValue(kComposite, composite);

    const LoopCalculator& loop = loopSession->loopCalculator;
    const bool english = catalog_.UnitSystem() == kUnitsEnglish;
    page.SetText(page.FindById("tdLMFlowVelocity"), LoadString(english ? 27261 : 27249));
    IReportPage::Element table = page.FindById("tblLoopMethodResults");
    AppendCells(page, table,
                {Number(loop.closureDistance * factor, 2, 2), Number(loop.elapsed, 2, 0),
                 Number(movingBed * factor, 2, 2), Number(loop.meanWaterVelocity * factor, 2, 2),
                 Number(loop.closureDirection, 2, 2), Number(loop.meanFlowDirection, 2, 2),
                 Number(loop.closurePercent, 2, 2)});
    // The lines of the verdict are joined with "\r", the same break the note uses. The verdict
    // also goes to the session through ApplyLoopVerdict, so filling the page is more than a
    // reading of the data.
    const LoopVerdict verdict = EvaluateLoop(loop, movingBed, catalog_.UnitSystem(), "\r");
    ApplyLoopVerdict(*loopSession, verdict);
    // An undefined direction difference is shown as 0 so that "nan" does not appear in the
    // sentence.
    const double difference = std::isnan(loop.directionDifference) ? 0.0 : loop.directionDifference;
    AppendNote(page, table,
               LoadString(26830) + sources_.loopFileName + "\r\r" +
                   Localizer::LoadStringUtf8(26897, Number(loop.percentWithoutBt, 1, 1)) + "\r\r" +
                   Localizer::LoadStringUtf8(26900, Number(difference, 1, 1)) + "\r\r" +
                   verdict.messages + verdict.verdict);
}

// A missing list and an empty one both hide the section. Otherwise there is a head row, one row
// per result in list order, and a closing note that depends on all of them.
void SummaryReport::FillSmbaMethod(IReportPage& page) {
    const SmbaResultList* results = sources_.smbaResults;
    if (!results || results->GetCount() == 0) {
        page.SetAttribute(page.FindById("trSmbaMethod"), "hidden", "1");
        return;
    }
    double factor = 1.0;
    if (!MovingBedDisplayFactor(catalog_, &factor)) return;
    IReportPage::Element table = page.FindById("tblSmbaMethodResults");
    // The column heads, with the units of the values below them.
    const bool english = catalog_.UnitSystem() == kUnitsEnglish;
    const std::string length = english ? " (ft)" : " (m)", speed = english ? " (ft/s)" : " (m/s)";
    IReportPage::Element head = AppendCells(
        page, table,
        {LoadString(27158), LoadString(27159) + length, LoadString(27160) + " (s)",
         LoadString(27161) + speed, LoadString(27162) + speed, LoadString(27163) + length,
         LoadString(27164) + " (%)"});
    page.SetAttribute(head, "class", "ColumnHead");
    bool recommended = false;
    for (int i = 0; i < results->GetCount(); ++i) {
        const SmbaResult& r = (*results)[i];
        // Lengths and speeds are multiplied by the display factor, while the duration and the
        // percentage are not. The duration is cut and not rounded: 59.9 s shows as 59.
        AppendCells(
            page, table,
            {r.name, Number(r.distanceUpstream * factor, 3, 3),
             Number(std::trunc(r.duration), 0, 0), Number(r.meanMovingBedVelocity * factor, 3, 3),
             Number(r.meanWaterVelocity * factor, 3, 3), Number(r.meanRange * factor, 3, 3),
             Number(r.potentialError, 2, 2)});
        // One result that recommends a correction is enough for the warning; the note without
        // correction needs all of them to agree.
        recommended = recommended || r.correctionRecommended;
    }
    AppendNote(page, table,
               LoadString(recommended ? moving_bed_text::kSmbaCorrectionWarning
                                      : moving_bed_text::kSmbaNoCorrection));
}

void SummaryReport::FillDocument(IReportPage& page) {
    // Leaves the page untouched when there is nothing to report. This test also covers a null
    // list, which the code below and the methods it calls dereference without asking.
    if (!HasIncludedTransect(sources_.transects)) return;
    for (const FixedText& t : kFixedTexts) page.SetText(page.FindById(t.id), LoadString(t.string));

    // The measurement date: the last included transect's start, or today without one.
    std::string date = LongDate(localClock());
    page.SetText(page.FindById("spanDateGenerated"), date);
    // The loop overwrites date and layout each time, so the last included transect with a session
    // decides both. It has to run before siteRows, which reads the site fields through
    // siteLayout_.
    for (TransectEntry* e : Included(true)) {
        double start = 0.0;
        int32_t precision = 0;
        catalog_.GetTransectValue(e->record, kStartDate, start, precision, e->referenceIndex);
        date = LongDate(int64_t(start));
        siteLayout_ = e->siteInfo.version;
    }
    page.SetText(page.FindById("spanDateGenerated"), date);

    const auto siteRows = [&](const char* table, std::initializer_list<int32_t> keys) {
        IReportPage::Element t = page.FindById(table);
        for (int32_t key : keys) {
            std::string label;
            const std::string text = SiteText(key, &label);
            // The row depends on whether the field exists and not on its text, so an empty field
            // still shows its label.
            if (sources_.siteInfo && sources_.siteInfo->FindEntry(key))
                AddRow(page, t, label, text, "center");
        }
    };
    siteRows("tblSiteInformation", {13001, 13002, 13003});
    siteRows("tblMeasurementInformation", {13004, 13005, 13006});

    IReportPage::Element system = page.FindById("tblSystemInformation");
    AddRow(page, system, LoadString(26882),
           ValueAcross([](TransectEntry& e) { return e.siteInfo.texts[0]; }, true), "center");
    AddRow(page, system, LoadString(26883),
           ValueAcross([](TransectEntry& e) { return e.siteInfo.texts[4]; }, true), "center");
    // The version is stored in hundredths: 1205 is shown as "12.05".
    AddRow(page, system, LoadString(26884),
           ValueAcross([](TransectEntry& e) { return Fixed(e.siteInfo.version / 100.0, 2); }, true),
           "center");
    AddRow(page, system, LoadString(26885), versionText_, "center");

    IReportPage::Element setupTable = page.FindById("tblSystemSetup");
    for (int32_t id : {20009, 20010, 20008, 20002, 20032, 20033}) {
        std::string caption, value;
        if (SetupText(id, true, caption, value)) AddRow(page, setupTable, caption, value, "center");
    }

    IReportPage::Element units = page.FindById("tblUnits");
    for (const auto& [label, id] : kUnitRows)
        AddRow(page, units, LoadString(label), U8(catalog_.GetUnitLabelById(id)), "center");

    // Discharge settings: pairs of setup captions and values, without row dropping.
    IReportPage::Element settings = page.FindById("tblDischargeSettings");
    const auto setupCells = [&](IReportPage::Element row, int32_t id) {
        const SetupEntry* setup = catalog_.SetupEntries().Find(id);
        if (!setup) return;
        std::string value;
        // The gauge heights are not compared across transects as other settings are. The start
        // takes the first included transect that yields a height, the end takes the last included
        // transect, and so the pair frames the measurement.
        if (id == kStartGauge || id == kEndGauge) {
            const std::vector<TransectEntry*> included = Included(false);
            if (id == kStartGauge) {
                for (TransectEntry* e : included)
                    if (!(value = GaugeHeight(*e, id)).empty()) break;
            } else if (!included.empty()) {
                value = GaugeHeight(*included.back(), id);
            }
        } else {
            value = ValueAcross([&](TransectEntry& e) { return SetupValueOf(e, setup, id); }, true);
        }
        page.SetText(page.AppendElement(row, "td"),
                     U8(catalog_.GetSetupCaption(setup, true, false)));
        page.SetText(page.AppendElement(row, "td"), value);
    };
    constexpr std::pair<int32_t, int32_t> kSettingRows[] = {
        {20005, 20013}, {20007, 20016},       {20004, 20018},
        {20000, 20022}, {20000, kStartGauge}, {20000, kEndGauge}};
    for (const auto& [left, right] : kSettingRows) {
        IReportPage::Element row = page.AppendElement(settings, "tr");
        setupCells(row, left);
        setupCells(row, right);
    }

    IReportPage::Element results = page.FindById("tblDischargeResults");
    const TransectList& list = *sources_.transects;
    // With a correction in use the row for the mean speed is left out, while the total discharge
    // stays and MeanStatistic gives its corrected value.
    const bool noCorrection = list.loopStatistics[0] == 0.0 && list.smbaStatistics[0] == 0.0;
    for (int32_t id : {10134, 10132, kMeanSpeed, kTotalQ}) {
        if (id == kMeanSpeed && !noCorrection) continue;
        AddRow(page, results, U8(catalog_.GetCaptionById(id, true, false, -2, 0)),
               MeanStatistic(id), "right");
    }
    AddRow(page, results, LoadString(27322), Number(MaximumDepth(), 3, 3), "right");
    AddRow(page, results, LoadString(27321), Number(MaximumSpeed(), 3, 3), "right");

    FillMeasurementResults(page, page.FindById("tblMeasurementResults"));

    FillLoopMethod(page);
    FillSmbaMethod(page);

    FillComments(page);
    if (!sources_.compassCalText.empty())
        page.SetText(page.FindById("divCompassCalResults"), sources_.compassCalText);
    if (!sources_.systemTestText.empty())
        page.SetText(page.FindById("divSystemTestResults"), sources_.systemTestText);
    page.SetText(page.FindById("spanSoftwareNameVersion"), versionText_);
}

// Writes the transect rows first, then three statistics rows, the exposure time and the list of
// files. The statistics need the flags that the transect rows collect, so the two loops cannot
// change places.
void SummaryReport::FillMeasurementResults(IReportPage& page, IReportPage::Element table) {
    const ParameterColumnList& columns = catalog_.TransectColumns();
    TransectList& list = *sources_.transects;
    // Temperature, start time and duration are kept in one piece; WrapCellText would otherwise
    // count their points and hyphens and might break them in the middle.
    const auto wrapped = [](int32_t id, const std::string& text) {
        return id == kTemperature || id == kStartTime || id == kDuration ? text
                                                                         : WrapCellText(text);
    };
    bool loopUsed = false, smbaUsed = false;
    for (int i = 0; i < list.Count(); ++i) {
        TransectEntry& e = *list.GetItem(i);
        if (e.record.use == 0 || !SessionOf(e)) continue;
        IReportPage::Element row = page.AppendElement(table, "tr");
        page.SetAttribute(row, "align", "right");
        // The number is the position in the whole list, so excluded transects leave gaps: with the
        // second of three left out, the rows read 1 and 3. The file list below uses the same
        // numbers.
        page.SetText(page.AppendElement(row, "td"), std::to_string(i + 1));
        for (const ParameterColumn& column : columns) {
            const int32_t id = column.parameterId;
            if (id == kStartDate) continue;  // the page shows the date once
            page.SetText(page.AppendElement(row, "td"),
                         wrapped(id, ResultCell(e, id, false, loopUsed, smbaUsed)));
        }
    }
    const uint32_t labels[3] = {26887, 26888, 26889};
    for (int kind = 0; kind < 3; ++kind) {
        IReportPage::Element row = page.AppendElement(table, "tr");
        page.SetAttribute(row, "align", "right");
        page.SetAttribute(row, "class", "StatisticsRow");
        // Three blanks and the label take four cells, as many as the transect number and the first
        // four columns without the start date. The values therefore begin at column index 4 and
        // line up as long as the start date is one of those four.
        for (int blank = 0; blank < 3; ++blank) page.SetText(page.AppendElement(row, "td"), " ");
        IReportPage::Element label = page.AppendElement(row, "td");
        page.SetText(label, LoadString(labels[kind]));
        page.SetAttribute(label, "class", "bolder");
        for (size_t c = 4; c < columns.size(); ++c) {
            const int32_t id = columns[c].parameterId;
            page.SetText(page.AppendElement(row, "td"),
                         wrapped(id, StatisticCell(kind, id, loopUsed, smbaUsed, false)));
        }
    }

    // The exposure: whole days are dropped (hours of a day).
    int64_t total = 0;
    for (TransectEntry* e : Included(false)) total += e->record.durationUs;
    // The microseconds are cut to whole seconds before they are split: 93,784 s is 26 h 3 min 4 s
    // and is shown as " 2:03:04".
    const int64_t seconds = total / 1'000'000;
    char exposure[32];
    std::snprintf(exposure, sizeof exposure, "%2d:%02d:%02d", int(seconds / 3600 % 24),
                  int(seconds / 60 % 60), int(seconds % 60));
    IReportPage::Element cell = page.AppendElement(page.AppendElement(table, "tr"), "td");
    page.SetAttribute(cell, "colspan", "19");
    page.SetAttribute(cell, "width", "100%");
    page.SetText(cell, LoadString(26890) + exposure);

    std::string files;
    for (int i = 0; i < list.Count(); ++i) {
        TransectEntry& e = *list.GetItem(i);
        Session* s = SessionOf(e);
        if (e.record.use == 0 || !s) continue;
        // A transect counts as edited once at least one bottom track is excluded. The comma is
        // added only between the two marks, so a transect that is both ends in ",-Edited; ".
        const bool edited = s->Transect().ExcludedBottomTrackCount() > 0;
        files += Localizer::LoadStringUtf8(26891, std::to_string(i + 1)) + FileNameOf(e);
        if (s->locked) files += "-" + LoadString(26896);
        if (s->locked && edited) files += ",";
        if (edited) files += "-Edited";
        files += "; ";
    }
    cell = page.AppendElement(page.AppendElement(table, "tr"), "td");
    page.SetAttribute(cell, "class", "SmallText");
    page.SetAttribute(cell, "colspan", "19");
    page.SetAttribute(cell, "width", "100%");
    page.SetText(cell, files);
}

// Collects the comments of the included transects into one text, each led by its number and file
// name. The shared site information only decides whether comments are shown at all; the texts come
// from each session's own copy.
void SummaryReport::FillComments(IReportPage& page) {
    if (!sources_.siteInfo || !sources_.siteInfo->FindEntry(kSiteComments)) return;
    std::string text;
    bool ctd = false;
    TransectList& list = *sources_.transects;
    for (int i = 0; i < list.Count(); ++i) {
        TransectEntry& e = *list.GetItem(i);
        Session* s = SessionOf(e);
        if (e.record.use == 0 || !s) continue;
        std::u16string comment;
        s->Transect().siteInfo.GetField(kSiteComments, comment, siteLayout_);
        text += Localizer::LoadStringUtf8(26891, std::to_string(i + 1)) + FileNameOf(e) + " - " +
                U8(comment) + "; ";
        // One transect with a cast option is enough for the closing line, which is written once
        // after all comments.
        if (s->castOption != 0) ctd = true;
    }
    if (ctd) text += "\r\rKestrin CTD Correction Enabled";
    if (!text.empty()) page.SetText(page.FindById("divCommentsText"), text);
}

// ---- the text file -----------------------------------------------------------------

void SummaryReport::Line(std::string& out, const std::string& label,
                         const std::string& value) const {
    // The line break goes in front, so a line stays open for whatever is appended next and the
    // file does not end with an empty line. The value is capped in length, the label is not.
    out += kCrLf;
    out += label;
    out += "; ";
    out += CapValue(value);
}

// The range of the id decides what is written: site fields and setup values give caption and
// value, while 10000 to 10199 gives the given label and the parameter's unit. An id outside these
// ranges writes nothing.
void SummaryReport::WriteLine(std::string& out, int32_t id, uint32_t label) const {
    if (id >= 13000 && id <= 13009) {
        std::string name;
        const std::string text = SiteText(id, &name);
        Line(out, name, text);
    } else if (IsSetupId(id)) {
        std::string caption, value;
        // The return value can be ignored because dropRows is false: only an unknown id fails
        // then, and it gives a line with empty caption and value.
        SetupText(id, false, caption, value);
        Line(out, caption, value);
    } else if (id >= 10000 && id <= 10199) {
        const std::string name = label ? LoadString(label) : std::string();
        Line(out, name, name.empty() ? std::string() : U8(catalog_.GetUnitLabelById(id)));
    }
}

void SummaryReport::WriteStatisticLine(std::string& out, int32_t id) const {
    Line(out, U8(catalog_.GetCaptionById(id, true, false, -2, 0)), MeanStatistic(id));
}

// Writes tab-separated fields with a tab after the last one too. Unlike the page it keeps the
// start date column, adds the file name and does not wrap long texts.
void SummaryReport::WriteMeasurementResults(std::string& out) const {
    const ParameterColumnList& columns = catalog_.TransectColumns();
    TransectList& list = *sources_.transects;
    out += kCrLf + LoadString(26893) + "\t" + LoadString(26894) + "\t";
    for (const ParameterColumn& column : columns) {
        const int32_t id = column.parameterId;
        if (IsSetupId(id)) out += U8(catalog_.GetSetupCaptionById(id, true, false));
        else if (id == kLoopQ)
            out += LoadString(catalog_.unitSystem == kUnitsMetric ? 29090 : 29091);
        else out += U8(catalog_.GetCaptionById(id, true, false, -2, 0));
        out += "\t";
    }
    bool loopUsed = false, smbaUsed = false;
    for (int i = 0; i < list.Count(); ++i) {
        TransectEntry& e = *list.GetItem(i);
        if (e.record.use == 0 || !SessionOf(e)) continue;
        out += kCrLf + std::to_string(i + 1) + "\t" + FileNameOf(e) + "\t";
        for (const ParameterColumn& column : columns)
            out += ResultCell(e, column.parameterId, true, loopUsed, smbaUsed) + "\t";
    }
    const uint32_t labels[3] = {26887, 26888, 26889};
    for (int kind = 0; kind < 3; ++kind) {
        out += std::string(kCrLf) + "\t\t\t\t" + LoadString(labels[kind]) + "\t";
        // The four tabs put the label into the fifth field, below column 2, after the number, the
        // file name and columns 0 and 1. The values must therefore start with column 3, in the
        // sixth field.
        for (size_t c = 3; c < columns.size(); ++c)
            out += StatisticCell(kind, columns[c].parameterId, loopUsed, smbaUsed, true) + "\t";
    }
}

std::string SummaryReport::TextFile() {
    // The file's numbers keep the language's decimal separator but no digit grouping:
    // the ";" and TAB fields are read by spreadsheets, which split at a grouping comma.
    Localizer& language = catalog_.GetLocalizer();
    // The localizer belongs to the catalogue and is shared, so its setting has to come back
    // however this method ends. The destructor does that even when an exception leaves it; the old
    // setting is read before the switch below.
    struct RestoreGrouping {
        Localizer& language;
        bool was;
        ~RestoreGrouping() { language.SetDigitGrouping(was); }
    } restore{language, language.DigitGrouping()};
    language.SetDigitGrouping(false);
    std::string out;
    const std::vector<TransectEntry*> withSession = Included(true);
    // Here the first included transect with a session decides the layout. Without one, siteLayout_
    // keeps the value it had.
    if (!withSession.empty()) siteLayout_ = withSession.front()->siteInfo.version;
    TransectList& list = *sources_.transects;

    out += LoadString(26850);
    // The date of the list's last entry, included or not.
    std::string date;
    if (list.Count() > 0) {
        TransectEntry& last = *list.GetItem(list.Count() - 1);
        double start = 0.0;
        int32_t precision = 0;
        catalog_.GetTransectValue(last.record, kStartDate, start, precision, last.referenceIndex);
        date = LongDate(int64_t(start));
    }
    out += kCrLf + LoadString(26851) + CapValue(date);

    const auto block = [&](uint32_t title) {
        // The first break ends the line before, the second leaves a blank line above the title.
        out += std::string(kCrLf) + kCrLf + LoadString(title);
    };
    block(26852);
    for (int32_t key : {13001, 13002, 13003}) WriteLine(out, key);
    block(26853);
    for (int32_t key : {13004, 13005, 13006}) WriteLine(out, key);

    block(26854);
    // These lines have no space after the semicolon, unlike those from Line, so the two cannot be
    // exchanged without changing the file's format.
    const auto systemLine = [&](uint32_t label, const std::string& value) {
        out += kCrLf + LoadString(label) + ";" + CapValue(value);
    };
    systemLine(26882, ValueAcross([](TransectEntry& e) { return e.siteInfo.texts[0]; }, true));
    systemLine(26883, ValueAcross([](TransectEntry& e) { return e.siteInfo.texts[4]; }, true));
    systemLine(
        26884,
        ValueAcross([](TransectEntry& e) { return Fixed(e.siteInfo.version / 100.0, 2); }, true));
    systemLine(26885, versionText_);

    block(26855);
    for (int32_t id : {20009, 20010, 20008, 20002}) WriteLine(out, id);
    block(26856);
    for (const auto& [label, id] : kUnitRows) WriteLine(out, id, label);
    block(26857);
    for (int32_t id : {20005, 20022, 20013, 20007, 20018, 20016, 20004}) WriteLine(out, id);

    block(26858);
    const bool noCorrection = list.loopStatistics[0] == 0.0 && list.smbaStatistics[0] == 0.0;
    for (int32_t id : {10134, 10132, kMeanSpeed, 10054, kTotalQ})
        if (id != kMeanSpeed || noCorrection) WriteStatisticLine(out, id);
    if (list.Count() > 0) {
        double samples = 0.0, depths = 0.0;
        for (TransectEntry* e : withSession) {
            const SampleList& active = SessionOf(*e)->Transect().ActiveSamples();
            double value = 0.0;
            int32_t precision = 0;
            // The number of the last sample stands for how many samples the transect has; a
            // transect without a last sample adds nothing to the sum but still counts in n.
            if (const SampleRecord* last = SessionOf(*e)->GetLastSample();
                last && catalog_.GetSampleValue(*last, kSampleNumber, value, precision))
                samples += value;
            double sum = 0.0;
            for (int i = 0; i < active.Count(); ++i) {
                double d = 0.0;
                if (catalog_.GetSampleValue(*active.At(i), kDepth, d, precision)) sum += d;
            }
            // Each transect adds its own mean depth, so all weigh the same whatever their length:
            // 10 samples averaging 2 and 1000 samples averaging 4 give 3. The test for an empty
            // transect avoids a division by zero.
            depths += active.Count() > 0 ? sum / active.Count() : 0.0;
        }
        const double n = double(withSession.size());
        // No transect with a session: the means are undefined and stay empty.
        Line(out, "Mean Samples Per Transect", n > 0 ? Number(samples / n, 3, 0) : std::string());
        Line(out, "Maximum Speed", Number(MaximumSpeed(), 3, 3));
        Line(out, "Mean Depth", n > 0 ? Number(depths / n, 3, 2) : std::string());
        Line(out, "Maximum Depth", Number(MaximumDepth(), 3, 2));
    } else {
        Line(out, "Maximum Speed", Number(MaximumSpeed(), 3, 3));
    }

    block(26859);
    WriteMeasurementResults(out);

    out += kCrLf;
    {
        std::string label;
        const std::string comment = SiteText(kSiteComments, &label);
        Line(out, label, comment);
    }
    block(25153);
    out += kCrLf + CapValue(sources_.compassCalText);
    block(26283);
    out += kCrLf + CapValue(sources_.systemTestText);
    block(26880);
    out += kCrLf + LoadString(26881) + versionText_;
    // The text is UTF-8 up to this point and is converted once, at the end, so the result is bytes
    // for the file and must not be treated as UTF-8 afterwards.
    return ToLatin1(Utf8ToUtf16(out));
}

// Writes the bytes as given and returns true only if all of them were accepted. If the file cannot
// be opened it returns false at once; after a failed write it removes the partial file, so no
// cut-off summary is left behind.
bool WriteSummaryTextFile(const std::string& path, std::string_view bytes) {
    bool written = false;
    {
        // Binary mode keeps the "\r\n" of the text as it is; text mode on Windows would turn it
        // into "\r\r\n".
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // The stream buffers its output, so a full disk may show only at the flush or at the
        // close. Both are checked before the write counts as done.
        out.flush();
        written = bool(out);
        out.close();
        written = written && !out.fail();
    }
    // The stream is closed by now, which matters on Windows, where an open file usually cannot be
    // deleted.
    if (!written) std::remove(path.c_str());
    return written;
}

}  // namespace tessaro
