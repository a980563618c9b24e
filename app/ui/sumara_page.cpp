/*
 * Fills an HTML page with the measurement set-up, the site data, the results of three instrument
 * checks and a coloured light per step, either for a connected instrument or for a recorded file.
 * One call to Fill does the whole pass: it stores the page and the state in members, runs the
 * helpers in a fixed order and clears the pointers again. The table rows and check steps leave
 * flags behind, and the later helpers turn these into lights, notes and the stored colour code, so
 * the order of the calls matters. Filling is not read-only: it can write edge alarm values, the
 * composite tracks setting and the colour code back to the session.
 */
#include "app/ui/sumara_page.h"

#include <charconv>
#include <cstdio>

#include "app/ui/panel_texts.h"
#include "base/localizer.h"
#include "base/text.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/site_information.h"
#include "compass/compass_cal_report.h"
#include "measurement/session.h"
#include "platform/ui/html/html_dom.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// Pairs of page element id and string id, applied first in Fill so that later helpers can
// overwrite a text. Several strings serve two elements, such as 26823 for aCompassCalibration and
// aPPCompassCalibration, because the page holds one element for the live view and one for the
// recorded view.
constexpr PanelText kSumaraPageTexts[] = {
    {"aPrint", 26892},
    {"spanFile", 26830},
    {"divPage", 26788},
    {"divCompleteSteps", 26789},
    {"spanSiteInformationStep", 26793},
    {"spanSiteInformation", 26794},
    {"spanEnterInformation", 26795},
    {"aChangeSiteInformation", 26796},
    {"spanSystemSettingsStep", 26799},
    {"spanSystemSettings", 26800},
    {"spanModifySystemSettings", 26801},
    {"aChangeSystemSettings", 26802},
    {"spanDischargeMeasurementStep", 26806},
    {"spanDischargeMeasurement", 26807},
    {"spanModifyMeasurementSettings", 26808},
    {"aChangeMeasurementSettings", 26809},
    {"spanEdgeEstimates", 26810},
    {"spanProfileExtrapolation", 26811},
    {"aCompassCalibration", 26823},
    {"aPPCompassCalibration", 26823},
    {"aSetTime", 26824},
    {"aPPSetTime", 26824},
    {"aSystemTest", 26826},
    {"aPPSystemTest", 26826},
    {"divChangedText", 26829},
    {"spanRecordRawData", 26803},
    {"spanUnits", 26847},
    {"aOpenSiteInformation", 25312},
    {"aSaveSiteInformation", 27237},
    {"spanHeadingSource", 26730},
    {"spanPPHeadingSource", 26730},
    {"spanGpsSelect", 26748},
    {"spanPPGpsSelect", 26748},
    {"aMeasurementMethod", 26749},
    {"aPPMeasurementMethod", 26749},
    {"aCompositeTracks", 26385},
    {"spanGpsCompassHeading", 27186},
    {"aEdgeSettings", 27188},
    {"aProfileExtrapolationSettings", 27189},
};

// Set-up parameters the page reads or shows.
enum : int32_t {
    kStartEdge = 20001,
    kDeclination = 20002,
    kSensorDepth = 20009,
    kKeystep = 20031,
    kUserTemperature = 20032,
    kFixedSoundSpeed = 20033,
    kUseMeasuredTemperature = 20034,
    kUseFixedSoundSpeed = 20035,
    kEdgeProfiles = 20036,
    kShowEdgeDialog = 20037,
    kHeadingSource = 20043,
    kHeadingCorrection = 20044,
    kGpsApplication = 20045,
    kHdtHeadingCorrection = 20049,
    kOffsetX = 20050,
    kOffsetY = 20051,
    kRadioPower = 20056,
};
// System results.
enum : int32_t {
    // These ids are read through GetResultValue, not GetValue, so calls to ReadInt, Read8 and
    // Read16 must pass true as the last argument for them.
    kCompassH = 21001,
    kCompassV = 21002,
    kCompassQ = 21003,
    kCompassType = 21004,
    kCompassM = 21005,
    kCompassDuration = 21006,
    kCompassTime = 21007,
    kTestBattery = 21008,
    kTestDigital = 21009,
    kTestCompass = 21010,
    kTestTemperature = 21011,
    kTestTime = 21012,
    kSetTimeNew = 21015,
};

constexpr int32_t kSiteIds[] = {13001, 13002, 13003, 13004, 13005, 13006, 13007};
// The order here is the order of the rows. 20009 and 20002 must stay in the list even if a page
// shows no table, because AddSetupRow works out sensorDepthSet_ and declinationOk_ when it meets
// them, and the step lights depend on both.
constexpr int32_t kSystemSettingsIds[] = {20009, 20010, 20008, 20032, 20033, 20002, 20044, 20049,
                                          20050, 20051, 20005, 20007, 20004, 20031, 20056};
constexpr int32_t kDischargeIds[] = {20001, 20017, 20029};

// Record lengths below which a set-up lacks a parameter.
constexpr uint16_t kSoundSpeedRecord = 102;
// The limits are compared with <=, so a record of exactly 154 bytes still counts as lacking the
// parameter and one of 155 has it.
constexpr uint16_t kHdtRecord = 154;
constexpr uint16_t kOffsetRecord = 156;
constexpr uint16_t kCompassTypeRecord = 202;

constexpr uint32_t kStringNoSlip = 27094;
constexpr uint32_t kStringThreePointSlope = 27093;
// Counted in UTF-16 units, not in UTF-8 bytes; AddCompassCalibrationRows converts back to UTF-16
// before it cuts for this reason.
constexpr size_t kCompassTextMax = 1300;

