#include "app/ui/session_link.h"

#include <algorithm>

#include "app/ui/application.h"
#include "app/ui/session_window.h"
#include "base/log.h"
#include "base/wait_clock.h"
#include "link/com_port_driver.h"
#include "platform/kernel/sync.h"
#include "zcp/zcp_status.h"
#include "zcp/zfs_client.h"

namespace tessaro {

namespace {

constexpr uint32_t kFormatRecorderQuestion = 25229;
constexpr uint32_t kFormatRecorderCaption = 25230;
constexpr uint32_t kFormatRecorderRunning = 25231;
constexpr uint32_t kFormatRecorderFailed = 26914;

constexpr int kSessionLinkOpenTries = 5;
constexpr uint32_t kSessionLinkOpenAttempts = 20;
constexpr uint32_t kSessionLinkRetryMs = 200;
constexpr uint32_t kSessionLinkRadioMs = 500;
constexpr uint32_t kSessionLinkStateQueryMs = 10;
constexpr uint8_t kSessionLinkRadioLinking = 3;
constexpr uint8_t kSessionLinkRadioLinked = 4;

VexLib::CollectionRef SessionLinkSettings(Application& app) {
    return app.Settings().Root().GetNode("Connection");
}

}  // namespace

std::string StoredSessionPort(Application& app) {
    return SessionLinkSettings(app).GetValue("SelectedPort", VexLib::Variant::Int(-1)).ToText();
}

void StoreSessionLink(Application& app, const ScanTableEntry& link) {
    VexLib::CollectionRef node = SessionLinkSettings(app);
    node.SetValue("SelectedPort", VexLib::Variant::UI2(link.port));
    node.SetValue("UseBlueTooth", VexLib::Variant::Bool(link.linkKind == kScanLinkBluetooth));
}

bool ChooseSessionLink(ISessionFrontEnd& frontEnd, const std::string& storedPort, bool manual,
                       ScanTableEntry& link) {
    ScanRequest request;
    request.nameFilter1 = "TQ";
    request.flags = 7;
    bool listNext = true;
    if (manual) {
        int16_t port = -1;
        bool btModem = false;
        if (!frontEnd.SelectPortManually(&port, &btModem, &listNext)) return false;
        link.Reset();
        link.port = uint16_t(port);
        link.linkKind = btModem ? kScanLinkBluetooth : kScanLinkSerialPort;
        link.baud = kSessionManualBaud;
        // The list that follows shows only what answers on that port.
        request.flags = 4;
        request.presetRadioPort = uint16_t(port);
    }
    if (!listNext) return true;
    ScanTableEntry chosen;
    if (!frontEnd.SelectSystem(request, storedPort, chosen)) return false;
    link = chosen;
    return true;
}

bool OpenSessionPort(ComPortDriver& port, const ScanTableEntry& link) {
    for (int i = 0; i < kSessionLinkOpenTries; ++i) {
        if (i > 0) platform::SleepMs(kSessionLinkRetryMs);
        if (port.Open(link.port, link.baud, kSessionLinkOpenAttempts)) return true;
    }
    return false;
}

void ReportSessionPortNotOpened(ComPortDriver& port, const ScanTableEntry& link,
                                ISessionFrontEnd& frontEnd, const char* logTag) {
    // Said at once, with the serial layer's reason, rather than as a silent instrument.
    const std::string name = "COM" + std::to_string(link.port);
    Log(LogLevel::Error, logTag, "%s could not be opened: %s", name.c_str(),
        port.LastOpenErrorText().c_str());
    frontEnd.Inform(session_text::kPortNotOpened, session_text::kWarningCaption, true,
                    name + ": " + port.LastOpenErrorText());
}

bool RequestRadioLink(ZcpStatusChannel& status, IWaitClock& clock, uint16_t address,
                      uint16_t channel, uint8_t* state) {
    if (!status.SendCommand22(address, uint16_t(channel & 0xFF))) return false;
    const uint64_t start = clock.NowMs();
    for (;;) {
        status.QueryState(kSessionLinkStateQueryMs);
        // A state block that could not be read counts as neither linking nor linked.
        std::fill(state, state + kZcpStatusStateSize, uint8_t(0));
        status.GetState(state);
        if (state[0] == kSessionLinkRadioLinked) return true;
        if (state[0] != kSessionLinkRadioLinking || clock.NowMs() - start >= kSessionLinkRadioMs)
            return false;
    }
}

bool FormatSessionRecorder(ISessionFrontEnd& frontEnd, ZfsClient& fileSystem,
                           IStatusHandler* status) {
    if (!frontEnd.AskYesNo(kFormatRecorderQuestion, kFormatRecorderCaption, true)) return false;
    frontEnd.ShowStatusById(kFormatRecorderRunning, false);
    AskAbort(status, 0);
    fileSystem.SetErrorHandler(status);
    if (fileSystem.FormatVolume()) return true;
    frontEnd.FinishStatusById(kFormatRecorderFailed);
    return false;
}

}  // namespace tessaro
