// DlgStationEntry: the stationary program's modal station entry dialog (dialog 394), in
// which the operator enters or edits one bank edge, island edge or station of a section:
// location and distance from the previous station (optionally from GPS), surface
// (open water, ice, ice with slush) with the ice and slush depths and the two transducer
// depths kept in step, user water depth, screening distance, coordinate system, averaging
// time, correction factor, gauge heights and their observation time, the island-edge box,
// the station's profile extrapolation (DlgStationProfileExtrapolation) and, while not
// connected, "Apply to all". New stations may browse the stations already measured
// (Previous/Next). What is shown, checked, stored and booked is the StationEntryModel's
// (stationary/catalogue/station_entry_model.h); refusals keep the dialog open with what was typed.
//
// Results: kIdOk after OK, kIdCancel after Cancel or closing, kEndEdgeResult from the End
// Edge button. While connected a 100 ms timer follows the live preview's GPS quality.
// User-interface thread only; catalogue, model, record and context are borrowed.
#pragma once

#include <memory>

#include "base/ui/draw_help.h"
#include "platform/ui/window.h"
#include "stationary/catalogue/station_entry_model.h"
#include "stationary/ui/station_depth_window.h"

namespace tessaro {

class StationModel;
class StationParameterCatalog;

class DlgStationEntry : public platform::ui::Dialog {
public:
    static constexpr int kEdge = 1007;
    static constexpr int kEdgeLabel = 1248;
    static constexpr int kDistanceLabel = 1161;
    static constexpr int kDistance = 1160;
    static constexpr int kBelowIceLabel = 1261;
    static constexpr int kBelowIce = 1305;
    static constexpr int kSurfaceLabel = 1256;
    static constexpr int kSurface = 1027;
    static constexpr int kCoordinatesLabel = 1065;
    static constexpr int kCoordinates = 1064;
    static constexpr int kCoordinatesAll = 1145;
    static constexpr int kTimeLabel = 1259;
    static constexpr int kTime = 1152;
    static constexpr int kIslandLabel = 1260;
    static constexpr int kIsland = 1146;
    static constexpr int kUseGps = 1147;
    static constexpr int kPictureFrame = 1120;
    static constexpr int kOk = 25001;
    static constexpr int kCancel = 25002;
    static constexpr int kEndEdge = 27172;
    static constexpr int kExtrapolation = 26074;
    static constexpr int kPrevious = 27182;
    static constexpr int kNext = 27183;
    static constexpr int kTimer = 1120;
    static constexpr int kEndEdgeResult = 100;

    // index: the station in the model's list, -1 for a new one; kind its Step.
    DlgStationEntry(StationParameterCatalog& catalog, StationModel& model, StationRecord& record,
                    int index, int kind, StationEntryContext& context);
    ~DlgStationEntry() override;

    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }

    const StationEntryModel& Model() const { return model_; }
    StationDepthWindow& Picture() { return picture_; }
    // The dialog's mode: the kind of entry (1 start edge, 6 end edge: the picture's mark
    // does not follow the focus).
    int Mode() const { return mode_; }
    int BrowsePosition() const { return browse_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnTimer(int id) override;

private:
    void ApplyMode();
    void ApplySurfaceRule();
    void FillFields(const StationRecord& record, bool edited);
    void ShowDistance(double distance);
    void RefreshDistance();
    void UpdateLocationFromDistance();
    void DepthSum(int edit);
    void SetNumber(int id, double value, int decimals);
    void UpdatePicture();
    double Number(int id) const;
    StationEntryForm ReadForm() const;
    void OnIsland();
    void OnUseGps();
    void OnExtrapolation();
    void Browse(bool next);
    void SetInputsEnabled(bool enabled);
    void OnOk();
    void Finish(int result);

    StationParameterCatalog& catalog_;
    StationModel& stations_;
    StationRecord& record_;
    StationEntryContext& context_;
    int mode_ = 0;
    StationEntryModel model_;
    StationDepthWindow picture_;
    // A new start edge on a "TQ-K4" with the "usgsScreen" marker: the screening distance
    // follows the transducer depth.
    DrawHelp::EditBoxUsgsHack usgs_;
    bool usgsAttached_ = false;
    bool picture_shown_ = false;
    bool ready_ = false;    // the fields are filled: the depth sums may run
    bool writing_ = false;  // the dialog writes a box itself: its change is not the user's
    bool focusOnce_ = true;
    bool browsing_ = false;
    int browse_ = -1;
    int stationSurface_ = 0;  // the surface chosen before the island box was checked
};

}  // namespace tessaro
