// The small choice dialogs of a measurement: what each stores or changes in the
// session once the user pressed OK. References (coordinate system, track and velocity
// reference, depth reference), heading source, GPS connected, measurement method,
// composite tracks, the measurement settings (start edge, rated discharge, quality)
// and the debug sample number of the transect.
//
// A list without a selection stores nothing for its value. Window-free;
// user-interface thread; the session and catalogue are borrowed.
#pragma once

#include <cstdint>

namespace tessaro {

class IStatusHandler;
class ParameterCatalog;
class Session;
class SetupModel;

// A combo position of the session's setup value (-1 when it cannot be read).
int SetupChoice(const SetupModel& setup, int32_t id);

// "Discharge Display Settings": coordinate system, track reference (the velocity
// reference follows it) and depth reference, then the session's references.
struct ReferenceChoice {
    int coordinateSystem = -1, track = -1, depthReference = -1;
};
ReferenceChoice LoadReferences(const SetupModel& setup);
void StoreReferences(Session& session, const ReferenceChoice& choice);

// "Heading Source" (1 compass, 2 GPS = position + 1): true when it changed (the session
// then wrote, sent or reprocessed, and the catalogue's listeners were told code 1).
bool ApplyHeadingSource(Session& session, ParameterCatalog& catalog, int position,
                        IStatusHandler* status);

// "GPS Connected" (1 yes, 2 no = position + 1). A change is written and applied; a
// change to "No" while the track reference is not Bottom-Track also sets track and
// velocity reference to Bottom-Track (sent again to a connected instrument). What
// the window shows while it sends goes through status.
struct GpsSelectResult {
    bool changed = false;
    bool referencesReset = false;
    bool sendFailed = false;
    uint32_t errorCode = 0;
};
GpsSelectResult ApplyGpsSelect(Session& session, ParameterCatalog& catalog, int position,
                               IStatusHandler* status);

// "Measurement Method" (1 moving boat, 2 loop, 3 SMBA = position + 1).
bool ApplyMeasurementMethod(Session& session, ParameterCatalog& catalog, int position,
                            IStatusHandler* status);

// "Composite Tracks" (0 disabled, 1 enabled = position). OK always marks composite
// tracks as the user's choice. Enabling them on a session with a moving-bed
// correction applied is refused (refused set, nothing changed).
struct CompositeTracksResult {
    bool changed = false;
    bool refused = false;
};
CompositeTracksResult ApplyCompositeTracks(Session& session, ParameterCatalog& catalog,
                                           int position, IStatusHandler* status);

// "Measurement Settings": start edge, rated discharge ("cms" or "cfs") and quality.
struct MeasurementSettingsChoice {
    int startEdge = -1;
    double ratedDischarge = 0;
    bool ratedRead = false;
    int quality = -1;
};
MeasurementSettingsChoice LoadMeasurementSettings(const SetupModel& setup, bool metric);
void StoreMeasurementSettings(SetupModel& setup, const MeasurementSettingsChoice& choice,
                              bool metric);

// The debug sample number shown (1-based) and stored (0-based, -1 none).
inline int32_t DebugSampleShown(int32_t stored) { return stored + 1; }
inline int32_t DebugSampleStored(int32_t shown) { return shown - 1; }

}  // namespace tessaro
