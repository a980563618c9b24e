// File transfers and the recorder's file system against the simulated instrument over a
// pseudo-terminal: reads with compressed blocks, resume, verification, writes through
// lost acknowledgements and a lossy link, and both listings.
#include <algorithm>
#include <set>

#include "base/memory_stream.h"
#include "platform/kernel/stopwatch.h"
#include "sim/sim_files.h"
#include "sim_fixture.h"
#include "zcp/zcp_file_transfer.h"
#include "zcp/zfs_client.h"

namespace tessaro {

namespace {

// Moves files between the client and a SimFileService and compares the bytes at both ends, then
// does the same for folder listings. Start registers the recorder, connects, enlarges the reader's
// buffer and hands the fast clock to ZfsClient. Tests of whole operations go through zfs; those
// that need the engine alone call OpenForReading and then use transfer directly. Faults, silence
// and delays are set on the recorder or the instrument, and the recorder's counters of replies and
// block sizes show how the bytes travelled. ListingSimTest adds a fixed set of files, which has to
// be filled in after Start has created the recorder.
const char kFileTransferInstrument[] =
    "rate 921600\n"
    "text 2 Rio-0042\n"
    "version 7\n";

// Runs faster than the steady clock, so the protocol's waits of seconds pass in a
// fraction of that (the simulator answers within a millisecond or two).
class FastClock final : public ITransferClock {
public:
    // Scales the real time since start_: at factor 10 a wait of 2000 ms is over after 200 real ms,
    // at factor 50 after 40.
    uint64_t NowMs() override { return start_ + (platform::TickCountMs() - start_) * factor; }
    // Applies to the whole time since start_, not just to what follows. Changed from 10 to 50 at
    // 100 real ms, the clock jumps from 1000 to 5000 ms past start_; a lower factor would turn it
    // back, so set it between transfers.
    uint64_t factor = 10;

private:
    uint64_t start_ = platform::TickCountMs();
};

// Text-like bytes that LZO shrinks.
std::string Compressible(size_t n) {
    static const char* kWords[] = {"depth ", "velocity ", "ensemble ", "bin ", "12.5 ", "-0.031 ", "\r\n"};
    std::string s;
    // The fixed start value makes the result depend on n alone. Tests rely on this when they call
    // the function twice and expect equal bytes.
    uint32_t x = 12345;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        // The index comes from the upper bits because the low bits of a generator modulo 2^32
        // repeat after short periods.
        s += kWords[(x >> 16) % 7];
    }
    // The loop stops at or just past n, so the last word may have to be cut to give exactly n
    // bytes.
    s.resize(n);
    return s;
}

// Bytes that LZO cannot shrink.
std::string Random(size_t n, uint32_t seed = 99) {
    std::string s(n, '\0');
    uint32_t x = seed;
    for (char& c : s) {
        x = x * 1664525u + 1013904223u;
        // Takes the top byte, the least regular part of the generator's state. The same seed gives
        // the same bytes again.
        c = char(x >> 24);
    }
    return s;
}

sim::SimFile MakeFile(const std::string& name, std::string bytes, int64_t seconds = 800000000, uint32_t attributes = 0) {
    sim::SimFile f;
    f.name = name;
    // Callers pass seconds and the simulator's time field counts microseconds: 800000000 becomes
    // 800000000000000, which needs the 64-bit type.
    f.time = seconds * 1000000;
    f.attributes = attributes;
    f.bytes = std::move(bytes);
    return f;
}

class TransferSimTest : public SimLinkTest {
protected:
    void Start(const std::string& extra = "") {
        recorder = std::make_shared<sim::SimFileService>();
        services.push_back(recorder);
        // An ASSERT inside a helper leaves only that helper. The wrapper here, and the one around
        // Start in the tests, stops the caller too when the link did not come up.
        ASSERT_NO_FATAL_FAILURE(Connect(kFileTransferInstrument + extra, 921600));
        reader.Attach(&port, 65541);  // room for the largest block reply
        zfs.Attach(&client);
        zfs.SetTransferClock(&clock);
    }

    // Opens the recorder's transfer of the file, as "ZfsReadFile" does, for the engine.
    void OpenForReading(const std::string& name) {
        // Flushed before the command goes out, so that a packet left from an earlier exchange is
        // not taken for its answer.
        client.FlushReader();
        client.SendCommand("ZfsReadFile", name.c_str());
        ErrorEntry e;
        ASSERT_NE(client.WaitForResult(10, 3000, nullptr, &e), nullptr) << e.text;
        // The engine is set up afresh for each opened file, so a test that makes two passes over a
        // file calls this helper twice. The clock given to zfs does not reach this separate engine
        // and is set here.
        transfer.Init(&client);
        transfer.SetClock(&clock);
    }

    std::shared_ptr<sim::SimFileService> recorder;
    ZfsClient zfs;
    FileTransfer transfer;
    FastClock clock;
};

// ---- reading ----

TEST_F(TransferSimTest, A200KbFileReadWithCompressedBlocksEqualsTheSource) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string source = Compressible(200 * 1024);
    recorder->PutFile(MakeFile("LOG0001.DAT", source));
    MemoryFileStream copy;
    ASSERT_TRUE(zfs.ReadFileDefault("LOG0001.DAT", copy, 0)) << zfs.GetLastError().text;
    EXPECT_TRUE(copy.Bytes() == source);
    // Equal bytes could also have come in plain blocks; the reply count is what shows that
    // compression was used.
    EXPECT_GT(recorder->RepliesSent(kTransfer_CompressedBlock), 50u);
}

TEST_F(TransferSimTest, AReadResumesAtItsOffset) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string source = Compressible(30000);
    recorder->PutFile(MakeFile("LOG0002.DAT", source));
    struct Case {
        const char* legend;
        uint64_t offset;
        size_t kept;  // bytes the local copy holds before the read
    } cases[] = {
        {"the rest from the middle", 12345, 12345},
        {"nothing at the end", 30000, 30000},
        {"from the start when the offset is past the end", 40000, 0},
    };
    for (const Case& c : cases) {
        MemoryFileStream copy(source.substr(0, c.kept));
        // The stream has to stand behind the kept bytes so that the read appends to them: 12345
        // kept plus 17655 read make 30000. In the last case the offset of 40000 lies past the end,
        // the whole file comes again, and the copy therefore starts empty.
        copy.Seek(c.kept);
        EXPECT_TRUE(zfs.ReadFileDefault("LOG0002.DAT", copy, c.offset)) << c.legend;
        EXPECT_TRUE(copy.Bytes() == source) << c.legend;
    }
}

TEST_F(TransferSimTest, IncompressibleSixteenKilobyteBlocksTravelPlain) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string source = Random(100000);
    recorder->PutFile(MakeFile("RAW.BIN", source));
    TransferOptions options{16384, 3, 60000};
    MemoryFileStream copy;
    ASSERT_TRUE(zfs.ReadFile("RAW.BIN", copy, 0, &options)) << zfs.GetLastError().text;
    EXPECT_TRUE(copy.Bytes() == source);
    EXPECT_EQ(recorder->RepliesSent(kTransfer_CompressedBlock), 0u);
    // 100000 bytes fill six blocks of 16384 (98304 bytes) and leave 1696 for a seventh. The count
    // may be higher if a block is sent again.
    EXPECT_GE(recorder->RepliesSent(kTransfer_Block), 7u);

    MemoryFileStream up(source);
    ASSERT_TRUE(zfs.WriteFile("RAW2.BIN", up, &options)) << zfs.GetLastError().text;
    std::string stored;
    ASSERT_TRUE(recorder->FileBytes("RAW2.BIN", &stored));
    EXPECT_TRUE(stored == source);
}

TEST_F(TransferSimTest, AnUnknownFileFailsWithTheInstrumentsError) {
    ASSERT_NO_FATAL_FAILURE(Start());
    MemoryFileStream copy;
    EXPECT_FALSE(zfs.ReadFileDefault("NONE.DAT", copy, 0));
    // Code and text are those of the simulated service, which shows that the client passes them on
    // unchanged.
    EXPECT_EQ(zfs.GetLastError().code, sim::kSimErrNoSuchFile);
    EXPECT_EQ(zfs.GetLastError().text, sim::kSimTextNoSuchFile);
}

// ---- verification ----

TEST_F(TransferSimTest, VerifyNamesTheRangeOfTheBlockWithTheChangedByte) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string source = Compressible(20000);
    recorder->PutFile(MakeFile("FW.BIN", source));
    const TransferOptions options{2048, 4, 60000};

    ASSERT_NO_FATAL_FAILURE(OpenForReading("FW.BIN"));
    MemoryFileStream same(source);
    // The pass with equal bytes comes first, so the failure below can be put down to the one
    // changed byte.
    EXPECT_TRUE(transfer.VerifyFile("FW.BIN", same, 0, source.size(), options, &status));

    std::string changed = source;
    // One bit changes and the length stays. 5000 / 2048 is 2, so the byte lies in the block from 2
    // * 2048 = 4096 up to 6144, the range that the error text names.
    changed[5000] ^= 0x01;
    ASSERT_NO_FATAL_FAILURE(OpenForReading("FW.BIN"));
    MemoryFileStream local(changed);
    EXPECT_FALSE(transfer.VerifyFile("FW.BIN", local, 0, source.size(), options, &status));
    EXPECT_EQ(transfer.GetLastError().code, kTransferErrInconsistency);
    EXPECT_EQ(transfer.GetLastError().text, "Inconsistency found at (pos 4096-6144).");
}

TEST_F(TransferSimTest, VerifyOfASilentInstrumentEndsWithTheTimeout) {
    ASSERT_NO_FATAL_FAILURE(Start());
    recorder->PutFile(MakeFile("FW.BIN", Compressible(8000)));
    ASSERT_NO_FATAL_FAILURE(OpenForReading("FW.BIN"));
    // Silenced only after the file is open. Earlier, the opening command would go unanswered and
    // VerifyFile would not be reached.
    instrument->SetSilent(true);
    MemoryFileStream local(Compressible(8000));
    platform::Stopwatch watch;
    EXPECT_FALSE(transfer.VerifyFile("FW.BIN", local, 0, 8000, TransferOptions{2048, 4, 3000}, nullptr));
    EXPECT_EQ(transfer.GetLastError().code, kTransferErrTimeout);
    EXPECT_EQ(transfer.GetLastError().text, kTransferTextTimeout);
    // The stopwatch does not run on the fast clock, so this limits the time the test really takes.
    EXPECT_LT(watch.ElapsedMs(), 5000u);
}

// ---- writing ----

TEST_F(TransferSimTest, AWriteSurvivesLostAcknowledgements) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string source = Random(20000, 7);
    struct Case {
        const char* legend;
        // Numbers the acknowledgements to drop, counted from 1.
        std::set<uint32_t> lost;
        bool halved;  // two time-outs in a row halve the block
    } cases[] = {
        {"the second block's acknowledgement lost", {2}, false},
        {"the second and third lost", {2, 3}, true},
    };
    for (const Case& c : cases) {
        sim::SimTransferFaults faults;
        faults.dropAcks = c.lost;
        recorder->SetFaults(faults);
        TransferOptions options{2048, 1, 60000};
        MemoryFileStream up(source);
        ASSERT_TRUE(zfs.WriteFile("UP.BIN", up, &options)) << c.legend << ": " << zfs.GetLastError().text;
        std::string stored;
        ASSERT_TRUE(recorder->FileBytes("UP.BIN", &stored)) << c.legend;
        EXPECT_TRUE(stored == source) << c.legend;
        const std::vector<uint32_t> blocks = recorder->WriteBlockSizes();
        // A single loss must leave the size alone; two in succession must bring a block of 2048 /
        // 2 = 1024 bytes. The check on the first block shows that the write began at full size and
        // shrank later.
        const bool halved = std::find(blocks.begin(), blocks.end(), 1024u) != blocks.end();
        EXPECT_EQ(halved, c.halved) << c.legend;
        EXPECT_EQ(blocks.front(), 2048u) << c.legend;
    }
}

