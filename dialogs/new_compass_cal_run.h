// One calibration run of the newer compass module (the compass that speaks ZCP through
// the instrument's gate), as the new compass calibration dialog drives it, without the
// dialog's window: open the gate and show the calibration the instrument holds, then on
// Start prepare, configure and read the module, collect its raw magnetometer and
// accelerometer samples into a CalibrationEngine, and at the stop compute the calibration
// on the PC, save the run's ".ccal" file, store the calibration in the instrument's
// compass calibration record, send it, record the result in the set-up and append the
// summary to the ".ccal" file.
//
// What the run needs of the session, the connection and the set-up is behind
// INewCompassCalHost, so another program can serve it; SessionCompassCalHost serves it
// from a measurement session.
//
// User-interface thread only (the dialog's timer polls). The host is borrowed and
// outlives the run. Failures are answered in the results; nothing throws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compass/calibration_engine.h"
#include "compass/zcp_compass.h"
#include "measurement/system_connection.h"

namespace tessaro {

class Session;
class SetupModel;
struct ZtsNamedRecord;

// What the run asks of the instrument and the session.
class INewCompassCalHost {
public:
    virtual ~INewCompassCalHost() = default;
    // "Compass_HotCal2" without arguments; its result does not matter.
    virtual void SendHotCal() = 0;
    // Opens the compass gate for the ZCP compass and lends it to the device.
    virtual bool OpenCompassGate(IGateDevice& device) = 0;
    virtual bool CloseCompassGate() = 0;
    // The nine elements of "CompassInfo"/"alignmentMatrix" of the instrument's "Info"
    // record (the identity when absent).
    virtual void ReadAlignment(double out[9]) = 0;
    // The instrument's compass calibration record ("compassCalInfo"); null when the
    // instrument has none.
    virtual ZtsNamedRecord* CalibrationRecord() = 0;
    // One attempt to send the calibration record.
    virtual bool SendCalibrationRecord() = 0;
    // The set-up whose results record the calibration; null: none.
    virtual SetupModel* Setup() = 0;
    // One attempt to send the set-up's results record.
    virtual bool SendSetupResults() = 0;
    virtual int64_t InstrumentTime() = 0;
    virtual void SetCompassCalText(const std::u16string& text) = 0;
    // Clears the application's compass-calibration-accepted flag.
    virtual void ClearCompassAccepted() = 0;
    virtual uint16_t SystemVersion() = 0;
    virtual std::string SerialNumber() = 0;
    // The session window's battery check, run as the dialog opens (none by default).
    virtual void CheckBattery() {}
};

// The nine elements of "CompassInfo"/"alignmentMatrix" of an instrument's "Info" record
// (the identity for elements that are absent).
void ReadCompassAlignment(const ZtsNamedRecord& info, double out[9]);

// What every program's host does the same way over its instrument connection: the hot
// calibration command, the compass gate lent to the device (handed back on destruction),
// the instrument's time and one send of a record. The connection and the status handler
// are borrowed.
class ConnectionCompassCalHost : public INewCompassCalHost {
public:
    ConnectionCompassCalHost(SystemConnection& connection, IStatusHandler* status)
        : connection_(connection), status_(status) {}
    ~ConnectionCompassCalHost() override;

    void SendHotCal() override;
    bool OpenCompassGate(IGateDevice& device) override;
    bool CloseCompassGate() override;
    int64_t InstrumentTime() override;

protected:
    bool SendRecord(ZtsNamedRecord& record);
    // The record when it has a definition and data, else null.
    static ZtsNamedRecord* BoundRecord(ZtsNamedRecord& record);
    SystemConnection& connection_;
    IStatusHandler* status_;
};

// The host over a measurement session and its connection.
class SessionCompassCalHost final : public ConnectionCompassCalHost {
public:
    // clearAccepted clears the application's compass-calibration-accepted flag (may be empty).
    SessionCompassCalHost(Session& session, SystemConnection& connection, IStatusHandler* status,
                          std::function<void()> clearAccepted = {})
        : ConnectionCompassCalHost(connection, status), session_(session),
          clearAccepted_(std::move(clearAccepted)) {}

    void ReadAlignment(double out[9]) override;
    ZtsNamedRecord* CalibrationRecord() override;
    bool SendCalibrationRecord() override;
    SetupModel* Setup() override;
    bool SendSetupResults() override;
    void SetCompassCalText(const std::u16string& text) override;
    void ClearCompassAccepted() override {
        if (clearAccepted_) clearAccepted_();
    }
    uint16_t SystemVersion() override;
    std::string SerialNumber() override;
    void CheckBattery() override {
        if (checkBattery) checkBattery();
    }

    // Set where the session has a window and a link to the instrument.
    std::function<void()> checkBattery;

private:
    Session& session_;
    std::function<void()> clearAccepted_;
};

// Systems above this version take the calibration record as the engine writes it; up to
// it, by the older member table.
inline constexpr uint16_t kCompassCalRecordVersion = 367;
// The record and the set-up are sent at most this many times.
inline constexpr int kNewCompassSendAttempts = 3;
// A calibration passes with an error of at most this many degrees.
inline constexpr double kNewCompassPassError = 0.5;

// An attitude counts toward the calibration when both pitch and roll are below 90
// degrees; the others are only plotted.
inline bool UsableCompassAttitude(const Attitude& a) { return a.pitch < 90 && a.roll < 90; }

// The older member table of the calibration record (system version 367 or lower).
bool WriteLegacyCalibrationRecord(const CalibrationEngine& engine, ZtsRecord& record);

// "%02d:%02d" of whole minutes and seconds, and the "[m]:[s]" form of a duration in
// microseconds (the minutes taken modulo 60).
std::u16string FormatElapsedTime(int64_t milliseconds);
std::u16string FormatCalibrationDuration(int64_t microseconds);
// The result box: the recommendations after a passed or a failed calibration.
std::u16string CompassRecommendations(bool passed);

enum class NewCompassOpen {
    kShown,        // the stored calibration was read (or there is none); the gate is closed
    kGateFailed,   // the gate did not open
    kCloseFailed,  // the gate did not close again
};

enum class NewCompassStart {
    kStarted,
    kGateFailed,    // the gate did not open
    kModuleFailed,  // preparation, configuration, information or the sampling start
                    // failed; the gate was closed again
};

enum class NewCompassStop {
    kStopped,      // no computation (the dialog closed during the run)
    kNoUsable,     // no usable attitude: nothing computed, no file
    kNoNumber,     // the calibration error is no number: the file was saved, nothing stored
    kStoreFailed,  // the record could not take the calibration (file saved)
    kSendFailed,   // three sends of the record failed; the gate stays open
    kStored,       // stored, sent and summarised
};

struct NewCompassRunOptions {
    std::string documentsFolder;  // empty: the user's documents folder
    // A run that lasts this long ends by itself (0: it lasts until it is stopped).
    int64_t runLimitMs = 0;
};

class NewCompassCalRun {
public:
    NewCompassCalRun(INewCompassCalHost& host, NewCompassRunOptions options = {});
    ~NewCompassCalRun();
    NewCompassCalRun(const NewCompassCalRun&) = delete;
    NewCompassCalRun& operator=(const NewCompassCalRun&) = delete;

    // The set-up of the live dialog: "Compass_HotCal2", open the gate, read the stored
    // calibration, stop the module's sampling and close the gate again.
    NewCompassOpen OpenStored();
    // The battery check of the session window, before any set-up.
    void CheckBattery() { host_.CheckBattery(); }
    // The instrument's stored calibration into the engine; false when there is none or it
    // cannot be read.
    bool LoadStored();
    // A ".ccal" file into the engine; false when it cannot be read.
    bool LoadFile(const std::string& path);

    NewCompassStart Start();
    // Drains the module's queued samples into the engine; the new attitudes (from the
    // plotted count on) go to *added. False when nothing new came.
    bool Poll(std::vector<Attitude>* added);
    NewCompassStop Stop(bool compute);
    // Closes the gate when the run holds it open (the dialog's destruction).
    void Release();

    bool Running() const { return running_; }
    bool GateOpen() const { return gateOpen_; }
    // The engine, once loaded or started; null before.
    CalibrationEngine* Engine() { return engine_.get(); }
    uint32_t UsableCount() const { return usable_; }
    uint32_t PlottedCount() const { return plotted_; }
    const std::string& CcalPath() const { return ccalPath_; }
    // Whether the last run's calibration passed (the calibration-passed flag).
    bool Passed() const;
    ZcpCompass& Module() { return module_; }
    // Milliseconds since the start of the run.
    int64_t ElapsedMs() const;
    // A run under way has lasted the options' limit.
    bool LimitReached() const {
        return running_ && options_.runLimitMs > 0 && ElapsedMs() >= options_.runLimitMs;
    }

private:
    class GateDevice final : public IGateDevice {
    public:
        explicit GateDevice(ZcpCompass& module) : module_(module) {}
        bool AttachGate(ICommunicationStreamRS232* gate, uint8_t*, uint32_t) override {
            module_.Attach(gate);
            return true;
        }
        void DetachGate() override { module_.Attach(nullptr); }

    private:
        ZcpCompass& module_;
    };

    bool OpenGate();
    void CloseGate();
    bool StoreCalibration(ZtsRecord& record);

    INewCompassCalHost& host_;
    NewCompassRunOptions options_;
    ZcpCompass module_;
    GateDevice device_{module_};
    std::unique_ptr<CalibrationEngine> engine_;
    std::string ccalPath_;
    bool running_ = false;
    bool gateOpen_ = false;
    uint32_t usable_ = 0;
    uint32_t plotted_ = 0;
    int64_t startMs_ = 0;
};

}  // namespace tessaro
