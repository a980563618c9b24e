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

namespace tessaro {

// What the summary needs to know of the open measurements besides the list.
struct SummaryContext {
    bool loopTestLoaded = false;  // the container's loop-test window holds a session
    bool smbaTestLoaded = false;  // the application holds at least one loaded SMBA test
};

struct SummaryCell {
    std::string text;
    bool checked = false;  // check-box cells
    int image = -1;        // icon cells: index into the summary's 22 images
};

struct SummaryRow {
    std::vector<SummaryCell> cells;  // one per column of the set
    uint32_t text = 0;               // ARGB
    uint32_t background = 0;         // ARGB
};

// Mean, standard deviation and COV of one quantity.
struct SummaryStatistics {
    double mean = 0.0;
    double stdDev = 0.0;
    double cov = 0.0;
};

class DischargeSummaryTable {
public:
    static constexpr int kColumnSet = kListDischargeSummary;
    static constexpr int kLabelColumn = 10;
    static constexpr int kStatisticsRows = 4;
    static constexpr int kImageCount = 22;
    // The parameters the column menu offers, in its order; command = id + 8001.
    static constexpr int32_t kMenuParameters[20] = {10056, 10057, 10134, 10051, 10052, 10048, 10049,
                                                    10050, 10053, 10118, 10054, 10132, 10005, 10083,
                                                    10058, 10176, 20052, 20054, 20053, 20055};
    static constexpr int kMenuCommandBase = 8001;
    static constexpr uint32_t kRed = 0xFFFF0000u;  // the text of outlying transects
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;
    static constexpr uint32_t kWindowText = 0xFF000000u;

    DischargeSummaryTable(ParameterCatalog& catalog, TransectList& list);

    // The column set shown; null while the catalogue has no set 4.
    const ParameterColumnList* Columns() const;
    // Column captions: empty for column 0; caption with its unit on a second line.
    std::vector<std::string> Captions() const;

    // Rebuilds every row (transect rows, colours, statistics rows).
    void Fill(const SummaryContext& context);
    const std::vector<SummaryRow>& Rows() const { return rows_; }
    int TransectRows() const { return transectRows_; }

    bool Highlight() const { return highlight_; }
    // Stores the flag and recolours the rows.
    void SetHighlight(bool on);

    // The check box of a transect row changed: the entry's use follows and the list
    // recomputes its statistics; Fill again to show them. False outside the rows.
    bool SetIncluded(int row, bool included);

    // The column menu: every menu parameter with its caption and whether the set holds
    // it; Choose adds (format 0, at the end) or removes the column of a command and
    // announces code 7, value 4. False for another command.
    struct MenuItem {
        int command = 0;
        std::string text;
        bool checked = false;
    };
    std::vector<MenuItem> ColumnMenu() const;
    bool ChooseMenuColumn(int command);
    // A header drag from column position a to b; announces code 7, value 4.
    bool MoveColumnPosition(int from, int to);

    // Caption line, unit line, then one line per row, a tab after every cell.
    std::string ClipboardText() const;

    const SummaryStatistics& LoopStatistics() const { return loop_; }
    const SummaryStatistics& SmbaStatistics() const { return smba_; }
    const SummaryStatistics& TemperatureStatistics() const { return temperature_; }

    // The image an icon cell shows for the parameter's value (see the icon table);
    // loop or SMBA set replace the track reference's image.
    static int IconImage(int32_t parameterId, int value, bool loop, bool smba);

private:
    ParameterColumnList* MutableColumns();
    SummaryCell TransectCell(TransectEntry& entry, const ParameterColumn& column) const;
    void Recolour();
    void ComputeSessionStatistics();
    void FillStatisticsRow(SummaryRow& row, int kind, const SummaryContext& context) const;
    std::string Number(double value, int decimals) const;
    std::string Caption(int32_t id, bool withUnit, int component) const;

    ParameterCatalog& catalog_;
    TransectList& list_;
    bool highlight_ = true;
    int transectRows_ = 0;
    std::vector<SummaryRow> rows_;
    SummaryStatistics loop_, smba_, temperature_;
};

}  // namespace tessaro
