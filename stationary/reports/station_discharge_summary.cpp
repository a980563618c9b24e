/*
 * Turns each open measurement into one row of a summary table, with statistics rows below.
 * Refresh() reduces a session's stations to one record, puts it in list_ and has the list work out
 * its statistics; Fill() then writes the rows from the list, without going back to the sessions. A
 * cleared check box is remembered in excluded_, because Refresh() empties the list and builds new
 * records. The overrides answer the shared table's questions about captions, units and cells from
 * the catalogue, with set-up parameters handled apart from the rest.
 */
#include "stationary/reports/station_discharge_summary.h"

#include <algorithm>
#include <cstring>

#include "base/localizer.h"
#include "base/text.h"
#include "processing/setup_block.h"
#include "stationary/measurement/station_session.h"
#include "stationary/processing/station_blocks.h"
#include "stationary/processing/station_discharge.h"
#include "stationary/reports/station_summary_report.h"

namespace tessaro {

namespace {

constexpr int32_t kStationProcess = 2;

// Ids 20000 to 20999 are set-up parameters; their captions and units are looked up separately from
// those of the other columns.
bool IsStationSetupId(int32_t id) { return id >= 20000 && id < 21000; }

// Both separators count. A path without one is returned whole, and a path ending in one gives an
// empty name.
std::string FileNameOfPath(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool FillStationMeasurementSummary(const StationSession& session, TransectSummaryRecord& summary) {
    const std::vector<StationRecord>& stations = session.Model().stations.records;
    // front() and back() below need at least one station, so this test comes before anything is
    // written to summary.
    if (stations.empty()) return false;
    SetupBlock setup;
    std::memcpy(&setup, session.Model().setup.Model().CurrentBlock().data(), sizeof setup);
    const StationRecord& first = stations.front();
    const StationRecord& last = stations.back();
    FillStationTransectSummary(summary, FileNameOfPath(session.FilePath()), kStationProcess,
                               first.data.sampleTime, setup, last);
    // The section runs from its earliest station to its latest; a station without a
    // time yet (0) does not count.
    int64_t begin = 0, end = 0;
    // A begin of 0 means that no time has been seen yet. Times of 0, 5,000,000 and 65,000,000 give
    // a start of 5,000,000 and a duration of 60,000,000 us or 60,000 ms; without any time, start
    // and duration are 0.
    for (const StationRecord& s : stations) {
        const int64_t t = s.data.sampleTime;
        if (t <= 0) continue;
        begin = begin == 0 ? t : std::min(begin, t);
        end = std::max(end, t);
    }
    // Set after FillStationTransectSummary(), which was given the first station's time: the first
    // in the list need not be the earliest.
    summary.startTime = begin;
    summary.durationUs = end - begin;
    // The 32-bit millisecond field stops at INT32_MAX, about 24.8 days, instead of wrapping;
    // durationUs keeps the full span.
    summary.durationMs = int32_t(std::min<int64_t>((end - begin) / 1000, INT32_MAX));
    double left = 0, right = 0, top = 0, middle = 0, bottom = 0, total = 0, area = 0, width = 0;
    for (const StationRecord& s : stations) {
        if (!IsActive(s)) continue;
        const ResultBlock& q = s.profile.stationResult;
        left += q.leftQ;
        right += q.rightQ;
        top += q.topQ;
        middle += q.middleQ;
        bottom += q.bottomQ;
        total += q.totalQ;
        area += s.profile.sectionResult.area;
        width += s.data.stationMeasurement.stationWidth;
    }
    for (SummaryReferenceSlot& slot : summary.slots) {
        slot.leftDischarge = float(left);
        slot.rightDischarge = float(right);
        slot.topDischarge = float(top);
        slot.measuredDischarge = float(middle);
        slot.bottomDischarge = float(bottom);
        slot.totalDischarge = total;
        // A middle part of 30 in a total of 40 gives 75. A total or area of 0 gives 0 instead of a
        // division by zero.
        slot.percentMeasured = total != 0 ? float(middle * 100 / total) : 0.0f;
        slot.area = float(area);
        slot.width = float(width);
        slot.meanSpeed = area != 0 ? float(total / area) : 0.0f;
    }
    return true;
}

StationDischargeSummary::StationDischargeSummary(StationParameterCatalog& catalog)
    : SummaryColumnTable(catalog, catalog.ColumnSets(), kColumnSet, kLabelColumn, kMenuParameters,
                         stationList),
      catalog_(catalog) {}

void StationDischargeSummary::Refresh(const std::vector<const StationSession*>& sessions) {
    list_.RemoveAll();
    for (const StationSession* s : sessions) {
        TransectSummaryRecord summary = EmptyTransectSummary();
        if (!s || !FillStationMeasurementSummary(*s, summary)) continue;
        // Name and start time identify a measurement from one refresh to the next. Refresh()
        // removes no key, so a measurement closed while unchecked comes back unchecked.
        const std::pair<std::string, int64_t> key{summary.name, int64_t(summary.startTime)};
        const bool excluded = std::find(excluded_.begin(), excluded_.end(), key) != excluded_.end();
        summary.use = excluded ? 0 : 1;
        uint8_t bytes[kTransectSummarySize];
        std::memcpy(bytes, &summary, sizeof bytes);
        list_.AddSummary(bytes);
    }
    // Fill() reads the list's means, deviations and coefficients, so they are recomputed first.
    list_.UpdateStatistics();
    Fill();
}

bool StationDischargeSummary::IsSetupParameter(int32_t id) const { return IsStationSetupId(id); }

std::string StationDischargeSummary::Caption(int32_t id, bool withUnit, int component) const {
    if (IsStationSetupId(id)) {
        if (withUnit) return StationSetupCaption(catalog_, id);
        const SetupEntry* e = catalog_.SetupEntries().Find(id);
        return e ? Utf16ToUtf8(e->label) : std::string();
    }
    return Utf16ToUtf8(catalog_.GetCaptionById(id, withUnit, true, component, 0));
}

std::string StationDischargeSummary::SetupUnitLabel(int32_t id) const {
    return Utf16ToUtf8(catalog_.ReadSetupUnitLabel(catalog_.GetLocalizer(), id));
}

void StationDischargeSummary::AnnounceColumns() { catalog_.Notify(kUiListChanged, kColumnSet); }

SummaryCell StationDischargeSummary::EntryCell(TransectEntry& entry,
                                               const ParameterColumn& column) const {
    SummaryCell cell;
    // A station's discharge does not depend on a loop or SMBA correction.
    if (BoxOrIconCell(catalog_, entry, column, false, false, cell)) return cell;
    std::u16string text;
    catalog_.FormatTransectValue(&entry.record, column.parameterId, text, entry.referenceIndex);
    cell.text = Utf16ToUtf8(text);
    return cell;
}

void StationDischargeSummary::Fill() {
    if (!BuildRows()) return;
    // The statistics rows start right after the entryRows_ measurement rows.
    for (int k = 0; k < kStatisticsRows; ++k) FillStatisticsRow(rows_[size_t(entryRows_ + k)], k);
    for (SummaryRow& row : rows_) {
        row.text = DischargeSummaryTable::kWindowText;
        row.background = DischargeSummaryTable::kWhite;
    }
}

void StationDischargeSummary::FillStatisticsRow(SummaryRow& row, int kind) const {
    if (!LabelStatisticsRow(row, kind)) return;
    const ParameterColumnList& columns = *Columns();
    for (size_t c = size_t(kLabelColumn) + 1; c < columns.size(); ++c) {
        const int32_t id = columns[c].parameterId;
        std::string& text = row.cells[c].text;
        // The coefficient of variation is a plain ratio, so it is written as a number with three
        // decimals and not in the parameter's own format. Of the other kinds, 1 takes the means
        // and the rest the standard deviations.
        if (kind == 3) {
            double cov = 0;
            catalog_.GetSummaryValue(list_.Covs(), id, cov, 0);
            text = Utf16ToUtf8(catalog_.GetLocalizer().LocalNumberText(cov, 3));
            continue;
        }
        std::u16string value;
        catalog_.FormatTransectValue(kind == 1 ? &list_.Means() : &list_.StdDevs(), id, value, 0);
        text = Utf16ToUtf8(value);
    }
}

bool StationDischargeSummary::SetIncluded(int row, bool included) {
    TransectEntry* entry = Include(row, included);
    if (!entry) return false;
    // The record is packed: copy the time out rather than bind a reference to it.
    const std::pair<std::string, int64_t> key{entry->record.name, int64_t(entry->record.startTime)};
    // Removing the key first keeps it in excluded_ at most once, even if the box is cleared twice
    // in a row.
    excluded_.erase(std::remove(excluded_.begin(), excluded_.end(), key), excluded_.end());
    if (!included) excluded_.push_back(key);
    Fill();
    return true;
}

}  // namespace tessaro
