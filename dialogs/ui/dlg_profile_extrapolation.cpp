/*
 * Edits the extrapolation values in the setup of the session's transect through a shared group of
 * controls, controls_. OnInitDialog creates the group, fills its lists and shows the stored
 * values; OK reads the group back into the same setup.
 */
#include "dialogs/ui/dlg_profile_extrapolation.h"

#include "base/ui/localizer_ui.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/extrapolation_model.h"
#include "measurement/session.h"

namespace tessaro {

namespace ui = platform::ui;

CDlgProfileExtrapolationSettings::CDlgProfileExtrapolationSettings(ParameterCatalog& catalog,
                                                                   Session& session)
    : catalog_(catalog), session_(session) {}

CDlgProfileExtrapolationSettings::~CDlgProfileExtrapolationSettings() { Destroy(); }

ui::DialogTemplate CDlgProfileExtrapolationSettings::Template() {
    using K = ui::ControlKind;
    ui::DialogTemplate t;
    t.captionId = kCaption;
    t.cx = 164;
    t.cy = 146;
    t.items = {
        {K::DefButton, kOk, 24, 126, 50, 14, "OK"},
        {K::Button, kCancel, 88, 126, 50, 14, "Cancel"},
    };
    return t;
}

int CDlgProfileExtrapolationSettings::Run(ui::Window* owner) { return DoModal(owner, Template()); }

bool CDlgProfileExtrapolationSettings::OnInitDialog() {
    CenterOnParent();
    // The template holds only OK and Cancel. The extrapolation controls are added here, so this
    // must come before the other calls on controls_.
    controls_.Create(4, 4);
    LocalizerUi::TranslateDialog(*this, kCaption);
    // The lists are filled before Show, so that a stored choice has its entry to select.
    controls_.FillLists(catalog_, OffersExtendedFits(session_.IsConnected(),
                                                     session_.SystemInfo().definitionVersion));
    controls_.Show(LoadExtrapolation(session_.Transect().setup), catalog_.GetLocalizer());
    controls_.UpdateEnables(true);
    return true;
}

bool CDlgProfileExtrapolationSettings::OnCommand(int id, int code) {
    switch (id) {
        case kOk:
            // Read gets the same localizer as Show did, so numbers are read by the conventions
            // they were written with.
            StoreExtrapolation(session_.Transect().setup, controls_.Read(catalog_.GetLocalizer()));
            EndDialog(ui::kIdOk);
            return true;
        case kCancel:
        case ui::kIdCancel: EndDialog(ui::kIdCancel); return true;
        default:
            // A selection change from whichever list sends it refreshes the enabled states; other
            // notifications go to the base class.
            if (code == ui::kCbnSelChange) {
                controls_.UpdateEnables(true);
                return true;
            }
            return Dialog::OnCommand(id, code);
    }
}

}  // namespace tessaro
