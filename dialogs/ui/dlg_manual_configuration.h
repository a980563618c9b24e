// DlgManualConfiguration: the modal "Manual Configuration" dialog. It shows one of the
// instrument's four acoustic profiles (read from the instrument when automatic velocity
// is off, else the defaults) and on OK writes the profile chosen, after the reset to
// defaults, line by line (dialogs/manual_configuration.h). Without an open link the
// defaults are shown and OK says the connection is to be checked. A line refused after
// the reset says that the instrument now runs its defaults and offers to try again.
// User-interface thread only.
#pragma once

#include <string>

#include "dialogs/manual_configuration.h"
#include "platform/ui/window.h"

namespace tessaro {

class ParameterCatalog;
class Session;

class DlgManualConfiguration : public platform::ui::Dialog {
public:
    static constexpr int kModeLabel = 1326;
    static constexpr int kMode = 1327;
    static constexpr int kFrequencyLabel = 1328;
    static constexpr int kFrequency = 1329;
    static constexpr int kCellSizeLabel = 1334;
    static constexpr int kCellSize = 1330;
    static constexpr int kCellCountLabel = 1252;
    static constexpr int kCellCount = 1331;
    static constexpr int kBlankingLabel = 1253;
    static constexpr int kBlanking = 1332;
    static constexpr int kPulseLabel = 1254;
    static constexpr int kPulse = 1333;
    static constexpr int kOk = 25001;
    static constexpr int kCancel = 25002;

    DlgManualConfiguration(Session& session, ParameterCatalog& catalog);
    ~DlgManualConfiguration() override;

    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }

    const ProfileTable& Profiles() const { return table_; }
    AcqProfile SelectedProfile() const;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    bool Metric() const;
    void ShowProfileValues(AcqProfile profile);
    void ShowPulseSeparation();
    ProfileInputs ReadInputs() const;
    void Ok();
    void Warn(uint32_t stringId, const std::string& text);

    Session& session_;
    ParameterCatalog& catalog_;
    ManualConfiguration config_;
    ProfileTable table_ = DefaultProfiles();
};

}  // namespace tessaro
