// The CTD panel of a stationary session window: "ctd.htm" from the program's
// "Resources/Views/", filled with one row per CTD cast of the session (selection box,
// colour swatch, name, time, position, and the depth, temperature, salinity and
// sound-speed statistics in the catalogue's units), as the moving-boat CTD page fills it
// (app/ui/ctd_page.h) with the stationary program's cast-time header. Each cast keeps the
// three means shown. Cast names and every value go in as text only.
//
// User-interface thread only.
#pragma once

#include <string>

namespace platform::ui {
class HtmlDocument;
}  // namespace platform::ui

namespace tessaro {

class StationParameterCatalog;
class StationSession;

// Fills a page already loaded.
void FillStationCtdPage(platform::ui::HtmlDocument& page, StationSession& session,
                        const StationParameterCatalog& catalog);
// Loads "<programFolder>Resources/Views/ctd.htm" into the page and fills it; false (the
// page as it was) when the file cannot be loaded.
bool LoadStationCtdPanel(platform::ui::HtmlDocument& page, const std::string& programFolder,
                         StationSession& session, const StationParameterCatalog& catalog);

}  // namespace tessaro
