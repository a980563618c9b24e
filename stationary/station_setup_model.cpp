/*
 * Keeps station settings in two stores under one set of ids: raw user setup blocks, reached
 * through a record description, and a setup model holding typed values. Display values are
 * computed on demand from a raw member, the entry's scale and, for English units, its factor and
 * offset. Built-in descriptions are installed at construction; SetRecordDescriptions has to run
 * before blocks in another layout are loaded. LoadSetupRecords fills the model, LoadUserSetup
 * fills the blocks, and CopyUserSetupToRiverUserSetup carries block members over to the model.
 * WriteSetupNode exports from both stores into one tree node.
 */
#include "stationary/station_setup_model.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "records/sample_tables.h"

namespace tessaro {

namespace {

// These ids select the built-in tables and also the tables of a SampleInfo, so an id has to mean
// the same record in both.
constexpr uint16_t kUserSetupTable = 134;
constexpr uint16_t kExtrapolationTable = 149;

// The "UserSetup" members of the kept parameters.
struct KeptMember {
    int32_t id;
    // Points to a string literal, which lives as long as the program, so KeptMemberName can hand
    // it out without a copy.
    const char* member;
};
// The names are passed to FindField as written and so follow the record's own spelling, such as
// "Measurement Quality" with its space. An id missing here counts as not kept, whatever its setup
// entry says. LoadUserSetup has its own list of the same ids, so a new member belongs in both.
const KeptMember kKeptMembers[] = {
    {20001, "startEdge"},
    {20002, "MagneticDeclination"},
    {20003, "TaglineAzimuth"},
    {20004, "CoordinateSystem"},
    {20005, "TrackReference"},
    {20006, "VelocityReference"},
    {20007, "DepthReference"},
    {20009, "TransducerDepthInM"},
    {20010, "ScreeningDistanceInM"},
    {20017, "RatedDischarge"},
    {20029, "Measurement Quality"},
    {20032, "StationaryDischargeMethod"},
    {20037, "WaterTemperature"},
};

// Returns nullptr for an unlisted id; callers test for that, or for KeptEntry, before they look
// the name up.
const char* KeptMemberName(int32_t id) {
    for (const KeptMember& k : kKeptMembers) {
        if (k.id == id) return k.member;
    }
    return nullptr;
}

// The found spec is dereferenced directly, so tableId must be one of the tables that StationTables
// lists.
void BuildBuiltInDescription(uint16_t tableId, SampleRecordInfo& info) {
    size_t n = 0;
    const TableSpec* tables = StationTables(&n);
    BuildTableDescription(*FindTable(tables, n, tableId), kMainSampleTableId, info);
}

// The result points into info.tables and lasts only as long as that list is unchanged. With
// duplicate ids the first one wins.
const SampleRecordInfo* FindDescription(const SampleInfo& info, uint16_t tableId) {
    for (const SampleRecordInfo& t : info.tables) {
        if (t.tableId == tableId) return &t;
    }
    return nullptr;
}

// The field lies wholly inside a block of the given size and is byte-aligned.
bool FieldInside(const FieldLocator& l, size_t size) {
    // The end may equal the block size: in 36 bytes, a 4-byte field at offset 32 passes (32 + 4 =
    // 36) and one at 33 does not. The sum is done in size_t.
    return l.bitWidth == 0 && size_t(l.byteOffset) + size_t(l.elementSize) * l.count <= size;
}

bool ReadBlockField(const SampleRecordInfo& info, const uint8_t* block, size_t size,
                    const char* name, ZtsValue& value) {
    // Cleared first, so a failed read leaves no value from an earlier call.
    value.Clear();
    FieldLocator l;
    if (!info.FindField(name, l) || !FieldInside(l, size)) return false;
    return ReadFieldValue(l, block, 0, value, true);
}

// A raw value in the member's type: integers rounded half away from zero and cut to the
// member's width, floats to single precision, doubles unchanged.
ZtsValue RawInType(uint8_t type, double raw) {
    ZtsValue v;
    // Infinity and NaN have no integer reading and become 0. Otherwise the low bits survive the
    // cut: 2.5 gives 3, -2.5 gives -3, and 70000 in a word gives 70000 - 65536 = 4464.
    const uint64_t bits = std::isfinite(raw) ? uint64_t(std::llround(raw)) : 0;
    switch (type) {
        case kZtsChar: v.SetChar(int8_t(uint8_t(bits))); break;
        case kZtsByte: v.SetByte(uint8_t(bits)); break;
        case kZtsShort: v.SetShort(int16_t(uint16_t(bits))); break;
        case kZtsWord: v.SetWord(uint16_t(bits)); break;
        case kZtsLong: v.SetLong(int32_t(uint32_t(bits))); break;
        case kZtsDword: v.SetDword(uint32_t(bits)); break;
        case kZtsFloat: v.SetFloat(float(raw)); break;
        default: v.SetDouble(raw); break;
    }
    return v;
}

// The result is a double whatever type v had: a raw 1234 with scale 0.01 gives 12.34.
ZtsValue Scaled(const ZtsValue& v, double scale) { return ZtsValue(v.ToDouble() * scale); }

// Integer cases keep the low bits of the 64-bit reading, so 300 as a byte becomes 44. A type
// without a case here, such as kZtsDword, comes out as a double.
ZtsValue As(uint8_t type, const ZtsValue& v) {
    ZtsValue out;
    switch (type) {
        case kZtsByte: out.SetByte(uint8_t(v.ToInt64())); break;
        case kZtsShort: out.SetShort(int16_t(v.ToInt64())); break;
        case kZtsWord: out.SetWord(uint16_t(v.ToInt64())); break;
        case kZtsLong: out.SetLong(int32_t(v.ToInt64())); break;
        case kZtsFloat: out.SetFloat(v.ToFloat()); break;
        case kZtsInt64:
            // A time stamp keeps its bits (its integer reading would be 0).
            out = v;
            if (out.GetKind() == kZtsTime64) {
                out.ConvertTo(kZtsInt64);
            } else {
                out.SetInt64(v.ToInt64());
            }
            break;
        default: out.SetDouble(v.ToDouble()); break;
    }
    return out;
}

}  // namespace

StationSetupModel::StationSetupModel(const SetupEntryTable& table, Localizer* localizer,
                                     int32_t owner)
    : model_(table, localizer), owner_(owner) {
    // Both descriptions must be in place before the write below, which finds its member through
    // userSetupInfo_. That write goes to current_ alone and leaves field_ as it was.
    BuildBuiltInDescription(kUserSetupTable, userSetupInfo_);
    BuildBuiltInDescription(kExtrapolationTable, extrapolationInfo_);
    // A fresh measurement shows earth coordinates.
    (void)WriteMember(current_, 20004, 2.0);
}

// Each description is judged on its own, so false can still mean that one of the two was replaced.
// A refused or absent one leaves the previous description in force. Bytes already in current_ and
// field_ are not rearranged for the new layout.
bool StationSetupModel::SetRecordDescriptions(const SampleInfo& info) {
    bool ok = true;
    const SampleRecordInfo* user = FindDescription(info, kUserSetupTable);
    if (user && user->recordSize <= kStationUserSetupSize) {
        userSetupInfo_ = *user;
    } else {
        ok = false;
    }
    const SampleRecordInfo* extrapolation = FindDescription(info, kExtrapolationTable);
    // 36 is the size of the extrapolation block that LoadSetupRecords takes; a longer record could
    // not fit in it.
    if (extrapolation && extrapolation->recordSize <= 36) {
        extrapolationInfo_ = *extrapolation;
    } else {
        ok = false;
    }
    return ok;
}

// Gives nullptr unless the id has an entry, the entry is marked as kept and kKeptMembers names its
// member. The setters and loaders rely on all three.
const SetupEntry* StationSetupModel::KeptEntry(int32_t id) const {
    const SetupEntry* e = model_.Table().FindSetupEntry(id);
    return e && e->userSetupKept && KeptMemberName(id) ? e : nullptr;
}

bool StationSetupModel::ReadMember(const UserSetupBlock& block, const char* name,
                                   ZtsValue& value) const {
    return ReadBlockField(userSetupInfo_, block.data(), block.size(), name, value);
}

// On failure raw is 0, so callers that ignore the result go on with 0. A no-data value counts as a
// failure, which lets LoadUserSetup skip it.
bool StationSetupModel::ReadMember(const UserSetupBlock& block, int32_t id, double& raw) const {
    raw = 0;
    const char* name = KeptMemberName(id);
    ZtsValue v;
    if (name == nullptr || !ReadMember(block, name, v) || v.IsNoData()) return false;
    raw = v.ToDouble();
    return true;
}

// The member's type comes from the description, so the stored number may be rounded or cut and can
// differ from raw when read back. If the lookup fails, the block stays untouched.
bool StationSetupModel::WriteMember(UserSetupBlock& block, int32_t id, double raw) const {
    const char* name = KeptMemberName(id);
    FieldLocator l;
    if (name == nullptr || !userSetupInfo_.FindField(name, l) || !FieldInside(l, block.size()))
        return false;
    return WriteFieldValue(l, block.data(), 0, RawInType(l.type, raw), true);
}

ZtsValue StationSetupModel::Extrapolation(const uint8_t (&block)[36], const char* name) const {
    ZtsValue v;
    (void)ReadBlockField(extrapolationInfo_, block, sizeof block, name, v);
    return v;
}

// With rawScale 0.01, englishFactor 1.8 and englishOffset 32, a raw 2000 shows as 20 metric and 68
// English. Only a null entry returns false; an entry that is not kept, or cannot be read, is shown
// from a raw 0.
bool StationSetupModel::GetEntryDisplayValue(const SetupEntry* entry, double& value,
                                             bool metric) const {
    value = 0;
    if (entry == nullptr) return false;
    double raw = 0;
    if (entry->userSetupKept) (void)ReadMember(current_, entry->id, raw);
    value = raw * entry->rawScale;
    if (!metric) value = value * entry->englishFactor + entry->englishOffset;
    return true;
}

bool StationSetupModel::GetDisplayValue(int32_t id, double& value, bool metric) const {
    return GetEntryDisplayValue(model_.Table().FindSetupEntry(id), value, metric);
}

// True means that the id has an entry, not that a member was read; value is then 0.
bool StationSetupModel::GetRawValue(int32_t id, double& value) const {
    value = 0;
    const SetupEntry* entry = model_.Table().FindSetupEntry(id);
    if (entry == nullptr) return false;
    if (entry->userSetupKept) (void)ReadMember(current_, id, value);
    return true;
}

bool StationSetupModel::SetDisplayValue(int32_t id, double value, bool metric, bool alsoField) {
    const SetupEntry* entry = model_.Table().FindSetupEntry(id);
    if (entry == nullptr) return false;
    // A known id that is not kept in the block is accepted without storing anything, so true tells
    // only that the id exists.
    if (!KeptEntry(id)) return true;
    const double offset = metric ? 0.0 : entry->englishOffset;
    const double scale = metric ? entry->rawScale : entry->rawScale * entry->englishFactor;
    // Inverts GetEntryDisplayValue: with scale 0.01, factor 1.8 and offset 32, an English 68 gives
    // 36 / 0.018 = 2000. The scale must not be zero.
    const double raw = (value - offset) / scale;
    (void)WriteMember(current_, id, raw);
    if (alsoField) (void)WriteMember(field_, id, raw);
    return true;
}

bool StationSetupModel::ResetUserSetupValue(int32_t id) {
    if (model_.Table().FindSetupEntry(id) == nullptr) return false;
    const char* name = KeptMemberName(id);
    FieldLocator l;
    // KeptEntry comes first because it guarantees that name is not null. The bytes are copied as
    // they are, so the field value returns exactly, with no rounding or unit conversion.
    if (KeptEntry(id) && userSetupInfo_.FindField(name, l) && FieldInside(l, field_.size())) {
        std::copy_n(field_.begin() + l.byteOffset, size_t(l.elementSize) * l.count,
                    current_.begin() + l.byteOffset);
    }
    return true;
}

int16_t StationSetupModel::GetStartEdge() const {
    double v = 0;
    if (!GetDisplayValue(20001, v, false)) return 0;
    return int16_t(uint16_t(int64_t(v)));
}

// Ids outside the block are left to the model. For kept ids the stored values are compared, not
// the display values, and a member that cannot be read counts as unchanged.
bool StationSetupModel::IsChangedFromField(int32_t id) const {
    if (model_.Table().FindSetupEntry(id) == nullptr) return false;
    if (!KeptEntry(id)) return model_.IsChangedFromField(id);
    const char* name = KeptMemberName(id);
    ZtsValue current, field;
    if (!ReadMember(current_, name, current) || !ReadMember(field_, name, field)) return false;
    if (current.GetKind() == kZtsFloat || current.GetKind() == kZtsDouble)
        return current.ToDouble() != field.ToDouble();
    return current.ToInt64() != field.ToInt64();
}

// LoadSetupRecords stores this value in degrees Celsius, from hundredths: 2150 becomes 21.5. An
// absent value reads as 0.0, just like a stored zero.
double StationSetupModel::GetUserTemperature() const {
    ZtsValue v;
    return model_.GetValue(20033, v) ? v.ToDouble() : 0.0;
}

double StationSetupModel::GetFixedSoundSpeed() const {
    ZtsValue v;
    return model_.GetValue(20034, v) ? v.ToDouble() : 0.0;
}

// Fills the model only; current_ and field_ are left alone. The sample's values go in first
// because LoadFieldSetup has to run over them.
void StationSetupModel::LoadSetupRecords(const UserSetupBlock& userSetup,
                                         const uint8_t (&extrapolation)[36], uint16_t setupLength) {
    auto user = [&](const char* name) {
        ZtsValue v;
        (void)ReadMember(userSetup, name, v);
        return v;
    };
    auto extra = [&](const char* name) { return Extrapolation(extrapolation, name); };
    auto set = [&](int32_t id, const ZtsValue& v, const char* units = nullptr) {
        (void)model_.SetValue(id, v, units, true);
    };

    set(20008, Scaled(user("UserSalinity"), 0.01), "ppt");
    set(20033, Scaled(user("UserTemperature"), 0.01), "C");
    set(20034, As(kZtsFloat, user("FixedSoundSpeed")), "m/s");
    set(20035, As(kZtsByte, user("UseMeasuredTemperature")));
    set(20036, As(kZtsByte, user("UseFixedSoundSpeed")));
    set(20031, As(kZtsByte, user("disableAutoVelocity")));
    set(20011, As(kZtsFloat, user("DistanceToBank1")), "m");
    set(20012, As(kZtsFloat, user("EstimatedQ1")));
    set(20013, As(kZtsWord, user("EdgeMethod1")));
    set(20014, As(kZtsFloat, user("DistanceToBank2")), "m");
    set(20015, As(kZtsFloat, user("EstimatedQ2")));
    set(20016, As(kZtsWord, user("EdgeMethod2")));
    set(20018, As(kZtsByte, extra("nFitTypeTop")));
    set(20019, As(kZtsByte, extra("nEntireProfileTop")));
    set(20020, As(kZtsFloat, extra("dExponentTop")));
    set(20021, As(kZtsLong, extra("nCellsTop")));
    set(20022, As(kZtsByte, extra("nFitTypeBot")));
    set(20023, As(kZtsByte, extra("nEntireProfileBot")));
    set(20024, As(kZtsFloat, extra("dExponentBot")));
    set(20025, As(kZtsLong, extra("nCellsBot")));
    set(20026, As(kZtsByte, extra("nDiscardType")));
    set(20027, As(kZtsLong, extra("nDiscardCells")));
    set(20028, As(kZtsFloat, extra("dDiscardPercent")));
    // The bound "RiverUserSetup" record wins over the sample for what it carries.
    model_.LoadFieldSetup(setupLength);

    // A setup too short to carry results ends here, and ids 21001 to 21015 are not set from the
    // sample.
    if (setupLength < kStationSetupLengthResults) return;
    auto result = [&](int32_t id, uint8_t type, const char* name) {
        (void)model_.SetResultValue(id, As(type, user(name)));
    };
    result(21001, kZtsByte, "compassCal_H");
    result(21002, kZtsByte, "compassCal_V");
    result(21003, kZtsByte, "compassCal_Q");
    result(21004, kZtsByte, "compassCal_Type");
    result(21006, kZtsLong, "compassCal_Duration");
    result(21005, kZtsFloat, "compassCal_M");
    result(21007, kZtsInt64, "compassCal_Time");
    result(21008, kZtsShort, "systemTest_Battery");
    result(21009, kZtsShort, "systemTest_Digital");
    result(21010, kZtsShort, "systemTest_Compass");
    result(21011, kZtsShort, "systemTest_TemperatureSensor");
    result(21012, kZtsInt64, "systemTest_Time");
    result(21014, kZtsInt64, "setTime_PreviousTime");
    result(21015, kZtsInt64, "setTime_NewTime");
    result(21013, kZtsByte, "setTime_Status");
    model_.LoadResults(setupLength);
}

void StationSetupModel::LoadUserSetup(const UserSetupBlock& userSetup, bool metric,
                                      bool alsoField) {
    // The order in which the values are taken over.
    const int32_t ids[] = {20004, 20006, 20005, 20007, 20002, 20009, 20010,
                           20003, 20001, 20017, 20029, 20037, 20032};
    // With metric true the scale cancels out: a raw 1234 at 0.01 is passed as 12.34 and divided
    // back to 1234, and RawInType rounds off floating-point error for integer members.
    for (int32_t id : ids) {
        const SetupEntry* entry = KeptEntry(id);
        double raw = 0;
        // A member that is absent or has no data is skipped, so the block keeps its earlier value.
        if (entry == nullptr || !ReadMember(userSetup, id, raw)) continue;
        (void)SetDisplayValue(id, raw * entry->rawScale, metric, alsoField);
    }
}

// Writes to the model, not to the blocks, and in physical units: a declination of 1250 becomes
// 12.5 degrees. Of the kept ids, 20032 and 20037 are not copied.
void StationSetupModel::CopyUserSetupToRiverUserSetup(const UserSetupBlock& userSetup) {
    auto user = [&](const char* name) {
        ZtsValue v;
        (void)ReadMember(userSetup, name, v);
        return v;
    };
    auto set = [&](int32_t id, const ZtsValue& v, const char* units = nullptr) {
        (void)model_.SetValue(id, v, units, false);
    };
    set(20004, As(kZtsWord, user("CoordinateSystem")));
    set(20006, As(kZtsWord, user("VelocityReference")));
    set(20005, As(kZtsWord, user("TrackReference")));
    set(20007, As(kZtsWord, user("DepthReference")));
    set(20002, Scaled(user("MagneticDeclination"), 0.01), "deg");
    set(20009, As(kZtsFloat, user("TransducerDepthInM")), "m");
    set(20010, As(kZtsFloat, user("ScreeningDistanceInM")), "m");
    set(20003, Scaled(user("TaglineAzimuth"), 0.01), "deg");
    set(20001, As(kZtsWord, user("startEdge")));
    set(20017, As(kZtsDouble, user("RatedDischarge")), "cms");
    set(20029, As(kZtsByte, user("Measurement Quality")));
}

// Ids without an entry, a model value or a field layout are passed over, so gaps in the range do
// no harm.
bool StationSetupModel::WriteSetupNode(VexLib::CollectionRef& tree, bool sanitise) const {
    VexLib::CollectionRef node = tree.GetNode(kSetupVariableName);
    for (int32_t id = kSetupIdFirst; id <= kStationSetupIdLast; ++id) {
        const SetupEntry* entry = model_.Table().FindSetupEntry(id);
        ZtsValue value;
        SetupFieldLayout layout;
        if (entry == nullptr || !model_.GetValue(id, value) ||
            !GetSetupFieldLayout(id, layout, model_.Layout()))
            continue;
        std::string key = GetSetupFieldName(id, model_.Layout());
        // Replaces characters that have a meaning in paths: "a.b[2]" becomes "a_b_2_".
        if (sanitise) {
            std::replace_if(
                key.begin(), key.end(),
                [](char c) { return c == ' ' || c == '.' || c == '[' || c == ']'; }, '_');
        }
        // The number comes from current_ in metric display units and goes out as a double whatever
        // the layout type, although the model must also hold a value for the id to get this far.
        if (entry->userSetupKept) {
            double display = 0;
            (void)GetEntryDisplayValue(entry, display, true);
            node.SetValue(key, VexLib::Variant::R8(display));
            continue;
        }
        switch (layout.type) {
            case kZtsByte:
                node.SetValue(key, VexLib::Variant::UI1(uint8_t(value.ToInt64())));
                break;
            // The bits are kept but the variant is signed: 40000 is written as -25536.
            case kZtsWord: node.SetValue(key, VexLib::Variant::I2(int16_t(value.ToInt64()))); break;
            case kZtsLong: node.SetValue(key, VexLib::Variant::I4(int32_t(value.ToInt64()))); break;
            case kZtsFloat: node.SetValue(key, VexLib::Variant::R4(value.ToFloat())); break;
            case kZtsDouble: node.SetValue(key, VexLib::Variant::R8(value.ToDouble())); break;
            // Other layout types write no key at all.
            default: break;
        }
    }
    return true;
}

}  // namespace tessaro
