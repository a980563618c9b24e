/*
 * Turns the rows of a table into lines of separated values, for a file, a string or a single
 * record. The public calls run PrepareFormats first, because FormatRow takes its decimals from
 * decimals_. ForEachRow then walks the reader's index in order, keeps sampleNumber_ current from
 * the table's start and end sections, and hands each finished line to a callback that writes or
 * collects it. ExportFiles wraps this walk in one file and one buffered writer per description.
 */
#include "records/table_text_export.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/file.h"
#include "base/handlers.h"
#include "base/safe_file_name.h"
#include "base/time_base.h"
#include "records/buffered_writer.h"
#include "records/zdff_bytes.h"
#include "records/zdff_file.h"
#include "records/zts_types.h"

namespace tessaro {

namespace {

// Fixed-point text of a value, bounded: a stack buffer first, a larger block when the
// number needs more room than it has.
void AppendFixed(std::string& out, double value, int decimals) {
    // Fixed notation writes out every digit: 1e100 needs 101 characters before the point, so
    // to_chars reports an error here and the larger block is tried.
    char small[64];
    auto r = std::to_chars(small, small + sizeof small, value, std::chars_format::fixed, decimals);
    if (r.ec == std::errc()) {
        out.append(small, r.ptr);
        return;
    }
    // The largest double has 309 digits before the point; with the sign, the point and the
    // decimals it still fits in 400 characters more than the decimals.
    std::vector<char> big(size_t(decimals) + 400);
    r = std::to_chars(big.data(), big.data() + big.size(), value, std::chars_format::fixed, decimals);
    if (r.ec == std::errc()) {
        out.append(big.data(), r.ptr);
    } else {
        out += "ERROR";
    }
}

void AppendUnsigned(std::string& out, uint64_t value) {
    // The largest 64-bit value has 20 digits, so the conversion cannot run out of room and its
    // error code needs no test.
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr);
}

// Bytes of the record that element e of the field needs.
uint32_t BytesNeeded(const FieldLocator& l, uint32_t e) {
    // Offsets count from the start of the record, and bits are rounded up to whole bytes. With
    // bitOffset 3, bitWidth 5 and e = 1 this is (3 + 10 + 7) / 8 = 2 bytes. A byte field at offset
    // 4 with 2-byte elements needs 4 + 3 * 2 = 10 bytes for e = 2.
    if (l.bitWidth) return (l.bitOffset + (e + 1) * uint32_t(l.bitWidth) + 7) / 8;
    return l.byteOffset + (e + 1) * uint32_t(l.elementSize);
}

std::string RecordName(const SampleRecordInfo& d) {
    // The length is bounded by the array, as a name that fills it has no terminator.
    return std::string(d.recordName, strnlen(d.recordName, sizeof d.recordName));
}

}  // namespace

void RecordTableTextExporter::PrepareFormats(const SampleRecordInfo& description) {
    decimals_.clear();
    // One entry per field in the order of description.fields, since FormatRow looks them up by
    // field index. A fixedDecimals of 0 counts as set and gives no decimals.
    for (const SampleField& f : description.fields) decimals_.push_back(fixedDecimals >= 0 ? fixedDecimals : f.decimals);
}

void RecordTableTextExporter::FormatRow(const uint8_t* record, uint32_t size, const SampleRecordInfo& description,
                                        std::string& line) {
    // A zero-padded copy: a short row never makes a field read past its bytes.
    std::vector<uint8_t> row(std::max<uint32_t>(size, description.recordSize) + 8, 0);
    // With size 0 the record may be null, so nothing is copied and every value fails the length
    // test below.
    if (size) std::memcpy(row.data(), record, size);
    bool first = true;
    if (description.parentId != 0 && printSampleNumber) {
        AppendUnsigned(line, sampleNumber_);
        first = false;
    }
    for (uint32_t i = 0; i < description.fields.size(); ++i) {
        FieldLocator l;
        // A field without a locator is left out with its separator, so it takes no column.
        if (!description.GetFieldLocator(i, l)) continue;
        const int decimals = i < decimals_.size() ? decimals_[i] : 0;
        const uint32_t elements = std::max<uint32_t>(l.count, 1);
        for (uint32_t e = 0; e < elements; ++e) {
            if (!first) line += separator;
            first = false;
            ZtsValue value;
            // The length is tested against the size received, not the padded copy; otherwise the
            // padding would print as zeros. In a 6-byte row a 4-byte field at offset 4 needs 8
            // bytes and gives "ERROR". The text fills the column, so later values keep their
            // place.
            if (BytesNeeded(l, e) > size || !ReadFieldValue(l, row.data(), e, value, true)) {
                line += "ERROR";
                continue;
            }
            const uint8_t kind = value.GetKind();
            // Times are tested first, so a scale is never applied to them. A scaled integer takes
            // the fixed-point path: raw 25 with scale 0.5 and 1 decimal prints 12.5. Unscaled
            // integers and other kinds go to ToText.
            if (kind == kZtsTime64) {
                char text[256];
                line += FormatTimeText(value.ToTime64(), timeFormat.c_str(), text, sizeof text);
            } else if (applyScale && l.scale != 1.0f && kind != kZtsNoData) {
                AppendFixed(line, value.ToDouble() * double(l.scale), decimals);
            } else if (kind == kZtsFloat || kind == kZtsDouble) {
                AppendFixed(line, value.ToDouble(), decimals);
            } else {
                char text[ZtsValue::kZtsTextBufferSize];
                line += value.ToText(text);
            }
        }
    }
}

void RecordTableTextExporter::FormatRecord(const uint8_t* record, uint32_t size, const SampleRecordInfo& description,
                                           std::string& text) {
    PrepareFormats(description);
    FormatRow(record, size, description, text);
}

// False only when the callback refuses a line. A payload that cannot be loaded becomes an "ERROR"
// line that counts as a row, and the walk goes on. With maxRows 0 nothing is visited and the
// result is true.
template <class Row>
bool RecordTableTextExporter::ForEachRow(ZdffFileReader& reader, const SampleRecordInfo& description,
                                         uint32_t maxRows, Row row) {
    PrepareFormats(description);
    sampleNumber_ = 0;
    uint32_t rows = 0;
    std::string line;
    for (const SectionEntry& entry : reader.Index()) {
        if (rows >= maxRows) break;
        // The table id is read at byte 2 of the section header and the sample number at byte 6;
        // the size test keeps both reads inside it.
        if ((entry.marker == kZdffTableStart || entry.marker == kZdffTableEnd) && entry.header.size() >= 12 &&
            GetLe16(entry.header.data() + 2) == description.tableId) {
            sampleNumber_ = entry.marker == kZdffTableStart ? GetLe32(entry.header.data() + 6) : 0;
            continue;
        }
        if (entry.marker != kZdffShortRecord || entry.RecordType() != description.tableId) continue;
        line.clear();
        if (entry.hasPayload) {
            FormatRow(entry.payload.data(), uint32_t(entry.payload.size()), description, line);
        } else {
            // Loaded for the row and dropped again.
            SectionEntry loaded = entry;
            if (!reader.LoadPayload(loaded)) {
                line = "ERROR";
            } else {
                FormatRow(loaded.payload.data(), uint32_t(loaded.payload.size()), description, line);
            }
        }
        // The count rises only after the callback, so the first row is the one seen with rows
        // still 0.
        if (!row(line, rows == 0)) return false;
        ++rows;
    }
    return true;
}

bool RecordTableTextExporter::ExportTable(ZdffFileReader& reader, const SampleRecordInfo& description,
                                          BufferedWriter& writer) {
    return ForEachRow(reader, description, UINT32_MAX,
                      [&](const std::string& line, bool) { return writer.WriteLine(line); });
}

bool RecordTableTextExporter::ExportTableText(ZdffFileReader& reader, const SampleRecordInfo& description,
                                              uint32_t maxRows, std::string& text) {
    return ForEachRow(reader, description, maxRows, [&](const std::string& line, bool firstRow) {
        // The line break goes before each row but the first, so the text does not end with one.
        if (!firstRow) text += "\r\n";
        text += line;
        return true;
    });
}

std::string RecordTableTextExporter::FileName(const std::string& givenFolder, const std::string& prefix,
                                              const SampleRecordInfo& description) const {
    // With folder "out", prefix "run", namingMode 1 and table id 7 the path is "out/run_7.txt". An
    // empty folder gets no slash, which keeps the path relative instead of pointing at the root.
    std::string path = folder.empty() ? givenFolder : folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += prefix;
    path += '_';
    if (namingMode == 1) {
        AppendUnsigned(path, description.tableId);
    } else {
        path += SafeFileNamePart(RecordName(description));
    }
    path += '.';
    path += extension;
    return path;
}

bool RecordTableTextExporter::ExportFiles(ZdffFileReader& reader, const SampleRecordInfo* descriptions, size_t count,
                                          const std::string& givenFolder, const std::string& prefix) {
    bool ok = true;
    for (size_t i = 0; i < count; ++i) {
        const std::string path = FileName(givenFolder, prefix, descriptions[i]);
        File file;
        if (!file.Open(path.c_str(), 1, 0)) {
            // Both the status object and its handler are optional; without them the return value
            // alone tells of the failure.
            IErrorHandler* errors = status ? status->GetErrorHandler() : nullptr;
            if (errors) errors->ReportError(kTextExportErrCreate, kTextExportErrCreateText);
            return false;
        }
        BufferedWriter writer;
        writer.Attach(&file, BufferedWriter::kDefaultSize);
        const bool exported = ExportTable(reader, descriptions[i], writer);
        // The writer works on the file through a pointer, so it is closed while the file is still
        // open.
        const bool closed = writer.Close();
        if (!closed) writer.Discard();
        file.Close();
        // A table that fails to write does not stop the loop; the following tables are still
        // exported and ok stays false.
        ok = ok && exported && closed;
    }
    return ok;
}

}  // namespace tessaro
