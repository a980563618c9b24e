/*
 * Shows the system settings for editing, together with a small dialog that draws the instrument's
 * X and Y axes. SystemSettingsModel sits between the controls and the setup: OnInitDialog loads
 * its fields into the controls, and OnOk reads them back, has the model check them and stores them
 * if they pass. The radio level takes a separate path: OnOk keeps it in chosenRadio_, and Run
 * passes it to the session after the dialog has closed. On one instrument model with a screening
 * marker, a helper attached to the depth edit also keeps the screening distance in step with the
 * depth.
 */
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

namespace {

constexpr uint32_t kStringShowXy = 27196;
constexpr uint32_t kStringMarkerWarning = 27068;  // "Warning"
// Compared with the connected instrument's model in OnInitDialog; the screening distance follows
// the depth on this model alone.
constexpr const char* kMirroredModel = "TQ-K4";

// The picture's window: it draws itself.
class XyPicture final : public ui::Window {
protected:
    // The client rectangle starts at 0,0, so its right and bottom edges serve as width and height.
    // The drawing is made anew on each paint, with no bitmap kept.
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
// Drives the captions alone: OnInitDialog looks up each label by its own id, so the order here has
// no effect on the layout, which Template sets. A new setting needs an entry here as well as a row
// there.
constexpr Row kRows[] = {
    {system_settings_ctl::kDepthLabel, system_settings_ctl::kDepth, 20009},
    {system_settings_ctl::kScreeningLabel, system_settings_ctl::kScreening, 20010},
    {system_settings_ctl::kSalinityLabel, system_settings_ctl::kSalinity, 20008},
    {system_settings_ctl::kDeclinationLabel, system_settings_ctl::kDeclination, 20002},
    {system_settings_ctl::kHeadingCorrectionLabel, system_settings_ctl::kHeadingCorrection, 20044},
    {system_settings_ctl::kHdtCorrectionLabel, system_settings_ctl::kHdtCorrection, 20049},
    {system_settings_ctl::kOffsetXLabel, system_settings_ctl::kOffsetX, 20050},
    {system_settings_ctl::kOffsetYLabel, system_settings_ctl::kOffsetY, 20051},
    {system_settings_ctl::kTrackLabel, system_settings_ctl::kTrack, 20005},
    {system_settings_ctl::kDepthRefLabel, system_settings_ctl::kDepthRef, 20007},
    {system_settings_ctl::kCoordLabel, system_settings_ctl::kCoord, 20004},
    {system_settings_ctl::kKeystepLabel, system_settings_ctl::kKeystep, 20031},
    {system_settings_ctl::kTemperatureLabel, system_settings_ctl::kTemperature, 20032},
    {system_settings_ctl::kSpeedLabel, system_settings_ctl::kSoundSpeed, 20033},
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
    // The frame from the template merely reserves the place; the drawing window is created as a
    // child over its rectangle and owned by the dialog.
    picture_ = std::make_unique<XyPicture>();
    picture_->Create(this, GetItemRect(kPicture), "XyOrientation",
                     ui::kStyleChild | ui::kStyleVisible);
    return true;
}

bool DlgXYOrientation::OnCommand(int id, int code) {
    // The close button, Enter and Escape end the dialog with the same result, as there is nothing
    // to accept or discard.
    if (id == kClose || id == ui::kIdOk || id == ui::kIdCancel) {
        EndDialog(ui::kIdCancel);
        return true;
    }
    return Dialog::OnCommand(id, code);
}

// Scales with the smaller side, so the housing stays a circle in a window of any proportions. The
// pen widths, the font size and the label offsets are fixed.
void DrawXyOrientation(ui::Graphics& g, int width, int height) {
    g.Clear(ui::Color::Rgb(255, 255, 255));
    const float cx = width / 2.0f, cy = height / 2.0f;
    // For 240 by 210 the radius is 210 * 0.28 = 58.8, and the axes below reach 210 * 0.45 = 94.5
    // from the centre, so their arrow heads stand clear of the housing.
    const float radius = std::min(width, height) * 0.28f;
    // The housing from above, with the plug on the positive X side.
    const ui::Brush housing = ui::Brush::Solid(ui::Color::Rgb(200, 205, 215));
    g.FillEllipse(housing, {cx - radius, cy - radius, 2 * radius, 2 * radius});
    g.DrawEllipse(ui::Pen(ui::Color::Rgb(60, 60, 70), 2.0f),
                  {cx - radius, cy - radius, 2 * radius, 2 * radius});
    const float plug = radius * 0.22f;
    const ui::Brush plugBrush = ui::Brush::Solid(ui::Color::Rgb(70, 70, 80));
    // The plug starts slightly inside the circle so that no gap shows at the curved edge. With a
    // radius of 58.8 its height is about 12.9, and it runs from about 53.6 to 69.1 right of the
    // centre.
    g.FillRectangle(plugBrush, {cx + radius - plug * 0.4f, cy - plug / 2, plug * 1.2f, plug});
    // The axes through the centre; X to the right, Y up.
    ui::Pen axis(ui::Color::Rgb(180, 0, 0), 2.0f);
    axis.endCap = ui::LineCap::ArrowAnchor;
    const float reach = std::min(width, height) * 0.45f;
    g.DrawLine(axis, {cx - reach, cy}, {cx + reach, cy});
    // The same pen is used again, so the arrow head set above applies to the Y axis too.
    axis.color = ui::Color::Rgb(0, 0, 180);
    // Window coordinates grow downwards, so the line runs from the larger y to the smaller one to
    // put its arrow head at +Y.
    g.DrawLine(axis, {cx, cy + reach}, {cx, cy - reach});
    const ui::Font font{"DejaVu Sans", 11.0f, ui::kFontBold};
    const ui::Brush red = ui::Brush::Solid(ui::Color::Rgb(180, 0, 0));
    const ui::Brush blue = ui::Brush::Solid(ui::Color::Rgb(0, 0, 180));
    // The labels are set beside the axes, X below and Y to the right; the offsets of 22 and 18
    // pull +X and -Y back from the ends so that the text stays near the line.
    g.DrawString("+X", font, red, {cx + reach - 22, cy + 6, 0, 0});
    g.DrawString("-X", font, red, {cx - reach, cy + 6, 0, 0});
    g.DrawString("+Y", font, blue, {cx + 8, cy - reach, 0, 0});
    g.DrawString("-Y", font, blue, {cx + 8, cy + reach - 18, 0, 0});
}

// ---- System settings ----

namespace {

// Takes a snapshot of the session when the dialog is constructed. A connection, radio level or
// unit system that changes while the dialog is open does not reach the model's context. The
// definition version serves as the setup length, which OnInitDialog compares with 150.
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
    // Adds a label and its control on one line, with the label 2 units lower so that its text
    // lines up with the text in the edit. Rows placed with it are 18 units apart.
    const auto row = [&t](int label, int control, int y, K kind = K::Edit) {
        t.items.push_back({K::Static, label, 4, y + 2, 128, 8, ""});
        t.items.push_back({kind, control, 136, y, 70, 12, ""});
    };
    row(system_settings_ctl::kDepthLabel, system_settings_ctl::kDepth, 4);
    row(system_settings_ctl::kScreeningLabel, system_settings_ctl::kScreening, 22);
    row(system_settings_ctl::kSalinityLabel, system_settings_ctl::kSalinity, 40);
    row(system_settings_ctl::kDeclinationLabel, system_settings_ctl::kDeclination, 58);
    row(system_settings_ctl::kHeadingCorrectionLabel, system_settings_ctl::kHeadingCorrection, 76);
    row(system_settings_ctl::kHdtCorrectionLabel, system_settings_ctl::kHdtCorrection, 94);
    row(system_settings_ctl::kOffsetXLabel, system_settings_ctl::kOffsetX, 112);
    row(system_settings_ctl::kOffsetYLabel, system_settings_ctl::kOffsetY, 130);
    t.items.push_back(
        {K::Button, system_settings_ctl::kShowXy, 4, 148, 125, 15, "Show XY Orientation"});
    row(system_settings_ctl::kTrackLabel, system_settings_ctl::kTrack, 166, K::ComboBox);
    row(system_settings_ctl::kDepthRefLabel, system_settings_ctl::kDepthRef, 184, K::ComboBox);
    row(system_settings_ctl::kCoordLabel, system_settings_ctl::kCoord, 202, K::ComboBox);
    row(system_settings_ctl::kKeystepLabel, system_settings_ctl::kKeystep, 220, K::ComboBox);
    t.items.push_back({K::GroupBox, system_settings_ctl::kSoundGroup, 1, 240, 209, 44, ""});
    // The two sound rows are placed by hand because a check box stands between label and edit: the
    // label ends at 114, the box starts at 116 and the edit at 136.
    t.items.push_back(
        {K::CheckBox, system_settings_ctl::kUserTemperatureCheck, 116, 252, 12, 10, ""});
    t.items.push_back({K::Static, system_settings_ctl::kTemperatureLabel, 6, 252, 108, 8, ""});
    t.items.push_back({K::Edit, system_settings_ctl::kTemperature, 136, 250, 70, 12, ""});
    t.items.push_back({K::CheckBox, system_settings_ctl::kFixedSpeedCheck, 116, 270, 12, 10, ""});
    t.items.push_back({K::Static, system_settings_ctl::kSpeedLabel, 6, 270, 108, 8, ""});
    t.items.push_back({K::Edit, system_settings_ctl::kSoundSpeed, 136, 268, 70, 12, ""});
    t.items.push_back({K::GroupBox, system_settings_ctl::kRadioGroup, 0, 286, 211, 28, ""});
    // The group flag on the first radio button starts the group that the following two belong to,
    // so that choosing one clears the others.
    t.items.push_back({K::Radio, system_settings_ctl::kRadioLow, 8, 298, 60, 10, "",
                       ui::kStyleVisible | ui::kCtlGroup});
    t.items.push_back({K::Radio, system_settings_ctl::kRadioMedium, 74, 298, 60, 10, ""});
    t.items.push_back({K::Radio, system_settings_ctl::kRadioHigh, 140, 298, 64, 10, ""});
    t.items.push_back({K::DefButton, kOk, 48, 322, 50, 14, "OK"});
    t.items.push_back({K::Button, kCancel, 112, 322, 50, 14, "Cancel"});
    return t;
}

int DlgSystemSettings::Run(ui::Window* owner) {
    const int result = DoModal(owner, Template());
    // Any other result leaves before the radio level is used; chosenRadio_ is set by OnOk just
    // before it ends the dialog.
    if (result != ui::kIdOk) return result;
    // The transmit power is applied once the dialog has closed; the session sends a
    // level only when it differs from the current one.
    session_.SetRadioTransmitPower(chosenRadio_, model_.Context().radioLink);
    return result;
}

// The order matters: captions and list entries come first, then the loaded values, then the
// enabling that depends on those values, and last the link between depth and screening distance.
bool DlgSystemSettings::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::TranslateDialog(*this, SystemSettingsModel::kStringCaption);
    // The loading code below mostly disables further controls, so what is disabled here stays so,
    // except for the track list, whose state may be decided again near the end.
    for (int id : model_.DisabledAtStart()) EnableItem(id, false);
    // Set after TranslateDialog so that the captions from the catalogue are the ones that remain.
    for (const Row& r : kRows)
        SetItemText(r.label, Utf16ToUtf8(catalog_.GetSetupCaptionById(r.setupId, true, false)));
    LocalizerUi::TranslateControl(*this, system_settings_ctl::kSoundGroup);

