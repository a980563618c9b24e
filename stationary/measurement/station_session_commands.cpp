/*
 * Carries the values of a settings dialog from the session's set-up model to the instrument, or
 * into the stored stations when no link is open, and then tells the session's listeners. A caller
 * takes a snapshot before the dialog stores anything and hands it to the apply step, which
 * compares it with the set-up as it stands then. The display choice goes through zero-based list
 * positions in both directions, and the template functions move the site block between the session
 * and a file.
 */
#include "stationary/measurement/station_session_commands.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/file_system.h"
#include "base/handlers.h"
#include "catalogue/setup_model.h"
#include "measurement/system_connection.h"
#include "processing/sample_record.h"
#include "stationary/catalogue/station_setup_model.h"
#include "stationary/measurement/station_session.h"
#include "stationary/processing/station_blocks.h"

namespace tessaro {

namespace {

constexpr int32_t kTrackReferenceId = 20005;
constexpr int32_t kCoordinateSystemId = 20004;
constexpr int32_t kWaterReferenceId = 20006;
constexpr int32_t kDepthReferenceId = 20007;

// The set-up counts its coordinate systems from 1 (1 "XYZ", 2 "ENU"), as their texts and
// a station's compass flag read them; the combo lists them from its first item.
int FirstValueOf(int32_t id) { return id == kCoordinateSystemId ? 1 : 0; }

// The value is truncated to an integer before the first value is taken off: a coordinate system of
// 2 gives position 1, and 0 gives -1, the same answer as a value that cannot be read.
int Position(const StationSetupModel& setup, int32_t id) {
    double value = 0;
    if (!setup.GetDisplayValue(id, value, true)) return -1;
    const int position = int(value) - FirstValueOf(id);
    return position >= 0 ? position : -1;
}

// A negative position writes nothing, so a -1 from Position stored back leaves the set-up's value
// as it was.
void StorePosition(StationSetupModel& setup, int32_t id, int position) {
    if (position >= 0)
        setup.SetDisplayValue(id, double(position + FirstValueOf(id)), true, false);
}

// The set-up record for the instrument's layout, sent once.
bool SendSetup(StationSession& session, SystemConnection& connection, IStatusHandler* status,
               ErrorEntry& error) {
    SetupModel& setup = session.Model().setup.Model();
    setup.StoreSetup(session.setupRecordLength);
    ErrorEntry slot;
    if (connection.SendSettings(setup.UserSetupRecord(), slot, status)) return true;
    // A send can fail without filling the slot; a zero code there means the reason has to come
    // from the connection.
    error = slot.code ? slot : connection.LastError();
    return false;
}

// The track reference is the only thing that differs between the snapshot and the
// set-up now (the velocity reference follows it), in both copies of the set-up.
bool OnlyTrackReferenceChanged(const StationSetupSnapshot& before,
                               const StationSetupSnapshot& now) {
    constexpr size_t kVelocityReferenceByte = offsetof(StationUserSetupHead, velocityReference);
    constexpr size_t kTrackReferenceByte = offsetof(StationUserSetupHead, trackReference);
    // An unchanged reference answers false too, so an OK that changed nothing still takes the full
    // reprocessing path.
    if (before.userSetup[kTrackReferenceByte] == now.userSetup[kTrackReferenceByte]) return false;
    // Both references are zeroed in copies, so a track reference going from 0 to 1 with the
    // velocity reference following compares equal, while a difference in any other byte does not.
    auto a = before.userSetup, b = now.userSetup;
    for (auto* u : {&a, &b}) (*u)[kVelocityReferenceByte] = (*u)[kTrackReferenceByte] = 0;
    if (a != b) return false;
    ProcessingConfiguration x, y;
    x.setup = before.riverUserSetup;
    y.setup = now.riverUserSetup;
    for (ProcessingConfiguration* c : {&x, &y}) {
        c->SetWord(ProcessingConfiguration::kReferenceSlotOffset, 0);
        c->SetWord(ProcessingConfiguration::kTrackReferenceOffset, 0);
    }
    return x.setup == y.setup;
}

}  // namespace

// The blocks are copied by value, so edits made to the set-up afterwards do not reach the
// snapshot.
StationSetupSnapshot TakeStationSetupSnapshot(const StationSetupModel& setup) {
    StationSetupSnapshot s;
    s.userSetup = setup.UserSetup();
    s.riverUserSetup = setup.Model().CopyUserSetup();
    return s;
}

SetTimeResult RunStationSetTime(StationSession& session, SystemConnection& connection,
                                IStatusHandler* status, ISetTimeSteps& steps) {
    return RunSetTimeCommand(connection, status, steps, &session.Model().setup.Model(),
                             session.setupRecordLength);
}

StationSettingsApplied ApplyStationSettings(
    StationSession& session, SystemConnection* connection, StationSettingsDialog dialog,
    bool finished, int32_t window, IStatusHandler* status,
    const StationSetupSnapshot* before) {
    StationSettingsApplied result;
    result.connected = connection != nullptr;
    if (connection) {
        // Measurement settings are not sent; sent then stays false with an empty error, which does
        // not mean a failure.
        if (dialog != StationSettingsDialog::kMeasurement) {
            result.sent = SendSetup(session, *connection, status, result.error);
        }
        if (dialog == StationSettingsDialog::kSystem) {
            // The reference lives in the set-up's kept "UserSetup" copy.
            double track = 0;
            if (session.Model().setup.GetDisplayValue(kTrackReferenceId, track, true)) {
                result.takeTrackReference = true;
                result.trackReference = uint16_t(track);
            }
        }
    } else if (!finished) {
        StationModel& model = session.Model();
        // The order matters: the kept blocks are selected only once the comparison has passed, and
        // a false from SelectActiveBlocks falls back to reprocessing every sample.
        if (before && OnlyTrackReferenceChanged(*before, TakeStationSetupSnapshot(model.setup)) &&
            model.SelectActiveBlocks()) {
            model.ComputeStatsUncertainty();
            result.switchedReference = true;
        } else {
            model.ReprocessAllSamples();
            result.reprocessed = true;
        }
        // Every offline change is kept: the measurement is written again at close.
        session.modified = 1;
    }
    // By now the model holds its new state, and listeners are told even when sending failed.
    // System and display settings raise both events, data first, also for a finished session with
    // no link.
    const bool measurement = dialog == StationSettingsDialog::kMeasurement;
    // The measurement settings of a finished measurement reviewed from a file change
    // nothing the views show.
    if (measurement && !connection && finished) return result;
    // A connected session's measurement settings only tell the window.
    if (!(connection && measurement)) {
        session.Notify(kStationEventDataChanged);
        result.notifiedData = true;
    }
    session.Notify(kStationEventChangedByWindow, window);
    result.notifiedWindow = true;
    return result;
}

StationDisplayChoice LoadStationDisplayChoice(const StationSetupModel& setup) {
    return {Position(setup, kCoordinateSystemId), Position(setup, kTrackReferenceId),
            Position(setup, kDepthReferenceId)};
}

// The water reference is never loaded, so one that differed from the track reference is
// overwritten here.
void StoreStationDisplayChoice(StationSetupModel& setup, const StationDisplayChoice& choice) {
    StorePosition(setup, kCoordinateSystemId, choice.coordinateSystem);
    StorePosition(setup, kWaterReferenceId, choice.track);
    StorePosition(setup, kTrackReferenceId, choice.track);
    StorePosition(setup, kDepthReferenceId, choice.depthReference);
}

bool SaveStationSiteInformation(StationSession& session, const std::string& chosen) {
    if (chosen.empty()) return false;
    const SiteInformation::Block block = session.Model().siteInfo.GetBlock();
    if (block.empty()) return false;
    StationSiteBlock site;
    site.length = uint16_t(kStationSiteBlockSize);
    // The smaller of the two sizes bounds the copy, so a longer block is cut to fit.
    std::memcpy(site.bytes, block.data(), std::min(block.size(), sizeof site.bytes));
    return session.SaveSiteInfoFile(site, chosen) != 0;
}

bool OpenStationSiteInformation(StationSession& session, const std::string& path, bool linkOpen,
                                IStatusHandler* progress) {
    if (path.empty() || !FileExists(path.c_str())) return false;
    StationStartTexts texts;
    if (!session.OpenSiteInfoFile(path, texts, progress)) return false;
    // Reached only after a successful load, which includes a readable template without a site
    // item. The site block is stored after loading because it has to pick up the new information.
    session.modified = 1;
    if (linkOpen) session.StoreSiteInfoBlock();
    return true;
}

}  // namespace tessaro
