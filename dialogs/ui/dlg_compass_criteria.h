// DlgCompassCalCriteria: the small modal "Criteria" dialog (resource 418) in which the
// user edits the criteria a reviewed compass calibration log is judged by: V minimum and
// M scale (whole numbers) and the bands of the standard deviations of pitch/roll and of
// their rates of change (two decimals). The caller sets all six before Run and reads them
// after OK. User-interface thread only.
#pragma once

#include "dialogs/compass_log_review.h"
#include "platform/ui/window.h"

namespace tessaro {

class DlgCompassCalCriteria : public platform::ui::Dialog {
public:
    static constexpr int kVMinimum = 1251, kVMinimumLabel = 1252;
    static constexpr int kMScale = 1250, kMScaleLabel = 1248;
    static constexpr int kMinStdDev = 1254, kMinStdDevLabel = 1255;
    static constexpr int kMaxStdDev = 1253, kMaxStdDevLabel = 1249;
    static constexpr int kMinRate = 1257, kMinRateLabel = 1259;
    static constexpr int kMaxRate = 1256, kMaxRateLabel = 1258;
    static constexpr int kOk = 25001, kCancel = 25002;

    // Presets M scale 1, V minimum 0 and the bands 4 to 12.
    DlgCompassCalCriteria();

    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }

    CompassCalCriteria criteria;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
};

}  // namespace tessaro
