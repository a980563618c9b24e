// The measurement commands against the simulated instrument over a pseudo-terminal, with
// a wait clock that steps on every reading, so that the 20-second acknowledgement waits
// of an instrument that stays silent end after a few real milliseconds each.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/time_base.h"
#include "measurement/river_data_collector.h"
#include "measurement/system_connection.h"
#include "sim/sim_river.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/stepping_wait_clock.h"

namespace tessaro {
namespace {

// Records every status event with its first text, and what reaches the error handler.
class EventRecorder final : public IStatusHandler, public IErrorHandler {
public:
    struct Event {
        uint32_t id;
        std::string text;
        // Lets the tests compare whole event lists, including order and repetitions, in one
        // expectation.
        bool operator==(const Event&) const = default;
    };
    // With false, GetErrorHandler returns null while status events are still recorded. This
    // separates the two ways in which a failure is reported.
    explicit EventRecorder(bool withErrorHandler = true) : withErrors_(withErrorHandler) {}
    bool IsAborted(uint32_t) override { return false; }
    void SetStatusText(const char* text) override { statusTexts.push_back(text ? text : ""); }
    void SetProgress(uint32_t, uint32_t) override {}
    void ReportNumber(int32_t) override {}
    void SetDetailText(const char*) override {}
    IErrorHandler* GetErrorHandler() override { return withErrors_ ? this : nullptr; }
    void ShowMessageById(uint32_t id, const char* t1, const char*, const char*, const char*,
                         const char*) override {
        events.push_back({id, t1 ? t1 : ""});
    }
    void ReportError(uint32_t code, const char* text) override {
        errors.push_back({code, text ? text : ""});
    }

    std::vector<Event> events;
    std::vector<Event> errors;
    std::vector<std::string> statusTexts;

private:
    bool withErrors_;
};

// Writes the eight bytes low byte first, each after a space, as the value of a script's var line.
// 0x0102 becomes " 02 01 00 00 00 00 00 00".
std::string Hex64(int64_t v) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < 8; ++i) {
        const uint8_t b = uint8_t(uint64_t(v) >> (8 * i));
        s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Appears in the expected file names as 20260307140509.
const int64_t kInstrumentTime = CalendarToTime(2026, 3, 7, 14, 5, 9);

class RiverCommandTest : public SimLinkTest {
protected:
    void Start(const std::string& extra = {}, uint16_t version = 151) {
        river = std::make_shared<sim::SimRiverService>();
        services = {river};
        // The time is scripted as kind 13, the kind from which NewFile builds a name. The extra
        // lines come last in the script.
        ASSERT_NO_FATAL_FAILURE(Connect("text 2 Rio-0042\nversion " + std::to_string(version) +
                                        "\nvar Time 13" + Hex64(kInstrumentTime) + "\n" + extra));
        // From here on waits are measured on the stepping clock and not in real time.
        client.SetClock(&clock);
        connection = std::make_unique<SystemConnection>(client, info);
        collector = std::make_unique<RiverDataCollector>(*connection);
    }
    // Released in reverse order of creation, since the collector refers to the connection and the
    // connection to the client. The summaries test also calls this between its two passes.
    void TearDown() override {
        collector.reset();
        connection.reset();
        SimLinkTest::TearDown();
    }
    // The payload of the n-th River_ command named so (after its name).
    std::vector<uint8_t> Payload(const std::string& name, size_t n = 0) {
        for (const auto& r : river->Log()) {
            // The count goes down only on a matching name, because && stops at the first false
            // operand; n = 0 is the first match. Too few matches give an empty payload.
            if (r.name == name && n-- == 0) return r.payload;
        }
        return {};
    }

    // Each reading advances the time by 20 ms, so a 20000 ms wait takes about 1000 readings. The
    // silent clock steps 1000 ms and needs about 20.
    SteppingWaitClock clock{20};
    SteppingWaitClock silentClock{1000};
    ZcpSystemInfo info;
    std::shared_ptr<sim::SimRiverService> river;
    std::unique_ptr<SystemConnection> connection;
    std::unique_ptr<RiverDataCollector> collector;
    EventRecorder events;
};

TEST_F(RiverCommandTest, StartingATransectSendsTheOutputFormatThenTheStartBlock) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // The first two numbers are the process and step to enter, the next two those being left.
    ASSERT_TRUE(collector->AdvanceStep(1, 1, 0, 0, 1, "", &events, kRiverRunLimit));
    EXPECT_EQ(river->Names(), (std::vector<std::string>{"River_OutputFormat", "River_StartEx"}));
    // The subtypes below hold the data type times eight plus the operation: 15 * 8 + 0 = 120 and 8
    // * 8 + 0 = 64.
    const auto log = river->Log();
    // V-command: operation 0, data type 15; the value after the name.
    EXPECT_EQ(log[0].subtype, 120);
    EXPECT_EQ(log[0].payload, (std::vector<uint8_t>{1, 0, 0, 0}));
    // The start block {run limit 999999999, process 1, step 1} as data type 8.
    EXPECT_EQ(log[1].subtype, 64);
    // 999999999 is 0x3B9AC9FF, sent low byte first as FF C9 9A 3B; process and step follow in the
    // same form.
    EXPECT_EQ(log[1].payload,
              (std::vector<uint8_t>{0xFF, 0xC9, 0x9A, 0x3B, 1, 0, 0, 0, 1, 0, 0, 0}));
    // Started is the collector's own view and Running the simulator's; both must agree after the
    // acknowledgement.
    EXPECT_TRUE(collector->Started());
    EXPECT_TRUE(river->Running());
    EXPECT_EQ(events.events, (std::vector<EventRecorder::Event>{{kRiverEventStarting, ""}}));
    EXPECT_TRUE(events.errors.empty());
}

TEST_F(RiverCommandTest, AnUnansweredStopIsTriedThreeTimesThenReported) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // No handler is passed here, so the events below belong to the stop alone.
    ASSERT_TRUE(collector->AdvanceStep(1, 1, 0, 0, 1, "", nullptr, kRiverRunLimit));
    river->Silence("River_Stop");
    // Each of the three 20000 ms waits passes in about twenty readings.
    client.SetClock(&silentClock);

    // Entering process 0 from a running process is what sends the stop.
    EXPECT_FALSE(collector->AdvanceStep(0, 0, 1, 1, 1, "", &events, kRiverRunLimit));
    const EventRecorder::Event noResponse{kEventNoSystemResponse, "River_Stop"};
    EXPECT_EQ(events.events, (std::vector<EventRecorder::Event>{{kRiverEventStopping, ""},
                                                                noResponse,
                                                                noResponse,
                                                                noResponse,
                                                                {kRiverEventStopFailed, ""}}));
    // Each attempt gives an event, but the error handler hears of the failure once, after the last
    // attempt.
    EXPECT_EQ(events.errors,
              (std::vector<EventRecorder::Event>{{15011, "Failed to stop the system"}}));
    // The two objects keep separate last errors: the collector the failed operation, the
    // connection the unanswered command.
    EXPECT_EQ(collector->LastError().code, 15011u);
    EXPECT_EQ(connection->LastError().code, 15004u);
    // No stop was acknowledged, so the collector still counts the system as started.
    EXPECT_TRUE(collector->Started());
    size_t stops = 0;
    // The comparison adds 1 for each match, which counts the stops that reached the instrument.
    for (const auto& n : river->Names()) stops += n == "River_Stop";
    EXPECT_EQ(stops, 3u);

    // Without a status handler nothing is reported and the last error stays.
    RiverDataCollector quiet(*connection);
    EXPECT_FALSE(quiet.Stop(true, nullptr));
    // This is a new collector, so the code is still the one it began with.
    EXPECT_EQ(quiet.LastError().code, kSystemErrUnknown);

    // A handler without an error handler: events and last error, and the connection
    // keeps the link's own time-out code.
    EventRecorder noErrors(false);
    EXPECT_FALSE(quiet.Stop(true, &noErrors));
    EXPECT_EQ(noErrors.events.size(), 4u);
    EXPECT_EQ(quiet.LastError().code, 15011u);
    EXPECT_EQ(connection->LastError().code, kZcpErrTimeout);
}

TEST_F(RiverCommandTest, AnErrorReplyFailsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Start("command-error River_Close 77 Closed already\n"));
    const uint64_t before = clock.Reads();
    // The instrument's error reply to River_Close comes from the script line given to Start.
    EXPECT_FALSE(collector->CloseFile(&events));
    // Three attempts, each ended by the reply, not by the 20000 ms time-out.
    EXPECT_LT(clock.Reads() - before, 200u);
    EXPECT_EQ(collector->LastError().code, 15012u);
    EXPECT_EQ(events.events.back().id, uint32_t(kRiverEventCloseFileFailed));
}

TEST_F(RiverCommandTest, StepsOfATransect) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Start edge: the file is named by the instrument's time, then the step is set.
    ASSERT_TRUE(collector->AdvanceStep(1, 2, 1, 1, 1, "Loop", &events, kRiverRunLimit));
    // The prefix passed with the start edge and the instrument's time make up this name.
    EXPECT_EQ(river->FileName(), "Loop_20260307140509");
    EXPECT_EQ(river->Step(), 2u);
    ASSERT_TRUE(collector->AdvanceStep(1, 3, 1, 2, 1, "", &events, kRiverRunLimit));
    ASSERT_TRUE(collector->AdvanceStep(1, 4, 1, 3, 1, "", &events, kRiverRunLimit));
    EXPECT_EQ(river->Step(), 4u);
    // End of transect from the end edge: step 0, close, step 1; no restart.
    const size_t logged = river->Log().size();
    ASSERT_TRUE(collector->AdvanceStep(1, 1, 1, 4, 1, "", &events, kRiverRunLimit));
    // Drops the commands logged before the last call, so that just the sequence which ends the
    // transect is compared.
    std::vector<std::string> names = river->Names();
    names.erase(names.begin(), names.begin() + long(logged));
    EXPECT_EQ(names, (std::vector<std::string>{"River_Step", "River_Close", "River_Step"}));
    // Counted from 0, this is the fourth River_Step: steps 2, 3 and 4 came before, then this 0,
    // and last the 1.
    EXPECT_EQ(Payload("River_Step", 3), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(river->Step(), 1u);
    EXPECT_EQ(river->FileName(), "");
    EXPECT_EQ(events.events.size(), 4u);  // start edge, moving, end edge, end transect
    EXPECT_TRUE(events.errors.empty());
}

TEST_F(RiverCommandTest, FileNamesFollowThePrefixExactly) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Only the exact spellings "Loop" and "Smba" are put in front, with an underscore. A prefix in
    // other letter case is dropped, and null behaves like an empty one.
    struct Case {
        const char* prefix;
        const char* name;
    } cases[] = {{"Loop", "Loop_20260307140509"},
                 {"Smba", "Smba_20260307140509"},
                 {"loop", "20260307140509"},
                 {"", "20260307140509"},
                 {nullptr, "20260307140509"}};
    for (const Case& c : cases) {
        std::string name;
        ASSERT_TRUE(collector->NewFile(name, c.prefix, &events)) << c.name;
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(river->FileName(), c.name);
    }
    std::string current;
    // Asks for the current name, which is the one from the last case of the loop.
    ASSERT_TRUE(collector->GetFileName(current, &events));
    EXPECT_EQ(current, "20260307140509");
}

TEST_F(RiverCommandTest, AnInstrumentTimeOfAnotherKindCreatesNoFile) {
    // The clock is a double word here: the answer's kind is 8, not 13.
    river = std::make_shared<sim::SimRiverService>();
    // Start would script the time as kind 13, so this test sets up its own connection.
    services = {river};
    ASSERT_NO_FATAL_FAILURE(Connect("var Time 8 01 02 03 04\n"));
    client.SetClock(&clock);
    connection = std::make_unique<SystemConnection>(client, info);
    collector = std::make_unique<RiverDataCollector>(*connection);
    // Filled beforehand to show that a failure leaves the caller's string alone.
    std::string name = "kept";
    EXPECT_FALSE(collector->NewFile(name, "Loop", &events));
    EXPECT_EQ(name, "kept");
    // The time is checked before any River_ command goes out, so a wrong kind leaves the
    // instrument's files untouched.
    EXPECT_TRUE(river->Names().empty());
    EXPECT_TRUE(events.events.empty());
}

// Collects fetched summaries as a transect list would.
class SummaryList final : public ISummarySink {
public:
    // The collector consults this before it asks for a summary, so a time held here costs no
    // request.
    bool HasSummary(int64_t t) override { return held.count(t) != 0; }
    // The record has the full size for both versions; what a short one lacks is already filled in.
    bool AddSummary(const uint8_t (&record)[kTransectSummarySize]) override {
        records.emplace_back(record, record + kTransectSummarySize);
        return true;
    }
    std::set<int64_t> held;
    std::vector<std::vector<uint8_t>> records;
};

