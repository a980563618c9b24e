/*
 * Carries out one radio job: it either writes a firmware image through a loader found by a scan,
 * or hands an instrument's identity to a base. Both kinds search first, ask the user to confirm
 * the device, open port_ and talk through a reader, writer and client built on it for that job.
 * The scan's callback and the waiting loop share the found devices, the wanted name and two flags,
 * guarded by lock_. A search must end, and port_ must be closed, before the next search can use
 * the ports. Before a job returns, the protocol objects are detached and the port is closed.
 */
#include "utilities/radio_device_tool.h"

#include <cstdio>

#include "base/file.h"
#include "base/localizer.h"
#include "base/log.h"
#include "utilities/radio_loader_client.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"
#include "zcp/zcp_status.h"

namespace tessaro {

namespace {

constexpr const char* kRadioToolLogTag = "radio";
constexpr uint32_t kReceiveBuffer = 16399;
constexpr uint32_t kFileFailedCode = 564;
// These names are compared, ignoring letter case, with what a scanned device reports. The same
// radio answers to kLoaderName while its loader runs and to its own name once its firmware is
// back.
constexpr const char* kLoaderName = "SBOOT";
constexpr const char* kModemName = "BV24-MODEM";
constexpr const char* kPcmName = "TQ";
constexpr const char* kBaseName = "RTK";

// Tells a repeated report of one device from a second device. Model and name are left out, so a
// device that changes only those still counts as the same one.
bool SameDevice(const ScanTableEntry& a, const ScanTableEntry& b) {
    return a.linkKind == b.linkKind && a.port == b.port && a.eventKey == b.eventKey &&
           TextEqualsNoCase(a.address, b.address) && TextEqualsNoCase(a.key, b.key);
}

// The low half comes first: 0x0000000100000002 becomes "00000002 00000001", 17 characters and the
// final zero.
std::string IdentityText(uint64_t identity) {
    char text[24];
    std::snprintf(text, sizeof text, "%08X %08X", unsigned(identity & 0xFFFFFFFFu),
                  unsigned(identity >> 32));
    return text;
}

// The image of a radio job's file: opened for reading and checked before any device is
// asked for; null (with the reason) when it cannot be used.
std::unique_ptr<File> OpenRadioImage(const std::string& path, ErrorEntry* error) {
    std::unique_ptr<File> file = OpenFileStream(path.c_str(), 0, 1);
    if (!file) {
        error->Set(ErrorCode(ErrorId::TransferFileRead), ErrorText(ErrorId::TransferFileRead));
        return nullptr;
    }
    // A radio image carries no model to compare with.
    if (!CheckFirmwareImage(*file, FirmwareImageName(path), "", error)) return nullptr;
    return file;
}

}  // namespace

// The search must outlive the tool, since the destructor still stops it. The status handler may be
// null; Status and SearchFor then do without it.
RadioDeviceTool::RadioDeviceTool(int job, InstrumentConnector& connector,
                                 InstrumentSession& session, IUtilitiesFrontEnd& ui,
                                 IFirmwareFrontEnd& files, IRadioDeviceSearch& search,
                                 IStatusHandler* status)
    : job_(job), connector_(connector), session_(session), ui_(ui), files_(files), search_(search),
      status_(status) {}

RadioDeviceTool::~RadioDeviceTool() {
    // No callback may reach a destroyed tool.
    search_.Stop();
}

// A user who declines a file or a device also ends the job with kDone, so that code alone does not
// prove that a device was written.
int RadioDeviceTool::Run() {
    switch (job_) {
        case kUsbRadio:
        case kPcm:
        case kBase:
        case kBridge: return UpgradeFirmware();
        case kPairBase: return PairBase();
        default: return kUnknownJob;
    }
}

// ---- the scanner's side ----------------------------------------------------------------------

void RadioDeviceTool::OnDeviceFound(const ScanTableEntry& device) {
    // The lock keeps a report from mixing with SearchFor setting up or ending a search, and with a
    // job copying the devices found.
    platform::CriticalSectionLock hold(lock_);
    // An empty name means that no search is waiting, so a late report is dropped.
    if (wantedName_.empty()) return;
    // A loader may report itself under its alternative name only.
    const std::string& name =
        TextEqualsNoCase(device.model, wantedName_) ? device.model : device.name;
    if (!TextEqualsNoCase(name, wantedName_)) return;
    // A wanted identity of 0 accepts any device of the right name.
    if (wantedIdentity_ != 0 && IdentityOf(device) != wantedIdentity_) return;
    // The first match is kept for good. The first different device after it goes to second_, and
    // further ones are ignored; a repeat of the first changes nothing.
    if (foundFlag_.load(std::memory_order_acquire)) {
        if (!SameDevice(device, found_) && !secondFlag_.load(std::memory_order_relaxed)) {
            second_ = device;
            secondFlag_.store(true, std::memory_order_release);
        }
        return;
    }
    found_ = device;
    // The flag is raised after the record is written, so a thread that sees it set also sees a
    // complete found_.
    foundFlag_.store(true, std::memory_order_release);
}

void RadioDeviceTool::ClearFound() {
    platform::CriticalSectionLock hold(lock_);
    foundFlag_.store(false, std::memory_order_release);
    secondFlag_.store(false, std::memory_order_release);
    found_.Reset();
    second_.Reset();
}

// Runs one scan until a matching device, the time limit or a cancel. On Found the device stays in
// found_, and a rival, if one was reported in time, in second_; the caller copies them under lock_
// and then calls ClearFound. Only name is matched on reports, while second merely goes into the
// scan's filter.
RadioDeviceTool::Search RadioDeviceTool::SearchFor(const std::string& name,
                                                   const std::string& second, uint8_t flags,
                                                   uint64_t identity, uint32_t statusId) {
    // The earlier search is stopped before the results are cleared, so that its reports do not
    // refill them.
    search_.Stop();
    ClearFound();
    {
        // The name and identity must be in place before Start, because a search may report from
        // inside it, as FixedDeviceSearch does.
        platform::CriticalSectionLock hold(lock_);
        wantedName_ = name;
        wantedIdentity_ = identity;
    }
    ScanRequest request;
    request.callback = [this](const ScanTableEntry& device) { OnDeviceFound(device); };
    request.nameFilter1 = name;
    request.nameFilter2 = second;
    request.flags = flags;
    Status(statusId);
    // This result also stands when the search cannot be started, so callers see that as a
    // time-out.
    Search result = Search::TimedOut;
    if (search_.Start(request)) {
        const uint64_t start = clock_->NowMs();
        for (;;) {
            // Looking for a device before checking the time means that one reported during Start
            // is taken even on the first pass.
            if (foundFlag_.load(std::memory_order_acquire)) {
                result = Search::Found;
                break;
            }
            if (clock_->NowMs() - start >= kSearchMs) break;
            // The progress window stays live: its Cancel (or the program closing) ends
            // the search.
            if (status_ && status_->IsAborted(0)) {
                result = Search::Aborted;
                break;
            }
            // The sleep bounds how fast a find or a cancel is noticed. It is also the time in
            // which a second device can still be reported after the first.
            clock_->SleepMs(status_ ? kPumpMs : kPollMs);
        }
    }
    search_.Stop();
    platform::CriticalSectionLock hold(lock_);
    // From here on reports are ignored, so found_ and second_ stay unchanged until the caller has
    // read them.
    wantedName_.clear();
    return result;
}

// ---- steps -----------------------------------------------------------------------------------

void RadioDeviceTool::Status(uint32_t id) {
    if (status_) status_->SetStatusText(Localizer::LoadStringUtf8(id).c_str());
}

// Port 3 with the address "0x1A2B@7" gives "COM3 0x1A2B@7"; without an address it gives "COM3".
std::string RadioDeviceTool::Describe(const ScanTableEntry& device) const {
    return device.address.empty() ? "COM" + std::to_string(device.port)
                                  : "COM" + std::to_string(device.port) + " " + device.address;
}

// On success port_ stays open, and the caller has to close it on each way out.
bool RadioDeviceTool::OpenDevicePort(const ScanTableEntry& device) {
    if (!port_.Open(device.port, device.baud, kPortAttempts)) return false;
    port_.SetBaudRate(device.baud);
    return true;
}

void RadioDeviceTool::ShowResult(bool success, bool pairing) {
    ui_.ShowFinalMessageById(
        pairing ? (success ? utilities_text::kPaired : utilities_text::kPairFailed)
                : (success ? utilities_text::kUpgradeSuccessful : utilities_text::kUpgradeFailed));
}

// Repeats the search until one loader is agreed on. The loader is filled in only with kFound; for
// every other result the closing message or the closing of the status window is already done, so
// the caller just returns the code.
int RadioDeviceTool::FindLoader(uint8_t flags, ScanTableEntry* loader) {
    for (;;) {
        const Search search = SearchFor(kLoaderName, "", flags, 0, utilities_text::kSearching);
        if (search == Search::Aborted) {
            ui_.CloseStatus();
            return kCancelled;
        }
        if (search != Search::Found) {
            ui_.ShowFinalMessageById(utilities_text::kSearchTimeout);
            return kTimedOut;
        }
        ScanTableEntry first, second;
        bool two = false;
        {
            // Both records and the flag are copied under one lock, so that they belong to the same
            // moment. ClearFound can then empty the originals while the questions below use the
            // copies.
            platform::CriticalSectionLock hold(lock_);
            first = found_;
            second = second_;
            two = secondFlag_.load(std::memory_order_acquire);
        }
        ClearFound();
        if (two) {
            // Which loader would take the image is not clear: the user decides.
            if (files_.Confirm(
                    Localizer::LoadStringUtf8(utilities_text::kSecondLoader, Describe(second),
                                              IdentityText(IdentityOf(second))),
                    utilities_text::kConfirmCaption))
                continue;
            ui_.CloseStatus();
            return kDone;
        }
        if (!files_.Confirm(
                Localizer::LoadStringUtf8(utilities_text::kConfirmLoader, kLoaderName,
                                          Describe(first), IdentityText(IdentityOf(first))),
                utilities_text::kConfirmCaption)) {
            ui_.CloseStatus();
            return kDone;
        }
        *loader = first;
        return kFound;
    }
}

// ---- jobs 0 to 3 -----------------------------------------------------------------------------

int RadioDeviceTool::UpgradeFirmware() {
    // The file is chosen and checked before the session's link is dropped, so a cancelled choice
    // or an unusable image leaves the connection alone.
    std::string path;
    if (!files_.ChooseFile("bin", job_ == kBridge ? "bin" : "", &path)) {
        ui_.CloseStatus();
        return kDone;
    }
    ErrorEntry error;
    std::unique_ptr<File> image = OpenRadioImage(path, &error);
    if (!image) {
        // The general message goes first and the exact reason from OpenRadioImage follows it.
        ReportStatusError(status_, kFileFailedCode,
                          Localizer::LoadStringUtf8(utilities_text::kCouldNotOpenFile).c_str());
        ReportStatusError(status_, error.code, error.text.c_str());
        ui_.CloseStatus();
        return kFileFailed;
    }
    const bool overRadio = job_ != kUsbRadio;
    // The search may open any port, the session's own too: the session lets go of its
    // link first and takes it back after the job.
    ScanTableEntry handedOver;
    const bool handOver = connector_.LinkOpen();
    if (handOver) {
        // The device is copied before Disconnect, which forgets the selected one.
        handedOver = connector_.SelectedDevice();
        connector_.Disconnect();
    }
    const int result = UpgradeOverLoader(overRadio, *image);
    // The link is taken back whether the job succeeded or failed, except after a kPcm job or in a
    // session over a socket. The system is probed only if the connection came back, and neither
    // step alters the job's result.
    if (handOver && job_ != kPcm && !session_.OverSocket() && connector_.ConnectTo(handedOver))
        connector_.ProbeSystem();
    return result;
}

// Finds the loader, links to it, then enters, writes, verifies and restarts it, and for all jobs
// but the bridge waits for the device to come back under its own name. The image stays the
// caller's. Each step runs only if those before it succeeded, and from the opened port on all
// paths meet in the clean-up at the end.
int RadioDeviceTool::UpgradeOverLoader(bool overRadio, File& imageFile) {
    File* image = &imageFile;
    // Both tables are indexed by job_ and follow the order of jobs 0 to 3, so a new or moved job
    // needs its entry in each. Job 4 must not come here.
    static constexpr uint32_t kPrompts[] = {
        utilities_text::kPowerCycleModem, utilities_text::kReconnectPcm,
        utilities_text::kPowerCycleBase, utilities_text::kPowerCycleBridge};
    static constexpr uint32_t kFoundTexts[] = {
        utilities_text::kModemFound, utilities_text::kPcmFound, utilities_text::kBaseFound,
        utilities_text::kBridgeFound};
    ui_.ShowFinalMessageById(kPrompts[job_]);
    // The bar follows the search, the write and the verify of every job.
    ui_.ShowStatusById(utilities_text::kSearching, true, true, false);

    ScanTableEntry loader;
    const int search = FindLoader(overRadio ? kScanRadioModemThread : kScanAllPorts, &loader);
    if (search != kFound) return search;
    Status(kFoundTexts[job_]);
    if (!OpenDevicePort(loader)) {
        ui_.ShowFinalMessageById(utilities_text::kOpenPortFailed);
        return kStepFailed;
    }
    // The loader's identity is kept so that the last search accepts only the unit just written. A
    // loader directly on a port is not tracked this way and gets 0.
    const uint64_t identity = overRadio ? IdentityOf(loader) : 0;

    int result = kDone;
    // The order of declaration matters: the channel and radio use the client, and the client uses
    // the reader and writer, so each is destroyed before what it relies on.
    ZcpReader reader;
    ZcpWriter writer;
    ZcpClient client;
    reader.Attach(&port_, kReceiveBuffer);
    writer.Attach(&port_);
    client.Attach(&reader, &writer);
    client.SetClock(clock_);
    ZcpStatusChannel channel;
    RadioLoaderClient radio(&client, status_);
    // Shows the message and records the code without leaving the method, so that the clean-up
    // below still runs; later steps test result.
    auto fail = [&](uint32_t id, int code) {
        ui_.ShowFinalMessageById(id);
        result = code;
    };
    bool linked = true;
    if (overRadio) {
        // A loader behind the radio modem is reached through the router and the status channel,
        // which must be set up before the link is asked for. A loader on a cable needs neither and
        // counts as linked at once.
        client.EnableRouter(kRouterQueue);
        channel.Attach(&client);
        linked = connector_.ConnectRadioLink(loader, &channel);
        if (!linked) fail(utilities_text::kModemLinkFailed, kStepFailed);
    }
    if (linked) {
        bool entered = false;
        // Stops at the first success and gives up after kEnterAttempts tries.
        for (uint32_t i = 0; i < kEnterAttempts && !entered; ++i) entered = radio.Enter();
        if (!entered) {
            fail(utilities_text::kNoLoaderMode, kStepFailed);
        } else {
            Status(utilities_text::kWritingFirmware);
            if (!radio.Write(image)) {
                fail(utilities_text::kNoLoaderMode, kStepFailed);
            } else {
                Log(LogLevel::Info, kRadioToolLogTag, "%llu bytes written to the loader at COM%u",
                    static_cast<unsigned long long>(image->GetSize()), unsigned(loader.port));
                Status(utilities_text::kVerifyingFirmware);
                if (!radio.Verify(image)) fail(utilities_text::kVerifyFailed, kStepFailed);
            }
        }
    }
    // Job 0 sends no restart command: the user cycles the power, and the job succeeds once a
    // device named kModemName shows up on a port.
    if (result == kDone && job_ == kUsbRadio) {
        ui_.ShowFinalMessageById(utilities_text::kPowerCycleModem);
        ui_.ShowStatusById(utilities_text::kSearching, true, false, false);
        // The search goes through all ports, so this one has to be free first.
        port_.Close();
        const Search back = SearchFor(kModemName, "", kScanAllPorts, 0, utilities_text::kSearching);
        if (back == Search::TimedOut) fail(utilities_text::kSearchTimeout, kTimedOut);
        else if (back == Search::Aborted) result = kCancelled;
        else ShowResult(true, false);
    } else if (result == kDone) {
        if (!radio.Run()) {
            fail(utilities_text::kRerunFailed, kStepFailed);
        } else {
            // The channel and client let go before the port they talk through is closed, and the
            // port is closed before the next search may want it.
            channel.Attach(nullptr);
            client.Attach(nullptr, nullptr);
            port_.Close();
            // The bridge is not searched for again; a successful restart command is enough to
            // report success.
            if (job_ == kBridge) {
                ShowResult(true, false);
            } else {
                if (job_ == kPcm) ui_.ShowFinalMessageById(utilities_text::kReconnectTq);
                ui_.ShowStatusById(utilities_text::kSearchingDots, true, false, false);
                // Another unit with the right name does not count: the identity must equal that of
                // the loader that took the image.
                const Search back =
                    SearchFor(job_ == kPcm ? kPcmName : kBaseName, "", kScanRadioModemThread,
                              identity, utilities_text::kSearchingDots);
                if (back == Search::TimedOut) fail(utilities_text::kSearchTimeout, kTimedOut);
                else if (back == Search::Aborted) result = kCancelled;
                else ShowResult(true, false);
            }
        }
    }
    // Failed jobs and job 0 arrive here still attached; the others have detached above and merely
    // repeat it. Objects are detached first, then the radio link and the port are closed.
    channel.Attach(nullptr);
    client.Attach(nullptr, nullptr);
    if (overRadio) connector_.Disconnect();
    port_.Close();
    ClearFound();
    ui_.CloseStatus();
    return result;
}

// ---- job 4 -----------------------------------------------------------------------------------

int RadioDeviceTool::PairBase() {
    // The user first connects to the instrument, only to learn its identity; that link is dropped
    // again before the base is searched for, as both may need the same port.
    if (!connector_.Connect(true)) return kDone;
    const uint64_t identity = IdentityOf(connector_.SelectedDevice());
    connector_.Disconnect();  // also forgets the selected device
    // Only a system heard through the radio modem carries the identity a base is paired
    // with; one on a cable has none, and a base given none would be paired with nothing.
    if (identity == 0) {
        ui_.ShowFinalMessageById(utilities_text::kNoRadioIdentity);
        return kDone;
    }
    ui_.ShowFinalMessageById(utilities_text::kPowerCycleBase);
    ui_.ShowStatusById(utilities_text::kSearching, true, false, false);
    // kPcmName only widens the scan's filter. OnDeviceFound still waits for kBaseName, so a device
    // reporting itself just as "TQ" does not end the search.
    const Search search =
        SearchFor(kBaseName, kPcmName, kScanRadioModemThread, 0, utilities_text::kSearching);
    if (search == Search::Aborted) {
        ui_.CloseStatus();
        return kCancelled;
    }
    if (search != Search::Found) {
        ui_.ShowFinalMessageById(utilities_text::kSearchTimeout);
        return kTimedOut;
    }
    ScanTableEntry base;
    {
        // The base is copied out before ClearFound empties found_; the question and the link below
        // work on the copy.
        platform::CriticalSectionLock hold(lock_);
        base = found_;
    }
    Status(utilities_text::kPcmFound);
    ClearFound();
    // The instrument's identity goes only to the base the user agreed to.
    if (!files_.Confirm(Localizer::LoadStringUtf8(utilities_text::kConfirmBase, Describe(base),
                                                  IdentityText(IdentityOf(base))),
                        utilities_text::kConfirmCaption)) {
        ui_.CloseStatus();
        return kDone;
    }
    if (!OpenDevicePort(base)) {
        ui_.ShowFinalMessageById(utilities_text::kOpenPortFailed);
        return kStepFailed;
    }
    // The inner block destroys the protocol objects before the connector and port are closed below
    // it.
    int result = kDone;
    {
        ZcpReader reader;
        ZcpWriter writer;
        ZcpClient client;
        reader.Attach(&port_, kReceiveBuffer);
        writer.Attach(&port_);
        client.Attach(&reader, &writer);
        client.EnableRouter(kRouterQueue);
        ZcpStatusChannel channel;
        channel.Attach(&client);
        if (connector_.ConnectRadioLink(base, &channel)) {
            uint8_t bytes[8];
            // The identity goes out lowest byte first: 0x1122334455667788 is sent as 88 77 66 55
            // 44 33 22 11.
            for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(identity >> (8 * i));
            const bool paired = channel.SendCommand34(bytes);
            // The port is released before the result is shown, so it is not held while the message
            // is up.
            channel.Attach(nullptr);
            client.Attach(nullptr, nullptr);
            port_.Close();
            ShowResult(paired, true);
        } else {
            ui_.ShowFinalMessageById(utilities_text::kModemLinkFailed);
            result = kStepFailed;
        }
        // This serves the failed link, where nothing has been detached yet; after a pairing
        // attempt it only repeats the step.
        channel.Attach(nullptr);
        client.Attach(nullptr, nullptr);
    }
    connector_.Disconnect();
    port_.Close();
    ClearFound();
    ui_.CloseStatus();
    return result;
}

}  // namespace tessaro
