#include "reports/discharge_summary_table.h"

#include <algorithm>
#include <charconv>

#include "base/localizer.h"
#include "measurement/session.h"
#include "processing/statistics.h"

namespace tessaro {

namespace {

constexpr int32_t kTableTotalQ = 10053;
constexpr int32_t kTableLoopQ = 10118;
constexpr int32_t kTableSmbaQ = 10176;
constexpr int32_t kTableTemperature = 10005;
constexpr int kFormatCheckBox = kColumnFormatCheckBox;
constexpr int kFormatIcon = 9;
constexpr uint32_t kStringMean = 26887;
constexpr uint32_t kStringStdDev = 26888;
constexpr uint32_t kStringCov = 26889;
constexpr int kListChanged = kUiListChanged;

bool IsSetupId(int32_t id) { return id == 20011 || id == 20014 || (id >= 20052 && id <= 20055); }

Session* SessionOf(const TransectEntry& entry) { return dynamic_cast<Session*>(entry.session); }

}  // namespace

DischargeSummaryTable::DischargeSummaryTable(ParameterCatalog& catalog, TransectList& list)
    : catalog_(catalog), list_(list) {}

const ParameterColumnList* DischargeSummaryTable::Columns() const {
    const auto& lists = catalog_.ParameterLists();
    return lists.size() > size_t(kColumnSet) ? &lists[size_t(kColumnSet)] : nullptr;
}

ParameterColumnList* DischargeSummaryTable::MutableColumns() {
    auto& lists = catalog_.ParameterLists();
    return lists.size() > size_t(kColumnSet) ? &lists[size_t(kColumnSet)] : nullptr;
}

std::string DischargeSummaryTable::Caption(int32_t id, bool withUnit, int component) const {
    if (IsSetupId(id)) return Utf16ToUtf8(catalog_.GetSetupCaptionById(id, withUnit, true));
    return Utf16ToUtf8(catalog_.GetCaptionById(id, withUnit, true, component, 0));
}

std::vector<std::string> DischargeSummaryTable::Captions() const {
    std::vector<std::string> captions;
    const ParameterColumnList* columns = Columns();
    if (!columns) return captions;
    for (size_t c = 0; c < columns->size(); ++c)
        captions.push_back(c == 0 ? std::string() : Caption((*columns)[c].parameterId, true, -2));
    return captions;
}

std::string DischargeSummaryTable::Number(double value, int decimals) const {
    char buffer[64];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    const std::u16string plain = Utf8ToUtf16(std::string(buffer, r.ptr));
    char16_t out[Localizer::kMaxString] = {};
    if (catalog_.GetLocalizer().FormatNumber(plain.c_str(), out, Localizer::kMaxString, decimals) <=
        0)
        return std::string(buffer, r.ptr);
    return Utf16ToUtf8(out);
}

int DischargeSummaryTable::IconImage(int32_t parameterId, int value, bool loop, bool smba) {
    if (parameterId == 20005 && loop) return kImageCount - 2;
    if (parameterId == 20005 && smba) return kImageCount - 1;
    int base = 0;
    switch (parameterId) {
        case 20001: base = 18; break;
        case 20004: base = 8; break;
        case 20005: base = 12; break;
        case 20007: base = 16; break;
        default: break;
    }
    const int image = base + value;
    return image >= 0 && image < kImageCount ? image : -1;
}

SummaryCell DischargeSummaryTable::TransectCell(TransectEntry& entry,
                                                const ParameterColumn& column) const {
    SummaryCell cell;
    const int32_t id = column.parameterId;
    Session* session = SessionOf(entry);
    if (column.format == kFormatCheckBox) {
        cell.checked = entry.record.use != 0;
        return cell;
    }
    if (column.format == kFormatIcon) {
        double value = 0.0;
        int32_t precision = 0;
        catalog_.GetTransectValue(entry.record, id, value, precision, entry.referenceIndex);
        cell.image = IconImage(id, int(value), session && session->loopCorrectionApplied,
                               session && session->smbaCorrectionApplied);
        return cell;
    }
    double scale = 1.0, offset = 0.0;
    if (id == kTableLoopQ || id == kTableSmbaQ) {
        const bool has = session && (id == kTableLoopQ ? session->loopCorrectionApplied
                                                       : session->smbaCorrectionApplied);
        if (!has) {
            cell.text = "--";
            return cell;
        }
        catalog_.GetEntryConversion(catalog_.FindEntry(id), scale, offset);
        const double q = id == kTableLoopQ ? session->loopCorrection : session->smbaCorrection;
        cell.text = Number(q * scale + offset, 3);
        return cell;
    }
    if (id == kTableTemperature) {
        const SampleRecord* last = session ? session->GetLastSample() : nullptr;
        cell.text = last ? Utf16ToUtf8(catalog_.FormatSampleValue(last, id)) : "--";
        return cell;
    }
    cell.text = Utf16ToUtf8(catalog_.FormatTransectValue(&entry.record, id, entry.referenceIndex));
    return cell;
}

void DischargeSummaryTable::Fill(const SummaryContext& context) {
    const ParameterColumnList* columns = Columns();
    const int n = list_.Count();
    transectRows_ = n;
    rows_.assign(columns && !columns->empty() ? size_t(n + kStatisticsRows) : 0, SummaryRow{});
    if (rows_.empty()) {
        transectRows_ = 0;
        return;
    }
    for (int r = 0; r < n; ++r) {
        TransectEntry& entry = *list_.GetItem(r);
        SummaryRow& row = rows_[size_t(r)];
        row.cells.reserve(columns->size());
        for (const ParameterColumn& column : *columns)
            row.cells.push_back(TransectCell(entry, column));
    }
    for (int k = 0; k < kStatisticsRows; ++k)
        rows_[size_t(n + k)].cells.assign(columns->size(), SummaryCell{});
    Recolour();
    ComputeSessionStatistics();
    for (int k = 0; k < kStatisticsRows; ++k) FillStatisticsRow(rows_[size_t(n + k)], k, context);
}

void DischargeSummaryTable::SetHighlight(bool on) {
    highlight_ = on;
    Recolour();
}

void DischargeSummaryTable::Recolour() {
    double mean = 0.0;
    catalog_.GetSummaryValue(list_.Means(), kTableTotalQ, mean, 0);
    for (size_t r = 0; r < rows_.size(); ++r) {
        SummaryRow& row = rows_[r];
        bool outlying = false;
        if (highlight_ && int(r) < transectRows_) {
            TransectEntry& entry = *list_.GetItem(int(r));
            double q = 0.0;
            catalog_.GetSummaryValue(entry.record, kTableTotalQ, q, entry.referenceIndex);
            outlying = entry.record.use != 0 && (q < 0.95 * mean || q > 1.05 * mean);
        }
        row.text = outlying ? kRed : kWindowText;
        row.background = outlying ? kWhite : (r % 2 == 1 ? catalog_.AlternateRowColour() : kWhite);
    }
}

void DischargeSummaryTable::ComputeSessionStatistics() {
    const auto finish = [](SummaryStatistics& s) {
        s.cov = s.mean == 0.0 ? 0.0 : s.stdDev / s.mean;
    };
    for (const int32_t id : {kTableLoopQ, kTableSmbaQ}) {
        double scale = 1.0, offset = 0.0;
        catalog_.GetEntryConversion(catalog_.FindEntry(id), scale, offset);
        std::vector<float> x;
        for (int r = 0; r < list_.Count(); ++r) {
            const TransectEntry& entry = *list_.GetItem(r);
            Session* s = SessionOf(entry);
            if (entry.record.use == 0 || !s) continue;
            if (id == kTableLoopQ && s->loopCorrectionApplied)
                x.push_back(float(s->loopCorrection * scale + offset));
            if (id == kTableSmbaQ && s->smbaCorrectionApplied)
                x.push_back(float(s->smbaCorrection * scale + offset));
        }
        SummaryStatistics& out = id == kTableLoopQ ? loop_ : smba_;
        out = {};
        if (!x.empty()) {
            out.mean = MeanOfFloats(x.data(), uint32_t(x.size()));
            out.stdDev = StdDevOfFloats(x.data(), uint32_t(x.size()));
            finish(out);
        }
        double* stored = id == kTableLoopQ ? list_.loopStatistics : list_.smbaStatistics;
        stored[0] = out.mean;
        stored[1] = out.stdDev;
        stored[2] = out.cov;
    }
    double scale = 1.0, offset = 0.0;
    catalog_.GetEntryConversion(catalog_.FindEntry(kTableTemperature), scale, offset);
    std::vector<double> t;
    for (int r = 0; r < list_.Count(); ++r) {
        const TransectEntry& entry = *list_.GetItem(r);
        Session* s = SessionOf(entry);
        if (entry.record.use == 0 || !s) continue;
        const SampleRecord* last = s->GetLastSample();
        double raw = 0.0;
        if (!last || !catalog_.GetSampleRawValue(*last, kTableTemperature, raw)) {
            t.push_back(0.0);  // no last sample counts as 0 degrees
            continue;
        }
        t.push_back(raw * scale + offset);
    }
    temperature_ = {};
    if (!t.empty()) {
        temperature_.mean = MeanOfDoubles(t.data(), uint32_t(t.size()));
        temperature_.stdDev = StdDevOfDoubles(t.data(), uint32_t(t.size()));
        finish(temperature_);
    }
    list_.temperatureStatistics[0] = temperature_.mean;
    list_.temperatureStatistics[1] = temperature_.stdDev;
    list_.temperatureStatistics[2] = temperature_.cov;
}

void DischargeSummaryTable::FillStatisticsRow(SummaryRow& row, int kind,
                                              const SummaryContext& context) const {
    const ParameterColumnList& columns = *Columns();
    const int last = int(columns.size());
    if (last <= kLabelColumn) return;
    if (kind == 0) {
        row.cells[kLabelColumn].text = "Statistics";
        return;
    }
    const uint32_t label = kind == 1 ? kStringMean : kind == 2 ? kStringStdDev : kStringCov;
    row.cells[kLabelColumn].text = Localizer::LoadStringUtf8(label);
    for (int c = kLabelColumn + 1; c < last; ++c) {
        const int32_t id = columns[size_t(c)].parameterId;
        std::string& text = row.cells[size_t(c)].text;
        const SummaryStatistics* own = id == kTableLoopQ         ? &loop_
                                       : id == kTableSmbaQ       ? &smba_
                                       : id == kTableTemperature ? &temperature_
                                                                 : nullptr;
        const bool shown = (id != kTableLoopQ || context.loopTestLoaded) &&
                           (id != kTableSmbaQ || context.smbaTestLoaded);
        if (kind == 3) {
            double cov = 0.0;
            if (own) cov = shown ? own->cov : 0.0;
            else catalog_.GetSummaryValue(list_.Covs(), id, cov, 0);
            text = Number(cov, 3);
            continue;
        }
        if (!shown) {
            text = "--";
            continue;
        }
        if (own) {
            text = Number(kind == 1 ? own->mean : own->stdDev, id == kTableTemperature ? 1 : 3);
            continue;
        }
        text = Utf16ToUtf8(
            catalog_.FormatTransectValue(kind == 1 ? &list_.Means() : &list_.StdDevs(), id, 0));
    }
}

bool DischargeSummaryTable::SetIncluded(int row, bool included) {
    TransectEntry* entry = row < transectRows_ ? list_.GetItem(row) : nullptr;
    if (!entry) return false;
    entry->record.use = included ? 1 : 0;
    list_.UpdateStatistics();
    return true;
}

std::vector<DischargeSummaryTable::MenuItem> DischargeSummaryTable::ColumnMenu() const {
    std::vector<MenuItem> items;
    const ParameterColumnList* columns = Columns();
    for (const int32_t id : kMenuParameters) {
        MenuItem item;
        item.command = id + kMenuCommandBase;
        item.text = IsSetupId(id) ? Utf16ToUtf8(catalog_.GetSetupCaptionById(id, false, false))
                                  : Utf16ToUtf8(catalog_.GetCaptionById(id, false, false, -2, 0));
        item.checked =
            columns && std::any_of(columns->begin(), columns->end(),
                                   [&](const ParameterColumn& c) { return c.parameterId == id; });
        items.push_back(std::move(item));
    }
    return items;
}

bool DischargeSummaryTable::ChooseMenuColumn(int command) {
    const int32_t id = command - kMenuCommandBase;
    if (std::find(std::begin(kMenuParameters), std::end(kMenuParameters), id) ==
        std::end(kMenuParameters))
        return false;
    ParameterColumnList* columns = MutableColumns();
    if (!columns) return false;
    const auto it = std::find_if(columns->begin(), columns->end(),
                                 [&](const ParameterColumn& c) { return c.parameterId == id; });
    if (it != columns->end()) RemoveColumnsAt(*columns, int(it - columns->begin()), 1);
    else AddColumn(*columns, {id, 0, 0});
    catalog_.Notify(kListChanged, kColumnSet);
    return true;
}

bool DischargeSummaryTable::MoveColumnPosition(int from, int to) {
    ParameterColumnList* columns = MutableColumns();
    if (!columns || !MoveColumn(*columns, from, to)) return false;
    catalog_.Notify(kListChanged, kColumnSet);
    return true;
}

std::string DischargeSummaryTable::ClipboardText() const {
    std::string out;
    const ParameterColumnList* columns = Columns();
    if (!columns) return out;
    for (const bool units : {false, true}) {
        for (const ParameterColumn& column : *columns) {
            const int32_t id = column.parameterId;
            if (IsSetupId(id)) {
                out += Utf16ToUtf8(units ? catalog_.GetSetupUnitLabelById(id)
                                         : catalog_.GetSetupCaptionById(id, false, false));
                out += '\t';
                continue;
            }
            const ParameterEntry* entry = catalog_.FindEntry(id);
            if (!entry) {
                out += '\t';
                continue;
            }
            const int n = std::max(1, entry->components);
            for (int k = 0; k < n; ++k) {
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
            // A transect's check box copies as its cell text: "1" or "0".
            const bool box = int(r) < transectRows_ && (*columns)[c].format == kFormatCheckBox;
            out += box ? (row.cells[c].checked ? "1" : "0") : row.cells[c].text;
            out += '\t';
        }
        out += '\n';
    }
    return out;
}

}  // namespace tessaro