TEST_F(TransferSimTest, AnEmptyFileIsWrittenWithoutData) {
    ASSERT_NO_FATAL_FAILURE(Start());
    MemoryFileStream empty;
    ASSERT_TRUE(zfs.WriteFile("EMPTY.BIN", empty, nullptr)) << zfs.GetLastError().text;
    // Filled beforehand so that an empty result proves FileBytes replaced the content.
    std::string stored = "x";
    ASSERT_TRUE(recorder->FileBytes("EMPTY.BIN", &stored));
    EXPECT_TRUE(stored.empty());
    EXPECT_TRUE(recorder->WriteBlockSizes().empty());
}

// With every fifth packet lost a transfer delivers the same file or fails with one of
// the transfer's errors; it never delivers a different file.
TEST_F(TransferSimTest, ALossyLinkNeverDeliversAWrongFile) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Lost requests make the write halve its block down to 128 bytes, each loss costing
    // a time-out of 2 s: let those pass quickly.
    clock.factor = 50;
    const std::string source = Compressible(60000);
    recorder->PutFile(MakeFile("LOSSY.DAT", source));
    // The failures a lossy link may cause. Another code, or success with different bytes, fails
    // the test.
    const std::set<uint32_t> transferErrors = {kTransferErrAbortFailed, kTransferErrCloseFailed, kTransferErrTimeout};
    struct Case {
        const char* legend;
        // A period of 5 drops every fifth packet of that direction and 0 drops none, so the two
        // directions are tested apart.
        uint32_t replies, requests;
    } cases[] = {{"replies lost", 5, 0}, {"requests lost", 0, 5}};
    for (const Case& c : cases) {
        sim::SimTransferFaults faults;
        faults.dropReplyEvery = c.replies;
        faults.dropRequestEvery = c.requests;
        recorder->SetFaults(faults);
        MemoryFileStream copy;
        // Contents are compared only after reported success; what a failed read leaves in the copy
        // is not checked.
        if (zfs.ReadFile("LOSSY.DAT", copy, 0, nullptr)) {
            EXPECT_TRUE(copy.Bytes() == source) << c.legend << ": read";
        } else {
            EXPECT_EQ(transferErrors.count(zfs.GetLastError().code), 1u) << c.legend << ": " << zfs.GetLastError().text;
        }
        MemoryFileStream up(source);
        if (zfs.WriteFile("LOSSY2.DAT", up, nullptr)) {
            std::string stored;
            ASSERT_TRUE(recorder->FileBytes("LOSSY2.DAT", &stored));
            EXPECT_TRUE(stored == source) << c.legend << ": write";
        } else {
            EXPECT_EQ(transferErrors.count(zfs.GetLastError().code), 1u) << c.legend << ": " << zfs.GetLastError().text;
        }
        recorder->SetFaults(sim::SimTransferFaults{});
    }
}

// Records progress; asks to abort once the progress passed a mark (0: never).
class ProgressStatus final : public IStatusHandler {
public:
    // Looks at the last position reported, and tests for an empty list first because back() on one
    // is undefined. Positions count kilobytes, so a mark of 1 aborts after the first report of at
    // least 1 KB. Once true, the answer stays true until a lower position is reported.
    bool IsAborted(uint32_t) override { return abortAfter != 0 && !progress.empty() && progress.back().first >= abortAfter; }
    void SetStatusText(const char*) override {}
    void SetProgress(uint32_t position, uint32_t total) override { progress.emplace_back(position, total); }
    void ReportNumber(int32_t) override {}
    void SetDetailText(const char* text) override { details.push_back(text); }
    IErrorHandler* GetErrorHandler() override { return nullptr; }
    void ShowMessageById(uint32_t, const char*, const char*, const char*, const char*, const char*) override {}

    uint32_t abortAfter = 0;
    std::vector<std::pair<uint32_t, uint32_t>> progress;
    std::vector<std::string> details;
};

