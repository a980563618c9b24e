// The session's connection to one instrument over an already open ZCP link: waking it
// and loading its identity and cached record definitions, named commands with their
// acknowledgement and result waits, instrument variables, the instrument clock, the gates
// to its compass and GPS receiver, the raw-ping stream of the beam check, the firmware
// upgrade through the loader, and the system-test report file.
//
// Threads: the user-interface thread; the link's reader, writer and router lock
// themselves. Every wait measures its time on the ZCP client's wait clock and asks the
// caller's status handler (when given) whether to abort.
//
// Ownership: the ZCP client and the system information record are the session's (given
// at construction, never deleted); the connection owns its definition list, its gate
// client, its ping receiver and its last error. Gate devices (the compass drivers, the
// GPS receiver configurator) and registered variables are not owned: they must outlive
// the connection or be taken away first. The gates, the status channel and the ping
// receiver hold channels of the ZCP client: Release (or destroy) the connection before
// the client goes.
//
// Failures: every operation answers false (null for packets) and leaves the code and text
// in the connection's last error (base/error_codes.h, 15001 to 15033), or, for variables,
// in the error slot the caller gives; nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error_codes.h"
#include "base/error_entry.h"
#include "base/file.h"
#include "base/handlers.h"
#include "base/streams.h"
#include "link/communication_stream.h"
#include "records/raw_ping.h"
#include "records/zts_record.h"
#include "records/zts_types.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_file_transfer.h"
#include "zcp/zcp_status.h"
#include "zcp/zgs_client.h"

namespace tessaro {

// The first code of the connection's and the command layer's errors: the last error's
// value before any failure (its text is empty).
inline constexpr uint32_t kSystemErrUnknown = 15000;

// Time-outs of the connection and the command layer, in milliseconds.
inline constexpr uint32_t kAcknowledgeTimeoutMs = 20000;
inline constexpr uint32_t kConnectWaitMs = 10000;
inline constexpr uint32_t kVariableTimeoutMs = 3000;
inline constexpr uint32_t kInstrumentTimeReadMs = 5000;
// Status event of a failed acknowledgement wait ("No system response to command: %1").
inline constexpr uint32_t kEventNoSystemResponse = 26947;
// Status events of the time write and the firmware upgrade.
inline constexpr uint32_t kEventSetTimeFailed = 26991;
inline constexpr uint32_t kEventEnteringLoader = 26943;
inline constexpr uint32_t kEventWritingFirmware = 26944;
inline constexpr uint32_t kEventVerifyingFirmware = 26945;
inline constexpr uint32_t kEventStartingFirmware = 26946;
inline constexpr uint32_t kEventFasterBaudRate = 25221;
// The utilities program's command layer: its waits for a result, the ASCII reply
// wait, the rate of the reset request and the events it reports.
inline constexpr uint32_t kCommandWaitMs = 6000;
inline constexpr uint32_t kAsciiReplyWaitMs = 5000;
inline constexpr uint32_t kResetRequestRate = 57600;
inline constexpr uint32_t kEventOkTimeout = 26973;
inline constexpr uint32_t kEventSetTimeSendFailed = 26990;
// The instrument-time value that means "the PC's time now".
inline constexpr int64_t kInstrumentTimeNow = -1;
// Size of the receive buffer lent to the device on a gate.
inline constexpr uint32_t kGateBufferSize = 1024;
// Firmware images above this size are refused before the loader is entered.
inline constexpr uint64_t kFirmwareImageMaxSize = 64u << 20;

// A device driven through one of the instrument's gates: the text-protocol compass, the
// compass module over ZCP, the GPS receiver configurator (the set-up dialogs fill these
// in). Attach takes the gate stream and the connection's receive buffer for as long as
// the gate stays open.
class IGateDevice {
public:
    virtual bool AttachGate(ICommunicationStreamRS232* gate, uint8_t* buffer, uint32_t size) = 0;
    virtual void DetachGate() = 0;

protected:
    ~IGateDevice() = default;
};

// What the beam check's ping stream gave: the instrument's reply to a start (kind
// kReply: the run's frequency, or the text of a refusal) or one converted ping set
// (kind kPing).
struct BeamCheckProfile {
    static constexpr int kMaxBeams = 4;
    enum Kind : uint8_t { kPing = 0, kReply = 1 };

    void Clear() {
        range.clear();
        for (auto& b : intensity) b.clear();
    }

    Kind kind = kPing;
    uint16_t frequencyKhz = 0;  // kReply: the frequency of the run the start opened
    std::string replyText;      // kReply: empty when taken, else the instrument's text
    uint32_t sequence = 0;      // counted up by each conversion
    int64_t time = 0;           // of the conversion, microseconds since 2000-01-01
    uint32_t cellCount = 0;
    uint32_t beamCount = 0;  // at most kMaxBeams
    int16_t ampMaxValue = 0;
    uint16_t dataScale = 0;
    bool error = false;
    uint16_t errorCode = 0;
    std::string errorText;
    std::vector<double> range;                 // metres along the vertical, per cell
    std::vector<double> intensity[kMaxBeams];  // per beam, per cell
};

// Moves a result packet's cursor past the name that a named result (subtype bit 1)
// carries before its value; false when that name is malformed.
bool SkipResultName(ZcpPacket& packet);

// The 24-byte configuration of the beam check's ping stream for a beam selection.
MiniPingConfig BeamCheckPingConfig(uint8_t selection);
// Converts a ping set (information, per-beam amplitudes) into the profile: cell i lies at
// cos(angle) x (first distance + cell size x i); intensity = (raw / 10, truncated) - 10.
// More than kMaxBeams beams are cut to kMaxBeams. floatCosine: the cosine is held as a
// 32-bit float, as the utilities program converts.
void ConvertPingSet(const MiniPingInfo& info, const int16_t* const amplitude[], uint32_t beams,
                    int64_t now, BeamCheckProfile& profile, bool floatCosine = false);

// The name a firmware image is announced under: the file name without its folder, cut
// at its last "." ("/x/Instrument_v4.12.bin" gives "Instrument_v4.12").
std::string FirmwareImageName(const std::string& path);

// The checks a firmware image passes before the instrument is put into its loader.
// imageName is the name announced to the loader; model is the connected instrument's
// model text (first system text), empty when unknown.
bool CheckFirmwareImage(IFileStream& image, const std::string& imageName, const std::string& model,
                        ErrorEntry* error);

class SystemConnection {
public:
    // The program the connection serves. The utilities form converts beam-check pings
    // with the cosine held as a 32-bit float, copies the ping record's 16-bit value into
    // an error report, and reports a failed settings write as 15000.
    enum class Form : uint8_t { kMeasurement, kUtilities };

    SystemConnection(ZcpClient& client, ZcpSystemInfo& info);
    ~SystemConnection();
    SystemConnection(const SystemConnection&) = delete;
    SystemConnection& operator=(const SystemConnection&) = delete;

    // Closes the open gate and takes the gate client, the status channel and the ping
    // receiver off the ZCP client; the connection may be used again afterwards.
    void Release();

    ZcpClient& Client() { return client_; }
    ZcpSystemInfo& SystemInfo() { return info_; }
    ZtsDefinitionList& Definitions() { return definitions_; }
    ZcpStatusChannel& StatusChannel() { return statusChannel_; }
    const ErrorEntry& LastError() const { return lastError_; }
    void SetLastError(uint32_t code, const char* text) { lastError_.Set(code, text); }
    void SetLastError(ErrorId id) { SetError(&lastError_, id); }
    void SetForm(Form form) { form_ = form; }
    Form GetForm() const { return form_; }

    // ---- waits and commands ----
    // A result packet of the ZTS kind (0: any), cursor after its header; null on failure
    // (the link's error in the last error, 15003 when a handler with an error handler was
    // given).
    ZcpPacket* WaitResult(uint32_t milliseconds, IStatusHandler* status, uint8_t kind);
    // Any result without the error flag (15004 on failure under the same rule).
    bool WaitOk(uint32_t milliseconds, IStatusHandler* status);
    // Flushes the receive queue, sends the command with exactly two texts (null as ""),
    // waits for the acknowledgement; a failed wait reports event 26947 with the name.
    bool SendCommand(const char* name, const char* text1, const char* text2,
                     IStatusHandler* status);
    // The same for a command of data type 15 whose payload is the name and the value.
    bool SendCommandWithValue(const char* name, uint32_t value, IStatusHandler* status);

    // ---- connection ----
    // Wakes the instrument (0xFF 0xFF on the stream, WhoIsThere), reads its system
    // information, loads its cached definitions and re-binds the registered variables.
    // The instrument's first answer is waited for up to firstAnswerMs; once it has
    // answered, the system information's replies have the connection's own waits.
    bool Connect(ICommunicationStream* stream, IStatusHandler* status,
                 uint32_t firstAnswerMs = kConnectWaitMs);
    // The same wake-up and system information read, without the definition cache (the
    // utilities program's probe). The instrument's first answer is waited for up to the
    // time-out (0: the connection's own 10000 ms); once it has answered, the system
    // information's replies have the connection's own waits.
    bool Probe(ICommunicationStream* stream, uint32_t timeoutMs, IStatusHandler* status);
    // The reset request: sets the port to 57600 baud (a port that reads back another
    // nonzero rate fails), writes FF EF EF EF EF FF, sends the loader packet 109/1 and
    // waits 5000 + 540000 / 57600 ms for a system packet. A ShortSystemInfo refreshes
    // the system name, the firmware number and the serial number.
    bool SendResetRequest(ICommunicationStreamRS232* port, IStatusHandler* status);
    // One line as an ASCII packet (the bytes without a terminating zero); waits 5000 ms
    // for the ASCII reply and copies it to *reply. Every line but the system-access line
    // and "resetCfg\r" must be answered with a text beginning with "OK".
    bool SendAsciiCommand(const std::string& line, std::string* reply, IStatusHandler* status);
    // Waits 6000 ms for any result; reports event 26973 on time-out.
    bool WaitOkReported(IStatusHandler* status);

    // ---- variables ----
    // Reads the variable's value, asking for its definition only when the list has none
    // (the new definition is cached). With registerIt the variable is re-bound after every
    // Connect until UnregisterVariable. Errors (15005, 15006) go to the slot.
    bool GetVariable(ZtsNamedRecord& variable, bool registerIt, ErrorEntry& slot,
                     IStatusHandler* status);
    void UnregisterVariable(ZtsNamedRecord& variable);
    size_t RegisteredCount() const { return registered_.size(); }
    // The registered variables in registration order (not owned).
    const std::vector<ZtsNamedRecord*>& RegisteredVariables() const { return registered_; }
    // Writes the variable's record back (3000 ms); on failure 15007 into the slot (the
    // utilities form: 15000) with "Failed to get response for sendset command".
    bool SendSettings(const ZtsNamedRecord& variable, ErrorEntry& slot, IStatusHandler* status);

    // ---- clock ----
    // The instrument time (microseconds since 2000-01-01); 0 on any failure.
    int64_t GetInstrumentTime(IStatusHandler* status);
    enum class TimeRead { Ok, NoReply, BadFormat };
    // The same, telling a missing reply (the link's error in the last error) from one
    // with fewer than 8 bytes after the name.
    TimeRead ReadInstrumentTime(IStatusHandler* status, int64_t* time);
    // The utilities' clock write: a Set of "Time" (kInstrumentTimeNow: the PC's time
    // now), then 6000 ms for any result. A failed send reports event 26990, a missing
    // result 26973 and 26991. The time sent goes to *time on success.
    bool SetTime(int64_t* time, IStatusHandler* status);
    // Sets the instrument time (kInstrumentTimeNow: the PC's time now); the time sent goes
    // to *sent on success.
    bool SetInstrumentTime(IStatusHandler* status, int64_t* sent, int64_t time);

    // ---- gates ----
    void SetCompassDevices(IGateDevice* textCompass, IGateDevice* zcpCompass) {
        textCompass_ = textCompass;
        zcpCompass_ = zcpCompass;
    }
    void SetGpsConfigurator(IGateDevice* configurator) { gpsConfigurator_ = configurator; }
    bool OpenCompassGate(bool zcpCompass, IStatusHandler* status);
    bool CloseCompassGate(bool zcpCompass);
    bool OpenGpsGate(IStatusHandler* status);
    bool CloseGpsGate();
    ZgsClientGate* Gate() { return gate_; }
    ZgsClient& GateClient() { return gates_; }

    // ---- beam check ----
    bool StartPingStream(uint8_t selection);
    bool RequestPing();
    bool StopPingStream();
    // True when the instrument replied to a start (kind kReply: a run opened with its
    // frequency, or refused with its text, then also error set) or a ping set was
    // converted (kind kPing); false when nothing new came.
    bool GetBeamProfile(BeamCheckProfile& profile);
    MiniPingReceiver* PingReceiver() { return pings_.get(); }

    // ---- firmware ----
    // Checks the image, enters the loader, (on a serial line) raises the rate, writes and
    // verifies the image, then starts it. True when the image was written and verified;
    // *started tells whether the loader took the start (a failure to start is reported
    // with 15025 as well).
    // The options change the procedure as the utilities program runs it.
    struct UpgradeOptions {
        int loaderChecks = 1;    // how many times in a row the loader must answer
        bool keepRate = false;   // no faster rate for the transfer
        bool probeOnly = false;  // other links: probe for 1000 ms instead of connecting
        ITransferClock* transferClock = nullptr;  // of the write and verify (tests); null: steady
    };
    bool UpgradeFirmware(ICommunicationStream* stream, IFileStream& image,
                         const std::string& imagePath, IStatusHandler* status, bool* started);
    bool UpgradeFirmware(ICommunicationStream* stream, IFileStream& image,
                         const std::string& imagePath, IStatusHandler* status, bool* started,
                         const UpgradeOptions& options);

private:
    void Rebind(ZtsNamedRecord& variable);
    bool WakeAndReadInfo(ICommunicationStream* stream, IStatusHandler* status,
                         uint32_t firstAnswerMs = kConnectWaitMs);
    bool SendTime(int64_t time);
    bool FailWait(IStatusHandler* status, ErrorId id);

    ZcpClient& client_;
    ZcpSystemInfo& info_;
    uint8_t buffer_[kGateBufferSize] = {};
    std::unique_ptr<MiniPingReceiver> pings_;
    IGateDevice* textCompass_ = nullptr;
    IGateDevice* zcpCompass_ = nullptr;
    IGateDevice* gpsConfigurator_ = nullptr;
    ZgsClientGate* gate_ = nullptr;
    ZgsClient gates_;
    ErrorEntry lastError_{kSystemErrUnknown, {}};
    double cosine_ = 0, cosineFirst_ = 0, cosineCell_ = 0;
    ZtsDefinitionList definitions_;
    // The system the list describes, and the definitions of an earlier system that
    // records read then may still use.
    std::string definedFor_;
    uint16_t definedVersion_ = 0;
    ZtsDefinitionList retired_;
    std::vector<ZtsNamedRecord*> registered_;
    Form form_ = Form::kMeasurement;
    ZcpStatusChannel statusChannel_;
};

// The system-test report: "SystemTest%4d%02d%02d%02d%02d%02d.txt" from the PC's local
// date and time, created (replacing one of that name) in the folder.
bool CreateSystemTestReport(File& file, const std::string& folder, std::string* path = nullptr);
// Writes the text as UTF-16LE without a terminating zero.
bool WriteWideText(File& file, const std::u16string& text);
void CloseSystemTestReport(File& file);

}  // namespace tessaro
