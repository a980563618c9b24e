/*
 * Turns a TransectList and a ParameterCatalog into the rows of a discharge summary. Fill has the
 * base class build the rows, colours them, gathers loop, SMBA and temperature statistics from the
 * entries' sessions and then writes the statistics rows; colouring needs the rows to exist, and
 * the statistics rows need the gathered figures. Other quantities come from the catalogue's
 * formatting or from the mean, deviation and COV records the list keeps. The session figures are
 * copied into the list too, so a Fill changes the list as well as the table. Column changes are
 * announced through the catalogue.
 */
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
constexpr int32_t kTableFile = 10044;
// "(no end edge)" after the name of a recording whose transect ended before its end edge.
constexpr uint32_t kStringNoEndEdgeMark = 29925;
constexpr int kListChanged = kUiListChanged;

// Setup ids live beside the parameter ids in the same columns but have their own catalogue calls
// for captions and units, so each caption method asks here first. The range is inclusive: 20052
// and 20055 match, 20056 does not.
bool IsSetupId(int32_t id) { return id == 20011 || id == 20014 || (id >= 20052 && id <= 20055); }

// Null when the entry has no session or one of another type, so every caller tests the result
// before using it.
Session* SessionOf(const TransectEntry& entry) { return dynamic_cast<Session*>(entry.session); }

}  // namespace

DischargeSummaryTable::DischargeSummaryTable(ParameterCatalog& catalog, TransectList& list)
    : SummaryColumnTable(catalog, catalog.ParameterLists(), kColumnSet, kLabelColumn,
                         kMenuParameters, list),
      catalog_(catalog) {}

bool DischargeSummaryTable::IsSetupParameter(int32_t id) const { return IsSetupId(id); }

std::string DischargeSummaryTable::Caption(int32_t id, bool withUnit, int component) const {
    // A setup caption has no component, so that argument counts only for parameter ids.
    if (IsSetupId(id)) return Utf16ToUtf8(catalog_.GetSetupCaptionById(id, withUnit, true));
    return Utf16ToUtf8(catalog_.GetCaptionById(id, withUnit, true, component, 0));
}

std::string DischargeSummaryTable::MenuCaption(int32_t id) const {
    return IsSetupId(id) ? Utf16ToUtf8(catalog_.GetSetupCaptionById(id, false, false))
                         : Utf16ToUtf8(catalog_.GetCaptionById(id, false, false, -2, 0));
}

std::string DischargeSummaryTable::SetupUnitLabel(int32_t id) const {
    return Utf16ToUtf8(catalog_.GetSetupUnitLabelById(id));
}

void DischargeSummaryTable::AnnounceColumns() { catalog_.Notify(kListChanged, kColumnSet); }

std::string DischargeSummaryTable::Number(double value, int decimals) const {
    char buffer[64];
    // to_chars writes a point as decimal separator whatever the process locale is, which gives
    // FormatNumber a fixed input form; 12.3456 with 3 decimals becomes "12.346" before localizing.
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    const std::u16string plain = Utf8ToUtf16(std::string(buffer, r.ptr));
    char16_t out[Localizer::kMaxString] = {};
    // A result of 0 or less means nothing usable was written to out, so the plain digits are
    // returned instead of an empty cell.
    if (catalog_.GetLocalizer().FormatNumber(plain.c_str(), out, Localizer::kMaxString, decimals) <=
        0)
        return std::string(buffer, r.ptr);
    return Utf16ToUtf8(out);
}

SummaryCell DischargeSummaryTable::EntryCell(TransectEntry& entry,
                                             const ParameterColumn& column) const {
    SummaryCell cell;
    const int32_t id = column.parameterId;
    Session* session = SessionOf(entry);
    // True means the cell is already complete as a check box or icon. The two flags are false
    // without a session, so such a row counts as uncorrected.
    if (BoxOrIconCell(catalog_, entry, column, session && session->loopCorrectionApplied,
                      session && session->smbaCorrectionApplied, cell))
        return cell;
    double scale = 1.0, offset = 0.0;
    if (id == kTableLoopQ || id == kTableSmbaQ) {
        const bool has = session && (id == kTableLoopQ ? session->loopCorrectionApplied
                                                       : session->smbaCorrectionApplied);
        if (!has) {
            cell.text = "--";
            return cell;
        }
        // The session keeps the corrected discharge in raw units, so it is converted here as value
        // * scale + offset. ComputeSessionStatistics converts the same way, which keeps the rows
        // and their mean comparable.
        catalog_.GetEntryConversion(catalog_.FindEntry(id), scale, offset);
        const double q = id == kTableLoopQ ? session->loopCorrection : session->smbaCorrection;
        cell.text = Number(q * scale + offset, 3);
        return cell;
    }
    if (id == kTableTemperature) {
        // The temperature of a transect is that of its session's last sample; without a session or
        // a sample the cell shows "--".
        const SampleRecord* last = session ? session->GetLastSample() : nullptr;
        cell.text = last ? Utf16ToUtf8(catalog_.FormatSampleValue(last, id)) : "--";
        return cell;
    }
    cell.text = Utf16ToUtf8(catalog_.FormatTransectValue(&entry.record, id, entry.referenceIndex));
    // Such a transect's discharge lacks its end edge: it does not count unseen.
    if (id == kTableFile && session && session->endEdgeMissing)
        cell.text += " " + Localizer::LoadStringUtf8(kStringNoEndEdgeMark);
    return cell;
}