TEST_F(RiverCommandTest, SummariesAtBothRecordLengths) {
    const int64_t t1 = CalendarToTime(2026, 3, 7, 9, 0, 0);
    const int64_t t2 = CalendarToTime(2026, 3, 7, 10, 0, 0);
    const int64_t t3 = CalendarToTime(2026, 3, 7, 11, 0, 0);
    const int64_t early = CalendarToTime(1999, 12, 31, 23, 0, 0);
    // 150 is the last version with the short record and 151 has the long one.
    for (const uint16_t version : {uint16_t(150), uint16_t(151)}) {
        SCOPED_TRACE(version);
        // The second pass has to end the first one's connection before it starts another.
        TearDown();
        config = sim::SimConfig();
        ASSERT_NO_FATAL_FAILURE(Start({}, version));
        river->AddSummary(t1, 55.5f);
        river->AddSummary(t2, 1000.0f);  // outside [-1000, 1000): skipped
        river->AddSummary(t3, -20.0f);
        river->AddSummary(early, 10.0f);  // year outside 2000 .. 2100: not asked for
        SummaryList list;
        list.held.insert(t3);  // already in the list: not asked for

        // Of the four summaries, t3 is held and the early one is out of range, so t1 and t2 are
        // asked for. t2 arrives with 1000, which the range excludes, so one record reaches the
        // list.
        ASSERT_TRUE(collector->GetSummaries(list, version, &events));
        size_t asked = 0;
        for (const auto& n : river->Names()) asked += n == "River_GetSummary";
        EXPECT_EQ(asked, 2u);
        // The request carries the 64-bit time of the summary wanted. Its data type is 13, since 13
        // * 8 = 104.
        EXPECT_EQ(Payload("River_GetSummary", 0).size(), 8u);
        EXPECT_EQ(river->Log().back().subtype, 104);
        ASSERT_EQ(list.records.size(), 1u);
        std::vector<uint8_t> expected = sim::SimRiverService::SummaryRecord(t1, 55.5f);
        // From the old size on, the bytes were never sent and are expected as zeros.
        if (version <= 150)
            std::fill(expected.begin() + kOldTransectSummarySize, expected.end(), 0);
        EXPECT_EQ(list.records[0], expected);
        EXPECT_EQ(events.events.front().id, uint32_t(kRiverEventGetSummaries));
    }
}

