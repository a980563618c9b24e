#include "dialogs/ui/dlg_system_settings.h"

#include <algorithm>

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/text.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/ui/setup_dialog_helpers.h"
#include "measurement/session.h"
#include "platform/ui/graphics.h"
#include "platform/ui/message_box.h"

namespace tessaro {

namespace ui = platform::ui;
namespace c = system_settings_ctl;

namespace {

constexpr uint32_t kStringShowXy = 27196;
constexpr const char* kMirroredModel = "TQ-K4";

// The picture's window: it draws itself.
class XyPicture final : public ui::Window {
protected:
    void OnPaint(ui::Graphics& g) override {
        const ui::Rect r = GetClientRect();
        DrawXyOrientation(g, r.right, r.bottom);
    }
};

// One row: label, edit (or combo) and the setup id whose caption the label shows.
struct Row {
    int label;
    int control;
    int32_t setupId;
};
constexpr Row kRows[] = {
    {c::kDepthLabel, c::kDepth, 20009},
    {c::kScreeningLabel, c::kScreening, 20010},
    {c::kSalinityLabel, c::kSalinity, 20008},
    {c::kDeclinationLabel, c::kDeclination, 20002},
    {c::kHeadingCorrectionLabel, c::kHeadingCorrection, 20044},
    {c::kHdtCorrectionLabel, c::kHdtCorrection, 20049},
    {c::kOffsetXLabel, c::kOffsetX, 20050},
    {c::kOffsetYLabel, c::kOffsetY, 20051},
    {c::kTrackLabel, c::kTrack, 20005},
    {c::kDepthRefLabel, c::kDepthRef, 20007},
    {c::kCoordLabel, c::kCoord, 20004},
    {c::kKeystepLabel, c::kKeystep, 20031},
    {c::kTemperatureLabel, c::kTemperature, 20032},
    {c::kSpeedLabel, c::kSoundSpeed, 20033},
};

}  // namespace

// ---- XY orientation ----

DlgXYOrientation::~DlgXYOrientation() { Destroy(); }

ui::DialogTemplate DlgXYOrientation::Template() {
    ui::DialogTemplate t;
    t.captionId = kCaption;
    t.cx = 260;
    t.cy = 250;
    t.items = {
        {ui::ControlKind::Frame, kPicture, 10, 8, 240, 210, ""},
        {ui::ControlKind::DefButton, kClose, 105, 228, 50, 14, "Close"},
    };
    return t;
}

int DlgXYOrientation::Run(ui::Window* owner) { return DoModal(owner, Template()); }

bool DlgXYOrientation::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::SetWindowTextFromString(*this, kCaption);
    LocalizerUi::TranslateControl(*this, kClose);
    picture_ = std::make_unique<XyPicture>();
    picture_->Create(this, GetItemRect(kPicture), "XyOrientation",
                     ui::kStyleChild | ui::kStyleVisible);
    return true;
}

bool DlgXYOrientation::OnCommand(int id, int code) {
    if (id == kClose || id == ui::kIdOk || id == ui::kIdCancel) {
        EndDialog(ui::kIdCancel);
        return true;
    }
    return Dialog::OnCommand(id, code);
}

void DrawXyOrientation(ui::Graphics& g, int width, int height) {
    g.Clear(ui::Color::Rgb(255, 255, 255));
    const float cx = width / 2.0f, cy = height / 2.0f;
    const float radius = std::min(width, height) * 0.28f;
    // The housing from above, with the plug on the positive X side.
    const ui::Brush housing = ui::Brush::Solid(ui::Color::Rgb(200, 205, 215));
    g.FillEllipse(housing, {cx - radius, cy - radius, 2 * radius, 2 * radius});
    g.DrawEllipse(ui::Pen(ui::Color::Rgb(60, 60, 70), 2.0f),
                  {cx - radius, cy - radius, 2 * radius, 2 * radius});
    const float plug = radius * 0.22f;
    const ui::Brush plugBrush = ui::Brush::Solid(ui::Color::Rgb(70, 70, 80));
    g.FillRectangle(plugBrush, {cx + radius - plug * 0.4f, cy - plug / 2, plug * 1.2f, plug});
    // The axes through the centre; X to the right, Y up.
    ui::Pen axis(ui::Color::Rgb(180, 0, 0), 2.0f);
    axis.endCap = ui::LineCap::ArrowAnchor;
    const float reach = std::min(width, height) * 0.45f;
    g.DrawLine(axis, {cx - reach, cy}, {cx + reach, cy});
    axis.color = ui::Color::Rgb(0, 0, 180);
    g.DrawLine(axis, {cx, cy + reach}, {cx, cy - reach});
    const ui::Font font{"DejaVu Sans", 11.0f, ui::kFontBold};
    const ui::Brush red = ui::Brush::Solid(ui::Color::Rgb(180, 0, 0));
    const ui::Brush blue = ui::Brush::Solid(ui::Color::Rgb(0, 0, 180));
    g.DrawString("+X", font, red, {cx + reach - 22, cy + 6, 0, 0});
    g.DrawString("-X", font, red, {cx - reach, cy + 6, 0, 0});
    g.DrawString("+Y", font, blue, {cx + 8, cy - reach, 0, 0});
    g.DrawString("-Y", font, blue, {cx + 8, cy + reach - 18, 0, 0});
}

