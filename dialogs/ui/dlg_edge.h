// The two edge dialogs: DlgEdgeSettings ("Edge Inputs", both banks, the gauge heights
// and the automatic edge) and DlgEdge ("Edge", the bank of one edge while a transect
// is measured). What they show, check and store is the EdgeModel's; they only write
// the session's setup values, and the caller sends or reprocesses afterwards.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "dialogs/edge_model.h"
#include "platform/ui/window.h"

namespace tessaro {

class ParameterCatalog;
class Session;

class DlgEdgeSettings : public platform::ui::Dialog {
public:
    static constexpr uint32_t kCaption = 27198;
    static constexpr int kStartEdge = 1007;
    static constexpr int kLeftGroup = 26111, kRightGroup = 26112;
    static constexpr int kLeftMethodLabel = 1085, kLeftMethod = 1183;
    static constexpr int kLeftDistanceLabel = 1184, kLeftDistance = 1185;
    static constexpr int kLeftFlowLabel = 1186, kLeftFlow = 1187;
    static constexpr int kRightMethodLabel = 1086, kRightMethod = 1189;
    static constexpr int kRightDistanceLabel = 1191, kRightDistance = 1188;
    static constexpr int kRightFlowLabel = 1192, kRightFlow = 1190;
    static constexpr int kGaugeGroup = 1229;
    static constexpr int kStartGaugeLabel = 1197, kStartGauge = 1203;
    static constexpr int kStartTimeLabel = 1198, kStartTime = 1227;
    static constexpr int kEndGaugeLabel = 1199, kEndGauge = 1204;
    static constexpr int kEndTimeLabel = 1202, kEndTime = 1228;
    static constexpr int kAutoGroup = 1196, kAutoEdge = 1194;
    static constexpr int kProfilesLabel = 1200, kProfiles = 1201, kShowDialog = 1195;
    static constexpr int kStartEdgeLabel = 26546;
    static constexpr int kOk = 25001, kCancel = 25002;

    DlgEdgeSettings(ParameterCatalog& catalog, Session& session);
    ~DlgEdgeSettings() override;
    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void UpdateFlowFields();
    void OnAutoEdge();
    void OnOk();

    ParameterCatalog& catalog_;
    EdgeModel model_;
};

class DlgEdge : public platform::ui::Dialog {
public:
    static constexpr uint32_t kCaption = 26110;
    static constexpr int kBankLabel = 26119, kBank = 1007;
    static constexpr int kDistanceLabel = 1247, kDistance = 1295;
    static constexpr int kMethodLabel = 1087, kMethod = 1083;
    static constexpr int kFlowLabel = 1084, kFlow = 1296;
    static constexpr int kGaugeLabel = 1252, kGauge = 1299;
    static constexpr int kTimeLabel = 1253, kTime = 1226;
    static constexpr int kShowDialog = 1195;
    static constexpr int kNote = 26118;
    static constexpr int kOk = 25001, kCancel = 25002;

    DlgEdge(ParameterCatalog& catalog, Session& session, bool startEdge);
    ~DlgEdge() override;
    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner);
    // True when OK switched the edge dialog off for the rest of the measurement.
    bool EdgeDialogSwitchedOff() const { return switchedOff_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void UpdateFields();
    void UpdateFlowFields();
    void OnOk();

    ParameterCatalog& catalog_;
    EdgeModel model_;
    bool startEdge_;
    bool switchedOff_ = false;
};

}  // namespace tessaro