TEST_F(TransferSimTest, ProgressCountsKilobytesAndAnAbortEndsBothSides) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string source = Compressible(400000);
    recorder->PutFile(MakeFile("BIG.DAT", source));
    // Slow the instrument a little so that the read lasts several progress periods.
    instrument->SetLate(1);
    ProgressStatus progress;
    zfs.SetErrorHandler(&progress);
    MemoryFileStream copy;
    ASSERT_TRUE(zfs.ReadFileDefault("BIG.DAT", copy, 0)) << zfs.GetLastError().text;
    ASSERT_FALSE(progress.progress.empty());
    // Starts at 1 because each entry is compared with the one before it. The total is rounded
    // down: 400000 / 1024 gives 390.
    for (size_t i = 1; i < progress.progress.size(); ++i) {
        EXPECT_GE(progress.progress[i].first, progress.progress[i - 1].first);
        EXPECT_EQ(progress.progress[i].second, 400000u / 1024);
    }
    // Calling rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_TRUE(std::any_of(progress.details.begin(), progress.details.end(),
                            [](const std::string& d) { return d.rfind("Reading BIG.DAT (", 0) == 0; }));

    ProgressStatus aborting;
    aborting.abortAfter = 1;
    zfs.SetErrorHandler(&aborting);
    MemoryFileStream part;
    EXPECT_FALSE(zfs.ReadFileDefault("BIG.DAT", part, 0));
    EXPECT_LT(part.Bytes().size(), source.size());
    // The count runs across both reads: one end for the complete read and one for the aborted
    // read.
    EXPECT_EQ(recorder->RepliesSent(kTransfer_Ended), 2u) << "the aborted read closed the service's side";
    // The link is free for the next transfer.
    instrument->SetLate(0);
    // The old handler still holds a position past its mark and would abort this read as well.
    zfs.SetErrorHandler(nullptr);
    MemoryFileStream again;
    ASSERT_TRUE(zfs.ReadFileDefault("BIG.DAT", again, 0));
    EXPECT_TRUE(again.Bytes() == source);
}

TEST_F(TransferSimTest, AReadThatMeetsTheEndOfTheFileEarlySucceedsWithWhatCame) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string source = Compressible(10000);
    recorder->PutFile(MakeFile("SHORT.DAT", source));
    ASSERT_NO_FATAL_FAILURE(OpenForReading("SHORT.DAT"));
    MemoryFileStream copy;
    // Asks for 15000 bytes of a file of 10000. The engine is called directly because its length
    // argument makes such a request possible.
    EXPECT_TRUE(transfer.ReadFile("SHORT.DAT", copy, 0, 15000, TransferOptions{2048, 3, 60000}, nullptr));
    EXPECT_TRUE(transfer.EndOfFile());
    EXPECT_TRUE(copy.Bytes() == source);
}

TEST_F(TransferSimTest, WriteBlocksOutsideOneTo16383BytesBecome16384) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Set above 16384 so that the recorder's own limit is not what brings the request for 20000
    // down.
    recorder->SetLargestWriteBlock(20000);
    const std::string source = Random(40000, 11);
    // The casts give the list one element type and let the value go into the braces of
    // TransferOptions without narrowing.
    for (uint16_t asked : {uint16_t(0), uint16_t(20000)}) {
        TransferOptions options{asked, 3, 60000};
        MemoryFileStream up(source);
        ASSERT_TRUE(zfs.WriteFile("BLOCKS.BIN", up, &options)) << asked;
        // The 40000 bytes are more than two blocks of 16384, so the first block is a full one and
        // shows the size chosen.
        EXPECT_EQ(recorder->WriteBlockSizes().front(), 16384u) << asked;
    }
}

// ---- listings and formatting ----

class ListingSimTest : public TransferSimTest {
protected:
    void Fill() {
        recorder->AddFolder("CAL");
        recorder->AddFolder("LOGS");
        recorder->SetListingTexts({"Recorder A", ""});
        recorder->SetVolumeValues(123456789, 987654321012ull);
        // Names share prefixes and extensions; times go back and forth and jump.
        recorder->PutFile(MakeFile("AB0001_x.dat", std::string(100, 'a'), 800000000, 1));
        recorder->PutFile(MakeFile("AB0002_x.dat", std::string(70000, 'b'), 800000100, 2));
        // Lies 5 s before the previous file, so the difference in time is negative; the next file
        // then jumps ahead by 99999905 s.
        recorder->PutFile(MakeFile("AB0003_y.cfg", std::string(5, 'c'), 800000095, 0));
        // Sizes are spread on purpose: 70000 does not fit in 16 bits, 20000000 does not fit in 24,
        // and the last file has none.
        recorder->PutFile(MakeFile("ZZ.log", std::string(20000000, 'd'), 900000000, 0x21));
        recorder->PutFile(MakeFile("ZZ2.log", "", 900000000, 0));
    }
};

