// Text export of record tables: the rows of a table found in an opened data file, one
// line per row, the values formatted by the table's description, one file per table.
//
// Rows are the older record forms of the container: every ShortRecord whose record type
// is the table id is one row; a TableStart section of the table sets the current sample
// number (printed first on sub-table lines when asked) and its TableEnd clears it.
// Numbers are locale-independent. Unreadable values (and values beyond the end of a
// short row) appear as "ERROR". File names take the record name only through
// SafeFileNamePart. One thread at a time; the reader is not owned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error_codes.h"
#include "records/sample_record_info.h"

namespace tessaro {

class BufferedWriter;
class IStatusHandler;
class ZdffFileReader;
struct SectionEntry;

// Error code and text of a file that cannot be created.
inline constexpr uint32_t kTextExportErrCreate = 609;
inline constexpr const char* kTextExportErrCreateText = ErrorText(ErrorId::TextExportCreate);

class RecordTableTextExporter {
public:
    // Options (no caller sets them so far; the defaults are ours).
    std::string timeFormat = "[Y]-[M]-[D] [H]:[m]:[s].[ms]";  // Time64 values
    std::string separator = "\t";
    bool applyScale = false;
    int fixedDecimals = -1;  // -1: each field's own decimals
    bool printSampleNumber = false;
    int namingMode = 0;  // 1: the table id; otherwise the record name
    std::string folder;  // replaces the folder given to ExportFiles when set
    std::string extension = "txt";
    IStatusHandler* status = nullptr;

    // One file per description; false when a file cannot be created (609 reported, the
    // remaining tables are not exported) or a write fails.
    bool ExportFiles(ZdffFileReader& reader, const SampleRecordInfo* descriptions, size_t count,
                     const std::string& folder, const std::string& prefix);
    // Every row of the table, one line each.
    bool ExportTable(ZdffFileReader& reader, const SampleRecordInfo& description, BufferedWriter& writer);
    // The first maxRows rows appended to text, lines separated by "\r\n".
    bool ExportTableText(ZdffFileReader& reader, const SampleRecordInfo& description, uint32_t maxRows,
                         std::string& text);
    // One record as one line (appended to text).
    void FormatRecord(const uint8_t* record, uint32_t size, const SampleRecordInfo& description,
                      std::string& text);

    // The export file of a table: folder, '/', prefix, '_', id or record name, '.', extension.
    std::string FileName(const std::string& givenFolder, const std::string& prefix,
                         const SampleRecordInfo& description) const;

private:
    void PrepareFormats(const SampleRecordInfo& description);
    void FormatRow(const uint8_t* record, uint32_t size, const SampleRecordInfo& description, std::string& line);
    // Calls row(line) for each row of the table in the reader, at most maxRows.
    template <class Row>
    bool ForEachRow(ZdffFileReader& reader, const SampleRecordInfo& description, uint32_t maxRows, Row row);

    std::vector<int> decimals_;  // per field
    uint32_t sampleNumber_ = 0;
};

}  // namespace tessaro
