// The measurement data file (".tsd", or ".tsdr" for the processed form): a ZDFF file
// that describes itself in its header (the instrument's type definitions, one
// "SampleInfo" item per sample table, the instrument's further named items, the site
// block) and holds per sample a start record with the 48-byte main record, eighteen
// table records cut from the 10360-byte SampleData and an end record. The stationary
// program's files use the same container with its own 24 table descriptions and 22
// table records per sample (BuildStationDefinitions, WriteSampleTables).
//
// MeasurementFileWriter is used by the session's sample processing, one thread at a
// time. It owns its file, its ZDFF writer and the stream description. A failed Create
// leaves the file closed and the writer reusable, and removes a file whose header could
// not be written whole; a failed WriteSample leaves the file
// open (later samples may still be written) and is reported by its result; Close
// reports whether the last buffered bytes reached the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error_codes.h"
#include "base/file.h"
#include "records/sample_data.h"
#include "records/sample_record_info.h"
#include "records/zdff_file.h"

namespace tessaro {

class ZcpSystemInfo;
class ZtsDefinitionList;
class ZdfFrameWriter;

// Error codes of Create and their texts (the path stands for %s).
inline constexpr int32_t kMeasurementFileErrCreate = 33797;
inline constexpr int32_t kMeasurementFileErrInit = 33798;
inline constexpr const char* kMeasurementFileErrCreateText = ErrorText(ErrorId::MeasurementFileCreate);
inline constexpr const char* kMeasurementFileErrInitText = ErrorText(ErrorId::MeasurementFileInit);

// Header item names of the measurement file.
inline constexpr char kZtsDefinitionsItemName[] = "ZTS_DEFS_RESOURCE";
inline constexpr char kSampleInfoItemName[] = "SampleInfo";
inline constexpr char kSiteItemName[] = "VedurEvudUruv";

// What Create appends to the path of a processed file.
inline constexpr char kProcessedFileSuffix[] = "r.tsdr";

// Record kinds of the sample start and end records (the number of tables that follow;
// process 5 keeps its own kind).
inline constexpr uint8_t kMeasurementSampleKind = 18;
inline constexpr uint8_t kMeasurementSampleKindProcess5 = 27;

// The rows of one table record of a sample: rows x rowSize bytes from data.
struct SampleTableRows {
    uint16_t tableId = 0;
    uint16_t rows = 0;
    uint32_t rowSize = 0;
    const uint8_t* data = nullptr;
};

// The number of table records of a stationary sample (its start and end records carry it).
inline constexpr uint8_t kStationSampleTableCount = 22;

// One of the instrument's further named binary items.
struct NamedBinaryItem {
    std::string name;
    std::vector<uint8_t> data;
};

class MeasurementFileWriter {
public:
    // No error, an empty description, a ZDFF writer without stream or buffer, no file.
    MeasurementFileWriter() = default;
    // Closes the file without writing the ZDFF writer's buffer.
    ~MeasurementFileWriter() = default;
    MeasurementFileWriter(const MeasurementFileWriter&) = delete;
    MeasurementFileWriter& operator=(const MeasurementFileWriter&) = delete;

    // Builds the twenty sample tables (main table 130, 19 sub-tables in the second list).
    void BuildDefinitions();
    // Builds the stationary program's 24 sample tables instead (main table 130, 23
    // sub-tables in the second list, BuildStationSampleInfo).
    void BuildStationDefinitions();
    // Empties the description.
    void ClearDefinitions() { info_.Clear(); }
    // Appends a sub-table (parent 130, structure "SubSample") to the second list.
    void AddRowTable(uint16_t tableId, const char* name);
    const SampleInfo& Definitions() const { return info_; }

    // Creates the file (path, plus "r.tsdr" when processed) and writes everything up to
    // the data section start. siteBlock holds a uint16 length, one byte, then the site
    // bytes; siteBlockSize bounds it. definitions and namedItems may both be null: the
    // file then has no definitions, "SampleInfo" or named items. False with the last
    // error set (33797 the file cannot be created, 33798 a header write failed; the
    // file is then removed). With RequireNewFile set an existing file at the path is
    // never replaced: Create then fails with 33797.
    void RequireNewFile(bool on) { requireNewFile_ = on; }
    bool Create(const std::string& path, const ZcpSystemInfo& systemInfo, const uint8_t* siteBlock,
                size_t siteBlockSize, bool processed, const ZtsDefinitionList* definitions,
                const std::vector<NamedBinaryItem>* namedItems);
    // One sample's records; true only when every record was written.
    bool WriteSample(const SampleData& sample);
    // One sample of any layout: the start record (table 130, the 48-byte main record
    // built from the in-memory header, the table count), one table record per entry
    // and the end record. header is the first 48 bytes of a sample in memory (the
    // field order of SampleData's header). True only when every record was written.
    bool WriteSampleTables(const uint8_t* header, const SampleTableRows* tables, size_t count);
    // Hands the buffered bytes to the file (no sync to disk), so that every sample
    // written so far survives the end of the process; false when the write failed.
    bool FlushBuffer();
    // The size of the file once the buffered bytes are in it: where the next record goes.
    uint64_t Length();
    // Ends the file at length (a length Length gave before), the buffered bytes
    // forgotten: the bytes of a record that reached the file only in part go, and the
    // next record is written where the last whole one ended. False when the file is
    // closed or cannot be cut.
    bool CutBackTo(uint64_t length);
    // A text note in the data section (a ZDFF text block with two values); loading the
    // file keeps it with the data set's notes.
    bool WriteNote(uint32_t value1, uint32_t value2, const char* text);
    // Ends the data section, flushes and closes the file; false when the last bytes did
    // not reach the file (the file is closed either way).
    bool Close();

    // The description and a sample as sample data frames (frame set by type: 0 and 1 the
    // measurement tables, 2 the short set, others only the sample end).
    bool SendSampleInfo(ZdfFrameWriter& frames) const;
    bool SendSampleFrames(int type, ZdfFrameWriter& frames, const SampleData& sample);

    int32_t LastErrorCode() const { return errorCode_; }
    const std::string& LastErrorText() const { return errorText_; }
    // The path of the file last created (suffix included).
    const std::string& Path() const { return path_; }

private:
    bool WriteHeader(const ZcpSystemInfo& systemInfo, const uint8_t* siteBlock, size_t siteBlockSize,
                     const ZtsDefinitionList* definitions, const std::vector<NamedBinaryItem>* namedItems);
    void SetError(int32_t code, const char* format);
    // Scratch of one sample: the main record and the cell rows.
    void BuildMainRecord(const uint8_t* header);
    bool WriteSampleRecords(const uint8_t* header, const SampleTableRows* tables, size_t count,
                            uint8_t kind);
    uint16_t BuildCellRows(const SampleData& sample, bool fromProcessedVelocity);
    const uint8_t* TableRows(uint16_t tableId, const SampleData& sample, uint16_t* rows, uint32_t* rowSize);

    int32_t errorCode_ = 0;
    std::string errorText_;
    std::string path_;
    bool requireNewFile_ = false;
    SampleInfo info_;
    ZdffFileWriter zdff_;
    File file_;
    uint8_t mainRecord_[48] = {};
    std::vector<uint8_t> cellRows_;
};

}  // namespace tessaro
