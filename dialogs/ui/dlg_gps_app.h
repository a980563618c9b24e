// CDlgGpsApp: the modal "Choose GPS Application" dialog over the instrument's open GPS
// gate. It shows which application the external GPS receiver runs and switches it to
// the other one ("Change to DIFF" / "Change to RTK"); the switch runs as timer steps, so
// the window answers while the receiver restarts. The kind the receiver names after the
// switch is stored as setup value 20045 and sent to the instrument. Close turns the
// receiver's sentences back on and closes the gate.
//
// The stationary program's form stores nothing: its change button detects the
// receiver's application again while the one recorded at opening is none, and switches
// it otherwise (the recorded application never changes); a receiver that did not
// answer at opening shows "GPS connect failed" with the button still offered.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "dialogs/gps_receiver_setup.h"
#include "platform/ui/window.h"

namespace tessaro {

class Session;
class SystemConnection;

class CDlgGpsApp : public platform::ui::Dialog {
public:
    static constexpr int kState = 1102;
    static constexpr int kChange = 1103;
    static constexpr int kClose = 25008;
    static constexpr int kChangeTimer = 1121;
    static constexpr uint32_t kChangeTickMs = 100;

    // reconnect wakes the instrument again before each step (false: no answer).
    CDlgGpsApp(Session& session, GpsReceiverSetup& gps, std::function<bool()> reconnect,
               IStatusHandler* status);
    // The stationary form over the connection whose GPS gate is open.
    CDlgGpsApp(SystemConnection& connection, GpsReceiverSetup& gps,
               std::function<bool()> reconnect);
    ~CDlgGpsApp() override;

    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }

    // The application recorded at opening (the change button's rule reads it).
    uint32_t DisplayedKind() const { return displayed_; }
    bool Changing() const { return change_ && change_->Running(); }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnTimer(int id) override;

private:
    void ShowKind(uint32_t kind);
    void Change();
    void ChangeFinished();
    void Close();

    Session* session_ = nullptr;  // null: the stationary form
    SystemConnection* connection_ = nullptr;
    GpsReceiverSetup& gps_;
    std::function<bool()> reconnect_;
    IStatusHandler* status_;
    std::unique_ptr<GpsApplicationChange> change_;
    uint32_t displayed_ = kGpsNone;
};

// The state text, the change button's text and whether it shows, for a kind as the
// dialog first shows it (the displayed kind goes to *displayed).
struct GpsAppView {
    uint32_t text = 0;
    uint32_t button = 0;  // 0: hidden
    uint32_t displayed = 0;
};
GpsAppView GpsAppViewOf(uint32_t kind);
// The state text and button text after a press of the change button (the button stays).
GpsAppView GpsAppViewAfterPress(uint32_t kind);
// The string "GPS connect failed".
inline constexpr uint32_t kStringGpsConnectFailed = 26148;

}  // namespace tessaro
