/*
 * Works out what a stationary side bar shows: step buttons, countdown, alignment text, compass
 * alerts, strip pictures, child rectangles, and the list's rows and menu. The functions for
 * buttons, values and places keep nothing between calls. StationCompassAlert keeps limits and
 * armed checks from sample to sample, StationStatusStrip a frame position per state, and
 * StationSideBarTable the offered ids, while the displayed list itself lives in the catalogue. For
 * an alert, ReadCompassValues turns a record into a reading, Check or CheckStored tests it, and
 * StatusBytes reports the outcome.
 */
#include "stationary/catalogue/station_side_bar_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/localizer.h"
#include "base/text.h"
#include "stationary/catalogue/station_setup_model.h"

namespace tessaro {

namespace {

constexpr uint32_t kStationSideBarModelStrStartMeasurement = 27168;  // "Start a Measurement"
constexpr uint32_t kStrEndEdge = 27172;
constexpr uint32_t kStrEndTransect = 27173;
constexpr uint32_t kStrStopSystem = 27174;
constexpr uint32_t kStationSideBarModelStrNextStation = 27175;
constexpr uint32_t kStrKeyF5 = 27178;  // "[F5]"
constexpr uint32_t kStrKeyF8 = 27179;  // "[F8]"

// The three id ranges are inclusive and do not overlap, so AddRows may test them in any order.
bool IsSampleId(int32_t id) { return id >= 10000 && id <= 10210; }
bool IsSetupId(int32_t id) { return id >= 20000 && id <= 20039; }
bool IsGroupId(int32_t id) { return id >= 11000 && id <= 11013; }
bool StationSideBarModelFirstComponentOnly(int32_t id) {
    return id == 10002 || id == 10003 || id == 10205;
}

// The order matters: Menu creates its groups in it, and the add-all command fills the list in it.
const std::vector<int32_t> kOfferedIds = {
    10006, 10047, 10053, 10059, 10099, 10100, 10061, 10004, 10002, 10003, 10005,
    10043, 10163, 10179, 10180, 10162, 10164, 10172, 10173, 10171, 10042, 10149,
    10150, 10054, 10129, 10080, 10079, 10115, 10112, 10116, 10114, 10113,
};

// The pictures of the stationary strip per state; a state of several pictures shows
// the next one on each redraw.
struct CellTable {
    int32_t id;
    std::vector<std::vector<uint16_t>> states;
};
// A cell's value is the index into its states, so their order is fixed. Render writes one array
// slot per row here, so the number of rows must stay equal to kCellCount.
const CellTable kStationCells[] = {
    {10121, {{306}, {322}, {307}, {321}}},
    {10122, {{318}, {319}, {317, 313, 338, 339, 338, 313}, {350}}},
    {10125, {{327}, {328}, {329}, {330}, {331}}},
    {10123, {{326}, {325}, {333, 336, 335, 334, 337}, {387}}},
    {10126, {{357}, {357}, {392}, {392}, {392}, {392}, {392}, {392}}},
    {10127, {{382}, {373}, {374}, {375}, {376}, {377}, {378}}},
    {10142, {{366, 367, 368, 369, 370, 371}, {379}}},
};

double Value(const StationParameterCatalog& catalog, const StationRecord& s, int32_t id) {
    // Starts at zero, so a lookup that writes nothing yields 0.
    double v = 0.0;
    int32_t precision = 0;
    catalog.GetSampleValue(s, id, v, precision);
    return v;
}

std::string SetupCaption(const StationParameterCatalog& catalog, int32_t id, bool withUnit) {
    return Utf16ToUtf8(catalog.SetupCaption(id, withUnit));
}

}  // namespace

// ---- step buttons ----

StepButtons StationStepButtonsFor(int32_t step) {
    StepButtons b;
    // Both buttons start active; a step that lacks one resets it to an empty struct. An unlisted
    // step keeps these values with text id 0, so no text is loaded for it.
    b.first = {true, 1, 0, 0, {}};
    b.second = {true, 3, 0, 0, {}};
    switch (step) {
        case 0:
            b.first.textId = kStationSideBarModelStrStartMeasurement;
            b.second = {};
            break;
        // Step 1 differs from the other station steps only in this flag, hence the fall through.
        case 1: b.startEdgeArmed = true; [[fallthrough]];
        case 2:
        case 4:
        case 5:
        case 8:
        case 9:
            b.first.textId = kStationSideBarModelStrNextStation;
            b.second.textId = kStrEndEdge;
            break;
        case 3:
            b.first = {};
            b.second = {true, 0, 0, kStrStopSystem, {}};
            break;
        case 6:
        case 7:
            b.first.textId = kStrEndTransect;
            b.second = {};
            break;
        default: break;
    }
    b.armedChanges = true;
    // The key hint is appended here, so the text ids above name the bare caption.
    if (b.first.textId)
        b.first.text =
            Localizer::LoadStringUtf8(b.first.textId) + Localizer::LoadStringUtf8(kStrKeyF5);
    if (b.second.textId)
        b.second.text =
            Localizer::LoadStringUtf8(b.second.textId) + Localizer::LoadStringUtf8(kStrKeyF8);
    return b;
}

// ---- values ----

double InstrumentAlignment(double azimuthHundredths, double storedHundredths) {
    // Azimuth 100 and stored 17000 give 1 - 90 - 170 = -259, which the wrap below turns into 101.
    double a = azimuthHundredths * 0.01 - 90.0 - storedHundredths * 0.01;
    // A single turn is enough while the difference stays within 540 degrees of zero.
    if (a < -180.0) a += 360.0;
    else if (a > 180.0) a -= 360.0;
    return a;
}

std::string InstrumentAlignmentText(double azimuthHundredths, double storedHundredths) {
    char out[32];
    // to_chars ignores the locale, so the decimal sign is a point everywhere. It writes no
    // terminating null; the string ends at r.ptr.
    const auto r = std::to_chars(out, out + sizeof out,
                                 InstrumentAlignment(azimuthHundredths, storedHundredths),
                                 std::chars_format::fixed, 2);
    return std::string(out, r.ptr);
}

StationCountdown StationCountdownFor(const StationRecord* sample, bool connected, bool live) {
    if (!sample) return {0, 40};
    // Must come before the plain connected case, which would otherwise take live samples too.
    // There, an averaging time of 40 with 12 samples counted gives {28, 40}.
    if (connected && live) return {40, 40};
    const StationSetup& s = sample->data.stationSetup;
    if (connected) return {s.stationAvgTime - int32_t(s.stationSampleCount), s.stationAvgTime};
    return {s.stationAvgTime, s.stationAvgTime};
}

// ---- compass alert ----

StationCompassReading ReadCompassValues(const StationParameterCatalog& catalog,
                                        const StationRecord& sample) {
    StationCompassReading r;
    const StationSetup& s = sample.data.stationSetup;
    r.active = s.active != 0;
    r.sampleCount = s.stationSampleCount;
    r.pitch = Value(catalog, sample, 10002);
    r.roll = Value(catalog, sample, 10003);
    r.magneticError = Value(catalog, sample, 10205);
    r.minPitch = Value(catalog, sample, 10206);
    r.maxPitch = Value(catalog, sample, 10207);
    r.minRoll = Value(catalog, sample, 10208);
    r.maxRoll = Value(catalog, sample, 10209);
    return r;
}

void StationCompassAlert::StartMeasurement() {
    // The old limit values stay in place but are overwritten by the next Check before any test
    // uses them.
    limitsRead_ = false;
    tiltArmed_ = magneticArmed_ = true;
    alert_ = {};
}

bool StationCompassAlert::Check(const StationCompassReading& sample) {
    // Limits are latched from the first sample after StartMeasurement, even an inactive one, since
    // Test looks at the active flag only afterwards. Limits in later live samples are ignored.
    if (!limitsRead_) {
        minPitch_ = sample.minPitch;
        maxPitch_ = sample.maxPitch;
        minRoll_ = sample.minRoll;
        maxRoll_ = sample.maxRoll;
        limitsRead_ = true;
    }
    return Test(sample);
}

bool StationCompassAlert::CheckStored(const StationCompassReading& sample) {
    minPitch_ = sample.minPitch;
    maxPitch_ = sample.maxPitch;
    minRoll_ = sample.minRoll;
    maxRoll_ = sample.maxRoll;
    return Test(sample);
}

bool StationCompassAlert::Test(const StationCompassReading& s) {
    // Returns before touching alert_, which therefore still holds the previous result.
    if (!s.active) return false;
    // The first sample of a station re-arms both checks.
    if (s.sampleCount == 1) {
        alert_ = {};
        tiltArmed_ = magneticArmed_ = true;
    }
    // A value equal to a limit raises no alert. With a maximum pitch of 5, samples 1 to 3 at pitch
    // 6 give true, false, false: the first disarms the check, so the alert lasts one sample.
    alert_.tilt = tiltArmed_ && (s.pitch > maxPitch_ || s.pitch < minPitch_ || s.roll > maxRoll_ ||
                                 s.roll < minRoll_);
    alert_.magnetic = magneticArmed_ && std::fabs(s.magneticError) > kMagneticErrorLimit;
    // An alert counts once per station: its check waits for the next station.
    if (alert_.tilt) tiltArmed_ = false;
    if (alert_.magnetic) magneticArmed_ = false;
    return true;
}

IndicatorStatusBytes StationCompassAlert::StatusBytes() const {
    IndicatorStatusBytes b{};
    b[3] = alert_.tilt ? 1 : 0;
    b[4] = alert_.magnetic ? 1 : 0;
    return b;
}

// ---- status strip ----

StationStatusStrip::StationStatusStrip() {
    for (const CellTable& t : kStationCells) {
        StatusIconCell cell;
        cell.id = t.id;
        // Starting at -1 makes the first draw show frame 0. The frames are copied, so each strip
        // advances on its own.
        for (const auto& frames : t.states) cell.states.push_back({-1, frames});
        cells_.push_back(std::move(cell));
    }
}

std::array<uint16_t, StationStatusStrip::kCellCount> StationStatusStrip::Render(
    const Sample& sample, uint32_t nowMs) {
    std::array<uint16_t, kCellCount> shown{};
    for (size_t i = 0; i < cells_.size(); ++i) {
        StatusIconCell& cell = cells_[i];
        const int states = int(cell.states.size());
        // Without a sample, or for an edge, the value stays 0 and the cell shows its state 0
        // picture.
        double value = 0.0;
        // An edge has no profile: only the GPS cell follows its sample.
        if (sample.raw && (!sample.edge || cell.id == kGpsVtgStatus)) value = sample.raw(cell.id);
        // Converting a NaN or an out-of-range double to int is undefined, so such values become -1
        // and the cell stays blank. Fractions are cut off: 2.7 selects state 2.
        int index = std::isfinite(value) && std::fabs(value) < 1e9 ? int(value) : -1;
        // Quality 5 overrides the cell's own value and alternates its last two states. With five
        // states, 700 ms gives 700 / 500 = 1, odd, so state 4; 1200 ms gives state 3.
        if (cell.id == kGpsVtgStatus && sample.raw && sample.raw(kGpsQuality) == 5.0)
            index = (nowMs / kBlinkMs) % 2 ? states - 1 : states - 2;
        // A skipped cell keeps picture 0 and no frame advances.
        if (index < 0 || index >= states) continue;
        StatusIconState& state = cell.states[size_t(index)];
        state.lastFrame = state.lastFrame + 1 >= int(state.frames.size()) ? 0 : state.lastFrame + 1;
        shown[i] = state.frames[size_t(state.lastFrame)];
    }
    return shown;
}

// ---- places ----

StationSideBarPlaces LayoutStationSideBar(int w, int h, int indicatorsHeight, bool connected,
                                          int buttonHeight, bool firstSends, bool secondSends) {
    StationSideBarPlaces p;
    // Disconnected, the button height counts as 0 and the list reaches down to the bottom margin.
    const int bh = connected ? buttonHeight : 0;
    p.countdown = {w - 34, 2, w - 2, 34};
    p.status = {2, 2, w - 34, 34};
    p.indicators = {2, 36, w - 2, 36 + indicatorsHeight};
    p.list = {2, indicatorsHeight + 38, w - 2, h - bh - 2};
    if (!connected) return p;
    p.firstShown = firstSends;
    p.secondShown = secondSends;
    // Two buttons share the width with a gap of 2: for w = 200 each is 97 wide, at 2 to 99 and 101
    // to 198. A lone button takes all 196.
    const int both = (w - 6) / 2;
    const int top = h - bh - 2;
    const int firstWidth = secondSends ? both : w - 4;
    const int secondWidth = firstSends ? both : w - 4;
    p.first = {2, top, 2 + firstWidth, top + bh};
    p.second = {w - 2 - secondWidth, top, w - 2, top + bh};
    return p;
}

// ---- rows and menu ----

StationSideBarTable::StationSideBarTable(StationParameterCatalog& catalog) : catalog_(catalog) {
    UpdateOffered(false);
}

void StationSideBarTable::UpdateOffered(bool compassDiagnostics) {
    // Rebuilt from the base list each time, so repeated calls never append the magnetic error
    // twice.
    offered_ = kOfferedIds;
    if (compassDiagnostics) offered_.push_back(kMagneticError);
}

ParameterColumnList* StationSideBarTable::List() const {
    // Looked up on every call, because a kept pointer would dangle once the vector of sets
    // reallocates.
    std::vector<ParameterColumnList>& sets = catalog_.ColumnSets();
    return kListIndex < sets.size() ? &sets[kListIndex] : nullptr;
}

std::vector<SideBarRow> StationSideBarTable::Rows(const Context& context) const {
    std::vector<SideBarRow> rows;
    const ParameterColumnList* list = List();
    if (!list) return rows;
    // Groups in order of first appearance, ids in list order.
    std::vector<std::pair<int32_t, std::vector<int32_t>>> groups;
    // List groups A, B, A come out as heading A with two rows, then heading B with one.
    for (const ParameterColumn& c : *list) {
        const int32_t g = catalog_.GetGroup(c.parameterId);
        auto it =
            std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.first == g; });
        // insert returns a fresh iterator; the old one is invalid after the vector grows.
        if (it == groups.end()) it = groups.insert(groups.end(), {g, {}});
        it->second.push_back(c.parameterId);
    }
    for (const auto& [group, ids] : groups) {
        rows.push_back({Utf16ToUtf8(catalog_.GetGroupName(group)), {}, true});
        for (const int32_t id : ids) AddRows(rows, id, context);
    }
    return rows;
}

void StationSideBarTable::AddRows(std::vector<SideBarRow>& rows, int32_t id,
                                  const Context& context) const {
    if (IsGroupId(id)) {
        rows.push_back({Utf16ToUtf8(catalog_.GetGroupName(id)), {}, true});
        return;
    }
    if (IsSetupId(id)) {
        const SetupEntry* entry = catalog_.SetupEntries().Find(id);
        if (!entry) return;
        SideBarRow row;
        row.caption = SetupCaption(catalog_, id, false);
        // Without a setup the row still appears, with an empty value.
        if (context.setup)
            row.value = Utf16ToUtf8(catalog_.FormatCurrentSetupValue(*context.setup, entry));
        rows.push_back(std::move(row));
        return;
    }
    if (!IsSampleId(id)) return;
    const ParameterEntry* entry = catalog_.FindEntry(id);
    if (!entry) return;
    int n = std::max(1, int(entry->components));
    // Taken before n is cut to 1, so 10002 with several components is captioned as component 0,
    // not as a whole parameter.
    const bool whole = n < 2;
    if (StationSideBarModelFirstComponentOnly(id)) n = 1;
    for (int i = 0; i < n; ++i) {
        SideBarRow row;
        row.caption = Utf16ToUtf8(catalog_.GetCaptionById(id, true, false, whole ? -2 : i, 0));
        if (!context.sample) {
            row.value = "--";
        } else if (id == kAlignment) {
            // Both stay 0 when nothing is read; without a setup the result is -90 minus the stored
            // angle.
            double azimuth = 0.0, stored = 0.0;
            if (context.setup) context.setup->GetRawValue(kTaglineAzimuth, azimuth);
            catalog_.GetSampleRawValue(*context.sample, id, stored);
            row.value = InstrumentAlignmentText(azimuth, stored);
        } else if (id == 10054) {
            // The current station's share, of the total that the last station carries.
            std::u16string text;
            catalog_.FormatSampleValue(context.sample, id, text, nullptr, -1, i,
                                       context.lastSample);
            row.value = Utf16ToUtf8(text);
        } else {
            // 10053 prefers the last complete station and falls back to the current sample.
            const StationRecord* from =
                id == 10053 && context.lastSample ? context.lastSample : context.sample;
            row.value = Utf16ToUtf8(catalog_.FormatSampleValue(from, id, i));
        }
        rows.push_back(std::move(row));
    }
}

std::vector<SideBarMenuGroup> StationSideBarTable::Menu() const {
    std::vector<SideBarMenuGroup> menu;
    const ParameterColumnList* list = List();
    if (!list) return menu;
    // Runs parallel to menu: the position of a group here is its index there.
    std::vector<int32_t> groupOf;
    for (const int32_t id : offered_) {
        const bool sample = IsSampleId(id);
        // Ids the catalogue does not know are left out, so a group appears only if it has an item.
        if (sample ? !catalog_.FindEntry(id) : !catalog_.SetupEntries().Find(id)) continue;
        const int32_t g = catalog_.GetGroup(id);
        auto it = std::find(groupOf.begin(), groupOf.end(), g);
        if (it == groupOf.end()) {
            groupOf.push_back(g);
            menu.push_back({Utf16ToUtf8(catalog_.GetGroupName(g)), {}});
            // push_back may have invalidated the iterator, so it is set to the new last element.
            it = groupOf.end() - 1;
        }
        SideBarMenuItem item;
        item.id = id;
        item.text = sample ? Utf16ToUtf8(catalog_.GetCaptionById(id, false, false, -2, 0))
                           : SetupCaption(catalog_, id, false);
        item.checked = std::any_of(list->begin(), list->end(),
                                   [&](const ParameterColumn& c) { return c.parameterId == id; });
        menu[size_t(it - groupOf.begin())].items.push_back(std::move(item));
    }
    return menu;
}

bool StationSideBarTable::RunCommand(int32_t command) {
    ParameterColumnList* list = List();
    if (!list) return false;
    if (command == SideBarTable::kCommandAddAll) {
        // Replaces the list, so earlier order and duplicates are lost.
        list->clear();
        for (const int32_t id : offered_) list->push_back({id});
        return true;
    }
    if (command == SideBarTable::kCommandReset) {
        std::vector<ParameterColumnList>& sets = catalog_.ColumnSets();
        // The preset is expected at the end of the sets and is moved out and popped, restoring
        // their number. List() is then called again because growth may have moved the sets,
        // leaving the earlier pointer stale.
        catalog_.ResetListPreset(int(kListIndex));
        ParameterColumnList preset = std::move(sets.back());
        sets.pop_back();
        *List() = std::move(preset);
        return true;
    }
    // Toggling an id off and on again puts it at the end of the list, not in its old place.
    if ((command >= 10000 && command <= 10209) || (command >= 20000 && command <= 20038)) {
        const auto at = std::find_if(list->begin(), list->end(), [&](const ParameterColumn& c) {
            return c.parameterId == command;
        });
        if (at != list->end()) list->erase(at);
        else list->push_back({command});
        return true;
    }
    return false;
}

}  // namespace tessaro
