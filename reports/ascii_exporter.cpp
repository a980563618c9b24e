/*
 * Writes samples as comma-separated text: a velocity table, a signal-to-noise table and a summary,
 * each with one heading line and one row per record. The two cell tables share WriteCellTable,
 * which fixes the number of cell columns first and then fits each row to it, so that rows and
 * headings stay aligned. The two summaries differ in their headings and field lists and share
 * WriteSummaryRows. Values come through values_, whose unit system also picks the units in the
 * headings, and options_.stationTables selects the station layout. A failed write ends the table
 * with false and leaves the rows already written.
 */
#include "reports/ascii_exporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <vector>

#include "base/text.h"
#include "reports/mat_file.h"

namespace tessaro {

namespace {

constexpr char kNotAvailable[] = "#N/A";
// Every line of the three tables, in both programs, ends with one carriage return and
// no line feed: readers of the tables split on the bare CR.
constexpr char kLineEnd[] = "\r";

// Numbers under which values_ is asked for one quantity of a sample. A changed number would put
// another quantity under an unchanged heading.
constexpr int32_t kIdVelocity = 10001;
constexpr int32_t kIdSnr = 10012;
constexpr int32_t kIdSample = 10035;
constexpr int32_t kIdDateTime = 10045;
constexpr int32_t kIdDepth = 10059;
constexpr int32_t kIdCellStart = 10066;
constexpr int32_t kIdCellSize = 10067;
constexpr int32_t kIdSpeed = 10084;
constexpr int32_t kIdDirection = 10133;
constexpr int32_t kIdGoodCellIndex = 10137;
constexpr int32_t kIdWaterMode = 10146;
constexpr int32_t kIdStationWaterMode = 10118;
constexpr int32_t kIdNormalVelocity = 10158;
constexpr int32_t kIdStationNumber = 10180;
// Looked up in the setup model, unlike the sample quantities above.
constexpr int32_t kSetupCoordinateSystem = 20004;

std::string Fixed(double value, int decimals) {
    char text[64];
    const uint32_t n = RealToText(text, sizeof text, value, 'f', decimals);
    return std::string(text, n);
}

// The casts matter because tolower is undefined for negative values, which a plain char above 127
// can have. Both strings must end together, so a mere prefix does not match.
bool EqualsIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == 0;
}

bool WriteText(IBaseStream& file, const std::string& text) {
    return text.empty() || file.Write(text.data(), uint32_t(text.size()));
}

// Called after a row with its index from 0, so a table of ten rows ends by reporting 9 of 10.
void ReportProgress(IStatusHandler* progress, int index, int count) {
    if (progress) progress->SetProgress(uint32_t(index), uint32_t(count));
}

// The seven leading columns; the station profile table heads its first one "Station #".
std::string LeadingHeader(bool metric, bool station) {
    return std::string(station ? "Station #" : "Sample #") +
           (metric ? ",Date/Time,Frequency (MHz),Profile Type,Depth (m),Cell Size (m),Cell "
                     "Start (m)"
                   : ",Date/Time,Frequency (MHz),Profile Type,Depth (ft),Cell Size "
                     "(ft),Cell Start (ft)");
}

// The labels of the four velocity components by coordinate system; a system outside
// beam, XYZ and ENU numbers them like beams.
const char* const* ComponentLabels(int64_t coordinateSystem) {
    // The arrays are static because the caller keeps a pointer into them after the return.
    static const char* const kBeam[4] = {"1", "2", "3", "4"};
    static const char* const kXyz[4] = {"x", "y", "z", "d"};
    static const char* const kEnu[4] = {"e", "n", "u", "d"};
    return coordinateSystem == 1 ? kXyz : coordinateSystem == 2 ? kEnu : kBeam;
}

// The row's cell count: the processed profile's (with station tables the record's
// recorded count), never more than the cells the catalogue gave.
int RowCells(const IExportRecords& records, int index, size_t held, bool stations) {
    // A negative processed count falls back to the cells held. With 20 held, a processed count of
    // 15 gives 15 and -1 gives 20; in station tables a recorded count of 30 is cut to 20.
    const int processed = records.ProcessedCells(index);
    const int own = stations ? records.RecordedCells(index) : processed < 0 ? int(held) : processed;
    return std::clamp(own, 0, int(held));
}

}  // namespace

std::string AsciiExporter::FormatSampleText(SampleRef sample, int32_t id, int component) const {
    std::u16string text = values_.SampleText(sample, id, component);
    // Fields are written without quotes, so a comma inside a text would shift the columns after
    // it.
    std::erase(text, u',');
    return ToLatin1(text);
}

std::string AsciiExporter::FormatCellLocation(int cellIndex, double cellStart, double cellSize,
                                              bool invalid) {
    if (invalid) return kNotAvailable;
    // Gives the middle of the cell: start 0.5, size 0.2 and index 2 make 0.5 + 0.4 + 0.1 = 1.00.
    return Fixed(cellStart + cellSize * cellIndex + cellSize * 0.5, 2);
}

std::string AsciiExporter::FormatCellValue(double value, bool invalid) {
    return invalid ? std::string(kNotAvailable) : Fixed(value, 3);
}

const char* AsciiExporter::LineEnd() { return kLineEnd; }

// Scans the whole record list before a table is written, since the heading line needs the widest
// row. The result is the largest recorded count, cut to one more than the largest good cell index:
// 20 recorded cells and a largest index of 11 give 12 columns.
int AsciiExporter::CellColumns(const IExportRecords& records) const {
    int recorded = 0;
    int good = 0;
    for (int i = 0; i < records.Count(); ++i) {
        recorded = std::max(recorded, records.RecordedCells(i));
        double index = 0.0;
        // Infinity and NaN are skipped because converting them to int is undefined.
        if (values_.SampleValue(records.At(i), kIdGoodCellIndex, index) && std::isfinite(index))
            good = std::max(good, int(std::trunc(index)));
    }
    return recorded < good + 1 ? recorded : good + 1;
}

// Builds the four columns that start each row of the tables. One text supplies both frequency and
// profile type: "1MHz A B" gives "1MHz" and "A", and further words are dropped.
std::string AsciiExporter::LeadingFields(SampleRef sample, int32_t firstId) const {
    std::string frequency =
        FormatSampleText(sample, options_.stationTables ? kIdStationWaterMode : kIdWaterMode, 0);
    std::string profileType;
    // An "InValid" text stays whole in the frequency column and leaves the profile type empty.
    if (!EqualsIgnoringCase(frequency, "InValid")) {
        std::vector<std::string> words;
        size_t at = 0;
        while (at < frequency.size()) {
            // After the last word find returns npos, which the minimum turns into the end of the
            // text; the step past it then ends the loop.
            const size_t end = std::min(frequency.find(' ', at), frequency.size());
            // Runs of spaces would otherwise yield empty words and push the profile type out of
            // second place.
            if (end > at) words.push_back(frequency.substr(at, end - at));
            at = end + 1;
        }
        frequency = words.size() > 0 ? words[0] : std::string();
        // The first word stays whole ("1MHz"), as the tables' readers expect it.
        profileType = words.size() > 1 ? words[1] : std::string();
    }
    return FormatSampleText(sample, firstId, 0) + ',' + FormatSampleText(sample, kIdDateTime, 0) +
           ',' + frequency + ',' + profileType;
}

bool AsciiExporter::WriteCellTable(Table table, IBaseStream& file, const IExportRecords& records,
                                   const SetupModel* setup, IStatusHandler* progress) const {
    const bool metric = values_.UnitSystem() == kUnitsMetric;
    const char* length = metric ? "m" : "ft";
    const char* speed = metric ? "m/s" : "ft/s";
    const bool stations = options_.stationTables;
    // The station profile table leads with the station number; the station
    // signal-to-noise table keeps the sample number.
    const bool stationNumber = stations && table == Table::kVelocity;
    const bool normalVelocity = stationNumber;
    const int columns = CellColumns(records);
    // Must agree with the headings below and with the arrays fetched per row: location, four
    // components, speed and direction make 7, the normal velocity makes 8, and signal-to-noise has
    // four values without a location.
    const int fieldsPerCell = table == Table::kVelocity ? (normalVelocity ? 8 : 7) : 4;

    std::string line = LeadingHeader(metric, stationNumber);
    if (table == Table::kVelocity) {
        ZtsValue system;
        // Without a setup value the components are labelled as system 2, that is e, n, u and d.
        const int64_t coordinates =
            setup && setup->GetValue(kSetupCoordinateSystem, system) ? system.ToInt64() : 2;
        const char* const* labels = ComponentLabels(coordinates);
        for (int n = 1; n <= columns; ++n) {
            const std::string cell = ",Cell" + std::to_string(n);
            line += cell + " Location (" + length + ")";
            for (int c = 0; c < 4; ++c) line += cell + " V" + labels[c] + " (" + speed + ")";
            // The order location, components, speed, direction and normal velocity is the order in
            // which the rows are filled.
            line += cell + " Spd (" + speed + ")" + cell + " Dir (deg)";
            if (normalVelocity) line += cell + " NVel (" + speed + ")";
        }
    } else {
        for (int n = 1; n <= columns; ++n)
            for (int b = 1; b <= 4; ++b)
                line += ",Cell" + std::to_string(n) + " SNR" + std::to_string(b) + " (db)";
    }
    line += LineEnd();
    if (!WriteText(file, line)) return false;

    // Velocity table: components 0 to 3, speed, direction (and the normal velocity).
    CellValues rows[7];
    // Read once, so the rows and the progress total use the same count.
    const int count = records.Count();
    for (int i = 0; i < count; ++i) {
        const SampleRef s = records.At(i);
        line = LeadingFields(s, stationNumber ? kIdStationNumber : kIdSample) + ',' +
               FormatSampleText(s, kIdDepth, 0) + ',' + FormatSampleText(s, kIdCellSize, 0) + ',' +
               FormatSampleText(s, kIdCellStart, 0);
        const int arrays = table == Table::kVelocity ? (normalVelocity ? 7 : 6) : 4;
        for (int a = 0; a < arrays; ++a) {
            // The arrays are reused from row to row; clearing them keeps a previous record's cells
            // out of this one.
            rows[a] = CellValues();
            if (table == Table::kSnr) values_.GetCellValues(s, kIdSnr, a, rows[a]);
            else if (a < 4) values_.GetCellValues(s, kIdVelocity, a, rows[a]);
            else if (a == 6) values_.GetCellValues(s, kIdNormalVelocity, 0, rows[a]);
            else values_.GetCellValues(s, a == 4 ? kIdSpeed : kIdDirection, 0, rows[a]);
        }
        // The shortest array sets the limit, so that one cell index is valid in each of them.
        size_t held = rows[0].Count();
        for (int a = 1; a < arrays; ++a) held = std::min(held, rows[a].Count());
        const int cells = RowCells(records, i, held, stations);
        double cellStart = 0.0, cellSize = 0.0;
        values_.SampleValue(s, kIdCellStart, cellStart);
        values_.SampleValue(s, kIdCellSize, cellSize);
        // Runs over the table's columns, not the record's cells: a shorter row is filled up with
        // the not-available text and a longer one is cut. With 12 columns and 9 cells, a velocity
        // row without normal velocity gets 3 x 7 = 21 filler fields.
        for (int cell = 0; cell < columns; ++cell) {
            if (cell >= cells) {
                for (int f = 0; f < fieldsPerCell; ++f) line += std::string(",") + kNotAvailable;
                continue;
            }
            const size_t at = size_t(cell);
            // The location has no flag of its own and follows the speed's, rows[4], which is
            // filled in the velocity table alone.
            if (table == Table::kVelocity)
                line += ',' + FormatCellLocation(cell, cellStart, cellSize, rows[4].flags[at] != 0);
            for (int a = 0; a < arrays; ++a)
                line += ',' + FormatCellValue(rows[a].values[at], rows[a].flags[at] != 0);
        }
        line += LineEnd();
        if (!WriteText(file, line)) return false;
        ReportProgress(progress, i, count);
    }
    return true;
}

bool AsciiExporter::WriteVelocityTable(IBaseStream& file, const IExportRecords& records,
                                       const SetupModel& setup, IStatusHandler* progress) const {
    return WriteCellTable(Table::kVelocity, file, records, &setup, progress);
}

// Passes no setup, since these headings number the beams and do not depend on the coordinate
// system.
bool AsciiExporter::WriteSnrTable(IBaseStream& file, const IExportRecords& records,
                                  const SetupModel&, IStatusHandler* progress) const {
    return WriteCellTable(Table::kSnr, file, records, nullptr, progress);
}

bool AsciiExporter::WriteSummaryTable(IBaseStream& file, const IExportRecords& records,
                                      const SetupModel&, IStatusHandler* progress) const {
    const bool metric = values_.UnitSystem() == kUnitsMetric;
    // Taken before anything is written, so the station layout starts with its own heading line.
    if (options_.stationTables) return WriteStationSummary(file, records, metric, progress);
    // These 22 headings are the four of LeadingFields plus the 18 entries of kFields in the same
    // order. A new column has to go into both unit variants and into kFields at the same place.
    std::string line =
        metric
            ? "Sample #,Date/Time,Frequency (MHz),Profile Type,Depth (m),Latitude (deg),Longitude "
              "(deg),"
              "Heading (deg),Pitch (deg),Roll (deg),BT Depth (m),VB Depth (m),BT Beam1 Depth (m),"
              "BT Beam2 Depth (m),BT Beam3 Depth (m),BT Beam4 Depth (m),Track (m),DMG (m),"
              "Mean Speed (m/s),Boat Speed (m/s),Direction (deg),Boat Direction (deg)"
            : "Sample #,Date/Time,Frequency (MHz),Profile Type,Depth (ft),Latitude (deg),Longitude "
              "(deg),"
              "Heading (deg),Pitch (deg),Roll (deg),BT Depth (ft),VB Depth (ft),BT Beam1 Depth "
              "(ft),"
              "BT Beam2 Depth (ft),BT Beam3 Depth (ft),BT Beam4 Depth (ft),Track (ft),DMG (ft),"
              "Mean Speed (ft/s),Boat Speed (ft/s),Direction (deg),Boat Direction (deg)";
    line += LineEnd();
    if (!WriteText(file, line)) return false;
    // Fields 5 to 22: (id, component).
    static constexpr int32_t kFields[18][2] = {
        {10059, 0}, {10080, 0}, {10079, 0}, {10004, 0}, {10002, 0}, {10003, 0},
        {10100, 0}, {10099, 0}, {10155, 0}, {10155, 1}, {10155, 2}, {10155, 3},
        {10056, 0}, {10057, 0}, {10083, 0}, {10058, 0}, {10184, 0}, {10088, 0},
    };
    return WriteSummaryRows(file, records, kIdSample, kFields, progress);
}

bool AsciiExporter::WriteStationSummary(IBaseStream& file, const IExportRecords& records,
                                        bool metric, IStatusHandler* progress) const {
    // Here 21 headings face four leading fields and 17 entries of kFields, and again both unit
    // variants must keep the same order.
    std::string line =
        metric ? "Sample #,Date/Time,Frequency (MHz),Profile Type,Location (m),Averaging Interval "
                 "(sec),Station Depth (m),Heading (deg),Pitch (deg),Roll (deg),BT Depth (m),VB "
                 "Depth (m),BT Beam1 Depth (m),BT Beam2 Depth (m),BT Beam3 Depth (m),BT Beam4 "
                 "Depth (m),# Cells,Station Width (m),Station Mean Velocity (m/s),Station Q "
                 "(cms),Flow Angle (deg)"
               : "Sample #,Date/Time,Frequency (MHz),Profile Type,Location (ft),Averaging "
                 "Interval (sec),Station Depth (ft),Heading (deg),Pitch (deg),Roll (deg),BT Depth "
                 "(ft),VB Depth (ft),BT Beam1 Depth (ft),BT Beam2 Depth (ft),BT Beam3 Depth "
                 "(ft),BT Beam4 Depth (ft),# Cells,Station Width (ft),Station Mean Velocity "
                 "(ft/s),Station Q (cfs),Flow Angle (deg)";
    line += LineEnd();
    if (!WriteText(file, line)) return false;
    // Fields 5 to 21: (id, component); the first column holds the station number.
    static constexpr int32_t kFields[17][2] = {
        {10163, 0}, {10175, 0}, {10173, 0}, {10004, 0}, {10002, 0}, {10003, 0},
        {10100, 0}, {10099, 0}, {10155, 0}, {10155, 1}, {10155, 2}, {10155, 3},
        {10061, 0}, {10174, 0}, {10172, 0}, {10171, 0}, {10042, 0},
    };
    // The station number fills the first column, although LeadingFields takes the other three
    // leading values as usual.
    return WriteSummaryRows(file, records, kIdStationNumber, kFields, progress);
}

// Takes the field list as a span, so that lists of 18 and 17 entries go through the same code.
// firstId chooses what identifies the row.
bool AsciiExporter::WriteSummaryRows(IBaseStream& file, const IExportRecords& records,
                                     int32_t firstId, std::span<const int32_t[2]> fields,
                                     IStatusHandler* progress) const {
    const int count = records.Count();
    for (int i = 0; i < count; ++i) {
        const SampleRef s = records.At(i);
        std::string line = LeadingFields(s, firstId);
        for (const auto& field : fields) line += ',' + FormatSampleText(s, field[0], field[1]);
        line += LineEnd();
        // Each row is written as soon as it is complete, so memory holds one line at a time.
        if (!WriteText(file, line)) return false;
        ReportProgress(progress, i, count);
    }
    return true;
}

}  // namespace tessaro
