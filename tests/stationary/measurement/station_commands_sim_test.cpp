// The stationary command object and the state read after connecting, against the
// simulated stationary instrument over a pseudo-terminal.
#include <gtest/gtest.h>

#include "records/zts_record.h"
#include "stationary/measurement/station_link.h"
#include "tests/stationary/measurement/station_link_fixture.h"

namespace tessaro {
namespace {

using StationCommandsBytes = std::vector<uint8_t>;

// The start step sends three commands in a fixed order: the output format, the start itself, then
// the new file. The arguments 7 and 99 reach the instrument as little-endian 32-bit words, 7 alone
// in the first payload and 99 leading the second.
TEST_F(StationLinkTest, StartingAStationMeasurementSetsTheFormatStartsAndOpensAFile) {
    ASSERT_NO_FATAL_FAILURE(Start());
    std::string name;
    ASSERT_TRUE(collector->AdvanceStep(kStationStepStart, 7, &name, &events, 99));
    EXPECT_EQ(river->Names(),
              (std::vector<std::string>{"River_OutputFormat", "River_StartEx", "River_New"}));
    EXPECT_EQ(Payload("River_OutputFormat"), (StationCommandsBytes{7, 0, 0, 0}));
    // {value C, value A, value B} = {99, 1, 1}.
    EXPECT_EQ(Payload("River_StartEx"),
              (StationCommandsBytes{99, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    // The name is a time written as digits. The fixture scripts the instrument's Time variable to
    // 7 March 2026, 14:05:09, which gives 20260307140509; the instrument keeps the same digits
    // behind the prefix RiverAdp.
    EXPECT_EQ(name, "20260307140509");
    EXPECT_EQ(river->FileName(), "RiverAdp20260307140509");
    EXPECT_TRUE(collector->Running());
    EXPECT_EQ(events.events, (std::vector<uint32_t>{kRiverEventStarting}));
    EXPECT_TRUE(events.errors.empty());
}

TEST_F(StationLinkTest, AnUnacknowledgedStartFailsAtOnceAndTheElapsedTimeCountsFromIt) {
    ASSERT_NO_FATAL_FAILURE(Start());
    river->Silence("River_StartEx");
    // Puts 500 s between connecting and the start, so an elapsed time still counted from
    // connecting would be at least 500000 ms and break the upper bound at the end.
    clock.SleepMs(500000);  // long before the start
    // Armed after the clock's jump and before Start: it notes how often the command has been sent
    // so far and speeds the clock up only once that count grows.
    FastOnceSent("River_StartEx");
    ASSERT_FALSE(collector->Start(true, 1, 1, 0, &events, 5));
    clock.SetFastStep(0, nullptr);
    EXPECT_EQ(CountOf("River_StartEx"), 1u) << "no second send after a missing acknowledgement";
    EXPECT_FALSE(collector->Running());
    ASSERT_FALSE(events.events.empty());
    EXPECT_EQ(events.events.back(), kRiverEventStartFailed);
    ASSERT_FALSE(events.errors.empty());
    EXPECT_EQ(events.errors.back(), (StationEvents::Error{15009, "Failed to start the system"}));
    EXPECT_EQ(collector->LastError().code, 15009u);
    // The single unanswered send waits 20 s on the stepped clock, which gives the lower bound. The
    // upper bound shows that the 500 s slept before the start are not in the figure.
    const int64_t since = collector->GetMillisecondsSinceLastSample();
    EXPECT_GE(since, 20000);
    EXPECT_LT(since, 200000) << "counted from before the start attempt";
}

// Each case silences one command and then runs the call that sends it. Unlike the start, these
// commands are sent three times before the call gives up and reports its status event and error.
TEST_F(StationLinkTest, FailedCommandsGiveTheirStatusIdsAndCodes) {
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Case {
        const char* silenced;
        std::function<bool()> run;
        size_t sends;
        uint32_t event;
        StationEvents::Error error;
    };
    // The calls are held as lambdas so that they run inside the loop, after their command has been
    // silenced.
    const Case cases[] = {
        {"River_OutputFormat",
         [&] { return collector->Start(false, 1, 1, 3, &events, 0); },
         3,
         kRiverEventOutputFormatFailed,
         {15013, "Failed to set river output format"}},
        {"River_Stop",
         [&] { return collector->AdvanceStep(kStationStepStop, 0, nullptr, &events, 0); },
         3,
         kRiverEventStopFailed,
         {15011, "Failed to stop the system"}},
        {"River_New",
         [&] {
             std::string name;
             return collector->NewFile(name, &events);
         },
         3,
         kRiverEventNewFileFailed,
         {15010, "Failed to create a new file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.silenced);
        river->Silence(c.silenced);
        events.events.clear();
        events.errors.clear();
        // The instrument's log runs on through all the cases, so only the growth of the count
        // belongs to this one.
        const size_t before = CountOf(c.silenced);
        // Every send of the silenced command waits its whole time-out: each pass of
        // those waits counts for more, so nine of them end in a few seconds.
        FastOnceSent(c.silenced);
        EXPECT_FALSE(c.run());
        // The condition given to FastOnceSent stays true once the command has been sent, so the
        // usual step has to be put back before the next case arms its own.
        clock.SetFastStep(0, nullptr);
        EXPECT_EQ(CountOf(c.silenced) - before, c.sends);
        ASSERT_FALSE(events.events.empty());
        EXPECT_EQ(events.events.back(), c.event);
        ASSERT_FALSE(events.errors.empty());
        EXPECT_EQ(events.errors.back(), c.error);
        // Lets the command be answered again, so that a later case fails through its own silenced
        // command and not through this one.
        river->Unsilence(c.silenced);
    }
}

// Station and sample steps send River_Step with 2 and 3. The none step and an unknown one, 17,
// succeed without sending anything, while start and stop are refused when no handler is given.
TEST_F(StationLinkTest, StepKindsSendTheirStepOrNothing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_TRUE(collector->AdvanceStep(kStationStepStation, 0, nullptr, nullptr, 0));
    EXPECT_EQ(river->Step(), 2u);
    EXPECT_TRUE(collector->AdvanceStep(kStationStepSample, 0, nullptr, nullptr, 0));
    EXPECT_EQ(river->Step(), 3u);
    // Taken after the two real steps; the four calls that follow must leave the log at this
    // length.
    const size_t sent = river->Names().size();
    EXPECT_TRUE(collector->AdvanceStep(kStationStepNone, 0, nullptr, nullptr, 0));
    EXPECT_TRUE(collector->AdvanceStep(17, 0, nullptr, nullptr, 0));
    // Start and stop need a handler.
    EXPECT_FALSE(collector->AdvanceStep(kStationStepStart, 0, nullptr, nullptr, 0));
    EXPECT_FALSE(collector->AdvanceStep(kStationStepStop, 0, nullptr, nullptr, 0));
    EXPECT_EQ(river->Names().size(), sent);
    EXPECT_EQ(Payload("River_Step"), (StationCommandsBytes{2, 0, 0, 0}));
    // The second argument counts matching commands from zero, so 1 picks the second River_Step.
    EXPECT_EQ(Payload("River_Step", 1), (StationCommandsBytes{3, 0, 0, 0}));
}

TEST_F(StationLinkTest, CellScreeningIsSwitchedInTheInstrumentsVariable) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Reads the variable from the instrument anew at each call, so the checks see what
    // SetCellScreening wrote there and not a value kept on the host.
    auto screening = [&] {
        ZtsNamedRecord v("riverscreensettings");
        ErrorEntry slot;
        ZtsValue value;
        EXPECT_TRUE(connection->GetVariable(v, false, slot, nullptr));
        EXPECT_TRUE(v.record.GetField("bUseCellScreening", nullptr, value));
        return value.ToDouble();
    };
    EXPECT_EQ(screening(), 1.0);  // as the instrument starts
    ASSERT_TRUE(collector->SetCellScreening(false, &events));
    EXPECT_EQ(screening(), 0.0);
    ASSERT_TRUE(collector->SetCellScreening(true, &events));
    EXPECT_EQ(screening(), 1.0);
}

TEST_F(StationLinkTest, TheStateReadTakesStatusFileNameAndInformationVersion) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Differs from the values a new session would hold by chance, so the process and step checked
    // below must have come from the instrument.
    river->SetState(2, 4);
    river->SetFileName("RiverAdp20260101000000");
    ASSERT_EQ(session->ReadInstrumentState(&events), 1);
    EXPECT_EQ(session->Model().process, 2);
    EXPECT_EQ(session->Model().step, 4);
    EXPECT_EQ(session->instrumentFileName, "RiverAdp20260101000000");
    EXPECT_EQ(session->informationVersion, 1);
    EXPECT_EQ(session->setupRecordLength, 3u);
    // Cell screening was switched off on the way.
    ZtsNamedRecord v("riverscreensettings");
    ErrorEntry slot;
    ZtsValue value;
    ASSERT_TRUE(connection->GetVariable(v, false, slot, nullptr));
    ASSERT_TRUE(v.record.GetField("bUseCellScreening", nullptr, value));
    EXPECT_EQ(value.ToDouble(), 0.0);
    // A status that never comes fails the read.
    river->Silence("River_GetStatus");
    // FastOnceSent is not used here, so the wait for the missing status runs at the clock's usual
    // 5 ms step.
    EXPECT_EQ(session->ReadInstrumentState(&events), 0);
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// Raising the link's rate: the fastest rate above the port's that the instrument takes,
// tried from 460800 down; a refused rate is left for the next; the port's own rate, or
// the user's cancel, ends the attempt at the port's rate.
TEST_F(SimLinkTest, RaisingTheStationLinkTakesTheFastestRateTheInstrumentTakes) {
    // In the third case the port already runs at 230400: once 460800 is refused, the next rate
    // down is the port's own, so nothing faster is left. In the first the same refusal leads to
    // 230400, which is still above 57600.
    const struct {
        const char* legend;
        const char* script;
        uint32_t start;
        bool cancel;
        uint32_t reached;
    } cases[] = {
        {"460800 refused: 230400", "rate 57600\nrefuse 460800\n", 57600, false, 230400},
        {"460800 taken", "rate 57600\n", 57600, false, 460800},
        {"every rate above 230400 refused", "rate 230400\nrefuse 460800\n", 230400, false, 230400},
        {"cancelled before the first rate", "rate 57600\n", 57600, true, 57600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        ASSERT_NO_FATAL_FAILURE(Connect(c.script, c.start));
        const uint32_t reached =
            RaiseStationLinkRate(port, client, [&c] { return c.cancel; }, nullptr);
        EXPECT_EQ(reached, c.reached);
        // The returned rate, the host's port and the instrument's listening rate must agree; if
        // only one end had switched, the two could no longer talk.
        EXPECT_EQ(port.GetBaudRate(), c.reached);
        EXPECT_EQ(instrument->ListenRate(), c.reached);
        // The link works at the rate it ended at.
        ZcpShortSystemInfo shortInfo{};
        EXPECT_TRUE(client.GetShortSystemInfo(&shortInfo, 2000, nullptr, 0));
        // Each case needs a new connection and instrument. The fixture is taken down by hand and
        // its configuration reset, so a refusal scripted for one case does not reach the next; the
        // framework still calls TearDown once more after the last.
        TearDown();
        config = sim::SimConfig();
        instrument.reset();
    }
}

}  // namespace
}  // namespace tessaro
