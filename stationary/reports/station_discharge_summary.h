// What the discharge summary tab of the stationary program shows, without a window: one
// row per open stationary measurement (a section of stations) by the catalogue's discharge
// summary column set (set 3: check box, icon or text per column), then four statistics
// rows (a "Statistics" heading, the mean, the standard deviation and the coefficient of
// variation) with their label in the ninth column and values from the tenth on; the
// captions, the column menu and the clipboard text.
//
// Each measurement becomes a transect-summary entry of a stationary TransectList: its
// name, start time, duration, references and track from the section's last station, and
// its discharges, area, width and mean speed as the sums over the section's active
// stations (the same in every reference slot: a station's discharge does not depend on
// the track reference). The statistics are the list's, over the included entries.
//
// User-interface thread only; the catalogue outlives the summary, the sessions are read
// during Refresh only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "measurement/transect_list.h"
#include "reports/discharge_summary_table.h"
#include "reports/summary_column_table.h"
#include "stationary/catalogue/station_parameter_catalog.h"

namespace tessaro {

class StationSession;

// The summary entry of a stationary measurement (see above); false, with the record
// untouched, for a session without stations.
bool FillStationMeasurementSummary(const StationSession& session, TransectSummaryRecord& summary);

// The list the summary shows, made before the shared table that refers to it.
struct StationSummaryListHolder {
    TransectList stationList{TransectStatisticsForm::kStationary};
};

class StationDischargeSummary final : private StationSummaryListHolder, public SummaryColumnTable {
public:
    static constexpr int kColumnSet = 3;
    static constexpr int kLabelColumn = 8;
    // The parameters the column menu offers, in its order; command = id + 8001.
    static constexpr int32_t kMenuParameters[13] = {10056, 10057, 10134, 10051, 10052, 10048, 10049,
                                                    10050, 10053, 10054, 10132, 10083, 10058};
    static constexpr int kFirstImageOfSetup20001 = 18;

    explicit StationDischargeSummary(StationParameterCatalog& catalog);

    // One entry per session with stations, sorted by start time, statistics recomputed.
    // An entry keeps the check box of the entry of the same name and start time.
    void Refresh(const std::vector<const StationSession*>& sessions);

    // Rebuilds every row from the list (all in the window colours).
    void Fill();
    int MeasurementRows() const { return entryRows_; }
    TransectList& List() { return list_; }

    // The check box of a measurement row changed: the entry's use follows and the list
    // recomputes its statistics; the rows are refilled. False outside the rows.
    bool SetIncluded(int row, bool included);

    // The column menu (ColumnMenu, ChooseMenuColumn) notifies code 7 with value 3.

private:
    bool IsSetupParameter(int32_t id) const override;
    std::string Caption(int32_t id, bool withUnit, int component) const override;
    std::string MenuCaption(int32_t id) const override { return Caption(id, false, -2); }
    std::string SetupUnitLabel(int32_t id) const override;
    SummaryCell EntryCell(TransectEntry& entry, const ParameterColumn& column) const override;
    void AnnounceColumns() override;
    void FillStatisticsRow(SummaryRow& row, int kind) const;

    StationParameterCatalog& catalog_;
    // The entries whose box was cleared, by name and start time.
    std::vector<std::pair<std::string, int64_t>> excluded_;
};

}  // namespace tessaro
