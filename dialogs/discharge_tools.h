// DischargeTools: what the discharge tool window does with the open measurements,
// without a window. Apply writes the current page's values into the active session,
// reprocesses its transect, marks it modified and tells its listeners (events 2, 11);
// Apply to all does so for every open session in window order, stopping before the
// next one once a page's store refused (the catalogue's apply-stop requests); Reset to
// Field, Lock Measurement and the MATLAB and ASCII exports of one or all measurements.
// A session whose instrument link is open is never changed.
//
// The sessions come through IToolSessions (the session-window container), the
// messages and the status dialog through ToolServices, so the whole road is tested
// headless. User-interface thread only; nothing here is owned but the services.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/parameter_catalog.h"
#include "dialogs/processing_control.h"
#include "measurement/session.h"
#include "measurement/session_exports.h"
#include "measurement/transect_list.h"

namespace tessaro {

// The open measurements in window order.
class IToolSessions {
public:
    virtual int Count() = 0;
    // Null for an index without a session.
    virtual Session* At(int index) = 0;
    // The session of the active window; null when none is open.
    virtual Session* Active() = 0;

protected:
    ~IToolSessions() = default;
};

// What the tool window shows around its work.
struct ToolServices {
    ISessionExportOwner* exportOwner = nullptr;  // the MATLAB export's failure message
    IStatusHandler* status = nullptr;            // the ASCII export's progress
    // The status dialog: text, with a progress bar (0..100) or without.
    std::function<void(const std::u16string& text, bool progress)> showStatus;
    std::function<void()> hideStatus;
    // An information box: caption string id and text.
    std::function<void(uint32_t captionId, const std::string& text)> showMessage;
    // "Reset these settings back to those collected in the field?"; true for Yes.
    std::function<bool()> confirmReset;
};

class DischargeTools {
public:
    // Pages whose store can stop Apply to all: the system settings (0), thresholds (3).
    static constexpr int kSystemSettingsPage = 0;
    static constexpr int kThresholdsPage = 3;
    enum class ExportKind { kMatlab, kAscii };

    DischargeTools(ParameterCatalog& catalog, TransectList& files, IToolSessions& sessions);
    void SetServices(ToolServices services) { services_ = std::move(services); }

    // Store, reprocess, modified, events 2 and 11; false (nothing done) for a null or
    // connected session, or one whose window went while the store's message was up.
    bool ApplyToSession(IProcessingControl& page, Session* session);

    // The current page to the active session; false when nothing was applied.
    bool Apply(IProcessingControl& page);
    // The current page (index pageIndex) to every open session; the number applied.
    int ApplyToAll(IProcessingControl& page, int pageIndex);
    // After the user's Yes: the page's field values, reprocess, modified, event 2.
    bool ResetToField(IProcessingControl& page);
    // Toggles the active session's lock and writes its sidecar first; a locked file
    // of a gapless recording gets its MATLAB export when the catalogue says so. False
    // when there is no active session, it is connected or the sidecar failed.
    bool LockMeasurement();
    // The included flag the sidecar keeps for a session: that of the first entry of the
    // file list whose file's base name is the session's; 1 when none is.
    int32_t RecordEnabledOf(const Session& session) const;

    // The active measurement's export; true when it reported success (the message then
    // shown). The export of every measurement backed by a file; true when none failed
    // (the closing message then shown).
    bool ExportCurrent(ExportKind kind);
    bool ExportAll(ExportKind kind);

private:
    bool Export(Session& session, ExportKind kind, std::u16string* path);
    static bool Usable(const Session* s) { return s && !s->IsConnected(); }
    // Whether the session is still one of the open measurements.
    bool Holds(const Session* session);

    ParameterCatalog& catalog_;
    TransectList& files_;
    IToolSessions& sessions_;
    ToolServices services_;
};

}  // namespace tessaro
