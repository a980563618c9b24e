// A section with an island measured by mean-section, for the tests of what the user
// reads of its discharge (the ".dis" summary, the station table, the MATLAB file, the
// summary pane and the report page): start edge 0 m (0.4 m deep), stations at 2 m
// (1.5 m, 0.54 m/s normal) and 4 m (2.5 m, 0.81 m/s, correction factor 0.9), an island
// from 6 m to 9 m (edges 0.8 m deep), a station at 11 m (2.0 m, 0.72 m/s) and the end
// edge at 13 m; one sample a station, recomputed, with both uncertainty estimates.
//
// ISO 748 mean-section: q = (v_i + v_{i+1}) / 2 x (d_i + d_{i+1}) / 2 x (b_{i+1} - b_i),
// v_i = c_i V_i, v = 0 at a bank or island edge, no panel across the island.
#pragma once

#include <vector>

#include "catalogue/site_information.h"
#include "stationary/measurement/station_session.h"
#include "tests/support/station_report_section.h"

namespace tessaro::test {

// The panels' discharges in list order, m³/s.
inline std::vector<double> IslandSectionPanels() {
    return {0.0,
            (0 + 0.54) / 2 * (0.4 + 1.5) / 2 * (2 - 0),           // 0.513
            (0.54 + 0.9 * 0.81) / 2 * (1.5 + 2.5) / 2 * (4 - 2),  // 2.538
            (0.9 * 0.81 + 0) / 2 * (2.5 + 0.8) / 2 * (6 - 4),     // to the island: 1.20285
            0.0,                                                  // the island
            (0 + 0.72) / 2 * (0.8 + 2.0) / 2 * (11 - 9),          // from the island: 1.008
            (0.72 + 0) / 2 * (2.0 + 0) / 2 * (13 - 11)};          // 0.72
}

// Fills the session's model; false when the set-up refuses the discharge method.
inline bool FillIslandSection(StationSession& session) {
    const std::vector<SectionStation> layout = {{0.0, 0.4, 1, 0, 0, 0.5}, {2.0, 1.5, 3, 0, 4, 0.6},
                                                {4.0, 2.5, 3, 0, 8, 0.9}, {6.0, 0.8, 8, 0, 0, 0.5},
                                                {9.0, 0.8, 9, 0, 0, 0.5}, {11.0, 2.0, 3, 0, 6, 0.8},
                                                {13.0, 0.0, 6, 0, 0, 0.3}};
    StationModel& model = session.Model();
    model.process = 2;
    uint16_t id = 1;
    for (StationRecord r : MakeStations(layout)) {
        PrepareReportStation(r, id);
        if (id == 3) r.data.stationSetup.velocityCorrectionFactor = 0.9f;
        model.stations.Add(r);
        model.samples.Add(r);  // one sample a station: the MATLAB file's raw data
        ++id;
    }
    if (!model.setup.SetDisplayValue(20032, 1, true, false)) return false;  // mean-section
    model.Recompute();
    model.ComputeIsoUncertainty();
    model.ComputeStatsUncertainty();
    model.siteInfo.SetField(kSiteName, u"Isle Reach", 0);
    // The identity as an instrument gives it: its name second, its type fourth, its
    // serial number fifth.
    session.systemInfo.texts[1] = "River";
    session.systemInfo.texts[3] = "TQ-K2";
    session.systemInfo.texts[4] = "K2-1187";
    session.systemInfo.definitionVersion = 231;
    return true;
}

}  // namespace tessaro::test