// Passing false as the last argument shows the elements instead, so a condition given there sets
// both states and undoes what an earlier fill left.
void Hide(ui::HtmlDocument& page, std::initializer_list<const char*> ids, bool hidden = true) {
    for (const char* id : ids) SetPanelHidden(page, id, hidden);
}

// The four lights of a step: the one named shown ("" none), the other three hidden.
void SetLight(ui::HtmlDocument& page, const std::string& step, const char* shown) {
    for (const char* colour : {"Red", "Yellow", "Green", "White"}) {
        const std::string id = "span" + step + colour;
        // The string_view makes this a comparison of characters; comparing the two pointers would
        // depend on how the literals are stored. An empty name matches no colour and hides all
        // four.
        SetPanelHidden(page, id.c_str(), std::string_view(colour) != shown);
    }
}

// A recorded step's lights: red or green, never white or yellow.
void SetRecordedLight(ui::HtmlDocument& page, const std::string& step, bool red) {
    SetLight(page, step, red ? "Red" : "Green");
}

// The colour code a live page stores holds bit 0 and one bit per check left undone
// (values 1 to 15); a recorded check shows red when its bit and bit 0 are set.
bool RecordedUndone(uint8_t code, uint8_t bit) { return code < 16 && (code & 1) && (code & bit); }

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }
std::string Text(uint32_t id) { return Localizer::LoadStringUtf8(id); }

// Builds a row of exactly two cells, caption first. CaptionCell and ValueCell index the children
// by that order without a check, so nothing may be inserted before or between the cells. The table
// must not be null; callers test it first.
ui::HtmlElement* AddRow(ui::HtmlElement* table, const std::string& caption,
                        const std::string& value) {
    ui::HtmlElement* row = table->AppendElement("tr");
    row->SetAttribute("valign", "top");
    for (const std::string* text : {&caption, &value}) {
        ui::HtmlElement* cell = row->AppendElement("td");
        cell->SetAttribute("width", "50%");
        cell->SetText(*text);
    }
    return row;
}
ui::HtmlElement* CaptionCell(ui::HtmlElement* row) { return row->Children()[0].get(); }
ui::HtmlElement* ValueCell(ui::HtmlElement* row) { return row->Children()[1].get(); }

// A one-column result row; marked rows carry "changedred" on their text.
void AddTextRow(ui::HtmlElement* table, const std::string& text, bool marked) {
    // The empty value still gets its cell, so a text row keeps the same two-cell shape as the
    // others.
    ui::HtmlElement* row = AddRow(table, text, std::string());
    if (marked) CaptionCell(row)->SetAttribute("changedred", "1");
}

// A value that cannot be read comes back as 0, so callers cannot tell a missing parameter from a
// stored zero. Where that matters, as with the system test, they look at several values together.
int32_t ReadInt(const SetupModel& setup, int32_t id, bool result = false) {
    ZtsValue v;
    const bool ok = result ? setup.GetResultValue(id, v) : setup.GetValue(id, v);
    return ok ? v.ToInt32() : 0;
}
// Keeps the low 8 bits only: a stored 256 would read as 0.
uint8_t Read8(const SetupModel& setup, int32_t id, bool result = false) {
    return uint8_t(ReadInt(setup, id, result));
}
// Values above 32767 wrap to negative, for example 40000 to -25536, so this suits only parameters
// that fit a signed 16-bit number.
int16_t Read16(const SetupModel& setup, int32_t id, bool result = false) {
    return int16_t(ReadInt(setup, id, result));
}
int64_t ReadStamp(const SetupModel& setup, int32_t id) {
    ZtsValue v;
    return setup.GetResultValue(id, v) ? v.ToTime64() : 0;
}

// The text of a choice list entry; empty for a value outside the list.
std::string ChoiceText(const ParameterCatalog& catalog, LabelList list, int64_t value) {
    // The sign is tested before the cast to size_t, since a negative value would otherwise become
    // a huge index.
    const auto& labels = catalog.GetLabelList(list);
    return value >= 0 && size_t(value) < labels.size() ? U8(labels[size_t(value)]) : std::string();
}

// Writes the same setting twice, as the selected value of the input and as plain text, so that
// either element of the page can be the visible one. A page without the input still gets the text.
void SetControl(ui::HtmlDocument& page, const char* select, const char* text, int64_t value,
                const std::string& choice) {
    if (ui::HtmlElement* e = page.FindById(select)) e->SetValueInt(value);
    SetPanelText(page, text, choice);
}

std::string Fixed2(double value) {
    char out[48];
    // to_chars ignores the locale, so the decimal sign is a point everywhere. A number too long
    // for the 48 characters gives an empty string instead of a cut one.
    const auto r = std::to_chars(out, out + sizeof out, value, std::chars_format::fixed, 2);
    return r.ec == std::errc() ? std::string(out, r.ptr) : std::string();
}

}  // namespace

// Writes month, day and year, then the time on a 24-hour clock, led by " = " so that it can follow
// a caption directly. With withBreaks two carriage returns are added to set the next row apart.
std::string SumaraPage::DateText(int64_t stamp, bool withBreaks) {
    const SystemTime t = StampToSystemTime(stamp);
    char out[64];
    std::snprintf(out, sizeof out, " = %02d/%02d/%4d %02d:%02d:%02d%s", int(t.month), int(t.day),
                  int(t.year), int(t.hour), int(t.minute), int(t.second), withBreaks ? "\r\r" : "");
    return out;
}

