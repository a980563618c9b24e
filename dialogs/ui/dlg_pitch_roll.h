// DlgPitchRoll: the modal "PitchRoll" dialog asked before an older compass's
// calibration: the pitch and roll the instrument is expected to reach, each as one
// symmetric limit in degrees (dialogs/entry_limits.h). Its texts are its own (it is not
// translated). User-interface thread only.
#pragma once

#include "dialogs/entry_limits.h"
#include "platform/ui/window.h"

namespace tessaro {

class DlgPitchRoll : public platform::ui::Dialog {
public:
    static constexpr int kPitchLabel = 1243;
    static constexpr int kPitch = 1244;
    static constexpr int kRollLabel = 1249;
    static constexpr int kRoll = 1247;
    static constexpr int kOk = 25001;
    static constexpr int kCancel = 25002;
    static constexpr int kInitialEntry = 15;

    DlgPitchRoll() = default;
    ~DlgPitchRoll() override;

    static platform::ui::DialogTemplate Template();
    // kIdOk with the limits taken, or kIdCancel (the limits stay -15, 15, -15, 15).
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }
    const PitchRollLimits& Limits() const { return limits_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    PitchRollLimits limits_;
};

// What the "CompassCalibration" command of a session window asks first for an older
// compass: true with the limits to give the compass dialog, false after Cancel.
bool AskExpectedPitchRoll(platform::ui::Window* owner, PitchRollLimits* limits);

}  // namespace tessaro
