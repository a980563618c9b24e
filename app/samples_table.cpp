/*
 * Turns a sample list into a table of text and check-box cells, with columns taken from a
 * parameter list of the catalogue chosen by the process number. SetProcess picks the list and
 * RebuildColumns expands it into columns_, which Refresh and the cell builders then read. One
 * Refresh pushes cells into a view and mirrors them in rows_, so that later calls send only
 * differences; the other only gives a row count and tells the view which rows to forget. Column
 * edits change the catalogue's own list and send a notification, and columns_ follows only when
 * RebuildColumns runs again.
 */
#include "app/samples_table.h"

#include <algorithm>

#include "base/localizer.h"
#include "catalogue/parameter_groups.h"

namespace tessaro {

namespace {

constexpr int32_t kSampleIdFirst = 10000;
constexpr int32_t kSampleIdLast = 10199;
// One below kSampleIdLast: ColumnMenu can caption id 10199, but ChooseParameter refuses it.
constexpr int32_t kChoosableLast = 10198;
constexpr int32_t kSetupFirst = 20000;
constexpr int32_t kSetupLast = 20057;
// The setup ids a list may hold that have no sample entry.
constexpr int32_t kSetupColumns[] = {20011, 20014, 20052, 20053, 20054, 20055};
// An on/off value (the entry's edit style) becomes a check-box column.
constexpr int32_t kEditOnOff = 2;

bool IsSetupColumn(int32_t id) {
    return std::find(std::begin(kSetupColumns), std::end(kSetupColumns), id) !=
           std::end(kSetupColumns);
}

}  // namespace

// Processes 0 and 1 share one list, so switching between them keeps the same parameters. Any value
// other than 0, 1 and 2 gives kNoList, which leaves the table without columns.
int SamplesTable::ListIndexFor(int32_t process) {
    if (process == 0 || process == 1) return kListSamples;
    if (process == 2) return kListStationSamples;
    return kNoList;
}

const std::vector<int32_t>& SamplesTable::MenuParameters() {
    static const std::vector<int32_t> ids = {
        10043, 10004, 10002, 10003, 10192, 10005, 10059, 10099, 10100, 10155, 10083,
        10184, 10058, 10056, 10057, 10103, 10061, 10051, 10052, 10048, 10049, 10050,
        10053, 10118, 10112, 10116, 10113, 10130, 10131, 10080, 10079, 10154, 10117,
        10115, 10146, 10148, 10147, 10120, 10088, 10089, 10067, 10066};
    return ids;
}

void SamplesTable::SetProcess(int32_t process) {
    listIndex_ = ListIndexFor(process);
    RebuildColumns();
}

// Returns a pointer into the catalogue, not a copy, so edits through it change the shared list.
// Null means that no list is selected or that the catalogue holds fewer lists than the index
// needs; callers test for it.
ParameterColumnList* SamplesTable::CurrentList() const {
    if (listIndex_ == kNoList) return nullptr;
    std::vector<ParameterColumnList>& lists = catalog_.ParameterLists();
    return size_t(listIndex_) < lists.size() ? &lists[size_t(listIndex_)] : nullptr;
}

// Three ids stay at one column whatever component count their entry has. An unknown id or a count
// of 0 also gives 1, so each listed parameter keeps at least one column.
int SamplesTable::ColumnsOf(int32_t id) const {
    if (id == 10002 || id == 10003 || id == 10192) return 1;
    const ParameterEntry* entry = catalog_.FindEntry(id);
    return entry ? std::max(1, int(entry->components)) : 1;
}

// Forgets the mirrored rows and the row count without telling a view. A list view must therefore
// be emptied as well, because the next Refresh appends again from row 0. Clearing rows_ together
// with columns_ also keeps each mirrored row as wide as the columns.
void SamplesTable::RebuildColumns() {
    columns_.clear();
    rows_.clear();
    shown_ = 0;
    loopText_.clear();
    const ParameterColumnList* list = CurrentList();
    if (!list) return;
    for (size_t i = 0; i < list->size(); ++i) {
        const ParameterColumn& p = (*list)[i];
        const int n = ColumnsOf(p.parameterId);
        const bool hasEntry = catalog_.FindEntry(p.parameterId) != nullptr;
        // A parameter with one column gets component -2, the value for the whole parameter;
        // otherwise the components count from 0. With 4 components at list position 3, four
        // columns arise, all with entry 3 and components 0 to 3.
        for (int j = 0; j < n; ++j)
            columns_.push_back({int(i), p.parameterId, n == 1 ? -2 : j, p.format, hasEntry});
    }
}

int SamplesTable::EntryOfColumn(int column) const {
    return column >= 0 && size_t(column) < columns_.size() ? columns_[size_t(column)].entry : -1;
}

std::string SamplesTable::Caption(int column) const {
    if (column < 0 || size_t(column) >= columns_.size()) return {};
    const SamplesColumn& c = columns_[size_t(column)];
    const ParameterEntry* entry = catalog_.FindEntry(c.id);
    return entry ? Utf16ToUtf8(catalog_.GetCaption(entry, true, true, c.component, 0))
                 : std::string();
}

// Gives "--" until the loop result is computed, then the value converted with the catalogue's
// scale and offset. Both Refresh methods compare this text, not the number, so a change too small
// to alter the text rewrites nothing.
std::string SamplesTable::LoopText(const SamplesContext& context) const {
    if (!context.loopComputed) return "--";
    double scale = 1.0, offset = 0.0;
    catalog_.GetConversion(kLoopCorrectedQ, scale, offset);
    return Utf16ToUtf8(
        catalog_.GetLocalizer().LocalNumberText(context.loopCorrectedQ * scale + offset, 3));
}

SamplesCell SamplesTable::Cell(const SampleRecord& sample, const SamplesColumn& column,
                               const SamplesContext& context) const {
    SamplesCell cell;
    // A column whose id has no catalogue entry stays in place with blank cells, so the columns
    // after it keep their positions.
    if (!column.hasEntry) return cell;
    if (column.format == kFormatCheckBox) {
        // Starting from 0 leaves the box unchecked if the lookup writes no value. A raw 1 is
        // checked and 0.5 is not; the "1" or "0" text is what the clipboard receives.
        double raw = 0.0;
        catalog_.GetSampleRawValue(sample, column.id, raw);
        cell.checkBox = true;
        cell.checked = raw > 0.9;
        cell.text = cell.checked ? "1" : "0";
        return cell;
    }
    if (column.id == kLoopCorrectedQ && column.component == -2) {
        cell.text = LoopText(context);
        return cell;
    }
    // Caption passes the -2 of a single column on, but the value formatter is given component 0
    // instead.
    cell.text = Utf16ToUtf8(catalog_.FormatSampleValue(
        &sample, column.id, nullptr, -1, column.component < 0 ? 0 : column.component));
    return cell;
}

std::vector<SamplesCell> SamplesTable::RowCells(const SampleRecord& sample,
                                                const SamplesContext& context) const {
    std::vector<SamplesCell> cells;
    cells.reserve(columns_.size());
    for (const SamplesColumn& c : columns_) cells.push_back(Cell(sample, c, context));
    return cells;
}

// A station list shows all its records. Otherwise rows run up to and including the cursor: with 10
// samples, cursor 4 gives 5 rows, cursor -1 gives none and cursor 12 is held at 10.
int SamplesTable::TargetRows(const SampleList& list) {
    const int n = list.Count();
    if (n > 0 && list.At(0)->data.process == 2) return n;
    return std::clamp(list.cursor + 1, 0, n);
}

// Updates the mirror together with the view, so an unchanged cell causes no call to the view at
// the next pass.
void SamplesTable::CheckRow(ISamplesListView& view, int row, const std::vector<SamplesCell>& now) {
    std::vector<SamplesCell>& shown = rows_[size_t(row)];
    for (size_t k = 0; k < now.size() && k < shown.size(); ++k) {
        if (now[k] == shown[k]) continue;
        view.SetCell(row, int(k), now[k]);
        shown[k] = now[k];
    }
}

void SamplesTable::Refresh(ISamplesListView& view, const SampleList& list, Rewrite rewrite,
                           const SamplesContext& context) {
    const int target = columns_.empty() ? 0 : TargetRows(list);
    // Rows go from the end, so the indexes of the remaining rows stay the same in the view and in
    // rows_.
    while (int(rows_.size()) > target) {
        view.DeleteRow(int(rows_.size()) - 1);
        rows_.pop_back();
    }
    // Taken after the trimming, so it counts the rows kept from the last call. Going from 10 rows
    // to 11 with new moving-boat data, row 10 is appended and of the old rows only row 9 is
    // compared in full.
    const int before = int(rows_.size());
    for (int r = before; r < target; ++r) {
        std::vector<SamplesCell> cells = RowCells(*list.At(r), context);
        view.AppendRow(r, cells, r % 2 == 1);
        rows_.push_back(std::move(cells));
    }
    shown_ = target;
    if (rewrite == Rewrite::kNone || list.Count() == 0 || before == 0) {
        loopText_ = LoopText(context);
        return;
    }
    // A new moving-boat sample changes no sample above the one before it; a station
    // list's records (their share of the discharge) all may.
    const bool everyRow = rewrite == Rewrite::kAll || list.At(0)->data.process != 1;
    for (int r = everyRow ? 0 : before - 1; r < before; ++r)
        CheckRow(view, r, RowCells(*list.At(r), context));
    const std::string loop = LoopText(context);
    // The loop-corrected text is the same for the whole list, so a change affects old rows that
    // the loop above skipped. When everyRow is set, RowCells has already put the new text in.
    // Check-box columns are left out because their cells do not hold this text.
    if (!everyRow && loop != loopText_) {
        SamplesCell cell{loop};
        for (size_t k = 0; k < columns_.size(); ++k) {
            if (columns_[k].id != kLoopCorrectedQ || columns_[k].format == kFormatCheckBox)
                continue;
            for (int r = 0; r < before; ++r) {
                if (rows_[size_t(r)][k] == cell) continue;
                view.SetCell(r, int(k), cell);
                rows_[size_t(r)][k] = cell;
            }
        }
    }
    loopText_ = loop;
}

void SamplesTable::Refresh(ISamplesRowsView& view, const SampleList& list, Rewrite rewrite,
                           const SamplesContext& context) {
    const int target = columns_.empty() ? 0 : TargetRows(list);
    // Rows beyond this count are new to the view and need no forgetting. If 10 rows were shown and
    // 6 remain, only rows 0 to 5 can be stale.
    const int before = std::min(shown_, target);
    view.SetRowCount(target);
    shown_ = target;
    const std::string loop = LoopText(context);
    const bool loopChanged = loop != loopText_;
    // Stored before the early return, so that the next call compares with the present text even
    // when no old row was kept.
    loopText_ = loop;
    if (before == 0) return;  // every row shown is new
    // The rows kept may show what changed: every one of them on a full rewrite, in a
    // station list (each record's share of the discharge) and when the loop-corrected
    // text changed; after new moving-boat samples only the one before them. A list that
    // asks for rows when they show needs no more for a moved cursor.
    const bool everyRow =
        loopChanged || (rewrite != Rewrite::kNone && list.Count() > 0 &&
                        (rewrite == Rewrite::kAll || list.At(0)->data.process != 1));
    if (everyRow) view.ForgetRows(0, before - 1);
    else if (rewrite == Rewrite::kNewData) view.ForgetRows(before - 1, before - 1);
}

// Records a cell that was changed in the view itself. Without this the mirror would hold the old
// value, and CheckRow would compare against something the view no longer shows. Positions outside
// the mirror are ignored.
void SamplesTable::NoteUserCell(int row, int column, const SamplesCell& cell) {
    if (row < 0 || size_t(row) >= rows_.size() || column < 0 ||
        size_t(column) >= rows_[size_t(row)].size())
        return;
    rows_[size_t(row)][size_t(column)] = cell;
}

std::vector<SamplesTable::MenuGroup> SamplesTable::ColumnMenu() const {
    std::vector<MenuGroup> menu;
    const ParameterColumnList* list = CurrentList();
    if (!list) return menu;
    ParameterGroups groups;
    groups.Collect(catalog_, MenuParameters());
    for (size_t g = 0; g < groups.Count(); ++g) {
        const ParameterGroups::Group& group = groups.At(g);
        MenuGroup out;
        out.title = Utf16ToUtf8(catalog_.GetGroupName(group.number));
        for (const int32_t id : group.ids) {
            MenuItem item;
            item.id = id;
            if (id >= kSampleIdFirst && id <= kSampleIdLast)
                item.text = Utf16ToUtf8(catalog_.GetCaptionById(id, false, false, -2, 0));
            else if (id >= kSetupFirst && id <= kSetupLast)
                item.text = Utf16ToUtf8(catalog_.GetSetupCaptionById(id, false, false));
            else continue;
            // The tick comes from the list itself, not from columns_, so it is right even before
            // the columns are rebuilt.
            item.checked = std::any_of(list->begin(), list->end(), [id](const ParameterColumn& p) {
                return p.parameterId == id;
            });
            out.items.push_back(std::move(item));
        }
        menu.push_back(std::move(out));
    }
    return menu;
}

// Works as a toggle: a listed id is removed at its first occurrence, an absent one is added.
// Set-up ids are refused by the range test although ColumnMenu can list them. Listeners are
// notified only after a change; a refused addition returns false without a notification.
bool SamplesTable::ChooseParameter(int32_t id) {
    ParameterColumnList* list = CurrentList();
    if (!list || id < kSampleIdFirst || id > kChoosableLast) return false;
    const auto at = std::find_if(list->begin(), list->end(),
                                 [id](const ParameterColumn& p) { return p.parameterId == id; });
    if (at != list->end()) {
        RemoveColumnsAt(*list, int(at - list->begin()), 1);
    } else {
        const ParameterEntry* entry = catalog_.FindEntry(id);
        const int32_t format = entry && entry->editStyle == kEditOnOff ? kFormatCheckBox : 0;
        if (!AddColumn(*list, {id, format, 0})) return false;
    }
    catalog_.Notify(kUiListChanged, listIndex_);
    return true;
}

bool SamplesTable::MoveColumn(int fromColumn, int toColumn) {
    ParameterColumnList* list = CurrentList();
    // Table columns are translated to list positions, so all components of a parameter move
    // together. If entry 0 has 4 components and entry 1 has one, dragging column 2 to column 4
    // moves entry 0 to position 1.
    const int a = EntryOfColumn(fromColumn), b = EntryOfColumn(toColumn);
    if (!list || a < 0 || b < 0) return false;
    tessaro::MoveColumn(*list, a, b);
    catalog_.Notify(kUiListChanged, listIndex_);
    return true;
}

void SamplesTable::AppendLine(std::string& text, const std::vector<SamplesCell>& row) {
    for (const SamplesCell& cell : row) text += cell.text + '\t';
    text += '\n';
}

// Copies the mirrored rows, which only the Refresh for a list view fills. The overload below
// formats the cells afresh, for a view that asks for its rows.
std::string SamplesTable::ClipboardText() const {
    if (!CurrentList()) return {};
    std::string text = ClipboardHead();
    for (const std::vector<SamplesCell>& row : rows_) AppendLine(text, row);
    return text;
}

std::string SamplesTable::ClipboardText(const SampleList& samples,
                                        const SamplesContext& context) const {
    if (!CurrentList()) return {};
    std::string text = ClipboardHead();
    // Bounded by both counts, since the sample list may have become shorter since the last
    // Refresh.
    for (int r = 0; r < shown_ && r < samples.Count(); ++r)
        AppendLine(text, RowCells(*samples.At(r), context));
    return text;
}

std::string SamplesTable::ClipboardHead() const {
    const ParameterColumnList* list = CurrentList();
    if (!list) return {};
    std::string captions, units;
    // Repeats the expansion of RebuildColumns, with one tab per column in both lines even where
    // there is no text. This keeps captions and units above their cells, provided columns_ was
    // built from the present list.
    for (const ParameterColumn& p : *list) {
        const ParameterEntry* entry = catalog_.FindEntry(p.parameterId);
        if (entry) {
            const int n = ColumnsOf(p.parameterId);
            for (int j = 0; j < n; ++j) {
                captions +=
                    Utf16ToUtf8(catalog_.GetCaption(entry, false, false, n == 1 ? -2 : j, 0)) +
                    '\t';
                units += Utf16ToUtf8(catalog_.GetUnitLabel(entry)) + '\t';
            }
        } else if (IsSetupColumn(p.parameterId)) {
            captions +=
                Utf16ToUtf8(catalog_.GetSetupCaptionById(p.parameterId, false, false)) + '\t';
            units += Utf16ToUtf8(catalog_.GetSetupUnitLabelById(p.parameterId)) + '\t';
        } else {
            captions += '\t';
            units += '\t';
        }
    }
    return captions + '\n' + units + '\n';
}

}  // namespace tessaro
