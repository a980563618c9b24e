/*
 * Checks how rows of a record table become delimited text, from the buffer that collects the
 * characters to the files on disk and their names. Row packs the bytes of one record, OldFormFile
 * frames such records with ZdffFileWriter in a memory stream, Opened reads that stream back, and
 * RecordTableTextExporter turns the rows into text by the layout from Description. Row and
 * Description must therefore agree on field order and offsets. The BufferedWriter tests use
 * CountingStream instead, to see when bytes leave the buffer and what a failed write leaves
 * behind.
 */
#include "records/table_text_export.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/handlers.h"
#include "base/memory_stream.h"
#include "base/safe_file_name.h"
#include "base/time_base.h"
#include "records/buffered_writer.h"
#include "records/zdff_bytes.h"
#include "records/zdff_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_samples.h"

namespace tessaro {

namespace {

// A memory file that counts its writes and flushes and can be told to fail writes.
class CountingStream final : public MemoryFileStream {
public:
    // A write refused through fail is neither counted nor stored, so writes and Bytes() show just
    // what got past the switch.
    bool Write(const void* data, uint32_t n) override {
        if (fail) return false;
        writes.push_back(n);
        return MemoryFileStream::Write(data, n);
    }
    bool Flush() override {
        ++flushes;
        return true;
    }
    std::vector<uint32_t> writes;
    int flushes = 0;
    bool fail = false;
};

// Acts as its own error handler: GetErrorHandler returns this, so an error raised through the
// status pointer ends up in errors as "code text", for example "609 Failed to create file.".
// IsAborted stays false so that an export is not cut short.
class ErrorRecorder final : public IStatusHandler, public IErrorHandler {
public:
    bool IsAborted(uint32_t) override { return false; }
    void SetStatusText(const char*) override {}
    void SetProgress(uint32_t, uint32_t) override {}
    void ReportNumber(int32_t) override {}
    void SetDetailText(const char*) override {}
    IErrorHandler* GetErrorHandler() override { return this; }
    void ShowMessageById(uint32_t, const char*, const char*, const char*, const char*, const char*) override {}
    void ReportError(uint32_t code, const char* text) override { errors.push_back(std::to_string(code) + " " + text); }
    std::vector<std::string> errors;
};

const int64_t kWhen = CalendarToTime(2026, 12, 15, 8, 30, 5);

// Table 140 "Odd/Name:x" (a sub-table): Count Word, Speed 2 x Float (m/s), Depth Short
// scaled 0.01, When Time64; 22 bytes.
SampleRecordInfo Description() {
    SampleRecordInfo d;
    d.Begin(140, "Odd/Name:x", "SubSample", 130, 0);
    d.AddField("Count", "", kZtsWord, 1);
    d.AddField("Speed", "m/s", kZtsFloat, 2);
    d.AddScaledField("Depth", "m", 0.01f, kZtsShort, 1, 0);
    d.AddField("When", "", kZtsTime64, 1);
    d.UpdateSizes();
    return d;
}

// The floats go in with memcpy because offsets 2 and 6 are not aligned for a float. The casts to
// unsigned keep the bit pattern, so a depth of -5 is stored as 0xFFFB and reads back as -5.
std::vector<uint8_t> Row(uint16_t count, float a, float b, int16_t depth, int64_t when) {
    std::vector<uint8_t> r(22);
    PutLe16(r.data(), count);
    std::memcpy(r.data() + 2, &a, 4);
    std::memcpy(r.data() + 6, &b, 4);
    PutLe16(r.data() + 10, uint16_t(depth));
    PutLe64(r.data() + 12, uint64_t(when));
    return r;
}

// A file in the older record forms: a table start for sample 42, two rows, the table
// end, a row of another table and a row of this table outside any table start.
std::vector<uint8_t> OldFormFile(bool withRows = true) {
    MemoryFileStream out;
    ZdffFileWriter w;
    w.Attach(&out, 4096, 1024, 2);
    w.WriteStartSection("TQ-K4", "Rio", 1, "", 0);
    w.BeginDataSection();
    if (withRows) {
        // Rows between this start and its end belong to sample 42. The exporter prints that number
        // for them, but 0 for the short row that follows the end.
        w.WriteTableStart({140, 130, 42, 2});
        auto r1 = Row(7, 1.5f, -2.25f, 1234, kWhen);
        auto r2 = Row(8, 0.125f, 3.0f, -5, kWhen);
        w.WriteTypedRecord(140, r1.data(), uint32_t(r1.size()));
        w.WriteTypedRecord(140, r2.data(), uint32_t(r2.size()));
        w.WriteTableEnd({140, 130, 42, 2});
        // Table 141 is not the one exported, so these four bytes must leave no trace in the
        // expected texts.
        const uint8_t other[4] = {1, 2, 3, 4};
        w.WriteTypedRecord(141, other, 4);
        const uint8_t shortRow[4] = {9, 0, 0, 0};  // only Count and part of Speed
        w.WriteTypedRecord(140, shortRow, 4);
    }
    // The writer is closed before the bytes are copied, so that nothing it still holds is missing
    // from the result.
    w.EndDataSection();
    w.Close();
    return std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().end());
}

// The reader works on a pointer to in, so in is declared first: it exists before the reader opens
// it and is destroyed after the reader. Tests check ok before they use the reader.
struct Opened {
    explicit Opened(const std::vector<uint8_t>& bytes, bool keepPayloads = true)
        : in(std::string(bytes.begin(), bytes.end())) {
        ok = reader.Open(&in, keepPayloads, true);
    }
    MemoryFileStream in;
    ZdffFileReader reader;
    bool ok = false;
};

std::string ReadAll(const std::string& path) {
    // Binary mode keeps each "\r\n" as written. A file that cannot be opened gives an empty
    // string, the same as an empty file.
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

TEST(BufferedWriter, TextsCollectUntilFullAndLargeTextsGoStraightAfterThePendingBytes) {
    CountingStream out;
    BufferedWriter w;
    // With room for 8 characters, "abc" and "defgh" fill the buffer exactly and nothing is written
    // yet. The 12 characters that follow can't fit even an empty buffer, so the 8 pending ones go
    // out first to keep the order, then the 12 directly.
    ASSERT_TRUE(w.Attach(&out, 8));
    ASSERT_TRUE(w.WriteText("abc"));
    ASSERT_TRUE(w.WriteText("defgh"));  // exactly fills the buffer
    EXPECT_TRUE(out.writes.empty());
    ASSERT_TRUE(w.WriteText("0123456789AB"));  // larger than the whole buffer
    EXPECT_EQ(out.writes, (std::vector<uint32_t>{8, 12}));
    EXPECT_EQ(out.flushes, 1);
    ASSERT_TRUE(w.WriteLine("x"));
    ASSERT_TRUE(w.Close());
    EXPECT_EQ(out.Bytes(), "abcdefgh0123456789ABx\r\n");
    EXPECT_FALSE(w.WriteText("after close"));
}

TEST(BufferedWriter, NumbersAreBoundedLocaleFreeAndNeverCut) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that the pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    // If the system lacks this locale the call changes nothing, and the test still checks lengths
    // and order.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a decimal comma where the system has it
    CountingStream out;
    BufferedWriter w;
    // The first text takes 10 of the 16 places and "-2.500" the other 6. "12345.68" then needs an
    // empty buffer, and 1e300 with 20 decimals has 301 + 1 + 20 = 322 characters, far more than
    // the buffer holds.
    ASSERT_TRUE(w.Attach(&out, 16));
    ASSERT_TRUE(w.WriteText("0123456789"));
    ASSERT_TRUE(w.WriteFixed(-2.5, 3));          // fits the room
    ASSERT_TRUE(w.WriteFixed(12345.678, 2));     // does not: pending bytes out, then retried
    ASSERT_TRUE(w.WriteFixed(1e300, 20));        // larger than the buffer: written on its own
    ASSERT_TRUE(w.WriteUnsigned(18446744073709551615ull));
    ASSERT_TRUE(w.WriteSigned(-42));
    ASSERT_TRUE(w.Close());
    // Restored before the texts are compared, so that a failed comparison doesn't leave the
    // changed locale to later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
    const std::string big = "1" + std::string(300, '0') + "." + std::string(20, '0');
    // 1e300 is not exact in binary: compare the length and the shape only.
    const std::string& s = out.Bytes();
    ASSERT_EQ(s.substr(0, 16), "0123456789-2.500");
    EXPECT_EQ(s.substr(16, 8), "12345.68");
    // The long number starts at 24, after the first 16 characters and the 8 of "12345.68". So
    // large a double has no fractional part, which is why its 20 decimals must be zeros.
    const std::string bigText = s.substr(24, big.size());
    EXPECT_EQ(bigText.size(), big.size());
    EXPECT_EQ(bigText.substr(bigText.size() - 21), "." + std::string(20, '0'));
    EXPECT_EQ(s.substr(24 + big.size()), "18446744073709551615-42");
}

TEST(BufferedWriter, FailedWritesAreReportedAndKeepThePendingBytes) {
    CountingStream out;
    BufferedWriter w;
    ASSERT_TRUE(w.Attach(&out, 8));
    ASSERT_TRUE(w.WriteText("abcd"));
    out.fail = true;
    // 4 pending and 7 new characters exceed 8, so the flush comes first and fails. The new text is
    // refused as a whole: the final output is "abcd" without any part of it.
    EXPECT_FALSE(w.WriteText("efghijk"));  // needs the pending bytes out first
    EXPECT_EQ(w.Pending(), 4u);
    EXPECT_FALSE(w.Close());  // keeps buffer and stream
    out.fail = false;
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(out.Bytes(), "abcd");
}

TEST(TableTextExport, RowsFormatByTheirDescription) {
    Opened f(OldFormFile());
    ASSERT_TRUE(f.ok);
    RecordTableTextExporter x;
    x.separator = ";";
    x.timeFormat = "[Y]-[M]-[D] [H]:[m]:[s]";
    const SampleRecordInfo d = Description();
    // A fixedDecimals of -1 leaves the number of decimals to the field description; 0 or more
    // applies to the float fields instead.
    struct Case {
        const char* legend;
        int fixedDecimals;
        bool applyScale;
        bool printSampleNumber;
        const char* expected;
    };
    // With scaling, 1234 * 0.01 prints as 12.34 and -5 as -0.05. 0.125 lies exactly between two
    // values at 2 decimals and comes out as 0.12. The short row still prints its whole Count, then
    // ERROR once per missing value: two for Speed, one for Depth, one for When. The text ends
    // without a line break after the last row.
    const Case cases[] = {
        {"own decimals (3), raw depth", -1, false, false,
         "7;1.500;-2.250;1234;2026-12-15 08:30:05\r\n"
         "8;0.125;3.000;-5;2026-12-15 08:30:05\r\n"
         "9;ERROR;ERROR;ERROR;ERROR"},
        {"fixed 2 decimals, scaled depth, sample numbers", 2, true, true,
         "42;7;1.50;-2.25;12.34;2026-12-15 08:30:05\r\n"
         "42;8;0.12;3.00;-0.05;2026-12-15 08:30:05\r\n"
         "0;9;ERROR;ERROR;ERROR;ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        x.fixedDecimals = c.fixedDecimals;
        x.applyScale = c.applyScale;
        x.printSampleNumber = c.printSampleNumber;
        std::string text;
        // 100 is a row limit well above the three rows present; the call with 1 further down
        // returns the first row alone.
        ASSERT_TRUE(x.ExportTableText(f.reader, d, 100, text));
        EXPECT_EQ(text, c.expected);
    }
    std::string firstOnly;
    x.fixedDecimals = -1;
    x.applyScale = false;
    x.printSampleNumber = false;
    ASSERT_TRUE(x.ExportTableText(f.reader, d, 1, firstOnly));
    EXPECT_EQ(firstOnly, "7;1.500;-2.250;1234;2026-12-15 08:30:05");

    // Payloads not kept by the reader are loaded for the row.
    Opened lazy(OldFormFile(), false);
    ASSERT_TRUE(lazy.ok);
    std::string text;
    ASSERT_TRUE(x.ExportTableText(lazy.reader, d, 1, text));
    EXPECT_EQ(text, firstOnly);
}

TEST(TableTextExport, FilesPerTableWithSafeNames) {
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    Opened f(OldFormFile());
    Opened empty(OldFormFile(false));
    ASSERT_TRUE(f.ok && empty.ok);
    const SampleRecordInfo d = Description();
    RecordTableTextExporter x;
    x.separator = ",";
    x.timeFormat = "[H]:[m]";
    // The characters '/' and ':' of the table name become '_', and a folder given with a trailing
    // slash doesn't get a second one. Naming mode 1 uses the table id instead of the name.
    EXPECT_EQ(x.FileName("/a/b", "run", d), "/a/b/run_Odd_Name_x.txt");
    EXPECT_EQ(x.FileName("/a/b/", "run", d), "/a/b/run_Odd_Name_x.txt");
    x.namingMode = 1;
    EXPECT_EQ(x.FileName("/a", "run", d), "/a/run_140.txt");
    x.namingMode = 0;

    // Unlike ExportTableText, the file ends its last row with a line break too.
    ASSERT_TRUE(x.ExportFiles(f.reader, &d, 1, folder.Path(), "run"));
    EXPECT_EQ(ReadAll(folder.File("run_Odd_Name_x.txt")),
              "7,1.500,-2.250,1234,08:30\r\n8,0.125,3.000,-5,08:30\r\n9,ERROR,ERROR,ERROR,ERROR\r\n");
    // A table without rows still gets its (empty) file.
    ASSERT_TRUE(x.ExportFiles(empty.reader, &d, 1, folder.Path(), "none"));
    // ReadAll would return an empty text for a missing file as well, so existence and size are
    // checked separately.
    EXPECT_TRUE(std::filesystem::exists(folder.File("none_Odd_Name_x.txt")));
    EXPECT_EQ(std::filesystem::file_size(folder.File("none_Odd_Name_x.txt")), 0u);

    ErrorRecorder status;
    x.status = &status;
    // The export doesn't create a missing folder: it returns false and reports one error through
    // status.
    EXPECT_FALSE(x.ExportFiles(f.reader, &d, 1, folder.File("missing"), "run"));
    EXPECT_EQ(status.errors, (std::vector<std::string>{"609 Failed to create file."}));
}

TEST(SafeFileName, OnlyTheSafeCharacterSetRemains) {
    // A leading dot is replaced while later ones stay, so "../../etc/passwd" gives
    // "_._.._etc_passwd"; the names "." and ".." shrink to a single '_'. Replacement goes byte by
    // byte, hence two underscores for the two UTF-8 bytes in "Gr\xC3\xBCn".
    const std::pair<const char*, const char*> cases[] = {
        {"AdpCells", "AdpCells"}, {"../../etc/passwd", "_._.._etc_passwd"}, {"..", "_"}, {".", "_"},
        {"", "_"}, {".hidden", "_hidden"}, {"a b\\c:d*e", "a_b_c_d_e"}, {"Gr\xC3\xBCn", "Gr__n"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(SafeFileNamePart(in), out) << in;
}

TEST(SafeFileName, ASaveOffersTheFirstNameGivenAndNeverAPattern) {
    // Candidates are trimmed and tried in order. One of blanks only is skipped, and if none is
    // left the result is empty, without the extension.
    EXPECT_EQ(SuggestedFileName({"  Rio Verde  ", "trip_001"}, ".siteinfo"), "Rio_Verde.siteinfo");
    EXPECT_EQ(SuggestedFileName({" \t", "trip_001"}, ".siteinfo"), "trip_001.siteinfo");
    EXPECT_EQ(SuggestedFileName({"", ""}, ".siteinfo"), "");
    const std::pair<const char*, bool> names[] = {
        {"/d/*.siteinfo", true},      {"/d/site?.siteinfo", true}, {"*", true},
        {"/d*/site.siteinfo", false}, {"/d/site.siteinfo", false}, {"site", false},
    };
    for (const auto& [path, pattern] : names) EXPECT_EQ(FileNameHasWildcard(path), pattern) << path;
}

}  // namespace tessaro
