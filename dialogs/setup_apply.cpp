/*
 * Puts an edited setup into effect: a connected session has it stored and sent to the instrument,
 * an unconnected one is reprocessed and marked modified. SendOrReprocessSetup does this step for
 * the other apply functions, which add what must follow it, such as the notification or the edge
 * advance values. The edited values must already be in the transect's setup, because everything
 * here reads them from there.
 */
#include "dialogs/setup_apply.h"

#include "base/error_entry.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"

namespace tessaro {

namespace {

constexpr int32_t kSetupTrackReference = 20005;
constexpr int32_t kApplyDisableAutoVelocity = 20031;
constexpr int32_t kSetupEdgeProfiles = 20036;
constexpr int32_t kSetupShowEdgeDialog = 20037;

// Returns missing when the setup cannot give the value, so each caller picks its own fallback, for
// example 0 edge profiles but 1 for the edge dialog.
int64_t SetupInteger(Session& session, int32_t id, int64_t missing) {
    ZtsValue v;
    return session.Transect().setup.GetValue(id, v) ? v.ToInt64() : missing;
}

}  // namespace

SetupApplyResult SendOrReprocessSetup(Session& session, IStatusHandler* status) {
    SetupApplyResult result;
    result.connected = session.IsConnected();
    if (!result.connected) {
        session.restartProcessing = 1;
        session.Transect().Reprocess(false, false);
        session.modified = 1;
        return result;
    }
    SystemConnection* connection = session.GetConnection();
    SetupModel& setup = session.Transect().setup;
    ErrorEntry slot;
    // StoreSetup comes first because SendSettings is handed the user setup record. Without a
    // connection or a record definition nothing is sent.
    if (connection && setup.UserSetupRecord().record.GetDefinition()) {
        setup.StoreSetup(session.SystemInfo().definitionVersion);
        result.sent = connection->SendSettings(setup.UserSetupRecord(), slot, status);
        // The instrument measures, and the recording stores, under the new set-up from
        // now on: live processing follows it (edges, depths, screening, references).
        if (result.sent) session.Transect().BuildConfigurations();
    }
    if (!result.sent) {
        // The connection's last error is used only when this send left code 0 in its own slot.
        result.errorCode = slot.code;
        if (result.errorCode == 0 && connection) result.errorCode = connection->LastError().code;
    }
    return result;
}

SetupApplyResult ApplySetupChange(Session& session, IStatusHandler* status) {
    SetupApplyResult result = SendOrReprocessSetup(session, status);
    session.Notify(kSessionDataChanged, 0, 0);
    result.notified = true;
    return result;
}

void TakeAutomaticEdgeSettings(Session& session) {
    const int64_t profiles = SetupInteger(session, kSetupEdgeProfiles, 0);
    session.edgeAlarmEnabled = profiles != 0 ? 1 : 0;
    // Switching the advance off leaves the former count in place.
    if (profiles != 0) session.edgeAlarmCount = uint8_t(profiles);
    session.edgeAlarmMode = int32_t(SetupInteger(session, kSetupShowEdgeDialog, 1));
}

SetupApplyResult ApplySetupDialog(Session& session, SetupDialogKind kind, IStatusHandler* status) {
    SetupApplyResult result = SendOrReprocessSetup(session, status);
    if (result.connected) {
        if (kind == SetupDialogKind::kSystemSettings) {
            // Returning here skips the notification, and the track reference is not handed on.
            if (!result.sent) return result;
            result.takeTrackReference = true;
            result.trackReference = int16_t(SetupInteger(session, kSetupTrackReference, 0));
        }
        if (kind == SetupDialogKind::kEdgeSettings) TakeAutomaticEdgeSettings(session);
        if (kind == SetupDialogKind::kMeasurementSettings) return result;
    } else if (kind == SetupDialogKind::kSystemSettings) {
        // New references invalidate a moving-bed correction taken under the old ones.
        session.loopCorrectionApplied = 0;
        session.smbaCorrectionApplied = 0;
    }
    session.Notify(kSessionDataChanged, 0, 0);
    result.notified = true;
    return result;
}

// An unreadable value counts as 0 and is therefore set. True means the change was stored; whether
// it was also sent stands in *result, which stays untouched on false.
bool ForceFixedProfile(Session& session, IStatusHandler* status, SetupApplyResult* result) {
    if (SetupInteger(session, kApplyDisableAutoVelocity, 0) != 0) return false;
    ZtsValue on;
    on.SetByte(1);
    if (!session.Transect().setup.SetValue(kApplyDisableAutoVelocity, on)) return false;
    const SetupApplyResult r = SendOrReprocessSetup(session, status);
    if (result) *result = r;
    return true;
}

}  // namespace tessaro