    // The lists must be filled before the loaded values are applied, since SetCurSel can select
    // only an entry that exists.
    FillChoiceCombo(*this, system_settings_ctl::kTrack,
                    catalog_.GetLabelList(LabelList::kTrackReference));
    FillChoiceCombo(*this, system_settings_ctl::kDepthRef,
                    catalog_.GetLabelList(LabelList::kDepthReference));
    FillChoiceCombo(*this, system_settings_ctl::kCoord,
                    catalog_.GetLabelList(LabelList::kCoordinateSystem));
    FillChoiceCombo(*this, system_settings_ctl::kKeystep,
                    catalog_.GetLabelList(LabelList::kEnabledFirst));
    ApplyTabletItemHeight(*this,
                          {system_settings_ctl::kTrack, system_settings_ctl::kDepthRef,
                           system_settings_ctl::kCoord, system_settings_ctl::kKeystep},
                          true);

    const SystemSettingsLoad load = model_.Load();
    const SystemSettingsFields& f = load.fields;
    const Localizer& localizer = catalog_.GetLocalizer();
    // Tells whether Load could not supply a control's value. Such a control is left as it is, an
    // edit without a number and a list without a selection, instead of showing a default as if it
    // had been stored.
    const auto missing = [&load](int id) {
        return std::find(load.missing.begin(), load.missing.end(), id) != load.missing.end();
    };
    const auto number = [&](int id, double x, int decimals) {
        if (!missing(id)) LocalizerUi::SetDlgItemLocalNumber(*this, id, x, decimals, localizer);
    };
    number(system_settings_ctl::kDeclination, f.declination, 1);
    number(system_settings_ctl::kSalinity, f.salinity, 1);
    number(system_settings_ctl::kDepth, f.depth, 2);
    number(system_settings_ctl::kScreening, f.screening, 2);
    if (!missing(system_settings_ctl::kCoord))
        SetCurSel(system_settings_ctl::kCoord, f.coordinateSystem);
    if (!missing(system_settings_ctl::kTrack)) SetCurSel(system_settings_ctl::kTrack, f.track);
    if (!missing(system_settings_ctl::kDepthRef))
        SetCurSel(system_settings_ctl::kDepthRef, f.depthReference);
    if (!missing(system_settings_ctl::kKeystep))
        SetCurSel(system_settings_ctl::kKeystep, f.keystep);
    // Without loaded sound speed data, both edits and both check boxes of this group are left
    // untouched.
    if (load.soundSpeedLoaded) {
        number(system_settings_ctl::kTemperature, f.temperature, 1);
        number(system_settings_ctl::kSoundSpeed, f.soundSpeed, 2);
        CheckItem(system_settings_ctl::kUserTemperatureCheck, f.userTemperature);
        CheckItem(system_settings_ctl::kFixedSpeedCheck, f.fixedSoundSpeed);
        // The temperature can be edited only when the user supplies it.
        if (!f.userTemperature) EnableItem(system_settings_ctl::kTemperature, false);
        // A fixed sound speed makes salinity and temperature irrelevant, so their controls are
        // disabled and the speed stays editable. Otherwise the speed itself is disabled, because
        // it is not entered by hand.
        if (f.fixedSoundSpeed) {
            for (int id :
                 {system_settings_ctl::kSalinity, system_settings_ctl::kUserTemperatureCheck,
                  system_settings_ctl::kTemperature})
                EnableItem(id, false);
        } else {
            EnableItem(system_settings_ctl::kSoundSpeed, false);
        }
    }
    number(system_settings_ctl::kHeadingCorrection, f.headingCorrection, 1);
    number(system_settings_ctl::kHdtCorrection, f.hdtCorrection, 1);
    number(system_settings_ctl::kOffsetX, f.offsetX, 2);
    number(system_settings_ctl::kOffsetY, f.offsetY, 2);
    // For setups longer than 150 the model decides whether the track list is enabled, overriding
    // the state set at the start; 150 itself still keeps that earlier state.
    if (model_.Context().setupLength > 150)
        EnableItem(system_settings_ctl::kTrack, model_.TrackReferenceEnabled());
    LocalizerUi::TranslateControl(*this, system_settings_ctl::kShowXy);
    // Comes after TranslateControl, so this string is the one the button shows.
    SetItemText(system_settings_ctl::kShowXy, Localizer::LoadStringUtf8(kStringShowXy));

