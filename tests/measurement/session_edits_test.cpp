// The small session edits of the window's commands: ticking recorder files, cutting the
// samples before the cursor and cycling a stored measurement's track reference.
#include <gtest/gtest.h>

#include <vector>

#include "measurement/session.h"
#include "measurement/session_edits.h"
#include "tests/support/session_events.h"

namespace tessaro {
namespace {

// Answers -1 for an id that isn't set, which can't be mistaken for one of the references 1 to 3.
int32_t SetupValue(Session& s, int32_t id) {
    ZtsValue v;
    return s.Transect().setup.GetValue(id, v) ? v.ToInt32() : -1;
}

TEST(SessionEdits, RecorderFilesAreTickedOnlyInsideTheList) {
    Session s(u"sim", u"sim", nullptr, nullptr);
    s.RecorderFiles().push_back({"a.tsd", 0, 10, 0});
    s.RecorderFiles().push_back({"b.tsd", 0, 20, 0});
    EXPECT_TRUE(ToggleRecorderFile(s, 1));
    // The list of ticks has one entry per file after the first toggle, though only file 1 was
    // touched.
    EXPECT_EQ(s.recorderSelected, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(ToggleRecorderFile(s, 1));
    EXPECT_EQ(s.recorderSelected, (std::vector<int32_t>{0, 0}));
    // Two files give the indexes 0 and 1, so 2 is the first one past the end.
    EXPECT_FALSE(ToggleRecorderFile(s, 2));
    EXPECT_FALSE(ToggleRecorderFile(s, -1));
}

TEST(SessionEdits, TrimRemovesTheSamplesBeforeTheCursor) {
    Session s(u"/d/m.tsd", u"m", nullptr, nullptr);
    SessionEventLog events;
    s.AddEventHandler(&events);
    SampleList& list = s.Transect().ActiveSamples();
    // Marks each sample with its original position, to tell later which ones were kept.
    for (int i = 0; i < 5; ++i) list.Append()->use = i;
    list.cursor = 0;
    EXPECT_FALSE(TrimSamplesBeforeCursor(s));  // nothing before the first sample
    list.cursor = 3;
    EXPECT_TRUE(TrimSamplesBeforeCursor(s));
    ASSERT_EQ(list.Count(), 2);
    // The cursor stays on the same sample, which has moved from position 3 to 0.
    EXPECT_EQ(list.cursor, 0);
    EXPECT_EQ(list.At(0)->use, 3);
    // One event for two calls: the refused trim raised none.
    EXPECT_EQ(events.seen, std::vector<int32_t>{kSessionDataChanged});
    // The log is declared after the session and so is destroyed first. It has to be taken off
    // before that.
    s.RemoveEventHandler(&events);
}

TEST(SessionEdits, TrackReferenceCyclesForAFileOnDisk) {
    Session s(u"/d/m.tsd", u"m", nullptr, nullptr);
    ZtsValue v;
    v.SetWord(1);
    // The cycle starts from the value 1 in 20005, and its result is read back from 20006.
    s.Transect().setup.SetValue(20005, v);
    std::vector<int32_t> seen;
    for (int i = 0; i < 4; ++i) {
        seen.push_back(CycleTrackReference(s));
        EXPECT_EQ(SetupValue(s, 20006), seen.back());
    }
    // From 1 it goes to 2, 3 and back to 1, without passing 0.
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 3, 1, 2}));
    // Still 1 after four changes: a flag, not a counter.
    EXPECT_EQ(s.modified, 1);

    // A session without a folder part is left alone.
    Session live(u"sim Rio-0042", u"sim", nullptr, nullptr);
    EXPECT_EQ(CycleTrackReference(live), 0);
    EXPECT_EQ(live.modified, 0);
}

}  // namespace
}  // namespace tessaro
