#include "stationary/ui/station_ctd_panel.h"

#include "app/ui/ctd_page.h"
#include "platform/ui/html/html_dom.h"
#include "stationary/station_parameter_catalog.h"
#include "stationary/station_session.h"
#include "stationary/station_summary_report.h"

namespace tessaro {

void FillStationCtdPage(platform::ui::HtmlDocument& page, StationSession& session,
                        const StationParameterCatalog& catalog) {
    FillCtdPage(page, session.CtdCasts(), catalog.unitSystem, catalog.GetLocalizer(),
                kStrStationCastTime);
}

bool LoadStationCtdPanel(platform::ui::HtmlDocument& page, const std::string& programFolder,
                         StationSession& session, const StationParameterCatalog& catalog) {
    platform::ui::HtmlDocument loaded;
    if (!loaded.LoadFile(programFolder + "Resources/Views/ctd.htm")) return false;
    FillStationCtdPage(loaded, session, catalog);
    page = std::move(loaded);
    return true;
}

}  // namespace tessaro
