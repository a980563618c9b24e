// The new-data step holds the session's lock only while it runs: on every way out, the
// sample refused for its step and nothing new included, another thread can take the
// lock; and a listener that destroys the session inside the step ends it cleanly.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <utility>

#include "tests/measurement/live_session_fixture.h"

namespace tessaro {
namespace {

// Whether a thread other than the caller's can take the lock now.
bool FreeForAnotherThread(platform::CriticalSection& lock) {
    return std::async(std::launch::async,
                      [&lock] {
                          if (!lock.TryEnter()) return false;
                          lock.Leave();
                          return true;
                      })
        .get();
}

// Runs an action on the first new-data event.
class OnNewData : public SessionEventHandler {
public:
    explicit OnNewData(std::function<void()> action) : action_(std::move(action)) {}
    int32_t OnSessionEvent(int32_t event, int32_t, int32_t) override {
        if (event == kSessionNewData && seen++ == 0) action_();
        return 0;
    }
    int seen = 0;

private:
    std::function<void()> action_;
};

using SessionNewDataTest = LiveSessionTest;

TEST_F(SessionNewDataTest, EveryWayOutOfTheStepLeavesTheLock) {
    // Nothing queued.
    EXPECT_FALSE(session->ProcessNewData());
    EXPECT_TRUE(FreeForAnotherThread(session->Lock()));
    // A sample taken.
    ASSERT_TRUE(Feed(Numbered(1)));
    EXPECT_TRUE(FreeForAnotherThread(session->Lock()));
    // A sample of another step, refused: process 2 takes step 3 only.
    session->Transect().process = 2;
    EXPECT_FALSE(Feed(Numbered(2, 4)));
    EXPECT_TRUE(FreeForAnotherThread(session->Lock()));
}

TEST_F(SessionNewDataTest, AListenerMayDestroyTheSessionInsideTheStep) {
    // The window that owns the session closes on the sample: link, command object and
    // session go, in the order their owner takes them down.
    OnNewData closer([this] {
        session->AttachStream(nullptr, false);
        session->SetCommandObject(nullptr);
        collector.reset();
        connection.reset();
        session.reset();
    });
    session->AddEventHandler(&closer);
    EXPECT_TRUE(Feed(Numbered(1)));
    EXPECT_EQ(closer.seen, 1);
    EXPECT_EQ(session, nullptr);
}

}  // namespace
}  // namespace tessaro
