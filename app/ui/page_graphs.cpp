/*
 * Builds the plots of the session pages through one shared template; the exported functions choose
 * only the handler type, the plot's text and its tooltip flag. The track plot alone gets a further
 * step afterwards. The shadow drawing is independent of the plots and keeps no state.
 */
#include "app/ui/page_graphs.h"

#include "app/ui/tab_window.h"
#include "plot/ui/contour_handler.h"
#include "plot/ui/profile_handler.h"
#include "plot/ui/time_series_handler.h"
#include "plot/ui/track_handler.h"

namespace tessaro {

namespace {

template <class Handler>
std::unique_ptr<Handler> MakePageGraph(ITabWindow& page, const platform::ui::Font* font,
                                       GraphLayout& layout, const char* text, bool tooltip) {
    auto handler = std::make_unique<Handler>();
    // Without a graph only the text and layers are skipped: the handler still gets its layout and
    // session, and the caller a non-null pointer.
    if (auto graph = CreateGraph(&page, font, tooltip)) {
        graph->SetText(text);
        // The graph is moved away here, so its text has to be set before.
        handler->CreateLayers(page.GetCatalog(), std::move(graph));
    }
    handler->SetLayout(&layout);
    handler->SetSession(page.GetSession());
    return handler;
}

}  // namespace

void DrawListShadow(platform::ui::Graphics& g, const platform::ui::Rect& r) {
    const platform::ui::Pen pen(platform::ui::Color::Rgb(0x69, 0x69, 0x69));
    // For a list (10, 10, 110, 60) this runs down x = 110 from y = 10 to 60; the next line runs
    // back along y = 60 to x = 9.
    g.DrawLine(pen, {float(r.right), float(r.top)}, {float(r.right), float(r.bottom)});
    g.DrawLine(pen, {float(r.right), float(r.bottom)}, {float(r.left - 1), float(r.bottom)});
}

std::unique_ptr<TrackHandler> MakePageTrack(ITabWindow& page, const platform::ui::Font* font,
                                            GraphLayout& layout) {
    auto track = MakePageGraph<TrackHandler>(page, font, layout, "Track", true);
    // Runs after the template has handed over the layout and session.
    track->AddCatalogTracks();
    return track;
}

std::unique_ptr<ContourHandler> MakePageContour(ITabWindow& page, const platform::ui::Font* font,
                                                GraphLayout& layout) {
    return MakePageGraph<ContourHandler>(page, font, layout, "Contour", true);
}

std::unique_ptr<ProfileHandler> MakePageProfile(ITabWindow& page, const platform::ui::Font* font,
                                                GraphLayout& layout) {
    return MakePageGraph<ProfileHandler>(page, font, layout, "Profile", false);
}

std::unique_ptr<TimeSeriesHandler> MakePageTimeSeries(ITabWindow& page,
                                                      const platform::ui::Font* font,
                                                      GraphLayout& layout) {
    return MakePageGraph<TimeSeriesHandler>(page, font, layout, "TimeSeries", false);
}

}  // namespace tessaro
