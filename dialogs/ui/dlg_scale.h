// DlgScale: the modal "Set Scale" dialog of one plotted parameter: automatic scaling or
// a manual minimum, maximum and step in the catalogue's units, optionally mirrored to
// the graph's other vertical axis. The fields, their checks and what OK stores are the
// ScaleModel's (dialogs/scale_model.h). User-interface thread only.
#pragma once

#include <cstdint>

#include "dialogs/scale_model.h"
#include "platform/ui/window.h"

namespace tessaro {

class ParameterCatalog;
class ParameterTable;

class DlgScale : public platform::ui::Dialog {
public:
    static constexpr uint32_t kCaption = 26209;
    static constexpr int kAutomatic = 26210;
    static constexpr int kManual = 26211;
    static constexpr int kMinimumLabel = 26212;
    static constexpr int kMaximumLabel = 26213;
    static constexpr int kStepLabel = 26214;
    static constexpr int kMinimum = 1060;
    static constexpr int kMaximum = 1296;
    static constexpr int kStep = 1297;
    static constexpr int kMirror = 26215;
    static constexpr int kOk = 25001;
    static constexpr int kCancel = 25002;
    static constexpr uint32_t kStringMaximumNotAbove = 26216;
    static constexpr uint32_t kStringStepNotPositive = 26217;
    static constexpr uint32_t kStringInputError = 26117;

    // secondId: the graph's other vertical axis, ScaleModel::kNoSecondAxis for none.
    DlgScale(ParameterCatalog& catalog, int32_t id, int32_t secondId);
    // Over another program's catalogue (the stationary one), notify telling its listeners.
    DlgScale(ParameterTable& table, ScaleModel::RangeNotify notify, int32_t id, int32_t secondId);
    ~DlgScale() override;

    static platform::ui::DialogTemplate Template();
    // kIdOk, kIdCancel, or 0 (shown not at all) when the catalogue has no entry for the id.
    int Run(platform::ui::Window* owner);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void UpdateEnables();
    ScaleFields ReadFields() const;
    void OnOk();

    ParameterTable& catalog_;
    ScaleModel model_;
};

// The axis double-click and axis menu of a graph: the scale dialog over the graph's
// window. The answer is the dialog's.
int ShowScaleDialog(platform::ui::Window* graphWindow, ParameterCatalog& catalog, int32_t id,
                    int32_t secondId = ScaleModel::kNoSecondAxis);
int ShowScaleDialog(platform::ui::Window* graphWindow, ParameterTable& table,
                    ScaleModel::RangeNotify notify, int32_t id,
                    int32_t secondId = ScaleModel::kNoSecondAxis);

}  // namespace tessaro
