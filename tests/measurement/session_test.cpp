// The session's step rule, cursor, display range, listeners and record hand-outs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "measurement/session.h"

namespace tessaro {
namespace {

// Exercises a session with no stream attached: each test builds one, sets up its transect data or
// listeners directly, acts on it, and reads back the resulting state and the events raised. Two
// tables of cases drive the step rule and the cursor moves. The listener tests share one recording
// listener, whose optional action runs inside the callback and so can change the registrations,
// raise a nested event or destroy the session. A common order vector shows across several
// listeners who was called and when.
struct StepCase {
    const char* legend;
    ProcessStep current;
    int32_t command;
    // Counts only on a start with no process running, where it becomes the process number: kind 2
    // turns {0, 0} into {2, 1}.
    int32_t kind;
    ProcessStep expected;
};

class ComputeNextStepTest : public ::testing::TestWithParam<StepCase> {};

// The process and step are written straight into the transect, so a case can begin anywhere, even
// at a pair such as {1, 7} that no case has as its result.
TEST_P(ComputeNextStepTest, GivesTheNextProcessAndStep) {
    const StepCase& c = GetParam();
    Session session(u"file", u"title", nullptr, nullptr);
    session.Transect().process = c.current.process;
    session.Transect().step = c.current.step;
    const ProcessStep next = session.ComputeNextStep(c.command, c.kind);
    EXPECT_EQ(next.process, c.expected.process) << c.legend;
    EXPECT_EQ(next.step, c.expected.step) << c.legend;
    // Computing changes nothing.
    EXPECT_EQ(session.GetProcessStep(), c.current) << c.legend;
}

// Commands: 0 stop, 1 next, 2 previous, 3 start.
INSTANTIATE_TEST_SUITE_P(
    StepRule, ComputeNextStepTest,
    ::testing::Values(
        StepCase{"no process: start selects a moving-boat transect at step 1", {0, 0}, 3, 1, {1, 1}},
        StepCase{"no process: start selects a station measurement at step 1", {0, 0}, 3, 2, {2, 1}},
        StepCase{"no process: start selects survey, the step stays", {0, 0}, 3, 5, {5, 0}},
        StepCase{"no process: next does nothing", {0, 0}, 1, 2, {0, 0}},
        StepCase{"transect: next after the end edge returns to profiling", {1, 4}, 1, 0, {1, 1}},
        StepCase{"transect: next from profiling goes to the start edge", {1, 1}, 1, 0, {1, 2}},
        StepCase{"transect: start counts as next", {1, 2}, 3, 0, {1, 3}},
        StepCase{"transect: previous from profiling ends the process", {1, 1}, 2, 0, {0, 0}},
        StepCase{"transect: previous from the end edge", {1, 4}, 2, 0, {1, 3}},
        StepCase{"transect: stop ends the process", {1, 3}, 0, 0, {0, 0}},
        StepCase{"transect: a stray step 7 with next becomes step 1", {1, 7}, 1, 0, {1, 1}},
        StepCase{"stations: next from step 4 goes back to ready", {2, 4}, 1, 0, {2, 2}},
        StepCase{"stations: next from step 6 wraps to standby", {2, 6}, 1, 0, {2, 0}},
        StepCase{"stations: next from profiling", {2, 3}, 1, 0, {2, 4}},
        StepCase{"stations: previous from standby wraps to standby", {2, 0}, 2, 0, {2, 0}},
        StepCase{"stations: stop at standby ends the process", {2, 0}, 0, 0, {0, 0}},
        StepCase{"stations: stop elsewhere returns to standby", {2, 5}, 0, 0, {2, 0}},
        StepCase{"stations: start changes nothing", {2, 3}, 3, 0, {2, 3}},
        StepCase{"stationary stays", {3, 1}, 1, 0, {3, 1}},
        StepCase{"J stationary stays", {4, 0}, 0, 0, {4, 0}},
        StepCase{"survey: stop at step 0 ends the process", {5, 0}, 0, 0, {0, 0}},
        StepCase{"survey: next at step 0 goes to step 1", {5, 0}, 1, 0, {5, 1}},
        StepCase{"survey: any command at step 1 goes to step 0", {5, 1}, 0, 0, {5, 0}},
        StepCase{"survey: other steps stay", {5, 3}, 1, 0, {5, 3}}));

// Records what it was told.
class Recorder final : public SessionEventHandler {
public:
    // With a null order only the recorder's own events are kept. The vector is held by pointer and
    // must outlive the recorder. The result is what the callback hands back to Notify, so distinct
    // results tell whose answer came through.
    Recorder(int id, std::vector<int>* order, int32_t result = 0) : id_(id), order_(order), result_(result) {}
    // The event and the id are recorded before the action runs, because an action may inspect the
    // latest event, and a nested notification must appear after the one that caused it. The
    // members are used again after the action, so an action may destroy the session but not the
    // recorder itself.
    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override {
        events.push_back({event, a, b});
        if (order_) order_->push_back(id_);
        if (action) action();
        return result_;
    }
    struct Event {
        int32_t event, a, b;
    };
    std::vector<Event> events;
    // Runs on the stack of the session's own Notify, which is what makes changes during a
    // notification testable. Left empty, the recorder just records.
    std::function<void()> action;

private:
    int id_;
    std::vector<int>* order_;
    int32_t result_;
};

// Which list is active depends on the process and the averaging count, so a test must not change
// those between filling the list and reading it back. The cursor is stored unchecked: -1 stands
// for no cursor, and an empty list is given that value.
void FillActiveList(Session& session, int count, int cursor) {
    SampleList& list = session.Transect().ActiveSamples();
    SampleRecord record;
    for (int i = 0; i < count; ++i) {
        // Sample numbers start at 1 while list indexes start at 0, so index 9 holds sample 10.
        record.data.sampleNumber = uint32_t(i + 1);
        list.Add(record);
    }
    // Set after the records are in, so the case's starting cursor holds whatever adding does to
    // it.
    list.cursor = cursor;
}

struct CursorCase {
    const char* legend;
    int count;
    int cursor;
    int32_t command;
    // Equal to the starting cursor when the command must neither move nor notify.
    int expected;
};

class MoveCursorTest : public ::testing::TestWithParam<CursorCase> {};

// MoveCursor returns true even when nothing moves, so only the cursor and the event count tell the
// cases apart. Relative moves are clamped: 10 records, cursor 7, forward 20 gives 27, cut to 9,
// with one event. Absolute indexes are not clamped: 42 in 10 records is ignored. Since 0 to 7 are
// commands, an absolute index can only be 8 or more.
TEST_P(MoveCursorTest, MovesWithinTheActiveListAndTellsOnlyOnAMove) {
    const CursorCase& c = GetParam();
    Session session(u"file", u"title", nullptr, nullptr);
    FillActiveList(session, c.count, c.cursor);
    Recorder listener(1, nullptr);
    session.AddEventHandler(&listener);
    EXPECT_TRUE(session.MoveCursor(c.command)) << c.legend;
    EXPECT_EQ(session.Transect().ActiveSamples().cursor, c.expected) << c.legend;
    if (c.expected == c.cursor) {
        EXPECT_TRUE(listener.events.empty()) << c.legend;
    } else {
        // A fatal check, because the lines below index the first event.
        ASSERT_EQ(listener.events.size(), 1u) << c.legend;
        EXPECT_EQ(listener.events[0].event, kSessionCursorMoved);
        EXPECT_EQ(listener.events[0].a, 0);
        EXPECT_EQ(listener.events[0].b, 0);
    }
}

// Commands: 0 first, 1 last, 2 next, 3 previous, 4/5 back/forward 20, 6/7 back/forward
// 100, anything else an absolute index.
INSTANTIATE_TEST_SUITE_P(
    Cursor, MoveCursorTest,
    ::testing::Values(CursorCase{"forward 20 stops at the last record", 10, 7, 5, 9},
                      CursorCase{"first while on the first raises nothing", 10, 0, 0, 0},
                      CursorCase{"previous at the first raises nothing", 10, 0, 3, 0},
                      CursorCase{"index 42 beyond 10 records raises nothing", 10, 3, 42, 3},
                      CursorCase{"index 8 is taken as it is", 10, 3, 8, 8},
                      CursorCase{"a negative index raises nothing", 10, 3, -5, 3},
                      CursorCase{"last", 10, 3, 1, 9},
                      CursorCase{"next", 10, 3, 2, 4},
                      CursorCase{"next at the last raises nothing", 10, 9, 2, 9},
                      CursorCase{"first from no cursor", 10, -1, 0, 0},
                      CursorCase{"first in an empty list raises nothing", 0, -1, 0, -1},
                      CursorCase{"back 20 stops at the first", 250, 10, 4, 0},
                      CursorCase{"back 20", 250, 150, 4, 130},
                      CursorCase{"forward 20", 250, 150, 5, 170},
                      CursorCase{"back 100 stops at the first", 250, 50, 6, 0},
                      CursorCase{"forward 100", 250, 50, 7, 150},
                      CursorCase{"forward 100 stops at the last", 250, 240, 7, 249}));

// Registered as second, first, third, the listeners are called 2, 1, 3, and Notify returns 33 from
// the third. The results of the earlier ones are dropped, and with no listener at all the result
// is 0.
TEST(SessionListeners, AreCalledInRegistrationOrderAndTheLastResultIsReturned) {
    Session session(u"file", u"title", nullptr, nullptr);
    std::vector<int> order;
    Recorder first(1, &order, 11), second(2, &order, 22), third(3, &order, 33);
    EXPECT_EQ(session.Notify(2, 0, 0), 0);  // nobody listens
    ASSERT_TRUE(session.AddEventHandler(&second));
    ASSERT_TRUE(session.AddEventHandler(&first));
    ASSERT_TRUE(session.AddEventHandler(&third));
    EXPECT_EQ(session.Notify(10, 1234, 0), 33);
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
    ASSERT_EQ(first.events.size(), 1u);
    EXPECT_EQ(first.events[0].event, 10);
    EXPECT_EQ(first.events[0].a, 1234);
}

// A second registration of the same pointer is refused and leaves the first in place, so one event
// still gives one call. Null is refused too. Removal reports false once the listener is gone, and
// adding it again puts it at the end rather than in its old position.
TEST(SessionListeners, ADuplicateIsRegisteredOnceAndRemovalTakesTheRegistration) {
    Session session(u"file", u"title", nullptr, nullptr);
    std::vector<int> order;
    Recorder first(1, &order), second(2, &order);
    EXPECT_TRUE(session.AddEventHandler(&first));
    EXPECT_FALSE(session.AddEventHandler(&first));
    EXPECT_FALSE(session.AddEventHandler(nullptr));
    EXPECT_TRUE(session.AddEventHandler(&second));
    session.Notify(2, 0, 0);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(session.RemoveEventHandler(&first));
    EXPECT_FALSE(session.RemoveEventHandler(&first));
    EXPECT_EQ(session.HandlerCount(), 1u);
    // Registered again, it comes after the others.
    EXPECT_TRUE(session.AddEventHandler(&first));
    order.clear();
    session.Notify(2, 0, 0);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST(SessionListeners, OneAddedDuringANotificationIsCalledFromTheNextOne) {
    Session session(u"file", u"title", nullptr, nullptr);
    std::vector<int> order;
    Recorder first(1, &order), late(2, &order);
    // Runs on both notifications. The second attempt is refused as a duplicate, so the late
    // listener is still called only once for the second event.
    first.action = [&] { session.AddEventHandler(&late); };
    session.AddEventHandler(&first);
    session.Notify(3, 0, 0);
    EXPECT_EQ(order, (std::vector<int>{1}));
    session.Notify(3, 0, 0);
    EXPECT_EQ(order, (std::vector<int>{1, 1, 2}));
}

// Removing entries while they are being walked must neither skip a remaining listener nor call a
// removed one. The first event gives 1, 3: listener 2 is gone before its turn, and 3 is still
// reached although two entries before it went away. The second event adds only another 3.
TEST(SessionListeners, OneRemovedDuringANotificationIsNotCalledAfterwards) {
    Session session(u"file", u"title", nullptr, nullptr);
    std::vector<int> order;
    Recorder first(1, &order), second(2, &order), third(3, &order);
    // The first removes itself and the second; the third still hears this event.
    first.action = [&] {
        session.RemoveEventHandler(&first);
        session.RemoveEventHandler(&second);
    };
    session.AddEventHandler(&first);
    session.AddEventHandler(&second);
    session.AddEventHandler(&third);
    session.Notify(2, 0, 0);
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
    EXPECT_EQ(session.HandlerCount(), 1u);
    session.Notify(2, 0, 0);
    EXPECT_EQ(order, (std::vector<int>{1, 3, 3}));
}

// The outer event calls 1, whose cursor move raises the nested event. That calls 1 again, then 2,
// which removes 3 before its turn. Back in the outer event, 2 is called and 3 must be passed over
// there as well, giving 1, 1, 2, 2. The second removal by 2 finds nothing and does no harm.
TEST(SessionListeners, RemovalInsideANestedNotificationHoldsForTheOuterOne) {
    Session session(u"file", u"title", nullptr, nullptr);
    // The cursor needs a record to move to, because a move that goes nowhere raises no event and
    // nothing would nest.
    FillActiveList(session, 5, 0);
    std::vector<int> order;
    Recorder first(1, &order), second(2, &order), third(3, &order);
    // On the outer event 2 the first moves the cursor (event 1, nested); during that
    // the second removes the third.
    first.action = [&] {
        // The check on the event stops the nested cursor event from moving the cursor again, which
        // would otherwise repeat down to the last record.
        if (first.events.back().event == kSessionDataChanged) session.MoveCursor(kCursorNext);
    };
    second.action = [&] { session.RemoveEventHandler(&third); };
    session.AddEventHandler(&first);
    session.AddEventHandler(&second);
    session.AddEventHandler(&third);
    session.Notify(kSessionDataChanged, 0, 0);
    EXPECT_EQ(order, (std::vector<int>{1, 1, 2, 2}));
    EXPECT_TRUE(third.events.empty());
    EXPECT_EQ(session.HandlerCount(), 2u);
}

// After a callback that destroyed the session, Notify may not touch any member, not even its list
// of listeners. It returns the result of the listener that closed the session, here 5, and the one
// registered after it is not called.
TEST(SessionListeners, AListenerMayDestroyTheSession) {
    auto session = std::make_unique<Session>(u"file", u"title", nullptr, nullptr);
    std::vector<int> order;
    Recorder closer(1, &order, 5), after(2, &order);
    closer.action = [&] { session.reset(); };
    session->AddEventHandler(&closer);
    session->AddEventHandler(&after);
    EXPECT_EQ(session->Notify(kSessionNewData, 0, 0), 5);
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(order, (std::vector<int>{1}));
}

// Command 0 multiplies by 1.2 and command 1 divides by it. From 0.00005 the range goes to 0.00006,
// back to 0.00005 and on to about 0.0000417. An unknown command such as 7 leaves the range alone
// but still notifies, hence four events for four calls.
TEST(SessionDisplayRange, ScalesByOnePointTwoAndAlwaysTells) {
    Session session(u"file", u"title", nullptr, nullptr);
    Recorder listener(1, nullptr);
    session.AddEventHandler(&listener);
    EXPECT_DOUBLE_EQ(session.GetDisplayRange(), 0.00005);
    session.ScaleDisplayRange(0);
    EXPECT_DOUBLE_EQ(session.GetDisplayRange(), 0.00005 * 1.2);
    session.ScaleDisplayRange(1);
    session.ScaleDisplayRange(1);
    EXPECT_DOUBLE_EQ(session.GetDisplayRange(), 0.00005 / 1.2);
    session.ScaleDisplayRange(7);
    EXPECT_DOUBLE_EQ(session.GetDisplayRange(), 0.00005 / 1.2);
    ASSERT_EQ(listener.events.size(), 4u);
    for (const auto& e : listener.events) EXPECT_EQ(e.event, kSessionDisplayRangeScaled);
}

// List A holds sample 1 and list B sample 2, so the number returned shows which list was used.
// Process 1 reads list B until the averaging count is 3, then list A; process 2 reads list A with
// a count of 1.
TEST(SessionRecords, ActiveListFollowsProcessAndAveraging) {
    Session session(u"file", u"title", nullptr, nullptr);
    TransectData& t = session.Transect();
    SampleRecord record;
    record.data.sampleNumber = 1;
    t.listA.Add(record);
    record.data.sampleNumber = 2;
    record.data.sampleTime = 12345;
    t.listB.Add(record);
    EXPECT_EQ(session.GetSampleAt(-1), nullptr);  // not connected: no live sample
    // Each list has one record, so index 1 is past the end whichever is active.
    EXPECT_EQ(session.GetSampleAt(1), nullptr);

    t.process = 1;
    EXPECT_EQ(session.GetLastSample()->data.sampleNumber, 2u);
    t.averagingCount = 3;
    EXPECT_EQ(session.GetLastSample()->data.sampleNumber, 1u);
    t.averagingCount = 1;
    t.process = 2;
    EXPECT_EQ(session.GetSampleAt(0)->data.sampleNumber, 1u);

    // Starts at -1 so that the later 0 can only have been written by the call. The 12345 exists
    // only in list B's record although list A is active here, so the start time does not follow
    // the active list.
    int64_t start = -1;
    EXPECT_TRUE(session.GetStartTime(&start));
    EXPECT_EQ(start, 12345);
    t.ClearSamples();
    EXPECT_EQ(session.GetLastSample(), nullptr);
    // With no samples the call still succeeds and gives 0, so the return value does not tell an
    // empty session from a recorded one.
    EXPECT_TRUE(session.GetStartTime(&start));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(t.listA.cursor, -1);
}

// The record carries a bottom-track and a GGA result, and the set-up entries are given the GGA
// key. Reprocessing must make the result matching the set-up the current one, which track
// reference 2 shows, and raise one event.
TEST(SessionRecords, ReprocessSelectsTheConfigurationOnDisplayAndTells) {
    Session session(u"file", u"title", nullptr, nullptr);
    ProcessingConfiguration bt, gga;
    bt.SetKey(2, 1, 1, 0);
    gga.SetKey(2, 2, 2, 0);
    SampleRecord record;
    record.processed.SelectResult(bt);
    record.processed.FindOrAddResult(gga);
    session.Transect().listB.Add(record);
    // ENU, GGA track reference, vertical beam.
    SetupModel& setup = session.Transect().setup;
    setup.SetValue(20004, ZtsValue(int32_t(gga.CoordinateSystem())));
    setup.SetValue(20005, ZtsValue(int32_t(gga.TrackReference())));
    setup.SetValue(20006, ZtsValue(int32_t(gga.ReferenceSlot())));
    setup.SetValue(20007, ZtsValue(int32_t(gga.DepthReference())));

    Recorder listener(1, nullptr);
    session.AddEventHandler(&listener);
    session.ReprocessAndNotify();
    const ConfigurationResult* shown = session.GetSampleAt(0)->processed.Current();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->configuration.TrackReference(), 2);
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].event, kSessionDataChanged);
}

