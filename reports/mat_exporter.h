// The MATLAB export of a moving-boat transect: the settings variables from the
// transect's settings tree ("Setup" with its "Units", "SiteInfo", "Processing",
// "SystemHW"; "MovingBoat" never), then, when samples are exported,
// "Transformation_Matrices", one structure per parameter group of the catalogue in
// ascending group id (11005 left out) and "RawGPSData".
//
// Values are those the program displays (catalogue conversions in its unit system);
// the matrices and raw GPS readings are the records' own. Field names are valid MATLAB
// names: [A-Za-z][A-Za-z0-9_]*, at most 31 bytes, unique in their structure ("p<id>"
// for a parameter whose caption gives none).
//
// The stationary program writes its file with the same exporter (option stationary,
// WriteStationFile): the settings variables of the station model's tree (station nodes
// "0", "1", ... as fields item_0, item_1, ..., the gauge height's observation time in
// seconds, no rounding), "Transformation_Matrices" of the first recorded sample, then
// for every group 11000 to 11012 (11005 Station included) one structure over the
// station records ("StationSystem", ...) and, after them, one over the recorded samples
// ("RawSystem", ...); no "SerialNumber" field and no "RawGPSData". A per-cell value of
// 32767 is NaN; the velocity correction factor of an edge is 0 in a mean-section
// measurement.
//
// A variable that cannot be built or does not fit is left out and the export goes on;
// the first stream failure, a settings value of a type the format layer cannot take, or
// a failed close ends it, and WriteFile answers false (the caller removes the file).
// Lives for one export on the user-interface thread; borrows the values, the transect
// list and the stream.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "base/collection_data.h"
#include "base/handlers.h"
#include "catalogue/setup_model.h"
#include "processing/sample_record.h"
#include "reports/export_values.h"
#include "reports/mat_file.h"

namespace tessaro {

class TransectList;

// Why an export ended early.
enum class MatExportError {
    kNone,
    kOpen,             // no buffer could be had
    kStream,           // a write, flush or close of the stream failed
    kUnsupportedValue  // a settings value of a type the format cannot hold
};

// Turns names into valid, unique field names of one structure.
class MatFieldNames {
public:
    // Only [A-Za-z0-9_] is kept, a name not starting with a letter gets a "p" in front,
    // an empty one is the fallback; cut to 31 bytes; a repeat gets "_2", "_3", ...
    std::string Take(const std::u16string& name, const std::string& fallback);

private:
    std::set<std::string> used_;
};

struct MatExportOptions {
    // The moving-boat transect list (may be null): the user's export takes the
    // transect's area from its entry of the transect.
    TransectList* transects = nullptr;
    // The user's export (values of the active list as shown) rather than the automatic
    // one after a recording.
    bool onCommand = false;
    // The stationary program's file.
    bool stationary = false;
    // Told after each variable of the stationary file's sample data (position, count).
    IStatusHandler* progress = nullptr;
    // The stationary set-up value 20032 (dischargeMethod) read unconverted: 1 leaves the
    // edges' discharge uncorrected.
    int64_t dischargeMethod = 0;
    // The transect's own summary record, as a list entry of it holds it, and the slot of
    // its track reference (may be null): the user's export takes the area from it when
    // the list holds no entry of the transect.
    const TransectSummaryRecord* transectRecord = nullptr;
    int transectReference = 0;
};

class MatExporter {
public:
    // The settings buffer's least size, so the header and the settings variables are
    // written even without samples; 16000 bytes per sample above it.
    static constexpr size_t kMinimumCapacity = 65536;
    static constexpr size_t kBytesPerSample = 16000;

    // onCommand: the user's export (values of the active list as shown) rather than the
    // automatic one after a recording. The transect list may be null.
    void Init(const IExportValues& values, TransectList* transects, bool onCommand) {
        Init(values, MatExportOptions{transects, onCommand, false});
    }
    void Init(const IExportValues& values, const MatExportOptions& options);
    bool WriteFile(IFileStream& stream, VexLib::CollectionRef& settings, const SampleList& samples,
                   const SetupModel& setup);
    // The stationary file (Init with the stationary option): the station records and
    // every recorded sample.
    bool WriteStationFile(IFileStream& stream, VexLib::CollectionRef& settings,
                          const IExportRecords& stations, const IExportRecords& samples,
                          const SetupModel& setup);
    // Closes the file (if still open) and frees the buffer.
    void Clear();
    MatExportError Error() const { return error_; }
    // The file's header time (0: now); tests fix it.
    void SetCreatedOn(std::time_t t) { createdOn_ = t; }