    if (model_.Context().radioLink) {
        // One of the three buttons ends up checked whatever the level is: 22 is high, 19 is medium
        // and anything else is low. A level of 15 therefore shows as low and is read back as 10.
        CheckItem(system_settings_ctl::kRadioHigh, f.radioLevel == 22);
        CheckItem(system_settings_ctl::kRadioMedium, f.radioLevel == 19);
        CheckItem(system_settings_ctl::kRadioLow, f.radioLevel != 22 && f.radioLevel != 19);
    } else {
        // Without a radio link the choice has no meaning and is hidden; ReadFields then reports 10
        // without regard to the buttons.
        for (int id : {system_settings_ctl::kRadioGroup, system_settings_ctl::kRadioLow,
                       system_settings_ctl::kRadioMedium, system_settings_ctl::kRadioHigh})
            ShowItem(id, false);
    }

    // The screening marker of this instrument: the screening distance follows the depth.
    if (session_.markerPresent && InstrumentModelIs(session_, kMirroredModel)) {
        // An offset out of range is not used: the screening distance follows the depth
        // alone, and the user is told why.
        if (!session_.markerProblem.empty())
            LocalizerUi::MessageBox(this, session_.markerProblem,
                                    Localizer::LoadStringUtf8(kStringMarkerWarning),
                                    ui::kMbOk | ui::kMbIconWarning);
        // Uses the same two decimals as the depth edit was filled with, so a depth of 0.5 is
        // handed over as 0.50.
        char depthText[32];
        RealToText(depthText, sizeof depthText, f.depth, 'f', 2);
        depthEdit_.Attach(*this, system_settings_ctl::kDepth, system_settings_ctl::kScreening,
                          session_.markerValue, session_.markerText, model_.Context().metric,
                          depthText);
        // Set after Attach, because OnCommand passes commands to depthEdit_ once this is true.
        // Commands raised while the edits were being filled above therefore did not reach it.
        depthMirrored_ = true;
    }
    return true;
}

// Reads the controls whether or not they are enabled, so a disabled edit still contributes the
// number it shows. A list without a selection gives a negative index, which callers must expect.
SystemSettingsFields DlgSystemSettings::ReadFields() const {
    const Localizer& localizer = catalog_.GetLocalizer();
    const auto number = [&](int id) {
        return LocalizerUi::GetDlgItemLocalNumber(*this, id, localizer);
    };
    SystemSettingsFields f;
    f.declination = number(system_settings_ctl::kDeclination);
    f.headingCorrection = number(system_settings_ctl::kHeadingCorrection);
    f.salinity = number(system_settings_ctl::kSalinity);
    f.depth = number(system_settings_ctl::kDepth);
    f.screening = number(system_settings_ctl::kScreening);
    f.temperature = number(system_settings_ctl::kTemperature);
    f.soundSpeed = number(system_settings_ctl::kSoundSpeed);
    f.hdtCorrection = number(system_settings_ctl::kHdtCorrection);
    f.offsetX = number(system_settings_ctl::kOffsetX);
    f.offsetY = number(system_settings_ctl::kOffsetY);
    f.coordinateSystem = GetCurSel(system_settings_ctl::kCoord);
    f.track = GetCurSel(system_settings_ctl::kTrack);
    f.depthReference = GetCurSel(system_settings_ctl::kDepthRef);
    f.keystep = GetCurSel(system_settings_ctl::kKeystep);
    f.userTemperature = IsItemChecked(system_settings_ctl::kUserTemperatureCheck);
    f.fixedSoundSpeed = IsItemChecked(system_settings_ctl::kFixedSpeedCheck);
    // The reverse of the mapping in OnInitDialog: high is 22, medium 19, and low, or no button at
    // all, 10.
    f.radioLevel = IsItemChecked(system_settings_ctl::kRadioHigh)     ? 22
                   : IsItemChecked(system_settings_ctl::kRadioMedium) ? 19
                                                                      : 10;
    if (!model_.Context().radioLink) f.radioLevel = 10;
    return f;
}

// Checks before storing: if one entry is refused, the message is shown, nothing has been written
// and the dialog stays open with the user's input.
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
    // The guard keeps a missing selection from the cast, which would turn -1 into reference 65535.
    if (f.track >= 0) session_.SetReferences(uint16_t(f.track), false);
    // Kept for Run, which reads it after DoModal returns; it must be set before the dialog ends.
    chosenRadio_ = f.radioLevel;
    EndDialog(ui::kIdOk);
}

// Switches the edit alone; the number in it stays, so unchecking and checking again brings back
// the same temperature.
void DlgSystemSettings::OnUserTemperature() {
    EnableItem(system_settings_ctl::kTemperature,
               IsItemChecked(system_settings_ctl::kUserTemperatureCheck));
}

// Reacts to the state after the click. Checking the box opens the sound speed for entry;
// unchecking it closes that edit and makes salinity and the user temperature box available again.
void DlgSystemSettings::OnFixedSoundSpeed() {
    const bool fixed = IsItemChecked(system_settings_ctl::kFixedSpeedCheck);
    EnableItem(system_settings_ctl::kSoundSpeed, fixed);
    if (!fixed) {
        EnableItem(system_settings_ctl::kSalinity, true);
        EnableItem(system_settings_ctl::kUserTemperatureCheck, true);
    }
    // Both directions end with the user temperature off and its edit disabled, so whoever wants to
    // enter a temperature after returning to a calculated speed has to check that box again.
    CheckItem(system_settings_ctl::kUserTemperatureCheck, false);
    EnableItem(system_settings_ctl::kTemperature, false);
}

bool DlgSystemSettings::OnCommand(int id, int code) {
    // The linked depth edit gets the first look at each command, and what it handles goes no
    // further. The flag keeps it out of play on instruments where it was not attached.
    if (depthMirrored_ && depthEdit_.OnEditCommand(id, code)) return true;
    switch (id) {
        case kOk: OnOk(); return true;
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        case system_settings_ctl::kShowXy: {
            // Runs modally on top of this dialog, and its result is ignored because it changes no
            // setting.
            DlgXYOrientation xy;
            xy.Run(this);
            return true;
        }
        case system_settings_ctl::kUserTemperatureCheck:
            // Other notifications from the box are taken as handled without any effect; the check
            // box below works alike.
            if (code == ui::kBnClicked) OnUserTemperature();
            return true;
        case system_settings_ctl::kFixedSpeedCheck:
            if (code == ui::kBnClicked) OnFixedSoundSpeed();
            return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro
