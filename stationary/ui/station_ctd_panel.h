// The CTD panel of a stationary session window: "ctd.htm" from the program's
// "Resources/Views/", filled with one row per CTD cast of the session (selection box,
// colour swatch, name, time, position, and the depth, temperature, salinity and
// sound-speed statistics in the catalogue's units), as the moving-boat CTD page fills it
// (app/ui/ctd_page.h) with the stationary program's cast-time header. Each cast keeps the
// three means shown. Cast names and every value go in as text only.
//
// Below the panel the page shows three CTD graphs side by side (StationCtdGraphs):
// temperature, salinity and sound speed against depth, each cast in its colour, a cast
// whose box is cleared keeping its colour but not drawn.
//
// User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/graphics.h"
#include "platform/ui/window.h"

namespace platform::ui {
class HtmlDocument;
}  // namespace platform::ui

namespace tessaro {

class StationCtdGraphHandler;
class StationParameterCatalog;
class StationSession;

// The three CTD graphs of the page. Create makes them under the parent over the
// catalogue's CTD graph layout; they belong to this object.
class StationCtdGraphs {
public:
    // The a of session event 12 after a cast was shown or hidden: only the graphs follow.
    static constexpr int32_t kCastToggled = 1000;

    StationCtdGraphs();
    ~StationCtdGraphs();
    StationCtdGraphs(const StationCtdGraphs&) = delete;
    StationCtdGraphs& operator=(const StationCtdGraphs&) = delete;

    // False when a plot window cannot be made (the others are kept).
    bool Create(StationParameterCatalog& catalog, platform::ui::Window& parent);
    // Side by side in the rectangle, equal widths.
    void Place(const platform::ui::Rect& area);
    // Deletes the graphs with their plot windows; the parent calls it as it is destroyed,
    // before its child windows go (a graph's layers belong to its window).
    void Release();
    // Every cast of the session to each graph in order: the first replaces the picture,
    // each is drawn when its box is set. Nothing without casts.
    void Plot(StationSession& session);

    StationCtdGraphHandler* Temperature() const { return graphs_[0].get(); }
    StationCtdGraphHandler* Salinity() const { return graphs_[1].get(); }
    StationCtdGraphHandler* SoundSpeed() const { return graphs_[2].get(); }

private:
    platform::ui::Font font_;
    std::array<std::unique_ptr<StationCtdGraphHandler>, 3> graphs_;
};

// Shows or hides the cast (its box on the panel) and tells the session's listeners
// (event 12 with kCastToggled); false for an index without a cast.
bool ToggleStationCtdCast(StationSession& session, int32_t index);

// Fills a page already loaded.
void FillStationCtdPage(platform::ui::HtmlDocument& page, StationSession& session,
                        const StationParameterCatalog& catalog);
// Loads "<programFolder>Resources/Views/ctd.htm" into the page and fills it; false (the
// page as it was) when the file cannot be loaded.
bool LoadStationCtdPanel(platform::ui::HtmlDocument& page, const std::string& programFolder,
                         StationSession& session, const StationParameterCatalog& catalog);

}  // namespace tessaro
