/*
 * Connects the template editor's controls to a StationTemplateModel, and holds the operations that
 * run the editor and write template files. A button goes to the model first; if the model accepts,
 * LoadControls reads every field and the view back from it, and if it refuses, Refused shows the
 * reason and the controls stay as they are. Typed text takes a shorter path through OnTextChanged,
 * which rewrites at most one other field. The dialog and its model share the caller's station
 * vector by reference, and RunNewStationTemplate and RunModifyStationTemplate write that vector
 * once Run has returned kIdOk.
 */
#include "stationary/ui/dlg_station_template.h"

#include <cstring>

#include "base/handlers.h"
#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_template_file.h"
#include "stationary/ui/dlg_station_location.h"
#include "zcp/zcp_client.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

// First of three consecutive string ids: OnInitDialog adds 0, 1 and 2, loading 26615, 26616 and
// 26617 in the order of the combo box entries.
constexpr uint32_t kDlgStationTemplateStrSurfaceNames =
    26615;  // "Open Water", "Ice", "Ice + Slush"
constexpr char kDlgStationTemplateTemplateFilter[] = "(*.statemp)|*.statemp|";
constexpr uint32_t kTemplateSaveTitle = 27237;  // "Save"

std::string DlgStationTemplateStr(uint32_t id) { return Localizer::LoadStringUtf8(id); }

}  // namespace

DlgStationTemplate::DlgStationTemplate(StationParameterCatalog& catalog,
                                       std::vector<StationRecord>& stations)
    : catalog_(catalog), stations_(stations), model_(catalog, stations) {}

DlgStationTemplate::~DlgStationTemplate() { Destroy(); }

// The English texts are placeholders: OnInitDialog overwrites the labels and buttons with
// localized strings, and ApplyView sets the edge label.
ui::DialogTemplate DlgStationTemplate::Template() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.captionId = kStrStationTemplate;
    t.cx = 300;
    t.cy = 210;
    const int lx = 10, lw = 170, ex = 186, ew = 104;
    // The rows of kTemplateFieldRows are not in screen order: row 1, the transducer depth, sits
    // below rows 2 to 4. Add and Insert share one rectangle at 150, 158, so the model's view has
    // to keep at most one of them visible.
    t.items = {
        {K::Static, kEdgeLabel, lx, 10, 80, 10, "Start Edge"},
        {K::ComboBox, kBank, ex, 8, ew, 12, ""},
        {K::Static, kTemplateFieldRows[0].labelId, lx, 28, lw, 8, "Location"},
        {K::Edit, kTemplateFieldRows[0].editId, ex, 26, ew, 12, ""},
        {K::Static, kConditionsLabel, lx, 46, lw, 8, "Conditions"},
        {K::ComboBox, kConditions, ex, 44, ew, 12, ""},
        {K::Static, kTemplateFieldRows[2].labelId, lx, 64, lw, 8, "Ice thickness"},
        {K::Edit, kTemplateFieldRows[2].editId, ex, 62, ew, 12, ""},
        {K::Static, kTemplateFieldRows[3].labelId, lx, 82, lw, 8, "Ice bottom"},
        {K::Edit, kTemplateFieldRows[3].editId, ex, 80, ew, 12, ""},
        {K::Static, kTemplateFieldRows[4].labelId, lx, 100, lw, 8, "Slush bottom"},
        {K::Edit, kTemplateFieldRows[4].editId, ex, 98, ew, 12, ""},
        {K::Static, kTemplateFieldRows[1].labelId, lx, 118, lw, 8, "Transducer depth"},
        {K::Edit, kTemplateFieldRows[1].editId, ex, 116, ew, 12, ""},
        {K::Static, kBelowIceLabel, lx, 136, lw, 8, "Transducer depth below ice"},
        {K::Edit, kBelowIce, ex, 134, ew, 12, ""},
        {K::Button, kPrevious, 10, 158, 66, 14, "Previous Station"},
        {K::Button, kNext, 80, 158, 66, 14, "Next Station"},
        {K::Button, kAdd, 150, 158, 66, 14, "Add Station"},
        {K::Button, kInsert, 150, 158, 66, 14, "Insert Station"},
        {K::Button, kDelete, 220, 158, 70, 14, "Delete Station"},
        {K::Button, kEndEdge, 150, 176, 66, 14, "End Edge"},
        {K::DefButton, kSaveClose, 156, 192, 72, 14, "Save/Close"},
        {K::Button, kCancel, 232, 192, 58, 14, "Cancel"},
    };
    return t;
}

