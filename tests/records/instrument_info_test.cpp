// The instrument description's cache record, the cache files and their names, and the
// description queries' handling of malformed answers (scripted through a loopback).
#include "records/instrument_info.h"
#include "zcp/zcp_responder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "records/system_cache.h"
#include "records/zts_types.h"
#include "tests/support/temp_folder.h"
#include "zcp/zcp_loopback.h"

namespace tessaro {

namespace {

// A small description: two texts, a status, one structure, one stream with a fixed
// sub-record and a sub-table.
void Fill(InstrumentInfo& info) {
    // These two texts also name the description's cache file: "AB" and "K4" give AB-K4.sysInfo,
    // which the bit flip test opens by name.
    info.systemInfo.texts[1] = "AB";
    info.systemInfo.texts[4] = "K4";
    info.systemInfo.definitionVersion = 3;
    // Eight different bytes, so a swapped or cut time cannot read back equal by chance.
    info.systemInfo.informationTime = 0x0102030405060708;
    info.status = SamplingStatus{2, 0x11, 0x22, 7};
    info.structures.push_back(SensorStructure{"Cfg", {1, 2, 3, 4, 5}});
    info.streams.emplace_back();
    SampleStream& s = info.streams.back();
    s.index = 0;
    s.kind = 3;
    s.timing.shortBlock[0] = 0xA1;
    s.timing.longBlock[19] = 0xB2;
    s.info.main.Begin(1, "Main", "Main", 0, 0);
    s.info.main.AddField("v", "m/s", kZtsFloat, 4);
    s.info.main.UpdateSizes();
    // With false as its last argument the record is kept among fixedRecords, where the read-back
    // test expects exactly one; "Profile", added with true, is not counted there. Each reference
    // is finished with before the next AddSubTable call, so it need not stay valid across one.
    SampleRecordInfo& fixed = s.info.AddSubTable(40, "Bottom", false);
    fixed.flags = 0x80;
    fixed.AddField("r", "m", kZtsFloat, 4);
    fixed.UpdateSizes();
    SampleRecordInfo& table = s.info.AddSubTable(41, "Profile", true);
    table.AddField("c", "", kZtsShort, 8);
    table.UpdateSizes();
    s.info.UpdateSize();
    // The description has a timing of its own besides the stream's. The two are written and
    // compared separately, so both are set here.
    info.timing = s.timing;
}

// Serialises into a generous buffer and then cuts it to what was written, so the result's size is
// the record's size. The check is an EXPECT because gtest's ASSERT macros need a function that
// returns void.
std::vector<uint8_t> Record(const InstrumentInfo& info) {
    std::vector<uint8_t> buffer(65535);
    ByteWriter writer(buffer.data(), buffer.size());
    EXPECT_TRUE(info.Write(writer));
    buffer.resize(writer.Offset());
    return buffer;
}

// Builds a definition with one plain member and one array. UpdateSize comes after the members,
// because the cache test compares the resulting size with the one read back.
std::unique_ptr<ZtsStructureDef> Structure(const char* name) {
    auto s = std::make_unique<ZtsStructureDef>();
    s->Begin(name);
    s->AddMember("a", kZtsByte);
    s->AddArray("b", kZtsFloat, 3, "m");
    s->UpdateSize();
    return s;
}

}  // namespace

// ---- the record -------------------------------------------------------------------------

TEST(InstrumentInfo, RecordReadsBackInItsMarkedOrder) {
    InstrumentInfo info;
    Fill(info);
    const std::vector<uint8_t> bytes = Record(info);
    // The first marker, the first text's length (two characters and the zero).
    ASSERT_GE(bytes.size(), 4u);
    // Both words are stored low byte first: 00 A9 is the marker 0xA900, and 01 00 is 1. Fill
    // leaves texts[0] empty, so its length counts just the closing zero.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0x00, 0xA9, 0x01, 0x00}));

    InstrumentInfo back;
    ByteReader reader(bytes.data(), bytes.size());
    ASSERT_TRUE(back.Read(reader));
    // Nothing may be left over: a reader that stopped early would still have returned true above.
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_EQ(back.systemInfo.texts[1], "AB");
    EXPECT_EQ(back.systemInfo.informationTime, 0x0102030405060708);
    EXPECT_EQ(back.status, info.status);
    EXPECT_EQ(back.structures, info.structures);
    ASSERT_EQ(back.streams.size(), 1u);
    EXPECT_EQ(back.streams[0].kind, 3);
    EXPECT_EQ(back.streams[0].timing, info.streams[0].timing);
    EXPECT_EQ(back.streams[0].info.main, info.streams[0].info.main);
    ASSERT_EQ(back.streams[0].info.fixedRecords.size(), 1u);
    EXPECT_EQ(back.streams[0].info.fixedRecords[0], info.streams[0].info.fixedRecords[0]);
    EXPECT_EQ(back.timing, info.timing);
    // Writing the copy again covers what is not compared one by one above, such as texts[4], the
    // definition version and the "Profile" sub-table.
    EXPECT_EQ(Record(back), bytes);
}

TEST(InstrumentInfo, RecordWithAWrongOrMissingPartIsRefused) {
    InstrumentInfo info;
    Fill(info);
    const std::vector<uint8_t> good = Record(info);
    // Where the structures' marker 0xA902 stands.
    size_t at = 0;
    while (at + 1 < good.size() && !(good[at] == 0x02 && good[at + 1] == 0xA9)) ++at;
    // If the marker is not found, the search stops with at + 1 equal to the size. This assert then
    // ends the test before the edits below use the position.
    ASSERT_LT(at + 1, good.size());

    std::vector<uint8_t> wrongMarker = good;
    wrongMarker[at] = 0x03;  // 0xA903 where 0xA902 belongs
    std::vector<uint8_t> hugeCount = good;
    // The structure count follows its marker in two bytes. Fill adds one structure, and this turns
    // the count into 65535, far more than the remaining bytes can hold.
    hugeCount[at + 2] = 0xFF;
    hugeCount[at + 3] = 0xFF;
    const struct {
        const char* legend;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"third marker 0xA903", wrongMarker},
        {"structure count beyond the record", hugeCount},
        {"cut before the stream timing", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        InstrumentInfo back;
        ByteReader reader(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(back.Read(reader)) << c.legend;
    }
    // A writer without room for the whole record fails.
    std::vector<uint8_t> small(good.size() - 1);
    // One byte too few is the tightest case: nearly everything fits, so Write has to notice the
    // failure at the very end of the record.
    ByteWriter writer(small.data(), small.size());
    EXPECT_FALSE(info.Write(writer));
}

// ---- names and folder -------------------------------------------------------------------

TEST(SystemCache, NamesKeepSafeTextsAndMarkChangedOnesWithTheirHash) {
    // Each part must work as a piece of a file name. A text that needs no change stays bare. A
    // changed one gets "_" and eight hex digits hashed from the text, so "a/b" becomes
    // "a_b_3A8E75C1". A leading dot is replaced too, as ".hidden" shows.
    const struct {
        const char* text;
        const char* part;
    } cases[] = {
        {"AB", "AB"},
        {"Rio-0042", "Rio-0042"},
        {"A_B", "A_B"},
        {"a/b", "a_b_3A8E75C1"},  // not the same file as "a_b" or "A_B"
        {"..", "__A3D4A70D"},
        {"", "__811C9DC5"},
        {".hidden", "_hidden_4747F185"},
    };
    for (const auto& c : cases) EXPECT_EQ(CacheNamePart(c.text), c.part) << c.text;
    // A null text counts as an empty one and gives the same name.
    EXPECT_EQ(CacheNamePart(nullptr), CacheNamePart(""));
    // A long text is cut and marked: 100 characters, "_", eight hex digits.
    const std::string longName = CacheNamePart(std::string(300, 'x').c_str());
    EXPECT_EQ(longName.size(), 109u);
    EXPECT_EQ(longName.substr(0, 100), std::string(100, 'x'));

    EXPECT_EQ(ZtsDefinitionCachePath("/F", "AB", 3), "/F/AB.3.sysZts");
    // The version is printed unsigned over its full 16 bits; through a signed 16-bit type 65535
    // would come out as -1.
    EXPECT_EQ(ZtsDefinitionCachePath("/F", "AB", 65535), "/F/AB.65535.sysZts");
    EXPECT_EQ(InstrumentInfoCachePath("/F", "AB", "K4"), "/F/AB-K4.sysInfo");
    // An empty folder means that there is no cache. Joining it with the name would give
    // "/AB.3.sysZts", a file in the root folder, so the path must be empty as well.
    EXPECT_EQ(ZtsDefinitionCachePath("", "AB", 3), "");
    EXPECT_EQ(InstrumentInfoCachePath("", "AB", "K4"), "");
}

TEST(SystemCache, FolderIsMadeBelowTheUserCacheFolderOrNotAtAll) {
    TempFolder temp;
    const char* old = getenv("XDG_CACHE_HOME");
    // The value is copied before the first setenv, which may invalidate the string that getenv
    // returned. Afterwards the old pointer is used only to tell whether the variable was set.
    const std::string saved = old ? old : "";
    setenv("XDG_CACHE_HOME", temp.Path().c_str(), 1);
    const std::string folder = DefaultSystemCacheFolder();
    EXPECT_EQ(folder, temp.Path() + "/Redozoziro3/ZssSystemCache");
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The mask drops the file type bits; what stays must give access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A cache home that cannot hold folders: no folder, so no cache, and no fallback.
    TempFolder::WriteBytes(temp.File("plain"), {1});
    // A plain file stands where a folder is needed, so no folder can be made below it.
    setenv("XDG_CACHE_HOME", temp.File("plain").c_str(), 1);
    EXPECT_EQ(DefaultSystemCacheFolder(), "");
    // Unset and empty are different states of a variable, so one that was missing is removed again
    // instead of being set to "". The environment belongs to the whole process and would carry
    // over into later tests.
    if (old) {
        setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_CACHE_HOME");
    }

    SetSystemCacheFolder(folder);
    EXPECT_EQ(GetSystemCacheFolder(), folder);
    // The chosen folder is held outside any object and outlives the test, so it is emptied here
    // rather than left pointing into this test's temporary folder.
    SetSystemCacheFolder("");
}

// ---- definition cache -------------------------------------------------------------------

TEST(SystemCache, DefinitionsReadBackInTheirOrder) {
    TempFolder temp;
    ZtsDefinitionList list;
    // "Second" goes in before "First" so that a cache that sorted by name would fail the checks
    // below.
    list.Add(Structure("Second"));
    list.Add(Structure("First"));
    ASSERT_TRUE(SaveZtsDefinitionCache(temp.Path(), "AB", 3, list));
    EXPECT_EQ(temp.Entries(), std::vector<std::string>{"AB.3.sysZts"});
    const std::vector<uint8_t> bytes = TempFolder::ReadBytes(temp.File("AB.3.sysZts"));
    ASSERT_GE(bytes.size(), 4u);
    // The file begins with its own total length in 32 bits, low byte first, and that length
    // includes these four bytes.
    EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24, int(bytes.size()));

    ZtsDefinitionList back;
    ASSERT_TRUE(LoadZtsDefinitionCache(temp.Path(), "AB", 3, back));
    ASSERT_EQ(back.GetCount(), 2);
    // At hands out the base type. The cast is valid because this list was filled with structure
    // definitions alone.
    EXPECT_EQ(static_cast<ZtsStructureDef*>(back.At(0))->name, "Second");
    EXPECT_EQ(static_cast<ZtsStructureDef*>(back.At(1))->name, "First");
    EXPECT_EQ(back.At(0)->size, list.At(0)->size);
    // Another version is another file.
    EXPECT_FALSE(LoadZtsDefinitionCache(temp.Path(), "AB", 4, back));
    // The failed load leaves the caller's list alone: the two definitions from the earlier load
    // are still there.
    EXPECT_EQ(back.GetCount(), 2);
}

TEST(SystemCache, DamagedDefinitionFilesAreNotLoaded) {
    TempFolder temp;
    ZtsDefinitionList list;
    list.Add(Structure("S"));
    ASSERT_TRUE(SaveZtsDefinitionCache(temp.Path(), "AB", 3, list));
    const std::string path = temp.File("AB.3.sysZts");
    const std::vector<uint8_t> good = TempFolder::ReadBytes(path);

    std::vector<uint8_t> wrongLength = good;
    // Flipping the lowest bit moves the stored length by one while the definitions behind it stay
    // intact, so the length check has to catch this.
    wrongLength[0] ^= 1;
    std::vector<uint8_t> tooLarge(65535, 0);
    // FF FF 00 00 is 65535, so here the stored length agrees with the file's size. A match between
    // the two is not enough to have the file accepted.
    tooLarge[0] = 0xFF;
    tooLarge[1] = 0xFF;
    std::vector<uint8_t> grown = good;
    grown.push_back(0);
    const struct {
        const char* legend;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"first four bytes differ from the length", wrongLength},
        {"65535 bytes", tooLarge},
        {"a byte more than the block", grown},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        TempFolder::WriteBytes(path, c.bytes);
        ZtsDefinitionList back;
        EXPECT_FALSE(LoadZtsDefinitionCache(temp.Path(), "AB", 3, back)) << c.legend;
        // A refused file must not leave part of its definitions in the list.
        EXPECT_EQ(back.GetCount(), 0) << c.legend;
    }
    // Every single-bit flip either still gives one whole definition or nothing.
    for (size_t at = 0; at < good.size(); ++at) {
        std::vector<uint8_t> bytes = good;
        // One bit is flipped in each byte, and its place moves with the offset: byte 3 is changed
        // by 0x08, byte 9 by 0x02.
        bytes[at] ^= uint8_t(1u << (at % 8));
        TempFolder::WriteBytes(path, bytes);
        ZtsDefinitionList back;
        const bool loaded = LoadZtsDefinitionCache(temp.Path(), "AB", 3, back);
        // Some flips, such as one in a letter of a name, can still give a readable definition. The
        // test therefore ties the count to the result instead of demanding a refusal.
        EXPECT_EQ(back.GetCount(), loaded ? 1 : 0) << at;
    }
}

TEST(SystemCache, EveryBitFlipOfADescriptionIsReadWholeOrRefused) {
    TempFolder temp;
    InstrumentInfo info;
    Fill(info);
    ASSERT_TRUE(SaveInstrumentInfoCache(temp.Path(), info));
    const std::string path = temp.File("AB-K4.sysInfo");
    const std::vector<uint8_t> good = TempFolder::ReadBytes(path);
    // The file holds the bare record, without the leading length that the definition cache has.
    // The flips below therefore hit the record's own bytes.
    ASSERT_EQ(good, Record(info));
    // Refusals are counted so that a loader which accepted every damaged file could not pass
    // through the skip below.
    size_t refused = 0;
    for (size_t at = 0; at < good.size(); ++at) {
        std::vector<uint8_t> bytes = good;
        bytes[at] ^= uint8_t(1u << (at % 8));
        TempFolder::WriteBytes(path, bytes);
        InstrumentInfo back;
        if (LoadInstrumentInfoCache(temp.Path(), "AB", "K4", back)) continue;
        ++refused;
        // A refused record must leave the description empty, even when the damage comes after
        // parts that were already read.
        EXPECT_TRUE(back.systemInfo.texts[1].empty()) << at;
        EXPECT_TRUE(back.streams.empty() && back.structures.empty()) << at;
    }
    // Markers, counts and lengths make up a good share of a small record.
    EXPECT_GT(refused, 20u);
    ClearSystemCache(temp.Path());
    EXPECT_TRUE(temp.Entries().empty());
}

// ---- malformed answers, scripted through a loopback ---------------------------------------

namespace {

// Answers every packet with the next scripted run of results.
class Script final : public IZcpPacketHandler {
public:
    // One result as it goes over the wire. The name may be null, and the flags tell where the
    // result stands in its sequence.
    struct Result {
        const char* name;
        uint8_t kind;
        std::vector<uint8_t> bytes;
        uint8_t flags;
    };
    // Each packet uses up one run, from the front, whatever the packet asks for. The tests must
    // therefore list their runs in the order of their requests. With no run left the packet gets
    // no answer.
    void HandlePacket(ZcpPacket&, ZcpClient& answer) override {
        if (runs.empty()) return;
        ZcpResponder responder;
        responder.Attach(answer.GetWriter());
        for (const Result& r : runs.front()) {
            responder.SendResult(r.name, r.kind, r.bytes.data(), uint32_t(r.bytes.size()), r.flags);
        }
        // Erased only after the loop, which reads its results straight out of this run.
        runs.erase(runs.begin());
    }
    std::vector<std::vector<Result>> runs;
};

// A sequence starts with kFirst and ends with kLast. Results in between carry 0, and a result that
// stands alone carries both.
constexpr uint8_t kFirst = kZcpResult_FirstFragment;
constexpr uint8_t kLast = kZcpResult_LastFragment;

std::vector<uint8_t> Block(const SampleRecordInfo& r) {
    std::vector<uint8_t> b(r.SerializedSize());
    r.Serialize(b.data(), uint32_t(b.size()));
    return b;
}

}  // namespace