// Starting a collection is silent; a received station and the end of the collection raise one
// event each, so two are expected from three calls.
TEST(SessionRecords, ReceiverOperationsAnnounceNewDataAndTheLinkHandsOutItsState) {
    Session session(u"/data/river.tsd", u"river", nullptr, nullptr);
    Recorder listener(1, nullptr);
    session.AddEventHandler(&listener);
    EXPECT_TRUE(session.OnCollectionStart());
    EXPECT_TRUE(listener.events.empty());
    EXPECT_TRUE(session.OnStationReceived());
    EXPECT_TRUE(session.OnCollectionEnd());
    ASSERT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(listener.events[1].event, kSessionNewData);

    std::u16string path;
    EXPECT_TRUE(session.GetFilePath(path));
    EXPECT_EQ(path, u"/data/river.tsd");
    session.Transect().setup.SetValue(20004, ZtsValue(int32_t(2)));  // coordinate system
    // Zeroed first, so the 2 found at byte 20 must have been written by GetUserSetup from set-up
    // entry 20004.
    uint8_t setup[kUserSetupBlockSize] = {};
    EXPECT_TRUE(session.GetUserSetup(setup));
    EXPECT_EQ(setup[20], 2);
    EXPECT_EQ(session.LastError().code, 15000u);
    EXPECT_FALSE(session.IsConnected());
    EXPECT_EQ(session.SetRawDataDownload(1), 1);
}

}  // namespace
}  // namespace tessaro