int DlgStationTemplate::Run(ui::Window* owner) {
    // Checked before DoModal because OnInitDialog opens the model, which needs at least one
    // station.
    if (stations_.empty()) return 0;
    return DoModal(owner, Template());
}

// The depth below ice has no row in kTemplateFieldRows and must be picked out first; for the other
// fields the enumerator value is the row index, so the enum and the table have to keep the same
// order.
int DlgStationTemplate::EditOf(TemplateField field) {
    if (field == TemplateField::kDepthBelowIce) return kBelowIce;
    return kTemplateFieldRows[int(field)].editId;
}

bool DlgStationTemplate::OnInitDialog() {
    CenterOnParent();
    // The position in this list is the value exchanged with the model through SetConditions and
    // Conditions, so the order of the entries matters.
    for (uint32_t i = 0; i < 3; ++i)
        AddItemString(kConditions, DlgStationTemplateStr(kDlgStationTemplateStrSurfaceNames + i));
    for (const std::u16string& bank : catalog_.ChoiceTexts(StationChoiceList::kStartEdge))
        AddItemString(kBank, Utf16ToUtf8(bank));
    for (const TemplateFieldRow& row : kTemplateFieldRows)
        SetItemText(row.labelId,
                    Utf16ToUtf8(catalog_.GetCaptionById(row.parameterId, true, false, -1, 0)));
    SetItemText(kConditionsLabel,
                Utf16ToUtf8(catalog_.GetCaptionById(kParamSurfaceType, false, false, -1, 0)));
    // Must follow the row loop, which has just given row 1 its catalogue caption; this replaces it
    // with the "below surface" wording. Both transducer depths use the same unit, so with a unit
    // of "m" both labels end in " (m)".
    const std::string unit = Utf16ToUtf8(catalog_.GetUnitLabelById(kParamTransducerDepth));
    SetItemText(kTemplateFieldRows[1].labelId,
                DlgStationTemplateStr(kStrDepthBelowSurface) + " (" + unit + ")");
    SetItemText(kBelowIceLabel, DlgStationTemplateStr(kStrDepthBelowIce) + " (" + unit + ")");
    SetItemText(kPrevious, DlgStationTemplateStr(kStrPreviousStation));
    SetItemText(kNext, DlgStationTemplateStr(kStrNextStation));
    SetItemText(kAdd, DlgStationTemplateStr(kStrAddStation));
    SetItemText(kInsert, DlgStationTemplateStr(kStrInsertStation));
    SetItemText(kDelete, DlgStationTemplateStr(kStrDeleteStation));
    SetItemText(kEndEdge, DlgStationTemplateStr(26633));
    SetItemText(kSaveClose, DlgStationTemplateStr(kStrSaveClose));
    SetItemText(kCancel, DlgStationTemplateStr(25002));
    // Open comes before LoadControls, which reads texts, selections and view from the model. Both
    // combo boxes are already filled by now, so the selections have entries to point at.
    model_.Open();
    LoadControls();
    return true;
}

void DlgStationTemplate::LoadControls() {
    // Writing an edit raises a change event. While the flag is set OnTextChanged ignores it, so
    // loading a station is not mistaken for typing. ApplyView can run after the flag is cleared
    // because it writes no edit field.
    filling_ = true;
    for (int f = 0; f < kTemplateFieldCount; ++f)
        SetItemText(EditOf(TemplateField(f)), Utf16ToUtf8(model_.Text(TemplateField(f))));
    SetCurSel(kConditions, model_.Conditions());
    SetCurSel(kBank, model_.Bank());
    filling_ = false;
    ApplyView();
}