// Returns the string id of the first failure found, or kSystemTestPassed. The value 1 marks a
// failed check; the battery comes in tenths of a volt.
uint32_t SumaraPage::SystemTestVerdict(int32_t battery, int32_t digital, int32_t compass,
                                       int32_t temperature) {
    // Integer division drops the tenths, so 119 becomes 11 and fails, while 120 becomes 12 and
    // passes.
    const int32_t volts = battery / 10;
    if (volts >= 12 && compass != 1 && digital != 1 && temperature != 1) return kSystemTestPassed;
    // The order decides which failure is named when there are several: battery, compass, digital,
    // temperature. With battery 125 and both compass and digital at 1 the result is 26289. The
    // last return needs no test, as only the temperature can be left by then.
    if (volts < 12) return 26288;
    if (compass == 1) return 26289;
    if (digital == 1) return 26290;
    return 26291;
}

void SumaraPage::Fill(ui::HtmlDocument& page, const SumaraPageState& state,
                      SumaraResultTexts* results) {
    // The helpers dereference page_ and state_ without a check, so they may run only between here
    // and the reset at the end. The results pointer may be null; the helpers that write through it
    // test it.
    page_ = &page;
    state_ = &state;
    results_ = results;
    // These flags only ever go from false to true during a fill, so they must start clear each
    // time. compositePending_ is deliberately not among them, because its one action spans several
    // fills.
    someIncomplete_ = compassIncomplete_ = setTimeIncomplete_ = systemTestIncomplete_ = false;
    anyValueChanged_ = false;

    SetPanelTexts(page, kSumaraPageTexts);
    if (ui::HtmlElement* table = EmptyTable("tblSiteInformation"))
        for (int32_t id : kSiteIds) AddSiteRow(table, id);
    // Needs no row results: completeness comes from the session, so it works on a page without the
    // site table too.
    UpdateSiteInformationStep();
    {
        // The flags come from the rows, so they are worked out even without the table.
        ui::HtmlElement* table = EmptyTable("tblSystemSettings");
        for (int32_t id : kSystemSettingsIds) AddSetupRow(table, id);
    }
    // Must follow the rows above, which set the two flags it reads.
    UpdateSystemSettingsStep();
    if (ui::HtmlElement* table = EmptyTable("tblDischargeMeasurement"))
        for (int32_t id : kDischargeIds) AddSetupRow(table, id);
    // The arguments are the parameter ids of the edge's method, distance and own estimate, in that
    // order.
    FillEdgeTable("tblLeftEdge", 20013, 20011, 20012);
    FillEdgeTable("tblRightEdge", 20016, 20014, 20015);
    FillAutoEdgeTable("tblAutoEdge", kEdgeProfiles, kShowEdgeDialog);
    FillProfileTable("tblTopProfile", 20018, 20020, 20019, 20021, 20040);
    FillProfileTable("tblBottomProfile", 20022, 20024, 20023, 20025, 20041);

    // With an empty path the text already in the page stays.
    if (!state.filePath.empty()) SetPanelText(page, "spanFileName", state.filePath);
    // Runs after all the settings tables, because the note on changed values depends on
    // anyValueChanged_, and before the check sections, which hide parts of their own.
    SetVisibility();

    const bool live = state.Live();
    // For each check the section shows the results and the step after it sets the light. The three
    // steps also gather the incomplete flags that the colour code and the start light use further
    // down.
    FillCompassCalibrationSection();
    UpdateCompassCalibrationStep(live);
    FillSystemTestSection();
    UpdateSystemTestStep(live);
    FillSetTimeSection();
    UpdateSetTimeStep(live);
    // May switch composite tracks off, so it has to come before the setting is read for the
    // control below; otherwise the page would show the old value.
    UpdateCompositeTracksStep();

    if (state.running || (OlderRecord() && state.connected))
        SetPanelHidden(page, "divCompositeTracks", true);
    const uint8_t composite = session_.GetUseCompositeTracks();
    SetControl(page, "cbCompositeTracks", "txtCompositeTracks", composite,
               ChoiceText(catalog_, LabelList::kSecondDisabledFirst, composite));
    // Needs the incomplete flags of all three check steps.
    UpdateColorCodeStatus();
    const uint8_t method = session_.GetMeasurementMethodStatus();
    SetPanelText(page, "hrefStart", Text(method == 2 ? 26962 : method == 3 ? 26963 : 26964));
    // Comes after every step that can set someIncomplete_.
    UpdateStartMeasurementStep();
    SetControls();
    SetVariants();
    UpdateRemarks();
    // The page and the state belong to the caller and may be gone after the return, so no pointer
    // to them is kept.
    page_ = nullptr;
    state_ = nullptr;
    results_ = nullptr;
}

// Marks the value cell and notes that at least one mark exists, which SetVisibility uses to decide
// whether the explaining text is shown.
void SumaraPage::MarkChanged(ui::HtmlElement* row) {
    ValueCell(row)->SetAttribute("changed", "1");
    anyValueChanged_ = true;
}

// Clears what an earlier fill put in, so that repeated fills do not pile up rows. Returns null
// when the page has no such element, and callers handle that.
ui::HtmlElement* SumaraPage::EmptyTable(const char* id) {
    ui::HtmlElement* table = page_->FindById(id);
    if (table) table->SetText("");
    return table;
}

// ---- settings tables ----

