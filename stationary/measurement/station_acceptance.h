// What accepting a station computes from its GPS fixes: their mean position, taken in
// UTM (GRS 1980) so that the mean of a few metres of wander is a mean in metres.
// Pure computation; any thread. The session's acceptance itself is
// StationSession::AcceptLastStation (station_session.h).
#pragma once

#include <vector>

namespace tessaro {

// The mean of the fixes (degrees): each converted to UTM, the eastings and northings
// averaged, the mean converted back in the zone (number and letter) of the first fix,
// so fixes on both sides of a zone border are averaged in the first one. False (the
// outputs 0) without a fix or with lists of different lengths.
bool AverageFixesInUtm(const std::vector<double>& latitudes, const std::vector<double>& longitudes,
                       double& latitude, double& longitude);

}  // namespace tessaro
