/*
 * Describes the measurement setup values and system results of two layouts and lets callers look
 * them up by id. The constructor stores the layout, and the two build steps then copy the matching
 * static rows into vectors, which the finders scan. A found pointer leads into such a vector, so
 * it is good only until that list is built again. An id belongs to its layout: 20032 is a
 * temperature for the moving boat and the discharge method for the stationary table. The shared
 * tables are built on first use, and the track reference check needs no table at all.
 */
#include "catalogue/setup_entry_table.h"

#include <iterator>
#include <span>
#include <utility>

#include "base/localizer.h"

namespace tessaro {

namespace {

// One row of the setup table: id, label, English unit, metric unit, label string id,
// English and metric unit string ids, ZTS unit, decimals, choice.
struct SetupRow {
    // Lookups compare this number and not the position of a row. 20030 is skipped, so 20031 sits
    // at index 30.
    int32_t id;
    // Not unique and so no key: 20012 and 20015 both read "Estimated Flow" and differ in their
    // string ids.
    const char16_t* label;
    const char16_t* englishUnit;
    const char16_t* metricUnit;
    int32_t labelStringId;
    // Set to kNoUnitStringId where the unit text is empty. A unit that is the same in both systems
    // repeats one id in both columns, as deg does with 26576.
    int32_t englishUnitStringId;
    int32_t metricUnitStringId;
    // Null for a row without a unit. Where it is set, it repeats the text of the metric unit.
    const char* ztsUnit;
    int32_t decimals;
    // Rows with true have no unit and 0 decimals. The reverse does not hold: 20021 has neither,
    // yet it is a plain number.
    bool choice;
};

// 20030 has no entry.
const SetupRow kSetupRows[] = {
    {20000, u" ", u"", u"", 26545, kNoUnitStringId, kNoUnitStringId, nullptr, 0, true},
    {20001, u"Start Edge", u"", u"", 26546, kNoUnitStringId, kNoUnitStringId, nullptr, 0, true},
    {20002, u"Magnetic Declination", u"deg", u"deg", 26547, 26576, 26576, "deg", 1, false},
    {20003, u"Transect Azimuth", u"deg", u"deg", 26548, 26576, 26576, "deg", 1, false},
    {20004, u"Coordinate System", u"", u"", 26549, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     true},
    {20005, u"Track Reference", u"", u"", 26550, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     true},
    {20006, u"Velocity Reference", u"", u"", 26551, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     true},
    {20007, u"Depth Reference", u"", u"", 26552, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     true},
    {20008, u"Salinity", u"ppt", u"ppt", 26553, 26577, 26577, "ppt", 1, false},
    {20009, u"Transducer Depth", u"ft", u"m", 26554, 26579, 26578, "m", 2, false},
    {20010, u"Screening Distance", u"ft", u"m", 26555, 26579, 26578, "m", 2, false},
    {20011, u"Left Distance", u"ft", u"m", 26556, 26579, 26578, "m", 1, false},
    {20012, u"Estimated Flow", u"cfs", u"m3/s", 26558, 26581, 26580, "m3/s", 1, false},
    {20013, u"Left Method", u"", u"", 26557, kNoUnitStringId, kNoUnitStringId, nullptr, 0, true},
    {20014, u"Right Distance", u"ft", u"m", 26559, 26579, 26578, "m", 1, false},
    {20015, u"Estimated Flow", u"cfs", u"m3/s", 26561, 26581, 26580, "m3/s", 1, false},
    {20016, u"Right Method", u"", u"", 26560, kNoUnitStringId, kNoUnitStringId, nullptr, 0, true},
    {20017, u"Rated Discharge", u"cfs", u"m3/s", 26562, 26581, 26580, "m3/s", 1, false},
    {20018, u"Top Fit Type", u"", u"", 26564, kNoUnitStringId, kNoUnitStringId, nullptr, 0, true},
    {20019, u"Top Use Cells", u"", u"", 26565, kNoUnitStringId, kNoUnitStringId, nullptr, 0, true},
    {20020, u"Top Exponent", u"", u"", 26566, kNoUnitStringId, kNoUnitStringId, nullptr, 3, false},
    {20021, u"Top Cells", u"", u"", 26567, kNoUnitStringId, kNoUnitStringId, nullptr, 0, false},
    {20022, u"Bottom Fit Type", u"", u"", 26568, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     true},
    {20023, u"Bottom Use Cells", u"", u"", 26569, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     true},
    {20024, u"Bottom Exponent", u"", u"", 26570, kNoUnitStringId, kNoUnitStringId, nullptr, 3,
     false},
    {20025, u"Bottom Cells", u"", u"", 26571, kNoUnitStringId, kNoUnitStringId, nullptr, 0, false},
    {20026, u"Discard last", u"", u"", 26572, kNoUnitStringId, kNoUnitStringId, nullptr, 0, true},
    {20027, u"Discard Cells", u"", u"", 26573, kNoUnitStringId, kNoUnitStringId, nullptr, 0, false},
    {20028, u"Discard %", u"", u"", 26574, kNoUnitStringId, kNoUnitStringId, nullptr, 1, false},
    {20029, u"Measurement Quality", u"", u"", 26563, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     true},
    {20031, u"Disable PC Method", u"", u"", 26575, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     true},
    {20032, u"Temperature", u"F", u"C", 26682, 26687, 26686, "C", 1, false},
    {20033, u"Speed of Sound", u"ft/s", u"m/s", 26683, 26689, 26688, "m/s", 2, false},
    {20034, u"Use Measured Temperature", u"", u"", 26684, kNoUnitStringId, kNoUnitStringId, nullptr,
     0, true},
    {20035, u"Use Fixed SoundSpeed", u"", u"", 26685, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     true},
    {20036, u"Auto-Edge Profiles", u"", u"", 26723, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     false},
    {20037, u"Show Edge Dialog", u"", u"", 26724, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     true},
    {20038, u"Auto-Edge Profiles", u"", u"", 26725, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     false},
    {20039, u"Show Edge Dialog", u"", u"", 26726, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     true},
    {20040, u"Top Percentage", u"", u"", 26727, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     false},
    {20041, u"Bottom Percentage", u"", u"", 26728, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     false},
    {20042, u"Composite Tracks", u"", u"", 26729, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     true},
    {20043, u"Heading Source", u"", u"", 26730, kNoUnitStringId, kNoUnitStringId, nullptr, 0, true},
    {20044, u"Heading Correction", u"deg", u"deg", 26384, 26576, 26576, "deg", 1, false},
    {20045, u"Gps Application", u"", u"", 26745, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     true},
    {20046, u"Gps Select", u"", u"", 26748, kNoUnitStringId, kNoUnitStringId, nullptr, 0, true},
    {20047, u"Measurement Method", u"", u"", 26749, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     true},
    {20048, u"Color Code Status", u"", u"", 26768, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     true},
    {20049, u"Hdt Heading Correction", u"deg", u"deg", 26769, 26576, 26576, "deg", 1, false},
    {20050, u"X Offset", u"ft", u"m", 26772, 26579, 26578, "m", 1, false},
    {20051, u"Y Offset", u"ft", u"m", 26773, 26579, 26578, "m", 1, false},
    {20052, u"Start Gauge Height", u"ft", u"m", 26774, 26579, 26578, "m", 1, false},
    {20053, u"End Gauge Height", u"ft", u"m", 26775, 26579, 26578, "m", 1, false},
    {20054, u"Start GH Observation Time", u"", u"", 26776, kNoUnitStringId, kNoUnitStringId,
     nullptr, 0, true},
    {20055, u"End GH Observation Time", u"", u"", 26777, kNoUnitStringId, kNoUnitStringId, nullptr,
     0, true},
    {20056, u"Radio Transmit Power", u"", u"", 27353, kNoUnitStringId, kNoUnitStringId, nullptr, 0,
     true},
};

// The system results: no units, no decimals, all choices.
struct ResultRow {
    // Must lie from kResultIdFirst to kResultIdLast. A row outside that range could be reached
    // through FindResultEntry, but Find would look for it in the setup list.
    int32_t id;
    const char16_t* label;
    // Cannot be computed from the id: 21003 and 21005 use 26734 and 26735, while 21004 between
    // them uses 27193.
    int32_t labelStringId;
};

// Both result tables must hold the same ids, because the member rows that give the results their
// place in the block do not depend on the layout.
const ResultRow kResultRows[] = {
    {21000, u" ", 26545},
    {21001, u"CompassCal H", 26732},
    {21002, u"CompassCal V", 26733},
    {21003, u"CompassCal Q", 26734},
    {21004, u"CompassCal Type", 27193},
    {21005, u"CompassCal M", 26735},
    {21006, u"CompassCal Duration", 27194},
    {21007, u"CompassCal Time", 26736},
    {21008, u"SystemTest Battery", 26737},
    {21009, u"SystemTest Digital", 26738},
    {21010, u"SystemTest Compass", 26739},
    {21011, u"SystemTest Temperature", 26740},
    {21012, u"SystemTest Time", 26741},
    {21013, u"SetTime Status", 26742},
    {21014, u"SetTime PreviousTime", 26743},
    {21015, u"SetTime NewTime", 26744},
};

// The stationary setup table (ids 20000 to 20038; 20030 has no entry): the moving-boat
// columns plus the "UserSetup"-kept flag and the display conversion.
struct StationSetupRow {
    // The columns both layouts share, held as one member so that EntryOf can fill the common part
    // of an entry for either table.
    SetupRow row;
    // Copied to userSetupKept. Rows with false have a factor of 1 and an offset of 0 even where
    // the two units differ, as in 20011 with ft and m, so a factor of 1 does not mean that the
    // units agree.
    bool kept;
    // Applied first, to get from the stored number to the metric one. 20002 has 0.01, so a stored
    // 1250 becomes 12.5 deg.
    double rawScale;
    // Multiplies the metric value, that is, after rawScale. For 20009 a depth of 2 m gives 2 x
    // 3.28084 = 6.56168 ft, or 6.56 with its two decimals.
    double englishFactor;
    // Added last. Only 20037 has one: 20 C gives 20 x 1.8 + 32 = 68 F, while adding before
    // multiplying would give 93.6.
    double englishOffset;
};

// Equal to kNoUnitStringId, so a test for "no unit" works the same on the entries of both layouts.
constexpr int32_t kNoUnit = kNoUnitStringId;
// The temperatures and the sound speed name their units by the moving-boat rows' texts
// (26686-26689): 26710-26713 are other texts in the shared tables.
const StationSetupRow kStationSetupRows[] = {
    {{20000, u" ", u"", u"", 26545, kNoUnit, kNoUnit, nullptr, 0, true}, false, 1, 1, 0},
    {{20001, u"Start Edge", u"", u"", 26546, kNoUnit, kNoUnit, nullptr, 0, true}, true, 1, 1, 0},
    {{20002, u"Magnetic Declination", u"deg", u"deg", 26547, 26576, 26576, "deg", 1, false},
     true,
     0.01,
     1,
     0},
    {{20003, u"Tagline Azimuth", u"deg", u"deg", 26548, 26576, 26576, "deg", 1, false},
     true,
     0.01,
     1,
     0},
    {{20004, u"Coordinate System", u"", u"", 26549, kNoUnit, kNoUnit, nullptr, 0, true},
     true,
     1,
     1,
     0},
    {{20005, u"Track Reference", u"", u"", 26550, kNoUnit, kNoUnit, nullptr, 0, true},
     true,
     1,
     1,
     0},
    {{20006, u"Velocity Reference", u"", u"", 26551, kNoUnit, kNoUnit, nullptr, 0, true},
     true,
     1,
     1,
     0},
    {{20007, u"Depth Reference", u"", u"", 26552, kNoUnit, kNoUnit, nullptr, 0, true},
     true,
     1,
     1,
     0},
    {{20008, u"Salinity", u"ppt", u"ppt", 26553, 26577, 26577, "ppt", 1, false}, false, 0.01, 1, 0},
    {{20009, u"Transducer Depth", u"ft", u"m", 26554, 26579, 26578, "m", 2, false},
     true,
     1,
     3.28084,
     0},
    {{20010, u"Screening Distance", u"ft", u"m", 26555, 26579, 26578, "m", 2, false},
     true,
     1,
     3.28084,
     0},
    {{20011, u"Left Distance", u"ft", u"m", 26556, 26579, 26578, "m", 1, false}, false, 1, 1, 0},
    {{20012, u"Estimated Flow", u"cfs", u"m3/s", 26558, 26581, 26580, "m3/s", 1, false},
     false,
     1,
     1,
     0},
    {{20013, u"Left Method", u"", u"", 26557, kNoUnit, kNoUnit, nullptr, 0, true}, false, 1, 1, 0},
    {{20014, u"Right Distance", u"ft", u"m", 26559, 26579, 26578, "m", 1, false}, false, 1, 1, 0},
    {{20015, u"Estimated Flow", u"cfs", u"m3/s", 26561, 26581, 26580, "m3/s", 1, false},
     false,
     1,
     1,
     0},
    {{20016, u"Right Method", u"", u"", 26560, kNoUnit, kNoUnit, nullptr, 0, true}, false, 1, 1, 0},
    {{20017, u"Rated Discharge", u"cfs", u"m3/s", 26562, 26581, 26580, "m3/s", 2, false},
     true,
     1,
     35.31467011169671,
     0},
    {{20018, u"Top Fit Type", u"", u"", 26564, kNoUnit, kNoUnit, nullptr, 0, true}, false, 1, 1, 0},
    {{20019, u"Top Use Cells", u"", u"", 26565, kNoUnit, kNoUnit, nullptr, 0, true},
     false,
     1,
     1,
     0},
    {{20020, u"Top Exponent", u"", u"", 26566, kNoUnit, kNoUnit, nullptr, 3, false},
     false,
     1,
     1,
     0},
    {{20021, u"Top Cells", u"", u"", 26567, kNoUnit, kNoUnit, nullptr, 0, false}, false, 1, 1, 0},
    {{20022, u"Bottom Fit Type", u"", u"", 26568, kNoUnit, kNoUnit, nullptr, 0, true},
     false,
     1,
     1,
     0},
    {{20023, u"Bottom Use Cells", u"", u"", 26569, kNoUnit, kNoUnit, nullptr, 0, true},
     false,
     1,
     1,
     0},
    {{20024, u"Bottom Exponent", u"", u"", 26570, kNoUnit, kNoUnit, nullptr, 3, false},
     false,
     1,
     1,
     0},
    {{20025, u"Bottom Cells", u"", u"", 26571, kNoUnit, kNoUnit, nullptr, 0, false},
     false,
     1,
     1,
     0},
    {{20026, u"Discard last", u"", u"", 26572, kNoUnit, kNoUnit, nullptr, 0, true}, false, 1, 1, 0},
    {{20027, u"Discard Cells", u"", u"", 26573, kNoUnit, kNoUnit, nullptr, 0, false},
     false,
     1,
     1,
     0},
    {{20028, u"Discard %", u"", u"", 26574, kNoUnit, kNoUnit, nullptr, 1, false}, false, 1, 1, 0},
    {{20029, u"Measurement Quality", u"", u"", 26563, kNoUnit, kNoUnit, nullptr, 0, true},
     true,
     1,
     1,
     0},
    {{20031, u"Disable PC Method", u"", u"", 26575, kNoUnit, kNoUnit, nullptr, 0, true},
     false,
     1,
     1,
     0},
    {{20032, u"Discharge Method", u"", u"", 26700, kNoUnit, kNoUnit, nullptr, 0, true},
     true,
     1,
     1,
     0},
    {{20033, u"Temperature", u"F", u"C", 26706, 26687, 26686, "C", 1, false}, false, 1, 1, 0},
    {{20034, u"Speed of Sound", u"ft/s", u"m/s", 26707, 26689, 26688, "m/s", 2, false},
     false,
     1,
     1,
     0},
    {{20035, u"Use Measured Temperature", u"", u"", 26708, kNoUnit, kNoUnit, nullptr, 0, true},
     false,
     1,
     1,
     0},
    {{20036, u"Use Fixed SoundSpeed", u"", u"", 26709, kNoUnit, kNoUnit, nullptr, 0, true},
     false,
     1,
     1,
     0},
    {{20037, u"Water Temperature", u"F", u"C", 26847, 26687, 26686, "C", 1, false},
     true,
     1,
     1.8,
     32.0},
    {{20038, u"Radio Transmit Power", u"", u"", 27330, kNoUnit, kNoUnit, nullptr, 0, true},
     false,
     1,
     1,
     0},
};

// Ids and English labels match kResultRows, but most string ids differ. The numbers overlap with
// other uses: 26768 labels 21005 here and 20048 in the moving-boat setup rows, so a string id
// means something only together with its layout.
const ResultRow kStationResultRows[] = {
    {21000, u" ", 26545},
    {21001, u"CompassCal H", 26765},
    {21002, u"CompassCal V", 26766},
    {21003, u"CompassCal Q", 26767},
    {21004, u"CompassCal Type", 27193},
    {21005, u"CompassCal M", 26768},
    {21006, u"CompassCal Duration", 27194},
    {21007, u"CompassCal Time", 26769},
    {21008, u"SystemTest Battery", 26770},
    {21009, u"SystemTest Digital", 26771},
    {21010, u"SystemTest Compass", 26772},
    {21011, u"SystemTest Temperature", 26773},
    {21012, u"SystemTest Time", 26774},
    {21013, u"SetTime Status", 26775},
    {21014, u"SetTime PreviousTime", 26776},
    {21015, u"SetTime NewTime", 26777},
};

// Fills the shared columns and leaves the other members at their defaults: the group stays
// kSettingsGroup, userSetupKept stays false, and scale 1, factor 1 and offset 0 change nothing.
// The stationary build overwrites these last four afterwards.
SetupEntry EntryOf(const SetupRow& row) {
    SetupEntry e;
    e.id = row.id;
    e.label = row.label;
    e.englishUnit = row.englishUnit;
    e.metricUnit = row.metricUnit;
    e.labelStringId = row.labelStringId;
    e.englishUnitStringId = row.englishUnitStringId;
    e.metricUnitStringId = row.metricUnitStringId;
    // A std::string must not be assigned from a null pointer. The member left empty makes
    // ZtsUnit() return null again, so "no unit" survives the copy.
    if (row.ztsUnit) e.ztsUnit = row.ztsUnit;
    e.decimals = row.decimals;
    e.choice = row.choice;
    return e;
}

// Scans in build order, so the first of two equal ids would win. The longest list has 56 entries.
// The result points into the vector and must not outlive it or a rebuild.
const SetupEntry* FindIn(const std::vector<SetupEntry>& list, int32_t id) {
    for (const SetupEntry& e : list) {
        if (e.id == id) return &e;
    }
    // Reached for an id without a row, such as 20030, and for an empty list. The public finders
    // pass the null on, so their callers have to test for it.
    return nullptr;
}

}  // namespace

// layout_ is set before the body runs, which matters because both build steps read it to choose
// their rows.
SetupEntryTable::SetupEntryTable(SetupLayout layout) : layout_(layout) {
    BuildSetupEntries();
    BuildResultEntries();
}

// May be called again and then yields the same entries, but pointers and references into the
// earlier list are no longer valid.
void SetupEntryTable::BuildSetupEntries() {
    setupEntries_.clear();
    if (layout_ == SetupLayout::kStationary) {
        // One allocation for the exact number of rows, so push_back does not move entries while
        // the list grows.
        setupEntries_.reserve(std::size(kStationSetupRows));
        for (const StationSetupRow& row : kStationSetupRows) {
            // The common columns come first; the four stationary columns then replace the defaults
            // that EntryOf left.
            SetupEntry e = EntryOf(row.row);
            e.userSetupKept = row.kept;
            e.rawScale = row.rawScale;
            e.englishFactor = row.englishFactor;
            e.englishOffset = row.englishOffset;
            setupEntries_.push_back(std::move(e));
        }
        // Without this return the moving-boat rows would be appended as well: shared ids would
        // appear twice, and 20039 to 20056 would be found in a layout that does not have them.
        return;
    }
    setupEntries_.reserve(std::size(kSetupRows));
    for (const SetupRow& row : kSetupRows) setupEntries_.push_back(EntryOf(row));
}

// Picks the rows by layout like the setup build, but through one loop, since both result tables
// have the same row type.
void SetupEntryTable::BuildResultEntries() {
    resultEntries_.clear();
    const bool station = layout_ == SetupLayout::kStationary;
    const ResultRow* rows = station ? kStationResultRows : kResultRows;
    // The pointer has lost the array's size, so the count must be chosen by the same flag as the
    // rows. Mixing the two could read past the end of an array.
    const size_t count = station ? std::size(kStationResultRows) : std::size(kResultRows);
    resultEntries_.reserve(count);
    for (const ResultRow& row : std::span(rows, count)) {
        SetupEntry e;
        e.id = row.id;
        e.label = row.label;
        e.labelStringId = row.labelStringId;
        // The row has no columns for units or decimals. They keep their defaults, so ZtsUnit() is
        // null for a result.
        e.choice = true;
        resultEntries_.push_back(std::move(e));
    }
}

// The lists are not mixed: a result id such as 21003 gives null here.
const SetupEntry* SetupEntryTable::FindSetupEntry(int32_t id) const {
    return FindIn(setupEntries_, id);
}

const SetupEntry* SetupEntryTable::FindResultEntry(int32_t id) const {
    return FindIn(resultEntries_, id);
}

// Both ends of the range belong to the results. 21015 goes to the result list, while 21016 goes to
// the setup list, has no row there and gives null.
const SetupEntry* SetupEntryTable::Find(int32_t id) const {
    if (id >= kResultIdFirst && id <= kResultIdLast) return FindResultEntry(id);
    return FindSetupEntry(id);
}

// The local static is built by the first call, and the language guarantees a single construction
// even if several threads make that call together.
const SetupEntryTable& SharedSetupEntryTable() {
    static const SetupEntryTable table;
    return table;
}

// A separate object from the moving-boat table, so asking for one does not build the other.
const SetupEntryTable& SharedStationSetupEntryTable() {
    static const SetupEntryTable table(SetupLayout::kStationary);
    return table;
}

// The neutral error code is 15000 and not 0, so a test for "no error" must compare with kNoError.
void SetupValidator::Reset() {
    errorCode = kNoError;
    text.clear();
    // Taken by reference; a loop over copies would leave the members as they were.
    for (std::u16string& t : wideTexts) t.clear();
}

// Static, so the outcome shows only in the return value and the message; errorCode and the texts
// of a validator do not change.
bool SetupValidator::CheckTrackReference(int32_t trackReference, int32_t coordinateSystem,
                                         std::u16string& message) {
    // Cleared before any return, so a true result cannot leave the text of an earlier refusal
    // behind.
    message.clear();
    // Only 0 and 1 can lead to a refusal. Any other number passes here, not just 2.
    if (coordinateSystem != 0 && coordinateSystem != 1) return true;
    uint32_t stringId = 0;
    // Track reference 3 with coordinate system 1 picks 27066, and 4 with 0 picks 27067. Track
    // reference 0 or 1 falls through to true.
    if (trackReference == 2 || trackReference == 3) stringId = kStrGpsTrackNeedsEnu;
    else if (trackReference == 4) stringId = kStrOptimizedTrackNeedsEnu;
    else return true;
    // Loaded on each refusal and not cached, so a change of language shows in the next message.
    message = Localizer::LoadStringW(stringId);
    return false;
}

}  // namespace tessaro
