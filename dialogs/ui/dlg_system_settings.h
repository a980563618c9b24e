// DlgSystemSettings: the modal "System Settings" dialog of a session (transducer depth,
// screening distance, salinity, declination, heading corrections, GPS antenna offsets,
// references, Keystep mode, the user sound-speed correction and the radio transmit
// power). What each row shows, which rows the link and the setup layout allow, the
// checks of OK and what is stored are the SystemSettingsModel's; the dialog binds them
// to its controls. DlgXYOrientation shows where the instrument's X and Y axes point.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "base/ui/draw_help.h"
#include "dialogs/system_settings_model.h"
#include "platform/ui/window.h"

namespace tessaro {

class ParameterCatalog;
class Session;

class DlgXYOrientation : public platform::ui::Dialog {
public:
    static constexpr uint32_t kCaption = 27197;
    static constexpr int kClose = 25008;
    static constexpr int kPicture = 1115;

    ~DlgXYOrientation() override;
    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    std::unique_ptr<platform::ui::Window> picture_;
};

// The instrument housing seen from above with its axes (the XY orientation picture).
void DrawXyOrientation(platform::ui::Graphics& g, int width, int height);

class DlgSystemSettings : public platform::ui::Dialog {
public:
    static constexpr int kOk = 25001;
    static constexpr int kCancel = 25002;

    // radioLink: the session runs over the radio modem (the transmit power is offered).
    DlgSystemSettings(ParameterCatalog& catalog, Session& session, int32_t gpsConnectedStatus,
                      bool radioLink);
    ~DlgSystemSettings() override;

    static platform::ui::DialogTemplate Template();
    // kIdOk once the settings were stored and the transmit power applied; kIdCancel.
    int Run(platform::ui::Window* owner);
    // The transmit power level OK chose (22, 19 or 10).
    int ChosenRadioLevel() const { return chosenRadio_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    SystemSettingsFields ReadFields() const;
    void OnOk();
    void OnUserTemperature();
    void OnFixedSoundSpeed();

    ParameterCatalog& catalog_;
    Session& session_;
    SystemSettingsModel model_;
    DrawHelp::EditBoxUsgsHack depthEdit_;
    bool depthMirrored_ = false;
    int chosenRadio_ = 10;
};

}  // namespace tessaro
