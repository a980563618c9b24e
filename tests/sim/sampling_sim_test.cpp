// The sampling client, the instrument description and the definition cache against the
// simulated instrument's sampling service over a pseudo-terminal.
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/stopwatch.h"
#include "records/instrument_info.h"
#include "records/system_cache.h"
#include "records/zdff_capture.h"
#include "records/zts_types.h"
#include "sim/sim_sampling.h"
#include "sim_fixture.h"
#include "tests/support/temp_folder.h"
#include "zcp/sampling_client.h"

namespace tessaro {

namespace {

// A prepared instrument (state 1) with two configuration stamps, two sensor structures
// (one small, one large enough to come in fragments) and two sample streams.
const char kSamplingInstrument[] =
    "text 2 Rio-0042\n"
    "text 5 K4X\n"
    "version 7\n"
    "number-b 1\n"
    "value-c 11 00 00 00 22 00 00 00\n"
    "blob Small 40 40\n"
    "blob Config 6000 4100\n"
    "struct Small a:byte b:word\n"
    "struct Config serial:dword depth:float count:word\n";

// The sub lines belong to the stream line above them, so the first stream has three record
// descriptions (itself, Bottom and Profile) and the second has one. The client addresses streams
// by position, 0 and 1; the numbers 3 and 5 come back as their kind.
const char kSensors[] =
    "sensor Small Config\n"
    "stream 3 Velocity vel:float*4 amp:byte*4\n"
    "sub fixed 40 Bottom range:float*4\n"
    "sub table 41 Profile cell:short*8\n"
    "stream 5 Heading hdg:float\n";

// Each test calls Start itself, because the scripts differ from test to test. The sensor
// configuration stays in the fixture after the service is built from it, so that results can be
// compared with it.
class SamplingSimTest : public SimLinkTest {
protected:
    // The order matters: the script must be applied before the service is built from the
    // configuration, and the service must be listed before Connect. A script that does not parse
    // fails the test with its reason.
    void Start(const std::string& instrumentScript, const std::string& sensorScript = kSensors) {
        std::string reason;
        ASSERT_TRUE(sensors.ApplyScript(sensorScript, &reason)) << reason;
        service = std::make_shared<sim::SimSamplingService>(sensors);
        services = {service};
        ASSERT_NO_FATAL_FAILURE(Connect(instrumentScript));
        sampling.SetClient(&client);
        // An empty folder name means no cache at all, so a temporary folder that could not be made
        // has to fail here and not quietly change what the tests measure.
        ASSERT_FALSE(cache.Path().empty());
    }

    // A new connection of the host to the same instrument: fresh description and
    // definitions, and the short information asked again.
    bool Describe(InstrumentInfo& info, ZtsDefinitionList& defs, const std::string& folder) {
        // Only the client is attached anew. The instrument and its service run on, so their
        // command lists and request counts add up over several calls, and tests compare them
        // before and after.
        client.Attach(&reader, &writer);
        return DescribeInstrument(sampling, folder, info, defs);
    }

    // The name joins texts 2 and 5 of the instrument script, while the definition file below uses
    // text 2 and the definition version.
    std::string InfoFile() const { return cache.File("Rio-0042-K4X.sysInfo"); }
    std::string ZtsFile() const { return cache.File("Rio-0042.7.sysZts"); }

    sim::SimSamplingConfig sensors;
    std::shared_ptr<sim::SimSamplingService> service;
    SamplingClient sampling;
    TempFolder cache;
};

// ---- description and cache ----

TEST_F(SamplingSimTest, DescriptionIsGatheredAndBothCacheFilesAreWritten) {
    ASSERT_NO_FATAL_FAILURE(Start(kSamplingInstrument));
    InstrumentInfo info;
    ZtsDefinitionList defs;
    ASSERT_TRUE(Describe(info, defs, cache.Path())) << sampling.GetLastError().text;

    // Set when the description was asked from the instrument, clear when it came from the cache
    // file.
    EXPECT_TRUE(info.refreshed);
    EXPECT_STREQ(SystemNameOf(info.systemInfo), "Rio-0042");
    EXPECT_EQ(info.systemInfo.definitionVersion, 7);
    EXPECT_EQ(info.status.state, 1);
    // The eight value-c bytes hold two 32-bit stamps, low byte first: 11 00 00 00 reads as 0x11.
    EXPECT_EQ(info.status.firstStamp, 0x11u);
    EXPECT_EQ(info.status.secondStamp, 0x22u);

    ASSERT_EQ(info.structures.size(), 2u);
    // The structures come in the order of the script's sensor line.
    EXPECT_EQ(info.structures[0].name, "Small");
    EXPECT_EQ(info.structures[0].data, sim::SimConfig::BlobBytes(40, 40));
    // The fragmented one: 4100 bytes used, padded with zeros to its 6000.
    EXPECT_EQ(info.structures[1].name, "Config");
    EXPECT_EQ(info.structures[1].data, sim::SimConfig::BlobBytes(6000, 4100));

    ASSERT_EQ(info.streams.size(), 2u);
    for (uint16_t i = 0; i < 2; ++i) {
        const SampleStream& s = info.streams[i];
        EXPECT_EQ(s.index, i);
        EXPECT_EQ(s.kind, sensors.streams[i].kind);
        EXPECT_EQ(s.timing, sim::SimStreamTiming(i));
        EXPECT_EQ(s.info.main, sensors.streams[i].info.main);
    }
    ASSERT_EQ(info.streams[0].info.fixedRecords.size(), 1u);
    ASSERT_EQ(info.streams[0].info.tables.size(), 1u);
    EXPECT_STREQ(info.streams[0].info.fixedRecords[0].recordName, "Bottom");
    EXPECT_STREQ(info.streams[0].info.tables[0].recordName, "Profile");
    // The description's own timing is that of stream 0.
    EXPECT_EQ(info.timing, sim::SimStreamTiming(0));

    ASSERT_EQ(defs.GetCount(), 2);
    EXPECT_NE(defs.FindByName("Small"), nullptr);
    EXPECT_NE(defs.FindByName("Config"), nullptr);
    // One getInfo request for the definition of each of the two structures.
    EXPECT_EQ(instrument->GetInfoRequests(), 2u);

    // The whole listing is compared, so a leftover temporary file would fail the test as well.
    EXPECT_EQ(cache.Entries(), (std::vector<std::string>{"Rio-0042-K4X.sysInfo", "Rio-0042.7.sysZts"}));

    // Both files read back into what was gathered.
    InstrumentInfo loaded;
    ASSERT_TRUE(LoadInstrumentInfoCache(cache.Path(), "Rio-0042", "K4X", loaded));
    EXPECT_EQ(loaded.structures, info.structures);
    ASSERT_EQ(loaded.streams.size(), 2u);
    EXPECT_EQ(loaded.streams[0].info.main, info.streams[0].info.main);
    EXPECT_EQ(loaded.streams[1].timing, info.streams[1].timing);
    ZtsDefinitionList reloaded;
    // The definition cache is looked up by system name and version, without the second text that
    // the description's cache needs.
    ASSERT_TRUE(LoadZtsDefinitionCache(cache.Path(), "Rio-0042", 7, reloaded));
    EXPECT_EQ(reloaded.GetCount(), 2);
}

TEST_F(SamplingSimTest, SecondConnectionAsksOnlyForTheSystemInformation) {
    ASSERT_NO_FATAL_FAILURE(Start(kSamplingInstrument));
    {
        InstrumentInfo info;
        ZtsDefinitionList defs;
        ASSERT_TRUE(Describe(info, defs, cache.Path())) << sampling.GetLastError().text;
    }
    // Taken after the first connection, so whatever the second one sends shows up as a difference.
    const size_t commands = instrument->Commands().size();
    const size_t sampling117 = service->SamplingCommands().size();
    const auto infoBytes = TempFolder::ReadBytes(InfoFile());

    InstrumentInfo info;
    ZtsDefinitionList defs;
    ASSERT_TRUE(Describe(info, defs, cache.Path())) << sampling.GetLastError().text;
    EXPECT_FALSE(info.refreshed);
    // No command, no getInfo, no sampling request: only the system packets went out.
    EXPECT_EQ(instrument->Commands().size(), commands);
    // Still the two requests of the first connection, as is the single structure query below.
    EXPECT_EQ(instrument->GetInfoRequests(), 2u);
    EXPECT_EQ(service->SamplingCommands().size(), sampling117);
    EXPECT_EQ(service->Requests("GetSensorStructures"), 1u);
    // The description came from the cache whole.
    ASSERT_EQ(info.streams.size(), 2u);
    EXPECT_EQ(info.structures.size(), 2u);
    EXPECT_EQ(defs.GetCount(), 2);
    // Equal bytes show that the file was not written again, since a rewritten one would carry a
    // new information time.
    EXPECT_EQ(TempFolder::ReadBytes(InfoFile()), infoBytes);
}

// What a repeated connection asks for, by the instrument's state and stamps.
TEST_F(SamplingSimTest, RepeatedConnectionAsksByStateAndStamps) {
    // The lines are appended to the common script, where a later line replaces an earlier one:
    // number-b 2 overrides the number-b 1 above it.
    const struct {
        const char* legend;
        const char* lines;
        bool rebuilt;
        std::vector<uint8_t> sampling117;  // type-117 commands of the second connection
    } cases[] = {
        {"prepared, stamps set: nothing beyond the system information", "", false, {}},
        {"sampling: the status as well", "number-b 2\n", false, {23}},
        {"both stamps 0: rebuilt every time", "value-c 00 00 00 00 00 00 00 00\n", true, {}},
        {"not prepared: only stream 0's timing", "number-b 0\n", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        // All cases run in one test body, so the link of the previous case is taken down by hand.
        // This also happens before the first Start, and googletest calls TearDown once more at the
        // end.
        TearDown();
        // Both configurations go back to their defaults, so that nothing set by the previous
        // case's scripts carries over into this one.
        config = sim::SimConfig{};
        sensors = sim::SimSamplingConfig{};
        ASSERT_NO_FATAL_FAILURE(Start(std::string(kSamplingInstrument) + c.lines));
        // The reference into the array gives the case's index, so the cases use folders 0 to 3.
        // With a shared folder, a first connection could find the cache of the case before it.
        const std::string folder = cache.File(std::to_string(&c - cases));
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        InstrumentInfo first;
        ZtsDefinitionList defs;
        ASSERT_TRUE(Describe(first, defs, folder)) << sampling.GetLastError().text;
        // An instrument in state 0 has no streams to describe yet; the other states must deliver
        // them.
        EXPECT_EQ(first.streams.empty(), first.status.state == 0);
        const size_t before = service->SamplingCommands().size();
        const uint32_t structures = service->Requests("GetSensorStructures");

        InstrumentInfo second;
        ZtsDefinitionList defs2;
        ASSERT_TRUE(Describe(second, defs2, folder)) << sampling.GetLastError().text;
        EXPECT_EQ(second.refreshed, c.rebuilt);
        EXPECT_EQ(service->Requests("GetSensorStructures"), structures + (c.rebuilt ? 1 : 0));
        const std::vector<uint8_t> all = service->SamplingCommands();
        // Only the commands added since the first connection are compared. For the sampling case
        // that is the single status query 23.
        EXPECT_EQ(std::vector<uint8_t>(all.begin() + long(before), all.end()), c.sampling117);
        EXPECT_EQ(instrument->GetInfoRequests(), 2u);  // the definitions came from the cache
    }
}

TEST_F(SamplingSimTest, WithoutACacheFolderNothingIsWrittenAndEverythingIsAsked) {
    ASSERT_NO_FATAL_FAILURE(Start(kSamplingInstrument));
    for (int round = 0; round < 2; ++round) {
        InstrumentInfo info;
        ZtsDefinitionList defs;
        ASSERT_TRUE(Describe(info, defs, "")) << sampling.GetLastError().text;
        EXPECT_TRUE(info.refreshed);
    }
    // One query in each round, and below two getInfo requests in each: without a folder the second
    // round finds nothing to reuse.
    EXPECT_EQ(service->Requests("GetSensorStructures"), 2u);
    EXPECT_EQ(instrument->GetInfoRequests(), 4u);
    EXPECT_TRUE(cache.Entries().empty());
}

TEST_F(SamplingSimTest, NamesWithSeparatorsStayInsideTheCacheFolder) {
    // The appended text lines replace the plain names of the common script.
    const std::string script =
        std::string(kSamplingInstrument) + "text 2 ../../x/..\ntext 5 a/../b\n";
    ASSERT_NO_FATAL_FAILURE(Start(script));
    // The cache gets a folder of its own inside the temporary one, so a file that climbed out by
    // one level would appear beside it in the listing below.
    const std::string folder = cache.File("cache");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    InstrumentInfo info;
    ZtsDefinitionList defs;
    ASSERT_TRUE(Describe(info, defs, folder)) << sampling.GetLastError().text;

    EXPECT_EQ(cache.Entries(), std::vector<std::string>{"cache"});
    // A slash and a leading dot each become an underscore, dots further in stay, and an underscore
    // with eight hex digits is added: a/../b starts as a_.._b. A name that needs no change, such
    // as Rio-0042, gets no such ending.
    EXPECT_EQ(cache.Entries(folder),
              (std::vector<std::string>{"_._.._x_.._B14C2652-a_.._b_EAB86698.sysInfo",
                                        "_._.._x_.._B14C2652.7.sysZts"}));
    // And they are found again by the same texts.
    InstrumentInfo again;
    ZtsDefinitionList defs2;
    ASSERT_TRUE(Describe(again, defs2, folder));
    EXPECT_FALSE(again.refreshed);
    EXPECT_EQ(instrument->GetInfoRequests(), 2u);
}

// A damaged file is ignored: the description is asked for again and the file written
// anew.
TEST_F(SamplingSimTest, DamagedCacheFilesAreIgnoredAndReplaced) {
    ASSERT_NO_FATAL_FAILURE(Start(kSamplingInstrument));
    {
        InstrumentInfo info;
        ZtsDefinitionList defs;
        ASSERT_TRUE(Describe(info, defs, cache.Path()));
    }
    // The intact bytes are the source of every damaged variant and the measure for the rewritten
    // files.
    const auto goodInfo = TempFolder::ReadBytes(InfoFile());
    const auto goodZts = TempFolder::ReadBytes(ZtsFile());
    // These minimum sizes keep the damage below within the data: nine bytes can be cut off, and
    // byte 4 exists.
    ASSERT_GT(goodInfo.size(), 100u);
    ASSERT_GT(goodZts.size(), 40u);

    struct Damage {
        const char* legend;
        std::vector<uint8_t> info;
        std::vector<uint8_t> zts;
    };
    // The vector is taken by value, so the intact bytes stay as they are.
    auto truncated = [](std::vector<uint8_t> v) {
        v.resize(v.size() - 9);
        return v;
    };
    auto flipped = [](std::vector<uint8_t> v, size_t at) {
        // Flips a single bit, which turns a count of 2 into 6, more entries than the file holds.
        v[at] ^= 0x04;
        return v;
    };
    // The description's sensor-structure count follows its marker 0xA902.
    size_t structureCount = 0;
    // The marker is stored low byte first, so 02 is looked for before A9. Zero can stand for not
    // found, because a hit gives at least 2.
    for (size_t i = 0; i + 2 < goodInfo.size() && structureCount == 0; ++i) {
        if (goodInfo[i] == 0x02 && goodInfo[i + 1] == 0xA9) structureCount = i + 2;
    }
    ASSERT_NE(structureCount, 0u);
    const Damage cases[] = {
        {"both truncated", truncated(goodInfo), truncated(goodZts)},
        // The sensor-structure count of the description; the definition count of the block.
        {"bits flipped", flipped(goodInfo, structureCount), flipped(goodZts, 4)},
        {"both empty", {}, {}},
    };
    // The first connection has already made a query, so counting goes on from there.
    uint32_t structureQueries = service->Requests("GetSensorStructures");
    for (const Damage& c : cases) {
        TempFolder::WriteBytes(InfoFile(), c.info);
        TempFolder::WriteBytes(ZtsFile(), c.zts);
        InstrumentInfo info;
        ZtsDefinitionList defs;
        ASSERT_TRUE(Describe(info, defs, cache.Path())) << c.legend;
        EXPECT_TRUE(info.refreshed) << c.legend;
        // Exactly one more query for each case: the damaged description is neither used nor asked
        // for twice.
        EXPECT_EQ(service->Requests("GetSensorStructures"), ++structureQueries) << c.legend;
        EXPECT_EQ(defs.GetCount(), 2) << c.legend;
        // The description differs from the first only in its information time.
        EXPECT_EQ(TempFolder::ReadBytes(InfoFile()).size(), goodInfo.size()) << c.legend;
        InstrumentInfo reread;
        EXPECT_TRUE(LoadInstrumentInfoCache(cache.Path(), "Rio-0042", "K4X", reread)) << c.legend;
        // The definition file carries no time, so it must come back byte for byte.
        EXPECT_EQ(TempFolder::ReadBytes(ZtsFile()), goodZts) << c.legend;
    }
    // No temporary file is left behind.
    EXPECT_EQ(cache.Entries().size(), 2u);
}

// ---- sampling ----

TEST_F(SamplingSimTest, SamplingStartsStopsAndReportsItsStatus) {
    ASSERT_NO_FATAL_FAILURE(Start(kSamplingInstrument));
    SamplingStatus status;
    ASSERT_TRUE(sampling.GetStatus(&status)) << sampling.GetLastError().text;
    EXPECT_EQ(status.state, 1);
    EXPECT_EQ(status.firstStamp, 0x11u);

    // With the flag set this sends subtype 12; with it clear it sends 11, which a later test
    // scripts to fail.
    ASSERT_TRUE(sampling.StartSampling(true, &status));
    EXPECT_EQ(status.state, kSamplingState_Sampling);
    ASSERT_TRUE(sampling.GetStatus(&status));
    EXPECT_EQ(status.state, kSamplingState_Sampling);
    ASSERT_TRUE(sampling.StopSampling(&status));
    EXPECT_EQ(status.state, 1);

    const uint8_t timing[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(sampling.StartSamplingEx(0, 5000, timing, false, &status));
    // The value in the returned status is the count that was passed; for StreamCommand17 below it
    // is the stream number.
    EXPECT_EQ(status.value, 5000u);
    EXPECT_TRUE(sampling.StreamCommand21(3));
    ASSERT_TRUE(sampling.StreamCommand17(3, &status));
    EXPECT_EQ(status.value, 3u);
    ASSERT_TRUE(sampling.SetStreamTiming(1, timing));
    // The timing is checked at the service itself, since setting it leaves no entry in the command
    // list below.
    EXPECT_EQ(service->SetTiming(1), std::vector<uint8_t>(timing, timing + 8));

    // The flag picks the second subtype of a pair.
    EXPECT_EQ(service->SamplingCommands(), (std::vector<uint8_t>{23, 12, 23, 31, 14, 21, 17}));
    // The short information follows the service's state.
    ZcpShortSystemInfo identity{};
    // Makes the client ask the instrument again; otherwise it could answer with information from
    // before the sampling commands.
    client.ForgetSystemInfoTime();
    ASSERT_TRUE(client.GetShortSystemInfo(&identity, 3000, nullptr, 5000));
    EXPECT_EQ(identity.numberB, kSamplingState_Sampling);
}

// The capture prepares the instrument by its state, takes its description into the data
// set's identity, rebuilds the streams from it and starts sampling unless told not to.
struct CaptureStartCase {
    const char* legend;
    const char* state;  // the instrument's state at the start
    uint32_t flags;
    std::vector<uint8_t> commands;  // the sampling commands the start sends (23 status,
                                    // 1 prepare, 31 stop, 14 start for a count)
    uint16_t after;                 // the service's state afterwards
};

// Inherits the whole fixture, so each parameter gets its own instrument, service and cache folder.
class CaptureStartSimTest : public SamplingSimTest,
                            public ::testing::WithParamInterface<CaptureStartCase> {};

TEST_P(CaptureStartSimTest, PreparesTheInstrumentAndBuildsTheStreamsFromIt) {
    const CaptureStartCase& c = GetParam();
    // The state line comes after the common script's number-b 1 and replaces it.
    ASSERT_NO_FATAL_FAILURE(Start(std::string(kSamplingInstrument) + c.state));
    ZdffDataSet set;
    ZdffCapture capture;
    capture.SetTarget(&sampling, &set);
    ASSERT_TRUE(capture.Start(100, c.flags, nullptr)) << sampling.GetLastError().text;
    // The full list is compared in order, so an extra status query or a missing stop fails as
    // well.
    EXPECT_EQ(service->SamplingCommands(), c.commands);
    EXPECT_EQ(service->State(), c.after);
    // This holds for every case, also for the one without a start command, where the service
    // itself stays in state 1.
    EXPECT_EQ(set.Identity().status.state, kSamplingState_Sampling);
    EXPECT_EQ(set.GetState(), ZdffDataSet::kCapturing);
    ASSERT_EQ(set.GetStreamCount(), 2);
    ZdffStream& velocity = *set.GetStream(0);
    EXPECT_STREQ(velocity.MainDescription()->recordName, "Velocity");
    EXPECT_EQ(velocity.GetFixedSubRecordCount(), 1u);
    ASSERT_EQ(velocity.GetSubTableCount(), 1u);
    EXPECT_STREQ(velocity.GetSubTable(0)->description.recordName, "Profile");
    // The script declares amp as four bytes and elements count from 0, so 3 is the last one.
    EXPECT_GE(velocity.FindField("amp", 3), 0);
    EXPECT_STREQ(set.GetStream(1)->MainDescription()->recordName, "Heading");
    capture.Stop();
    EXPECT_FALSE(capture.IsCapturing());
}

// Without flags, the state alone decides what goes between the status query and the start: nothing
// in state 1, a prepare (1) in state 0, a stop (31) in state 2. The two flags leave out the
// restart or the start.
INSTANTIATE_TEST_SUITE_P(
    States, CaptureStartSimTest,
    ::testing::Values(
        CaptureStartCase{
            "prepared: status, then started", "number-b 1\n", 0, {23, 14}, kSamplingState_Sampling},
        CaptureStartCase{"not prepared: status, prepare, start",
                         "number-b 0\n",
                         0,
                         {23, 1, 14},
                         kSamplingState_Sampling},
        CaptureStartCase{"sampling: stopped, started again",
                         "number-b 2\n",
                         0,
                         {23, 31, 14},
                         kSamplingState_Sampling},
        // The description asks a sampling instrument's status once more.
        CaptureStartCase{"sampling, kept running",
                         "number-b 2\n",
                         kZdffCaptureKeepSampling,
                         {23, 23},
                         kSamplingState_Sampling},
        CaptureStartCase{
            "prepared, no start command", "number-b 1\n", kZdffCaptureNoStartCommand, {23}, 1}));

TEST_F(SamplingSimTest, PreparingHandsTheServiceMessagesToTheMessageHandler) {
    const std::string script = std::string(kSamplingInstrument) + "number-b 0\n";
    // The first number in each sampling line is the command subtype it answers, here 1 for
    // prepare; the second is the code sent. The message comes first and the error closes the
    // exchange, which makes InitSampling fail.
    ASSERT_NO_FATAL_FAILURE(Start(script, std::string(kSensors) +
                                              "sampling message 1 7 Warming up\n"
                                              "sampling error 1 0 Compass not calibrated\n"));
    // Keeps code and text in order of arrival, so the test can see both what was passed on and in
    // which sequence.
    struct Messages final : IErrorHandler {
        void ReportError(uint32_t code, const char* text) override { got.emplace_back(code, text); }
        std::vector<std::pair<uint32_t, std::string>> got;
    } messages;
    SamplingStatus status;
    EXPECT_FALSE(sampling.InitSampling(&status, &messages));
    // Both go to the handler as they came; the last error is not touched.
    EXPECT_EQ(messages.got, (std::vector<std::pair<uint32_t, std::string>>{
                                {7, "Warming up"}, {0, "Compass not calibrated"}}));
    EXPECT_EQ(sampling.GetLastError().code, 0u);
    // Without a message handler the same closing error becomes the last error.
    EXPECT_FALSE(sampling.InitSampling(&status, nullptr));
    // The code sent was 0. As the last error it gets 0x200 added, whereas the handler above
    // received it unchanged.
    EXPECT_EQ(sampling.GetLastError().code, 0x200u);
    EXPECT_EQ(sampling.GetLastError().text, "Compass not calibrated");
}

TEST_F(SamplingSimTest, FailedStatusRepliesSetThePartsErrors) {
    // One fault for each command used below: a status reply (23) that is too short, a stop (31)
    // that sends a message and then an error, and a start with the flag clear (11) that is
    // refused. The codes in the script are decimal.
    ASSERT_NO_FATAL_FAILURE(Start(kSamplingInstrument, std::string(kSensors) +
                                                           "sampling short 23\n"
                                                           "sampling message 31 5 Still busy\n"
                                                           "sampling error 31 801 Cannot stop now\n"
                                                           "sampling error 11 3 Not prepared\n"));
    SamplingStatus status;
    // A marker value that shows whether the failed call wrote to the caller's status.
    status.value = 99;
    EXPECT_FALSE(sampling.GetStatus(&status));
    EXPECT_EQ(sampling.GetLastError().code, kZcpErrInvalidResponse);
    EXPECT_EQ(sampling.GetLastError().text, kSamplingTextBadStatus);
    EXPECT_EQ(status.value, 99u);  // untouched on failure

    // A message (code 5), then the closing error 0x0321: the last error is the closing one.
    EXPECT_FALSE(sampling.StopSampling(&status));
    // 801 is above 255 and is therefore kept as it is.
    EXPECT_EQ(sampling.GetLastError().code, 801u);
    EXPECT_EQ(sampling.GetLastError().text, "Cannot stop now");
    // A code below 256 gets 0x200 added.
    EXPECT_FALSE(sampling.StartSampling(false, &status));
    // 3 + 0x200 = 0x203.
    EXPECT_EQ(sampling.GetLastError().code, 0x203u);
    EXPECT_EQ(sampling.GetLastError().text, "Not prepared");
}

TEST_F(SamplingSimTest, StatusWaitWithoutAReplyEndsWithTheTimeoutError) {
    ASSERT_NO_FATAL_FAILURE(Start(kSamplingInstrument, std::string(kSensors) +
                                                           "sampling silent 23\n"
                                                           "sampling message 31 5 Still busy\n"
                                                           "sampling silent 31\n"));
    // Shortened waits let both timeouts run out well within the 3000 ms checked at the end.
    sampling.SetStatusWaits(150, 100);
    struct Errors final : IErrorHandler {
        void ReportError(uint32_t code, const char*) override { codes.push_back(code); }
        std::vector<uint32_t> codes;
    } errors;
    // Supplies the error handler to the client and otherwise does nothing. It never reports an
    // abort, so a silent command can end only by its timeout.
    struct Status final : IStatusHandler {
        bool IsAborted(uint32_t) override { return false; }
        void SetStatusText(const char*) override {}
        void SetProgress(uint32_t, uint32_t) override {}
        void ReportNumber(int32_t) override {}
        void SetDetailText(const char*) override {}
        IErrorHandler* GetErrorHandler() override { return handler; }
        void ShowMessageById(uint32_t, const char*, const char*, const char*, const char*, const char*) override {}
        IErrorHandler* handler = nullptr;
    } status;
    status.handler = &errors;
    sampling.SetStatusHandler(&status);

    platform::Stopwatch watch;
    SamplingStatus out;
    EXPECT_FALSE(sampling.GetStatus(&out));
    EXPECT_EQ(sampling.GetLastError().code, kZcpErrTimeout);
    EXPECT_EQ(sampling.GetLastError().text, kSamplingTextStatusTimeout);
    // A message (code 5, stored as 517), then silence: the wait after it times out too.
    EXPECT_FALSE(sampling.StopSampling(&out));
    EXPECT_EQ(sampling.GetLastError().code, kZcpErrTimeout);
    EXPECT_LT(watch.ElapsedMs(), 3000u);
    // 754 is the timeout of the status query, 517 is the stop's message (5 + 512), and the second
    // 754 is the timeout after it. Here the handler gets codes with the offset added, unlike the
    // message handler of InitSampling.
    EXPECT_EQ(errors.codes, (std::vector<uint32_t>{754, 517, 754}));
}

TEST_F(SamplingSimTest, StreamQueriesOutsideTheListFail) {
    ASSERT_NO_FATAL_FAILURE(Start(kSamplingInstrument));
    SampleStream entry;
    // Two streams are configured, so index 2 is the first one past the end.
    EXPECT_FALSE(GetSampleStream(sampling, 2, entry));
    EXPECT_EQ(sampling.GetLastError().code, kSamplingErrInvalidStream);
    ASSERT_TRUE(GetSampleStream(sampling, 1, entry)) << sampling.GetLastError().text;
    EXPECT_EQ(entry.kind, 5);
    SampleRecordInfoArray all, one;
    ASSERT_TRUE(GetSampleInfo(sampling, all)) << sampling.GetLastError().text;
    // Three descriptions from the first stream and one from the second; asking for stream 0 alone
    // gives the three.
    EXPECT_EQ(all.size(), 4u);
    ASSERT_TRUE(GetStreamSampleInfo(sampling, 0, one)) << sampling.GetLastError().text;
    EXPECT_EQ(one.size(), 3u);
}

}  // namespace

}  // namespace tessaro
