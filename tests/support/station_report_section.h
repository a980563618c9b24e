// The small section the stationary summary report tests share: a start edge, three
// stations (the last under ice 0.5 m and slush 0.8 m at 3.0 m depth), an end edge, one
// gauge reading, recomputed by the mid-section method, with site texts (one with
// markup characters), the instrument texts and uncertainty components.
#pragma once

#include <vector>

#include "base/time_base.h"
#include "catalogue/site_information.h"
#include "stationary/measurement/station_session.h"
#include "tests/support/station_section.h"

namespace tessaro::test {

// A station of a report section, the id-th of its list (from 1): its station id and
// number, factor 1, the layer velocities the recomputation turns onto the section, and a
// time a minute after the one before it.
inline void PrepareReportStation(StationRecord& r, uint16_t id) {
    StationSetup& s = r.data.stationSetup;
    s.stationId = s.stationNumber = id;
    s.velocityCorrectionFactor = 1.0f;
    SetLayerVelocitiesFromMiddle(r);
    r.data.sampleTime = CalendarToTime(2026, 3, 7, 14, 5, 9) + int64_t(id) * 60'000'000;
}

inline void FillReportSection(StationSession& session) {
    const std::vector<SectionStation> layout = {
        {0.0, 0.4, 1, 0, 0, 0.3}, {2.0, 1.5, 3, 0, 4, 0.6}, {4.0, 2.5, 3, 0, 8, 0.9},
        {6.0, 3.0, 3, 2, 9, 0.8}, {8.0, 0.0, 6, 0, 0, 0.3},
    };
    StationModel& model = session.Model();
    model.process = 2;
    uint16_t id = 1;
    for (StationRecord r : MakeStations(layout)) {
        PrepareReportStation(r, id);
        StationSetup& s = r.data.stationSetup;
        if (s.surfaceType == 2) {
            s.iceDepthInTNTHMM = uint32_t(Tenths(0.5));
            s.slushDepthInTNTHMM = uint32_t(Tenths(0.8));
        }
        s.gaugeHeightInTNTHMM = id == 2 ? Tenths(1.25) : 0;
        model.stations.Add(r);
        ++id;
    }
    model.Recompute();
    SiteInformation& site = model.siteInfo;
    site.SetField(kSiteName, u"Bow <b>River</b>", 0);
    site.SetField(kSiteStationNumber, u"05BH004", 0);
    site.SetField(kSiteParty, u"A. Field", 0);
    site.SetField(kStationSiteComments, u"Windy & cold", 0);
    // The identity as an instrument gives it: its name second, its type fourth, its
    // serial number fifth.
    session.systemInfo.texts[1] = "River";
    session.systemInfo.texts[3] = "TQ-K2";
    session.systemInfo.texts[4] = "K2-1187";
    session.systemInfo.definitionVersion = 231;
    model.iso.overall = 0.0512;
    model.iso.depth = 0.005;
    model.iso.cells = 0.0075;
    model.stats.overall = 0.031;
    model.stats.velocity = 0.02;
}

}  // namespace tessaro::test
