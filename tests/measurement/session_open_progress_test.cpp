// Opening a long recording reports how far it has read and stops when the status
// handler asks to abort: the session is left without samples and says that the load
// was cancelled rather than that the file is bad.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/handlers.h"
#include "base/localizer.h"
#include "measurement/session.h"
#include "tests/support/recording_file.h"
#include "tests/support/synthetic_transect.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

// Records the progress as fractions of the whole and answers the abort poll with yes
// from the given poll on (-1: never).
struct ProgressRecorder final : IStatusHandler {
    int abortAtPoll = -1;
    int polls = 0;
    std::vector<double> fractions;
    int errors = 0;

    bool IsAborted(uint32_t) override { return abortAtPoll >= 0 && ++polls > abortAtPoll; }
    void SetStatusText(const char*) override {}
    void SetProgress(uint32_t position, uint32_t total) override {
        if (total != 0) fractions.push_back(double(position) / total);
    }
    void ReportNumber(int32_t) override {}
    void SetDetailText(const char*) override {}
    IErrorHandler* GetErrorHandler() override { return nullptr; }
    void ShowMessageById(uint32_t, const char*, const char*, const char*, const char*,
                         const char*) override {}
};

class SessionOpenProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        SyntheticTransect t;
        t.samples = 1000;
        t.edgeSamples = 10;
        t.cells = 60;
        path = folder.File("long.tsd");
        ASSERT_TRUE(WriteRecordingFile(path, uint32_t(t.samples),
                                       [&](uint32_t n) { return t.RecordedSample(int32_t(n)); }));
        // Long enough for the reader to poll several times (once a mebibyte).
        ASSERT_GT(std::filesystem::file_size(path), 3u << 20);
    }

    TempFolder folder;
    std::string path;
};

TEST_F(SessionOpenProgressTest, ProgressRunsFromStartToEndAndAnAbortLeavesNoSamples) {
    {
        SCOPED_TRACE("read to the end");
        Session session(Utf8ToUtf16(path), u"m", nullptr, nullptr);
        ProgressRecorder progress;
        progress.abortAtPoll = 1000000;  // polled, never aborting
        ASSERT_EQ(session.OpenDataFile(Utf8ToUtf16(path), 1, &progress), 1);
        EXPECT_FALSE(session.LoadCancelled());
        EXPECT_EQ(session.Transect().listB.Count(), 1000);
        EXPECT_GE(progress.polls, 3);
        ASSERT_GE(progress.fractions.size(), 50u);
        EXPECT_EQ(progress.fractions.front(), 0.0);
        EXPECT_EQ(progress.fractions.back(), 1.0);
    }
    for (int poll : {0, 2}) {
        SCOPED_TRACE("aborted at poll " + std::to_string(poll));
        Session session(Utf8ToUtf16(path), u"m", nullptr, nullptr);
        ProgressRecorder progress;
        progress.abortAtPoll = poll;
        EXPECT_EQ(session.OpenDataFile(Utf8ToUtf16(path), 1, &progress), 0);
        EXPECT_TRUE(session.LoadCancelled());
        EXPECT_EQ(session.Transect().listB.Count(), 0);
        EXPECT_EQ(progress.polls, poll + 1);
        EXPECT_LT(progress.fractions.back(), 1.0);
        // The same session reads the file whole once nobody aborts.
        EXPECT_EQ(session.OpenDataFile(Utf8ToUtf16(path), 1, nullptr), 1);
        EXPECT_FALSE(session.LoadCancelled());
        EXPECT_EQ(session.Transect().listB.Count(), 1000);
    }
    {
        SCOPED_TRACE("a file that is no recording is no cancel");
        const std::string junk = folder.File("junk.tsd");
        std::FILE* f = std::fopen(junk.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("no measurement", f);
        std::fclose(f);
        Session session(Utf8ToUtf16(junk), u"m", nullptr, nullptr);
        EXPECT_EQ(session.OpenDataFile(Utf8ToUtf16(junk), 1, nullptr), 0);
        EXPECT_FALSE(session.LoadCancelled());
    }
}

}  // namespace
}  // namespace tessaro
