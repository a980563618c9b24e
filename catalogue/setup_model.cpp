/*
 * Keeps setup values and system results as raw byte blocks and moves them between those blocks,
 * ZTS records, sample data and settings. Static rows map an id to a member path, a byte offset and
 * a type, and single values are read and written through them. current_ is the setup in use,
 * field_ is the copy it is compared with and reset to, and results_ holds the system results.
 * Loading a setup from a record refreshes both setup copies, while storing writes current_.
 * LoadFromSample fills the blocks first and then lets bound records replace them.
 */
#include "catalogue/setup_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/localizer.h"
#include "base/text.h"
#include "records/sample_tables.h"
#include "records/zts_binary.h"
#include "records/zts_units.h"

namespace tessaro {

namespace {

// One row ties an id to its place in a block. The row does not say which block, so a setup row
// must be used with a setup block and a result row with results_.
struct FieldRow {
    int32_t id;
    // Serves as the field path in a record, as the entry name in the settings and as the key of
    // FindSetupIdByName, so a changed spelling breaks the reading of existing data.
    const char* path;
    uint16_t offset;
    // Decides how many bytes are read and written, so it must match the size of the member. A
    // four-byte type on measurementQuality at 38 would also cover the flags at 39 to 41.
    uint8_t type;
};

// Offsets are taken from the struct itself, nested members included, so a row follows its member
// if the struct changes. The casts lose nothing: the largest offset checked below is 776.
#define SETUP_AT(member) uint16_t(offsetof(SetupBlock, member))
#define RESULT_AT(member) uint16_t(offsetof(SystemResultsBlock, member))

// The members of "RiverUserSetup" and where the setup block keeps them. 20000, 20030
// and 20056 have no field.
const FieldRow kSetupFields[] = {
    {20001, "startEdge", SETUP_AT(startEdge), kZtsWord},
    {20002, "magneticDeclination", SETUP_AT(magneticDeclination), kZtsFloat},
    {20003, "transectAzimuth", SETUP_AT(transectAzimuth), kZtsFloat},
    {20004, "coordinateSystem", SETUP_AT(coordinateSystem), kZtsWord},
    {20005, "trackReference", SETUP_AT(trackReference), kZtsWord},
    {20006, "velocityReference", SETUP_AT(velocityReference), kZtsWord},
    {20007, "depthReference", SETUP_AT(depthReference), kZtsWord},
    {20008, "userSalinity", SETUP_AT(userSalinity), kZtsFloat},
    {20009, "sensorDepth", SETUP_AT(sensorDepth), kZtsFloat},
    {20010, "screeningDistance", SETUP_AT(screeningDistance), kZtsFloat},
    {20011, "Edges[0].DistanceToBank", SETUP_AT(edges[0].distanceToBank), kZtsFloat},
    {20012, "Edges[0].EstimatedQ", SETUP_AT(edges[0].estimatedQ), kZtsFloat},
    {20013, "Edges[0].Method", SETUP_AT(edges[0].method), kZtsWord},
    {20014, "Edges[1].DistanceToBank", SETUP_AT(edges[1].distanceToBank), kZtsFloat},
    {20015, "Edges[1].EstimatedQ", SETUP_AT(edges[1].estimatedQ), kZtsFloat},
    {20016, "Edges[1].Method", SETUP_AT(edges[1].method), kZtsWord},
    {20017, "RatedDischarge", SETUP_AT(ratedDischarge), kZtsDouble},
    {20018, "riverExtrapolationSettings.Top.nFitType", SETUP_AT(top.fitType), kZtsByte},
    {20019, "riverExtrapolationSettings.Top.nEntireProfile", SETUP_AT(top.entireProfile), kZtsByte},
    {20020, "riverExtrapolationSettings.Top.dExponent", SETUP_AT(top.exponent), kZtsFloat},
    {20021, "riverExtrapolationSettings.Top.nCells", SETUP_AT(top.cells), kZtsLong},
    {20022, "riverExtrapolationSettings.Bottom.nFitType", SETUP_AT(bottom.fitType), kZtsByte},
    {20023, "riverExtrapolationSettings.Bottom.nEntireProfile", SETUP_AT(bottom.entireProfile),
     kZtsByte},
    {20024, "riverExtrapolationSettings.Bottom.dExponent", SETUP_AT(bottom.exponent), kZtsFloat},
    {20025, "riverExtrapolationSettings.Bottom.nCells", SETUP_AT(bottom.cells), kZtsLong},
    {20026, "riverExtrapolationSettings.nDiscardType", SETUP_AT(discardType), kZtsByte},
    {20027, "riverExtrapolationSettings.nDiscardCells", SETUP_AT(discardCells), kZtsLong},
    {20028, "riverExtrapolationSettings.dDiscardPercent", SETUP_AT(discardPercent), kZtsFloat},
    {20029, "MeasurementQuality", SETUP_AT(measurementQuality), kZtsByte},
    {20031, "disableAutoVelocity", SETUP_AT(disableAutoVelocity), kZtsByte},
    {20032, "userTemperature", SETUP_AT(userTemperature), kZtsFloat},
    {20033, "fixedSoundSpeed", SETUP_AT(fixedSoundSpeed), kZtsFloat},
    {20034, "useMeasuredTemperature", SETUP_AT(useMeasuredTemperature), kZtsByte},
    {20035, "useFixedSoundSpeed", SETUP_AT(useFixedSoundSpeed), kZtsByte},
    {20036, "Edges[0].EdgeProfiles", SETUP_AT(edges[0].edgeProfiles), kZtsByte},
    {20037, "Edges[0].ShowEdgeDialog", SETUP_AT(edges[0].showEdgeDialog), kZtsByte},
    {20038, "Edges[1].EdgeProfiles", SETUP_AT(edges[1].edgeProfiles), kZtsByte},
    {20039, "Edges[1].ShowEdgeDialog", SETUP_AT(edges[1].showEdgeDialog), kZtsByte},
    {20040, "riverExtrapolationSettings.Top.nPercentage", SETUP_AT(top.percentage), kZtsByte},
    {20041, "riverExtrapolationSettings.Bottom.nPercentage", SETUP_AT(bottom.percentage), kZtsByte},
    {20042, "useCompositeTracks", SETUP_AT(useCompositeTracks), kZtsByte},
    {20043, "headingSource", SETUP_AT(headingSource), kZtsByte},
    {20044, "headingCorrection", SETUP_AT(headingCorrection), kZtsFloat},
    {20045, "gpsApplication", SETUP_AT(gpsApplication), kZtsByte},
    {20046, "gpsConnectedStatus", SETUP_AT(gpsConnectedStatus), kZtsByte},
    {20047, "measurementMethodStatus", SETUP_AT(measurementMethodStatus), kZtsByte},
    {20048, "ColorCodeStatus", SETUP_AT(colorCodeStatus), kZtsByte},
    {20049, "hdtHeadingCorrection", SETUP_AT(hdtHeadingCorrection), kZtsFloat},
    {20050, "offsetX", SETUP_AT(offsetX), kZtsFloat},
    {20051, "offsetY", SETUP_AT(offsetY), kZtsFloat},
    {20052, "startGaugeHeight", SETUP_AT(startGaugeHeight), kZtsLong},
    {20053, "endGaugeHeight", SETUP_AT(endGaugeHeight), kZtsLong},
    {20054, "startGaugeHeightObservationTime", SETUP_AT(startGaugeHeightObservationTime),
     kZtsTime64},
    {20055, "endGaugeHeightObservationTime", SETUP_AT(endGaugeHeightObservationTime), kZtsTime64},
};

// The system results in the instrument's "Setup" variable. 21000 has no field.
const FieldRow kResultFields[] = {
    {21001, "systemResultsSetup.compassCal_H", RESULT_AT(compassCalH), kZtsByte},
    {21002, "systemResultsSetup.compassCal_V", RESULT_AT(compassCalV), kZtsByte},
    {21003, "systemResultsSetup.compassCal_Q", RESULT_AT(compassCalQ), kZtsByte},
    {21004, "systemResultsSetup.compassCal_Type", RESULT_AT(compassCalType), kZtsByte},
    {21005, "systemResultsSetup.compassCal_M", RESULT_AT(compassCalM), kZtsFloat},
    {21006, "systemResultsSetup.compassCal_Duration", RESULT_AT(compassCalDuration), kZtsLong},
    {21007, "systemResultsSetup.compassCal_Time", RESULT_AT(compassCalTime), kZtsTime64},
    {21008, "systemResultsSetup.systemTest_Battery", RESULT_AT(systemTestBattery), kZtsShort},
    {21009, "systemResultsSetup.systemTest_Digital", RESULT_AT(systemTestDigital), kZtsShort},
    {21010, "systemResultsSetup.systemTest_Compass", RESULT_AT(systemTestCompass), kZtsShort},
    {21011, "systemResultsSetup.systemTest_TemperatureSensor",
     RESULT_AT(systemTestTemperatureSensor), kZtsShort},
    {21012, "systemResultsSetup.systemTest_Time", RESULT_AT(systemTestTime), kZtsTime64},
    {21013, "systemResultsSetup.setTime_Status", RESULT_AT(setTimeStatus), kZtsByte},
    {21014, "systemResultsSetup.setTime_PreviousTime", RESULT_AT(setTimePreviousTime), kZtsTime64},
    {21015, "systemResultsSetup.setTime_NewTime", RESULT_AT(setTimeNewTime), kZtsTime64},
};

// The stationary program keeps the moving-boat members up to 20031 and these after
// them; 20032 and 20037 have a member path but no field in the block (type none), and
// no id above 20037 has one.
const FieldRow kStationTailFields[] = {
    {20032, "dischargeMethod", 0, kZtsNoData},
    {20033, "userTemperature", SETUP_AT(userTemperature), kZtsFloat},
    {20034, "fixedSoundSpeed", SETUP_AT(fixedSoundSpeed), kZtsFloat},
    {20035, "useMeasuredTemperature", SETUP_AT(useMeasuredTemperature), kZtsByte},
    {20036, "useFixedSoundSpeed", SETUP_AT(useFixedSoundSpeed), kZtsByte},
    {20037, "WaterTemperature", 0, kZtsNoData},
};
// The last id with the same member in both layouts. Above it the numbers shift: userTemperature is
// 20032 for the moving boat and 20033 for the stationary layout.
constexpr int32_t kSharedFieldLast = 20031;

#undef SETUP_AT
#undef RESULT_AT

// The byte offsets the instrument's variables have.
static_assert(offsetof(SetupBlock, userTemperature) == 0);
static_assert(offsetof(SetupBlock, userSalinity) == 4);
static_assert(offsetof(SetupBlock, magneticDeclination) == 8);
static_assert(offsetof(SetupBlock, sensorDepth) == 12);
static_assert(offsetof(SetupBlock, fixedSoundSpeed) == 16);
static_assert(offsetof(SetupBlock, coordinateSystem) == 20);
static_assert(offsetof(SetupBlock, velocityReference) == 22);
static_assert(offsetof(SetupBlock, trackReference) == 24);
static_assert(offsetof(SetupBlock, depthReference) == 26);
static_assert(offsetof(SetupBlock, screeningDistance) == 28);
static_assert(offsetof(SetupBlock, transectAzimuth) == 32);
static_assert(offsetof(SetupBlock, startEdge) == 36);
static_assert(offsetof(SetupBlock, measurementQuality) == 38);
// The single-byte members from 38 to 43 follow one another without gaps, so a write that is one
// byte too wide would change the next flag.
static_assert(offsetof(SetupBlock, disableAutoVelocity) == 39);
static_assert(offsetof(SetupBlock, useMeasuredTemperature) == 40);
static_assert(offsetof(SetupBlock, useFixedSoundSpeed) == 41);
static_assert(offsetof(SetupBlock, useCompositeTracks) == 42);
static_assert(offsetof(SetupBlock, colorCodeStatus) == 43);
static_assert(offsetof(SetupBlock, edges) == 44);
// Checks the second edge. Edges start at 44 and an edge takes 12 bytes, so edges[1] starts at 56
// and its method, 8 bytes in, is at 64.
static_assert(offsetof(SetupBlock, edges) + sizeof(SetupEdge) + offsetof(SetupEdge, method) == 64);
static_assert(offsetof(SetupBlock, edges) + offsetof(SetupEdge, showEdgeDialog) == 55);
// 68 is no multiple of 8, so this double is not on its natural boundary. Values are therefore
// copied with memcpy instead of being read through a cast pointer.
static_assert(offsetof(SetupBlock, ratedDischarge) == 68);
static_assert(offsetof(SetupBlock, top) == 76);
static_assert(offsetof(SetupBlock, top) + offsetof(SetupExtrapolationFit, exponent) == 80);
static_assert(offsetof(SetupBlock, top) + offsetof(SetupExtrapolationFit, cells) == 84);
static_assert(offsetof(SetupBlock, bottom) == 88);
static_assert(offsetof(SetupBlock, bottom) + offsetof(SetupExtrapolationFit, percentage) == 90);
static_assert(offsetof(SetupBlock, bottom) + offsetof(SetupExtrapolationFit, cells) == 96);
static_assert(offsetof(SetupBlock, discardType) == 100);
static_assert(offsetof(SetupBlock, discardCells) == 104);
static_assert(offsetof(SetupBlock, discardPercent) == 108);
static_assert(offsetof(SetupBlock, headingSource) == 112);
static_assert(offsetof(SetupBlock, measurementMethodStatus) == 115);
static_assert(offsetof(SetupBlock, headingCorrection) == 116);
static_assert(offsetof(SetupBlock, hdtHeadingCorrection) == 120);
static_assert(offsetof(SetupBlock, offsetX) == 124);
static_assert(offsetof(SetupBlock, offsetY) == 128);
static_assert(offsetof(SetupBlock, startGaugeHeight) == 132);
static_assert(offsetof(SetupBlock, endGaugeHeight) == 136);
// The two time stamps take 8 bytes each, from 140 and from 148, so the unused part starts at 156.
static_assert(offsetof(SetupBlock, startGaugeHeightObservationTime) == 140);
static_assert(offsetof(SetupBlock, endGaugeHeightObservationTime) == 148);
static_assert(offsetof(SetupBlock, unused) == 156);
static_assert(offsetof(SystemResultsBlock, compassCalH) == 692);
static_assert(offsetof(SystemResultsBlock, compassCalType) == 695);
// Offsets do not follow the id order here: the duration (21006) is at 696 and compassCalM (21005)
// at 712.
static_assert(offsetof(SystemResultsBlock, compassCalDuration) == 696);
static_assert(offsetof(SystemResultsBlock, compassCalM) == 712);
static_assert(offsetof(SystemResultsBlock, compassCalTime) == 716);
static_assert(offsetof(SystemResultsBlock, systemTestBattery) == 724);
static_assert(offsetof(SystemResultsBlock, systemTestTemperatureSensor) == 730);
// The temperature sensor result ends at 732, so 24 bytes lie between it and this time stamp. No
// row addresses them.
static_assert(offsetof(SystemResultsBlock, systemTestTime) == 756);
static_assert(offsetof(SystemResultsBlock, setTimeStatus) == 764);
static_assert(offsetof(SystemResultsBlock, setTimePreviousTime) == 768);
static_assert(offsetof(SystemResultsBlock, setTimeNewTime) == 776);

// Taking the array by reference lets the compiler deduce its length, so one function serves all
// three tables. The row returned is static data and stays valid.
template <size_t N>
const FieldRow* FindRow(const FieldRow (&rows)[N], int32_t id) {
    for (const FieldRow& r : rows) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

uint32_t FieldWidth(uint8_t type) { return ZtsTypeSize(type); }

// The setup member row of an id in a layout.
const FieldRow* FindSetupRow(int32_t id, SetupLayout layout) {
    // Ids above 20031 must not fall through to the moving-boat rows, where the same numbers name
    // other members. Stationary 20036 is useFixedSoundSpeed, while the moving-boat table has an
    // edge's profile count there.
    if (layout == SetupLayout::kStationary && id > kSharedFieldLast)
        return FindRow(kStationTailFields, id);
    return FindRow(kSetupFields, id);
}

// The ids a layout version has. Moving boat: up to 102 none of 20032 to 20055, up to
// 150 none of 20036 to 20055. Stationary: up to 102 none of 20033 to 20036.
bool VersionHasId(int32_t id, uint16_t version, SetupLayout layout) {
    // 20032 and 20037 pass for any version, which does no harm because they have no field: loading
    // and storing skip them.
    if (layout == SetupLayout::kStationary)
        return !(version <= kSetupVersionBasic && id >= 20033 && id <= 20036);
    if (version <= kSetupVersionBasic && id >= 20032 && id <= 20055) return false;
    // Versions up to kSetupVersionBasic were already refused these ids by the line before. With
    // version 120, for example, 20033 is accepted and 20036 is not.
    if (version <= kSetupVersionSoundSpeed && id >= 20036 && id <= 20055) return false;
    return true;
}

// Both parts are needed: the definition gives the layout of the fields and the data holds their
// bytes.
bool IsBound(const ZtsNamedRecord& r) {
    return r.Definition() != nullptr && r.record.GetData() != nullptr;
}

// The floating-point tolerance of IsChangedFromField.
bool FloatsDiffer(double current, double field) {
    const double t = std::max(std::fabs(current) * 1e-6, std::fabs(field) * 1e-6);
    return current < field - t || current > field + t;
}

}  // namespace

// Leaves the output untouched when the id has no row. True does not promise a field: stationary
// 20032 and 20037 come back with type kZtsNoData and offset 0.
bool GetSetupFieldLayout(int32_t id, SetupFieldLayout& layout, SetupLayout tableLayout) {
    const FieldRow* r = FindSetupRow(id, tableLayout);
    if (r == nullptr) return false;
    layout = {r->offset, r->type};
    return true;
}

// Takes no layout, since both programs use the same result members.
bool GetResultFieldLayout(int32_t id, SetupFieldLayout& layout) {
    const FieldRow* r = FindRow(kResultFields, id);
    if (r == nullptr) return false;
    layout = {r->offset, r->type};
    return true;
}

// Setup and result ids do not overlap, so trying one table after the other is unambiguous, and the
// layout does not matter for a result id. An id without a row gives an empty string.
std::string GetSetupFieldName(int32_t id, SetupLayout layout) {
    const FieldRow* r = FindSetupRow(id, layout);
    if (r == nullptr) r = FindRow(kResultFields, id);
    return r ? std::string(r->path) : std::string();
}

// Ignores case and returns 0 for a null or unknown path, as no row has id 0. The answer depends on
// the layout: "userTemperature" gives 20032 for the moving boat and 20033 for the stationary one.
// Result paths are not searched.
int32_t FindSetupIdByName(const char* path, SetupLayout layout) {
    if (path == nullptr) return 0;
    // Runs to the moving-boat end for both layouts. Stationary ids above 20037 have no row and are
    // passed over.
    for (int32_t id = kSetupIdFirst; id <= kSetupIdLast; ++id) {
        const FieldRow* r = FindSetupRow(id, layout);
        if (r != nullptr && CompareTextNoCase(r->path, path) == 0) return id;
    }
    return 0;
}

SetupModel::SetupModel(const SetupEntryTable& table, Localizer* localizer)
    : table_(table), localizer_(localizer) {}

// Gives the stored value without a unit conversion, which is what the store methods need, since
// they name the unit to the record themselves.
bool SetupModel::ReadBlockValue(const uint8_t* block, int32_t id, bool result,
                                ZtsValue& value) const {
    SetupFieldLayout layout;
    if (!(result ? GetResultFieldLayout(id, layout) : GetSetupFieldLayout(id, layout, Layout())))
        return false;
    // Tested before the offset is used: the 0 in such a row is no real place, and userTemperature
    // lives at offset 0.
    if (layout.type == kZtsNoData) {
        value = ZtsValue();  // a member without a field: an empty value
        return true;
    }
    const size_t size = result ? kSystemResultsBlockSize : kSetupBlockSize;
    const uint32_t width = FieldWidth(layout.type);
    // The reader is told how many bytes remain from the offset to the end of the block, so the
    // limit shrinks as the offset grows.
    return ReadZtsValue(block + layout.offset, uint32_t(size - layout.offset), layout.type,
                        uint16_t(width), value);
}

// Works on any setup block handed to it, not just on a model's own; GetValue passes current_. It
// needs both a table entry for the unit and a member row for the place, and value stays unchanged
// when it returns false.
bool ReadSetupBlockValue(const SetupEntryTable& table, const uint8_t* block, int32_t id,
                         ZtsValue& value, const char* units) {
    const SetupEntry* entry = table.FindSetupEntry(id);
    SetupFieldLayout layout;
    if (entry == nullptr || block == nullptr || !GetSetupFieldLayout(id, layout, table.Layout()))
        return false;
    if (layout.type == kZtsNoData) {
        value = ZtsValue();  // a member without a field: an empty value
        return true;
    }
    ZtsValue raw;
    if (!ReadZtsValue(block + layout.offset, uint32_t(kSetupBlockSize - layout.offset),
                      layout.type, uint16_t(FieldWidth(layout.type)), raw)) {
        return false;
    }
    // A null or empty unit name means the entry's own unit, so source and target are then the
    // same.
    const char* to = (units && units[0]) ? units : entry->ZtsUnit();
    value = ConvertZtsUnits(raw, entry->ZtsUnit(), to);
    return true;
}

// Reads the setup in use. A change made without alsoField shows here but not in field_.
bool SetupModel::GetValue(int32_t id, ZtsValue& value, const char* units) const {
    return ReadSetupBlockValue(table_, current_.data(), id, value, units);
}

bool SetupModel::GetResultValue(int32_t id, ZtsValue& value, const char* units) const {
    const SetupEntry* entry = table_.FindResultEntry(id);
    ZtsValue raw;
    // 21000 has an entry but no member row, so it passes the first test and fails in
    // ReadBlockValue.
    if (entry == nullptr || !ReadBlockValue(results_.data(), id, true, raw)) return false;
    const char* to = (units && units[0]) ? units : entry->ZtsUnit();
    value = ConvertZtsUnits(raw, entry->ZtsUnit(), to);
    return true;
}

// The common end of SetValue and SetResultValue. The value is converted to the entry's unit, then
// to the field's type in a small buffer, and only then copied into the blocks.
bool SetupModel::WriteBlockValue(int32_t id, bool result, const ZtsValue& value, const char* units,
                                 bool alsoField) {
    const SetupEntry* entry = result ? table_.FindResultEntry(id) : table_.FindSetupEntry(id);
    SetupFieldLayout layout;
    if (entry == nullptr ||
        !(result ? GetResultFieldLayout(id, layout) : GetSetupFieldLayout(id, layout, Layout()))) {
        return false;
    }
    if (layout.type == kZtsNoData) return true;  // no field: nothing changes
    // Here the unit name describes the value coming in, the opposite direction to the read
    // methods. For 20009, 250 given in "mm" is kept as 0.25, because the entry's unit is m.
    const char* from = (units && units[0]) ? units : entry->ZtsUnit();
    ZtsValue converted = ConvertZtsUnits(value, from, entry->ZtsUnit());
    // A time stamp's integer reading is 0: take its bits as a 64-bit integer.
    if (converted.GetKind() == kZtsTime64) converted.ConvertTo(kZtsInt64);
    // Time stamps go in as 64-bit integers.
    const uint8_t storeAs = layout.type == kZtsTime64 ? uint8_t(kZtsInt64) : layout.type;
    const uint32_t width = FieldWidth(layout.type);
    // Eight bytes hold the widest types in the rows, the double and the time stamp. Because the
    // conversion goes here first, a failure leaves the blocks as they were.
    uint8_t bytes[8] = {};
    if (!WriteZtsValue(bytes, width, storeAs, uint16_t(width), converted)) return false;
    if (result) {
        std::memcpy(results_.data() + layout.offset, bytes, width);
    } else {
        std::memcpy(current_.data() + layout.offset, bytes, width);
        // Writing field_ too makes the new value the one to compare with, so IsChangedFromField
        // then reports no change for this id.
        if (alsoField) std::memcpy(field_.data() + layout.offset, bytes, width);
    }
    return true;
}

bool SetupModel::SetValue(int32_t id, const ZtsValue& value, const char* units, bool alsoField) {
    return WriteBlockValue(id, false, value, units, alsoField);
}

// The flag for field_ is false because the results exist in a single copy.
bool SetupModel::SetResultValue(int32_t id, const ZtsValue& value, const char* units) {
    return WriteBlockValue(id, true, value, units, false);
}

// Compares the two setup copies. Floating-point members use the relative tolerance, while bytes,
// words and longs must match bit for bit. An id without a row counts as unchanged.
bool SetupModel::IsChangedFromField(int32_t id) const {
    SetupFieldLayout layout;
    if (!GetSetupFieldLayout(id, layout, Layout())) return false;
    const uint8_t* c = current_.data() + layout.offset;
    const uint8_t* f = field_.data() + layout.offset;
    switch (layout.type) {
        case kZtsFloat: {
            float cv, fv;
            // Copied out bytewise because the block promises no alignment for its members;
            // ratedDischarge, for one, sits at offset 68.
            std::memcpy(&cv, c, 4);
            std::memcpy(&fv, f, 4);
            return FloatsDiffer(cv, fv);
        }
        case kZtsDouble: {
            double cv, fv;
            std::memcpy(&cv, c, 8);
            std::memcpy(&fv, f, 8);
            return FloatsDiffer(cv, fv);
        }
        // Time stamps are never reported as changed, which agrees with ResetToField leaving them
        // alone.
        case kZtsTime64: return false;
        default: return std::memcmp(c, f, FieldWidth(layout.type)) != 0;
    }
}

// Brings back the value of one id from field_. For a time stamp nothing is copied, yet the result
// is true, because false stands for an id without a row.
bool SetupModel::ResetToField(int32_t id) {
    SetupFieldLayout layout;
    if (!GetSetupFieldLayout(id, layout, Layout())) return false;
    if (layout.type != kZtsTime64) {
        std::memcpy(current_.data() + layout.offset, field_.data() + layout.offset,
                    FieldWidth(layout.type));
    }
    return true;
}

// Moves one member from a record into the blocks. The record is asked for the value in the entry's
// unit, so no further conversion follows. Any failure returns before the copy and leaves the
// blocks unchanged.
bool SetupModel::ReadRecordField(const ZtsNamedRecord& record, int32_t id, bool result) {
    const SetupEntry* entry = result ? table_.FindResultEntry(id) : table_.FindSetupEntry(id);
    if (entry == nullptr) return false;
    const std::string path = GetSetupFieldName(id, Layout());
    if (path.empty()) return false;
    SetupFieldLayout layout;
    if (!(result ? GetResultFieldLayout(id, layout) : GetSetupFieldLayout(id, layout, Layout())) ||
        layout.type == kZtsNoData)
        return false;
    ZtsValue value;
    if (!record.record.GetField(path.c_str(), entry->ZtsUnit(), value)) return false;
    // The same step as in WriteBlockValue: the time stamp's bits must pass as a 64-bit integer, or
    // its integer reading of 0 would be stored.
    if (value.GetKind() == kZtsTime64) value.ConvertTo(kZtsInt64);
    const uint8_t storeAs = layout.type == kZtsTime64 ? uint8_t(kZtsInt64) : layout.type;
    const uint32_t width = FieldWidth(layout.type);
    uint8_t bytes[8] = {};
    if (!WriteZtsValue(bytes, width, storeAs, uint16_t(width), value)) return false;
    if (result) {
        std::memcpy(results_.data() + layout.offset, bytes, width);
    } else {
        // Both copies receive the value, since what the record holds is also what later edits are
        // compared with.
        std::memcpy(field_.data() + layout.offset, bytes, width);
        std::memcpy(current_.data() + layout.offset, bytes, width);
    }
    return true;
}

// Takes the setup from the bound record, or falls back to field_ when none is bound. In both cases
// edits held only in current_ are lost.
void SetupModel::LoadFieldSetup(uint16_t version) {
    if (IsBound(userSetupRecord_)) {
        // Cleared first, so ids the version does not have, and members that fail to read, end as 0
        // and not as values of an earlier record.
        field_.fill(0);
        for (int32_t id = kSetupIdFirst; id <= kSetupIdLast; ++id) {
            if (VersionHasId(id, version, Layout()))
                (void)ReadRecordField(userSetupRecord_, id, false);
        }
    }
    // Outside the test on purpose of both cases: it also brings bytes that no row addresses into
    // line, which the reads of single members do not do.
    current_ = field_;
}

// Writes the setup in use to the bound record and leaves field_ alone, so IsChangedFromField gives
// the same answers afterwards. Without a bound record it does nothing.
void SetupModel::StoreSetup(uint16_t version) {
    if (!IsBound(userSetupRecord_)) return;
    for (int32_t id = kSetupIdFirst; id <= kSetupIdLast; ++id) {
        if (!VersionHasId(id, version, Layout())) continue;
        const SetupEntry* entry = table_.FindSetupEntry(id);
        ZtsValue value;
        // Skips ids without a member row, such as 20000, and members without a field, whose value
        // is empty. What the record holds for them is not overwritten.
        if (entry == nullptr || !ReadBlockValue(current_.data(), id, false, value) ||
            value.IsNoData())
            continue;
        if (value.GetKind() == kZtsTime64) value.ConvertTo(kZtsInt64);
        (void)userSetupRecord_.record.SetField(GetSetupFieldName(id, Layout()).c_str(),
                                               entry->ZtsUnit(), value);
    }
}

// Without a bound record the present results stay, which LoadFromSample depends on to keep what it
// took from the sample.
void SetupModel::LoadResults(uint16_t version) {
    if (!IsBound(resultsRecord_)) return;
    results_.fill(0);
    // Comes after the clearing, so a version without results leaves zeros and not the results of
    // an earlier record.
    if (version <= kSetupVersionResults) return;
    for (int32_t id = kResultIdFirst; id <= kResultIdLast; ++id)
        (void)ReadRecordField(resultsRecord_, id, true);
}

// Uses the same version limit as LoadResults, so a record whose results are not read is not
// written either.
void SetupModel::StoreResults(uint16_t version) {
    if (!IsBound(resultsRecord_) || version <= kSetupVersionResults) return;
    for (int32_t id = kResultIdFirst; id <= kResultIdLast; ++id) {
        const SetupEntry* entry = table_.FindResultEntry(id);
        ZtsValue value;
        // Passes over 21000, which has an entry but no member.
        if (entry == nullptr || !ReadBlockValue(results_.data(), id, true, value)) continue;
        if (value.GetKind() == kZtsTime64) value.ConvertTo(kZtsInt64);
        (void)resultsRecord_.record.SetField(GetSetupFieldName(id).c_str(), entry->ZtsUnit(),
                                             value);
    }
}

// Returns 0 when the value cannot be read, so a caller cannot tell that case from a stored 0.
int16_t SetupModel::GetStartEdge() const {
    ZtsValue v;
    return GetValue(20001, v) ? v.ToInt16() : int16_t(0);
}

// Turns the 0 that FindSetupIdByName gives for an unknown path into -1 for callers of this method.
int32_t SetupModel::IdFromName(const char* path) const {
    const int32_t id = FindSetupIdByName(path, Layout());
    return id == 0 ? -1 : id;
}

// Expects the value in the entry's ZTS unit: "sensorDepth" goes from m to ft. An unknown path
// gives id 0, which has no entry, and the value comes back as it was.
ZtsValue SetupModel::ConvertToEnglishUnits(const char* path, const ZtsValue& value) const {
    const SetupEntry* entry = table_.FindSetupEntry(FindSetupIdByName(path, Layout()));
    if (entry == nullptr) return value;
    const std::string english = Utf16ToUtf8(entry->englishUnit);
    // An entry without an English unit passes null, the same sign for "no unit" that ZtsUnit()
    // uses.
    return ConvertZtsUnits(value, entry->ZtsUnit(), english.empty() ? nullptr : english.c_str());
}

namespace {

// One value of a sample block, read by the file table's layout of that block (the
// element index picks a byte of an array field, or the word that starts there).
ZtsValue SampleBlockValue(uint16_t tableId, const char* name, const uint8_t* block, size_t size,
                          uint32_t index = 0, uint8_t readAs = kZtsNoData) {
    // Stays empty unless a field is found and lies inside the block, so a wrong table id or name
    // gives an empty value and no error.
    ZtsValue value;
    size_t count = 0;
    const TableSpec* tables = MeasurementTables(&count);
    for (size_t t = 0; t < count; ++t) {
        if (tables[t].tableId != tableId) continue;
        for (size_t f = 0; f < tables[t].fieldCount; ++f) {
            const TableField& field = tables[t].fields[f];
            // Names must match exactly, including case, unlike the search in FindSetupIdByName.
            if (std::strcmp(field.name, name) != 0) continue;
            const uint8_t kind = readAs != kZtsNoData ? readAs : field.type;
            const uint32_t width = ZtsTypeSize(kind);
            // The index steps by the size of the field's own type even when readAs asks for a
            // wider one. For a byte array, index 1 is one byte further on, whatever width is read
            // there.
            const size_t at = field.offset + size_t(index) * ZtsTypeSize(field.type);
            // The end of the value is checked, not just its start, because readAs can make it
            // wider than the field.
            if (at + width <= size)
                (void)ReadZtsValue(block + at, uint32_t(width), kind, uint16_t(width), value);
            return value;
        }
    }
    return value;
}

// Works in double so that a scaled integer keeps its fraction: -350 x 0.01 gives -3.5, which an
// integer result would cut.
ZtsValue Scaled(const ZtsValue& v, double scale) { return ZtsValue(v.ToDouble() * scale); }

}  // namespace

// Fills the setup and the results from the raw blocks of one sample, then loads from the records
// where they are bound. Ids have their moving-boat meaning here, for example 20032 for the
// temperature. 20003, 20017 and 20029 are not taken from the sample.
void SetupModel::LoadFromSample(const uint8_t (&userSetup)[228], const SampleAdpProfile& profile,
                                const uint8_t (&extrapolation)[36], const uint8_t (&sensors)[52],
                                uint16_t version) {
    // Ids of the file tables that describe the three blocks. Each must go with its own block,
    // since the field offsets come from the table.
    constexpr uint16_t kUser = 134, kExtrapolation = 149, kSensors = 137;
    auto user = [&](const char* name, uint32_t index = 0, uint8_t as = kZtsNoData) {
        return SampleBlockValue(kUser, name, userSetup, sizeof userSetup, index, as);
    };
    auto extra = [&](const char* name, uint32_t index = 0) {
        return SampleBlockValue(kExtrapolation, name, extrapolation, sizeof extrapolation, index);
    };
    auto sensor = [&](const char* name) {
        return SampleBlockValue(kSensors, name, sensors, sizeof sensors);
    };
    // The true writes field_ as well. This is needed because LoadFieldSetup ends by copying field_
    // over current_, which would otherwise wipe out the sample's values when no record is bound.
    auto set = [&](int32_t id, const ZtsValue& v, const char* units = nullptr) {
        (void)SetValue(id, v, units, true);
    };

    set(20004, user("CoordinateSystem"));
    set(20006, user("VelocityReference"));
    set(20005, user("TrackReference"));
    set(20007, user("DepthReference"));
    set(20002, Scaled(user("MagneticDeclination"), 0.01), "deg");
    // The depth comes from the profile and not from the user setup block, so it is wrapped by
    // hand. It is a word in mm: 300 ends up as 0.3 m.
    ZtsValue depth;
    depth.SetWord(profile.transducerDepth);
    set(20009, depth, "mm");
    set(20010, user("ScreeningDistance"), "mm");
    set(20008, Scaled(user("UserSalinity"), 0.01), "ppt");
    set(20032, Scaled(user("UserTemperature"), 0.01), "C");
    set(20033, user("FixedSoundSpeed"), "m/s");
    set(20034, user("UseMeasuredTemperature"));
    set(20035, user("UseFixedSoundSpeed"));
    set(20031, user("disableAutoVelocity"));
    set(20001, user("startEdge"));
    set(20011, user("DistanceToBank1"), "m");
    set(20012, user("EstimatedQ1"));
    set(20013, user("EdgeMethod1"));
    set(20014, user("DistanceToBank2"), "m");
    set(20015, user("EstimatedQ2"));
    set(20016, user("EdgeMethod2"));
    set(20018, extra("nFitTypeTop"));
    set(20019, extra("nEntireProfileTop"));
    set(20020, extra("dExponentTop"));
    set(20021, extra("nCellsTop"));
    set(20022, extra("nFitTypeBot"));
    set(20023, extra("nEntireProfileBot"));
    set(20024, extra("dExponentBot"));
    set(20025, extra("nCellsBot"));
    set(20026, extra("nDiscardType"));
    set(20027, extra("nDiscardCells"));
    set(20028, extra("dDiscardPercent"));
    set(20036, user("EdgeSpare1", 0));
    set(20037, user("EdgeSpare1", 1));
    set(20038, user("EdgeSpare2", 0));
    set(20039, user("EdgeSpare2", 1));
    set(20040, extra("ExtraSpare2Top", 0));
    set(20041, extra("ExtraSpare2Bot", 0));
    set(20042, user("UseCompositeTracks"));
    set(20043, sensor("HeadingSource"));
    set(20044, Scaled(user("HeadingCorrection"), 0.01), "deg");
    set(20045, user("GpsApplication"));
    set(20046, user("GpsConnectedStatus"));
    set(20047, user("MeasurementMethodStatus"));
    set(20048, user("ColorCodeStatus"));
    set(20049, Scaled(user("HdtHeadingCorrection"), 0.01), "deg");
    set(20050, user("OffsetX"), "mm");
    set(20051, user("OffsetY"), "mm");
    set(20052, Scaled(user("StartGaugeHeight"), 0.1), "mm");
    set(20053, Scaled(user("EndGaugeHeight"), 0.1), "mm");
    set(20054, user("StartGaugeHeightObservationTime"));
    set(20055, user("EndGaugeHeightObservationTime"));

    // Results go in without a unit, since their entries have none.
    auto result = [&](int32_t id, const ZtsValue& v) { (void)SetResultValue(id, v); };
    result(21001, user("compassCal_H"));
    result(21002, user("compassCal_V"));
    result(21003, user("compassCal_Q"));
    // The sample has no field named for this result; its byte is taken from compassCal_Spare1.
    result(21004, user("compassCal_Spare1"));
    // Reads a long that starts at the first element of compassCal_Spare2. Without the explicit
    // type, just one element of the field's own type would be read.
    result(21006, user("compassCal_Spare2", 0, kZtsLong));
    result(21005, user("compassCal_M"));
    // Time stamps need no special care here, as WriteBlockValue turns them into 64-bit integers
    // before storing.
    result(21007, user("compassCal_Time"));
    result(21008, user("systemTest_Battery"));
    result(21009, user("systemTest_Digital"));
    result(21010, user("systemTest_Compass"));
    result(21011, user("systemTest_TemperatureSensor"));
    result(21012, user("systemTest_Time"));
    result(21013, user("setTime_Status"));
    result(21014, user("setTime_PreviousTime"));
    result(21015, user("setTime_NewTime"));

    // Must follow the calls above. With a bound record, field_ is cleared and filled from the
    // record, so the sample's setup values remain only when none is bound.
    LoadFieldSetup(version);
    // Likewise, a bound results record replaces the results set above, and with a version too old
    // for results it leaves zeros.
    LoadResults(version);
}

// Walks the entries that the node holds and not the list of ids, so a member missing from the
// settings keeps its present value, and entries with unknown names are ignored.
void SetupModel::LoadFromSettings(VexLib::CollectionRef& node) {
    VexLib::CollectionRef setup = node.FindNode(kSetupVariableName);
    for (int i = 0; i < setup.Count(); ++i) {
        const int32_t id = FindSetupIdByName(setup.GetName(i).c_str(), Layout());
        SetupFieldLayout layout;
        // The id test comes first because 0 stands for an unknown name. With time stamps and
        // members without a field gone, the default case below can only be a double.
        if (id <= 0 || !GetSetupFieldLayout(id, layout, Layout()) || layout.type == kZtsTime64 ||
            layout.type == kZtsNoData)
            continue;
        VexLib::Variant v = setup.GetValueAt(i);
        // A child node or an empty entry carries no value, and a text that is no
        // number converts to none: the setup keeps its own value then.
        if (v.IsEmptyOrNull()) continue;
        // Text is parsed as a floating-point number whatever the field's type is, and v is
        // replaced by the number. "12" and "12.0" can therefore both reach an integer field.
        if (v.Type() == VexLib::VT_BSTR &&
            !VexLib::Variant::FromFileText(VexLib::VT_R8, v.ToText(), &v))
            continue;
        ZtsValue value;
        switch (layout.type) {
            // The casts keep the low bits and do not clamp: 300 for a byte field becomes 300 - 256
            // = 44.
            case kZtsByte: value.SetByte(uint8_t(v.ToInt64())); break;
            case kZtsShort: value.SetShort(int16_t(v.ToInt64())); break;
            case kZtsWord: value.SetWord(uint16_t(v.ToInt64())); break;
            case kZtsLong: value.SetLong(int32_t(v.ToInt64())); break;
            case kZtsFloat: value.SetFloat(float(v.ToDouble())); break;
            default: value.SetDouble(v.ToDouble()); break;
        }
        (void)SetValue(id, value);
    }
}

// Writes the setup in use, in ascending id order. Time stamps and members without a field are left
// out, the same ones that LoadFromSettings skips.
void SetupModel::SaveToSettings(VexLib::CollectionRef& node, bool cleanNames) const {
    VexLib::CollectionRef setup = node.GetNode(kSetupVariableName);
    for (int32_t id = kSetupIdFirst; id <= kSetupIdLast; ++id) {
        SetupFieldLayout layout;
        ZtsValue value;
        if (!GetSetupFieldLayout(id, layout, Layout()) || layout.type == kZtsTime64 ||
            layout.type == kZtsNoData || !GetValue(id, value))
            continue;
        std::string name = GetSetupFieldName(id, Layout());
        // "Edges[0].Method" becomes "Edges_0__Method". LoadFromSettings compares with the original
        // paths, so it does not recognise a name changed in this way; names without these
        // characters, such as startEdge, stay the same.
        if (cleanNames) {
            std::replace_if(
                name.begin(), name.end(),
                [](char c) { return c == ' ' || c == '.' || c == '[' || c == ']'; }, '_');
        }
        switch (layout.type) {
            case kZtsByte:
                // The value is read as a signed byte, and the cast makes it unsigned again: -56 is
                // written as 200.
                setup.SetValue(name, VexLib::Variant::UI1(uint8_t(value.ToInt8())));
                break;
            case kZtsShort:
            case kZtsWord:
                // Shorts and words share this case and are both written unsigned, so a reading of
                // -1 is saved as 65535.
                setup.SetValue(name, VexLib::Variant::UI2(uint16_t(value.ToInt16())));
                break;
            case kZtsLong: setup.SetValue(name, VexLib::Variant::I4(value.ToInt32())); break;
            case kZtsFloat: setup.SetValue(name, VexLib::Variant::R4(value.ToFloat())); break;
            // Reached by ratedDischarge alone, the one double among the setup members.
            default: setup.SetValue(name, VexLib::Variant::R8(value.ToDouble())); break;
        }
    }
}

}  // namespace tessaro