TEST_F(ListingSimTest, BothListingsMatchTheRecorder) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Fill();
    const std::vector<sim::SimFile> expected = recorder->Files();

    std::vector<std::string> folders;
    ASSERT_TRUE(zfs.EnumFolders(folders)) << zfs.GetLastError().text;
    EXPECT_EQ(folders, (std::vector<std::string>{"CAL", "LOGS"}));

    ZfsFileList files;
    ZfsListingSummary summary;
    ASSERT_TRUE(zfs.EnumFiles("", files, summary)) << zfs.GetLastError().text;
    ZfsFileList fast;
    std::vector<std::string> texts;
    ZfsListingSummary fastSummary;
    ASSERT_TRUE(zfs.FastEnum("", texts, fast, fastSummary)) << zfs.GetLastError().text;
    EXPECT_EQ(texts, (std::vector<std::string>{"Recorder A", ""}));

    // One loop holds both listings to the same order, times, sizes and attributes, so a fault in
    // decoding either shows up by file name.
    for (const ZfsFileList* list : {&files, &fast}) {
        ASSERT_EQ(list->size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ((*list)[i].name, expected[i].name);
            EXPECT_EQ((*list)[i].time, expected[i].time) << expected[i].name;
            EXPECT_EQ((*list)[i].size, expected[i].bytes.size()) << expected[i].name;
            EXPECT_EQ((*list)[i].attributes, expected[i].attributes) << expected[i].name;
        }
    }
    EXPECT_EQ(summary.fileCount, 5u);
    EXPECT_EQ(summary.secondCount, 5u);
    EXPECT_EQ(summary.valueA, 123456789u);
    EXPECT_EQ(summary.valueB, 987654321012ull);
    EXPECT_EQ(fastSummary.fileCount, 5u);
    // The second count differs by call, 5 from EnumFiles and 2 from FastEnum for the same
    // recorder, so code that uses it must know which call filled the summary.
    EXPECT_EQ(fastSummary.secondCount, 2u);
    EXPECT_EQ(fastSummary.valueA, 123456789u);
    EXPECT_EQ(fastSummary.valueB, 987654321012ull);
}

TEST_F(ListingSimTest, ListingsOfOtherFolders) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Fill();
    ZfsFileList files;
    std::vector<std::string> texts;
    ZfsListingSummary summary;
    // A known folder without files lists as the end record alone: empty.
    ASSERT_TRUE(zfs.FastEnum("CAL", texts, files, summary)) << zfs.GetLastError().text;
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(texts.empty());
    EXPECT_FALSE(zfs.FastEnum("NOPE", texts, files, summary));
    EXPECT_EQ(zfs.GetLastError().code, sim::kSimErrNoSuchFolder);
    EXPECT_FALSE(zfs.EnumFiles("NOPE", files, summary));
    EXPECT_EQ(zfs.GetLastError().code, sim::kSimErrNoSuchFolder);
    EXPECT_FALSE(zfs.FastEnum(std::string(256, 'f').c_str(), texts, files, summary));
    // The code differs from that of an unknown folder, which shows that the name was refused for
    // its length and not looked up in vain.
    EXPECT_EQ(zfs.GetLastError().code, kZcpErrInvalidParameter);
    EXPECT_EQ(zfs.GetLastError().text, kZfsTextFolderTooLong);
}

TEST_F(ListingSimTest, FormattingEmptiesTheRecorder) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Fill();
    ASSERT_TRUE(zfs.FormatVolume()) << zfs.GetLastError().text;
    // Checked at the recorder first, then through a listing, which must succeed on an empty volume
    // and not report an error.
    EXPECT_TRUE(recorder->Files().empty());
    ZfsFileList files;
    ZfsListingSummary summary;
    ASSERT_TRUE(zfs.EnumFiles("", files, summary));
    EXPECT_TRUE(files.empty());
}

}  // namespace

}  // namespace tessaro
