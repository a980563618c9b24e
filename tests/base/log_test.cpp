/*
 * Checks that log lines are formatted, filtered by level and handed to the current sink whole.
 * Level and sink are shared by the process, so most tests read their lines back from a LogCapture,
 * while the default-sink test saves both settings and puts them back itself.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/log_capture.h"

namespace tessaro {

namespace {

TEST(Log, LinesCarryLevelAndTagAndPassTheThreshold) {
    LogCapture capture;
    Log(LogLevel::Error, "serial", "cannot open %s: %s", "/dev/ttyUSB0", "busy");
    Log(LogLevel::Debug, "zcp", "%d bytes", 12);
    std::string longText(1000, 'x');
    Log(LogLevel::Info, "zdff", "%s!", longText.c_str());
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_EQ(lines[0].tag, "serial");
    EXPECT_EQ(lines[0].message, "cannot open /dev/ttyUSB0: busy");
    EXPECT_EQ(lines[1].message, "12 bytes");
    EXPECT_EQ(lines[2].message, longText + "!") << "long lines are not cut";

    capture.Clear();
    // The threshold is inclusive: Warning itself still passes, and the less severe Info is dropped
    // before it reaches the capture.
    SetLogLevel(LogLevel::Warning);
    EXPECT_FALSE(LogEnabled(LogLevel::Info));
    Log(LogLevel::Info, "zcp", "dropped");
    Log(LogLevel::Warning, "zcp", "kept");
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_TRUE(capture.Has("zcp", "kept"));
    EXPECT_STREQ(LogLevelName(LogLevel::Warning), "warning");
}

TEST(Log, DefaultSinkIsStandardError) {
    const LogLevel before = GetLogLevel();
    SetLogLevel(LogLevel::Info);
    // Null selects the default sink, and the returned previous sink is kept so that it can be
    // moved back below.
    LogSink previous = SetLogSink(nullptr);
    testing::internal::CaptureStderr();
    Log(LogLevel::Warning, "link", "ring dropped %u bytes", 5u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning link: ring dropped 5 bytes\n");
    SetLogSink(std::move(previous));
    SetLogLevel(before);
}

TEST(Log, LinesFromManyThreadsArriveWhole) {
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) Log(LogLevel::Info, "test", "thread %d line %d", t, i);
        });
    // Joining first guarantees that all 4 x 200 = 800 lines are in before they are counted.
    for (auto& th : threads) th.join();
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 800u);
    // rfind with start 0 tests only the beginning, so a line broken into by another thread's text
    // at its start would fail.
    for (const auto& l : lines) EXPECT_EQ(l.message.rfind("thread ", 0), 0u);
}

}  // namespace

}  // namespace tessaro