// ---- System settings ----

namespace {

SystemSettingsContext ContextOf(const ParameterCatalog& catalog, Session& session,
                                int32_t gpsConnectedStatus, bool radioLink) {
    SystemSettingsContext ctx;
    ctx.connected = session.IsConnected();
    ctx.setupLength = session.SystemInfo().definitionVersion;
    ctx.gpsConnectedStatus = gpsConnectedStatus;
    ctx.radioLink = radioLink;
    ctx.radioLevel = session.radioTransmitPower;
    ctx.metric = catalog.unitSystem == kUnitsMetric;
    return ctx;
}

}  // namespace

DlgSystemSettings::DlgSystemSettings(ParameterCatalog& catalog, Session& session,
                                     int32_t gpsConnectedStatus, bool radioLink)
    : catalog_(catalog), session_(session),
      model_(catalog, session.Transect().setup,
             ContextOf(catalog, session, gpsConnectedStatus, radioLink)) {}

DlgSystemSettings::~DlgSystemSettings() { Destroy(); }

ui::DialogTemplate DlgSystemSettings::Template() {
    ui::DialogTemplate t;
    t.captionId = SystemSettingsModel::kStringCaption;
    t.cx = 211;
    t.cy = 344;
    using K = ui::ControlKind;
    const auto row = [&t](int label, int control, int y, K kind = K::Edit) {
        t.items.push_back({K::Static, label, 4, y + 2, 128, 8, ""});
        t.items.push_back({kind, control, 136, y, 70, 12, ""});
    };
    row(c::kDepthLabel, c::kDepth, 4);
    row(c::kScreeningLabel, c::kScreening, 22);
    row(c::kSalinityLabel, c::kSalinity, 40);
    row(c::kDeclinationLabel, c::kDeclination, 58);
    row(c::kHeadingCorrectionLabel, c::kHeadingCorrection, 76);
    row(c::kHdtCorrectionLabel, c::kHdtCorrection, 94);
    row(c::kOffsetXLabel, c::kOffsetX, 112);
    row(c::kOffsetYLabel, c::kOffsetY, 130);
    t.items.push_back({K::Button, c::kShowXy, 4, 148, 125, 15, "Show XY Orientation"});
    row(c::kTrackLabel, c::kTrack, 166, K::ComboBox);
    row(c::kDepthRefLabel, c::kDepthRef, 184, K::ComboBox);
    row(c::kCoordLabel, c::kCoord, 202, K::ComboBox);
    row(c::kKeystepLabel, c::kKeystep, 220, K::ComboBox);
    t.items.push_back({K::GroupBox, c::kSoundGroup, 1, 240, 209, 44, ""});
    t.items.push_back({K::CheckBox, c::kUserTemperatureCheck, 116, 252, 12, 10, ""});
    t.items.push_back({K::Static, c::kTemperatureLabel, 6, 252, 108, 8, ""});
    t.items.push_back({K::Edit, c::kTemperature, 136, 250, 70, 12, ""});
    t.items.push_back({K::CheckBox, c::kFixedSpeedCheck, 116, 270, 12, 10, ""});
    t.items.push_back({K::Static, c::kSpeedLabel, 6, 270, 108, 8, ""});
    t.items.push_back({K::Edit, c::kSoundSpeed, 136, 268, 70, 12, ""});
    t.items.push_back({K::GroupBox, c::kRadioGroup, 0, 286, 211, 28, ""});
    t.items.push_back(
        {K::Radio, c::kRadioLow, 8, 298, 60, 10, "", ui::kStyleVisible | ui::kCtlGroup});
    t.items.push_back({K::Radio, c::kRadioMedium, 74, 298, 60, 10, ""});
    t.items.push_back({K::Radio, c::kRadioHigh, 140, 298, 64, 10, ""});
    t.items.push_back({K::DefButton, kOk, 48, 322, 50, 14, "OK"});
    t.items.push_back({K::Button, kCancel, 112, 322, 50, 14, "Cancel"});
    return t;
}

