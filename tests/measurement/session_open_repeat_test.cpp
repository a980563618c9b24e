// Opening a recording again gives the same bits: the loaded samples and every
// configuration's results of the first reprocess are byte-identical whether the file
// is the first opened in the process, opened after another file, or reprocessed again
// in the session that opened it (storage reused from earlier opens and passes must not
// leak into results).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "measurement/session.h"
#include "tests/support/recording_file.h"
#include "tests/support/synthetic_transect.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

// Every byte a record holds (without its sample data: the results only), the results
// in their order, as one string to compare.
std::string RecordBytes(const SampleRecord& r, bool withData) {
    std::string bytes(reinterpret_cast<const char*>(&r.use), sizeof r.use);
    if (withData) bytes.append(reinterpret_cast<const char*>(&r.data), sizeof r.data);
    const ProcessedSample& p = r.processed;
    const int32_t words[] = {p.beamCount, p.cellCount, p.bottomTrackFlag, p.profileFlag,
                             p.CurrentIndex()};
    bytes.append(reinterpret_cast<const char*>(words), sizeof words);
    const int64_t times[] = {p.sampleTime, p.duration, p.ggaInterval, p.vtgInterval};
    bytes.append(reinterpret_cast<const char*>(times), sizeof times);
    for (size_t slot = 0; slot < kCoordinateSlots; ++slot)
        bytes.append(reinterpret_cast<const char*>(p.velocity[slot]), sizeof p.velocity[slot]);
    bytes.append(reinterpret_cast<const char*>(p.btVelocity), sizeof p.btVelocity);
    bytes.append(reinterpret_cast<const char*>(p.ggaVelocity), sizeof p.ggaVelocity);
    bytes.append(reinterpret_cast<const char*>(p.vtgVelocity), sizeof p.vtgVelocity);
    for (size_t i = 0; i < p.ResultCount(); ++i)
        bytes.append(reinterpret_cast<const char*>(p.ResultAt(i)), sizeof(ConfigurationResult));
    return bytes;
}

std::vector<std::string> TransectBytes(Session& s, bool withData = true) {
    TransectData& t = s.Transect();
    std::vector<std::string> all;
    for (int i = 0; i < t.listB.Count(); ++i) all.push_back(RecordBytes(*t.listB.At(i), withData));
    all.push_back(RecordBytes(t.startEdgeRecord, withData));
    all.push_back(RecordBytes(t.endEdgeRecord, withData));
    return all;
}

void ExpectSameBytes(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].size(), b[i].size()) << "record " << i;
        const auto at = std::mismatch(a[i].begin(), a[i].end(), b[i].begin());
        EXPECT_TRUE(at.first == a[i].end())
            << "record " << i << " differs at byte " << (at.first - a[i].begin());
    }
}

class SessionOpenRepeatTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        SyntheticTransect hour;
        hour.samples = 40;
        hour.edgeSamples = 4;
        hour.cells = 30;
        first = folder.File("first.tsd");
        ASSERT_TRUE(WriteRecordingFile(first, uint32_t(hour.samples), [&](uint32_t n) {
            return hour.RecordedSample(int32_t(n));
        }));
        // Another river: deeper, faster, more cells, in instrument coordinates (fewer
        // configurations), so its storage differs in every size from the first file's.
        SyntheticTransect other;
        other.samples = 55;
        other.edgeSamples = 6;
        other.cells = 80;
        other.coefficient = 1.7;
        other.groundNorth = 2.5;
        second = folder.File("second.tsd");
        ASSERT_TRUE(WriteRecordingFile(second, uint32_t(other.samples), [&](uint32_t n) {
            return other.RecordedSample(int32_t(n), 1);
        }));
    }

    static std::unique_ptr<Session> Open(const std::string& path) {
        auto s = std::make_unique<Session>(Utf8ToUtf16(path), u"m", nullptr, nullptr);
        EXPECT_EQ(s->OpenDataFile(Utf8ToUtf16(path), 1, nullptr), 1) << path;
        return s;
    }

    TempFolder folder;
    std::string first, second;
};

TEST_F(SessionOpenRepeatTest, TheSameFileGivesTheSameBitsFirstAfterAnotherFileAndReprocessedAgain) {
    auto once = Open(first);
    ASSERT_EQ(once->Transect().listB.Count(), 40);
    ASSERT_EQ(once->Transect().configurations.size(), 4u);
    ASSERT_NE(once->Transect().listB.At(20)->processed.Current(), nullptr);
    const std::vector<std::string> expected = TransectBytes(*once);
    const std::vector<std::string> results = TransectBytes(*once, false);

    // Opened again while the first session still holds it, then after another file
    // whose session was closed before.
    {
        SCOPED_TRACE("opened again");
        ExpectSameBytes(TransectBytes(*Open(first)), expected);
    }
    {
        auto other = Open(second);
        EXPECT_EQ(other->Transect().listB.Count(), 55);
        EXPECT_LT(other->Transect().configurations.size(), 4u);
    }
    {
        SCOPED_TRACE("opened after another file");
        ExpectSameBytes(TransectBytes(*Open(first)), expected);
    }

    // The session that opened it, reprocessed again after another file was opened: the
    // same results (a pass writes its status words into the samples, so their data is
    // compared only across opens).
    auto other = Open(second);
    ASSERT_TRUE(once->Transect().Reprocess(true, false));
    SCOPED_TRACE("reprocessed again");
    ExpectSameBytes(TransectBytes(*once, false), results);
}

}  // namespace
}  // namespace tessaro
