/*
 * Shows one measured station's results as rows of label and value and turns the user's choice into
 * keeping the station or not. Template and OnInitDialog both walk kStationResultRows, so layout
 * and texts follow one table. AcceptStation runs the dialog over the session's last station and
 * asks the session to accept it only when the dialog ended with kIdOk.
 */
#include "stationary/ui/dlg_station_results.h"

#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_results.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {

namespace ui = platform::ui;

DlgStationMeasurementResults::DlgStationMeasurementResults(const StationParameterCatalog& catalog,
                                                           const StationRecord& record)
    : catalog_(catalog), record_(record) {}

DlgStationMeasurementResults::~DlgStationMeasurementResults() { Destroy(); }

ui::DialogTemplate DlgStationMeasurementResults::Template() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.cx = 250;
    t.cy = 150;
    int y = 8;
    for (const StationResultRow& r : kStationResultRows) {
        t.items.push_back({K::Static, r.label, 8, y + 2, 150, 8, ""});
        t.items.push_back(
            {K::Edit, r.edit, 164, y, 76, 12, "", ui::kStyleVisible | ui::kCtlReadOnly});
        // Rows start at 8 and the buttons at 150 - 22 = 128. Seven rows end at 8 + 6 * 16 + 12 =
        // 116; an eighth would reach 132 and overlap the buttons.
        y += 16;
    }
    t.items.push_back({K::DefButton, kAccept, 60, t.cy - 22, 60, 14, ""});
    t.items.push_back({K::Button, kRepeat, 130, t.cy - 22, 60, 14, ""});
    return t;
}

bool DlgStationMeasurementResults::OnInitDialog() {
    CenterOnParent();
    SetText(Localizer::LoadStringUtf8(kStrResultsCaption));
    SetItemText(kAccept, Localizer::LoadStringUtf8(kStrResultsAccept));
    SetItemText(kRepeat, Localizer::LoadStringUtf8(kStrResultsRepeat));
    // Indexed in step with kStationResultRows below, so the texts must come in the same order and
    // number.
    const auto texts = StationResultRowTexts(catalog_, record_);
    for (size_t i = 0; i < kStationResultRows.size(); ++i) {
        SetItemText(kStationResultRows[i].label, texts[i].label);
        SetItemText(kStationResultRows[i].edit, texts[i].value);
    }
    return true;
}

bool DlgStationMeasurementResults::OnCommand(int id, int code) {
    switch (id) {
        case kAccept:
            // A station of no valid cell adds nothing but its width: the user may
            // rather measure it again.
            if (StationHasNoValidCell(record_) &&
                LocalizerUi::MessageBoxFromStrings(this, kStrResultsNoValidCell, kStrResultsCaption,
                                                   ui::kMbYesNo | ui::kMbIconWarning) != ui::kIdYes)
                return true;
            // Any answer but Yes has returned above with the dialog still open, so Repeat can
            // still be chosen.
            EndDialog(ui::kIdOk);
            return true;
        case kRepeat: EndDialog(ui::kIdCancel); return true;
        // Escape and the title bar's close: the user must choose.
        case ui::kIdOk:
        case ui::kIdCancel: return true;
        default: return Dialog::OnCommand(id, code);
    }
}

int AcceptStation(ui::Window* owner, const StationParameterCatalog& catalog,
                  StationSession& session) {
    // The dialog keeps a reference to this record, so it must stay in place until Run returns.
    const StationRecord* last = session.MeasuredStation();
    if (!last) return 0;
    DlgStationMeasurementResults dlg(catalog, *last);
    if (dlg.Run(owner) != ui::kIdOk) return 0;
    return session.AcceptLastStation(catalog);
}

}  // namespace tessaro
