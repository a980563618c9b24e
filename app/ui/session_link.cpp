/*
 * Takes a session window from the user's choice of an instrument to a working link, and holds the
 * longer operations that need one. A choice fills a ScanTableEntry, which gives the port and rate
 * to open and whose kind later decides how the battery is checked. The port is kept in the
 * "Connection" settings node and comes back as the preset of the next choice. Nothing is held
 * between calls: the caller passes in the link, the channels and the front end. Failures come back
 * as false or as an outcome, with the message shown through the front end or the error handler in
 * the cases handled here.
 */
#include "app/ui/session_link.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/session_window.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/wait_clock.h"
#include "link/com_port_driver.h"
#include "platform/kernel/folders.h"
#include "platform/kernel/sync.h"
#include "platform/ui/file_dialog.h"
#include "zcp/zcp_client.h"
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
// Values of the first byte of the modem's state block, as RequestRadioLink reads it: 3 keeps it
// waiting, 4 is success, and anything else ends the wait.
constexpr uint8_t kSessionLinkRadioLinking = 3;
constexpr uint8_t kSessionLinkRadioLinked = 4;
constexpr uint8_t kBatteryReport = 5;
// Together with the retries below, a modem that keeps reporting 0 holds the check for 300 + 10 x
// 200 = 2300 ms, besides the time of the calls themselves.
constexpr uint32_t kBatteryWaitMs = 300;
constexpr uint32_t kBatteryRetryMs = 200;
constexpr int kBatteryRetries = 10;
constexpr uint32_t kLowBatteryMv = 9500;
constexpr double kLowSensorVolts = 13.0;
constexpr uint32_t kSensorReplyMs = 3000;
constexpr int kSessionLinkCommandTries = 3;
constexpr uint32_t kStringUpdatingFirmware = 25120;
constexpr uint32_t kStringFirmwareFiles = 27238;

std::string TrimSpaces(const std::string& text) {
    const size_t first = text.find_first_not_of(" \r\n\t");
    // Text of nothing but blanks becomes empty, which CheckSessionBattery relies on to spot an
    // empty reply. For " 131\r\n" the first kept index is 1 and the last is 3, giving "131".
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \r\n\t") - first + 1);
}

VexLib::CollectionRef SessionLinkSettings(Application& app) {
    // SessionWindow::DownloadRecorderFiles reads "UseBlueTooth" from this same node, so the node
    // and key names have to change in both places.
    return app.Settings().Root().GetNode("Connection");
}

}  // namespace

std::string StoredSessionPort(Application& app) {
    // The default comes out as text that SelectSystem parses back to -1, its mark for no preset.
    return SessionLinkSettings(app).GetValue("SelectedPort", VexLib::Variant::Int(-1)).ToText();
}

void StoreSessionLink(Application& app, const ScanTableEntry& link) {
    VexLib::CollectionRef node = SessionLinkSettings(app);
    node.SetValue("SelectedPort", VexLib::Variant::UI2(link.port));
    // True for kScanLinkBluetooth alone; the other kinds store false.
    node.SetValue("UseBlueTooth", VexLib::Variant::Bool(link.linkKind == kScanLinkBluetooth));
}

bool ChooseSessionLink(ISessionFrontEnd& frontEnd, const std::string& storedPort, bool manual,
                       ScanTableEntry& link) {
    ScanRequest request;
    request.nameFilter1 = "TQ";
    // Without a manual port all three low flag bits are set; the manual path below narrows them to
    // the bit of value 4.
    request.flags = 7;
    // Stays true when the manual dialog is skipped, so the normal path goes on to the list.
    bool listNext = true;
    if (manual) {
        int16_t port = -1;
        bool btModem = false;
        if (!frontEnd.SelectPortManually(&port, &btModem, &listNext)) return false;
        // Cleared after OK, not before the dialog: a cancel keeps the old link, and an accepted
        // port carries over no field of the previous instrument.
        link.Reset();
        link.port = uint16_t(port);
        link.linkKind = btModem ? kScanLinkBluetooth : kScanLinkSerialPort;
        link.baud = kSessionManualBaud;
        // The list that follows shows only what answers on that port.
        request.flags = 4;
        request.presetRadioPort = uint16_t(port);
    }
    if (!listNext) return true;
    // The dialog fills a local entry, so a cancelled list does not disturb link.
    ScanTableEntry chosen;
    if (!frontEnd.SelectSystem(request, storedPort, chosen)) return false;
    link = chosen;
    return true;
}

bool OpenSessionPort(ComPortDriver& port, const ScanTableEntry& link) {
    for (int i = 0; i < kSessionLinkOpenTries; ++i) {
        // The pause comes before each try but the first, so the pauses add up to 4 x 200 = 800 ms
        // at most and none follows the last failure.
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
    // The channel is cut to its low byte: 0x0112 is sent as 0x12. When the command cannot be sent,
    // state is left unwritten.
    if (!status.SendCommand22(address, uint16_t(channel & 0xFF))) return false;
    const uint64_t start = clock.NowMs();
    for (;;) {
        status.QueryState(kSessionLinkStateQueryMs);
        // A state block that could not be read counts as neither linking nor linked.
        std::fill(state, state + kZcpStatusStateSize, uint8_t(0));
        status.GetState(state);
        // Tested before the time limit, so a link reported by a late poll still counts.
        if (state[0] == kSessionLinkRadioLinked) return true;
        // Waiting goes on just while the modem says it is linking. A block that could not be read
        // leaves 0 here and ends the wait at once rather than using up the 500 ms.
        if (state[0] != kSessionLinkRadioLinking || clock.NowMs() - start >= kSessionLinkRadioMs)
            return false;
    }
}

bool FormatSessionRecorder(ISessionFrontEnd& frontEnd, ZfsClient& fileSystem,
                           IStatusHandler* status) {
    if (!frontEnd.AskYesNo(kFormatRecorderQuestion, kFormatRecorderCaption, true)) return false;
    frontEnd.ShowStatusById(kFormatRecorderRunning, false);
    AskAbort(status, 0);
    // Set before the format starts, so that errors raised during it reach the caller's handler.
    fileSystem.SetErrorHandler(status);
    // The progress window is left up on purpose: SessionWindow::FormatRecorder lists the files
    // under it and then hides it.
    if (fileSystem.FormatVolume()) return true;
    frontEnd.FinishStatusById(kFormatRecorderFailed);
    return false;
}

bool CheckSessionBattery(ISessionFrontEnd& frontEnd, uint32_t kind, ZcpStatusChannel& status,
                         ZcpClient& client, ICommunicationStream* port, IErrorHandler* errors) {
    if (kind == kScanLinkSerialPort) return true;
    const auto unreadable = [&] {
        // The handler is optional. Without one the check still fails, but nothing is reported
        // here.
        if (errors)
            errors->ReportError(session_text::kNoRiverStatus,
                                Localizer::LoadStringUtf8(session_text::kNoRiverStatus).c_str());
        return false;
    };
    const auto low = [&] {
        frontEnd.Inform(session_text::kBatteryLow, session_text::kWarningCaption, true, {});
        return false;
    };
    if (kind == kScanLinkRadioModem) {
        uint8_t report[kZcpStatusReportSize] = {};
        status.RequestReport(kBatteryReport);
        // The report is asked for once; this gives the modem time to deliver it before the first
        // read.
        platform::SleepMs(kBatteryWaitMs);
        if (!status.GetReport(report)) return unreadable();
        // Low byte first: 0x1C and 0x25 make 0x251C = 9500 mV, which just passes, while 9499 is
        // low.
        uint32_t mv = uint32_t(report[10]) | uint32_t(report[11]) << 8;
        // Zero means no reading yet. The loop reads the report again without asking for a new one,
        // and a value still 0 at the end is not treated as low.
        for (int i = 0; i < kBatteryRetries && mv == 0; ++i) {
            platform::SleepMs(kBatteryRetryMs);
            if (!status.GetReport(report)) return unreadable();
            mv = uint32_t(report[10]) | uint32_t(report[11]) << 8;
        }
        if (mv > 0 && mv < kLowBatteryMv) return low();
        return true;
    }
    if (port) port->DiscardInput();
    // Bytes and packets from before are dropped, so that the ASCII packet awaited below is the
    // answer to this test and not a leftover.
    client.FlushReader();
    bool sent = false;
    for (int i = 0; i < kSessionLinkCommandTries && !sent; ++i)
        sent = client.SendCommand("River_SensorTest", "1");
    if (!sent) return unreadable();
    ZcpPacket* reply = client.WaitForPacket(kZcp_AsciiPacket, kSensorReplyMs, nullptr);
    std::string text;
    if (reply) {
        const char* data = reinterpret_cast<const char*>(reply->Data());
        // Copied before the next command uses the client, so the parsing below does not depend on
        // the packet's memory. strnlen stops at a zero byte or at the packet's length, whichever
        // comes first.
        text.assign(data, strnlen(data, reply->Length()));
    }
    bool stopped = false;
    // The stop is sent even when no reply came, and before any return below, so that the sensor
    // test is not left running. Its success is not a condition for the result.
    for (int i = 0; i < kSessionLinkCommandTries && !stopped; ++i)
        stopped = client.SendCommand("River_Stop");
    if (!reply || TrimSpaces(text).empty()) return unreadable();
    // Comma-separated numbers; the fourth is the battery in tenths of a volt. A reply
    // without it carries no battery value and does not stop the connection.
    std::vector<double> numbers;
    // "25,3,7,128" is cut at each comma into four numbers. The last field has no comma, so the end
    // of the text stands in for one, and at then passes size() and ends the loop.
    for (size_t at = 0; at <= text.size();) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        const std::string field = TrimSpaces(text.substr(at, comma - at));
        double value = 0;
        // from_chars does not skip leading blanks, hence the trim. A field that is not a number
        // counts as 0 and keeps its place, so the later fields do not shift.
        std::from_chars(field.data(), field.data() + field.size(), value);
        numbers.push_back(value);
        at = comma + 1;
    }
    // 128 is 12.8 V and low; 130 is 13.0 V and passes.
    if (numbers.size() >= 4 && numbers[3] / 10.0 < kLowSensorVolts) return low();
    return true;
}

FirmwareUpdateOutcome UpdateSessionFirmware(platform::ui::Window* owner, ISessionFrontEnd& frontEnd,
                                            SystemConnection& connection,
                                            ICommunicationStream* stream, const ZcpSystemInfo& info,
                                            IStatusHandler* status, ErrorEntry* error) {
    platform::ui::OpenFileOptions ask;
    ask.title = Localizer::LoadStringUtf8(session_text::kSelectFiles);
    ask.filter = Localizer::LoadStringUtf8(kStringFirmwareFiles, "(*.a79;*.bin)|*.a79;*.bin|");
    ask.initialFolder = platform::DocumentsFolder();
    const std::vector<std::string> chosen = platform::ui::AskOpenFileNames(owner, ask);
    // Nothing has been shown yet, so this exit has no progress window to hide, unlike a refusal at
    // the later question.
    if (chosen.empty()) return FirmwareUpdateOutcome::Declined;
    FirmwareUpdateRequest request;
    // One image is written per run: of several chosen files the first is taken.
    request.path = chosen.front();
    request.model = info.texts[0];
    request.serial = info.texts[4];
    // The user sees what is written into which system before the loader is entered.
    request.confirm = [&frontEnd](const std::string& question) {
        return frontEnd.AskYesNoText(question, kStringConfirmFirmwareCaption);
    };
    frontEnd.ShowStatusById(kStringUpdatingFirmware, false);
    AskAbort(status, 0);
    const FirmwareUpdateOutcome outcome =
        RunFirmwareUpdate(connection, stream, request, status, error);
    // The progress window was already up when the question was asked, so a No has to take it down.
    // The other outcomes leave it for the caller.
    if (outcome == FirmwareUpdateOutcome::Declined) frontEnd.HideStatus(true);
    return outcome;
}

}  // namespace tessaro
