#include "dialogs/setup_apply.h"

#include "base/error_entry.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"

namespace tessaro {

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
    if (connection && setup.UserSetupRecord().record.GetDefinition()) {
        setup.StoreSetup(session.SystemInfo().definitionVersion);
        result.sent = connection->SendSettings(setup.UserSetupRecord(), slot, status);
    }
    if (!result.sent) {
        result.errorCode = slot.code;
        if (result.errorCode == 0 && connection) result.errorCode = connection->LastError().code;
    }
    return result;
}

SetupApplyResult ApplySetupChange(Session& session, IStatusHandler* status) {
    const SetupApplyResult result = SendOrReprocessSetup(session, status);
    session.Notify(kSessionDataChanged, 0, 0);
    return result;
}

}  // namespace tessaro