void SumaraPage::AddSetupRow(ui::HtmlElement* table, int32_t id) {
    // Adds no row for an id the catalogue does not know, nor for a parameter that the instrument,
    // its record length or another setting makes pointless. These exits come before the flags, so
    // a skipped parameter sets none.
    const SetupEntry* entry = catalog_.SetupEntries().FindSetupEntry(id);
    if (!entry) return;
    const SumaraPageState& s = *state_;
    const SetupModel& setup = session_.Transect().setup;
    if (id == kKeystep && !session_.pulseFeature) return;
    if (id == kHdtHeadingCorrection && !session_.externalHeading) return;
    // The length limits apply to a connected instrument only; a recorded file shows these rows
    // whatever its record length.
    if (s.connected) {
        if (s.recordLength <= kSoundSpeedRecord &&
            (id == kUserTemperature || id == kFixedSoundSpeed))
            return;
        if (id == kHeadingCorrection) return;
        if (s.recordLength <= kHdtRecord && id == kHdtHeadingCorrection) return;
        if (s.recordLength <= kOffsetRecord && (id == kOffsetX || id == kOffsetY)) return;
    }
    // These two rows depend on opposite answers: the user temperature shows only while the
    // measured one is not used, the fixed sound speed only while its use is switched on.
    if (id == kUserTemperature && Read8(setup, kUseMeasuredTemperature) != 0) return;
    if (id == kFixedSoundSpeed && Read8(setup, kUseFixedSoundSpeed) == 0) return;
    if (id == kRadioPower && !s.radioLink) return;

    if (id == kSensorDepth) {
        ZtsValue v;
        // The unit does not affect the test, since zero is zero in metres and in feet.
        setup.GetValue(id, v, catalog_.unitSystem == 1 ? "m" : "ft");
        sensorDepthSet_ = v.ToDouble() != 0;
    } else if (id == kDeclination) {
        ZtsValue v;
        setup.GetValue(id, v, "deg");
        // A declination of zero counts as missing only while the GPS status is 1. With 0 degrees
        // and status 2 the flag is true; with 0 degrees and status 1 it is false and the step
        // turns red.
        declinationOk_ = v.ToDouble() != 0 || session_.GetGpsConnectedStatus() != 1;
    }
    // Without the table the flags above still count; the row goes nowhere.
    if (!table) return;
    const bool missing =
        (id == kSensorDepth && !sensorDepthSet_) || (id == kDeclination && !declinationOk_);
    std::string value = U8(catalog_.FormatSetupValue(setup.CurrentBlock().data(), entry));
    if (id == kRadioPower) {
        // The radio power shown is the session's own level, not the set-up's value, so it replaces
        // the text formatted above. Levels 10 and 19 have their own strings and every other level
        // shares 27354.
        const int32_t level = session_.radioTransmitPower;
        value = Text(level == 10 ? 27355 : level == 19 ? 27361 : 27354);
    }
    ui::HtmlElement* row = AddRow(table, U8(catalog_.GetSetupCaption(entry, true, false)), value);
    // A missing entry is marked red only where the user can still supply it, on a connected
    // instrument with a newer record.
    if (s.recordLength > SumaraPageState::kOlderRecord && s.connected && missing)
        CaptionCell(row)->SetAttribute("changedred", "1");
    if (setup.IsChangedFromField(id)) MarkChanged(row);
}

void SumaraPage::AddSiteRow(ui::HtmlElement* table, int32_t id) {
    const SiteInformation& site = session_.Transect().siteInfo;
    const SiteField* field = site.FindEntry(id);
    if (!field || !table) return;
    const SumaraPageState& s = *state_;
    std::u16string text;
    // The record length goes along with the read, and with the change test below, so both judge
    // the field by the same record layout.
    site.GetField(id, text, s.recordLength);
    ui::HtmlElement* row = AddRow(table, U8(GetSiteFieldLabel(*field)), U8(text));
    if (s.recordLength > SumaraPageState::kOlderRecord && s.connected && text.empty())
        CaptionCell(row)->SetAttribute("changedred", "1");
    // Unlike the set-up rows, site rows are marked as changed only for a recorded file.
    if (!s.connected && site.IsFieldChanged(id, s.recordLength) != 0)
        MarkChanged(row);
}

void SumaraPage::FillEdgeTable(const char* tableId, int32_t method, int32_t distance,
                               int32_t estimate) {
    ui::HtmlElement* table = EmptyTable(tableId);
    if (!table) return;
    const SetupModel& setup = session_.Transect().setup;
    // The distance gets an ordinary row of its own; the method row below is built by hand because
    // it can carry a second value.
    AddSetupRow(table, distance);
    std::string value = U8(catalog_.FormatSetupValueById(setup, method));
    bool changed = setup.IsChangedFromField(method);
    // Method 0 uses the user's own estimate, so this is added on a second line in brackets with
    // its unit. Only then does a changed estimate mark the row; for other methods it has no part
    // in the text shown.
    if (Read16(setup, method) == 0) {
        value += "\n(" + U8(catalog_.FormatSetupValue(setup.CurrentBlock().data(), estimate)) +
                 " " + U8(catalog_.GetSetupUnitLabelById(estimate)) + ")";
        changed = changed || setup.IsChangedFromField(estimate);
    }
    ui::HtmlElement* row =
        AddRow(table, U8(catalog_.GetSetupCaptionById(method, true, false)), value);
    if (changed) MarkChanged(row);
}

void SumaraPage::FillAutoEdgeTable(const char* tableId, int32_t profiles, int32_t showDialog) {
    ui::HtmlElement* table = EmptyTable(tableId);
    if (!table) return;
    const SetupModel& setup = session_.Transect().setup;
    AddSetupRow(table, kStartEdge);
    // For newer records the set-up decides and is copied into the session here. An older record
    // leaves the session's values as they are, and the rows follow those.
    if (!OlderRecord()) {
        const uint8_t count = Read8(setup, profiles);
        session_.edgeAlarmEnabled = count != 0 ? 1 : 0;
        // A count of 0 switches the alarm off but keeps the last count in the session. With 10
        // stored and 0 read, edgeAlarmEnabled becomes 0 and edgeAlarmCount stays 10.
        if (count != 0) session_.edgeAlarmCount = count;
        session_.edgeAlarmMode = Read8(setup, showDialog);
    }
    if (session_.edgeAlarmEnabled) {
        AddSetupRow(table, profiles);
        AddSetupRow(table, showDialog);
    }
}

void SumaraPage::FillProfileTable(const char* tableId, int32_t fitType, int32_t exponent,
                                  int32_t fitRange, int32_t cells, int32_t percentage) {
    ui::HtmlElement* table = EmptyTable(tableId);
    if (!table) return;
    const SetupModel& setup = session_.Transect().setup;
    // Two rows come from five parameters. For type 1 and range 1 the first row reads "fit
    // (exponent)" and the second "range, number, cells"; for range 2 the first becomes the fixed
    // text 27094 and the second ends with the percentage.
    const int16_t type = Read16(setup, fitType);
    const int16_t range = Read16(setup, fitRange);
    const auto value = [&](int32_t id) { return U8(catalog_.FormatSetupValueById(setup, id)); };

    std::string first;
    if (range == 2) {
        first = Text(kStringNoSlip);
    } else {
        first = value(fitType);
        if (type == 1) first += " (" + value(exponent) + ")";
        else if (type == 2) first += Text(kStringThreePointSlope);
    }
    ui::HtmlElement* row =
        AddRow(table, U8(catalog_.GetSetupCaptionById(fitType, true, false)), first);
    // The exponent counts as a change only for type 1, the one type that displays it.
    if (setup.IsChangedFromField(fitType) || (type == 1 && setup.IsChangedFromField(exponent)))
        MarkChanged(row);

    std::string second = value(fitRange);
    bool changed = setup.IsChangedFromField(fitRange);
    // Cells and percentage are alternatives chosen by the range, so just the one in use is shown
    // and counted as a change.
    if (range == 1) {
        second += " " + value(cells) + " cells";
        changed = changed || setup.IsChangedFromField(cells);
    } else if (range == 2) {
        second += " " + value(percentage) + " %";
        changed = changed || setup.IsChangedFromField(percentage);
    }
    row = AddRow(table, U8(catalog_.GetSetupCaptionById(fitRange, true, false)), second);
    if (changed) MarkChanged(row);
}

// ---- visibility ----

void SumaraPage::SetVisibility() {
    // Nearly every call passes a condition instead of a fixed true, so each fill both hides and
    // shows. A later call for the same element wins over an earlier one.
    ui::HtmlDocument& p = *page_;
    const SumaraPageState& s = *state_;
    const bool live = s.Live();
    Hide(p, {"divFileName"}, s.connected);
    Hide(p, {"divRecordRawData", "divRecordRawDataDisplay"}, !(live && s.adminLevel >= 1));
    Hide(p, {"divStartHere"}, !s.connected);
    Hide(p, {"tblSystemSettings", "tblDisplaySettings", "divDischargeMeasurement"},
         s.noSetupDefinition);
    // While a measurement runs the links that change settings are withdrawn. When none runs this
    // call shows them all, so the extra hiding of divChangeDisplaySettings has to come after it.
    Hide(p,
         {"divChangeSiteInformation", "divOpenSiteInformation", "divSaveSiteInformation",
          "divChangeSystemSettings", "divChangeDischargeMeasurement", "divEdgeEstimatesSettings",
          "divProfileExtrapolationSettings", "divChangeDisplaySettings"},
         s.running);
    // The display settings' link goes with its table.
    if (s.noSetupDefinition) Hide(p, {"divChangeDisplaySettings"});
    Hide(p, {"divStartMeasurement"}, !live);
    Hide(p, {"divEdgeEstimates", "divProfileExtrapolation"}, s.noSetupDefinition);
    // The note explains the green values: without one it would only puzzle.
    Hide(p, {"divChangedText"}, s.connected || !anyValueChanged_);
    // Hidden in every state. The lights are separate elements whose ids end in a colour, so
    // SetLight is not affected.
    Hide(p,
         {"spanSiteInformationStep", "spanSystemConfigurationStep", "spanSystemSettingsStep",
          "spanDischargeMeasurementStep", "spanEdgeEstimatesStep", "spanProfileExtrapolationStep"});

    // The page never clears a checked state: the page file's own default stays.
    if (s.connected) {
        if (session_.rawRecord)
            if (ui::HtmlElement* e = p.FindById("inpRecordRawData")) e->SetChecked(true);
        SetPanelText(p, "divRecordRawDataDisplay", Text(session_.rawRecord ? 26804 : 26805));
    }
    // Outside the test for a connection, as this setting applies to recorded files too.
    if (session_.GetRawDataDownload())
        if (ui::HtmlElement* e = p.FindById("inpDownloadRawData")) e->SetChecked(true);
}

// ---- step lights ----

void SumaraPage::UpdateSiteInformationStep() {
    ui::HtmlDocument& p = *page_;
    if (state_->connected) {
        // Has to come before siteComplete is read; UpdateStartMeasurementStep later relies on the
        // same value. Only 2 means complete.
        session_.CheckSiteInfoComplete();
        const bool complete = session_.siteComplete == 2;
        SetLight(p, "SiteInformation", complete ? "Green" : "Red");
        if (!complete) someIncomplete_ = true;
    } else {
        SetLight(p, "SiteInformation", "White");
    }
    // An older record overrides the colour set above. someIncomplete_ may stay set, which has no
    // effect, as UpdateStartMeasurementStep leaves before reading it for such a record.
    if (OlderRecord()) SetLight(p, "SiteInformation", "White");
    SetLight(p, "OpenSiteInformation", "White");
    SetLight(p, "SaveSiteInformation", "White");
}

void SumaraPage::UpdateSystemSettingsStep() {
    ui::HtmlDocument& p = *page_;
    if (!state_->connected) {
        SetLight(p, "SystemSettings", "White");
    } else if (sensorDepthSet_ && declinationOk_) {
        // Both flags come from the set-up rows of this same fill.
        SetLight(p, "SystemSettings", "Green");
    } else {
        SetLight(p, "SystemSettings", "Red");
        someIncomplete_ = true;
    }
    if (OlderRecord()) SetLight(p, "SystemSettings", "White");
}

void SumaraPage::UpdateCheckStep(const CheckStep& check, bool live, bool done, bool* incomplete,
                                 bool failedInFile) {
    // Each check has two divisions, one for a live instrument with the link that starts the check
    // and one for a recorded file. They are shown by separate conditions, and the last block turns
    // both lights white for an older record.
    ui::HtmlDocument& p = *page_;
    const SumaraPageState& s = *state_;
    SetPanelHidden(p, check.changeDivision, !live);
    if (live) {
        SetLight(p, check.step, done ? "Green" : "Red");
        // Sets the check's own flag, which becomes a bit of the colour code, and the common flag,
        // which turns the start light red.
        if (!done) *incomplete = someIncomplete_ = true;
    }
    SetPanelHidden(p, check.recordedDivision, !s.Recorded());
    // Red if the file's results show a failure or if the colour code says the check was left
    // undone. With code 5, bits 0 and 4 are set, so the system test shows red while compass and
    // clock depend on their results alone.
    if (s.Recorded())
        SetRecordedLight(
            p, check.recordedStep,
            failedInFile || RecordedUndone(session_.GetColorCodeStatus(), check.colourBit));
    if (OlderRecord()) {
        SetLight(p, check.step, "White");
        SetLight(p, check.recordedStep, "White");
    }
}

void SumaraPage::UpdateCompassCalibrationStep(bool live) {
    // A moving-bed test by SMBA without GPS needs no compass.
    const bool done = state_->compassCalResult == 1 || (session_.GetGpsConnectedStatus() == 2 &&
                                                        session_.GetMeasurementMethodStatus() == 3);
    UpdateCheckStep(
        {"divChangeCompassCal", "divPPCompassCal", "CompassCalibration", "PPCompassCalibration", 8},
        live, done, &compassIncomplete_, state_->Recorded() && RecordedCompassFailed());
    SetPanelHidden(*page_, "divOpenCompassCal", !state_->Recorded());
    SetLight(*page_, "OpenCompassCal", "White");
}

void SumaraPage::UpdateSystemTestStep(bool live) {
    const SetupModel& setup = session_.Transect().setup;
    // A file in which the test never ran reads battery 0, which is below 12 V, so its light is red
    // as well.
    const bool failed =
        state_->Recorded() &&
        SystemTestVerdict(Read16(setup, kTestBattery, true), Read16(setup, kTestDigital, true),
                          Read16(setup, kTestCompass, true),
                          Read16(setup, kTestTemperature, true)) != kSystemTestPassed;
    UpdateCheckStep({"divChangeSystemTest", "divPPSystemTest", "SystemTest", "PPSystemTest", 4},
                    live, state_->systemTestResult == 1, &systemTestIncomplete_, failed);
}

void SumaraPage::UpdateSetTimeStep(bool live) {
    // Every outcome of the clock dialog counts, cancelling it too.
    // A file whose clock was never set records no time of setting.
    const bool unset = state_->Recorded() && ReadStamp(session_.Transect().setup, kSetTimeNew) <= 0;
    UpdateCheckStep({"divChangeSetTime", "divPPSetTime", "SetTime", "PPSetTime", 2}, live,
                    state_->setTimeResult != 0, &setTimeIncomplete_, unset);
}

void SumaraPage::UpdateCompositeTracksStep() {
    SetLight(*page_, "CompositeTracks", "White");
    if (!state_->connected || state_->step != 0 || session_.GetUseCompositeTracks() != 1) return;
    // With composite tracks on at step 0 and no choice made by the user, the setting is switched
    // off once. The user's own choice clears the pending flag first, so it is never undone, and
    // later fills stop at the test below.
    if (session_.compositeTracksChosen) compositePending_ = false;
    if (!compositePending_) return;
    // Cleared before the command is sent, so that a further pass cannot send it again.
    compositePending_ = false;
    session_.SetUseCompositeTracks(0, state_->status);
}

void SumaraPage::UpdateColorCodeStatus() {
    if (!state_->connected || state_->step != 0) return;
    // Bit 0 marks the code as written, the others name the undone checks. Only the compass undone
    // gives 1 + 8 = 9, and everything done gives 1. UpdateCheckStep reads the same bits back for a
    // recorded file, so the two must stay in step.
    const uint8_t value = uint8_t(1 | (setTimeIncomplete_ ? 2 : 0) |
                                  (systemTestIncomplete_ ? 4 : 0) | (compassIncomplete_ ? 8 : 0));
    // Compared first so that repeated fills do not send the same value again.
    if (value != session_.GetColorCodeStatus()) session_.SetColorCodeStatus(value, state_->status);
}

void SumaraPage::UpdateStartMeasurementStep() {
    ui::HtmlDocument& p = *page_;
    const SumaraPageState& s = *state_;
    if (OlderRecord()) {
        SetPanelHidden(p, "divStartMeasurement", true);
        return;
    }
    const uint8_t gps = session_.GetGpsConnectedStatus();
    const uint8_t method = session_.GetMeasurementMethodStatus();
    // GPS status 2 together with method 1 keeps the light red even when every step is complete.
    const bool red = someIncomplete_ || (gps == 2 && method == 1);
    SetLight(p, "StartMeasurement", red ? "Red" : "Green");
    // With method 3 a missing compass calibration alone should not hold up the start.
    // UpdateCompassCalibrationStep sets someIncomplete_ unless the GPS status is 2, so the light
    // is red at first and is turned green here once test, site, clock, depth and composite tracks
    // are in order.
    if (s.compassCalResult == 0 && method == 3 && s.systemTestResult == 1 &&
        session_.siteComplete == 2 && s.setTimeResult != 0 && sensorDepthSet_ &&
        session_.GetUseCompositeTracks() == 0)
        SetLight(p, "StartMeasurement", "Green");
}

// ---- result tables ----

void SumaraPage::FillSetTimeSection() {
    FillSection("tblSetTime", "divSetTime", &SumaraPage::AddSetTimeRows);
}
void SumaraPage::FillSystemTestSection() {
    FillSection("tblSystemTest", "divSystemTest", &SumaraPage::AddSystemTestRows);
}
void SumaraPage::FillCompassCalibrationSection() {
    FillSection("tblCompassCal", "divCompassCal", &SumaraPage::AddCompassCalibrationRows);
}

void SumaraPage::FillSection(const char* tableId, const char* divId,
                             void (SumaraPage::*addRows)(ui::HtmlElement*)) {
    // The table is emptied before any decision, so a section that is then hidden keeps no rows
    // from an earlier fill.
    ui::HtmlElement* table = EmptyTable(tableId);
    const SumaraPageState& s = *state_;
    // The whole section goes in two cases: a connected instrument past step 0, and a file with an
    // older record.
    if ((s.connected && s.step != 0) || (!s.connected && OlderRecord())) {
        SetPanelHidden(*page_, divId, true);
        return;
    }
    if (!table) return;
    // An older record lacks the results: its table is hidden, the section stays.
    if (OlderRecord()) {
        table->SetAttribute("hidden", "1");
        return;
    }
    (this->*addRows)(table);
}

void SumaraPage::AddSetTimeRows(ui::HtmlElement* table) {
    const SumaraPageState& s = *state_;
    // A file shows the time recorded in it; a connected instrument shows the PC's time and, when
    // live, its own clock.
    if (!s.connected)
        AddTextRow(table,
                   Text(26848) + DateText(ReadStamp(session_.Transect().setup, kSetTimeNew), true),
                   false);
    // The clock source may be unset, so it is tested before the call. It is asked once and the
    // answer reused, and a 0 adds no row.
    if (s.Live() && s.instrumentTime)
        if (const int64_t clock = s.instrumentTime(); clock != 0)
            AddTextRow(table, Text(26849) + DateText(clock, false), false);
    if (s.connected) AddTextRow(table, Text(26957) + DateText(s.pcTime, false), false);
}

void SumaraPage::AddSystemTestRows(ui::HtmlElement* table) {
    const SumaraPageState& s = *state_;
    const SetupModel& setup = session_.Transect().setup;
    const bool marked = s.connected && s.systemTestResult == 0;
    const int64_t time = ReadStamp(setup, kTestTime);
    // Marked red while the connected instrument's test has no result, together with the verdict
    // row below.
    AddTextRow(table, Text(26958) + DateText(time, true), marked);
    const int16_t battery = Read16(setup, kTestBattery, true);
    const int16_t digital = Read16(setup, kTestDigital, true);
    const int16_t compass = Read16(setup, kTestCompass, true);
    const int16_t temperature = Read16(setup, kTestTemperature, true);
    // A set-up whose system test never ran holds no time and no value at all: that is no
    // battery below 12 V, and the summary report says so too.
    const bool ran = time > 0 || battery != 0 || digital != 0 || compass != 0 || temperature != 0;
    // With no time and four zeros, SystemTestVerdict would name the battery; the ran test puts
    // kSystemTestNotRun in its place. A single non-zero value is enough to count as a run.
    const std::string verdict =
        Text(ran ? SystemTestVerdict(battery, digital, compass, temperature) : kSystemTestNotRun);
    AddTextRow(table, verdict, marked);
    // The caller gets the same wording as the page, so a text made from it agrees with what was
    // displayed.
    if (results_) results_->systemTest = verdict;
    if (s.connected) AddTextRow(table, Text(s.systemTestResult != 0 ? 26961 : 26960), false);
}

SumaraPage::RecordedCompassCal SumaraPage::ReadCompassCal() const {
    const SetupModel& setup = session_.Transect().setup;
    RecordedCompassCal cal;
    cal.score.h = Read8(setup, kCompassH, true);
    cal.score.v = Read8(setup, kCompassV, true);
    cal.score.q = Read8(setup, kCompassQ, true);
    // M is a float in the results: read as one, so that its fraction shows.
    ZtsValue m;
    cal.score.m = setup.GetResultValue(kCompassM, m) ? m.ToFloat() : 0.0f;
    // Four zeros mean that no calibration is stored.
    cal.empty = cal.score.h == 0 && cal.score.v == 0 && cal.score.q == 0 && cal.score.m == 0;
    if (state_->recordLength > kCompassTypeRecord) {
        // A longer record names the kind of report itself, and an empty one is given 1, which
        // leads to the detailed text. A shorter record keeps the struct's defaults for selector
        // and duration.
        cal.selector = cal.empty ? 1 : Read8(setup, kCompassType, true);
        cal.duration = uint32_t(ReadInt(setup, kCompassDuration, true));
    }
    return cal;
}

bool SumaraPage::RecordedCompassFailed() const {
    // Uses the same selector as AddCompassCalibrationRows, so the light and the text follow the
    // same kind of report.
    const RecordedCompassCal cal = ReadCompassCal();
    return cal.selector != 0 ? !CompassCalReport::DetailsPassed(cal.score, cal.duration)
                             : CompassCalReport::VerdictFailed(cal.score);
}

void SumaraPage::AddCompassCalibrationRows(ui::HtmlElement* table) {
    const SumaraPageState& s = *state_;
    const SetupModel& setup = session_.Transect().setup;
    const bool marked = s.connected && s.compassCalResult == 0;
    AddTextRow(table, Text(26959) + DateText(ReadStamp(setup, kCompassTime), true), marked);

    const RecordedCompassCal cal = ReadCompassCal();
    CompassCalScore score = cal.score;
    const int32_t selector = cal.selector;
    const uint32_t duration = cal.duration;
    // Once the set-up holds a calibration, its figures take over from the session's text;
    // newCompass is cleared before the choice further down reads it.
    if (s.recordLength > kCompassTypeRecord && !cal.empty) session_.newCompass = 0;
    std::string narrow;
    std::u16string wide;
    if (selector != 0) CompassCalReport().FormatDetails(score, narrow, wide, false, duration);
    else CompassCalReport().FormatVerdict(score, narrow, wide, false);
    // While newCompass is set, the text kept in the session is shown instead of the one formatted
    // from the set-up.
    std::u16string text = session_.newCompass ? session_.compassCalibrationText : wide;
    // Cut here and once more below, because the line added for selector 0 can push the text over
    // the limit again.
    if (text.size() > kCompassTextMax) text.resize(kCompassTextMax);
    std::string shown = U8(text);
    if (selector == 0)
        shown += Localizer::LoadStringUtf8(25163, Fixed2(score.m), std::to_string(score.q));
    // The whole text stays within the report buffer's characters.
    std::u16string whole = Utf8ToUtf16(shown);
    if (whole.size() > kCompassTextMax) shown = U8(whole.substr(0, kCompassTextMax));
    AddTextRow(table, shown, false);
    if (results_) results_->compassCal = shown;
    if (s.connected) {
        AddTextRow(table, Text(s.compassCalResult != 0 ? 27229 : 27228), false);
        // The two closing remarks belong to the report of selector 0 and appear only with an
        // instrument connected.
        if (selector == 0) AddTextRow(table, "\r\r" + Text(27230) + Text(27231), false);
    }
}

// ---- controls, variants, remarks ----

void SumaraPage::SetControls() {
    ui::HtmlDocument& p = *page_;
    const uint8_t method = session_.GetMeasurementMethodStatus();
    SetControl(p, "cbSelectMeasurementMethod", "txtMeasurementMethod", method,
               ChoiceText(catalog_, LabelList::kMeasurementMethod, method));
    SetControl(p, "cbUnits", "txtUnits", catalog_.unitSystem,
               ChoiceText(catalog_, LabelList::kUnitSystem, catalog_.unitSystem));
    const uint8_t gps = session_.GetGpsConnectedStatus();
    SetControl(p, "cbGpsSelect", "txtGpsSelect", gps, ChoiceText(catalog_, LabelList::kYesNo, gps));
    const uint8_t heading = Read8(session_.Transect().setup, kHeadingSource);
    SetControl(p, "cbHeadingSource", "txtHeadingSource", heading,
               ChoiceText(catalog_, LabelList::kHeadingSource, heading));
    // The GPS compass text is shown for heading source 2 only.
    SetPanelHidden(p, "spanGpsCompassHeading", heading != 2);
}

void SumaraPage::SetVariants() {
    ui::HtmlDocument& p = *page_;
    const SumaraPageState& s = *state_;
    // Starts from the live variants, because an earlier fill for another state may have left the
    // recorded ones visible. The cases below then switch what they need.
    Hide(p, {"spanPPHeadingSource", "spanPPGpsSelect", "aPPMeasurementMethod"});
    Hide(p, {"spanHeadingSource", "spanGpsSelect", "aMeasurementMethod"}, false);
    if (OlderRecord()) {
        Hide(p, {"divHeadingSource", "divGpsSelect", "divMeasurementMethod"});
        return;
    }
    if (s.connected && s.step != 0) {
        Hide(p, {"divHeadingSource", "divGpsSelect", "divMeasurementMethod"});
    } else if (!s.connected) {
        // For a recorded file these inputs are disabled and the recorded variants of the captions
        // take the place of the live ones.
        for (const char* id : {"cbSelectMeasurementMethod", "cbGpsSelect"})
            if (ui::HtmlElement* e = p.FindById(id)) e->SetAttribute("disabled", "disabled");
        Hide(p, {"spanPPGpsSelect", "aPPMeasurementMethod"}, false);
        Hide(p, {"spanGpsSelect", "aMeasurementMethod"});
    }
    // Applies to live and recorded pages alike: without an external heading there is nothing to
    // choose, so the input is disabled and the caption variant swapped.
    if (!session_.externalHeading) {
        if (ui::HtmlElement* e = p.FindById("cbHeadingSource"))
            e->SetAttribute("disabled", "disabled");
        SetPanelHidden(p, "spanPPHeadingSource", false);
        SetPanelHidden(p, "spanHeadingSource", true);
    }
}

void SumaraPage::UpdateRemarks() {
    ui::HtmlDocument& p = *page_;
    if (OlderRecord()) {
        SetPanelHidden(p, "divRemarks", true);
        return;
    }
    std::string text;
    // The remark is a common first string and one that depends on the GPS application; 2 and 3
    // share theirs. An unreadable value arrives as 0 and takes the first case, and a value above 3
    // empties the remark.
    switch (Read8(session_.Transect().setup, kGpsApplication)) {
        case 0: text = Text(26965) + Text(26966); break;
        case 1: text = Text(26965) + Text(26967); break;
        case 2:
        case 3: text = Text(26965) + Text(26968); break;
        default: break;
    }
    SetPanelText(p, "divRemarks", text);
}

}  // namespace tessaro
