/*
 * Turns a transect list and one column set into rows of cells, and supplies the captions, the
 * column menu and the clipboard text that go with them. BuildRows asks the derived class for the
 * entries' cells and leaves four blank statistics rows below them, which LabelStatisticsRow
 * labels. The column set is looked up again on use, so a change made by ChooseMenuColumn shows in
 * Columns and Captions at once, while rows_ keeps its old shape until the next BuildRows.
 */
#include "reports/summary_column_table.h"

#include <algorithm>

#include "base/localizer.h"
#include "base/text.h"

namespace tessaro {

namespace {

constexpr uint32_t kStringSummaryColumnsMean = 26887;
constexpr uint32_t kStringSummaryColumnsStdDev = 26888;
constexpr uint32_t kStringSummaryColumnsCov = 26889;
constexpr uint32_t kStringSummaryColumnsStatistics = 27720;

bool SummaryColumnsHold(const ParameterColumnList* columns, int32_t id) {
    return columns && std::any_of(columns->begin(), columns->end(),
                                  [&](const ParameterColumn& c) { return c.parameterId == id; });
}

}  // namespace

SummaryColumnTable::SummaryColumnTable(ParameterTable& table,
                                       std::vector<ParameterColumnList>& sets, int columnSet,
                                       int labelColumn, std::span<const int32_t> menuParameters,
                                       TransectList& list)
    : table_(table), list_(list), columnSet_(columnSet), labelColumn_(labelColumn), sets_(sets),
      menuParameters_(menuParameters) {}

// Null when the catalogue holds too few sets; the size_t cast turns a negative columnSet_ into a
// huge index, which fails the same test. The pointer leads into sets_, so it must not be kept
// across a resize of that vector.
const ParameterColumnList* SummaryColumnTable::Columns() const {
    return sets_.size() > size_t(columnSet_) ? &sets_[size_t(columnSet_)] : nullptr;
}

ParameterColumnList* SummaryColumnTable::MutableColumns() {
    return sets_.size() > size_t(columnSet_) ? &sets_[size_t(columnSet_)] : nullptr;
}

std::vector<std::string> SummaryColumnTable::Captions() const {
    std::vector<std::string> captions;
    const ParameterColumnList* columns = Columns();
    if (!columns) return captions;
    for (size_t c = 0; c < columns->size(); ++c)
        captions.push_back(c == 0 ? std::string() : Caption((*columns)[c].parameterId, true, -2));
    return captions;
}

// The parameter picks the start of its range of images and the value counts on from there: 20005
// with value 2 gives 12 + 2 = 14. A loop correction takes image 20 and an SMBA correction 21, the
// loop winning when both are set. A result outside 0 to 21 becomes -1, the value an empty cell
// has.
int SummaryColumnTable::IconImage(int32_t parameterId, int value, bool loop, bool smba) {
    if (parameterId == 20005 && loop) return kImageCount - 2;
    if (parameterId == 20005 && smba) return kImageCount - 1;
    int base = 0;
    switch (parameterId) {
        case 20001: base = 18; break;
        case 20004: base = 8; break;
        case 20005: base = 12; break;
        case 20007: base = 16; break;
        default: break;
    }
    const int image = base + value;
    return image >= 0 && image < kImageCount ? image : -1;
}

bool SummaryColumnTable::BuildRows() {
    const ParameterColumnList* columns = Columns();
    const int n = list_.Count();
    // The reset comes before the column test, so a false return leaves an empty table and not the
    // rows of an earlier set.
    rows_.clear();
    entryRows_ = 0;
    if (!columns || columns->empty()) return false;
    entryRows_ = n;
    rows_.resize(size_t(n + kStatisticsRows));
    for (int r = 0; r < n; ++r) {
        TransectEntry& entry = *list_.GetItem(r);
        SummaryRow& row = rows_[size_t(r)];
        row.cells.reserve(columns->size());
        for (const ParameterColumn& column : *columns)
            row.cells.push_back(EntryCell(entry, column));
    }
    // The statistics rows get one empty cell per column, which lets LabelStatisticsRow write by
    // index.
    for (int k = 0; k < kStatisticsRows; ++k)
        rows_[size_t(n + k)].cells.assign(columns->size(), SummaryCell{});
    return true;
}

bool SummaryColumnTable::LabelStatisticsRow(SummaryRow& row, int kind) const {
    const ParameterColumnList* columns = Columns();
    // A label column beyond the set leaves the row untouched; the false return then keeps the
    // caller from adding values to it.
    if (!columns || columns->size() <= size_t(labelColumn_)) return false;
    if (kind == 0) {
        row.cells[size_t(labelColumn_)].text = Localizer::LoadStringUtf8(kStringSummaryColumnsStatistics);
        return false;
    }
    const uint32_t label = kind == 1   ? kStringSummaryColumnsMean
                           : kind == 2 ? kStringSummaryColumnsStdDev
                                       : kStringSummaryColumnsCov;
    row.cells[size_t(labelColumn_)].text = Localizer::LoadStringUtf8(label);
    return true;
}

TransectEntry* SummaryColumnTable::Include(int row, bool included) {
    TransectEntry* entry = row < entryRows_ ? list_.GetItem(row) : nullptr;
    if (!entry) return nullptr;
    entry->record.use = included ? 1 : 0;
    // Only the list changes here; the check mark already stored in rows_ is not updated.
    list_.UpdateStatistics();
    return entry;
}

std::vector<SummaryColumnTable::MenuItem> SummaryColumnTable::ColumnMenu() const {
    std::vector<MenuItem> items;
    const ParameterColumnList* columns = Columns();
    for (const int32_t id : menuParameters_) {
        MenuItem item;
        item.command = id + kMenuCommandBase;
        item.text = MenuCaption(id);
        item.checked = SummaryColumnsHold(columns, id);
        items.push_back(std::move(item));
    }
    return items;
}

bool SummaryColumnTable::ChooseMenuColumn(int command) {
    const int32_t id = command - kMenuCommandBase;
    // The id must belong to the menu, so a command from elsewhere cannot add a column: 18054 gives
    // 10053 and passes only if the menu lists 10053.
    if (std::find(menuParameters_.begin(), menuParameters_.end(), id) == menuParameters_.end())
        return false;
    ParameterColumnList* columns = MutableColumns();
    if (!columns) return false;
    const auto it = std::find_if(columns->begin(), columns->end(),
                                 [&](const ParameterColumn& c) { return c.parameterId == id; });
    if (it != columns->end()) RemoveColumnsAt(*columns, int(it - columns->begin()), 1);
    else AddColumn(*columns, {id, 0, 0});
    AnnounceColumns();
    return true;
}

// Row cells are matched to columns by index, so rows_ must come from a BuildRows with the present
// column set.
std::string SummaryColumnTable::ClipboardText() const {
    std::string out;
    const ParameterColumnList* columns = Columns();
    if (!columns) return out;
    for (const bool units : {false, true}) {
        for (const ParameterColumn& column : *columns) {
            const int32_t id = column.parameterId;
            if (IsSetupParameter(id)) {
                out += units ? SetupUnitLabel(id) : MenuCaption(id);
                out += '\t';
                continue;
            }
            const ParameterEntry* entry = table_.FindEntry(id);
            if (!entry) {
                // A parameter the table does not know still takes one empty field, which keeps
                // later captions in place.
                out += '\t';
                continue;
            }
            // Three components give three fields, asked for as 0, 1 and 2; a count of 0 or 1 gives
            // one field, asked for as -2.
            const int n = std::max(1, entry->components);
            for (int k = 0; k < n; ++k) {
                out += units ? Utf16ToUtf8(table_.GetUnitLabel(entry))
                             : Caption(id, false, n == 1 ? -2 : k);
                out += '\t';
            }
        }
        out += '\n';
    }
    for (size_t r = 0; r < rows_.size(); ++r) {
        const SummaryRow& row = rows_[r];
        for (size_t c = 0; c < row.cells.size(); ++c) {
            const bool box = int(r) < entryRows_ && (*columns)[c].format == kColumnFormatCheckBox;
            out += box ? (row.cells[c].checked ? "1" : "0") : row.cells[c].text;
            out += '\t';
        }
        out += '\n';
    }
    return out;
}

}  // namespace tessaro
