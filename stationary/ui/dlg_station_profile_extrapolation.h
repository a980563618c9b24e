// DlgStationProfileExtrapolation: the stationary program's "Profile Extrapolation"
// dialog (dialog 402) of one station, opened from the station entry dialog. It edits the
// top and bottom fits, the cells they use and the cells discarded at the end of the
// profile in the station dialog's working copy of the station's set-up, never the
// record itself; what the lists offer, force and store is the station extrapolation
// form's (stationary/processing/station_extrapolation_form.h). "Apply To All" is hidden while the
// instrument is connected. User-interface thread only; the working copy is borrowed.
#pragma once

#include "platform/ui/window.h"
#include "stationary/processing/station_extrapolation_form.h"

namespace tessaro {

class StationParameterCatalog;

class DlgStationProfileExtrapolation : public platform::ui::Dialog {
public:
    static constexpr int kTopMethod = 1027, kTopCells = 1033, kTopExponent = 242;
    static constexpr int kTopCellCount = 241, kTopPercentage = 243, kTopNotAvailable = 245;
    static constexpr int kTopUnit = 26359;
    static constexpr int kBottomMethod = 1028, kBottomCells = 1034, kBottomExponent = 244;
    static constexpr int kBottomCellCount = 239, kBottomPercentage = 240;
    static constexpr int kBottomNotAvailable = 246, kBottomUnit = 26364;
    static constexpr int kDiscard = 1035, kDiscardCells = 255, kDiscardPercent = 237;
    static constexpr int kApplyAll = 1179;
    static constexpr int kOk = 25001, kCancel = 25002;

    DlgStationProfileExtrapolation(StationParameterCatalog& catalog, StationSetup& working,
                                   bool openWater, bool applyAll, bool connected);
    ~DlgStationProfileExtrapolation() override;

    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }
    // The "Apply To All" choice after OK (the one handed in otherwise).
    bool ApplyToAll() const { return applyAll_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void Refresh();
    StationExtrapolationForm Read() const;

    StationParameterCatalog& catalog_;
    StationSetup& working_;
    bool openWater_;
    bool applyAll_;
    bool connected_;
};

}  // namespace tessaro
