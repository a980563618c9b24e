/*
 * Fills a data set from a file in two passes: header items become the instrument identity, the
 * definitions and the sample descriptions, then the data sections are fed in file order to the
 * assembler. LoadData hands OnSection to the reader, and OnSection turns record sections into
 * HandleRecord calls. The assembler is a state machine: sampleOpen_ says whether tables may
 * arrive, tableId_ whether a chunked table is under way, and a table record that does not fit an
 * open sample ends in Reset. The header has to be loaded first, because records find their place
 * through the streams built from it.
 */
#include "records/zdff_loader.h"

#include <cstring>

#include "base/error_codes.h"
#include "base/handlers.h"
#include "base/text.h"
#include "records/measurement_file.h"
#include "records/zdff_bytes.h"
#include "records/zts_binary.h"

namespace tessaro {

namespace {

// strnlen stops at the field's end, so a text that fills its whole field without a closing zero is
// still read within bounds.
std::string FixedText(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

// ---- ZdffSampleAssembler ------------------------------------------------------------------

void ZdffSampleAssembler::Attach(ZdffDataSet* dataSet, bool legacy, void* bufferTarget) {
    // Reset comes before dataSet_ changes: it may have to remove an unfinished sample, and that
    // sample sits in the data set attached until now.
    Reset();
    dataSet_ = dataSet;
    legacy_ = legacy;
    // An open source file wins over bufferTarget: source_ and bufferTarget_ are never both set, so
    // rows can be left in the file in direct mode alone.
    source_ = dataSet && dataSet->SourceFile().IsOpen() ? &dataSet->SourceFile() : nullptr;
    bufferTarget_ = source_ ? nullptr : bufferTarget;
    views_.clear();
    view_ = nullptr;
}

// Also sets view_, which the later append and count checks of the same table work on. The views
// are held by unique_ptr, so the returned reference stays good when views_ grows.
ZdffStream& ZdffSampleAssembler::ViewOf(uint16_t tableId) {
    for (auto& v : views_)
        if (v.first == tableId) return *(view_ = v.second.get());
    views_.emplace_back(tableId, std::make_unique<ZdffStream>());
    return *(view_ = views_.back().second.get());
}

void ZdffSampleAssembler::Reset() {
    // Must run while sampleHead_ still holds the stream id, since OpenStream looks the stream up
    // by its low byte.
    DropUnfinishedSample();
    sampleOpen_ = false;
    // Clears the stream id and leaves the table count in the high byte: 0x0305 becomes 0x0300. The
    // next sample start overwrites both.
    sampleHead_ = uint16_t(sampleHead_ & 0xFF00);
    sample_ = ZdffRecordRef();
    tablesDone_ = 0;
    tableId_ = 0;
    main_.bytes.clear();
    // The buffers are emptied but not removed, so the next sample can reuse their memory.
    // nextTable_, not tables_.size(), tells how many are in use.
    for (Buffer& b : tables_) {
        b.bytes.clear();
        b.tableId = 0;
    }
    nextTable_ = 0;
}

// Relies on the unfinished sample still being the last one of its stream. That holds because
// OnPlainRecord and OnSampleStart reset an open sample before they append another.
void ZdffSampleAssembler::DropUnfinishedSample() {
    if (!unfinished_) return;
    unfinished_ = false;
    // The main record went in at the sample start; without its matching sample end the
    // sample is not whole, so it leaves the data set again.
    ZdffStream* stream = OpenStream();
    // A missing stream counts as empty, which also keeps count - 1 from wrapping below zero.
    const uint32_t count = stream ? stream->GetSampleCount() : 0;
    if (count > 0) stream->RemoveSamples(count - 1, 1);
}

ZdffStream* ZdffSampleAssembler::OpenStream() const {
    return dataSet_ ? dataSet_->GetStreamById(uint16_t(sampleHead_ & 0xFF)) : nullptr;
}

// In direct mode the result for a table or start record is 1 even when its handler dropped it; in
// buffered mode these give 0, so that a 1 there can be read as a committed sample.
int ZdffSampleAssembler::HandleRecord(uint16_t type, const uint8_t* payload, uint32_t length, uint64_t position) {
    if (!dataSet_) return 0;
    const int taken = Buffered() ? 0 : 1;
    // Read as signed, types from 0x8000 up turn negative: 0xFFFF becomes -1, fails the plain range
    // and falls to the default case.
    const int16_t t = int16_t(type);
    if (t >= 0 && t <= 199) return OnPlainRecord(type, payload, length);
    switch (t) {
        case kZdffRecordTable: OnTable(payload, length, position); return taken;
        case kZdffRecordTableStart: OnTableStart(payload, length); return taken;
        case kZdffRecordTableEnd: OnTableEnd(payload, length); return taken;
        case kZdffRecordSampleStart: OnSampleStart(payload, length); return taken;
        case kZdffRecordSampleEnd: return OnSampleEnd(payload, length);
        default: return taken;
    }
}

// The parent is compared with the low byte of sampleHead_ alone; the high byte holds the table
// count and would spoil the match.
bool ZdffSampleAssembler::HeaderMatches(const TableHeader& header) const {
    return header.parentId == (sampleHead_ & 0xFF) && header.sampleNumber == sampleNumber_;
}

// Has three outcomes: a sub-table (pointer set, fixedSize 0), a fixed sub-record (null, fixedSize
// its record size), or an unknown id (null and 0). Callers must look at fixedSize before they take
// null as a failure.
ZdffSubTable* ZdffSampleAssembler::FindTable(uint16_t tableId, uint32_t& fixedSize) const {
    fixedSize = 0;
    ZdffStream* stream = OpenStream();
    if (!stream) return nullptr;
    if (ZdffSubTable* table = stream->FindSubTableById(tableId)) return table;
    for (uint32_t i = 0; i < stream->GetFixedSubRecordCount(); ++i)
        if (stream->GetFixedSubRecord(i)->tableId == tableId) fixedSize = stream->GetFixedSubRecord(i)->recordSize;
    return nullptr;
}

// Opens a sample from a two-byte head and the main record. On an early return sampleOpen_ stays
// false, so the table records that follow are ignored until another sample opens.
void ZdffSampleAssembler::OnSampleStart(const uint8_t* payload, uint32_t length) {
    // A start inside an open sample means the end of the earlier one never came, so that one is
    // given up first.
    if (sampleOpen_) Reset();
    if (length < 2) return;
    // The low byte is the stream id, the high byte the number of tables announced: 0x0305 opens
    // stream 5 with three tables to come.
    sampleHead_ = GetLe16(payload);
    ZdffStream* stream = OpenStream();
    if (!stream || !stream->MainDescription()) return;
    const uint32_t size = stream->MainDescription()->totalSize;
    // At least 4 bytes are needed because the sample number is read from the record's start. With
    // a totalSize of 20 the payload must be 22 bytes, the two-byte head included.
    if (size < 4 || size > stream->Store()->RecordBytes() || length != size + 2) return;  // the main record whole
    if (Buffered()) {
        main_.bytes.assign(payload + 2, payload + length);
        main_.tableId = uint16_t(sampleHead_ & 0xFF);
        const size_t announced = sampleHead_ >> 8;
        // The vector grows and never shrinks here; a sample with fewer tables than the one before
        // leaves spare empty buffers at the end.
        if (tables_.size() < announced) tables_.resize(announced);
        for (Buffer& b : tables_) {
            b.bytes.clear();
            b.tableId = 0;
        }
        nextTable_ = 0;
    } else {
        if (!stream->AppendSamples(payload + 2, 1, length - 2)) return;
        // Set right after the append, so that from here on a Reset takes the sample out again.
        unfinished_ = true;
        // sample_ is the handle through which the tables of this sample are opened; without it no
        // table could be stored, so the main record is withdrawn.
        if (!stream->GetLastSample(sample_)) {
            DropUnfinishedSample();
            return;
        }
    }
    // The sample number is the first four bytes of the main record, little-endian. HeaderMatches
    // compares the tables against it.
    sampleNumber_ = GetLe32(payload + 2);
    tablesDone_ = 0;
    tableId_ = 0;
    sampleOpen_ = true;
}

// Takes a table that arrives whole in one record: header first, rows behind it. It may not come
// between the start and end of a chunked table, which is what a nonzero tableId_ signals.
void ZdffSampleAssembler::OnTable(const uint8_t* payload, uint32_t length, uint64_t position) {
    if (!sampleOpen_) return;
    if (tableId_ != 0 || length < TableHeader::kSize) {
        Reset();
        return;
    }
    const TableHeader header = TableHeader::Load(payload);
    if (!HeaderMatches(header)) {
        Reset();
        return;
    }
    const uint8_t* rows = payload + TableHeader::kSize;
    const uint32_t rowBytes = length - TableHeader::kSize;
    uint32_t fixedSize = 0;
    ZdffSubTable* table = FindTable(header.tableId, fixedSize);
    // The rows must be exactly what the header announces, before anything is copied.
    if (table) {
        // The probe stands in for the real store to work out the byte count. Rows may be
        // bit-packed, so a row size in bytes is not enough: three rows of 12 bits are 36 bits,
        // which is no whole number of bytes.
        ZdffSampleStore probe;
        probe.Init(&table->description, table->bitsPerRow);
        if (table->bitsPerRow == 0 || probe.DataSize(header.rowCount) != rowBytes) {
            Reset();
            return;
        }
    } else if (fixedSize == 0 || fixedSize != rowBytes) {
        Reset();
        return;
    }
    if (Buffered()) {
        // More tables than announced are still collected here; the count check at the sample end
        // then refuses the sample.
        if (nextTable_ >= tables_.size()) tables_.resize(nextTable_ + 1);
        tables_[nextTable_].tableId = header.tableId;
        tables_[nextTable_].bytes.assign(rows, rows + rowBytes);
        ++nextTable_;
    } else if (table) {
        // ViewOf sets view_ as it builds the argument, so view_ is this table's view in the lines
        // below.
        if (!sample_.OpenSubTable(header.tableId, ViewOf(header.tableId))) {
            Reset();
            return;
        }
        if (rowBytes != 0 && position != 0 && source_) {
            // Leaves the rows in the source file and records where they begin, just past the table
            // header. A position of 0 means the place is not known, and the rows are copied
            // instead.
            view_->SetFileSource(source_, position + TableHeader::kSize, header.rowCount);
        } else if (rowBytes != 0 && !view_->AppendSamples(rows, header.rowCount, rowBytes)) {
            Reset();
            return;
        }
        // Covers both ways of filling the view, and also a table of no rows, for which nothing was
        // appended and the view has to be empty.
        if (view_->GetSampleCount() != header.rowCount) {
            Reset();
            return;
        }
    } else {
        uint32_t size = 0;
        // A fixed sub-record has its room inside the sample already, so it is overwritten in
        // place; the size must agree or the copy would run past it.
        uint8_t* at = sample_.SubRecordBytes(header.tableId, size);
        if (!at || size != rowBytes) {
            Reset();
            return;
        }
        std::memcpy(at, rows, rowBytes);
    }
    // Reached by a table stored or buffered in full; OnSampleEnd compares this count with the
    // announced one.
    ++tablesDone_;
}

// Opens a table whose rows follow as plain records with the table's id as type, until OnTableEnd
// closes it.
void ZdffSampleAssembler::OnTableStart(const uint8_t* payload, uint32_t length) {
    if (!sampleOpen_) return;
    if (tableId_ != 0 || length < TableHeader::kSize) {
        Reset();
        return;
    }
    const TableHeader header = TableHeader::Load(payload);
    if (!HeaderMatches(header)) {
        Reset();
        return;
    }
    uint32_t fixedSize = 0;
    ZdffSubTable* table = FindTable(header.tableId, fixedSize);
    if (!table || table->bitsPerRow % 8 != 0 || table->bitsPerRow == 0) {
        // only sub-tables of whole-byte rows arrive in chunks
        Reset();
        return;
    }
    if (Buffered()) {
        if (nextTable_ >= tables_.size()) tables_.resize(nextTable_ + 1);
        tables_[nextTable_].tableId = header.tableId;
        // nextTable_ is not advanced yet: the chunks go to this same slot, and OnTableEnd moves on
        // once the table proves whole.
        tables_[nextTable_].bytes.clear();
    } else if (!sample_.OpenSubTable(header.tableId, ViewOf(header.tableId))) {
        Reset();
        return;
    }
    // From here a nonzero tableId_ routes plain records of that type to the table. The other
    // header fields are kept for the comparison with the end record.
    tableId_ = header.tableId;
    parentId_ = header.parentId;
    tableSample_ = header.sampleNumber;
    tableRows_ = header.rowCount;
}

// A plain record plays one of two parts: rows of the chunked table that is open, if its type
// equals tableId_, or else records of the stream with that id.
int ZdffSampleAssembler::OnPlainRecord(uint16_t type, const uint8_t* payload, uint32_t length) {
    if (sampleOpen_ && tableId_ != 0 && tableId_ == type) {
        if (Buffered()) {
            ZdffStream* stream = OpenStream();
            ZdffSubTable* table = stream ? stream->FindSubTableById(tableId_) : nullptr;
            const uint32_t row = table ? table->bitsPerRow / 8 : 0;
            Buffer& b = tables_[nextTable_];
            // whole rows only, and no more than the table announced
            const uint32_t whole = row ? (length / row) * row : 0;
            // With 8-byte rows a chunk of 20 bytes counts as 16. If 5 rows were announced and 32
            // bytes are stored, 32 + 16 = 48 exceeds 40 and the sample is dropped.
            if (whole == 0 || b.bytes.size() + whole > size_t(tableRows_) * row) {
                Reset();
                return 0;
            }
            b.bytes.insert(b.bytes.end(), payload, payload + whole);
        } else if (view_->GetSampleCount() + uint64_t(length) / std::max<uint32_t>(view_->Store()->RecordBytes(), 1) >
                       tableRows_ ||
                   !view_->AppendSamples(payload, 0, length)) {
            // Direct mode applies the same limit in rows: 3 rows in the view plus a 24-byte chunk
            // of 8-byte records make 6, too many for 5 announced. The max with 1 avoids a division
            // by zero.
            Reset();
        }
        return 0;
    }
    // A plain record that is not part of the open table ends the open sample, which has to be
    // removed before the append puts a newer record behind it.
    if (sampleOpen_) Reset();
    if (!dataSet_) return 0;
    ZdffStream* stream = dataSet_->GetStreamById(type);
    if (!stream) return 0;
    if (!stream->AppendSamples(payload, 0, length)) return 0;  // whole records only
    // In legacy files a plain record opens a sample by itself, and tables may follow it.
    // unfinished_ stays false, so a later Reset closes the sample without removing it.
    if (legacy_) {
        sampleHead_ = type;
        sampleOpen_ = stream->GetLastSample(sample_);
        if (sampleOpen_ && length >= 4) sampleNumber_ = GetLe32(payload);
    }
    return 1;
}

void ZdffSampleAssembler::OnTableEnd(const uint8_t* payload, uint32_t length) {
    if (!sampleOpen_) return;
    if (tableId_ == 0 || length < TableHeader::kSize) {
        Reset();
        return;
    }
    const TableHeader header = TableHeader::Load(payload);
    // The end record repeats the start header; a difference in one field means that chunks or an
    // end record went missing in between.
    if (header.sampleNumber != tableSample_ || header.parentId != parentId_ || header.tableId != tableId_ ||
        header.rowCount != tableRows_) {
        Reset();
        return;
    }
    if (Buffered()) {
        ZdffStream* stream = OpenStream();
        ZdffSubTable* table = stream ? stream->FindSubTableById(tableId_) : nullptr;
        // Buffered chunks were only held below the limit until now; here the total has to be
        // exact, so 5 rows of 8 bytes need 40 bytes.
        if (!table || tables_[nextTable_].bytes.size() != size_t(tableRows_) * (table->bitsPerRow / 8)) {
            Reset();
            return;
        }
        ++nextTable_;
    } else if (view_->GetSampleCount() != header.rowCount) {
        Reset();
        return;
    }
    ++tablesDone_;
    tableId_ = 0;
}

int ZdffSampleAssembler::OnSampleEnd(const uint8_t* payload, uint32_t length) {
    if (!sampleOpen_) return 0;
    if (tableId_ != 0 || length < 2) {
        Reset();
        return 0;
    }
    int result = 0;
    // The end must repeat the head, and the tables finished must equal the announced count. After
    // a start of 0x0305 that means bytes 5 and 3 and tablesDone_ at 3.
    if (payload[0] == (sampleHead_ & 0xFF) && payload[1] == (sampleHead_ >> 8) && payload[1] == tablesDone_) {
        result = Buffered() ? CommitBuffered() : 0;
        // Has to precede the Reset below, which would otherwise remove the finished sample. On a
        // mismatch the flag stays set and Reset does remove it.
        unfinished_ = false;  // the sample is whole
    }
    Reset();
    return result;
}

// Replays the collected sample into the data set, main record first, because the tables are opened
// through the sample it creates. The result is 0 while nothing has been added and 1 once the main
// record is in.
int ZdffSampleAssembler::CommitBuffered() {
    ZdffStream* stream = dataSet_ ? dataSet_->GetStreamById(main_.tableId) : nullptr;
    if (!stream || !stream->AppendSamples(main_.bytes.data(), 1, uint32_t(main_.bytes.size()))) return 0;
    ZdffRecordRef sample;
    if (!stream->GetLastSample(sample)) return 0;
    for (size_t i = 0; i < nextTable_; ++i) {
        const Buffer& b = tables_[i];
        if (ZdffSubTable* table = stream->FindSubTableById(b.tableId)) {
            const uint32_t row = table->bitsPerRow / 8;
            // A table without rows has nothing to append, so its view is not opened.
            if (b.bytes.empty()) continue;
            if (!sample.OpenSubTable(b.tableId, ViewOf(b.tableId))) return 1;
            if (table->bitsPerRow % 8 == 0) {
                if (row == 0 || b.bytes.size() % row != 0) return 1;
                if (!view_->AppendSamples(b.bytes.data(), uint32_t(b.bytes.size() / row), uint32_t(b.bytes.size())))
                    return 1;
            } else {
                // the rows of a bit-packed table: the count follows from the byte size
                ZdffSampleStore probe;
                probe.Init(&table->description, table->bitsPerRow);
                // Bits per row cannot be 0 here, since 0 is a multiple of 8. With 12-bit rows, 5
                // bytes give 40 / 12 = 3 rows; the 64-bit product avoids overflow, and the loop
                // steps down if DataSize asks for more bytes than there are.
                uint32_t rows = uint32_t(uint64_t(b.bytes.size()) * 8 / table->bitsPerRow);
                while (rows && probe.DataSize(rows) > b.bytes.size()) --rows;
                if (probe.DataSize(rows) != b.bytes.size() ||
                    !view_->AppendSamples(b.bytes.data(), rows, uint32_t(b.bytes.size())))
                    return 1;
            }
        } else {
            uint32_t size = 0;
            uint8_t* at = sample.SubRecordBytes(b.tableId, size);
            if (!at || size != b.bytes.size()) return 1;
            std::memcpy(at, b.bytes.data(), size);
        }
    }
    return 1;
}

// ---- ZdffDataSetLoader ----------------------------------------------------------------------

void ZdffDataSetLoader::Init(ZdffFileReader* reader, ZdffDataSet* dataSet, IStatusHandler* status) {
    reader_ = reader;
    dataSet_ = dataSet;
    status_ = status;
}

int ZdffDataSetLoader::Detach() {
    reader_ = nullptr;
    dataSet_ = nullptr;
    status_ = nullptr;
    return 0;
}

// Without a status handler, or when it offers no error handler, the error is passed over in
// silence. Reporting does not stop the load by itself; the caller decides that.
void ZdffDataSetLoader::ReportError(uint32_t code, const char* message) {
    if (!status_) return;
    if (IErrorHandler* errors = status_->GetErrorHandler()) errors->ReportError(code, message);
}

bool ZdffDataSetLoader::LoadHeader(ZtsDefinitionList* definitions) {
    if (!reader_ || !dataSet_) return false;
    if (!reader_->ReadHeaderSections(true)) return false;
    if (!ReadHeaderItems(dataSet_->Identity(), definitions)) return false;
    // The streams are built last, when the identity holds the complete sample descriptions.
    dataSet_->BuildStreams();
    return true;
}

// Sorts the header items by name: the definitions block, sample descriptions, and any other name
// as a sensor structure. A damaged description or definitions item is reported and loading goes
// on.
bool ZdffDataSetLoader::ReadHeaderItems(InstrumentInfo& identity, ZtsDefinitionList* definitions) {
    const ZdffStartSection& start = reader_->Start();
    ZcpSystemInfo& info = identity.systemInfo;
    info.Clear();
    info.texts[0] = FixedText(start.text1, sizeof start.text1);
    info.texts[1] = FixedText(start.text2, sizeof start.text2);
    // The second text serves two slots, 1 and 3; slot 2 is left as Clear made it.
    info.texts[3] = info.texts[1];
    info.texts[4] = FixedText(start.text3, sizeof start.text3);
    info.definitionVersion = start.definitionVersion;
    info.informationTime = int64_t(start.timeUs);
    identity.status = SamplingStatus();
    // The old definitions and lists go before the items are read, since the loop below appends to
    // them.
    if (definitions) definitions->DeleteAll();
    identity.ClearLists();

    for (const SectionEntry& indexed : reader_->Index()) {
        if (indexed.marker == kZdffDataSectionStart) break;
        if (indexed.marker != kZdffHeaderItem) continue;
        // A copy takes the payload, so the reader's index does not gather the bytes of the items
        // and the memory is released on each turn.
        SectionEntry entry = indexed;
        if (!reader_->LoadPayload(entry)) continue;
        const std::string name = entry.HeaderItemName();
        const uint32_t length = uint32_t(entry.payload.size());
        const uint8_t* data = entry.payload.data();
        if (name == kZtsDefinitionsItemName) {
            if (!definitions) continue;
            // The block's first four bytes state its own length and must equal the item's.
            // Definitions read before a failure stay in the list.
            if (length < 4 || GetLe32(data) != length || !ReadZtsDefinitions(data, length, *definitions))
                ReportError(kZdffErrZtsResource, ErrorText(ErrorId::ZdffInvalidZtsResource));
        } else if (name == kSampleInfoItemName) {
            SampleRecordInfo description;
            if (!description.Parse(data, length, true)) {
                ReportError(kZdffErrSampleInfo, ErrorText(ErrorId::ZdffInvalidSampleInfo));
                continue;
            }
            // A parent id of 0 marks a main record, which starts a new stream; other descriptions
            // are attached to the stream whose main table id they name.
            if (description.parentId == 0) {
                SampleStream stream;
                stream.index = uint16_t(identity.streams.size());
                stream.info.main = std::move(description);
                identity.streams.push_back(std::move(stream));
                continue;
            }
            SampleStream* parent = nullptr;
            for (SampleStream& s : identity.streams)
                if (s.info.main.tableId == description.parentId) {
                    parent = &s;
                    break;
                }
            // The search covers the streams found so far, so a main description must come before
            // those of its tables in the index.
            if (!parent) {
                ReportError(kZdffErrSampleInfo, ErrorText(ErrorId::ZdffInvalidSampleInfo));
                continue;
            }
            if (description.flags & 0x80) {
                parent->info.fixedRecords.push_back(std::move(description));
            } else {
                parent->info.tables.push_back(std::move(description));
            }
        } else {
            SensorStructure structure;
            structure.name = name;
            try {
                structure.data = entry.payload;
            } catch (const std::exception&) {
                return false;
            }
            identity.structures.push_back(std::move(structure));
        }
    }
    // Waits until the loop is done, because tables and fixed records may be added to a stream up
    // to the last item.
    for (SampleStream& s : identity.streams) s.info.UpdateSize();
    return true;
}

void ZdffDataSetLoader::OnSection(void* context, const SectionEntry& entry) {
    auto* self = static_cast<ZdffDataSetLoader*>(context);
    ZdffSampleAssembler& a = self->assembler_;
    const uint8_t* payload = entry.payload.data();
    // Takes the smaller of the loaded and the declared length, so neither a short read nor an
    // oversized buffer can put stray bytes into a record.
    const uint32_t length = uint32_t(std::min<size_t>(entry.payload.size(), entry.payloadLength));
    switch (entry.marker) {
        case kZdffTypedRecord:
            // Passes the file position of the payload, which lets OnTable leave rows in the source
            // file. The short form below passes 0, so its rows are copied.
            a.HandleRecord(entry.RecordType(), payload, length, entry.position + entry.headerSize);
            break;
        case kZdffShortRecord: a.HandleRecord(entry.RecordType(), payload, length, 0); break;
        case kZdffTextBlock:
            // The last field read is two bytes at offset 10, hence 12 bytes. A length field of 0
            // yields a null text with length 0.
            if (entry.header.size() >= 12) {
                const uint8_t* h = entry.header.data();
                self->dataSet_->AddTextNote(GetLe32(h + 2), GetLe32(h + 6),
                                            GetLe16(h + 10) > 0 ? reinterpret_cast<const char*>(payload) : nullptr,
                                            GetLe16(h + 10) > 0 ? length : 0);
            }
            break;
        case kZdffTableStart:
        case kZdffTableEnd:
            // Here the table header is part of the section header, behind its first two bytes, and
            // is passed on as if it were a payload.
            if (entry.header.size() >= 2 + TableHeader::kSize)
                a.HandleRecord(entry.marker == kZdffTableStart ? kZdffRecordTableStart : kZdffRecordTableEnd,
                               entry.header.data() + 2, TableHeader::kSize, 0);
            break;
        default: break;
    }
}

bool ZdffDataSetLoader::LoadData() {
    if (!reader_ || !dataSet_) return false;
    dataSet_->SetState(ZdffDataSet::kStreamsBuilt);
    const uint16_t version = reader_->Start().version;
    // Versions 1 and 2 are read in legacy mode. The null target selects direct mode.
    assembler_.Attach(dataSet_, version == 1 || version == 2, nullptr);
    const bool ok = reader_->ForEachDataSection(&ZdffDataSetLoader::OnSection, this);
    // Detaching drops a sample still waiting for its end, so it must come before the state is set
    // to complete and before Compact.
    assembler_.Attach(nullptr, true, nullptr);
    if (ok) dataSet_->SetState(ZdffDataSet::kComplete);
    dataSet_->Compact();
    return ok;
}

bool SensorStructuresMatchDefinitions(const SensorStructureList& structures, const ZtsDefinitionList& definitions) {
    for (const SensorStructure& s : structures) {
        if (s.name.empty()) return false;
        const ZtsStructureDef* def = definitions.FindByName(s.name.c_str());
        if (!def || def->size != s.Size()) return false;
    }
    return true;
}

bool LoadZdffDataSet(const std::string& path, ZdffDataSet& dataSet, ZtsDefinitionList* definitions,
                     IStatusHandler* status, bool keepSource) {
    dataSet.Clear();
    // Opened ahead of the load because Attach looks for an open source file to decide whether rows
    // can stay there. The reader below works on a file handle of its own.
    if (keepSource && !dataSet.OpenSourceFile(path, kZdffDefaultReadBufferSize)) return false;
    std::unique_ptr<File> file = OpenFileStream(path.c_str(), 0, 1);
    if (!file) return false;
    ZdffFileReader reader;
    reader.SetStatusHandler(status, kZdffDefaultReadBufferSize);
    ZdffDataSetLoader loader;
    bool ok = reader.ReadStartSection(file.get(), false);
    if (ok) {
        loader.Init(&reader, &dataSet, status);
        // Data is read only after the header succeeded. If LoadData fails, the samples loaded up
        // to then are left in the data set.
        ok = loader.LoadHeader(definitions) && loader.LoadData();
        loader.Detach();
    }
    // The reader is closed while file still exists; file is declared before it and is therefore
    // destroyed after it.
    reader.Close(true);
    return ok;
}

}  // namespace tessaro
