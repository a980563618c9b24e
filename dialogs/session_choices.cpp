/*
 * Moves the choices of the session dialogs between list positions, set-up items and the session.
 * The load functions give -1 for an item without a value, and the store functions skip negative
 * choices, so an unset item stays unset. The apply functions act only on a real change, and notify
 * the catalogue's listeners last, when the session and set-up already hold the new values.
 */
#include "dialogs/session_choices.h"

#include "catalogue/parameter_catalog.h"
#include "catalogue/setup_model.h"
#include "catalogue/setup_values.h"
#include "dialogs/setup_apply.h"
#include "measurement/session.h"
#include "records/zts_types.h"

namespace tessaro {

namespace {

constexpr int32_t kChoicesStartEdge = 20001;
constexpr int32_t kChoicesCoordinateSystem = 20004;
constexpr int32_t kChoicesTrackReference = 20005;
constexpr int32_t kChoicesVelocityReference = 20006;
constexpr int32_t kChoicesDepthReference = 20007;
constexpr int32_t kChoicesRatedDischarge = 20017;
constexpr int32_t kChoicesQuality = 20029;
constexpr int kBottomTrack = 1;
constexpr int kGpsNo = 2;
// Code 1 of the catalogue's listeners: the views read the settings again.
constexpr int32_t kCatalogRedraw = 1;

}  // namespace

// -1 stands for both a failed read and a no-data value; callers treat it as no selection.
int SetupChoice(const SetupModel& setup, int32_t id) {
    ZtsValue v;
    if (!setup.GetValue(id, v) || v.IsNoData()) return -1;
    return v.ToInt32();
}

ReferenceChoice LoadReferences(const SetupModel& setup) {
    return {SetupChoice(setup, kChoicesCoordinateSystem),
            SetupChoice(setup, kChoicesTrackReference), SetupChoice(setup, kChoicesDepthReference)};
}

// The track choice goes into both the velocity and the track item, which is why LoadReferences
// reads just one of them. The session is told after the set-up has been written.
void StoreReferences(Session& session, const ReferenceChoice& choice) {
    SetupModel& setup = session.Transect().setup;
    if (choice.coordinateSystem >= 0)
        WriteSetupWord(setup, kChoicesCoordinateSystem, choice.coordinateSystem);
    if (choice.track >= 0) {
        WriteSetupWord(setup, kChoicesVelocityReference, choice.track);
        WriteSetupWord(setup, kChoicesTrackReference, choice.track);
    }
    if (choice.depthReference >= 0)
        WriteSetupWord(setup, kChoicesDepthReference, choice.depthReference);
    if (choice.track >= 0) session.SetReferences(uint16_t(choice.track), false);
}

bool ApplyHeadingSource(Session& session, ParameterCatalog& catalog, int position,
                        IStatusHandler* status) {
    // List positions start at 0 and the stored codes at 1, so position 2 is code 3. A position of
    // -1 must be refused first, or it would be stored as code 0.
    if (position < 0 || position + 1 == session.GetHeadingSource()) return false;
    session.SetHeadingSource(uint8_t(position + 1), status);
    catalog.Notify(kCatalogRedraw, 0);
    return true;
}

// Position 1 is code 2, kGpsNo. Without GPS the references cannot stay on another source, so
// anything but bottom track, an unset item (-1) included, is set back to it. Only that reset sends
// or reprocesses the set-up; other changes just set the status and redraw.
GpsSelectResult ApplyGpsSelect(Session& session, ParameterCatalog& catalog, int position,
                               IStatusHandler* status) {
    GpsSelectResult result;
    if (position < 0 || position + 1 == session.GetGpsConnectedStatus()) return result;
    result.changed = true;
    session.SetGpsConnectedStatus(uint8_t(position + 1), status);
    SetupModel& setup = session.Transect().setup;
    if (position + 1 == kGpsNo && SetupChoice(setup, kChoicesTrackReference) != kBottomTrack) {
        WriteSetupWord(setup, kChoicesTrackReference, kBottomTrack);
        WriteSetupWord(setup, kChoicesVelocityReference, kBottomTrack);
        result.referencesReset = true;
        // A measurement of a file has no instrument to send to: it is reprocessed.
        const SetupApplyResult sent = SendOrReprocessSetup(session, status);
        // A send counts as failed only with an instrument connected; without one, sendFailed stays
        // false.
        result.sendFailed = sent.connected && !sent.sent;
        result.errorCode = sent.errorCode;
    }
    catalog.Notify(kCatalogRedraw, 0);
    return result;
}

bool ApplyMeasurementMethod(Session& session, ParameterCatalog& catalog, int position,
                            IStatusHandler* status) {
    if (position < 0 || position + 1 == session.GetMeasurementMethodStatus()) return false;
    session.SetMeasurementMethodStatus(uint8_t(position + 1), status);
    catalog.Notify(kCatalogRedraw, 0);
    return true;
}

CompositeTracksResult ApplyCompositeTracks(Session& session, ParameterCatalog& catalog,
                                           int position, IStatusHandler* status) {
    CompositeTracksResult result;
    const int current = session.GetUseCompositeTracks();
    // Set before the early returns, so confirming the current value or being refused also counts
    // as having chosen.
    session.compositeTracksChosen = 1;
    // Here the position is itself the stored value, without the shift by one of the other lists.
    if (position < 0 || position == current) return result;
    const bool correction = session.loopCorrectionApplied || session.smbaCorrectionApplied;
    // Only switching on is refused while a loop or SMBA correction is applied; position 0 still
    // goes through.
    if (position == 1 && correction) {
        result.refused = true;
        return result;
    }
    session.SetUseCompositeTracks(uint8_t(position), status);
    catalog.Notify(kCatalogRedraw, 0);
    result.changed = true;
    return result;
}

// ratedRead tells a rated discharge that was read as 0 from one that could not be read.
MeasurementSettingsChoice LoadMeasurementSettings(const SetupModel& setup, bool metric) {
    MeasurementSettingsChoice c;
    c.startEdge = SetupChoice(setup, kChoicesStartEdge);
    c.quality = SetupChoice(setup, kChoicesQuality);
    ZtsValue v;
    if (setup.GetValue(kChoicesRatedDischarge, v, metric ? "cms" : "cfs") && !v.IsNoData()) {
        c.ratedDischarge = v.ToDouble();
        c.ratedRead = true;
    }
    return c;
}

// Pass the same unit system as at loading: 100 read as cfs and stored with metric set would be
// written as 100 cms. The discharge is written on every call, while the two list choices are
// skipped when negative.
void StoreMeasurementSettings(SetupModel& setup, const MeasurementSettingsChoice& c, bool metric) {
    if (c.startEdge >= 0) WriteSetupWord(setup, kChoicesStartEdge, c.startEdge);
    setup.SetValue(kChoicesRatedDischarge, ZtsValue(c.ratedDischarge), metric ? "cms" : "cfs");
    if (c.quality >= 0) WriteSetupWord(setup, kChoicesQuality, c.quality);
}

}  // namespace tessaro
