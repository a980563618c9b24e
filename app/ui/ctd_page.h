// What the CTD page shows of the session's casts: the labels of the cast table in the
// user's language and units, one row per cast with its check box, colour swatch,
// serial number, time, position, maximum depth and the minimum, maximum and mean of
// temperature, salinity and sound speed.
//
// Window-free: FillCtdPage fills a freshly loaded "ctd.htm" (the page file's element
// contract is listed at the top of Resources/Views/ctd.htm); TabWndCtd shows it. Data
// reach the page only as element texts and attribute values, never as markup. Label
// ids or the table that the page file lacks are skipped. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/ctd_cast.h"

namespace platform::ui {
class HtmlDocument;
}  // namespace platform::ui

namespace tessaro {

class Localizer;

// The style classes of the colour cells, in the order the casts take them (the same
// order as the colours of the cast lines in the graphs).
inline constexpr std::array<const char*, 9> kCtdColorClasses = {
    "blue", "red", "green", "orange", "black", "navy", "purple", "yellow", "lightblue"};
// The colour class of the cast at a position of the list (wrapping after nine).
const char* CtdColorClass(size_t castIndex);

// The statistics of one cast in the units shown: temperatures in degC (metric) or degF,
// sound speeds and the maximum depth in m and m/s or ft and ft/s, salinity in PSS.
// Every value is 0 for a cast without records (so 32 for the temperatures in English
// units).
struct CtdCastStatistics {
    double minTemperature = 0, maxTemperature = 0, meanTemperature = 0;
    double minSalinity = 0, maxSalinity = 0, meanSalinity = 0;
    double minSoundSpeed = 0, maxSoundSpeed = 0, meanSoundSpeed = 0;
    double maxDepth = 0;
};
CtdCastStatistics ComputeCastStatistics(const CtdCast& cast, int32_t unitSystem);

// A latitude or longitude as degrees, minutes and seconds: degrees truncated toward zero
// ("%3d"), then "° ", the minutes ("%2d"), "' ", the seconds with two decimals and '"'.
// The sign stays on the degrees also between -1 and 0 (" -0° 30' 0.00\""). UTF-8,
// independent of the locale.
std::string FormatCastCoordinate(double degrees);

// Fills the page: the label texts, then one row per cast appended to "tblFiles". Writes
// each cast's three means (in the units shown) into the cast.
// castTimeLabel: the string of the cast-time header (the stationary program has its own).
void FillCtdPage(platform::ui::HtmlDocument& page, std::vector<CtdCast>& casts, int32_t unitSystem,
                 const Localizer& language, uint32_t castTimeLabel = 26832);

}  // namespace tessaro
