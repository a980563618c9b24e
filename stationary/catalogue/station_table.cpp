/*
 * Turns the stations of a model into rows of display cells and edits the column set that decides
 * which cells a row has. RebuildColumns expands the set into one list column per element and
 * caches the result in columns_, which Caption, RowCells, MoveColumn and IsUseColumn read.
 * ColumnMenu, ChooseParameter and ClipboardText work on the set itself. Neither ChooseParameter
 * nor MoveColumn refreshes the cache, so RebuildColumns has to run after an edit before cells and
 * captions match the set again.
 */
#include "stationary/catalogue/station_table.h"

#include <algorithm>

#include "base/localizer.h"
#include "base/text.h"
#include "catalogue/display_settings.h"
#include "stationary/catalogue/station_model.h"
#include "stationary/catalogue/station_strings.h"

namespace tessaro {

namespace {

constexpr int32_t kEditOnOff = 2;
constexpr int32_t kWaterSurfaceType = 10107;
constexpr int32_t kProfileType = 10124;
constexpr int32_t kVelocityCorrection = 10105;
constexpr int32_t kStationTableDischargeMethod = 20032;

// These ids get a single column however many components their entry has; Cell then formats
// component 0.
bool StationTableFirstComponentOnly(int32_t id) {
    return id == 10002 || id == 10003 || id == 10205;
}
bool IsEdge(const StationRecord& s) {
    return s.data.stationSetup.isEdge != 0 || s.data.stationSetup.isIslandEdge != 0;
}

}  // namespace

const std::vector<int32_t>& StationTable::MenuParameters() {
    static const std::vector<int32_t> ids = {
        10059, 10061, 10171, 10080, 10079, 10086, 10019, 10180, 10107, 10147, 10163, 10132, 10129,
        10174, 10172, 10173, 10105, 10088, 10042, 10175, 10124, 10118, 10120, 10119, 10192, 10197,
    };
    return ids;
}

// The pointer leads into the catalogue's own vector, so an edit through it changes the catalogue.
// It is null with fewer than three sets, which callers have to test.
ParameterColumnList* StationTable::List() const {
    std::vector<ParameterColumnList>& sets = catalog_.ColumnSets();
    return kListIndex < sets.size() ? &sets[kListIndex] : nullptr;
}

// An id without a catalogue entry still counts as one column, so it keeps its place in the list
// with an empty caption.
int StationTable::ColumnsOf(int32_t id) const {
    const ParameterEntry* entry = catalog_.FindEntry(id);
    if (!entry || StationTableFirstComponentOnly(id)) return 1;
    return std::max(1, int(entry->components));
}

void StationTable::RebuildColumns() {
    columns_.clear();
    if (const ParameterColumnList* list = List()) {
        for (size_t i = 0; i < list->size(); ++i) {
            const ParameterColumn& p = (*list)[i];
            const int n = ColumnsOf(p.parameterId);
            // A parameter with three components gives columns 0, 1 and 2, a single one gives -2.
            // They all carry the same entry i, which lets MoveColumn move the parameter as a
            // whole.
            for (int j = 0; j < n; ++j)
                columns_.push_back({int(i), p.parameterId, n == 1 ? -2 : j, p.format});
        }
    }
    // Entry -1 is the mark by which Caption, Cell and MoveColumn recognise the link column.
    columns_.push_back({-1, 0, -2, 0});
}

std::string StationTable::Caption(int column) const {
    if (column < 0 || size_t(column) >= columns_.size()) return {};
    const StationColumn& c = columns_[size_t(column)];
    const ParameterEntry* entry = c.entry >= 0 ? catalog_.FindEntry(c.id) : nullptr;
    return entry ? Utf16ToUtf8(catalog_.GetCaption(entry, true, true, c.component, 0))
                 : std::string();
}

StationCell StationTable::Cell(const StationRecord& station, const StationColumn& column,
                               int32_t dischargeMethod) const {
    StationCell cell;
    if (column.entry < 0) {
        cell.link = true;
        cell.text = Localizer::LoadStringUtf8(kStrEditStation);
        return cell;
    }
    // Tested before the edge rules, so an edge station keeps its check boxes.
    if (column.format == kColumnFormatCheckBox) {
        double value = 0.0;
        int32_t precision = 0;
        catalog_.GetSampleValue(station, column.id, value, precision);
        cell.checkBox = true;
        // The on/off value arrives as a double; the limit of 0.9 still accepts a 1 that came out
        // slightly low.
        cell.checked = value > 0.9;
        cell.text = cell.checked ? "1" : "0";
        return cell;
    }
    if (IsEdge(station)) {
        if (column.id == kWaterSurfaceType || column.id == kProfileType) {
            cell.text = Localizer::LoadStringUtf8(kStrNotAvailable);
            return cell;
        }
        if (column.id == kVelocityCorrection && dischargeMethod == 1) {
            cell.text = "0.00";
            return cell;
        }
    }
    cell.text = Utf16ToUtf8(catalog_.FormatSampleValue(
        &station, column.id, column.component < 0 ? 0 : column.component));
    return cell;
}

std::vector<StationCell> StationTable::RowCells(const StationRecord& station,
                                                int32_t dischargeMethod) const {
    double share = 0.0;
    int32_t precision = 0;
    // The share is read once per row and sets the style of every cell in it, link and check boxes
    // included. A share of exactly 5.0 stays upright, 5.1 is italic.
    catalog_.GetSampleValue(station, kPercentDischarge, share, precision);
    const bool italic = ItalicShare(share);
    std::vector<StationCell> cells;
    cells.reserve(columns_.size());
    for (const StationColumn& c : columns_) {
        cells.push_back(Cell(station, c, dischargeMethod));
        cells.back().italic = italic;
    }
    return cells;
}

std::vector<std::vector<StationCell>> StationTable::Rows(const StationModel& model) const {
    double method = 0.0;
    model.setup.GetRawValue(kStationTableDischargeMethod, method);
    std::vector<std::vector<StationCell>> rows;
    rows.reserve(model.stations.records.size());
    for (const StationRecord& s : model.stations.records)
        rows.push_back(RowCells(s, int32_t(method)));
    return rows;
}

std::vector<StationTable::MenuGroup> StationTable::ColumnMenu() const {
    std::vector<MenuGroup> menu;
    std::vector<int32_t> groups;
    const ParameterColumnList* list = List();
    for (const int32_t id : MenuParameters()) {
        std::string text;
        if (id >= 10000 && id <= 10210) {
            text = Utf16ToUtf8(catalog_.GetCaptionById(id, false, false, -2, 0));
        } else {
            text = Utf16ToUtf8(catalog_.SetupCaption(id, false));
        }
        const int32_t g = catalog_.GetGroup(id);
        // groups and menu grow together, so an index into one is valid in the other. Groups appear
        // in the order of their first parameter, and a later id of a known group joins it.
        auto it = std::find(groups.begin(), groups.end(), g);
        if (it == groups.end()) {
            groups.push_back(g);
            menu.push_back({Utf16ToUtf8(catalog_.GetGroupName(g)), {}});
            it = groups.end() - 1;
        }
        const bool checked =
            list && std::any_of(list->begin(), list->end(),
                                [id](const ParameterColumn& p) { return p.parameterId == id; });
        menu[size_t(it - groups.begin())].items.push_back({id, std::move(text), checked});
    }
    return menu;
}

// Works as a toggle: choosing an id twice adds it at the end and then takes it out again.
bool StationTable::ChooseParameter(int32_t id) {
    ParameterColumnList* list = List();
    if (!list || id < 10000 || id > 10209) return false;
    const auto at = std::find_if(list->begin(), list->end(),
                                 [id](const ParameterColumn& p) { return p.parameterId == id; });
    if (at != list->end()) return RemoveColumnsAt(*list, int(at - list->begin()), 1);
    const ParameterEntry* entry = catalog_.FindEntry(id);
    const int32_t format = entry && entry->editStyle == kEditOnOff ? kColumnFormatCheckBox : 0;
    return AddColumn(*list, {id, format, 0});
}

bool StationTable::MoveColumn(int fromColumn, int toColumn) {
    ParameterColumnList* list = List();
    auto entryOf = [&](int c) {
        return c >= 0 && size_t(c) < columns_.size() ? columns_[size_t(c)].entry : -1;
    };
    // Both list columns are translated to set indices, so two element columns of one parameter
    // give the same index. The link column and positions outside the list give -1 and are refused.
    const int a = entryOf(fromColumn), b = entryOf(toColumn);
    if (!list || a < 0 || b < 0) return false;
    // The qualification is needed because the member of the same name hides the free function.
    return tessaro::MoveColumn(*list, a, b);
}

std::string StationTable::ClipboardText(const std::vector<std::vector<StationCell>>& rows) const {
    std::string captions, units;
    if (const ParameterColumnList* list = List()) {
        for (const ParameterColumn& p : *list) {
            const ParameterEntry* entry = catalog_.FindEntry(p.parameterId);
            // One empty field, matching the single column ColumnsOf gives an unknown id; without
            // it the later captions would shift left against the rows.
            if (!entry) {
                captions += '\t';
                units += '\t';
                continue;
            }
            const int n = ColumnsOf(p.parameterId);
            for (int j = 0; j < n; ++j) {
                captions +=
                    Utf16ToUtf8(catalog_.GetCaption(entry, false, false, n == 1 ? -2 : j, 0)) +
                    '\t';
                units += Utf16ToUtf8(catalog_.GetUnitLabel(entry)) + '\t';
            }
        }
    }
    std::string out = captions + '\n' + units + '\n';
    for (const auto& row : rows) {
        for (const StationCell& c : row) out += c.text + '\t';
        out += '\n';
    }
    return out;
}

// While connected, steps 0 and 3 block editing; without a connection the step does not matter. A
// finished session blocks it in either case.
bool StationTable::EditAllowed(const StationTableState& s) {
    return ((s.step != 0 && s.step != 3) || !s.connected) && !s.finished;
}

// Unlike EditAllowed this ignores finished and permits step 0; without a connection the toggle is
// allowed whatever the step.
bool StationTable::UseToggleAllowed(const StationTableState& s) {
    return !(s.connected && (s.step == 3 || s.live));
}

bool StationTable::IsUseColumn(int column) const {
    if (column < 0 || size_t(column) >= columns_.size()) return false;
    const StationColumn& c = columns_[size_t(column)];
    // The id alone is not enough: the same parameter can stand in the set with another format and
    // is then shown as plain text.
    return c.id == kUse && c.format == kColumnFormatCheckBox;
}

bool SetStationActive(StationModel& model, int row, bool active) {
    StationRecord* s = model.stations.At(row);
    if (!s) return false;
    s->data.stationSetup.active = active ? 1 : 0;
    // Runs even when the flag already had this value. Cells built earlier are copies, so the
    // caller has to fetch the rows again.
    model.Recompute();
    return true;
}

}  // namespace tessaro
