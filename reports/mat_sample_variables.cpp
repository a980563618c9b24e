// The MATLAB export's sample-data variables: the instrument matrices, one structure per
// parameter group and the raw GPS readings.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/localizer.h"
#include "measurement/transect_list.h"
#include "processing/sample_blocks.h"
#include "processing/sample_status_blocks.h"
#include "reports/mat_exporter.h"

namespace tessaro {

namespace {

constexpr int32_t kGroupSystem = 11003;
constexpr int32_t kIdArea = 10132;
constexpr int32_t kIdUtc = 10111;
constexpr int32_t kIdVelocityCorrectionFactor = 10105;
constexpr double kInvalidCellValue = 32767.0;  // the station profiles' invalid marker
// Raw matrix elements are fixed-point integers, so dividing by 262144 (2^18) gives the real value:
// 262144 becomes 1.0 and -131072 becomes -0.5.
constexpr double kMatrixOne = 262144.0;        // 18 fraction bits
// Limits an array to 2^29 doubles (4 GiB) before memory is taken for it. The tag's own limit of
// 2^32 - 1 bytes is applied later, when the element is written.
constexpr uint64_t kMaxValues = uint64_t(1) << 29;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Kind 4 takes the profile path of FillValues; kinds 0, 1 and 2 share its sample-by-component
// path. Another kind, or a cleared export flag, keeps the entry out of the group structures.
bool Exported(const ParameterEntry& e) {
    return e.exportFlag != 0 && (e.kind == 0 || e.kind == 1 || e.kind == 2 || e.kind == 4);
}

// Only the first sample counts: the area and the pitch and roll extremes.
bool FirstSampleOnly(int32_t id) { return id == kIdArea || (id >= 10193 && id <= 10196); }

// The leading decimal digits of the serial number text, saturating at the largest uint32.
uint32_t SerialNumberValue(const uint8_t* systemBlock) {
    // The block arrives as plain bytes, so it is copied into a typed local instead of being read
    // through a cast pointer. The caller must supply at least sizeof(SampleSystemBlock) bytes.
    SampleSystemBlock system;
    std::memcpy(&system, systemBlock, sizeof system);
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof system.serialNumber; ++i) {
        const char c = system.serialNumber[i];
        if (c < '0' || c > '9') break;
        // Capping at every digit keeps value below 2^32 before the next multiplication, so the
        // 64-bit sum cannot overflow however long the text is. "123A5" gives 123; a text that
        // starts with a non-digit gives 0.
        value = std::min<uint64_t>(value * 10 + uint64_t(c - '0'), 0xFFFFFFFFull);
    }
    return uint32_t(value);
}

// Returns a copy of fix j of the sample. The index is not checked here, so callers first bound j
// by GpsCount.
SampleGpsNavEntry GpsEntry(const IExportRecords& records, int index, uint32_t j) {
    SampleGpsNavEntry entry;
    std::memcpy(&entry, records.GpsEntry(index, j), sizeof entry);
    return entry;
}

// The field number is the position in kGpsFields, so the cases and that table must change
// together. The two time stamps are divided by 1000000; the other fields pass through unscaled.
double GpsField(const SampleGpsNavEntry& g, int field) {
    switch (field) {
        case 0: return double(g.vtgTimeStamp) / 1000000.0;
        case 1: return g.vtgTmgTrue;
        case 2: return g.vtgTmgMag;
        case 3: return g.vtgSogMps;
        case 4: return g.vtgMode;
        case 5: return double(g.ggaTimeStamp) / 1000000.0;
        case 6: return g.ggaLatitude;
        case 7: return g.ggaLongitude;
        case 8: return g.ggaQuality;
        case 9: return g.ggaAltitude;
        default: return g.ggaUtcTime;
    }
}

constexpr const char* kGpsFields[11] = {
    "VtgTimeStamp", "VtgTmgTrue",   "VtgTmgMag",  "VtgSogMPS",   "VtgMode", "GgaTimeStamp",
    "GgaLatitude",  "GgaLongitude", "GgaQuality", "GgaAltitude", "GgaUTC"};

// The values must already be column-major and number dims[0] x dims[1] x dims[2]. The array itself
// stays unnamed because a structure keeps its field names in its own names block.
std::unique_ptr<MATArray> NewDoubleArray(std::vector<double>&& values, const int32_t dims[3]) {
    return std::make_unique<MATArray>("", dims[0], dims[1], dims[2], std::move(values));
}

}  // namespace

bool MatExporter::WriteTransformationMatrices(const uint8_t* systemBlock) {
    SampleSystemBlock system;
    std::memcpy(&system, systemBlock, sizeof system);
    double frequency[3];
    for (int i = 0; i < 3; ++i) frequency[i] = system.frequency[i];
    // Matrix(r, c, k) is row r, column c of matrix k, column-major in the file.
    double matrix[48];
    // Turns the row-major source into the file's column-major order. For k = 1, r = 1, c = 2,
    // source element 1 * 4 + 2 = 6 of matrix 1 goes to 1 + 4 * (2 + 4 * 1) = 25.
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                matrix[r + 4 * (c + 4 * k)] = system.instrumentMatrix[k][r * 4 + c] / kMatrixOne;
    // The declared count must equal the AddField calls below, since a structure with fewer fields
    // than declared is not written.
    MATStruct variable("Transformation_Matrices", 2);
    variable.AddField("Frequency",
                      std::make_unique<MATArray>("", mxDOUBLE_CLASS, 3, 1, 1, frequency, true));
    variable.AddField("Matrix",
                      std::make_unique<MATArray>("", mxDOUBLE_CLASS, 4, 4, 3, matrix, true));
    return Write(variable);
}

// Picks one area for the whole transect, trying sources in order and falling back to shown, the
// value the caller already converted. The records must not be empty, because the last one is
// fetched by Count() - 1; FillValues has returned by then when there are none.
double MatExporter::SampleArea(const IExportRecords& records, double scale, double offset,
                               double shown) const {
    const SampleRecord* first = records.At(0).As<SampleRecord>(SampleKind::kRiver);
    const SampleRecord* last = records.At(records.Count() - 1).As<SampleRecord>(SampleKind::kRiver);
    if (!first || !last) return shown;
    // The area is a running total: the transect's is its last sample's.
    if (onCommand_) {
        // The transect's total area as the discharge summary shows it (edges included):
        // its list entry's, of the entry's track reference, in display units. A list
        // without an entry of this transect gives no other transect's area: the
        // transect's own summary record stands in.
        TransectList* list = transects_;
        const TransectEntry* match = nullptr;
        // An entry belongs to this transect when its start time equals the first sample's time.
        // The search stops at the first match.
        for (int t = 0; list && t < list->Count() && !match; ++t)
            if (list->GetItem(t)->record.startTime == first->data.sampleTime)
                match = list->GetItem(t);
        double area = 0.0;
        if (match && values_->TransectValue(match->record, kIdArea, area, match->referenceIndex))
            return area;
        // Values from TransectValue are returned as they come, while the sample totals further
        // down are still raw and need scale and offset.
        if (transectRecord_ &&
            values_->TransectValue(*transectRecord_, kIdArea, area, transectReference_))
            return area;
        // Neither: the last sample's processed running total.
        if (const ConfigurationResult* result = last->processed.Current())
            return result->area * scale + offset;
    }
    const int reference = LoadBlock<SampleUserSetupBlock>(last->data.userSetup).trackReference;
    // The reference indexes the sample's survey rows, so a value outside 0 to 3 must not reach the
    // lookup below.
    if (reference < 0 || reference > 3) return shown;
    SampleSurveyRow row;
    std::memcpy(&row, last->data.survey[reference], sizeof row);
    return row.areaInM3 * scale + offset;
}

// Fills values in column-major order and sets dims to match. Both are meaningful only when the
// answer is true; it is false without samples or when the array would exceed kMaxValues.
bool MatExporter::FillValues(const ParameterEntry& entry, const IExportRecords& records,
                             int32_t maxCells, std::vector<double>& values, int32_t dims[3]) const {
    const int32_t n = records.Count();
    if (n == 0) return false;
    if (entry.kind == 4) {
        // Rows: the beams of the first record's processed profile (moving-boat: on the
        // user's command only), else its recorded beams, else 4.
        const int32_t processedBeams = records.ProcessedBeams(0);
        int32_t rows = stationary_
                           ? (processedBeams > 0 ? processedBeams : records.RecordedBeams(0))
                       : onCommand_ && processedBeams >= 0 ? processedBeams
                                                           : records.RecordedBeams(0);
        // Afterwards rows lies between 1 and kSampleBeams, whichever source gave the count.
        if (rows <= 0) rows = 4;
        rows = std::min<int32_t>(rows, int32_t(kSampleBeams));
        // The factors are widened before multiplying so that the limit is compared with the full
        // product and not a wrapped 32-bit one. 100 cells, 4 beams and 1000 samples make 400000
        // values.
        const uint64_t count = uint64_t(maxCells) * uint64_t(rows) * uint64_t(n);
        if (count > kMaxValues) return false;
        // Cells skipped below keep NaN, so a missing or flagged cell cannot be mistaken for a
        // measured zero.
        values.assign(size_t(count), kNaN);
        CellValues cells;
        for (int32_t s = 0; s < n; ++s) {
            // A sample without cell values keeps its page, all NaN, so page s still belongs to
            // sample s.
            if (!values_->GetCellValues(records.At(s), entry.id, -1, cells)) continue;
            const int32_t recorded = records.RecordedCells(s);
            const int32_t own = records.ProcessedCells(s);
            // The number of leading cells to copy per beam. With 50 recorded and 30 processed
            // cells, a moving-boat export on command copies 30 and otherwise 50; it never exceeds
            // the recorded count, which is the source's row length.
            const int32_t valid = stationary_
                                      ? recorded
                                      : std::min(onCommand_ && own >= 0 ? own : recorded, recorded);
            // The beams actually present, derived from the data: 200 values at 50 cells each are 4
            // rows. This bound keeps the source index inside cells, and the test avoids dividing
            // by zero.
            const int32_t rowsHeld = recorded > 0 ? int32_t(cells.Count() / size_t(recorded)) : 0;
            for (int32_t row = 0; row < std::min(rows, rowsHeld); ++row) {
                for (int32_t c = 0; c < std::min(valid, maxCells); ++c) {
                    // The source holds one beam after another, recorded cells apart, while the
                    // target runs down the cells first. With 50 recorded cells, maxCells 60 and 4
                    // rows, cell 3 of beam 2 in sample 1 moves from 2 * 50 + 3 = 103 to 3 + 60 *
                    // (2 + 4 * 1) = 363.
                    const size_t from = size_t(row) * size_t(recorded) + size_t(c);
                    if (cells.flags[from] != 0) continue;
                    if (stationary_ && cells.values[from] == kInvalidCellValue) continue;
                    values[size_t(c) +
                           size_t(maxCells) * (size_t(row) + size_t(rows) * size_t(s))] =
                        cells.values[from];
                }
            }
        }
        dims[0] = maxCells;
        dims[1] = rows;
        dims[2] = n;
        return true;
    }
    const int32_t components = entry.components == 0 ? 4 : entry.components;
    // Moving-boat files hold these parameters as a single row, taken from sample 0; stationary
    // files keep one row per sample.
    const int32_t rows = !stationary_ && FirstSampleOnly(entry.id) ? 1 : n;
    if (uint64_t(rows) * uint64_t(components) > kMaxValues) return false;
    double scale = 1.0, offset = 0.0;
    values_->EntryConversion(entry, scale, offset);
    values.assign(size_t(rows) * size_t(components), 0.0);
    for (int32_t s = 0; s < rows; ++s) {
        const SampleRef sample = records.At(s);
        for (int32_t i = 0; i < components; ++i) {
            double v = 0.0;
            values_->SampleRawValue(sample, entry.id, i, v);
            const uint32_t fixes = records.GpsCount(s);
            // With GPS fixes present, the last fix's time replaces the sample's own: of 3 fixes,
            // entry 2 is used. This happens before the conversion, so scale and offset apply to it
            // too.
            if (entry.id == kIdUtc && fixes > 0) v = GpsEntry(records, s, fixes - 1).ggaUtcTime;
            // An edge's discharge is not corrected in a mean-section measurement.
            if (stationary_ && entry.id == kIdVelocityCorrectionFactor && records.IsEdge(s) &&
                dischargeMethod_ == 1)
                v = 0.0;
            double shown = v * scale + offset;
            if (!stationary_ && entry.id == kIdArea)
                shown = SampleArea(records, scale, offset, shown);
            // One column per component: with 10 rows, component 1 of sample 2 lands at 2 + 10 * 1
            // = 12.
            values[size_t(s) + size_t(rows) * size_t(i)] = shown;
        }
    }
    dims[0] = rows;
    dims[1] = components;
    dims[2] = 1;
    return true;
}

