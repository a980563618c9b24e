/*
 * Turns samples and setup values into what a side bar shows: status icons, indicator cells with
 * alarm counts, step button captions, tabular rows with their menu, and the rectangles of these
 * panes. The parts do not call each other; a caller feeds each one and draws the result. The strip
 * and the indicators keep state between calls (animation frames, alarm counts), while the table
 * formats its rows anew from the catalog's parameter lists, edits those lists in place and
 * notifies the catalog. BuildCells has to run before Render, which otherwise answers zeros. The
 * blink and SharedSideBarState are one object each for the whole process.
 */
#include "catalogue/side_bar_model.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "base/localizer.h"
#include "catalogue/parameter_groups.h"

namespace tessaro {

namespace {

// ---- status strip ----

struct CellTable {
    int32_t id;
    std::vector<std::vector<uint16_t>> states;
};

// The sample's value is the index into the states, and the inner list holds the frames that state
// runs through, one per draw. Value 2 of id 10122 shows 317, 313, 338, 339, 338, 313 and starts
// again; a single frame stands still. The order of the states therefore must not change, and the
// blink in DrawCell counts on the last two states of id 10124.
const CellTable kStatusCells[StatusStripModel::kCellCount] = {
    {10121, {{306}, {322}, {307}, {321}}},                              // Wireless
    {10122, {{318}, {319}, {317, 313, 338, 339, 338, 313}, {350}}},     // Bottom-Track
    {10124, {{327}, {328}, {329}, {330}, {331}}},                       // GPS GGA
    {10125, {{352}, {353}, {355}, {354}, {351}}},                       // GPS VTG
    {10123, {{326}, {325}, {333, 336, 335, 334, 337}, {387}}},          // Depth
    {10126, {{357}, {357}, {392}, {392}, {392}, {392}, {392}, {392}}},  // System
    {10127, {{382}, {373}, {374}, {375}, {376}, {377}, {378}}},         // Battery
    {10142, {{366, 367, 368, 369, 370, 371}, {379}}},                   // Collection
};

// Cut to 32 bits, the count wraps after about 49.7 days. That does no harm as long as callers use
// only unsigned differences of two readings.
uint32_t SteadyTicks() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The GGA blink: one toggle and the time of its last flip for every strip.
struct Blink {
    std::function<uint32_t()> ticks = &SteadyTicks;
    bool on = false;
    uint32_t lastFlip = 0;
    bool started = false;
};
Blink& SharedBlink() {
    static Blink blink;
    return blink;
}

// Flips at most once per call, however long the pause was. The first call only starts the interval
// and leaves the toggle as it is. Since the state is shared, several strips drawn in turn show the
// same phase and do not speed it up.
bool BlinkOn() {
    Blink& b = SharedBlink();
    const uint32_t now = b.ticks();
    if (!b.started) {
        b.started = true;
        b.lastFlip = now;
    }
    // The unsigned difference holds across the wrap: a last flip at 4294967290 and a reading of 10
    // are 16 ms apart.
    if (now - b.lastFlip > StatusStripModel::kBlinkMs) {
        b.on = !b.on;
        b.lastFlip = now;
    }
    return b.on;
}

// A value that cannot be read counts as 0, so a status cell then shows its state 0 rather than
// nothing.
double RawValue(const ParameterCatalog& catalog, const SampleRecord& sample, int32_t id) {
    double value = 0.0;
    if (!catalog.GetSampleRawValue(sample, id, value)) value = 0.0;
    return value;
}

// ---- indicators ----

uint32_t LabelId(uint32_t bit) {
    switch (bit) {
        case kIndicatorBase: return 27363;
        case kIndicatorRover: return 27362;
        case kIndicatorCompass: return 27372;
        default: return 0;
    }
}

// The label followed by the value, within the cell's room.
void WriteValue(IndicatorCell& cell, const std::string& value) {
    // Cutting back to the label first removes the value of the previous call; without it the
    // values would pile up behind each other.
    cell.text.resize(size_t(cell.labelLength));
    cell.text += value;
    if (cell.text.size() > IndicatorsModel::kMaxText - 1)
        cell.text.resize(IndicatorsModel::kMaxText - 1);
}

// Magnetic errors come first, then tilt errors: 3 magnetic and 1 tilt give "3/1". The cell and its
// tooltip share this order.
std::string CountsText(const IndicatorCell& cell) {
    return std::to_string(cell.magneticCount) + "/" + std::to_string(cell.tiltCount);
}

// ---- tabular data ----

constexpr int32_t kSetupHeadingCorrection = 20044;
constexpr int32_t kSetupHdtCorrection = 20049;
constexpr int32_t kSetupTemperature = 20032;
constexpr int32_t kSetupSoundSpeed = 20033;
constexpr int32_t kSetupUseMeasuredTemperature = 20034;
constexpr int32_t kSetupUseFixedSoundSpeed = 20035;
constexpr int32_t kSetupTrackReference = 20005;
constexpr int32_t kLoopCorrectedQ = 10118;
constexpr int32_t kProcess = 10085;
constexpr int32_t kStep = 10086;
constexpr uint32_t kStringIdle = 27450;
constexpr uint32_t kStringStandby = 26626;
constexpr uint32_t kStringNoEndEdge = 29925;
constexpr uint32_t kStringSamplesInFile = 29939;
constexpr int32_t kTrueNorthHeading = 10149;
constexpr int32_t kGpsCompassAligned = 10150;
constexpr uint32_t kBottomTrackWithLc = 26092;
constexpr double kNoHeading = 65535.0;

// AddAll fills a list in this order. Each table takes its own copy, which UpdateAvailable changes,
// so this constant stays as it is.
const std::vector<int32_t> kAvailableIds = {
    10085, 10086, 10035, 10006, 10047, 20005, 20007, 20004, 20002, 20044, 20049, 20050,
    20051, 20031, 20008, 20032, 20033, 20043, 20042, 10048, 10049, 10050, 10051, 10052,
    10053, 10118, 10054, 10058, 10083, 10064, 10056, 10057, 10157, 10059, 10099, 10100,
    10061, 10080, 10079, 10115, 10112, 10116, 10114, 10144, 10113, 10130, 10131, 10135,
    10136, 10154, 10004, 10002, 10003, 10005, 10043, 10120, 10149, 10150,
};

bool IsSampleId(int32_t id) { return id >= 10000 && id <= 10199; }

// The figures of a transect as a whole (its discharges, track, made good, area, width,
// mean speed), which a sample outside a transect does not have.
bool IsTransectFigure(int32_t id) {
    switch (id) {
        case 10048: case 10049: case 10050: case 10051: case 10052: case 10053: case 10054:
        case 10055: case 10056: case 10057: case 10083: case 10129: case 10132: case 10134:
        case 10176:
            return true;
        default: return false;
    }
}

// A sample of an instrument that is idle or only profiling: the running figures it
// carries belong to no transect of this window (an instrument keeps those of the last
// one until the next start edge).
bool OutsideTransect(const SampleData& d) { return d.process == 0 || (d.process == 1 && d.step <= 1); }
bool IsSetupId(int32_t id) { return id >= 20000 && id <= 20057; }
bool IsGroupId(int32_t id) { return id >= 11000 && id <= 11013; }
bool FirstComponentOnly(int32_t id) { return id == 10002 || id == 10003 || id == 10192; }

// A missing model or value reads as 0, which SkippedSetupId takes as a switch that is off. The low
// byte is read as signed: 255 becomes -1 and still counts as set.
int8_t SetupByte(const SetupModel* setup, int32_t id) {
    ZtsValue value;
    if (!setup || !setup->GetValue(id, value)) return 0;
    return int8_t(value.ToInt32());
}

// Asks for degrees whatever unit the entry has, because the headings it is added to are in
// degrees. Without a model or a value the correction is 0.
double SetupDegrees(const SetupModel* setup, int32_t id) {
    ZtsValue value;
    if (!setup || !setup->GetValue(id, value, "deg")) return 0.0;
    return value.ToDouble();
}

}  // namespace

// ---- status strip ----

void StatusStripModel::BuildCells() {
    cells_.clear();
    for (const CellTable& t : kStatusCells) {
        StatusIconCell cell;
        cell.id = t.id;
        // The last frame starts at -1 because DrawCell steps forward before it reads, so the first
        // draw shows frame 0.
        for (const auto& frames : t.states) cell.states.push_back({-1, frames});
        cells_.push_back(std::move(cell));
    }
}

// Acts on every strip, as the blink is shared. An empty function brings back the steady clock.
// Clearing the started mark makes the next call take its first time from the new source; otherwise
// it would subtract readings of two different clocks.
void StatusStripModel::SetTickSource(std::function<uint32_t()> ticks) {
    Blink& b = SharedBlink();
    b.ticks = ticks ? std::move(ticks) : std::function<uint32_t()>(&SteadyTicks);
    b.on = false;
    b.started = false;
}

std::array<uint16_t, StatusStripModel::kCellCount> StatusStripModel::Render(
    const ParameterCatalog& catalog, const SampleRecord* sample, bool silent) {
    // Without a sample the reader stays empty and DrawCell works with the value 0. The lambda
    // refers to the arguments of this call, so it must not be kept beyond it.
    RawReader reader;
    if (sample) reader = [&](int32_t id) { return RawValue(catalog, *sample, id); };
    return Render(reader, silent);
}

std::array<uint16_t, StatusStripModel::kCellCount> StatusStripModel::Render(const RawReader& sample,
                                                                            bool silent) {
    // Cells that were not built keep 0, the same answer DrawCell gives for nothing to draw. Every
    // render moves the animations on by one frame, so the rate of calls sets their speed.
    std::array<uint16_t, kCellCount> shown{};
    for (size_t i = 0; i < cells_.size() && i < shown.size(); ++i)
        shown[i] = DrawCell(cells_[i], sample, silent);
    return shown;
}

uint16_t StatusStripModel::DrawCell(StatusIconCell& cell, const RawReader& sample, bool silent) {
    double value = 0.0;
    if (silent) value = 1.0;
    else if (sample) value = sample(cell.id);
    // The battery always shows the sample's own state.
    if (cell.id == kBatteryStatus && sample) value = sample(cell.id);
    // The bound of 1e9 keeps the value inside the range of int, outside which the cast is
    // undefined. The cast cuts toward zero: 2.9 selects state 2 and -0.5 selects state 0.
    const int states = int(cell.states.size());
    // Out-of-range values (NaN among them) draw nothing.
    int index = std::isfinite(value) && std::fabs(value) < 1e9 ? int(value) : -1;
    // A quality of exactly 5 replaces the cell's own state by its last two in turn. With the five
    // states of id 10124 these are index 3 (icon 330) and index 4 (icon 331).
    if (cell.id == kGgaStatus && sample && sample(kGpsQuality) == 5.0)
        index = BlinkOn() ? states - 1 : states - 2;
    if (index < 0 || index >= states) return 0;
    StatusIconState& state = cell.states[size_t(index)];
    if (state.frames.empty()) return 0;
    // The counter belongs to the state, not to the cell: a state left after frame 2 goes on with
    // frame 3 when it returns. With six frames, 5 is followed by 0.
    state.lastFrame = state.lastFrame + 1 >= int(state.frames.size()) ? 0 : state.lastFrame + 1;
    return state.frames[size_t(state.lastFrame)];
}

// ---- indicators ----

bool IndicatorsModel::SetBits(uint32_t bits, bool add) {
    if (bits == mask_) return false;
    mask_ = add ? (mask_ | bits) : bits;
    Rebuild();
    return true;
}

void IndicatorsModel::Rebuild() {
    if (mask_ == 0) return;
    // The compass counts and its alarm state are carried over from the old cell, since the cells
    // are made anew. When the old cells have no compass among them, the new one starts at zero and
    // normal.
    int32_t tilt = 0, magnetic = 0, state = kIndicatorNormal;
    for (const IndicatorCell& c : cells_) {
        if (c.bit != kIndicatorCompass) continue;
        tilt = c.tiltCount;
        magnetic = c.magneticCount;
        state = c.state;
        break;
    }
    cells_.clear();
    // Cells follow the bits from the lowest up, and this order later decides their column and row.
    // Bits beyond kMaxCells cells get none.
    for (uint32_t i = 0; i < 32 && cells_.size() < kMaxCells; ++i) {
        const uint32_t bit = 1u << i;
        if (!(mask_ & bit)) continue;
        IndicatorCell cell;
        cell.bit = bit;
        cell.wide = bit == kIndicatorCompass || (radioFlag_ && bit == kIndicatorBase);
        if (const uint32_t id = LabelId(bit)) cell.text = Localizer::LoadStringUtf8(id);
        if (cell.text.size() > kMaxText - 1) cell.text.resize(kMaxText - 1);
        if (bit == kIndicatorCompass) {
            cell.tiltCount = tilt;
            cell.magneticCount = magnetic;
            cell.state = state;
        }
        // Has to be taken before a value is added, because WriteValue cuts the text back to this
        // length.
        cell.labelLength = int(cell.text.size());
        cells_.push_back(std::move(cell));
    }
    // The new cells have no rectangles yet, so they are placed with the width of the last layout.
    Layout(width_);
}

// Places the narrow cells in two columns first and the wide ones in full rows below, and answers
// the height used. The width is kept for Rebuild. For three narrow cells, the first two share the
// top row, the third opens a second one, and a wide cell then starts at twice kRowHeight.
int IndicatorsModel::Layout(int width) {
    width_ = width;
    if (mask_ == 0) return 0;
    const int half = width / 2;
    int rowTop = 0;
    int rowBottom = rowTop + kRowHeight;
    bool narrow = false;
    for (size_t i = 0; i < cells_.size(); ++i) {
        IndicatorCell& c = cells_[i];
        if (c.wide) continue;
        if (i % 2 == 0 && i != 0) {
            rowTop = rowBottom;
            rowBottom += kRowHeight;
        }
        const int column = int(i % 2);
        c.rect = {column * half, rowTop, (column + 1) * half, rowBottom};
        narrow = true;
    }
    // The first row was set aside before it was known whether a narrow cell exists; without one
    // the wide cells start at the top.
    if (!narrow) rowBottom = rowTop;
    for (IndicatorCell& c : cells_) {
        if (!c.wide) continue;
        // Twice the half width keeps the right edge in line with the second column: a width of 201
        // gives halves of 100 and a right edge of 200.
        c.rect = {0, rowBottom, 2 * half, rowBottom + kRowHeight};
        rowBottom += kRowHeight;
    }
    return rowBottom;
}

// Each call counts as a new report, so the same bytes passed twice raise the counts twice. A set
// flag adds one whatever its value, and a new alarm turns an acknowledged compass cell back to
// alert.
void IndicatorsModel::SetStatus(const IndicatorStatusBytes& status) {
    for (IndicatorCell& c : cells_) {
        switch (c.bit) {
            // The byte is shown as a signed number: 200 appears as -56.
            case kIndicatorBase: WriteValue(c, std::to_string(int(int8_t(status[1])))); break;
            case kIndicatorRover: WriteValue(c, std::to_string(int(int8_t(status[0])))); break;
            case kIndicatorCompass:
                if (status[3]) {
                    ++c.tiltCount;
                    c.state = kIndicatorAlert;
                }
                if (status[4]) {
                    ++c.magneticCount;
                    c.state = kIndicatorAlert;
                }
                WriteValue(c, CountsText(c));
                break;
            default: break;
        }
    }
}

// Only the counts start over. The alarm state stays, and the cell's text follows with the next
// SetStatus.
void IndicatorsModel::ResetCompassCounts() {
    for (IndicatorCell& c : cells_) {
        if (c.bit != kIndicatorCompass) continue;
        c.tiltCount = 0;
        c.magneticCount = 0;
    }
}

// Only a cell in alert reacts, so a second click on an acknowledged one answers false. The counts
// are left alone.
bool IndicatorsModel::Click(int x, int y) {
    bool changed = false;
    for (IndicatorCell& c : cells_) {
        if (c.bit != kIndicatorCompass || c.state != kIndicatorAlert) continue;
        if (x < c.rect.left || x > c.rect.right || y < c.rect.top || y > c.rect.bottom) continue;
        c.state = kIndicatorAcknowledged;
        changed = true;
    }
    return changed;
}

bool IndicatorsModel::TooltipText(int x, int y, std::string* text) const {
    for (const IndicatorCell& c : cells_) {
        if (c.bit != kIndicatorCompass) continue;
        if (x < c.rect.left || x >= c.rect.right || y < c.rect.top || y >= c.rect.bottom) continue;
        std::string tip = Localizer::LoadStringUtf8(kTooltipTextId);
        // The limit applies to the label before the counts are added, so a long label can never
        // cut them off.
        if (tip.size() > 199) tip.resize(199);
        if (text) *text = tip + CountsText(c);
        return true;
    }
    return false;
}

IndicatorColour IndicatorsModel::TextColour(int32_t state) {
    if (state == kIndicatorAcknowledged) return {190, 65, 85};
    if (state == kIndicatorAlert) return {255, 0, 0};
    return {0, 180, 0};
}

// ---- step buttons ----

StepButtons StepButtonsFor(int32_t process, int32_t step) {
    StepButtons b;
    b.first = {true, 1, 0, 0, {}};
    b.second = {true, 0, 0, 0, {}};
    // Process 0 and step 0 of processes 1 and 2 offer a single action: the first button is set
    // whole and the second goes back to its defaults.
    const auto start = [&](uint32_t text) {
        b.first = {true, 3, 1, text, {}};
        b.second = {};
    };
    constexpr uint32_t kStop = 27174;
    if (process == 0) {
        start(27168);
    } else if (process == 1) {
        b.armedChanges = true;
        switch (step) {
            case 0: start(27169); break;
            case 1:
                b.first.textId = 27170;
                b.startEdgeArmed = true;
                break;
            case 2: b.first.textId = 27171; break;
            case 3: b.first.textId = 27172; break;
            case 4: b.first.textId = 27173; break;
            default: break;
        }
        // Steps outside the known range get no stop text: process 1 with step 5 leaves both
        // captions empty.
        if (step >= 1 && step <= 4) b.second.textId = kStop;
    } else if (process == 2) {
        switch (step) {
            case 0: start(27168); break;
            case 1:
            case 4: b.first.textId = 27175; break;
            case 2: b.first.textId = 27176; break;
            case 3: b.first = {}; break;
            case 5: b.first.textId = 27173; break;
            case 6: b.first.textId = 27177; break;
            default: break;
        }
        if (step >= 1 && step <= 6) b.second.textId = kStop;
    }
    if (b.first.textId) b.first.text = Localizer::LoadStringUtf8(b.first.textId);
    if (b.second.textId) b.second.text = Localizer::LoadStringUtf8(b.second.textId);
    // The endings are added only to a caption that was loaded, so a button never shows an ending
    // alone.
    if (!b.first.text.empty()) b.first.text += Localizer::LoadStringUtf8(27178);
    if (!b.second.text.empty()) b.second.text += Localizer::LoadStringUtf8(27179);
    return b;
}

// ---- compass alert test ----

namespace {
// A failed read gives NaN, not the 0 of RawValue: every ordered comparison with NaN is false, so a
// missing value or limit raises no alarm, while 0 could lie outside the range.
double DisplayValue(const ParameterCatalog& catalog, const SampleRecord& sample, int32_t id) {
    double value = 0.0;
    int32_t precision = 0;
    if (!catalog.GetSampleValue(sample, id, value, precision))
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}
}  // namespace

void LoadCalibratedRange(const ParameterCatalog& catalog, const SampleRecord& sample,
                         CalibratedRange& range) {
    range.minPitch = DisplayValue(catalog, sample, 10193);
    range.maxPitch = DisplayValue(catalog, sample, 10194);
    range.minRoll = DisplayValue(catalog, sample, 10195);
    range.maxRoll = DisplayValue(catalog, sample, 10196);
    // Says that the limits were read, not that the sample had them; a limit may still be NaN.
    range.loaded = true;
}

CompassAlert TestCompassSample(const ParameterCatalog& catalog, const SampleRecord& sample,
                               const CalibratedRange& range) {
    const double pitch = DisplayValue(catalog, sample, 10002);
    const double roll = DisplayValue(catalog, sample, 10003);
    const double magnetic = DisplayValue(catalog, sample, SideBarTable::kMagneticError);
    CompassAlert alert;
    // The limits themselves still belong to the range: with a maximum of 10, a pitch of 10 is no
    // alarm and 10.1 is. One side out of range is enough.
    alert.tilt = pitch > range.maxPitch || pitch < range.minPitch || roll > range.maxRoll ||
                 roll < range.minRoll;
    alert.magnetic = std::fabs(magnetic) > kMagneticErrorLimit;
    return alert;
}

SideBarShared& SharedSideBarState() {
    static SideBarShared shared;
    return shared;
}

// ---- tabular data ----

SideBarTable::SideBarTable(ParameterCatalog& catalog)
    : catalog_(catalog), available_(kAvailableIds) {}

// Processes 0 and 1 share one list and process 2 has its own. For others the -1 makes TabularList
// answer null, so Rows is empty and the editing calls answer false.
int SideBarTable::ProcessIndex(int32_t process) {
    if (process == 0 || process == 1) return kListSideBar;
    if (process == 2) return kListStationSideBar;
    return -1;
}

void SideBarTable::UpdateAvailable(bool newCompass) {
    // Removing the id before adding it keeps it single however often this is called.
    std::erase(available_, kMagneticError);
    if (newCompass) available_.push_back(kMagneticError);
}

// The pointer leads into the catalog's own vector, so edits through it change the catalog's list.
// It holds only until that vector of lists is resized.
ParameterColumnList* SideBarTable::TabularList(int processIndex) const {
    if (processIndex < 0) return nullptr;
    std::vector<ParameterColumnList>& lists = catalog_.ParameterLists();
    return size_t(processIndex) < lists.size() ? &lists[size_t(processIndex)] : nullptr;
}

// The two switches work in opposite senses: 20032 is left out when 20034 is set, 20033 when 20035
// is not set. Without a setup both read 0, so 20032 is shown and 20033 is not.
bool SideBarTable::SkippedSetupId(int32_t id, const SetupModel* setup) const {
    if (id == kSetupTemperature) return SetupByte(setup, kSetupUseMeasuredTemperature) != 0;
    if (id == kSetupSoundSpeed) return SetupByte(setup, kSetupUseFixedSoundSpeed) == 0;
    return false;
}

std::vector<SideBarRow> SideBarTable::Rows(int processIndex, const SideBarContext& context) const {
    std::vector<SideBarRow> rows;
    const ParameterColumnList* list = TabularList(processIndex);
    if (!list) return rows;
    std::vector<int32_t> ids;
    ids.reserve(list->size());
    for (const ParameterColumn& c : *list) ids.push_back(c.parameterId);
    ParameterGroups groups;
    groups.Collect(catalog_, ids);
    for (size_t g = 0; g < groups.Count(); ++g) {
        const ParameterGroups::Group& group = groups.At(g);
        if (IsGroupId(group.number)) {
            rows.push_back({Utf16ToUtf8(catalog_.GetGroupName(group.number)), {}, true});
        } else {
            // Ids without an entry have no group: their header row stays empty.
            rows.push_back({});
        }
        for (const int32_t id : group.ids) {
            if (SkippedSetupId(id, context.setup)) continue;
            // The id is passed over here but stays in the list, so its row returns once the
            // context reports a new compass.
            if (id == kMagneticError && !context.newCompass) continue;
            FillRows(rows, id, context);
        }
    }
    return rows;
}

// The order of the checks matters. The loop-corrected discharge and the texts of a stopped
// measurement come from the context, so they have to be settled before a missing sample ends in
// "--".
std::string SideBarTable::SampleText(int32_t id, int component,
                                     const SideBarContext& context) const {
    const Localizer& locale = catalog_.GetLocalizer();
    if (id == kLoopCorrectedQ) {
        if (!context.loopEnabled) return "--";
        // Scale 1 and offset 0 leave the number as it is unless the catalog sets a conversion.
        // With a scale of 35.3147 and no offset, 10 becomes 353.147.
        double scale = 1.0, offset = 0.0;
        catalog_.GetConversion(kLoopCorrectedQ, scale, offset);
        return Utf16ToUtf8(locale.LocalNumberText(context.loopCorrectedQ * scale + offset, 3));
    }
    // A stopped measurement shows its state, whatever its last sample was taken in.
    if (context.stopped && id == kProcess) return Localizer::LoadStringUtf8(kStringIdle);
    if (context.stopped && id == kStep) return Localizer::LoadStringUtf8(kStringStandby);
    if (!context.sample) return "--";
    // Has to come before the formatting, which would show the figures the sample still carries. In
    // process 1, id 10048 reads "--" at step 1 and shows its number from step 2 on.
    if (IsTransectFigure(id) && OutsideTransect(context.sample->data)) return "--";
    // An instrument between measurements runs no process: it is idle, not unknown.
    if (id == kProcess && context.sample->data.process == 0)
        return Localizer::LoadStringUtf8(kStringIdle);
    if (id == kTrueNorthHeading || id == kGpsCompassAligned) {
        // The raw heading is in hundredths of a degree: 35950 with a correction of 2.5 gives 362,
        // shown as 2.0. One turn is added or taken off at most, which is enough for a heading
        // within the circle and a correction of less than a full turn.
        double raw = RawValue(catalog_, *context.sample, id);
        // Tested on the raw number, before the scaling and correction would turn it into a
        // plausible heading.
        if (id == kGpsCompassAligned && raw == kNoHeading) return "--";
        const int32_t correction =
            id == kTrueNorthHeading ? kSetupHeadingCorrection : kSetupHdtCorrection;
        double heading = raw * 0.01 + SetupDegrees(context.setup, correction);
        if (heading >= 360.0) heading -= 360.0;
        else if (heading < 0.0) heading += 360.0;
        // Two decimals first, then shown with one.
        heading = std::round(heading * 100.0) / 100.0;
        return Utf16ToUtf8(locale.LocalNumberText(heading, 1));
    }
    std::string text =
        Utf16ToUtf8(catalog_.FormatSampleValue(context.sample, id, nullptr, -1, component));
    if (id == kStep && context.endEdgeMissing)
        text += " " + Localizer::LoadStringUtf8(kStringNoEndEdge);
    if (text.size() > 259) text.resize(259);
    return text;
}

void SideBarTable::FillRows(std::vector<SideBarRow>& rows, int32_t id,
                            const SideBarContext& context) const {
    if (IsSetupId(id)) {
        SideBarRow row;
        row.caption = Utf16ToUtf8(catalog_.GetSetupCaptionById(id, true, false));
        // An active loop correction overrides the stored reference in the text only; the setup
        // keeps its value. Without a setup the other captions stand with an empty value.
        if (id == kSetupTrackReference && context.loopEnabled)
            row.value = Localizer::LoadStringUtf8(kBottomTrackWithLc);
        else if (context.setup)
            row.value = Utf16ToUtf8(catalog_.FormatSetupValueById(*context.setup, id));
        rows.push_back(std::move(row));
        return;
    }
    if (!IsSampleId(id)) {
        rows.push_back({});
        return;
    }
    const ParameterEntry* entry = catalog_.FindEntry(id);
    // An id without an entry, or with a component count of 0, still gets one row. An entry with
    // three components gets three rows under the same caption.
    int components = entry ? std::max(1, int(entry->components)) : 1;
    if (FirstComponentOnly(id)) components = 1;
    const std::string caption = Utf16ToUtf8(catalog_.GetCaptionById(id, true, false, -2, 0));
    for (int j = 0; j < components; ++j)
        rows.push_back({caption, SampleText(id, j, context), false});
    // The file's count has a row of its own under the step, where it is read whole.
    if (id == kStep && !context.filedCount.empty())
        rows.push_back({Localizer::LoadStringUtf8(kStringSamplesInFile), context.filedCount, false});
}

// Offers the available ids, not only the listed ones, and ticks those the list holds. Ids that
// Rows would skip for this setup are left out here too. Without a list nothing is ticked.
std::vector<SideBarMenuGroup> SideBarTable::Menu(int processIndex, const SetupModel* setup) const {
    std::vector<SideBarMenuGroup> menu;
    const ParameterColumnList* list = TabularList(processIndex);
    ParameterGroups groups;
    groups.Collect(catalog_, available_);
    for (size_t g = 0; g < groups.Count(); ++g) {
        const ParameterGroups::Group& group = groups.At(g);
        SideBarMenuGroup out;
        out.title = Utf16ToUtf8(catalog_.GetGroupName(group.number));
        for (const int32_t id : group.ids) {
            if (SkippedSetupId(id, setup)) continue;
            SideBarMenuItem item;
            item.id = id;
            item.text =
                Utf16ToUtf8(IsSetupId(id) ? catalog_.GetSetupCaptionById(id, false, false)
                                          : catalog_.GetCaptionById(id, false, false, -2, 0));
            item.checked =
                list && std::any_of(list->begin(), list->end(),
                                    [&](const ParameterColumn& c) { return c.parameterId == id; });
            out.items.push_back(std::move(item));
        }
        menu.push_back(std::move(out));
    }
    return menu;
}

bool SideBarTable::ToggleId(int processIndex, int32_t id) {
    const bool sample = id >= 10000 && id <= 10198;
    const bool setup = id >= 20000 && id <= 20056;
    ParameterColumnList* list = TabularList(processIndex);
    if ((!sample && !setup) || !list) return false;
    const auto at = std::find_if(list->begin(), list->end(),
                                 [&](const ParameterColumn& c) { return c.parameterId == id; });
    // A new id goes to the end of the list; its place on screen comes from the grouping in Rows.
    if (at != list->end()) list->erase(at);
    else list->push_back({id});
    catalog_.Notify(kUiListChanged, processIndex);
    return true;
}

bool SideBarTable::AddAll(int processIndex) {
    ParameterColumnList* list = TabularList(processIndex);
    if (!list) return false;
    // The list is replaced, not topped up, so listed ids that are not available at this moment
    // drop out.
    list->clear();
    for (const int32_t id : available_) list->push_back({id});
    catalog_.Notify(kUiListChanged, processIndex);
    return true;
}

void SideBarTable::ResetToDefault(int processIndex) {
    if (processIndex == kListSideBar || processIndex == kListStationSideBar)
        catalog_.ResetTabularList(processIndex);
    catalog_.Notify(kUiListChanged, processIndex);
}

// ---- places ----

SideBarPlaces LayoutSideBar(const SideBarLayoutInput& in) {
    SideBarPlaces p;
    const int L = 2, T = 2, R = in.width - 2, B = in.height - 2;
    const int third = (B - T) / 3;
    int bottom = B;
    if (in.hasGraph) {
        p.graph = {L, B - third, R, B};
        bottom = B - third;
    }
    // Without a connection the buttons take no height, which the list or the QC pane gains.
    const int bh = in.connected ? in.buttonHeight : 0;
    const int a = third - bh;
    p.status = {L, T, R, T + 32};
    const int ih = in.indicatorsHeight;
    p.indicators = {L, T + 34, R, T + 34 + ih};
    // With the QC pane the heights come from the third, not from the graph's edge. In the example
    // above a is 175, so the list ends at 240, the QC pane runs from 248 to 376 and the buttons
    // from 376 to 400.
    const int listHeight = in.showQc ? a / 2 + a - 32 - ih - bh : bottom - (T + 32) - ih - bh;
    int v = T + 32 + ih + T;
    p.list = {L, v + 2, R, v + listHeight - 2};
    v = p.list.bottom;
    if (in.showQc) v -= a / 2;
    p.qcShown = in.showQc;
    p.qc = {L, v + in.buttonHeight / 3 + a / 2, R, v + 2 * bh + a};
    if (in.showQc) v += a + 2 * bh;
    if (in.connected) {
        p.firstShown = in.firstSends;
        p.secondShown = in.secondSends;
        const int width = R - L;
        // Each width depends on the other button: one alone fills the row, two share it with a gap
        // between. A row of 196 gives 97 each, from 2 to 99 and from 101 to 198.
        const int w1 = in.secondSends ? int((width - 2) * 0.5) : width;
        const int w2 = in.firstSends ? int((width - 2) * 0.5) : width;
        p.first = {L, v, L + w1, v + bh};
        p.second = {R - w2, v, R, v + bh};
    }
    return p;
}

}  // namespace tessaro