TEST_F(RiverCommandTest, StatusSiteInformationStationsAndTest) {
    ASSERT_NO_FATAL_FAILURE(Start());
    river->SetState(2, 3);
    RiverStatus status{};
    ASSERT_TRUE(collector->GetStatus(&status, &events));
    EXPECT_EQ(status.process, 2u);
    EXPECT_EQ(status.step, 3u);

    std::vector<uint8_t> site(1024);
    for (size_t i = 0; i < site.size(); ++i) site[i] = uint8_t(i * 3);
    EXPECT_EQ(collector->PutSiteInfo(site.data(), uint32_t(site.size()), &events),
              SiteInfoResult::kConfirmed);
    EXPECT_EQ(river->SiteBlock(), site);
    uint8_t back[1024] = {};
    uint32_t length = 0;
    // The instrument holds 1024 bytes but 512 are asked for, and the length returned is that of
    // the shortened block.
    ASSERT_TRUE(collector->GetSiteInfo(back, 512, &length, &events));
    EXPECT_EQ(length, 512u);
    EXPECT_EQ(std::memcmp(back, site.data(), 512), 0);
    // An instrument that does not acknowledge: sent, but not confirmed.
    river->Silence("River_PutSiteInfo");
    EXPECT_EQ(collector->PutSiteInfo(site.data(), 16, &events), SiteInfoResult::kSentNotConfirmed);
    // The missing confirmation is told as a status text. It does not reach the error handler,
    // which is still empty further down.
    EXPECT_EQ(events.statusTexts.back(), kSiteInfoNotConfirmedText);

    uint8_t header[kStationHeaderSize];
    for (uint32_t i = 0; i < kStationHeaderSize; ++i) header[i] = uint8_t(0x40 + i);
    ASSERT_TRUE(collector->PutStation(3, header, &events));
    ASSERT_TRUE(collector->PutStation(4, header, &events));
    uint32_t count = 0;
    ASSERT_TRUE(collector->GetStationCount(&count, &events));
    EXPECT_EQ(count, 2u);
    uint8_t got[kStationHeaderSize] = {};
    // Mode 0 returns the station without waiting for a sample; mode 1 at the end of this test does
    // wait.
    ASSERT_TRUE(collector->GetStation(3, 0, got, &events));
    EXPECT_EQ(std::memcmp(got, header, sizeof got), 0);
    // Four bytes for the station number, then the header.
    EXPECT_EQ(Payload("River_PutStation").size(), 4u + kStationHeaderSize);

    ASSERT_TRUE(collector->StartSystemTest(&events));
    uint8_t test[kSystemTestDataSize] = {};
    ASSERT_TRUE(collector->GetSystemTestData(test, &events));
    // The scripted battery (13.1 V) and flags first, then the rest of the block.
    EXPECT_EQ(test[0], 131);
    EXPECT_EQ(test[1], 0);
    // The rest of the block holds 0xB0 plus the offset, so this byte also proves its position.
    EXPECT_EQ(test[29], 0xB0 + 29);

    ASSERT_TRUE(collector->SetRawRecordEnable(1, &events));
    // Starts at 0 so that the 1 must come from the instrument; the second query must then turn it
    // back to 0.
    uint32_t raw = 0;
    ASSERT_TRUE(collector->GetRawRecordStatus(&raw, &events));
    EXPECT_EQ(raw, 1u);
    ASSERT_TRUE(collector->SetRawOutputVelocityEnable(0, &events));
    ASSERT_TRUE(collector->GetRawOutputVelocityStatus(&raw, &events));
    EXPECT_EQ(raw, 0u);
    ASSERT_TRUE(collector->EnableSummary(1, 2, 3, &events));
    EXPECT_EQ(Payload("River_EnableSummary"),
              (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    ASSERT_TRUE(collector->ClearSummary(&events));
    ASSERT_TRUE(collector->SetOutputFormat(2, &events));
    EXPECT_EQ(river->OutputFormat(), 2u);
    EXPECT_TRUE(collector->SetDefault(&events));
    EXPECT_TRUE(events.errors.empty());

    // Mode 1 without any sample: no acknowledgement wait after the 6000 ms.
    const uint64_t before = clock.Reads();
    EXPECT_FALSE(collector->GetStation(3, 1, got, &events));
    // 6000 ms are 300 readings of 20 ms, and the limit is 7000 / 20 = 350. An acknowledgement wait
    // of 20000 ms on top would add about 1000.
    EXPECT_LT(clock.Reads() - before, 7000u / 20);
    // With a sample the station's acknowledgement is awaited.
    int polls = 0;
    // Reports a sample on the third poll. The count below shows that polling ends with the first
    // true answer.
    collector->SetStationSampleSource([&polls] { return ++polls == 3; });
    EXPECT_TRUE(collector->GetStation(4, 1, got, &events));
    EXPECT_EQ(polls, 3);
}

TEST_F(RiverCommandTest, StationByStationSteps) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(collector->AdvanceStep(2, 1, 0, 0, 1, "", &events, kRiverRunLimit));
    // Entering process 2 sets process and step and opens a file, but unlike process 1 it does not
    // start the run yet.
    EXPECT_EQ(river->Names(),
              (std::vector<std::string>{"River_Process", "River_Step", "River_New"}));
    ASSERT_TRUE(collector->AdvanceStep(2, 3, 2, 2, 1, "", &events, 500));
    // The run starts with step 3. The limit of 500 is 0x01F4, sent as F4 01 00 00, followed by
    // process 2 and step 3.
    EXPECT_EQ(Payload("River_StartEx"),
              (std::vector<uint8_t>{0xF4, 1, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
    ASSERT_TRUE(collector->AdvanceStep(2, 5, 2, 3, 1, "", &events, 500));
    EXPECT_EQ(river->Step(), 5u);
    ASSERT_TRUE(collector->AdvanceStep(2, 0, 1, 5, 1, "", &events, 500));
    // Step 0 ends the process: the last command sets the process, and the collector no longer
    // counts as started.
    EXPECT_EQ(river->Names().back(), "River_Process");
    EXPECT_FALSE(collector->Started());
}

}  // namespace
}  // namespace tessaro
