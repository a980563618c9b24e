/*
 * Writes ZDFF files into memory with ZdffFileWriter, reads them back with ZdffFileReader and
 * compares the section index, the reported errors and single bytes. Bytes come from
 * SampleFile::Make, WriteFile or hand-built sections, may then be cut or damaged, and are opened
 * over a TestStream, often with a RecordingStatus that keeps what the reader reports. The writer
 * buffers its output, so a test has to flush or close it before looking at the stream. Bytes the
 * reader can't recognise are expected as index entries with marker 0, not as a failed open.
 */
#include "records/zdff_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/handlers.h"
#include "zcp/zcp_checksum.h"
#include "base/memory_stream.h"

namespace tessaro {

namespace {

// A memory file that counts its writes, can be told to fail them and notes its closing.
class TestStream : public MemoryFileStream {
public:
    TestStream() = default;
    explicit TestStream(const std::vector<uint8_t>& bytes) : MemoryFileStream(std::string(bytes.begin(), bytes.end())) {}

    // A refused write is neither stored nor counted, so Writes() gives the number of writes passed
    // on to the memory file.
    bool Write(const void* data, uint32_t n) override {
        if (failWrites_) return false;
        ++writes_;
        return MemoryFileStream::Write(data, n);
    }
    // Sets the flag and leaves the bytes alone, which lets tests call Data() after the writer has
    // closed the stream.
    void Close() override { closed_ = true; }

    std::vector<uint8_t> Data() const { return std::vector<uint8_t>(Bytes().begin(), Bytes().end()); }
    bool Closed() const { return closed_; }
    int Writes() const { return writes_; }
    void FailWrites(bool fail) { failWrites_ = fail; }

private:
    bool closed_ = false;
    bool failWrites_ = false;
    int writes_ = 0;
};

// Owns its text as a string, so it can be compared after the reporting call has returned.
struct Reported {
    uint32_t code;
    std::string text;
};

// Serves as status handler and error handler in one: GetErrorHandler returns the object itself, so
// a single SetStatusHandler call is enough to collect errors, detail texts and abort queries in
// one place.
class RecordingStatus : public IStatusHandler, public IErrorHandler {
public:
    // With a negative abortAfter the && stops early, so progressCalls stays 0 and nothing aborts.
    // Otherwise abortAfter queries pass and the next one aborts: with 0, the first call counts to
    // 1, and 1 > 0 answers true.
    bool IsAborted(uint32_t) override { return abortAfter >= 0 && ++progressCalls > abortAfter; }
    void SetStatusText(const char*) override {}
    void SetProgress(uint32_t, uint32_t) override {}
    void ReportNumber(int32_t) override {}
    void SetDetailText(const char* text) override { details.push_back(text); }
    IErrorHandler* GetErrorHandler() override { return this; }
    void ShowMessageById(uint32_t, const char*, const char*, const char*, const char*, const char*) override {}
    void ReportError(uint32_t code, const char* text) override { errors.push_back({code, text}); }

    int Count(uint32_t code) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto& e : errors) n += e.code == code;
        return n;
    }

    std::vector<Reported> errors;
    std::vector<std::string> details;
    int abortAfter = -1;
    int progressCalls = 0;
};

// Taking int lets a list mix character literals and values such as 0xAB without narrowing errors;
// each is then cut to its low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int b : list) v.push_back(uint8_t(b));
    return v;
}

// A small version-3 file: start section, two header items, data start, one sample of
// a start record, two tables and an end record, one processed sample, data end.
// The offsets of every section are recorded so that tests can cut or damage them.
struct SampleFile {
    std::vector<uint8_t> bytes;
    std::vector<uint64_t> boundaries;  // start of every section and the file end

    // Checks with EXPECT, since gtest's ASSERT macros need a function returning void.
    // boundaries[0] is the end of the start section, so boundaries[i] is the offset of index entry
    // i: 0 and 1 the header items, 2 the data start, 3 the sample start, 4 and 5 the tables, 6 the
    // sample end, 7 the processed sample, 8 the data end, and 9 the file's size.
    static SampleFile Make(uint32_t bufferSize = 4096, uint32_t threshold = 1024) {
        SampleFile f;
        TestStream out;
        ZdffFileWriter w;
        EXPECT_TRUE(w.Attach(&out, bufferSize, threshold, 3));
        // The flush has to come first: while a section is still buffered, the stream's size is not
        // yet the offset of the next one.
        auto mark = [&] {
            EXPECT_TRUE(w.FlushBuffer());
            f.boundaries.push_back(out.Data().size());
        };
        EXPECT_TRUE(w.WriteStartSection("TQ-K4", "Riverboat 12", 7, "rev-c", 0x0102030405060708ull));
        mark();
        const std::string defs = "definitions block";
        EXPECT_TRUE(w.WriteHeaderItem("ZTS_DEFS_RESOURCE", defs.data(), uint16_t(defs.size())));
        mark();
        EXPECT_TRUE(w.WriteHeaderItem("SampleInfo", "\xE1\x02", 2));
        mark();
        EXPECT_TRUE(w.BeginDataSection());
        mark();
        const uint8_t mainRecord[6] = {1, 2, 3, 4, 5, 6};
        EXPECT_TRUE(w.WriteSampleStart(130, mainRecord, sizeof mainRecord, 27));
        mark();
        // Two rows of four bytes match the eight bytes in rows. Behind the ten-byte table header
        // they make the payload of 18 that the round trip expects.
        TableHeader t{131, 130, 42, 2};
        const uint8_t rows[8] = {10, 11, 12, 13, 14, 15, 16, 17};
        EXPECT_TRUE(w.WriteTable(t, rows, 4));
        mark();
        // With a row count of 0 there are no row bytes to take, so the null pointer goes with a
        // row size of 24 and the payload is the ten-byte header alone.
        t = {146, 130, 42, 0};
        EXPECT_TRUE(w.WriteTable(t, nullptr, 24));
        mark();
        EXPECT_TRUE(w.WriteSampleEnd(130, 27));
        mark();
        // Larger than the default buffer of 4096 bytes. The pattern i * 7, cut to a byte, lets a
        // test check a position by calculation: byte 100 is 700 mod 256 = 188.
        std::vector<uint8_t> processed(10360);
        for (size_t i = 0; i < processed.size(); ++i) processed[i] = uint8_t(i * 7);
        EXPECT_TRUE(w.WriteTypedRecord(kZdffRecordProcessedSample, processed.data(), uint32_t(processed.size())));
        mark();
        EXPECT_TRUE(w.EndDataSection());
        // The closing has to precede the last boundary, as the data end marker may still be in the
        // writer's buffer.
        w.Close();
        f.boundaries.push_back(out.Data().size());
        f.bytes = out.Data();
        return f;
    }
};

std::vector<uint16_t> Markers(const ZdffFileReader& r) {
    std::vector<uint16_t> m;
    for (const auto& e : r.Index()) m.push_back(e.marker);
    return m;
}

// Inserts bytes before the given offset.
std::vector<uint8_t> InsertAt(std::vector<uint8_t> bytes, size_t at, const std::vector<uint8_t>& extra) {
    // The vector is a copy, so the caller's file stays as it was and can serve for comparing
    // offsets.
    bytes.insert(bytes.begin() + long(at), extra.begin(), extra.end());
    return bytes;
}

// A file of the start section, what body writes and nothing else.
template <class Body>
std::vector<uint8_t> WriteFile(uint16_t version, Body body) {
    // The start section always holds the texts a, b and c and the number 1, which
    // StartSectionBytes looks up at fixed offsets. Closing the writer brings the buffered rest
    // into the stream before its bytes are copied out.
    TestStream out;
    ZdffFileWriter w;
    w.Attach(&out, 1024, 256, version);
    w.WriteStartSection("a", "b", 1, "c", 0);
    body(w);
    w.Close();
    return out.Data();
}

// Bytes opened strictly with a status handler that records what is reported.
struct OpenedFile {
    explicit OpenedFile(const std::vector<uint8_t>& bytes, bool keepPayloads = true) : in(bytes) {
        // Set before Open, so that errors in the start section are recorded too.
        reader.SetStatusHandler(&status, 16384);
        ok = reader.Open(&in, keepPayloads, true);
    }
    // The reader is given pointers to in and status. Declared ahead of it, they are constructed
    // earlier and destroyed later than the reader.
    TestStream in;
    RecordingStatus status;
    ZdffFileReader reader;
    bool ok = false;
};

}  // namespace

// Fixes the layout byte by byte: signature at 0, version at 4, the texts at 6, 22 and 48, the
// number at 46. The checksum covers the first 74 bytes and follows them with its low byte first,
// 76 bytes in all.
TEST(ZdffFile, StartSectionBytes) {
    const std::vector<uint8_t> s = WriteFile(3, [](ZdffFileWriter&) {});
    ASSERT_EQ(s.size(), 76u);
    EXPECT_EQ(std::string(s.begin(), s.begin() + 4), "ZDFF");
    EXPECT_EQ(s[4], 3);
    EXPECT_EQ(s[5], 0);
    EXPECT_EQ(s[6], 'a');
    EXPECT_EQ(s[22], 'b');
    EXPECT_EQ(s[46], 1);
    EXPECT_EQ(s[48], 'c');
    const uint16_t sum = ZcpChecksum(s.data(), 74);
    EXPECT_EQ(s[74], sum & 0xFF);
    EXPECT_EQ(s[75], sum >> 8);
}

TEST(ZdffFile, SectionLayoutsAsWritten) {
    TestStream out;
    ZdffFileWriter w;
    ASSERT_TRUE(w.Attach(&out, 1024, 256, 3));
    // A 25-character name keeps its NUL inside the 26-byte field.
    ASSERT_TRUE(w.WriteHeaderItem("ABCDEFGHIJKLMNOPQRSTUVWXY", "\x05", 1));
    ASSERT_TRUE(w.WriteSampleEnd(130, 27));
    ASSERT_TRUE(w.FlushBuffer());
    const auto& b = out.Data();
    // The header item takes 30 bytes of marker, name and length, 1 of payload and 2 of checksum.
    // The sample end takes 8 of marker, type and length, 2 of prefix and 2 of checksum.
    ASSERT_EQ(b.size(), 30u + 1 + 2 + 8 + 2 + 2);
    EXPECT_EQ(b[0], 0xA0);
    EXPECT_EQ(b[1], 0xAC);
    // The name starts behind the two marker bytes, so its 25th letter is at 2 + 24 = 26 and the
    // NUL at 27, the last byte of the field.
    EXPECT_EQ(b[26], 'Y');
    EXPECT_EQ(b[27], 0);
    EXPECT_EQ(b[28], 1);
    EXPECT_EQ(b[29], 0);
    EXPECT_EQ(b[30], 5);
    // The sum runs over header and payload together, 30 + 1 bytes, and is stored behind them.
    const uint16_t itemSum = ZcpChecksum(b.data(), 31);
    EXPECT_EQ(b[31] | (b[32] << 8), itemSum);
    // Sample end: TypedRecord 204 with the two-byte prefix {table id, kind}.
    const std::vector<uint8_t> end(b.begin() + 33, b.end());
    const std::vector<uint8_t> expectHead = Bytes({0xAB, 0xAC, 204, 0, 2, 0, 0, 0, 130, 27});
    EXPECT_EQ(std::vector<uint8_t>(end.begin(), end.begin() + 10), expectHead);
    const uint16_t recSum = ZcpChecksum(expectHead.data(), 10);
    EXPECT_EQ(end[10] | (end[11] << 8), recSum);
}

// Runs the same file through a roomy and a tiny write buffer; the index must come out the same, so
// how the writer splits its output can't show in the file.
TEST(ZdffFile, RoundTripReproducesEveryRecord) {
    for (uint32_t bufferSize : {64u * 1024u, 256u}) {  // 256: the processed sample bypasses the buffer
        SampleFile f = SampleFile::Make(bufferSize, bufferSize / 2);
        TestStream in(f.bytes);
        RecordingStatus status;
        ZdffFileReader r;
        r.SetStatusHandler(&status, 16384);
        ASSERT_TRUE(r.Open(&in, true, true));
        EXPECT_TRUE(status.errors.empty());
        EXPECT_EQ(Markers(r), (std::vector<uint16_t>{kZdffHeaderItem, kZdffHeaderItem, kZdffDataSectionStart,
                                                     kZdffTypedRecord, kZdffTypedRecord, kZdffTypedRecord,
                                                     kZdffTypedRecord, kZdffTypedRecord, kZdffDataSectionEnd}));
        const auto& ix = r.Index();
        EXPECT_EQ(ix[0].HeaderItemName(), "ZTS_DEFS_RESOURCE");
        EXPECT_EQ(std::string(ix[0].payload.begin(), ix[0].payload.end()), "definitions block");
        // The data begins behind the data start section, which is nothing but its two marker
        // bytes.
        EXPECT_EQ(r.DataPosition(), ix[2].position + 2);
        EXPECT_EQ(ix[3].RecordType(), kZdffRecordSampleStart);
        EXPECT_EQ(ix[3].payload, Bytes({130, 27, 1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(ix[4].RecordType(), kZdffRecordTable);
        ASSERT_EQ(ix[4].payloadLength, 18u);
        const TableHeader t = TableHeader::Load(ix[4].payload.data());
        EXPECT_EQ(t.tableId, 131);
        EXPECT_EQ(t.parentId, 130);
        EXPECT_EQ(t.sampleNumber, 42u);
        EXPECT_EQ(t.rowCount, 2);
        EXPECT_EQ(ix[4].payload[17], 17);
        EXPECT_EQ(ix[5].payloadLength, 10u);
        EXPECT_EQ(ix[6].payload, Bytes({130, 27}));
        ASSERT_EQ(ix[7].payloadLength, 10360u);
        EXPECT_EQ(ix[7].RecordType(), kZdffRecordProcessedSample);
        EXPECT_EQ(ix[7].payload[10359], uint8_t(10359 * 7));
        // The last boundary is the file's end and has no index entry, hence the i + 1.
        for (size_t i = 0; i + 1 < f.boundaries.size(); ++i) {
            // Every section starts where the writer put it (the start section is not indexed).
            EXPECT_EQ(ix[i].position, f.boundaries[i]);
        }
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.StartSection()) + 22), "Riverboat 12");
        EXPECT_STREQ(r.Start().text1, "TQ-K4");
        EXPECT_EQ(r.Start().definitionVersion, 7);
        EXPECT_EQ(r.Start().timeUs, 0x0102030405060708ull);
        // Passing true closes the attached stream as well. The index is emptied by it, so ix must
        // not be used from here on.
        r.Close(true);
        EXPECT_TRUE(in.Closed());
        EXPECT_TRUE(r.Index().empty());
    }
}

TEST(ZdffFile, IndexWithoutPayloadsLoadsThemOnRequest) {
    SampleFile f = SampleFile::Make();
    TestStream in(f.bytes);
    ZdffFileReader r;
    ASSERT_TRUE(r.Open(&in, false, true));
    // A copy, because LoadPayload fills in the entry it is given. The stream is still attached at
    // this point, so the payload can be fetched from it.
    std::vector<SectionEntry> ix = r.Index();
    ASSERT_EQ(ix.size(), 9u);
    EXPECT_FALSE(ix[7].hasPayload);
    ASSERT_TRUE(r.LoadPayload(ix[7]));
    EXPECT_EQ(ix[7].payload[100], uint8_t(700));
}

// The inserted bytes imitate sections without being one. They open with a typed record's marker,
// but the length 2, 3, 4, 5 reads as 0x05040302, about 80 MiB and over the limit of 64 MiB. Near
// the end 0xA2 starts like the data start marker, yet 0x11 follows instead of 0xAC.
TEST(ZdffFile, TenGarbageBytesCostOneResynchronisation) {
    SampleFile f = SampleFile::Make();
    // Between the two tables of the data section.
    const uint64_t at = f.boundaries[5];
    OpenedFile o(InsertAt(f.bytes, at, Bytes({0xAB, 0xAC, 0, 1, 2, 3, 4, 5, 0xA2, 0x11})));
    ASSERT_TRUE(o.ok);
    const auto& ix = o.reader.Index();
    const RecordingStatus& status = o.status;
    ASSERT_EQ(ix.size(), 10u);
    EXPECT_EQ(ix[4].RecordType(), kZdffRecordTable);
    // The ten bytes form a single entry with marker 0, which keeps them as its payload. The table
    // behind it is found at its shifted place and the error is reported once.
    EXPECT_EQ(ix[5].marker, 0);
    EXPECT_EQ(ix[5].position, at);
    EXPECT_EQ(ix[5].payloadLength, 10u);
    EXPECT_EQ(ix[5].payload[8], 0xA2);
    EXPECT_EQ(ix[6].RecordType(), kZdffRecordTable);
    EXPECT_EQ(ix[6].position, at + 10);
    EXPECT_EQ(status.Count(kZdffErrUnknownSections), 1);
    EXPECT_EQ(status.errors.size(), 1u);
    EXPECT_EQ(status.errors[0].text, "Unknown sections detected.");
}

TEST(ZdffFile, FileCutInsideARecordReadsUpToTheCut) {
    SampleFile f = SampleFile::Make();
    const uint64_t recordStart = f.boundaries[7];  // the processed sample
    // Keeps 5000 bytes of the processed sample, header included. No whole record is left there, so
    // all 5000 become one unrecognised entry behind the seven intact sections, and opening still
    // succeeds.
    std::vector<uint8_t> cut(f.bytes.begin(), f.bytes.begin() + long(recordStart + 5000));
    TestStream in(cut);
    ZdffFileReader r;
    ASSERT_TRUE(r.Open(&in, true, true));
    const auto& ix = r.Index();
    ASSERT_EQ(ix.size(), 8u);
    EXPECT_EQ(ix[6].RecordType(), kZdffRecordSampleEnd);
    EXPECT_EQ(ix[7].marker, 0);
    EXPECT_EQ(ix[7].position, recordStart);
    EXPECT_EQ(ix[7].payloadLength, 5000u);
}

// The checksum is looked at before the signature and the version. The rows for those two therefore
// repair it after the change; otherwise they would stop at the checksum error.
TEST(ZdffFile, StrictStartSectionFailures) {
    struct Case {
        const char* legend;
        size_t offset;
        uint8_t value;
        bool fixChecksum;
        uint32_t code;
        const char* text;
    } cases[] = {
        {"damaged checksum", 74, 0x00, false, 610, "ZDFF start section check sum does not match."},
        {"wrong signature", 0, 'X', true, 610, "(ZDFF start section) Invalid ZDFF signature."},
        {"version 4", 4, 4, true, 611, "(ZDFF start section) Unknown (unssuported) ZDFF version."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        std::vector<uint8_t> bytes = SampleFile::Make().bytes;
        bytes[c.offset] = c.value;
        // Changing the high byte makes the sum wrong even if its low byte had been 0 already.
        if (c.offset == 74) bytes[75] ^= 0x55;
        if (c.fixChecksum) {
            // Computed after the byte was replaced, over the 74 bytes in front of the checksum.
            const uint16_t sum = ZcpChecksum(bytes.data(), 74);
            bytes[74] = uint8_t(sum);
            bytes[75] = uint8_t(sum >> 8);
        }
        OpenedFile o(bytes);
        EXPECT_FALSE(o.ok);
        ASSERT_EQ(o.status.errors.size(), 1u);
        EXPECT_EQ(o.status.errors[0].code, c.code);
        EXPECT_EQ(o.status.errors[0].text, c.text);
        EXPECT_EQ(o.reader.LastErrorCode(), c.code);
    }
    // Shorter than a start section.
    OpenedFile tiny(Bytes({'Z', 'D', 'F', 'F'}));
    // The signature is right but only 4 of 76 bytes exist, so reading fails before anything can be
    // compared.
    EXPECT_FALSE(tiny.ok);
    ASSERT_EQ(tiny.status.errors.size(), 1u);
    EXPECT_EQ(tiny.status.errors[0].text, "Failed to read ZDFF start section.");
}

// A data section without records is valid: both markers are indexed and no error is reported.
TEST(ZdffFile, MarkerOnlyDataSection) {
    OpenedFile o(WriteFile(3, [](ZdffFileWriter& w) {
        w.BeginDataSection();
        w.EndDataSection();
    }));
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(Markers(o.reader), (std::vector<uint16_t>{kZdffDataSectionStart, kZdffDataSectionEnd}));
    EXPECT_TRUE(o.status.errors.empty());
    EXPECT_EQ(o.status.details, std::vector<std::string>{"Reading data section..."});
}

// The outcome depends on what follows the header items. A version 2 short record is taken as the
// start of the data, with a report that the marker is absent. In version 3 a typed record doesn't
// start the data, and the report says that no data section was found. Both files still open.
TEST(ZdffFile, MissingDataSectionStart) {
    // Version 2 forms: header items followed directly by ShortRecord data.
    OpenedFile v2(WriteFile(2, [](ZdffFileWriter& w) {
        w.WriteHeaderItem("SampleInfo", "x", 1);
        // The same call gives a ShortRecord here because the writer is attached with version 2.
        w.WriteTypedRecord(7, "abc", 3);
        w.WriteTableStart(TableHeader{1, 0, 5, 0});
    }));
    ASSERT_TRUE(v2.ok);
    EXPECT_EQ(Markers(v2.reader), (std::vector<uint16_t>{kZdffHeaderItem, kZdffShortRecord, kZdffTableStart}));
    // With no marker to skip, the data position is that of the first data record itself, not two
    // bytes behind an entry.
    EXPECT_EQ(v2.reader.DataPosition(), v2.reader.Index()[1].position);
    ASSERT_EQ(v2.status.errors.size(), 1u);
    EXPECT_EQ(v2.status.errors[0].text, "DataSectionStart not found.");

    // Version 3 without a data section: typed records stay with the header pass.
    OpenedFile v3(WriteFile(3, [](ZdffFileWriter& w) {
        w.WriteHeaderItem("SampleInfo", "x", 1);
        w.WriteRecord(200, "0123456789", 10);
    }));
    ASSERT_TRUE(v3.ok);
    EXPECT_EQ(Markers(v3.reader), (std::vector<uint16_t>{kZdffHeaderItem, kZdffTypedRecord}));
    ASSERT_EQ(v3.status.errors.size(), 1u);
    EXPECT_EQ(v3.status.errors[0].code, 612u);
    EXPECT_EQ(v3.status.errors[0].text, "Data section not found");
}

// A misplaced header item is reported once but still indexed, and the file opens although no data
// end marker was written.
TEST(ZdffFile, HeaderItemInsideTheDataSection) {
    OpenedFile o(WriteFile(3, [](ZdffFileWriter& w) {
        w.BeginDataSection();
        w.WriteHeaderItem("Late", "x", 1);
    }));
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(Markers(o.reader), (std::vector<uint16_t>{kZdffDataSectionStart, kZdffHeaderItem}));
    EXPECT_EQ(o.status.Count(kZdffErrHeaderInData), 1);
}

// Hand-built sections after a start section and a data start.
std::vector<uint8_t> WithData(const std::vector<uint8_t>& sections) {
    std::vector<uint8_t> b = WriteFile(3, [](ZdffFileWriter&) {});
    // The data start marker 0xACA2, low byte first. It becomes index entry 0, so sections passed
    // in are counted from entry 1.
    b.push_back(0xA2);
    b.push_back(0xAC);
    b.insert(b.end(), sections.begin(), sections.end());
    return b;
}

void AppendChecksummed(std::vector<uint8_t>& out, std::vector<uint8_t> section) {
    // Summed before the two bytes are added, so that the checksum doesn't cover itself. The
    // section is a by-value copy and the caller's bytes stay unchanged.
    const uint16_t sum = ZcpChecksum(section.data(), section.size());
    section.push_back(uint8_t(sum));
    section.push_back(uint8_t(sum >> 8));
    out.insert(out.end(), section.begin(), section.end());
}

TEST(ZdffFile, DecodingOfHandBuiltSections) {
    std::vector<uint8_t> good;
    // An intact record of 11 bytes: 8 of header, 1 of payload, 2 of checksum. Put behind damaged
    // bytes, it shows that the reader finds its way back to the next section.
    AppendChecksummed(good, Bytes({0xAB, 0xAC, 200, 0, 1, 0, 0, 0, 9}));
    struct Case {
        const char* legend;
        std::vector<uint8_t> sections;
        std::vector<uint16_t> markers;
        std::vector<uint32_t> lengths;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> s;
        // This form has a two-byte length, here 3, where the typed record has four bytes. The
        // index gives both the same marker.
        AppendChecksummed(s, Bytes({0xAA, 0xAC, 77, 0, 3, 0, 1, 2, 3}));
        cases.push_back({"compact record indexed as a typed record", s, {kZdffTypedRecord}, {3}});
    }
    {
        std::vector<uint8_t> s;
        // Length and checksum are correct, so the type alone makes the reader pass over it. All 11
        // bytes count as unrecognised, header and checksum included.
        AppendChecksummed(s, Bytes({0xAB, 0xAC, 205, 0, 1, 0, 0, 0, 9}));
        s.insert(s.end(), good.begin(), good.end());
        cases.push_back({"type 205 is unrecognised bytes", s, {0, kZdffTypedRecord}, {11, 1}});
    }
    {
        // Claims 64 MiB + 1 in a file of a few bytes.
        std::vector<uint8_t> s = Bytes({0xAB, 0xAC, 200, 0, 1, 0, 0, 4, 0, 0});
        s.insert(s.end(), good.begin(), good.end());
        cases.push_back({"length above 64 MiB", s, {0, kZdffTypedRecord}, {10, 1}});
    }
    {
        // Claims 60 MiB: within the limit but far beyond the file's end.
        std::vector<uint8_t> s = Bytes({0xA7, 0xAC, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 3});
        cases.push_back({"long block past the end", s, {0}, {18}});
    }
    {
        std::vector<uint8_t> s = good;
        s[8] ^= 1;  // payload byte: checksum no longer matches
        s.insert(s.end(), good.begin(), good.end());
        cases.push_back({"checksum mismatch", s, {0, kZdffTypedRecord}, {11, 1}});
    }
    {
        std::vector<uint8_t> s;
        AppendChecksummed(s, Bytes({0xA8, 0xAC, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 'h', 'i', 0}));
        AppendChecksummed(s, Bytes({0xA4, 0xAC, 9, 0, 1, 0, 0x55}));
        // The ten bytes behind the marker are the table header. They count as part of the
        // section's header, so the payload length is 0.
        AppendChecksummed(s, Bytes({0xA5, 0xAC, 1, 0, 0, 0, 5, 0, 0, 0, 0, 0}));
        cases.push_back({"text, short block, table start", s, {kZdffTextBlock, kZdffShortBlock, kZdffTableStart},
                         {3, 1, 0}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        TestStream in(WithData(c.sections));
        ZdffFileReader r;
        ASSERT_TRUE(r.Open(&in, true, true));
        // One more than expected in the table, for the data start that WithData puts in front.
        // Asserted because the loop indexes up to that size.
        ASSERT_EQ(r.Index().size(), c.markers.size() + 1);
        for (size_t i = 0; i < c.markers.size(); ++i) {
            EXPECT_EQ(r.Index()[i + 1].marker, c.markers[i]) << i;
            EXPECT_EQ(r.Index()[i + 1].payloadLength, c.lengths[i]) << i;
        }
    }
}

// Covers the ways a write can be refused: a failing stream, an item too big for the buffer, a
// length the version can't express, and no stream at all.
TEST(ZdffFile, WriterReportsStreamFailures) {
    TestStream out;
    ZdffFileWriter w;
    ASSERT_TRUE(w.Attach(&out, 64, 16, 3));
    out.FailWrites(true);
    std::vector<uint8_t> big(200, 1);
    // 200 bytes don't fit the 64-byte buffer, so the record has to go to the stream within this
    // call and its failure shows at once.
    EXPECT_FALSE(w.WriteRecord(200, big.data(), uint32_t(big.size())));
    // A header item larger than the whole buffer cannot be written.
    out.FailWrites(false);
    EXPECT_FALSE(w.WriteHeaderItem("big", big.data(), uint16_t(big.size())));
    // Version 2: a typed record above 65535 bytes has no short form.
    ZdffFileWriter w2;
    ASSERT_TRUE(w2.Attach(&out, 1024, 256, 2));
    std::vector<uint8_t> huge(70000);
    // A version 2 short record has a 16-bit length, and 70000 is beyond its 65535.
    EXPECT_FALSE(w2.WriteTypedRecord(5, huge.data(), uint32_t(huge.size())));
    ZdffFileWriter unbound;
    EXPECT_FALSE(unbound.WriteTypedRecord(5, "a", 1));
}

TEST(ZdffFile, FlushAnswersFalseWithoutAStream) {
    TestStream out;
    ZdffFileWriter w;
    EXPECT_FALSE(w.Flush());  // never bound
    ASSERT_TRUE(w.Attach(&out, 1024, 256, 3));
    ASSERT_TRUE(w.WriteStartSection("a", "b", 1, "c", 0));
    EXPECT_TRUE(w.Flush());
    w.Close();
    EXPECT_TRUE(out.Closed());
    // Closing detached the stream, so there is nothing left to flush to. The size check below
    // shows that the section was written just once.
    EXPECT_FALSE(w.Flush());
    EXPECT_EQ(out.Data().size(), kZdffStartSectionSize);
    // Bound again, the writer flushes again.
    TestStream again;
    ASSERT_TRUE(w.Attach(&again, 1024, 256, 3));
    EXPECT_TRUE(w.BeginDataSection());
    EXPECT_TRUE(w.Flush());
    // Just the data start marker: nothing is carried over from the first stream, and attaching
    // writes no start section by itself.
    EXPECT_EQ(again.Data().size(), 2u);
}

namespace {

struct Visited {
    std::vector<uint16_t> markers;
    std::vector<uint32_t> lengths;
    // The context is the pointer handed to ForEachDataSection. Recording payload.size() instead of
    // payloadLength proves that the payload was really loaded for the visit.
    static void Add(void* context, const SectionEntry& e) {
        auto* v = static_cast<Visited*>(context);
        v->markers.push_back(e.marker);
        v->lengths.push_back(uint32_t(e.payload.size()));
    }
};

}  // namespace

// The passes have to run in this order: start section, header sections, then the visit, which
// relies on the data position found by the header pass.
TEST(ZdffFile, ForEachDataSectionVisitsTheDataSectionLikeTheDataPass) {
    SampleFile f = SampleFile::Make();
    {
        TestStream in(f.bytes);
        RecordingStatus status;
        ZdffFileReader r;
        r.SetStatusHandler(&status, 16384);
        ASSERT_TRUE(r.ReadStartSection(&in, true));
        ASSERT_TRUE(r.ReadHeaderSections(false));
        Visited v;
        ASSERT_TRUE(r.ForEachDataSection(&Visited::Add, &v));
        EXPECT_EQ(r.Index().size(), 3u);  // the header pass only: nothing of the data section
        // Five records and the data end are visited. The data start belongs to the header pass and
        // is the third entry of the index.
        EXPECT_EQ(v.markers, (std::vector<uint16_t>{kZdffTypedRecord, kZdffTypedRecord, kZdffTypedRecord,
                                                    kZdffTypedRecord, kZdffTypedRecord, kZdffDataSectionEnd}));
        EXPECT_EQ(v.lengths.back(), 0u);
        EXPECT_EQ(v.lengths[4], 10360u);  // payloads are loaded
        EXPECT_TRUE(status.errors.empty());
    }
    // A file without data content: reported as by the data pass, and no failure.
    const std::vector<uint8_t> noData =
        WriteFile(3, [](ZdffFileWriter& w) { w.WriteHeaderItem("SampleInfo", "x", 1); });
    TestStream in(noData);
    RecordingStatus status;
    ZdffFileReader r;
    r.SetStatusHandler(&status, 16384);
    ASSERT_TRUE(r.ReadStartSection(&in, true));
    ASSERT_TRUE(r.ReadHeaderSections(false));
    // A data position of 0 stands for no data found; a real one lies behind the start section.
    EXPECT_EQ(r.DataPosition(), 0u);
    Visited v;
    EXPECT_TRUE(r.ForEachDataSection(&Visited::Add, &v));
    EXPECT_TRUE(v.markers.empty());
    ASSERT_EQ(status.errors.size(), 1u);
    EXPECT_EQ(status.errors[0].code, uint32_t(kZdffErrNoDataSection));
    EXPECT_EQ(status.errors[0].text, "Data section not found");
    // Nothing attached: false.
    r.Close(true);
    EXPECT_FALSE(r.ForEachDataSection(&Visited::Add, &v));
}

// The free space is compared with the threshold before a section is added. Each item takes 30 + 1
// + 2 = 33 bytes, so the fifth finds 1000 - 4 * 33 = 868 free, and the four before it are written
// out together.
TEST(ZdffFile, WriterFlushesOnlyBelowThreshold) {
    TestStream out;
    ZdffFileWriter w;
    ASSERT_TRUE(w.Attach(&out, 1000, 900, 3));
    ASSERT_TRUE(w.WriteHeaderItem("a", "x", 1));  // 33 bytes buffered, 967 free
    EXPECT_EQ(out.Writes(), 0);
    ASSERT_TRUE(w.WriteHeaderItem("b", "x", 1));  // 967 >= 900: still buffered
    EXPECT_EQ(out.Writes(), 0);
    ASSERT_TRUE(w.WriteHeaderItem("c", "x", 1));  // 934 free: buffered
    ASSERT_TRUE(w.WriteHeaderItem("d", "x", 1));  // 901 free: buffered
    ASSERT_TRUE(w.WriteHeaderItem("e", "x", 1));  // 868 free < 900: flushed first
    EXPECT_EQ(out.Writes(), 1);
    // The fifth item is itself still in the buffer, so the stream has four.
    EXPECT_EQ(out.Data().size(), 4u * 33u);
}

TEST(ZdffFile, BufferedReaderReads) {
    std::vector<uint8_t> data(10000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13 + 1);
    TestStream src(data);
    BufferedReader br;
    br.SetBufferSize(1024);
    br.Attach(&src);
    std::vector<uint8_t> got(10000);
    uint32_t n = 0;
    ASSERT_TRUE(br.Read(got.data(), 10, &n));
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(got[9], data[9]);
    // More than three quarters of the buffer size: read straight through.
    ASSERT_TRUE(br.Read(got.data(), 900, &n));
    EXPECT_EQ(n, 900u);
    EXPECT_EQ(got[899], data[909]);
    EXPECT_EQ(br.Tell(), 910u);
    ASSERT_TRUE(br.Seek(9990));
    ASSERT_TRUE(br.Read(got.data(), 100, &n));  // across the end: true with fewer bytes
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(got[9], data[9999]);
    EXPECT_TRUE(br.IsEof());
    EXPECT_FALSE(br.Seek(10001));
    ASSERT_TRUE(br.Seek(5));
    // From offset 5 only 9995 bytes remain. Where Read would return fewer bytes with true,
    // ReadExact answers false.
    EXPECT_FALSE(br.ReadExact(got.data(), 9996));
    ASSERT_TRUE(br.Seek(100));
    ASSERT_TRUE(br.ReadExact(got.data(), 3));
    EXPECT_EQ(got[0], data[100]);
    br.Close();
    // The buffer has read ahead, but closing puts the source back to the caller's own position,
    // 100 + 3.
    EXPECT_EQ(src.Tell(), 103u);
}

// The garbage has no marker in it, so the reader keeps scanning until it asks whether to stop. The
// first query answers yes; a count of 1 shows that it didn't go on to ask again.
TEST(ZdffFile, AbortEndsThePass) {
    std::vector<uint8_t> garbage(3 * 1024 * 1024, 0x11);
    TestStream in(WithData(garbage));
    RecordingStatus status;
    status.abortAfter = 0;
    ZdffFileReader r;
    r.SetStatusHandler(&status, 16384);
    EXPECT_FALSE(r.Open(&in, false, true));
    EXPECT_EQ(status.progressCalls, 1);
}

// Every cut at a section boundary and inside each section, and random bit flips with a
// fixed seed: the reader must come through without crashing (the sanitiser build
// watches memory) and every index entry must lie inside the file.
TEST(ZdffFile, TruncatedAndBitFlippedFilesReadSafely) {
    SampleFile f = SampleFile::Make();
    auto check = [](const std::vector<uint8_t>& bytes) {
        TestStream in(bytes);
        ZdffFileReader r;
        // The result is ignored, since a damaged file may be refused or accepted. What counts is
        // that the entries left in the index keep to the file's bounds.
        r.Open(&in, true, true);
        for (const auto& e : r.Index()) {
            EXPECT_LE(e.position + e.headerSize + e.payloadLength, bytes.size());
            if (e.hasPayload) {
                EXPECT_EQ(e.payload.size(), e.payloadLength);
            }
        }
    };
    for (uint64_t b : f.boundaries) {
        for (int64_t d : {-3, -2, -1, 0, 1, 2, 5}) {
            // Signed, so that a negative offset can't wrap round to a huge size before the range
            // check below.
            const int64_t cut = int64_t(b) + d;
            if (cut < 0 || uint64_t(cut) > f.bytes.size()) continue;
            check(std::vector<uint8_t>(f.bytes.begin(), f.bytes.begin() + cut));
        }
    }
    // The generator's sequence is fixed by the standard, so a failing round comes back on the next
    // run.
    std::mt19937 rng(20261215);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bytes = f.bytes;
        // Between one and eight flips. The same bit can be drawn twice and return to its old
        // value, so a round may change fewer bits.
        const int flips = 1 + int(rng() % 8);
        for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] ^= uint8_t(1u << (rng() % 8));
        check(bytes);
    }
}

}  // namespace tessaro
