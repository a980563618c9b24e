/*
 * Turns stationary sessions into the rows of a summary table. The stations of a session are added
 * up into one summary record, the records go into a list that works out the statistics, and the
 * catalogue turns records and statistics into cell texts. Refresh and SetIncluded both update the
 * statistics before they call Fill, because the statistics rows read the list's results. The
 * columns are read from the catalogue's column set at each use and not kept here. Excluded
 * measurements are remembered apart from the list, so they stay excluded when Refresh rebuilds it.
 */
#include "stationary/station_discharge_summary.h"

#include <algorithm>
#include <cstring>

#include "base/localizer.h"
#include "base/text.h"
#include "processing/setup_block.h"
#include "stationary/station_blocks.h"
#include "stationary/station_discharge.h"
#include "stationary/station_session.h"
#include "stationary/station_summary_report.h"

namespace tessaro {

namespace {

constexpr int kSummaryFormatCheckBox = kColumnFormatCheckBox;
constexpr int kSummaryFormatIcon = 9;
constexpr uint32_t kStrSummaryMean = 26887;
constexpr uint32_t kStrSummaryStdDev = 26888;
constexpr uint32_t kStrSummaryCov = 26889;
constexpr int32_t kStationProcess = 2;

// The upper bound is open: 20999 belongs to the range and 21000 does not. These ids take their
// captions and units from the set-up table instead of the parameter table.
bool IsStationSetupId(int32_t id) { return id >= 20000 && id < 21000; }

// The first image of an icon column's parameter (the moving-boat summary's image table).
int FirstSummaryImage(int32_t id) {
    // The record's value is added to this base, so id 20005 with value 2 gives image 14. Ids
    // without a case of their own start at image 0.
    switch (id) {
        case 20001: return StationDischargeSummary::kFirstImageOfSetup20001;
        case 20004: return 8;
        case 20005: return 12;
        case 20007: return 16;
        default: return 0;
    }
}

// Cuts after the last separator of either kind; a path without one is returned whole, and a path
// that ends in one gives an empty name.
std::string FileNameOfPath(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Answers false for a session without stations and leaves the record untouched, so the caller must
// not use it then.
bool FillStationMeasurementSummary(const StationSession& session, TransectSummaryRecord& summary) {
    const std::vector<StationRecord>& stations = session.Model().stations.records;
    if (stations.empty()) return false;
    SetupBlock setup;
    // Copies a fixed number of bytes, so the current block must hold at least a whole SetupBlock.
    std::memcpy(&setup, session.Model().setup.Model().CurrentBlock().data(), sizeof setup);
    const StationRecord& first = stations.front();
    const StationRecord& last = stations.back();
    // This call comes first: the times and slot values set below replace whatever it writes into
    // those fields.
    FillStationTransectSummary(summary, FileNameOfPath(session.FilePath()), kStationProcess,
                               first.data.sampleTime, setup, last);
    // The section runs from its earliest station to its latest; a station without a
    // time yet (0) does not count.
    int64_t begin = 0, end = 0;
    // In begin, 0 means that no time was found yet, so times of 0, 500 and 300 give begin 300 and
    // end 500. If no station has a time, both stay 0 and so does the duration. Inactive stations
    // count here, unlike in the sums below.
    for (const StationRecord& s : stations) {
        const int64_t t = s.data.sampleTime;
        if (t <= 0) continue;
        begin = begin == 0 ? t : std::min(begin, t);
        end = std::max(end, t);
    }
    summary.startTime = begin;
    summary.durationUs = end - begin;
    // Clamped before the narrowing cast, since a span of more than about 24.8 days in milliseconds
    // does not fit in 32 bits.
    summary.durationMs = int32_t(std::min<int64_t>((end - begin) / 1000, INT32_MAX));
    double left = 0, right = 0, top = 0, middle = 0, bottom = 0, total = 0, area = 0, width = 0;
    // The sums are kept in double and most are narrowed only when stored, so that small stations
    // are not lost to float rounding.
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
    // Each slot gets the same figures, so a cell reads the same value whichever reference it asks
    // for. A middle discharge of 6 in a total of 8 over an area of 16 gives 75 percent measured
    // and a mean speed of 0.5; a zero total or area gives 0 instead of a division by zero.
    for (SummaryReferenceSlot& slot : summary.slots) {
        slot.leftDischarge = float(left);
        slot.rightDischarge = float(right);
        slot.topDischarge = float(top);
        slot.measuredDischarge = float(middle);
        slot.bottomDischarge = float(bottom);
        slot.totalDischarge = total;
        slot.percentMeasured = total != 0 ? float(middle * 100 / total) : 0.0f;
        slot.area = float(area);
        slot.width = float(width);
        slot.meanSpeed = area != 0 ? float(total / area) : 0.0f;
    }
    return true;
}

StationDischargeSummary::StationDischargeSummary(StationParameterCatalog& catalog)
    : catalog_(catalog) {}

// Null sessions and sessions without stations get no row, so a row number is not an index into the
// sessions passed in.
void StationDischargeSummary::Refresh(const std::vector<const StationSession*>& sessions) {
    list_.RemoveAll();
    for (const StationSession* s : sessions) {
        TransectSummaryRecord summary = EmptyTransectSummary();
        if (!s || !FillStationMeasurementSummary(*s, summary)) continue;
        // The start time is the earliest station time, so a measurement whose earliest time
        // changes no longer matches its key and counts as included again.
        const std::pair<std::string, int64_t> key{summary.name, int64_t(summary.startTime)};
        const bool excluded = std::find(excluded_.begin(), excluded_.end(), key) != excluded_.end();
        summary.use = excluded ? 0 : 1;
        uint8_t bytes[kTransectSummarySize];
        std::memcpy(bytes, &summary, sizeof bytes);
        list_.AddSummary(bytes);
    }
    list_.UpdateStatistics();
    Fill();
}

// Null when the catalogue has no set at this index. The pointer leads into the catalogue's own
// list, so it must not be kept across changes to the sets.
const ParameterColumnList* StationDischargeSummary::Columns() const {
    const auto& sets = catalog_.ColumnSets();
    return sets.size() > size_t(kColumnSet) ? &sets[size_t(kColumnSet)] : nullptr;
}

ParameterColumnList* StationDischargeSummary::MutableColumns() {
    auto& sets = catalog_.ColumnSets();
    return sets.size() > size_t(kColumnSet) ? &sets[size_t(kColumnSet)] : nullptr;
}

// For set-up ids the component is ignored, and without a unit an unknown id gives an empty text.
std::string StationDischargeSummary::Caption(int32_t id, bool withUnit, int component) const {
    if (IsStationSetupId(id)) {
        if (withUnit) return StationSetupCaption(catalog_, id);
        const SetupEntry* e = catalog_.SetupEntries().Find(id);
        return e ? Utf16ToUtf8(e->label) : std::string();
    }
    return Utf16ToUtf8(catalog_.GetCaptionById(id, withUnit, true, component, 0));
}

std::vector<std::string> StationDischargeSummary::Captions() const {
    std::vector<std::string> captions;
    const ParameterColumnList* columns = Columns();
    if (!columns) return captions;
    for (size_t c = 0; c < columns->size(); ++c)
        captions.push_back(c == 0 ? std::string() : Caption((*columns)[c].parameterId, true, -2));
    return captions;
}

// The column's format decides which single member of the cell is filled: the tick, the image or
// the text.
SummaryCell StationDischargeSummary::MeasurementCell(const TransectEntry& entry,
                                                     const ParameterColumn& column) const {
    SummaryCell cell;
    const int32_t id = column.parameterId;
    if (column.format == kSummaryFormatCheckBox) {
        cell.checked = entry.record.use != 0;
        return cell;
    }
    if (column.format == kSummaryFormatIcon) {
        double value = 0;
        int32_t precision = 0;
        catalog_.GetTransectValue(entry.record, id, value, precision, entry.referenceIndex);
        // The value is truncated to a whole number, and a sum outside the image table becomes -1
        // rather than an index past its end.
        const int image = FirstSummaryImage(id) + int(value);
        cell.image = image >= 0 && image < DischargeSummaryTable::kImageCount ? image : -1;
        return cell;
    }
    std::u16string text;
    catalog_.FormatTransectValue(&entry.record, id, text, entry.referenceIndex);
    cell.text = Utf16ToUtf8(text);
    return cell;
}

// Without columns the table is left empty with a measurement row count of 0.
void StationDischargeSummary::Fill() {
    const ParameterColumnList* columns = Columns();
    const int n = list_.Count();
    rows_.clear();
    measurementRows_ = 0;
    if (!columns || columns->empty()) return;
    measurementRows_ = n;
    // The statistics follow the measurements: with 3 of them the heading is at index 3 and the
    // mean at index 4.
    rows_.resize(size_t(n + kStatisticsRows));
    for (int r = 0; r < n; ++r) {
        const TransectEntry& entry = *list_.GetItem(r);
        for (const ParameterColumn& column : *columns)
            rows_[size_t(r)].cells.push_back(MeasurementCell(entry, column));
    }
    for (int k = 0; k < kStatisticsRows; ++k) {
        SummaryRow& row = rows_[size_t(n + k)];
        row.cells.assign(columns->size(), SummaryCell{});
        FillStatisticsRow(row, k);
    }
    for (SummaryRow& row : rows_) {
        row.text = DischargeSummaryTable::kWindowText;
        row.background = DischargeSummaryTable::kWhite;
    }
}

// Kind 0 is the heading, 1 the mean, 2 the standard deviation and 3 the coefficient of variation.
// Columns() is dereferenced unchecked, so this may be called only after Fill has found a column
// list and sized the row's cells to it.
void StationDischargeSummary::FillStatisticsRow(SummaryRow& row, int kind) const {
    const ParameterColumnList& columns = *Columns();
    if (columns.size() <= size_t(kLabelColumn)) return;
    if (kind == 0) {
        row.cells[kLabelColumn].text = "Statistics";
        return;
    }
    const uint32_t label = kind == 1   ? kStrSummaryMean
                           : kind == 2 ? kStrSummaryStdDev
                                       : kStrSummaryCov;
    row.cells[kLabelColumn].text = Localizer::LoadStringUtf8(label);
    for (size_t c = size_t(kLabelColumn) + 1; c < columns.size(); ++c) {
        const int32_t id = columns[c].parameterId;
        std::string& text = row.cells[c].text;
        // A coefficient of variation has no unit, so it is formatted as a plain number instead of
        // by the parameter's own text rule.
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
    // Rows from measurementRows_ on are statistics and cannot be ticked.
    TransectEntry* entry = row < measurementRows_ ? list_.GetItem(row) : nullptr;
    if (!entry) return false;
    entry->record.use = included ? 1 : 0;
    // The record is packed: copy the time out rather than bind a reference to it.
    const std::pair<std::string, int64_t> key{entry->record.name, int64_t(entry->record.startTime)};
    // Erasing first keeps at most one copy of a key, however often the same row is excluded.
    excluded_.erase(std::remove(excluded_.begin(), excluded_.end(), key), excluded_.end());
    if (!included) excluded_.push_back(key);
    list_.UpdateStatistics();
    Fill();
    return true;
}

std::vector<DischargeSummaryTable::MenuItem> StationDischargeSummary::ColumnMenu() const {
    std::vector<DischargeSummaryTable::MenuItem> items;
    const ParameterColumnList* columns = Columns();
    for (const int32_t id : kMenuParameters) {
        DischargeSummaryTable::MenuItem item;
        item.command = id + kMenuCommandBase;
        item.text = Caption(id, false, -2);
        item.checked =
            columns && std::any_of(columns->begin(), columns->end(),
                                   [&](const ParameterColumn& c) { return c.parameterId == id; });
        items.push_back(std::move(item));
    }
    return items;
}

// Toggles a column: one already shown is removed, another is appended at the end. Commands outside
// the menu's ids answer false and change nothing.
bool StationDischargeSummary::ChooseMenuColumn(int command) {
    const int32_t id = command - kMenuCommandBase;
    if (std::find(std::begin(kMenuParameters), std::end(kMenuParameters), id) ==
        std::end(kMenuParameters))
        return false;
    ParameterColumnList* columns = MutableColumns();
    if (!columns) return false;
    const auto it = std::find_if(columns->begin(), columns->end(),
                                 [&](const ParameterColumn& c) { return c.parameterId == id; });
    if (it != columns->end()) columns->erase(it);
    else columns->push_back({id, 0, 0});
    catalog_.Notify(kUiListChanged, kColumnSet);
    return true;
}

// Writes two heading lines, names and then units, followed by the rows, with a tab after each
// field.
std::string StationDischargeSummary::ClipboardText() const {
    std::string out;
    const ParameterColumnList* columns = Columns();
    if (!columns) return out;
    for (const bool units : {false, true}) {
        for (const ParameterColumn& column : *columns) {
            const int32_t id = column.parameterId;
            if (IsStationSetupId(id)) {
                out += units ? Utf16ToUtf8(catalog_.ReadSetupUnitLabel(catalog_.GetLocalizer(), id))
                             : Caption(id, false, -2);
                out += '\t';
                continue;
            }
            const ParameterEntry* entry = catalog_.FindEntry(id);
            // An id without an entry still takes one field, which stays empty.
            const int n = entry ? std::max(1, entry->components) : 1;
            for (int k = 0; k < n; ++k) {
                if (entry)
                    out += units ? Utf16ToUtf8(catalog_.GetUnitLabel(entry))
                                 : Caption(id, false, n == 1 ? -2 : k);
                out += '\t';
            }
        }
        out += '\n';
    }
    for (size_t r = 0; r < rows_.size(); ++r) {
        const SummaryRow& row = rows_[r];
        for (size_t c = 0; c < row.cells.size(); ++c) {
            // Cells are matched to columns by index, so the rows must have been filled from the
            // current column set. Tick cells hold no text and are written as 1 or 0, but only in
            // measurement rows.
            const bool box =
                int(r) < measurementRows_ && (*columns)[c].format == kSummaryFormatCheckBox;
            out += box ? (row.cells[c].checked ? "1" : "0") : row.cells[c].text;
            out += '\t';
        }
        out += '\n';
    }
    return out;
}

}  // namespace tessaro