TEST(DescriptionQueries, SampleInfoSequenceWithTooFewBlocksIsIncomplete) {
    InstrumentInfo info;
    Fill(info);
    const std::vector<uint8_t> block = Block(info.streams[0].info.main);
    Script script;
    ZcpLoopback loop;
    ASSERT_TRUE(loop.Setup(&script, 65536));
    SamplingClient client;
    client.SetClient(&loop.ClientB());

    // The first result announces two blocks (2, low byte first), but one block follows before the
    // closing result. The count and the closing flag disagree, which makes the response
    // incomplete.
    script.runs = {{{nullptr, 6, {2, 0}, kFirst}, {"SampleInfo", 15, block, 0}, {nullptr, 0, {}, kLast}}};
    SampleRecordInfoArray list;
    EXPECT_FALSE(GetSampleInfo(client, list));
    EXPECT_EQ(client.GetLastError().code, kZcpErrInvalidResponse);
    EXPECT_EQ(client.GetLastError().text, "'GetSampleInfo' failed: Incomplete response");
    EXPECT_EQ(list.size(), 1u);  // what came stays

    // A block that does not parse, and a result of another name.
    std::vector<uint8_t> broken = block;
    broken[0] = 0;
    // Two runs for the two requests below. Neither has a closing result, because each request is
    // expected to fail at its second result.
    script.runs = {{{nullptr, 6, {1, 0}, kFirst}, {"SampleInfo", 15, broken, 0}},
                   {{nullptr, 6, {1, 0}, kFirst}, {"Other", 15, block, 0}}};
    SampleStream entry;
    EXPECT_FALSE(GetSampleStreamInfo(client, 0, entry));
    EXPECT_EQ(client.GetLastError().code, kZcpErrInvalidData);
    EXPECT_EQ(client.GetLastError().text, "'GetSampleInfo' failed: Invalid format");
    EXPECT_FALSE(GetStreamSampleInfo(client, 0, list));
    EXPECT_EQ(client.GetLastError().text, "'GetSampleStreamInfo' failed: Invalid response");
}

