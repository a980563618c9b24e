/*
 * Changes a session in place for three commands, each returning false or 0 when it does not apply.
 * Recorder ticks only flip a flag, while trimming and the reference change also alter the
 * transect. Trimming reprocesses before it notifies, so listeners see results that match the
 * shortened list.
 */
#include "measurement/session_edits.h"

#include "measurement/session.h"

namespace tessaro {

namespace {

constexpr int32_t kEditsTrackReferenceId = 20005;

}  // namespace

bool ToggleRecorderFile(Session& session, int32_t index) {
    if (index < 0 || size_t(index) >= session.RecorderFiles().size()) return false;
    // The flags may lag behind the file list; new ones start unticked.
    if (session.recorderSelected.size() < session.RecorderFiles().size())
        session.recorderSelected.resize(session.RecorderFiles().size(), 0);
    int32_t& flag = session.recorderSelected[size_t(index)];
    flag = flag ? 0 : 1;
    return true;
}

bool TrimSamplesBeforeCursor(Session& session) {
    SampleList& list = session.Transect().ActiveSamples();
    if (list.cursor <= 0) return false;
    if (!list.RemoveRange(0, list.cursor)) return false;
    list.cursor = list.Count() > 0 ? 0 : -1;
    session.restartProcessing = 1;
    session.Transect().Reprocess(false, false);
    session.Notify(kSessionDataChanged, 0, 0);
    return true;
}

int32_t CycleTrackReference(Session& session) {
    if (!session.HasDataFilePath()) return 0;
    ZtsValue v;
    const int32_t current =
        session.Transect().setup.GetValue(kEditsTrackReferenceId, v) ? v.ToInt32() : 0;
    // 2 gives 3; 3, 0 and a missing value give 1.
    const int32_t next = current >= 1 && current < 3 ? current + 1 : 1;
    session.SetReferences(uint16_t(next), true);
    session.modified = 1;
    return next;
}

}  // namespace tessaro
