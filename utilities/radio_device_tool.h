// RadioDeviceTool: the five radio jobs of the utilities program's main dialog. Jobs 0 to
// 3 upgrade the firmware of the USB radio modem, the PCM, the radio base and the radio
// bridge through their boot loader "SBOOT" (RadioLoaderClient); job 4 pairs a radio base
// with an instrument (status command 34). Each job finds its device with the device
// scanner, asking the user to power-cycle or re-connect it, and reports in the progress
// window through the front end.
//
// Before anything is written the image is checked (readable, not empty, not blank, within
// the size limit) and the user confirms the loader that was found (its port and
// identity); a second loader heard during the search stops the job with a question. A
// base is confirmed before it is paired.
//
// Threads: Run and everything it calls on the user-interface thread; OnDeviceFound on a
// scanner thread. The callback copies the device under the tool's lock and then sets the
// found flag (release); the job reads the device only after it has seen the flag
// (acquire) and stopped the search. The tool lives on the stack of the button handler;
// the connector, the session, the front ends and the search are not owned.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/file.h"
#include "base/handlers.h"
#include "base/wait_clock.h"
#include "link/com_port_driver.h"
#include "platform/kernel/sync.h"
#include "utilities/firmware_upgrade.h"
#include "utilities/instrument_connector.h"
#include "utilities/instrument_session.h"
#include "zcp/device_scanner.h"

namespace tessaro {

namespace utilities_text {
inline constexpr uint32_t kSearching = 25060;
inline constexpr uint32_t kOpenPortFailed = 25091;
inline constexpr uint32_t kPowerCycleModem = 27330;
inline constexpr uint32_t kUpgradeSuccessful = 27331;
inline constexpr uint32_t kUpgradeFailed = 27332;
inline constexpr uint32_t kModemFound = 27333;
inline constexpr uint32_t kPcmFound = 27334;
inline constexpr uint32_t kSearchingDots = 27335;
inline constexpr uint32_t kWritingFirmware = 27336;
inline constexpr uint32_t kVerifyingFirmware = 27337;
inline constexpr uint32_t kSearchTimeout = 27338;
inline constexpr uint32_t kReconnectPcm = 27339;
inline constexpr uint32_t kReconnectTq = 27340;
inline constexpr uint32_t kCouldNotOpenFile = 27341;
inline constexpr uint32_t kNoLoaderMode = 27342;
inline constexpr uint32_t kVerifyFailed = 27343;
inline constexpr uint32_t kRerunFailed = 27344;
inline constexpr uint32_t kModemLinkFailed = 27345;
inline constexpr uint32_t kPowerCycleBase = 27350;
inline constexpr uint32_t kBaseFound = 27356;
inline constexpr uint32_t kPairFailed = 27357;
inline constexpr uint32_t kPaired = 27358;
inline constexpr uint32_t kPowerCycleBridge = 27359;
inline constexpr uint32_t kBridgeFound = 27360;
inline constexpr uint32_t kConfirmLoader = 29912;
inline constexpr uint32_t kSecondLoader = 29913;
inline constexpr uint32_t kConfirmBase = 29914;
inline constexpr uint32_t kNoRadioIdentity = 29915;
}  // namespace utilities_text

// Where the jobs look for devices: the device scanner in the program, a scripted one in
// tests. Start (re)starts a search with the request; Stop ends it and returns only once
// the request's callback is no longer called.
class IRadioDeviceSearch {
public:
    virtual bool Start(const ScanRequest& request) = 0;
    virtual void Stop() = 0;

protected:
    ~IRadioDeviceSearch() = default;
};

// The process-wide device scanner as the jobs' search.
class ScannerDeviceSearch final : public IRadioDeviceSearch {
public:
    explicit ScannerDeviceSearch(DeviceScanner& scanner) : scanner_(scanner) {}
    bool Start(const ScanRequest& request) override { return scanner_.Start(request, true); }
    void Stop() override { scanner_.Stop(); }

private:
    DeviceScanner& scanner_;
};

class RadioDeviceTool {
public:
    enum Job { kUsbRadio = 0, kPcm = 1, kBase = 2, kBridge = 3, kPairBase = 4 };
    // Results of Run.
    static constexpr int kDone = 0;
    static constexpr int kFileFailed = 1;
    static constexpr int kTimedOut = 754;
    static constexpr int kStepFailed = 562;
    static constexpr int kUnknownJob = -1;
    // The user pressed Cancel during a search (or the program was closed).
    static constexpr int kCancelled = 2;
    // FindLoader: the loader was found and confirmed.
    static constexpr int kFound = -2;

    static constexpr uint32_t kSearchMs = 60000;
    static constexpr uint32_t kPollMs = 100;
    static constexpr uint32_t kPumpMs = 10;
    static constexpr uint32_t kEnterAttempts = 5;
    static constexpr uint32_t kPortAttempts = 20;
    static constexpr uint32_t kRouterQueue = 0x8000;

    RadioDeviceTool(int job, InstrumentConnector& connector, InstrumentSession& session,
                    IUtilitiesFrontEnd& ui, IFirmwareFrontEnd& files, IRadioDeviceSearch& search,
                    IStatusHandler* status);
    ~RadioDeviceTool();
    RadioDeviceTool(const RadioDeviceTool&) = delete;
    RadioDeviceTool& operator=(const RadioDeviceTool&) = delete;

    // The clock of the searches' time-outs and of the waits for the loader's answers
    // (tests); null: the system's.
    void SetClock(IWaitClock* clock) { clock_ = clock ? clock : &SystemWaitClock(); }

    int Run();
    // The scanner's callback: any thread.
    void OnDeviceFound(const ScanTableEntry& device);

    // A device's identity as the jobs compare it (the two 32-bit words of its event key).
    static uint64_t IdentityOf(const ScanTableEntry& device) { return device.eventKey; }

private:
    enum class Search { Found, TimedOut, Aborted };

    int UpgradeFirmware();
    // Finds the loader, writes, verifies and starts the image and waits for the device.
    int UpgradeOverLoader(bool overRadio, File& image);
    int PairBase();
    // Searches until the flag is set, the handler aborts (the progress window's Cancel;
    // the window is pumped meanwhile) or the time-out.
    Search SearchFor(const std::string& name, const std::string& second, uint8_t flags,
                     uint64_t identity, uint32_t statusId);
    // The search for the loader with the user's confirmation; Found, or the job's result.
    int FindLoader(uint8_t flags, ScanTableEntry* loader);
    void ShowResult(bool success, bool pairing);
    bool OpenDevicePort(const ScanTableEntry& device);
    void Status(uint32_t id);
    void ClearFound();
    std::string Describe(const ScanTableEntry& device) const;

    int job_;
    InstrumentConnector& connector_;
    InstrumentSession& session_;
    IUtilitiesFrontEnd& ui_;
    IFirmwareFrontEnd& files_;
    IRadioDeviceSearch& search_;
    IStatusHandler* status_;
    IWaitClock* clock_ = &SystemWaitClock();
    ComPortDriver port_;  // the job's own port

    // Shared with the scanner thread: the wanted name and identity (set only while no
    // search runs), the found device and a second one heard while the first was found.
    platform::CriticalSection lock_;
    std::string wantedName_;
    uint64_t wantedIdentity_ = 0;  // 0: any
    ScanTableEntry found_;
    ScanTableEntry second_;
    std::atomic<bool> foundFlag_{false};
    std::atomic<bool> secondFlag_{false};
};

}  // namespace tessaro
