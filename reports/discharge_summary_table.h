// DischargeSummaryTable: what one page of the discharge summary shows, without a
// window. One row per transect of a TransectList, by the catalogue's column set 4
// (check box, icon or text per column), then four statistics rows (a header, the
// mean, the standard deviation and the coefficient of variation); the rows' colours
// (an included transect whose total discharge lies more than 5 % from the mean is red
// on white while highlighting is on, the others alternate between the window colour
// and the catalogue's alternate-row colour), the captions, the column menu and the
// clipboard text.
//
// The loop- and SMBA-corrected discharges and the temperature come from the sessions
// of the entries, the other statistics from the list itself. User-interface thread
// only; the catalogue and the list are not owned and outlive the table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/display_settings.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/transect_list.h"
#include "reports/summary_column_table.h"

namespace tessaro {

// What the summary needs to know of the open measurements besides the list.
struct SummaryContext {
    bool loopTestLoaded = false;  // the container's loop-test window holds a session
    bool smbaTestLoaded = false;  // the application holds at least one loaded SMBA test
};

// Mean, standard deviation and COV of one quantity.
struct SummaryStatistics {
    double mean = 0.0;
    double stdDev = 0.0;
    double cov = 0.0;
    size_t count = 0;  // the values taken
};

class DischargeSummaryTable final : public SummaryColumnTable {
public:
    static constexpr int kColumnSet = kListDischargeSummary;
    static constexpr int kLabelColumn = 10;
    // The parameters the column menu offers, in its order; command = id + 8001.
    static constexpr int32_t kMenuParameters[20] = {10056, 10057, 10134, 10051, 10052, 10048, 10049,
                                                    10050, 10053, 10118, 10054, 10132, 10005, 10083,
                                                    10058, 10176, 20052, 20054, 20053, 20055};
    static constexpr uint32_t kRed = 0xFFFF0000u;  // the text of outlying transects
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;
    static constexpr uint32_t kWindowText = 0xFF000000u;

    DischargeSummaryTable(ParameterCatalog& catalog, TransectList& list);

    // Rebuilds every row (transect rows, colours, statistics rows).
    void Fill(const SummaryContext& context);
    int TransectRows() const { return entryRows_; }

    bool Highlight() const { return highlight_; }
    // Stores the flag and recolours the rows.
    void SetHighlight(bool on);

    // The check box of a transect row changed: the entry's use follows and the list
    // recomputes its statistics; Fill again to show them. False outside the rows.
    bool SetIncluded(int row, bool included) { return Include(row, included) != nullptr; }

    // The column menu (ColumnMenu, ChooseMenuColumn) announces code 7, value 4.
    // A header drag from column position a to b; announces code 7, value 4.
    bool MoveColumnPosition(int from, int to);

    const SummaryStatistics& LoopStatistics() const { return loop_; }
    const SummaryStatistics& SmbaStatistics() const { return smba_; }
    const SummaryStatistics& TemperatureStatistics() const { return temperature_; }

private:
    bool IsSetupParameter(int32_t id) const override;
    std::string Caption(int32_t id, bool withUnit, int component) const override;
    std::string MenuCaption(int32_t id) const override;
    std::string SetupUnitLabel(int32_t id) const override;
    SummaryCell EntryCell(TransectEntry& entry, const ParameterColumn& column) const override;
    void AnnounceColumns() override;
    void Recolour();
    void ComputeSessionStatistics();
    void FillStatisticsRow(SummaryRow& row, int kind, const SummaryContext& context) const;
    std::string Number(double value, int decimals) const;

    ParameterCatalog& catalog_;
    bool highlight_ = true;
    SummaryStatistics loop_, smba_, temperature_;
};

}  // namespace tessaro