void DlgStationTemplate::ApplyView() {
    const TemplateView v = model_.View();
    SetText(Utf16ToUtf8(v.caption));
    ShowItem(kPrevious, v.showPrevious);
    ShowItem(kNext, v.showNext);
    ShowItem(kDelete, v.showDelete);
    ShowItem(kInsert, v.showInsert);
    ShowItem(kAdd, v.showAdd);
    ShowItem(kEndEdge, v.showEndEdge);
    ShowItem(kEdgeLabel, v.showEdgeLabel);
    SetItemText(kEdgeLabel, Utf16ToUtf8(v.edgeLabel));
    ShowItem(kBank, v.showBank);
    EnableItem(kBank, v.enableBank);
    EnableItem(kConditions, v.enableConditions);
    ApplyEnables();
}

// Separate from ApplyView so that a change of surface conditions can update which edits are open
// without touching the caption, the buttons or the texts.
void DlgStationTemplate::ApplyEnables() {
    const TemplateView v = model_.View();
    for (int f = 0; f < kTemplateFieldCount; ++f)
        EnableItem(EditOf(TemplateField(f)), v.enabled[size_t(f)]);
}

// A silent refusal shows no box but still returns true, so the caller stops in both cases.
bool DlgStationTemplate::Refused(const TemplateRefusal& refusal) {
    if (!refusal) return false;
    if (!refusal.silent)
        LocalizerUi::MessageBoxFromStrings(this, refusal.textId, refusal.captionId,
                                           ui::kMbOk | ui::kMbIconWarning);
    return true;
}

void DlgStationTemplate::OnTextChanged(int editId) {
    if (filling_) return;
    for (int f = 0; f < kTemplateFieldCount; ++f) {
        if (EditOf(TemplateField(f)) != editId) continue;
        // A result of 0 or more names a second field whose text has to follow this one. Only that
        // field is written back; a full LoadControls here would also overwrite the edit the user
        // is typing in.
        const int other = model_.TextChanged(TemplateField(f), Utf8ToUtf16(GetItemText(editId)));
        // The write raises its own change, which the model swallows.
        if (other >= 0)
            SetItemText(EditOf(TemplateField(other)),
                        Utf16ToUtf8(model_.Text(TemplateField(other))));
        return;
    }
}

void DlgStationTemplate::OnInsert() {
    // The location is asked for first: unless the location dialog ends with kIdOk, the model's
    // Insert is not reached and the controls stay as they are.
    DlgStationLocation location(catalog_, stations_, model_.Current());
    if (location.Run(this) != ui::kIdOk) return;
    model_.Insert(location.Location());
    LoadControls();
}

bool DlgStationTemplate::OnCommand(int id, int code) {
    switch (id) {
        case kConditions:
            if (code == ui::kCbnSelChange) {
                model_.SetConditions(GetCurSel(kConditions));
                ApplyEnables();
            }
            return true;
        case kBank:
            if (code == ui::kCbnSelChange) model_.SetBank(GetCurSel(kBank));
            return true;
        case kPrevious:
            // LoadControls runs only after the model has accepted the move; after a refusal the
            // typed values stay in place for the user to correct.
            if (!Refused(model_.Previous())) LoadControls();
            return true;
        case kNext:
            if (!Refused(model_.Next())) LoadControls();
            return true;
        case kAdd:
        case kEndEdge:
            // Both buttons add a station; the flag is true only for End Edge.
            if (!Refused(model_.Add(id == kEndEdge))) LoadControls();
            return true;
        case kDelete:
            if (model_.Delete()) LoadControls();
            return true;
        case kInsert: OnInsert(); return true;
        case kSaveClose:
            // A refusal keeps the dialog open, so Run returns kIdOk only after the model has
            // accepted the save.
            if (!Refused(model_.SaveClose())) EndDialog(ui::kIdOk);
            return true;
        case kCancel:
        // The dialog's own button and the platform's cancel id end with the same result, so
        // callers of Run test a single value.
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        default:
            // The edit fields have no cases of their own: each text change arrives here, and
            // OnTextChanged drops ids that belong to no template field.
            if (code == ui::kEnChange) {
                OnTextChanged(id);
                return true;
            }
            return Dialog::OnCommand(id, code);
    }
}

// ---- the operations --------------------------------------------------------------------

namespace {

std::string AskTemplatePath(ui::Window* owner) {
    ui::SaveFileOptions options;
    options.title = Localizer::LoadStringUtf8(kTemplateSaveTitle);
    options.filter = kDlgStationTemplateTemplateFilter;
    options.defaultExtension = "statemp";
    const std::string chosen = ui::AskSaveFile(owner, options);
    // A cancelled dialog gives an empty string, which is returned unchanged so that callers can
    // recognize it; only a real choice goes through StationTemplatePath.
    return chosen.empty() ? chosen : StationTemplatePath(chosen);
}

StationRecord EmptyStation() {
    StationRecord r;
    // Sets every byte of data to zero, so data must stay a type for which all-zero bytes are a
    // valid state. The record's other members keep what its constructor gave them.
    std::memset(static_cast<void*>(&r.data), 0, sizeof r.data);
    return r;
}

}  // namespace

int RunNewStationTemplate(ui::Window* owner, StationParameterCatalog& catalog,
                          IErrorHandler* errors) {
    std::vector<StationRecord> stations{EmptyStation()};
    DlgStationTemplate dlg(catalog, stations);
    if (dlg.Run(owner) != ui::kIdOk) return 0;
    // The file name is asked for only after the editor has been accepted. The stations live in
    // this function, so cancelling here discards the edits and returns 0.
    const std::string path = AskTemplatePath(owner);
    if (path.empty()) return 0;
    return WriteStationTemplate(path, stations, ZcpSystemInfo(), {}, errors) ? 1 : 0;
}

int RunModifyStationTemplate(ui::Window* owner, StationParameterCatalog& catalog,
                             IErrorHandler* errors, const std::string& initialFolder) {
    ui::OpenFileOptions options;
    options.filter = kDlgStationTemplateTemplateFilter;
    options.initialFolder = initialFolder;
    const std::vector<std::string> chosen = ui::AskOpenFileNames(owner, options);
    if (chosen.empty()) return 0;
    std::vector<StationRecord> stations;
    // Only the first chosen file is used. One that cannot be read or holds no stations ends here
    // with 0, before the editor opens.
    if (!ReadStationTemplate(chosen.front(), stations) || stations.empty()) return 0;
    DlgStationTemplate dlg(catalog, stations);
    // Cancelling the editor returns 1, unlike in RunNewStationTemplate: nothing is written, and
    // the file stays as it was.
    if (dlg.Run(owner) != ui::kIdOk) return 1;
    return WriteStationTemplate(StationTemplatePath(chosen.front()), stations, ZcpSystemInfo(), {},
                                errors)
               ? 1
               : 0;
}

// Passes the caller's system information, site bytes and start edge on to the writer, where the
// two editor operations supply a default-constructed ZcpSystemInfo.
int SaveStationsAsTemplate(ui::Window* owner, const std::vector<StationRecord>& stations,
                           const ZcpSystemInfo& system, const std::vector<uint8_t>& siteBytes,
                           uint16_t startEdge, IErrorHandler* errors) {
    const std::string path = AskTemplatePath(owner);
    if (path.empty()) return 0;
    return WriteSessionStationsAsTemplate(path, stations, system, siteBytes, startEdge, errors) ? 1
                                                                                                : 0;
}

}  // namespace tessaro
