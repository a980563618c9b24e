// Loading a ZDFF file into a data set (ZdffDataSetLoader) and the sample assembler that
// turns data records into samples (ZdffSampleAssembler): plain records 0-199, table 200,
// table start 201, table end 202, sample start 203, sample end 204. In direct mode the
// assembler appends to the data set as records arrive (a file); in buffered mode it
// collects one sample and commits it only at a matching sample end (a live capture).
//
// Records come from files and instruments, so every length is checked before anything
// is copied: a table's rows must be exactly row count x row size, a fixed sub-record
// exactly its record size, and plain records are taken as whole records only. A record
// that breaks the expected order resets the assembler and is dropped; samples already
// completed stay. A sample is whole or absent: in direct mode the sample opened by a
// sample start leaves the data set again unless its matching sample end arrives (a file
// cut in the middle of its last sample loads the samples before it).
//
// Both run on their caller's thread; the data set's locks are taken by the operations
// they call. The loader does not own reader, data set or status handler.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "records/zdff_data_set.h"
#include "records/zdff_file.h"

namespace tessaro {

class IStatusHandler;
class ZtsDefinitionList;

// Error codes of the loader.
inline constexpr uint32_t kZdffErrSampleInfo = 616;  // "Invalid sample info format."
inline constexpr uint32_t kZdffErrZtsResource = 617;  // "Invalid ZTS resource."

class ZdffSampleAssembler {
public:
    ZdffSampleAssembler() = default;
    ZdffSampleAssembler(const ZdffSampleAssembler&) = delete;
    ZdffSampleAssembler& operator=(const ZdffSampleAssembler&) = delete;

    // bufferTarget non-null selects buffered mode (kept only when the data set has no
    // open source file). Attach(nullptr, true, nullptr) detaches.
    void Attach(ZdffDataSet* dataSet, bool legacy, void* bufferTarget);
    // Direct mode: 1 when the record was taken (0 for a dropped plain record and for
    // sample ends). Buffered mode: 1 when a sample end committed a sample.
    int HandleRecord(uint16_t type, const uint8_t* payload, uint32_t length, uint64_t position);
    void Reset();
    bool Buffered() const { return bufferTarget_ != nullptr; }

private:
    struct Buffer {
        uint16_t tableId = 0;
        std::vector<uint8_t> bytes;
    };

    int OnPlainRecord(uint16_t type, const uint8_t* payload, uint32_t length);
    void OnTable(const uint8_t* payload, uint32_t length, uint64_t position);
    void OnTableStart(const uint8_t* payload, uint32_t length);
    void OnTableEnd(const uint8_t* payload, uint32_t length);
    void OnSampleStart(const uint8_t* payload, uint32_t length);
    int OnSampleEnd(const uint8_t* payload, uint32_t length);
    int CommitBuffered();
    // The header fits the open sample (parent = main table id, same sample number).
    bool HeaderMatches(const TableHeader& header) const;
    // Bytes one row of the open sample's table takes; 0 when it is neither a sub-table
    // nor a fixed sub-record (fixedSize then receives the record size of a fixed one).
    ZdffSubTable* FindTable(uint16_t tableId, uint32_t& fixedSize) const;
    ZdffStream* OpenStream() const;
    // Direct mode: removes the sample appended at its sample start when it did not end.
    void DropUnfinishedSample();
    // The view of the sub-table's rows, one kept per sub-table so that opening the rows
    // of the next sample only retargets it.
    ZdffStream& ViewOf(uint16_t tableId);

    ZdffDataSet* dataSet_ = nullptr;
    ZdffSourceFile* source_ = nullptr;
    uint16_t sampleHead_ = 0;
    uint16_t tableId_ = 0;
    uint16_t parentId_ = 0;
    uint32_t tableSample_ = 0;
    uint16_t tableRows_ = 0;
    ZdffRecordRef sample_;
    std::vector<std::pair<uint16_t, std::unique_ptr<ZdffStream>>> views_;
    ZdffStream* view_ = nullptr;
    uint32_t sampleNumber_ = 0;
    int tablesDone_ = 0;
    bool sampleOpen_ = false;
    bool unfinished_ = false;  // direct mode: the last sample of the open stream awaits its end
    bool legacy_ = false;
    void* bufferTarget_ = nullptr;
    Buffer main_;
    std::vector<Buffer> tables_;
    size_t nextTable_ = 0;
};

class ZdffDataSetLoader {
public:
    ZdffDataSetLoader() = default;
    ZdffDataSetLoader(const ZdffDataSetLoader&) = delete;
    ZdffDataSetLoader& operator=(const ZdffDataSetLoader&) = delete;

    void Init(ZdffFileReader* reader, ZdffDataSet* dataSet, IStatusHandler* status);
    int Detach();
    // Identity, definitions (null: skipped) and sample descriptions from the header
    // items; then the streams are built. The reader must have read its start section.
    bool LoadHeader(ZtsDefinitionList* definitions);
    // Every sample of the data section; false on a read failure or a cancel.
    bool LoadData();
    void ReportError(uint32_t code, const char* message);

private:
    bool ReadHeaderItems(InstrumentInfo& identity, ZtsDefinitionList* definitions);
    static void OnSection(void* context, const SectionEntry& entry);

    ZdffFileReader* reader_ = nullptr;
    ZdffDataSet* dataSet_ = nullptr;
    IStatusHandler* status_ = nullptr;
    ZdffSampleAssembler assembler_;
};

// True when every structure has a name and the first structure definition of that name
// (ignoring ASCII case) has its size; true for an empty list.
bool SensorStructuresMatchDefinitions(const SensorStructureList& structures, const ZtsDefinitionList& definitions);

// Opens the file, reads it into the data set (header and data) and closes the reader;
// with keepSource the data set's source file is opened first, so that sub-table rows
// stay in the file. False when the file cannot be opened or its header cannot be read.
bool LoadZdffDataSet(const std::string& path, ZdffDataSet& dataSet, ZtsDefinitionList* definitions,
                     IStatusHandler* status, bool keepSource);

}  // namespace tessaro
