// Small edits of a session that session-window commands make: ticking a recorder file,
// cutting the samples before the cursor, and moving a stored measurement's track
// reference on. Window-free; user-interface thread.
#pragma once

#include <cstdint>

namespace tessaro {

class Session;

// Flips the ticked flag of recorder file index; false outside the list.
bool ToggleRecorderFile(Session& session, int32_t index);
// Removes the samples of the active list before its cursor, puts the cursor on the first
// sample (when any is left), reprocesses the transect and raises event 2. False when
// there was nothing before the cursor.
bool TrimSamplesBeforeCursor(Session& session);
// For a session of a data file on disk: the track reference (20005) moves on 1, 2, 3,
// 1, ... and the velocity reference (20006) follows; the references are recomputed and
// the session marked modified. The new reference, or 0 for any other session.
int32_t CycleTrackReference(Session& session);

}  // namespace tessaro