// Null means the entry is not exported or FillValues refused it; WriteParameterGroup puts an empty
// array in its place.
std::unique_ptr<MATArray> MatExporter::BuildParameterArray(const ParameterEntry& entry,
                                                           const IExportRecords& records,
                                                           int32_t maxCells) const {
    if (!Exported(entry)) return nullptr;
    std::vector<double> values;
    int32_t dims[3] = {0, 0, 1};
    if (!FillValues(entry, records, maxCells, values, dims)) return nullptr;
    return NewDoubleArray(std::move(values), dims);
}

// Builds the group as one structure: a field per exported parameter, the serial number where it
// applies, and Units last, because its labels are collected while the other fields are added. A
// group with nothing to export counts as success and writes no variable.
bool MatExporter::WriteParameterGroup(int32_t group, const IExportRecords& records,
                                      int32_t maxCells, const std::u16string& prefix) {
    std::vector<const ParameterEntry*> selected;
    for (const ParameterEntry& e : values_->Entries())
        if (e.group == group && Exported(e)) selected.push_back(&e);
    if (selected.empty()) return true;
    // The stationary file has no serial number field.
    const bool system = group == kGroupSystem && !stationary_ && records.Count() > 0;
    MatFieldNames structName;
    // The one extra field is Units. Five parameters with a serial number declare 5 + 1 + 1 = 7
    // fields, and each must be added below or the write fails.
    MATStruct variable(structName.Take(CleanFieldName(prefix + values_->GroupName(group)),
                                       Utf16ToUtf8(prefix) + "g" + std::to_string(group)),
                       int(selected.size()) + 1 + (system ? 1 : 0));
    MatFieldNames names;
    std::vector<std::pair<std::string, std::u16string>> units;
    for (const ParameterEntry* e : selected) {
        const std::string field =
            names.Take(CleanFieldName(values_->Caption(*e)), "p" + std::to_string(e->id));
        std::unique_ptr<MATElement> array = BuildParameterArray(*e, records, maxCells);
        // A parameter whose values cannot be had is an empty array, never a missing field.
        if (!array) array = std::make_unique<MATArray>("", mxDOUBLE_CLASS, 0, 0, 1, nullptr, true);
        if (variable.AddField(field, std::move(array)) != kMatOk) return false;
        // The label is stored under the name Take returned, so a field and its unit carry the same
        // name in both structures.
        units.emplace_back(field, values_->UnitLabel(*e));
    }
    if (system) {
        const std::string field = names.Take(u"SerialNumber", "SerialNumber");
        const uint32_t serial = SerialNumberValue(records.SystemBlock(0));
        // Copied because serial goes out of scope before the structure is written.
        if (variable.AddField(field, std::make_unique<MATArray>("", mxUINT32_CLASS, 1, 1, 1,
                                                                &serial, true)) != kMatOk)
            return false;
        units.emplace_back(field, std::u16string());
    }
    auto unitStruct = std::make_unique<MATStruct>("", int(units.size()));
    for (const auto& [field, label] : units) {
        std::unique_ptr<MATArray> text;
        // The result code need not be tested here: on failure text stays null, and AddField
        // refuses a null element.
        CreateArrayFromVariant("", VexLib::Variant::Text(Utf16ToUtf8(label)), text);
        if (unitStruct->AddField(field, std::move(text)) != kMatOk) return false;
    }
    if (variable.AddField(names.Take(u"Units", "Units"), std::move(unitStruct)) != kMatOk)
        return false;
    return Write(variable);
}

