#include "reports/ascii_exporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/text.h"
#include "reports/mat_file.h"

namespace tessaro {

namespace {

constexpr char kNotAvailable[] = "#N/A";
constexpr char kLineEnd = '\r';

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
constexpr int32_t kSetupCoordinateSystem = 20004;

std::string Fixed(double value, int decimals) {
    char text[64];
    const uint32_t n = RealToText(text, sizeof text, value, 'f', decimals);
    return std::string(text, n);
}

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

void ReportProgress(IStatusHandler* progress, int index, int count) {
    if (progress) progress->SetProgress(uint32_t(index), uint32_t(count));
}

const char* LeadingHeader(bool metric) {
    return metric ? "Sample #,Date/Time,Frequency (MHz),Profile Type,Depth (m),Cell Size (m),Cell "
                    "Start (m)"
                  : "Sample #,Date/Time,Frequency (MHz),Profile Type,Depth (ft),Cell Size "
                    "(ft),Cell Start (ft)";
}

// The labels of the four velocity components by coordinate system; a system outside
// beam, XYZ and ENU numbers them like beams.
const char* const* ComponentLabels(int64_t coordinateSystem) {
    static const char* const kBeam[4] = {"1", "2", "3", "4"};
    static const char* const kXyz[4] = {"x", "y", "z", "d"};
    static const char* const kEnu[4] = {"e", "n", "u", "d"};
    return coordinateSystem == 1 ? kXyz : coordinateSystem == 2 ? kEnu : kBeam;
}

// The row's cell count: the processed profile's, never more than the recorded cells.
int RowCells(const SampleRecord& sample, size_t recorded) {
    const ConfigurationResult* r = sample.processed.Current();
    const int processed = r ? r->cellCount : int(recorded);
    return std::clamp(processed, 0, int(recorded));
}

}  // namespace

std::string AsciiExporter::FormatSampleText(const SampleRecord& sample, int32_t id,
                                            int component) const {
    std::u16string text = values_.SampleText(sample, id, component);
    std::erase(text, u',');
    return ToLatin1(text);
}

std::string AsciiExporter::FormatCellLocation(int cellIndex, double cellStart, double cellSize,
                                              bool invalid) {
    if (invalid) return kNotAvailable;
    return Fixed(cellStart + cellSize * cellIndex + cellSize * 0.5, 2);
}

std::string AsciiExporter::FormatCellValue(double value, bool invalid) {
    return invalid ? std::string(kNotAvailable) : Fixed(value, 3);
}

int AsciiExporter::CellColumns(const SampleList& samples) const {
    int recorded = 0;
    int good = 0;
    for (int i = 0; i < samples.Count(); ++i) {
        const SampleRecord& s = *samples.At(i);
        recorded = std::max(recorded, int(s.data.adpProfile.ncells));
        double index = 0.0;
        if (values_.SampleValue(s, kIdGoodCellIndex, index) && std::isfinite(index))
            good = std::max(good, int(std::trunc(index)));
    }
    return recorded < good + 1 ? recorded : good + 1;
}

std::string AsciiExporter::LeadingFields(const SampleRecord& sample) const {
    std::string frequency = FormatSampleText(sample, kIdWaterMode, 0);
    std::string profileType;
    if (!EqualsIgnoringCase(frequency, "InValid")) {
        std::vector<std::string> words;
        size_t at = 0;
        while (at < frequency.size()) {
            const size_t end = std::min(frequency.find(' ', at), frequency.size());
            if (end > at) words.push_back(frequency.substr(at, end - at));
            at = end + 1;
        }
        frequency = words.size() > 0 ? words[0] : std::string();
        profileType = words.size() > 1 ? words[1] : std::string();
    }
    return FormatSampleText(sample, kIdSample, 0) + ',' + FormatSampleText(sample, kIdDateTime, 0) +
           ',' + frequency + ',' + profileType;
}

bool AsciiExporter::WriteCellTable(Table table, IBaseStream& file, const SampleList& samples,
                                   const SetupModel* setup, IStatusHandler* progress) const {
    const bool metric = values_.UnitSystem() == kUnitsMetric;
    const char* length = metric ? "m" : "ft";
    const char* speed = metric ? "m/s" : "ft/s";
    const int columns = CellColumns(samples);
    const int fieldsPerCell = table == Table::kVelocity ? 7 : 4;

    std::string line = LeadingHeader(metric);
    if (table == Table::kVelocity) {
        ZtsValue system;
        const int64_t coordinates =
            setup && setup->GetValue(kSetupCoordinateSystem, system) ? system.ToInt64() : 2;
        const char* const* labels = ComponentLabels(coordinates);
        for (int n = 1; n <= columns; ++n) {
            const std::string cell = ",Cell" + std::to_string(n);
            line += cell + " Location (" + length + ")";
            for (int c = 0; c < 4; ++c) line += cell + " V" + labels[c] + " (" + speed + ")";
            line += cell + " Spd (" + speed + ")" + cell + " Dir (deg)";
        }
    } else {
        for (int n = 1; n <= columns; ++n)
            for (int b = 1; b <= 4; ++b)
                line += ",Cell" + std::to_string(n) + " SNR" + std::to_string(b) + " (db)";
    }
    line += kLineEnd;
    if (!WriteText(file, line)) return false;

    CellValues rows[6];
    for (int i = 0; i < samples.Count(); ++i) {
        const SampleRecord& s = *samples.At(i);
        line = LeadingFields(s) + ',' + FormatSampleText(s, kIdDepth, 0) + ',' +
               FormatSampleText(s, kIdCellSize, 0) + ',' + FormatSampleText(s, kIdCellStart, 0);
        const int arrays = table == Table::kVelocity ? 6 : 4;
        for (int a = 0; a < arrays; ++a) {
            rows[a] = CellValues();
            if (table == Table::kSnr) values_.GetCellValues(s, kIdSnr, a, rows[a]);
            else if (a < 4) values_.GetCellValues(s, kIdVelocity, a, rows[a]);
            else values_.GetCellValues(s, a == 4 ? kIdSpeed : kIdDirection, 0, rows[a]);
        }
        size_t recorded = rows[0].Count();
        for (int a = 1; a < arrays; ++a) recorded = std::min(recorded, rows[a].Count());
        const int cells = RowCells(s, recorded);
        double cellStart = 0.0, cellSize = 0.0;
        values_.SampleValue(s, kIdCellStart, cellStart);
        values_.SampleValue(s, kIdCellSize, cellSize);
        for (int cell = 0; cell < columns; ++cell) {
            if (cell >= cells) {
                for (int f = 0; f < fieldsPerCell; ++f) line += std::string(",") + kNotAvailable;
                continue;
            }
            const size_t at = size_t(cell);
            if (table == Table::kVelocity)
                line += ',' + FormatCellLocation(cell, cellStart, cellSize, rows[4].flags[at] != 0);
            for (int a = 0; a < arrays; ++a)
                line += ',' + FormatCellValue(rows[a].values[at], rows[a].flags[at] != 0);
        }
        line += kLineEnd;
        if (!WriteText(file, line)) return false;
        ReportProgress(progress, i, samples.Count());
    }
    return true;
}

bool AsciiExporter::WriteVelocityTable(IBaseStream& file, const SampleList& samples,
                                       const SetupModel& setup, IStatusHandler* progress) const {
    return WriteCellTable(Table::kVelocity, file, samples, &setup, progress);
}

bool AsciiExporter::WriteSnrTable(IBaseStream& file, const SampleList& samples, const SetupModel&,
                                  IStatusHandler* progress) const {
    return WriteCellTable(Table::kSnr, file, samples, nullptr, progress);
}

bool AsciiExporter::WriteSummaryTable(IBaseStream& file, const SampleList& samples,
                                      const SetupModel&, IStatusHandler* progress) const {
    const bool metric = values_.UnitSystem() == kUnitsMetric;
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
    line += kLineEnd;
    if (!WriteText(file, line)) return false;
    // Fields 5 to 22: (id, component).
    static constexpr int32_t kFields[18][2] = {
        {10059, 0}, {10080, 0}, {10079, 0}, {10004, 0}, {10002, 0}, {10003, 0},
        {10100, 0}, {10099, 0}, {10155, 0}, {10155, 1}, {10155, 2}, {10155, 3},
        {10056, 0}, {10057, 0}, {10083, 0}, {10058, 0}, {10184, 0}, {10088, 0},
    };
    for (int i = 0; i < samples.Count(); ++i) {
        const SampleRecord& s = *samples.At(i);
        line = LeadingFields(s);
        for (const auto& field : kFields) line += ',' + FormatSampleText(s, field[0], field[1]);
        line += kLineEnd;
        if (!WriteText(file, line)) return false;
        ReportProgress(progress, i, samples.Count());
    }
    return true;
}

}  // namespace tessaro