void DischargeSummaryTable::Fill(const SummaryContext& context) {
    // When no rows could be built, the statistics in this table and in the list keep their
    // previous values.
    if (!BuildRows()) return;
    Recolour();
    ComputeSessionStatistics();
    for (int k = 0; k < kStatisticsRows; ++k)
        FillStatisticsRow(rows_[size_t(entryRows_ + k)], k, context);
}

void DischargeSummaryTable::SetHighlight(bool on) {
    highlight_ = on;
    Recolour();
}

void DischargeSummaryTable::Recolour() {
    double mean = 0.0;
    // The mean is read from slot 0 of the list's mean record, while each transect's discharge
    // below is read from the slot of its own reference.
    catalog_.GetSummaryValue(list_.Means(), kTableTotalQ, mean, 0);
    for (size_t r = 0; r < rows_.size(); ++r) {
        SummaryRow& row = rows_[r];
        bool outlying = false;
        if (highlight_ && int(r) < entryRows_) {
            // Row r stands for list entry r, so the list must still hold the entries the rows were
            // built from when SetHighlight comes here without a new Fill.
            TransectEntry& entry = *list_.GetItem(int(r));
            double q = 0.0;
            catalog_.GetSummaryValue(entry.record, kTableTotalQ, q, entry.referenceIndex);
            // Excluded transects are never marked. With a mean of 100, a discharge of 94 or 106
            // turns red and one of 96 does not.
            outlying = entry.record.use != 0 && (q < 0.95 * mean || q > 1.05 * mean);
        }
        row.text = outlying ? kRed : kWindowText;
        row.background = outlying ? kWhite : (r % 2 == 1 ? catalog_.AlternateRowColour() : kWhite);
    }
}

void DischargeSummaryTable::ComputeSessionStatistics() {
    const auto finish = [](SummaryStatistics& s) {
        // The COV is a plain ratio, not a percentage: a deviation of 0.5 on a mean of 20 gives
        // 0.025. A zero mean gives 0 instead of a division by zero.
        s.cov = s.mean == 0.0 ? 0.0 : s.stdDev / s.mean;
    };
    for (const int32_t id : {kTableLoopQ, kTableSmbaQ}) {
        double scale = 1.0, offset = 0.0;
        catalog_.GetEntryConversion(catalog_.FindEntry(id), scale, offset);
        std::vector<float> x;
        for (int r = 0; r < list_.Count(); ++r) {
            const TransectEntry& entry = *list_.GetItem(r);
            Session* s = SessionOf(entry);
            // Only included transects with a session count, and below only those whose correction
            // was applied; the others are left out of the mean, not entered as 0.
            if (entry.record.use == 0 || !s) continue;
            if (id == kTableLoopQ && s->loopCorrectionApplied)
                x.push_back(float(s->loopCorrection * scale + offset));
            if (id == kTableSmbaQ && s->smbaCorrectionApplied)
                x.push_back(float(s->smbaCorrection * scale + offset));
        }
        SummaryStatistics& out = id == kTableLoopQ ? loop_ : smba_;
        // Cleared first, so that figures from an earlier Fill do not survive when no transect
        // qualifies any more; the zeros then reach the list as well.
        out = {};
        out.count = x.size();
        if (!x.empty()) {
            out.mean = MeanOfFloats(x.data(), uint32_t(x.size()));
            out.stdDev = StdDevOfFloats(x.data(), uint32_t(x.size()));
            finish(out);
        }
        // The list's arrays hold mean, standard deviation and COV in that order, in display units,
        // so a change of unit system needs another Fill.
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
    if (!LabelStatisticsRow(row, kind)) return;
    const ParameterColumnList& columns = *Columns();
    const int last = int(columns.size());
    // Columns up to and including the label column are not filled here.
    for (int c = kLabelColumn + 1; c < last; ++c) {
        const int32_t id = columns[size_t(c)].parameterId;
        std::string& text = row.cells[size_t(c)].text;
        // Null means the quantity has no session statistics and is read from the list's own
        // records instead.
        const SummaryStatistics* own = id == kTableLoopQ         ? &loop_
                                       : id == kTableSmbaQ       ? &smba_
                                       : id == kTableTemperature ? &temperature_
                                                                 : nullptr;
        // A corrected discharge no included transect has is no 0 in the statistics.
        const bool shown = (id != kTableLoopQ || (context.loopTestLoaded && loop_.count > 0)) &&
                           (id != kTableSmbaQ || (context.smbaTestLoaded && smba_.count > 0));
        // Kind 1 is the mean, 3 the COV and the remaining one the standard deviation. The COV is
        // handled first because it has no unit and gets three decimals whatever the column.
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
            // Same decimals as the transect rows use for corrected discharges, three; temperatures
            // get one.
            text = Number(kind == 1 ? own->mean : own->stdDev, id == kTableTemperature ? 1 : 3);
            continue;
        }
        text = Utf16ToUtf8(
            catalog_.FormatTransectValue(kind == 1 ? &list_.Means() : &list_.StdDevs(), id, 0));
    }
}

bool DischargeSummaryTable::MoveColumnPosition(int from, int to) {
    ParameterColumnList* columns = MutableColumns();
    // Nothing is announced unless the column really moved. The rows are not rebuilt here, so their
    // cells keep the old order until the next Fill.
    if (!columns || !MoveColumn(*columns, from, to)) return false;
    catalog_.Notify(kListChanged, kColumnSet);
    return true;
}

}  // namespace tessaro