TEST(DescriptionQueries, ChunkedStructureMustCarryExactlyItsUsedSize) {
    Script script;
    ZcpLoopback loop;
    ASSERT_TRUE(loop.Setup(&script, 65536));
    SamplingClient client;
    client.SetClient(&loop.ClientB());
    // Total 100, used 60, data type 15; then the chunks.
    const std::vector<uint8_t> header = {100, 0, 60, 0, 15};
    // Builds the answer to one get: the header, then one nameless result per chunk size, filled
    // with 0x5A. Only the last chunk carries the closing flag.
    auto run = [&header](std::vector<size_t> chunks) {
        std::vector<Script::Result> r = {{"Cfg", 0, header, kFirst}};
        for (size_t i = 0; i < chunks.size(); ++i) {
            r.push_back({nullptr, 0, std::vector<uint8_t>(chunks[i], 0x5A), uint8_t(i + 1 == chunks.size() ? kLast : 0)});
        }
        return r;
    };
    // One run for each SendGet below. 40 + 30 = 70 bytes is more than the used size of 60 and is
    // refused; 40 + 20 = 60 fits exactly. The third answer has a plain value instead of the
    // chunked header, and the fourth has no name.
    script.runs = {run({40, 30}), run({40, 20}), {{"Cfg", 4, {1}, kFirst | kLast}}, {{nullptr, 15, {1}, kFirst | kLast}}};

    SensorStructure s{"Cfg", {}};
    loop.ClientB().SendGet("Cfg");
    EXPECT_FALSE(client.GetStructureData(s));
    EXPECT_EQ(client.GetLastError().text, "Invalid response to 'get' command.");

    loop.ClientB().SendGet("Cfg");
    ASSERT_TRUE(client.GetStructureData(s)) << client.GetLastError().text;
    // The data gets the total size of 100, not the used size of 60. The chunks fill the first 60
    // bytes and the other 40 are zero.
    ASSERT_EQ(s.data.size(), 100u);
    EXPECT_EQ(std::vector<uint8_t>(s.data.begin(), s.data.begin() + 60), std::vector<uint8_t>(60, 0x5A));
    EXPECT_EQ(std::vector<uint8_t>(s.data.begin() + 60, s.data.end()), std::vector<uint8_t>(40, 0));

    loop.ClientB().SendGet("Cfg");
    EXPECT_FALSE(client.GetStructureData(s));
    EXPECT_EQ(client.GetLastError().text, "Invalid response to 'get' command.");
    loop.ClientB().SendGet("Cfg");
    EXPECT_FALSE(client.GetStructureData(s));
    EXPECT_EQ(client.GetLastError().text, "'Get' failed: Unrecognized response");
    EXPECT_EQ(s.data.size(), 100u);  // the failed reads left it as it was
}

}  // namespace tessaro