    // ---- settings variables ----
    bool WriteSettingsNode(const std::string& name, VexLib::CollectionRef node,
                           const SetupModel& setup);
    // Adds the node's entries as fields; false when one could not be added.
    bool FillStructFromNode(VexLib::CollectionRef node, MATStruct& out, const SetupModel& setup,
                            const std::string& nodeName);
    // Blank # ° ! \ / : ; , - become "_", "%" becomes "Percent", leading and trailing
    // "_" go, then every "(" and ")".
    static std::u16string CleanFieldName(std::u16string name);
    // The member path of "Setup" entries 10 to 15 and 17 to 27; empty otherwise.
    static std::string GetSetupAlias(int position);
    // Every entry whose name contains "riverExtrapolationSettings", at any depth, is
    // renamed "extrapolation" + the name after those 26 characters.
    static void RenameExtrapolationEntries(VexLib::CollectionRef node);
    // Halves away from zero, as single precision.
    static float RoundTo2Decimals(double value);

    // ---- sample-data variables (records: a moving-boat sample list, or with the
    // stationary option the station records or the recorded samples) ----
    bool WriteTransformationMatrices(const uint8_t* systemBlock);
    // The structure is named by prefix ("Station", "Raw"; empty for moving-boat) and the
    // group's name.
    bool WriteParameterGroup(int32_t group, const IExportRecords& records, int32_t maxCells,
                             const std::u16string& prefix = {});
    // Null for a kind that is not exported or a buffer over 2^29 values.
    std::unique_ptr<MATArray> BuildParameterArray(const ParameterEntry& entry,
                                                  const IExportRecords& records,
                                                  int32_t maxCells) const;
    bool WriteRawGps(const IExportRecords& records);
    // One "GpsNav" field (0 to 10 in RawGPSData's order) as N x 50.
    std::unique_ptr<MATArray> BuildGpsColumn(int field, const IExportRecords& records) const;
    // One parameter as a top-level N x 1 (component 0) or M x R x N (per cell)
    // variable named by its caption and unit; false for an id without an entry.
    bool WriteParameterVariable(int32_t id, const IExportRecords& records);
    bool WriteProfileVariable(int32_t id, const IExportRecords& records, int32_t maxCells);

    MATFile& File() { return file_; }

private:
    bool Ended() const { return error_ != MatExportError::kNone; }
    bool OpenFile(IFileStream& stream, size_t samples);
    void WriteSettingsVariables(VexLib::CollectionRef& settings, const SetupModel& setup);
    bool CloseFile();
    // Writes an element; a stream failure ends the export.
    bool Write(MATElement& element);
    std::u16string VariableName(const ParameterEntry& entry) const;
    // Values of one parameter: N x E (kinds 0 to 2), M x R x N (per cell).
    bool FillValues(const ParameterEntry& entry, const IExportRecords& records, int32_t maxCells,
                    std::vector<double>& values, int32_t dims[3]) const;
    // The moving-boat area of the transect: its list entry's, else its last sample's
    // processed running total (the user's export) or survey row.
    double SampleArea(const IExportRecords& records, double scale, double offset,
                      double shown) const;

    const IExportValues* values_ = nullptr;
    TransectList* transects_ = nullptr;
    const TransectSummaryRecord* transectRecord_ = nullptr;
    int transectReference_ = 0;
    bool onCommand_ = false;
    bool stationary_ = false;
    IStatusHandler* progress_ = nullptr;
    int64_t dischargeMethod_ = 0;  // set-up value 20032 of the stationary export
    MATFile file_;
    MatExportError error_ = MatExportError::kNone;
    std::time_t createdOn_ = 0;
};

}  // namespace tessaro
