// Thread creation that the system refuses: Create answers false and nothing runs.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/kernel/thread.h"

namespace platform {

namespace {

TEST(Thread, RefusedCreationAnswersFalseAndTheNextOneRuns) {
    std::atomic<int> runs{0};
    Thread thread;
    FailNextThreadCreatesForTest(1);
    EXPECT_FALSE(thread.Create([&] { ++runs; }, "refused"));
    EXPECT_FALSE(thread.Created());
    EXPECT_FALSE(thread.Running());
    EXPECT_TRUE(thread.Join(0));  // nothing to wait for
    EXPECT_EQ(runs.load(), 0);

    ASSERT_TRUE(thread.Create([&] { ++runs; }, "granted"));
    EXPECT_TRUE(thread.Join());
    EXPECT_EQ(runs.load(), 1);
}

}  // namespace

}  // namespace platform
