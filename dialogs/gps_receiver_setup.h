// GpsReceiverSetup: talks to the GPS receiver wired to the instrument's GPS port through
// the instrument's "GPS" gate. The receiver answers a small set of text commands that
// begin "$J"; this class finds out which application the receiver runs and turns its
// output sentences on. The system connection attaches the gate (with its 1024-byte
// reply buffer) when it opens it and detaches it when it closes it.
//
// User-interface thread only. The stream and the buffer are the connection's; they are
// valid between AttachGate and DetachGate. Waits are measured on the given clock, so
// tests run them without sleeping through them.
#pragma once

#include <cstdint>
#include <string>

#include "app/gps_receiver.h"
#include "base/wait_clock.h"

namespace tessaro {

class GpsReceiverSetup final : public IGpsReceiverSetup {
public:
    static constexpr uint32_t kRate = 38400;
    static constexpr uint32_t kByteWaitMs = 20;
    static constexpr uint32_t kReplyWaitMs = 500;
    static constexpr int kDetectTries = 3;
    static constexpr int kSilentPasses = 5;

    explicit GpsReceiverSetup(IWaitClock& clock = SystemWaitClock()) : clock_(clock) {}

    // IGateDevice: keeps the gate and the buffer (zeroed) and sets the gate to 38400.
    bool AttachGate(ICommunicationStreamRS232* gate, uint8_t* buffer, uint32_t size) override;
    void DetachGate() override;

    bool SetPortRate() override;
    // Up to 3 tries of "$JOFF" then "$JAPP"; the kind of the first reply recognised.
    uint32_t DetectApplication() override;
    // "$JASC,GPGGA,10" and "$JASC,GPVTG,10", then the heading sentence for the heading
    // application or "$JASC,GPGSV,1" and "$JASC,GPRMC,1" otherwise.
    bool EnableMessages() override;

    // Writes the text and a carriage return; with a wait, reads replies until one names
    // an application (true) or the time runs out (false).
    bool SendCommand(const std::string& text, uint32_t timeoutMs, bool giveUpWhenSilent);
    uint32_t Application() const { return application_; }
    // Whether the receiver answered the last detection at all (a reply with "$>", named
    // application or not): false when the link to it stayed silent.
    bool Replied() const { return replied_; }
    // The kind a reply names, 0 when it names none ("$>" must be in it).
    static uint32_t ClassifyReply(const std::string& reply);
    void SetApplication(uint32_t kind) { application_ = kind; }
    IWaitClock& Clock() { return clock_; }

private:
    bool ReadApplicationReply(uint32_t timeoutMs, bool giveUpWhenSilent);

    IWaitClock& clock_;
    ICommunicationStreamRS232* stream_ = nullptr;
    uint8_t* buffer_ = nullptr;
    uint32_t bufferSize_ = 0;
    uint32_t application_ = kGpsNone;
    bool replied_ = false;
};

// The switch of the receiver to its other application, as steps a timer drives, so the
// user-interface thread is not held while the receiver restarts: "$JAPP,OTHER", 3 s,
// "$JOFF", 2 s, then "$JAPP" and its reply (500 ms). The heading application is never
// switched: the change ends at once with kind 4 and nothing is sent.
class GpsApplicationChange {
public:
    static constexpr uint64_t kAfterSwitchMs = 3000;
    static constexpr uint64_t kAfterOffMs = 2000;

    explicit GpsApplicationChange(GpsReceiverSetup& gps) : gps_(gps) {}

    // Starts the change; false when it is finished already (heading application, or
    // no gate to write to: Result() tells which).
    bool Start();
    // One timer tick: true once the change is finished.
    bool Tick();
    bool Running() const { return step_ != Step::kIdle; }
    // The kind the receiver named after the switch; 0 when it named none.
    uint32_t Result() const { return result_; }

private:
    enum class Step { kIdle, kAfterSwitch, kAfterOff };
    void Finish(uint32_t kind);

    GpsReceiverSetup& gps_;
    Step step_ = Step::kIdle;
    uint64_t since_ = 0;
    uint32_t result_ = kGpsNone;
};

}  // namespace tessaro
