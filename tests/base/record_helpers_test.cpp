/*
 * Pins down small record helpers: ordering and upper-casing through a pointer to member, the ways
 * to start an integer pair, and a CTD cast that holds several growing tables. The cast test is one
 * sequence in which a filled cast is copied, a copy without memory is tried, the good copy is
 * cleared, and the source is moved from last because that empties it.
 */
#include "base/record_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/ctd_cast.h"
#include "tests/support/alloc_hook.h"

namespace tessaro {

namespace {

struct Entry {
    uint8_t state = 0;
    std::string name;
};

TEST(RecordHelpers, CompareByAByteFieldAndUpperCaseAText) {
    // Read as a signed byte, 200 would be -56 and sort before 3, so this pair shows the sign
    // handling.
    Entry low{3, "com3"}, high{200, "b\xE4r"}, same{3, ""};
    EXPECT_EQ(CompareByByteField(low, high, &Entry::state), -1);
    EXPECT_EQ(CompareByByteField(high, low, &Entry::state), 1) << "bytes compare unsigned";
    EXPECT_EQ(CompareByByteField(low, same, &Entry::state), 0);

    std::vector<Entry> list{high, low, same};
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
        return CompareByByteField(a, b, &Entry::state) < 0;
    });
    // The input order is 200, 3, 3. A stable sort keeps low ahead of same, so "com3" comes first.
    EXPECT_EQ(list[0].name, "com3");
    EXPECT_EQ(list[2].state, 200);

    UpperCaseRecordText(low, &Entry::name);
    UpperCaseRecordText(high, &Entry::name);
    UpperCaseRecordText(same, &Entry::name);
    EXPECT_EQ(low.name, "COM3");
    EXPECT_EQ(high.name, "B\xE4R") << "ASCII letters only";
    EXPECT_EQ(same.name, "");
}

TEST(RecordHelpers, IntPairStartsThreeWays) {
    EXPECT_EQ(IntPair(), IntPair(0, 0));
    EXPECT_EQ(IntPair::Both(7), IntPair(7, 7));
    EXPECT_EQ(IntPair::FirstOnly(-4), IntPair(-4, 0));
}

TEST(CtdCast, StartsEmptyCopiesAndClearsItsTables) {
    CtdCast cast;
    EXPECT_EQ(cast.profile.GetGrowthStep(), 20);
    EXPECT_EQ(cast.slantRays.GetGrowthStep(), 20);
    EXPECT_TRUE(cast.identity.empty());
    EXPECT_EQ(cast.time, 0);
    EXPECT_EQ(cast.start.latitude, 0.0);
    EXPECT_EQ(cast.meanSoundSpeed, 0.0);

    // The 25 points exceed the growth step of 20, so the table must grow while filling. Index 24
    // holds i = 25, hence the depth 12.5 expected below.
    for (int32_t i = 1; i <= 25; ++i)
        cast.profile.Add(CtdProfilePoint{i, 0, 0, 0, i * 0.5, 1480, 0});
    cast.verticalRays.Add(RayTableEntry{1, 2.0, 0.0027, 0, 1});
    cast.identity = "a cast of the river section";
    cast.fileName = u"Cast_0001.ctd";
    cast.time = 4442;

    CtdCast copy;
    ASSERT_TRUE(copy.CopyFrom(cast));
    EXPECT_EQ(copy.profile.GetCount(), 25);
    EXPECT_EQ(copy.profile[24].depth, 12.5);
    EXPECT_EQ(copy.verticalRays[0].twoWayTime, 0.0027);
    EXPECT_EQ(copy.identity, cast.identity);
    EXPECT_EQ(copy.fileName, u"Cast_0001.ctd");
    EXPECT_EQ(copy.time, 4442);

    {
        AllocHook hook;
        hook.FailAll();
        CtdCast failed;
        failed.identity = "kept";
        // A copy that runs out of memory returns false and leaves the target's text and its empty
        // profile as they were.
        EXPECT_FALSE(failed.CopyFrom(cast));
        hook.Allow();
        EXPECT_EQ(failed.identity, "kept");
        EXPECT_EQ(failed.profile.GetCount(), 0);
    }

    copy.ClearTables();
    EXPECT_EQ(copy.profile.GetCount(), 0);
    EXPECT_EQ(copy.verticalRays.GetData(), nullptr);
    EXPECT_EQ(copy.identity, cast.identity) << "only the tables are emptied";

    CtdCast moved(std::move(cast));
    EXPECT_EQ(moved.profile.GetCount(), 25);
    EXPECT_EQ(cast.profile.GetCount(), 0);
}

}  // namespace

}  // namespace tessaro