int DlgSystemSettings::Run(ui::Window* owner) {
    const int result = DoModal(owner, Template());
    if (result != ui::kIdOk) return result;
    // The transmit power is applied once the dialog has closed; the session sends a
    // level only when it differs from the current one.
    session_.SetRadioTransmitPower(chosenRadio_, model_.Context().radioLink);
    return result;
}

bool DlgSystemSettings::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, SystemSettingsModel::kStringCaption);
    for (int id : model_.DisabledAtStart()) EnableItem(id, false);
    for (const Row& r : kRows)
        SetItemText(r.label, Utf16ToUtf8(catalog_.GetSetupCaptionById(r.setupId, true, false)));
    LocalizerUi::TranslateControl(*this, c::kSoundGroup);

    FillChoiceCombo(*this, c::kTrack, catalog_.GetLabelList(LabelList::kTrackReference));
    FillChoiceCombo(*this, c::kDepthRef, catalog_.GetLabelList(LabelList::kDepthReference));
    FillChoiceCombo(*this, c::kCoord, catalog_.GetLabelList(LabelList::kCoordinateSystem));
    FillChoiceCombo(*this, c::kKeystep, catalog_.GetLabelList(LabelList::kEnabledFirst));
    ApplyTabletItemHeight(*this, {c::kTrack, c::kDepthRef, c::kCoord, c::kKeystep}, true);

    const SystemSettingsLoad load = model_.Load();
    const SystemSettingsFields& f = load.fields;
    const Localizer& localizer = catalog_.GetLocalizer();
    const auto missing = [&load](int id) {
        return std::find(load.missing.begin(), load.missing.end(), id) != load.missing.end();
    };
    const auto number = [&](int id, double x, int decimals) {
        if (!missing(id)) LocalizerUi::SetDlgItemLocalNumber(*this, id, x, decimals, localizer);
    };
    number(c::kDeclination, f.declination, 1);
    number(c::kSalinity, f.salinity, 1);
    number(c::kDepth, f.depth, 2);
    number(c::kScreening, f.screening, 2);
    if (!missing(c::kCoord)) SetCurSel(c::kCoord, f.coordinateSystem);
    if (!missing(c::kTrack)) SetCurSel(c::kTrack, f.track);
    if (!missing(c::kDepthRef)) SetCurSel(c::kDepthRef, f.depthReference);
    if (!missing(c::kKeystep)) SetCurSel(c::kKeystep, f.keystep);
    if (load.soundSpeedLoaded) {
        number(c::kTemperature, f.temperature, 1);
        number(c::kSoundSpeed, f.soundSpeed, 2);
        CheckItem(c::kUserTemperatureCheck, f.userTemperature);
        CheckItem(c::kFixedSpeedCheck, f.fixedSoundSpeed);
        if (!f.userTemperature) EnableItem(c::kTemperature, false);
        if (f.fixedSoundSpeed) {
            for (int id : {c::kSalinity, c::kUserTemperatureCheck, c::kTemperature})
                EnableItem(id, false);
        } else {
            EnableItem(c::kSoundSpeed, false);
        }
    }
    number(c::kHeadingCorrection, f.headingCorrection, 1);
    number(c::kHdtCorrection, f.hdtCorrection, 1);
    number(c::kOffsetX, f.offsetX, 2);
    number(c::kOffsetY, f.offsetY, 2);
    if (model_.Context().setupLength > 150) EnableItem(c::kTrack, model_.TrackReferenceEnabled());
    LocalizerUi::TranslateControl(*this, c::kShowXy);
    SetItemText(c::kShowXy, Localizer::LoadStringUtf8(kStringShowXy));

    if (model_.Context().radioLink) {
        CheckItem(c::kRadioHigh, f.radioLevel == 22);
        CheckItem(c::kRadioMedium, f.radioLevel == 19);
        CheckItem(c::kRadioLow, f.radioLevel != 22 && f.radioLevel != 19);
    } else {
        for (int id : {c::kRadioGroup, c::kRadioLow, c::kRadioMedium, c::kRadioHigh})
            ShowItem(id, false);
    }

    // The screening marker of this instrument: the screening distance follows the depth.
    if (session_.markerPresent && InstrumentModelIs(session_, kMirroredModel)) {
        char depthText[32];
        RealToText(depthText, sizeof depthText, f.depth, 'f', 2);
        depthEdit_.Attach(*this, c::kDepth, c::kScreening, session_.markerValue,
                          session_.markerText, model_.Context().metric, depthText);
        depthMirrored_ = true;
    }
    return true;
}

SystemSettingsFields DlgSystemSettings::ReadFields() const {
    const Localizer& localizer = catalog_.GetLocalizer();
    const auto number = [&](int id) {
        return LocalizerUi::GetDlgItemLocalNumber(*this, id, localizer);
    };
    SystemSettingsFields f;
    f.declination = number(c::kDeclination);
    f.headingCorrection = number(c::kHeadingCorrection);
    f.salinity = number(c::kSalinity);
    f.depth = number(c::kDepth);
    f.screening = number(c::kScreening);
    f.temperature = number(c::kTemperature);
    f.soundSpeed = number(c::kSoundSpeed);
    f.hdtCorrection = number(c::kHdtCorrection);
    f.offsetX = number(c::kOffsetX);
    f.offsetY = number(c::kOffsetY);
    f.coordinateSystem = GetCurSel(c::kCoord);
    f.track = GetCurSel(c::kTrack);
    f.depthReference = GetCurSel(c::kDepthRef);
    f.keystep = GetCurSel(c::kKeystep);
    f.userTemperature = IsItemChecked(c::kUserTemperatureCheck);
    f.fixedSoundSpeed = IsItemChecked(c::kFixedSpeedCheck);
    f.radioLevel = IsItemChecked(c::kRadioHigh) ? 22 : IsItemChecked(c::kRadioMedium) ? 19 : 10;
    if (!model_.Context().radioLink) f.radioLevel = 10;
    return f;
}

void DlgSystemSettings::OnOk() {
    const SystemSettingsFields f = ReadFields();
    const SystemSettingsCheck check = model_.Check(f);
    if (!check.ok) {
        LocalizerUi::MessageBox(this, check.text,
                                Localizer::LoadStringUtf8(SystemSettingsModel::kStringInvalidEntry),
                                ui::kMbOk);
        return;
    }
    model_.Store(f);
    if (f.track >= 0) session_.SetReferences(uint16_t(f.track), false);
    chosenRadio_ = f.radioLevel;
    EndDialog(ui::kIdOk);
}

void DlgSystemSettings::OnUserTemperature() {
    EnableItem(c::kTemperature, IsItemChecked(c::kUserTemperatureCheck));
}

void DlgSystemSettings::OnFixedSoundSpeed() {
    const bool fixed = IsItemChecked(c::kFixedSpeedCheck);
    EnableItem(c::kSoundSpeed, fixed);
    if (!fixed) {
        EnableItem(c::kSalinity, true);
        EnableItem(c::kUserTemperatureCheck, true);
    }
    CheckItem(c::kUserTemperatureCheck, false);
    EnableItem(c::kTemperature, false);
}

bool DlgSystemSettings::OnCommand(int id, int code) {
    if (depthMirrored_ && depthEdit_.OnEditCommand(id, code)) return true;
    switch (id) {
        case kOk: OnOk(); return true;
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        case c::kShowXy: {
            DlgXYOrientation xy;
            xy.Run(this);
            return true;
        }
        case c::kUserTemperatureCheck:
            if (code == ui::kBnClicked) OnUserTemperature();
            return true;
        case c::kFixedSpeedCheck:
            if (code == ui::kBnClicked) OnFixedSoundSpeed();
            return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro
