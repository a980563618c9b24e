/*
 * Puts the station set-up model and the tagline azimuth run behind two modal dialogs. In the
 * settings dialog, OnInitDialog loads the model's fields into the controls, ReadFields gathers
 * them back into one StationSystemFields, and OnOk takes that through a check, a possible question
 * and Store before the dialog may end. The Get Azimuth button runs the azimuth dialog on the
 * hooks' objects and writes its result into the azimuth edit, so it is stored only through OK. The
 * azimuth dialog is driven by its start/stop button and a timer whose ticks feed run_, and the
 * button's caption is taken from run_ after each change of state.
 */
#include "stationary/ui/dlg_station_system.h"

#include <memory>

#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/message_box.h"
#include "platform/ui/system.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

std::string DlgStationSystemStr(uint32_t id) { return Localizer::LoadStringUtf8(id); }

// Picture 413: the boat seen from above, the sensor's connector facing downstream and
// the tagline across the river.
class BoatOrientationPicture : public ui::Window {
protected:
    // Positions scale with the client area, while pen widths and the connector's 8 pixel dot are
    // fixed. In a 200 by 100 area the tagline lies at y 30, the hull spans x 70 to 130 and y 32 to
    // 82, and the dot spans x 96 to 104 and y 70 to 78.
    void OnPaint(ui::Graphics& g) override {
        const ui::Rect r = GetClientRect();
        const float w = float(r.Width()), h = float(r.Height());
        g.SetSmoothingMode(ui::SmoothingMode::AntiAlias);
        g.FillRectangle(ui::Brush::Solid(ui::Color(0xFFB0E0F0)), {0, 0, w, h});
        // The tagline across the picture and the flow downward.
        g.DrawLine(ui::Pen(ui::Color(0xFF000000), 2), {0, h * 0.3f}, {w, h * 0.3f});
        ui::Pen flow(ui::Color(0xFF0000A0), 2);
        flow.endCap = ui::LineCap::ArrowAnchor;
        g.DrawLine(flow, {w * 0.15f, h * 0.15f}, {w * 0.15f, h * 0.85f});
        // The boat hanging from the tagline, its connector (red) downstream.
        const ui::RectF hull{w * 0.35f, h * 0.32f, w * 0.3f, h * 0.5f};
        g.FillEllipse(ui::Brush::Solid(ui::Color(0xFFF0F0F0)), hull);
        g.DrawEllipse(ui::Pen(ui::Color(0xFF404040)), hull);
        // Must come after the hull's fill, which would otherwise cover it.
        g.FillEllipse(ui::Brush::Solid(ui::Color(0xFFD00000)),
                      {w * 0.5f - 4, hull.y + hull.height - 12, 8, 8});
    }
};

}  // namespace

// ---- DlgTaglineAzimuth ----

DlgTaglineAzimuth::DlgTaglineAzimuth(SystemConnection* connection, StationDataCollector* collector,
                                     ICommunicationStream* link, IStatusHandler* status)
    : run_(connection, collector, link, status) {}

DlgTaglineAzimuth::~DlgTaglineAzimuth() {
    // The picture is a child window of this dialog, so its window goes before the dialog's own. It
    // is null when OnInitDialog never ran.
    if (picture_) picture_->Destroy();
    Destroy();
}

ui::DialogTemplate DlgTaglineAzimuth::Template() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.cx = 300;
    t.cy = 210;
    int y = 8;
    // Each string id doubles as the control id of its static, which lets OnInitDialog fill the
    // texts by looping over the same ids.
    for (uint32_t id :
         {kStrTaglinePressStart, kStrTaglineOrient, kStrTaglineRecommended, kStrTaglinePressStop}) {
        // The orientation text gets a taller box and a larger step than the others. The four
        // statics so start at y 8, 22, 52 and 66, and the last ends at 76, clear of the results at
        // 104.
        t.items.push_back({K::Static, int(id), 8, y, 170, id == kStrTaglineOrient ? 26 : 10, ""});
        y += id == kStrTaglineOrient ? 30 : 14;
    }
    // Only a placeholder: style 0 leaves out the visible flag, and OnInitDialog reads its
    // rectangle to place the picture window there.
    t.items.push_back({K::Frame, kPicture, 190, 8, 100, 90, "", 0});
    t.items.push_back(
        {K::Static, kResults, 8, 104, 284, 74, "", ui::kStyleVisible | ui::kCtlCenter});
    t.items.push_back({K::DefButton, kStartStop, 80, t.cy - 22, 60, 14, ""});
    t.items.push_back({K::Button, kClose, 160, t.cy - 22, 60, 14, "&Close"});
    return t;
}

double DlgTaglineAzimuth::Run(ui::Window* owner) {
    // Blocks until the dialog has ended. Its result is dropped because Close ends with kIdCancel
    // even after a good measurement.
    DoModal(owner, Template());
    return run_.Azimuth();
}

bool DlgTaglineAzimuth::OnInitDialog() {
    CenterOnParent();
    SetText(DlgStationSystemStr(kStrTaglineCaption));
    for (uint32_t id :
         {kStrTaglinePressStart, kStrTaglineOrient, kStrTaglineRecommended, kStrTaglinePressStop})
        SetItemText(int(id), DlgStationSystemStr(id));
    SetItemText(kStartStop, DlgStationSystemStr(run_.ButtonTextId()));
    picture_ = std::make_unique<BoatOrientationPicture>();
    picture_->Create(this, GetItemRect(kPicture), "BoatOrientation",
                     ui::kStyleChild | ui::kStyleVisible);
    return true;
}

// One button serves both directions: run_.Acquiring() decides whether a press stops the run or
// starts one.
void DlgTaglineAzimuth::StartStop() {
    // In tablet mode a second tap within a second counts once.
    if (!TabletClickAllowed()) return;
    // Only an accepted tap is noted; a rejected one has returned before this call.
    NoteTabletClick();
    if (run_.Acquiring()) {
        // If Stop reports failure, the timer and the caption stay as they are, so the dialog goes
        // on showing a running measurement.
        if (run_.Stop()) {
            KillTimer(kTimer);
            SetItemText(kStartStop, DlgStationSystemStr(run_.ButtonTextId()));
        }
        return;
    }
    TaglineAzimuthRun::StartResult result;
    {
        // The inner scope ends the wait cursor before the message box below can open.
        ui::WaitCursor wait;
        result = run_.Start();
    }
    if (result == TaglineAzimuthRun::StartResult::kConnectFailed) {
        LocalizerUi::MessageBox(this, DlgStationSystemStr(kStrConnectionRetry),
                                DlgStationSystemStr(kStrConnectionError),
                                ui::kMbOk | ui::kMbIconWarning);
        return;
    }
    // Results other than a failed connection or a start leave the dialog idle, with no message
    // from here.
    if (result != TaglineAzimuthRun::StartResult::kStarted) return;
    // Started only once sampling runs, at about ten ticks a second; a failed start therefore
    // leaves no timer behind.
    SetTimer(kTimer, 100);
    SetItemText(kStartStop, DlgStationSystemStr(run_.ButtonTextId()));
}

void DlgTaglineAzimuth::OnTimer(int) {
    // The text is rewritten only when Tick returns true; otherwise the last result stays on show.
    if (run_.Tick()) SetItemText(kResults, run_.ResultText());
}

void DlgTaglineAzimuth::Close() {
    // An idle run skips Stop altogether. The dialog ends whatever Stop returns, so a failed stop
    // does not hold the user here.
    if (run_.Acquiring() && run_.Stop()) KillTimer(kTimer);
    EndDialog(ui::kIdCancel);
}

bool DlgTaglineAzimuth::OnCommand(int id, int code) {
    switch (id) {
        case kStartStop:
            if (code == ui::kBnClicked) StartStop();
            return true;
        case kClose:
        // Escape takes the same path as the Close button, so a running measurement is stopped
        // either way.
        case ui::kIdCancel: Close(); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

// ---- DlgStationSystemSettings ----

DlgStationSystemSettings::DlgStationSystemSettings(StationParameterCatalog& catalog,
                                                   StationSession& session,
                                                   StationSystemContext context,
                                                   StationSystemHooks hooks)
    : catalog_(catalog), session_(session), model_(catalog, session, context),
      hooks_(std::move(hooks)) {}

DlgStationSystemSettings::~DlgStationSystemSettings() { Destroy(); }

ui::DialogTemplate DlgStationSystemSettings::Template() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.cx = 330;
    t.cy = 262;
    int y = 8;
    const int lx = 8, lw = 140, ex = 152, ew = 70, bx = 228;
    // Adds a caption and its field at the current y, then moves y down by 16. Since y is captured
    // by reference, an item pushed just before a call shares that row's line: the azimuth button
    // and the azimuth row are both at y 24.
    const auto row = [&](int label, int edit, K kind = K::Edit) {
        t.items.push_back({K::Static, label, lx, y + 2, lw, 8, ""});
        t.items.push_back({kind, edit, ex, y, kind == K::ComboBox ? 96 : ew, 12, ""});
        y += 16;
    };
    row(station_system_ctl::kDepthLabel, station_system_ctl::kDepth);
    t.items.push_back({K::Button, station_system_ctl::kGetAzimuth, bx, y, 94, 14, ""});
    row(station_system_ctl::kAzimuthLabel, station_system_ctl::kAzimuth);
    t.items.push_back({K::Button, station_system_ctl::kGetLine, bx, y, 94, 14, ""});
    // The projection-line button has a line to itself with no field, so y is advanced by hand.
    y += 16;
    row(station_system_ctl::kSalinityLabel, station_system_ctl::kSalinity);
    row(station_system_ctl::kTrackLabel, station_system_ctl::kTrack, K::ComboBox);
    row(station_system_ctl::kDepthRefLabel, station_system_ctl::kDepthRef, K::ComboBox);
    row(station_system_ctl::kMethodLabel, station_system_ctl::kMethod, K::ComboBox);
    row(station_system_ctl::kPcMethodLabel, station_system_ctl::kPcMethod, K::ComboBox);
    // The rows above leave y at 136, so this box spans 136 to 178 and encloses the temperature row
    // at 148 and the sound speed row at 162. The final step of 22 puts the radio box at 184, 6
    // units below.
    t.items.push_back({K::GroupBox, station_system_ctl::kSoundGroup, 4, y, 322, 42, ""});
    y += 12;
    t.items.push_back({K::CheckBox, station_system_ctl::kTemperatureCheck, lx, y, 12, 12, ""});
    t.items.push_back(
        {K::Static, station_system_ctl::kTemperatureLabel, lx + 14, y + 2, lw - 14, 8, ""});
    t.items.push_back({K::Edit, station_system_ctl::kTemperature, ex, y, ew, 12, ""});
    y += 14;
    t.items.push_back({K::CheckBox, station_system_ctl::kSpeedCheck, lx, y, 12, 12, ""});
    t.items.push_back({K::Static, station_system_ctl::kSpeedLabel, lx + 14, y + 2, lw - 14, 8, ""});
    t.items.push_back({K::Edit, station_system_ctl::kSoundSpeed, ex, y, ew, 12, ""});
    y += 22;
    t.items.push_back({K::GroupBox, station_system_ctl::kRadioGroup, 4, y, 322, 26, ""});
    // The group flag goes on the first radio button only, marking where the set of three begins.
    // An explicit style replaces the default one, so the visible flag has to be repeated with it.
    t.items.push_back({K::Radio, station_system_ctl::kRadioHigh, 16, y + 11, 60, 10, "",
                       ui::kStyleVisible | ui::kCtlGroup});
    t.items.push_back({K::Radio, station_system_ctl::kRadioMedium, 96, y + 11, 60, 10, ""});
    t.items.push_back({K::Radio, station_system_ctl::kRadioLow, 176, y + 11, 60, 10, ""});
    t.items.push_back({K::DefButton, kOk, 100, t.cy - 20, 60, 14, "OK"});
    t.items.push_back({K::Button, kCancel, 170, t.cy - 20, 60, 14, "Cancel"});
    return t;
}

// Reads through the same localizer that SetNumber writes with, so a number shown in the user's
// format is read back in that format.
double DlgStationSystemSettings::Number(int id) const {
    return LocalizerUi::GetDlgItemLocalNumber(*this, id, catalog_.GetLocalizer());
}

void DlgStationSystemSettings::SetNumber(int id, double value, int decimals) {
    LocalizerUi::SetDlgItemLocalNumber(*this, id, value, decimals, catalog_.GetLocalizer());
}

// The order of the steps matters: the lists are filled before a selection is made in them, the
// values are loaded before the enabled states that depend on them, and the depth edit is attached
// last because Attach is handed the text already shown.
bool DlgStationSystemSettings::OnInitDialog() {
    CenterOnParent();
    SetText(DlgStationSystemStr(kStrSystemCaption));
    const StationSystemContext& ctx = model_.Context();
    LocalizerUi::TranslateControl(*this, kOk);
    LocalizerUi::TranslateControl(*this, kCancel);
    // Captions of set-up parameters with the unit of the dialog's unit system.
    const auto caption = [&](int label, int32_t id) {
        const SetupEntry* entry = catalog_.SetupEntries().Find(id);
        // An id missing from the set-up entries leaves the label's text untouched.
        if (!entry) return;
        std::string text = Utf16ToUtf8(catalog_.SetupCaption(id, false));
        const std::string unit =
            Utf16ToUtf8(model_.Metric() ? entry->metricUnit : entry->englishUnit);
        // A caption "Depth" with the unit "m" becomes "Depth (m)"; an entry without a unit keeps
        // the bare caption.
        if (!unit.empty()) text += " (" + unit + ")";
        SetItemText(label, text);
    };
    caption(station_system_ctl::kDepthLabel, 20009);
    caption(station_system_ctl::kAzimuthLabel, 20003);
    caption(station_system_ctl::kSalinityLabel, 20008);
    caption(station_system_ctl::kTrackLabel, 20005);
    caption(station_system_ctl::kDepthRefLabel, 20007);
    caption(station_system_ctl::kMethodLabel, 20032);
    caption(station_system_ctl::kPcMethodLabel, 20031);
    caption(station_system_ctl::kTemperatureLabel, 20033);
    caption(station_system_ctl::kSpeedLabel, 20034);
    SetItemText(station_system_ctl::kSoundGroup, DlgStationSystemStr(kStrSystemSoundGroup));
    ShowItem(station_system_ctl::kPcMethodLabel, ctx.pcMethodOption);
    ShowItem(station_system_ctl::kPcMethod, ctx.pcMethodOption);

    // The order of the items is part of the contract with the model: SetCurSel takes the index
    // from the fields and ReadFields returns GetCurSel unchanged. For the discharge method, 0 is
    // therefore Mid-Section and 1 Mean-Section; reordering a list would change the meaning of the
    // stored index.
    const auto fill = [&](int combo, std::initializer_list<uint32_t> items) {
        for (uint32_t item : items) AddItemString(combo, DlgStationSystemStr(item));
    };
    // "System (default)", "Bottom-Track"; "Vertical Beam", "Bottom-Track"; "Enabled",
    // "Disabled"; "Mid-Section", "Mean-Section".
    fill(station_system_ctl::kTrack, {kStrSystemDefault, 26585});
    fill(station_system_ctl::kDepthRef, {26588, 26585});
    fill(station_system_ctl::kPcMethod, {26680, 26679});
    fill(station_system_ctl::kMethod, {kStrMidSection, kStrMeanSection});

    const StationSystemLoad load = model_.Load();
    const StationSystemFields& f = load.fields;
    // The load flags tell whether there is a value to show; without one the edit stays empty
    // rather than showing the field's number.
    if (load.azimuth) SetNumber(station_system_ctl::kAzimuth, f.azimuth, 1);
    if (load.salinity) SetNumber(station_system_ctl::kSalinity, f.salinity, 1);
    if (model_.SoundRowsInUse()) {
        SetNumber(station_system_ctl::kTemperature, f.temperature, 1);
        SetNumber(station_system_ctl::kSoundSpeed, f.soundSpeed, 2);
        CheckItem(station_system_ctl::kTemperatureCheck, f.userTemperature);
        CheckItem(station_system_ctl::kSpeedCheck, f.fixedSoundSpeed);
        // Sets up the same states that OnTemperatureCheck and OnSpeedCheck keep later: an edit is
        // open only while its box is ticked.
        if (!f.userTemperature) EnableItem(station_system_ctl::kTemperature, false);
        if (!f.fixedSoundSpeed) {
            EnableItem(station_system_ctl::kSoundSpeed, false);
        } else {
            // Runs after the temperature step, so the fixed speed wins: with both boxes ticked,
            // the temperature edit is closed even though its own box is on.
            for (int id : {station_system_ctl::kSalinity, station_system_ctl::kTemperatureCheck,
                           station_system_ctl::kTemperature})
                EnableItem(id, false);
        }
    }
    SetCurSel(station_system_ctl::kTrack, f.track);
    SetCurSel(station_system_ctl::kDepthRef, f.depthReference);
    SetCurSel(station_system_ctl::kMethod, f.dischargeMethod);
    // Selected only when the option exists, since the list was hidden above otherwise.
    if (ctx.pcMethodOption) SetCurSel(station_system_ctl::kPcMethod, f.pcMethod);
    SetItemText(station_system_ctl::kGetAzimuth, DlgStationSystemStr(kStrSystemGetAzimuth));
    SetItemText(station_system_ctl::kGetLine, DlgStationSystemStr(kStrSystemGetLine));
    // Without an instrument the depth is hidden and never filled, and both Get buttons are closed.
    // The PC method is only disabled here, because its visibility was already settled by
    // pcMethodOption.
    if (!ctx.connected) {
        EnableItem(station_system_ctl::kPcMethodLabel, false);
        EnableItem(station_system_ctl::kPcMethod, false);
        ShowItem(station_system_ctl::kDepthLabel, false);
        ShowItem(station_system_ctl::kDepth, false);
        EnableItem(station_system_ctl::kGetAzimuth, false);
        EnableItem(station_system_ctl::kGetLine, false);
    } else {
        SetNumber(station_system_ctl::kDepth, f.depth, 3);
        if (!model_.SoundRowsInUse())
            for (int id : {station_system_ctl::kTemperatureLabel, station_system_ctl::kSpeedLabel,
                           station_system_ctl::kTemperature, station_system_ctl::kSoundSpeed,
                           station_system_ctl::kTemperatureCheck, station_system_ctl::kSpeedCheck})
                EnableItem(id, false);
    }
    SetItemText(station_system_ctl::kRadioGroup, DlgStationSystemStr(kStrSystemRadioPower));
    SetItemText(station_system_ctl::kRadioHigh, DlgStationSystemStr(kStrSystemRadioHigh));
    SetItemText(station_system_ctl::kRadioMedium, DlgStationSystemStr(kStrSystemRadioMedium));
    SetItemText(station_system_ctl::kRadioLow, DlgStationSystemStr(kStrSystemRadioLow));
    // The power is compared with the three known levels, so at most one button is ticked. Without
    // a radio the whole group is hidden and none is ticked.
    if (ctx.radio) {
        CheckItem(station_system_ctl::kRadioHigh, f.radioPower == kRadioPowerHigh);
        CheckItem(station_system_ctl::kRadioMedium, f.radioPower == kRadioPowerMedium);
        CheckItem(station_system_ctl::kRadioLow, f.radioPower == kRadioPowerLow);
    } else {
        for (int id : {station_system_ctl::kRadioGroup, station_system_ctl::kRadioHigh,
                       station_system_ctl::kRadioMedium, station_system_ctl::kRadioLow})
            ShowItem(id, false);
    }
    // Needs the connected branch above, which writes the depth: the text passed to Attach is read
    // back from that edit. depthAttached_ stays false in all other cases, and OnCommand then
    // leaves the helper alone.
    if (ctx.connected && ctx.fixedSensorModel) {
        depthEdit_.Attach(*this, station_system_ctl::kDepth, 0, ctx.sensorOffset, "",
                          model_.Metric(), GetItemText(station_system_ctl::kDepth));
        depthAttached_ = true;
    }
    return true;
}

// Takes every control as it stands, hidden and disabled ones included, and judges nothing; which
// values count is left to the model's Check and Store.
StationSystemFields DlgStationSystemSettings::ReadFields() const {
    StationSystemFields f;
    f.depth = Number(station_system_ctl::kDepth);
    f.azimuth = Number(station_system_ctl::kAzimuth);
    f.salinity = Number(station_system_ctl::kSalinity);
    f.temperature = Number(station_system_ctl::kTemperature);
    f.soundSpeed = Number(station_system_ctl::kSoundSpeed);
    f.userTemperature = IsItemChecked(station_system_ctl::kTemperatureCheck);
    f.fixedSoundSpeed = IsItemChecked(station_system_ctl::kSpeedCheck);
    f.track = GetCurSel(station_system_ctl::kTrack);
    f.depthReference = GetCurSel(station_system_ctl::kDepthRef);
    f.dischargeMethod = GetCurSel(station_system_ctl::kMethod);
    f.pcMethod = GetCurSel(station_system_ctl::kPcMethod);
    // Low is also the result when no button is ticked, as when the group is hidden. OnOk passes
    // the power on only when the context has a radio, so that fallback is not sent for a station
    // without one.
    f.radioPower = IsItemChecked(station_system_ctl::kRadioHigh)     ? kRadioPowerHigh
                   : IsItemChecked(station_system_ctl::kRadioMedium) ? kRadioPowerMedium
                                                                     : kRadioPowerLow;
    return f;
}

// Only the enabled state changes; the typed temperature stays in the edit and is there again when
// the box is ticked once more.
void DlgStationSystemSettings::OnTemperatureCheck() {
    EnableItem(station_system_ctl::kTemperature,
               IsItemChecked(station_system_ctl::kTemperatureCheck));
}

// A fixed sound speed replaces the one that follows from salinity and temperature, so ticking the
// box opens the speed edit and closes those inputs. Unticking reopens salinity and the temperature
// box.
void DlgStationSystemSettings::OnSpeedCheck() {
    const bool fixed = IsItemChecked(station_system_ctl::kSpeedCheck);
    EnableItem(station_system_ctl::kSoundSpeed, fixed);
    EnableItem(station_system_ctl::kSalinity, !fixed);
    EnableItem(station_system_ctl::kTemperatureCheck, !fixed);
    // Cleared in both directions, with the edit closed to match. If the user ticks temperature,
    // then ticks and unticks the fixed speed, the temperature box ends up available but unticked.
    CheckItem(station_system_ctl::kTemperatureCheck, false);
    EnableItem(station_system_ctl::kTemperature, false);
}

// Works on a single snapshot of the controls, so the values checked, asked about, stored and used
// for the transmit power are the same.
void DlgStationSystemSettings::OnOk() {
    const StationSystemFields f = ReadFields();
    StationSystemCheck check = model_.Check(f);
    // Any answer but Yes returns to the dialog with the entries kept.
    if (check.kind == StationSystemCheck::kQuestion) {
        if (LocalizerUi::MessageBox(this, check.text, check.caption,
                                    ui::kMbYesNo | ui::kMbIconWarning) != ui::kIdYes)
            return;
        // A Yes does not skip the remaining checks: this second result can still be a refusal,
        // which the next step reports.
        check = model_.CheckAfterQuestion(f);
    }
    if (check.kind == StationSystemCheck::kRefused) {
        LocalizerUi::MessageBox(this, check.text, check.caption, ui::kMbOk | ui::kMbIconWarning);
        return;
    }
    // A failed store shows no message here and leaves the dialog open with the entries in place.
    if (!model_.Store(f)) return;
    // The transmit power changes only with values that were stored.
    if (hooks_.setTransmitPower && model_.Context().radio) hooks_.setTransmitPower(f.radioPower);
    EndDialog(ui::kIdOk);
}

bool DlgStationSystemSettings::OnCommand(int id, int code) {
    // The attached depth edit sees each command first, whatever its id; the switch below still
    // handles it afterwards.
    if (depthAttached_) depthEdit_.OnEditCommand(id, code);
    switch (id) {
        case station_system_ctl::kGetAzimuth:
            if (code == ui::kBnClicked) {
                // Built anew for each click, so every measurement starts with its own run.
                DlgTaglineAzimuth dlg(hooks_.connection, hooks_.collector, hooks_.link,
                                      hooks_.status);
                lastAzimuth_ = dlg.Run(this);
                // Written however the azimuth dialog was closed, and with one decimal. An azimuth
                // of 123.46 is shown as 123.5, and that text is what OK reads, while lastAzimuth_
                // keeps 123.46.
                SetNumber(station_system_ctl::kAzimuth, lastAzimuth_, 1);
            }
            return true;
        case station_system_ctl::kGetLine:
            if (code == ui::kBnClicked) {
                // The hook gets this dialog as owner for whatever window it opens.
                if (hooks_.projectionLine) hooks_.projectionLine(this);
                else
                    LocalizerUi::MessageBox(this, DlgStationSystemStr(kStrSystemLineNotAvailable),
                                            DlgStationSystemStr(kStrSystemGetLine),
                                            ui::kMbOk | ui::kMbIconWarning);
            }
            return true;
        case station_system_ctl::kRadioHigh:
        case station_system_ctl::kRadioMedium:
        case station_system_ctl::kRadioLow:
            // The three buttons are kept exclusive by hand: the clicked one is ticked and the
            // other two are cleared, so ReadFields finds exactly one.
            if (code == ui::kBnClicked)
                for (int r : {station_system_ctl::kRadioHigh, station_system_ctl::kRadioMedium,
                              station_system_ctl::kRadioLow})
                    CheckItem(r, r == id);
            return true;
        case station_system_ctl::kTemperatureCheck: OnTemperatureCheck(); return true;
        case station_system_ctl::kSpeedCheck: OnSpeedCheck(); return true;
        case kOk: OnOk(); return true;
        // No edit made in the controls reaches the model before OnOk, so cancelling has nothing to
        // undo in it.
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro
