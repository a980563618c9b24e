/*
 * Asks the operator for one location and hands it back only once the model accepts it. Run shows
 * the modal dialog, OnInitDialog fills in its texts, and OK passes the typed text to
 * model_.Accept. A refusal leaves the dialog open, so Location() is meaningful only after Run has
 * returned kIdOk.
 */
#include "stationary/ui/dlg_station_location.h"

#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/message_box.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"

namespace tessaro {

namespace ui = platform::ui;

DlgStationLocation::DlgStationLocation(StationParameterCatalog& catalog,
                                       const std::vector<StationRecord>& stations, int current)
    : catalog_(catalog), model_(catalog, stations, current) {}

// The window goes here, while model_ and the other members its handlers use still exist.
DlgStationLocation::~DlgStationLocation() { Destroy(); }

ui::DialogTemplate DlgStationLocation::Template() {
    ui::DialogTemplate t;
    t.captionId = kStrEnterLocation;
    t.cx = 200;
    t.cy = 62;
    // The texts here are placeholders: OnInitDialog replaces those of the label and both buttons
    // with localized ones.
    t.items = {
        {ui::ControlKind::Static, kLabel, 10, 12, 104, 8, "Location"},
        {ui::ControlKind::Edit, kLocation, 118, 10, 72, 12, ""},
        {ui::ControlKind::DefButton, kOk, 44, 38, 50, 14, "OK"},
        {ui::ControlKind::Button, kCancel, 104, 38, 50, 14, "Cancel"},
    };
    return t;
}

int DlgStationLocation::Run(ui::Window* owner) { return DoModal(owner, Template()); }

bool DlgStationLocation::OnInitDialog() {
    CenterOnParent();
    LocalizerUi::SetWindowTextFromString(*this, kStrEnterLocation);
    SetItemText(kLabel,
                Utf16ToUtf8(catalog_.GetCaptionById(kParamStationLocation, true, false, -1, 0)));
    SetItemText(kLocation, Utf16ToUtf8(StationLocationModel::InitialText()));
    SetItemText(kOk, Localizer::LoadStringUtf8(25001));
    SetItemText(kCancel, Localizer::LoadStringUtf8(25002));
    return true;
}

bool DlgStationLocation::OnCommand(int id, int code) {
    switch (id) {
        case kOk: {
            // Accept fills a local, so a refused entry never reaches location_, which stays 0
            // until one is accepted.
            int32_t raw = 0;
            const TemplateRefusal r = model_.Accept(Utf8ToUtf16(GetItemText(kLocation)), raw);
            if (!r) {
                location_ = raw;
                EndDialog(ui::kIdOk);
            } else if (!r.silent) {
                // A silent refusal shows no message but keeps the dialog open too; after any
                // other, the focus returns to the box.
                LocalizerUi::MessageBoxFromStrings(this, r.textId, r.captionId,
                                                   ui::kMbOk | ui::kMbIconWarning);
                FocusItem(kLocation);
            }
            return true;
        }
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        default: return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro
