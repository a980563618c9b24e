// "Profile Extrapolation": the modal dialog of the session window's
// "ProfileExtrapolationSettings" command. It shows and edits the twelve extrapolation
// values of the measurement's setup with the same controls and encoding as the
// processing toolbox's page (dialogs/extrapolation_model.h); OK writes them into the
// setup, Cancel writes nothing. A connected instrument whose setup layout is 150 bytes or
// shorter is offered neither "3-pt Slope" nor "No Slip". The caller sends the setup or
// reprocesses afterwards. User-interface thread only; catalogue and session outlive it.
#pragma once

#include "dialogs/ui/extrapolation_controls.h"
#include "platform/ui/window.h"

namespace tessaro {

class ParameterCatalog;
class Session;

class CDlgProfileExtrapolationSettings : public platform::ui::Dialog {
public:
    static constexpr uint32_t kCaption = 26074;
    static constexpr int kOk = 25001, kCancel = 25002;

    CDlgProfileExtrapolationSettings(ParameterCatalog& catalog, Session& session);
    ~CDlgProfileExtrapolationSettings() override;
    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    ParameterCatalog& catalog_;
    Session& session_;
    ExtrapolationControls controls_{*this};
};

}  // namespace tessaro