// One row per sample and one column per fix slot; slots beyond a sample's fixes stay 0. With 10
// samples, fix 3 of sample 2 is at 2 + 10 * 3 = 32.
std::unique_ptr<MATArray> MatExporter::BuildGpsColumn(int field,
                                                      const IExportRecords& records) const {
    const int32_t n = records.Count();
    std::vector<double> values(size_t(n) * kSampleGpsNavEntries, 0.0);
    for (int32_t s = 0; s < n; ++s) {
        // The cap keeps j within the columns allocated above.
        const uint32_t fixes = std::min<uint32_t>(records.GpsCount(s), kSampleGpsNavEntries);
        for (uint32_t j = 0; j < fixes; ++j)
            values[size_t(s) + size_t(n) * j] = GpsField(GpsEntry(records, s, j), field);
    }
    const int32_t dims[3] = {n, int32_t(kSampleGpsNavEntries), 1};
    return NewDoubleArray(std::move(values), dims);
}

bool MatExporter::WriteRawGps(const IExportRecords& records) {
    MATStruct variable("RawGPSData", 11);
    for (int f = 0; f < 11; ++f)
        if (variable.AddField(kGpsFields[f], BuildGpsColumn(f, records)) != kMatOk) return false;
    return Write(variable);
}

std::u16string MatExporter::VariableName(const ParameterEntry& entry) const {
    std::u16string caption = values_->Caption(entry);
    const std::u16string unit = values_->UnitLabel(entry);
    // The unit joins the caption before cleaning, so its brackets and symbols pass through
    // CleanFieldName as well: "Depth" with "m" goes in as "Depth (m)".
    if (!unit.empty()) caption += u" (" + unit + u")";
    return CleanFieldName(caption);
}

// Writes component 0 of each sample as a column variable of its own. It converts the raw values
// directly, without the GPS time, edge and area substitutions that FillValues makes.
bool MatExporter::WriteParameterVariable(int32_t id, const IExportRecords& records) {
    const ParameterEntry* entry = values_->FindEntry(id);
    if (entry == nullptr || Ended()) return false;
    double scale = 1.0, offset = 0.0;
    values_->EntryConversion(*entry, scale, offset);
    std::vector<double> values(size_t(records.Count()), 0.0);
    for (int s = 0; s < records.Count(); ++s) {
        double v = 0.0;
        values_->SampleRawValue(records.At(s), id, 0, v);
        values[size_t(s)] = v * scale + offset;
    }
    MatFieldNames names;
    const std::string name = names.Take(VariableName(*entry), "p" + std::to_string(id));
    // The array borrows values rather than copying them, so the vector must live until this call
    // returns.
    if (file_.WriteMatrix(name, records.Count(), 1, 1, values.data())) return true;
    // Only a stream failure is recorded in error_; an unknown id or a matrix that does not fit the
    // buffer just answers false.
    if (file_.StreamFailed()) error_ = MatExportError::kStream;
    return false;
}

bool MatExporter::WriteProfileVariable(int32_t id, const IExportRecords& records,
                                       int32_t maxCells) {
    const ParameterEntry* entry = values_->FindEntry(id);
    // Restricted to kind 4 so that FillValues takes its profile path and yields cells x beams x
    // samples, with NaN where a cell has no value.
    if (entry == nullptr || entry->kind != 4 || Ended()) return false;
    std::vector<double> values;
    int32_t dims[3] = {0, 0, 1};
    if (!FillValues(*entry, records, maxCells, values, dims)) return false;
    MatFieldNames names;
    const std::string name = names.Take(VariableName(*entry), "p" + std::to_string(id));
    if (file_.WriteMatrix(name, dims[0], dims[1], dims[2], values.data())) return true;
    if (file_.StreamFailed()) error_ = MatExportError::kStream;
    return false;
}

}  // namespace tessaro
