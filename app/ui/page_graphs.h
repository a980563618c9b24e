// The plots of the session pages and the shadow line beside their lists. The plots are
// made the way every page makes them: a plot window child of the page with the
// catalogue's plot font ("Track" and "Contour" with a tooltip, "Profile" without), the
// handler's layers, the page's stored axis choice and the page's session (and for a
// track plot the catalogue's track pairs). The caller appends the handler to its page,
// which owns it from then on.
// User-interface thread only.
#pragma once

#include <memory>

#include "catalogue/display_settings.h"
#include "platform/ui/graphics.h"

namespace tessaro {

class ContourHandler;
class ITabWindow;
class ProfileHandler;
class TimeSeriesHandler;
class TrackHandler;

std::unique_ptr<TrackHandler> MakePageTrack(ITabWindow& page, const platform::ui::Font* font,
                                            GraphLayout& layout);
std::unique_ptr<ContourHandler> MakePageContour(ITabWindow& page, const platform::ui::Font* font,
                                                GraphLayout& layout);
// The shadow line a page draws along the right and bottom edges of a list of its own
// (in the system's 3-D dark-shadow colour).
void DrawListShadow(platform::ui::Graphics& g, const platform::ui::Rect& list);

std::unique_ptr<ProfileHandler> MakePageProfile(ITabWindow& page, const platform::ui::Font* font,
                                                GraphLayout& layout);
// "TimeSeries", without a tooltip.
std::unique_ptr<TimeSeriesHandler> MakePageTimeSeries(ITabWindow& page,
                                                      const platform::ui::Font* font,
                                                      GraphLayout& layout);

}  // namespace tessaro
