/*
 * Converts the set-up parameters of a stationary measurement between raw block bytes, typed values
 * and display values. Two stores stand side by side: model_ holds the values reached through the
 * setup model, while current_ and field_ hold raw blocks whose members are found by name through
 * userSetupInfo_. Descriptions come before data: SetRecordDescriptions replaces the layout but
 * does not move bytes already held, so blocks loaded earlier would be read at the new offsets.
 * After that LoadSetupRecords fills model_ and LoadUserSetup fills the raw copies. ReadKeptValues
 * then lays stored edits over current_, and a later LoadUserSetup would overwrite them.
 */
#include "stationary/catalogue/station_setup_model.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "records/sample_tables.h"

namespace tessaro {

namespace {

// These numbers select a table both among the built-in ones and in a stream's description, so the
// two sources must number their tables alike.
constexpr uint16_t kUserSetupTable = 134;
constexpr uint16_t kExtrapolationTable = 149;

// The "UserSetup" members of the kept parameters.
struct KeptMember {
    int32_t id;
    const char* member;
};
// The names must match the block description character for character, including the blank in
// "Measurement Quality". Being listed here is half of what makes an id kept; KeptEntry also wants
// the flag in the setup entry.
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

// The result points to a string literal and needs no freeing. Null means the id has no "UserSetup"
// member, which callers test before looking up a field.
const char* KeptMemberName(int32_t id) {
    for (const KeptMember& k : kKeptMembers) {
        if (k.id == id) return k.member;
    }
    return nullptr;
}

// tableId must name one of the station tables, because the result of the search is dereferenced
// directly.
void BuildBuiltInDescription(uint16_t tableId, SampleRecordInfo& info) {
    size_t n = 0;
    const TableSpec* tables = StationTables(&n);
    BuildTableDescription(*FindTable(tables, n, tableId), kMainSampleTableId, info);
}

// The first match wins if a number occurs twice. The pointer leads into info.tables, so it holds
// just as long as that list lives unchanged; SetRecordDescriptions therefore copies what it finds.
const SampleRecordInfo* FindDescription(const SampleInfo& info, uint16_t tableId) {
    for (const SampleRecordInfo& t : info.tables) {
        if (t.tableId == tableId) return &t;
    }
    return nullptr;
}

// The field lies wholly inside a block of the given size and is byte-aligned.
bool FieldInside(const FieldLocator& l, size_t size) {
    // The end of the field may touch the end of the block: a 4-byte value at offset 200 of a
    // 204-byte block ends at 204 and passes, one at 201 ends at 205 and is refused.
    return l.bitWidth == 0 && size_t(l.byteOffset) + size_t(l.elementSize) * l.count <= size;
}

// Clearing first means that a field not found leaves an empty value instead of an earlier reading.
// LoadSetupRecords ignores the result and passes such an empty value on through Converted.
bool ReadBlockField(const SampleRecordInfo& info, const uint8_t* block, size_t size,
                    const char* name, ZtsValue& value) {
    value.Clear();
    FieldLocator l;
    if (!info.FindField(name, l) || !FieldInside(l, size)) return false;
    return ReadFieldValue(l, block, 0, value, true);
}

// A raw value in the member's type: integers rounded half away from zero and cut to the
// member's width, floats to single precision, doubles unchanged.
ZtsValue RawInType(uint8_t type, double raw) {
    ZtsValue v;
    // Rounding a NaN or an infinity to an integer has no defined result, so integer types get 0
    // for them; the float and double cases below use raw itself. Going through unsigned bits makes
    // the later cut a plain wrap: -1.5 rounds to -2 and is 254 as a byte, and 300 as a byte is 44.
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

// Casts a value that already has a type, without the rounding step of RawInType. A type without a
// case here, such as kZtsChar or kZtsDword, comes out as a double; the copy tables below ask for
// neither.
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

// One value taken from a sample block into the setup model: the id, the member, the
// type it is handed over as, a scale (0: none) and the units.
struct MemberCopy {
    int32_t id;
    const char* member;
    uint8_t type;
    // A scale other than 0 overrides the type above: the value is then handed over as a double.
    double scale;
    const char* units;
    // Chooses the source block in LoadSetupRecords. The loops over the other two tables read
    // "UserSetup" without looking at this flag.
    bool fromExtrapolation;
};

// A stored UserTemperature of 1250 with scale 0.01 becomes the double 12.5. Scale 0 has to be
// tested for, since multiplying by it would wipe out the value.
ZtsValue Converted(const MemberCopy& c, const ZtsValue& v) {
    return c.scale != 0 ? ZtsValue(v.ToDouble() * c.scale) : As(c.type, v);
}

// The "RiverUserSetup" values a sample's "UserSetup" and "ExtrapolationSetup" carry,
// in the order they are taken over.
const MemberCopy kSampleSetupValues[] = {
    {20008, "UserSalinity", kZtsDouble, 0.01, "ppt", false},
    {20033, "UserTemperature", kZtsDouble, 0.01, "C", false},
    {20034, "FixedSoundSpeed", kZtsFloat, 0, "m/s", false},
    {20035, "UseMeasuredTemperature", kZtsByte, 0, nullptr, false},
    {20036, "UseFixedSoundSpeed", kZtsByte, 0, nullptr, false},
    {20031, "disableAutoVelocity", kZtsByte, 0, nullptr, false},
    {20011, "DistanceToBank1", kZtsFloat, 0, "m", false},
    {20012, "EstimatedQ1", kZtsFloat, 0, nullptr, false},
    {20013, "EdgeMethod1", kZtsWord, 0, nullptr, false},
    {20014, "DistanceToBank2", kZtsFloat, 0, "m", false},
    {20015, "EstimatedQ2", kZtsFloat, 0, nullptr, false},
    {20016, "EdgeMethod2", kZtsWord, 0, nullptr, false},
    {20018, "nFitTypeTop", kZtsByte, 0, nullptr, true},
    {20019, "nEntireProfileTop", kZtsByte, 0, nullptr, true},
    {20020, "dExponentTop", kZtsFloat, 0, nullptr, true},
    {20021, "nCellsTop", kZtsLong, 0, nullptr, true},
    {20022, "nFitTypeBot", kZtsByte, 0, nullptr, true},
    {20023, "nEntireProfileBot", kZtsByte, 0, nullptr, true},
    {20024, "dExponentBot", kZtsFloat, 0, nullptr, true},
    {20025, "nCellsBot", kZtsLong, 0, nullptr, true},
    {20026, "nDiscardType", kZtsByte, 0, nullptr, true},
    {20027, "nDiscardCells", kZtsLong, 0, nullptr, true},
    {20028, "dDiscardPercent", kZtsFloat, 0, nullptr, true},
};

// The system results of a sample's "UserSetup" (setup record lengths from 231 on).
const MemberCopy kSampleResults[] = {
    {21001, "compassCal_H", kZtsByte, 0, nullptr, false},
    {21002, "compassCal_V", kZtsByte, 0, nullptr, false},
    {21003, "compassCal_Q", kZtsByte, 0, nullptr, false},
    {21004, "compassCal_Type", kZtsByte, 0, nullptr, false},
    {21006, "compassCal_Duration", kZtsLong, 0, nullptr, false},
    {21005, "compassCal_M", kZtsFloat, 0, nullptr, false},
    {21007, "compassCal_Time", kZtsInt64, 0, nullptr, false},
    {21008, "systemTest_Battery", kZtsShort, 0, nullptr, false},
    {21009, "systemTest_Digital", kZtsShort, 0, nullptr, false},
    {21010, "systemTest_Compass", kZtsShort, 0, nullptr, false},
    {21011, "systemTest_TemperatureSensor", kZtsShort, 0, nullptr, false},
    {21012, "systemTest_Time", kZtsInt64, 0, nullptr, false},
    {21014, "setTime_PreviousTime", kZtsInt64, 0, nullptr, false},
    {21015, "setTime_NewTime", kZtsInt64, 0, nullptr, false},
    {21013, "setTime_Status", kZtsByte, 0, nullptr, false},
};

// The kept values that the "RiverUserSetup" block also has.
const MemberCopy kRiverUserSetupCopies[] = {
    {20004, "CoordinateSystem", kZtsWord, 0, nullptr, false},
    {20006, "VelocityReference", kZtsWord, 0, nullptr, false},
    {20005, "TrackReference", kZtsWord, 0, nullptr, false},
    {20007, "DepthReference", kZtsWord, 0, nullptr, false},
    {20002, "MagneticDeclination", kZtsDouble, 0.01, "deg", false},
    {20009, "TransducerDepthInM", kZtsFloat, 0, "m", false},
    {20010, "ScreeningDistanceInM", kZtsFloat, 0, "m", false},
    {20003, "TaglineAzimuth", kZtsDouble, 0.01, "deg", false},
    {20001, "startEdge", kZtsWord, 0, nullptr, false},
    {20017, "RatedDischarge", kZtsDouble, 0, "cms", false},
    {20029, "Measurement Quality", kZtsByte, 0, nullptr, false},
};

}  // namespace

StationSetupModel::StationSetupModel(const SetupEntryTable& table, Localizer* localizer,
                                     int32_t owner)
    : model_(table, localizer), owner_(owner) {
    // The descriptions must exist before the write below, which finds CoordinateSystem through
    // userSetupInfo_. The write goes to current_ alone, so the field copy still holds 0 there
    // until a block is loaded.
    BuildBuiltInDescription(kUserSetupTable, userSetupInfo_);
    BuildBuiltInDescription(kExtrapolationTable, extrapolationInfo_);
    // A fresh measurement shows earth coordinates.
    (void)WriteMember(current_, 20004, 2.0);
}

// The two descriptions are taken independently, so false can also mean that one of them was
// replaced and the other kept.
bool StationSetupModel::SetRecordDescriptions(const SampleInfo& info) {
    bool ok = true;
    const SampleRecordInfo* user = FindDescription(info, kUserSetupTable);
    // A smaller record is accepted. This limits the record as a whole; each field is still checked
    // by FieldInside when it is used.
    if (user && user->recordSize <= kStationUserSetupSize) {
        userSetupInfo_ = *user;
    } else {
        ok = false;
    }
    const SampleRecordInfo* extrapolation = FindDescription(info, kExtrapolationTable);
    // 36 is the size of the extrapolation block that LoadSetupRecords receives.
    if (extrapolation && extrapolation->recordSize <= 36) {
        extrapolationInfo_ = *extrapolation;
    } else {
        ok = false;
    }
    return ok;
}

// Both the entry's flag and a member name are needed. GetEntryDisplayValue and GetRawValue test
// the flag alone, which works because ReadMember fails for an id without a name and leaves the raw
// value 0.
const SetupEntry* StationSetupModel::KeptEntry(int32_t id) const {
    const SetupEntry* e = model_.Table().FindSetupEntry(id);
    return e && e->userSetupKept && KeptMemberName(id) ? e : nullptr;
}

bool StationSetupModel::ReadMember(const UserSetupBlock& block, const char* name,
                                   ZtsValue& value) const {
    return ReadBlockField(userSetupInfo_, block.data(), block.size(), name, value);
}

// A member that holds the no-data value counts as unreadable, so callers see false and a raw value
// of 0 instead of a marker number.
bool StationSetupModel::ReadMember(const UserSetupBlock& block, int32_t id, double& raw) const {
    raw = 0;
    const char* name = KeptMemberName(id);
    ZtsValue v;
    if (name == nullptr || !ReadMember(block, name, v) || v.IsNoData()) return false;
    raw = v.ToDouble();
    return true;
}

// The member's type comes from the description in force, not from the id, so the same parameter
// may be rounded and cut differently under another description.
bool StationSetupModel::WriteMember(UserSetupBlock& block, int32_t id, double raw) const {
    const char* name = KeptMemberName(id);
    FieldLocator l;
    if (name == nullptr || !userSetupInfo_.FindField(name, l) || !FieldInside(l, block.size()))
        return false;
    return WriteFieldValue(l, block.data(), 0, RawInType(l.type, raw), true);
}

void StationSetupModel::StoreRecordingValues(UserSetupBlock& block, uint16_t setupLength) const {
    // Hands the typed value on as it is. The results include 64-bit times, which could lose low
    // bits if they went through a double as in put.
    auto putValue = [&](const char* name, const ZtsValue& value) {
        FieldLocator l;
        if (userSetupInfo_.FindField(name, l) && FieldInside(l, block.size()))
            (void)WriteFieldValue(l, block.data(), 0, value, true);
    };
    // Takes a plain number and shapes it to the member's own type first.
    auto put = [&](const char* name, double raw) {
        FieldLocator l;
        if (userSetupInfo_.FindField(name, l) && FieldInside(l, block.size()))
            (void)WriteFieldValue(l, block.data(), 0, RawInType(l.type, raw), true);
    };
    auto setupValue = [&](int32_t id) {
        ZtsValue v;
        return model_.GetValue(id, v) ? v.ToDouble() : 0.0;
    };
    put("disableAutoVelocity", setupValue(20031));
    put("UseMeasuredTemperature", setupValue(20035));
    put("UseFixedSoundSpeed", setupValue(20036));
    // Truncated here because RawInType would round: 12.349 degrees gives 1234.9 and is stored as
    // 1234, where an integer member would otherwise receive 1235.
    put("UserTemperature", std::trunc(GetUserTemperature() * 100.0));
    put("FixedSoundSpeed", GetFixedSoundSpeed());

    // The compass calibration, system test and clock results the session holds go with
    // every sample of an instrument whose set-up record carries them.
    if (setupLength < kStationSetupLengthResults) return;
    // A result the model does not hold is skipped, so the block keeps the bytes it had. The id and
    // the member name are all that is used of each row here; type and scale play no part.
    for (const MemberCopy& c : kSampleResults) {
        ZtsValue v;
        if (model_.GetResultValue(c.id, v)) putValue(c.member, v);
    }
}

bool StationSetupModel::GetEntryDisplayValue(const SetupEntry* entry, double& value,
                                             bool metric) const {
    value = 0;
    if (entry == nullptr) return false;
    double raw = 0;
    // A failed read is ignored on purpose: raw stays 0 and the entry's conversion of 0 is returned
    // with true.
    if (entry->userSetupKept) (void)ReadMember(current_, entry->id, raw);
    value = raw * entry->rawScale;
    // The offset is added after the factor. With rawScale 0.01, factor 1.8 and offset 32, raw 1250
    // is 12.5 in metric and 54.5 in English units.
    if (!metric) value = value * entry->englishFactor + entry->englishOffset;
    return true;
}

bool StationSetupModel::GetDisplayValue(int32_t id, double& value, bool metric) const {
    return GetEntryDisplayValue(model_.Table().FindSetupEntry(id), value, metric);
}

bool StationSetupModel::GetRawValue(int32_t id, double& value) const {
    value = 0;
    const SetupEntry* entry = model_.Table().FindSetupEntry(id);
    if (entry == nullptr) return false;
    if (entry->userSetupKept) (void)ReadMember(current_, id, value);
    return true;
}

bool StationSetupModel::CopyRawValueTo(int32_t id, UserSetupBlock& block) const {
    double raw = 0;
    // Reading comes before writing, so an unreadable source leaves the target block untouched.
    if (KeptEntry(id) == nullptr || !ReadMember(current_, id, raw)) return false;
    return WriteMember(block, id, raw);
}

bool StationSetupModel::SetDisplayValue(int32_t id, double value, bool metric, bool alsoField) {
    const SetupEntry* entry = model_.Table().FindSetupEntry(id);
    if (entry == nullptr) return false;
    // True says that the id is listed, not that something was stored.
    if (!KeptEntry(id)) return true;
    const double offset = metric ? 0.0 : entry->englishOffset;
    const double scale = metric ? entry->rawScale : entry->rawScale * entry->englishFactor;
    // Undoes GetEntryDisplayValue in reverse order: with rawScale 0.01, factor 1.8 and offset 32,
    // 54.5 gives 22.5 / 0.018 = 1250. The entry's rawScale must not be 0, nor its englishFactor
    // when English units are used.
    const double raw = (value - offset) / scale;
    (void)WriteMember(current_, id, raw);
    if (alsoField) (void)WriteMember(field_, id, raw);
    return true;
}

bool StationSetupModel::ResetUserSetupValue(int32_t id) {
    if (model_.Table().FindSetupEntry(id) == nullptr) return false;
    const char* name = KeptMemberName(id);
    FieldLocator l;
    if (KeptEntry(id) && userSetupInfo_.FindField(name, l) && FieldInside(l, field_.size())) {
        // Copies raw bytes instead of converting, so the current member equals the field member
        // exactly and IsChangedFromField finds no rounding difference.
        std::copy_n(field_.begin() + l.byteOffset, size_t(l.elementSize) * l.count,
                    current_.begin() + l.byteOffset);
    }
    return true;
}

int16_t StationSetupModel::GetStartEdge() const {
    double v = 0;
    if (!GetDisplayValue(20001, v, false)) return 0;
    // The value is cut to an integer first and then wrapped to 16 bits, so 65535 comes back as -1.
    return int16_t(uint16_t(int64_t(v)));
}

bool StationSetupModel::IsChangedFromField(int32_t id) const {
    if (model_.Table().FindSetupEntry(id) == nullptr) return false;
    if (!KeptEntry(id)) return model_.IsChangedFromField(id);
    const char* name = KeptMemberName(id);
    ZtsValue current, field;
    // If either copy cannot be read, the answer is "not changed".
    if (!ReadMember(current_, name, current) || !ReadMember(field_, name, field)) return false;
    // Floating members are compared as doubles because an integer comparison would miss a change
    // in the fraction, such as 1.2 to 1.4.
    if (current.GetKind() == kZtsFloat || current.GetKind() == kZtsDouble)
        return current.ToDouble() != field.ToDouble();
    return current.ToInt64() != field.ToInt64();
}

// Read from model_, not from the raw copies. LoadSetupRecords has already scaled the value to
// degrees, which is why StoreRecordingValues multiplies by 100 again.
double StationSetupModel::GetUserTemperature() const {
    ZtsValue v;
    return model_.GetValue(20033, v) ? v.ToDouble() : 0.0;
}

double StationSetupModel::GetFixedSoundSpeed() const {
    ZtsValue v;
    return model_.GetValue(20034, v) ? v.ToDouble() : 0.0;
}

void StationSetupModel::LoadSetupRecords(const UserSetupBlock& userSetup,
                                         const uint8_t (&extrapolation)[36], uint16_t setupLength) {
    // Every row is handed to the model, even when its member could not be read. LoadFieldSetup has
    // to follow this loop, or the sample's values would replace those of the bound record.
    for (const MemberCopy& c : kSampleSetupValues) {
        ZtsValue v;
        if (c.fromExtrapolation) {
            (void)ReadBlockField(extrapolationInfo_, extrapolation, sizeof extrapolation, c.member,
                                 v);
        } else {
            (void)ReadMember(userSetup, c.member, v);
        }
        (void)model_.SetValue(c.id, Converted(c, v), c.units, true);
    }
    // The bound "RiverUserSetup" record wins over the sample for what it carries.
    model_.LoadFieldSetup(setupLength);

    // With a shorter record the results in the model stay as they were.
    if (setupLength < kStationSetupLengthResults) return;
    for (const MemberCopy& c : kSampleResults) {
        ZtsValue v;
        (void)ReadMember(userSetup, c.member, v);
        (void)model_.SetResultValue(c.id, Converted(c, v));
    }
    // Comes after the loop for the same reason as LoadFieldSetup above.
    model_.LoadResults(setupLength);
}

void StationSetupModel::LoadUserSetup(const UserSetupBlock& userSetup, bool metric,
                                      bool alsoField) {
    // The order in which the values are taken over.
    const int32_t ids[] = {20004, 20006, 20005, 20007, 20002, 20009, 20010,
                           20003, 20001, 20017, 20029, 20037, 20032};
    // These are the thirteen ids of kKeptMembers; an id added to that table alone would never be
    // loaded here.
    for (int32_t id : ids) {
        const SetupEntry* entry = KeptEntry(id);
        double raw = 0;
        // An unreadable member is skipped, so both copies keep what they held for it.
        if (entry == nullptr || !ReadMember(userSetup, id, raw)) continue;
        (void)SetDisplayValue(id, raw * entry->rawScale, metric, alsoField);
    }
}

void StationSetupModel::CopyUserSetupToRiverUserSetup(const UserSetupBlock& userSetup) {
    // Unlike LoadUserSetup, a member that cannot be read is not skipped: its empty value is
    // converted and handed over. A MagneticDeclination of 250 arrives as 2.5 degrees.
    for (const MemberCopy& c : kRiverUserSetupCopies) {
        ZtsValue v;
        (void)ReadMember(userSetup, c.member, v);
        (void)model_.SetValue(c.id, Converted(c, v), c.units, false);
    }
}

bool StationSetupModel::WriteSetupNode(VexLib::CollectionRef& tree, bool sanitise) const {
    VexLib::CollectionRef node = tree.GetNode(kSetupVariableName);
    for (int32_t id = kSetupIdFirst; id <= kStationSetupIdLast; ++id) {
        const SetupEntry* entry = model_.Table().FindSetupEntry(id);
        ZtsValue value;
        SetupFieldLayout layout;
        // An id needs an entry, a value in model_ and a field layout to get a key. This holds for
        // kept ids too, although their value is then taken from current_.
        if (entry == nullptr || !model_.GetValue(id, value) ||
            !GetSetupFieldLayout(id, layout, model_.Layout()))
            continue;
        std::string key = GetSetupFieldName(id, model_.Layout());
        // Characters are replaced one for one, so "a[1].b c" becomes "a_1__b_c".
        if (sanitise) {
            std::replace_if(
                key.begin(), key.end(),
                [](char c) { return c == ' ' || c == '.' || c == '[' || c == ']'; }, '_');
        }
        // The value read from model_ above is dropped for these ids, since user edits of them live
        // in current_. ReadKeptValues expects the metric form written here.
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
            // The word is written as a signed 16-bit number, so 65535 appears as -1.
            case kZtsWord: node.SetValue(key, VexLib::Variant::I2(int16_t(value.ToInt64()))); break;
            case kZtsLong: node.SetValue(key, VexLib::Variant::I4(int32_t(value.ToInt64()))); break;
            case kZtsFloat: node.SetValue(key, VexLib::Variant::R4(value.ToFloat())); break;
            case kZtsDouble: node.SetValue(key, VexLib::Variant::R8(value.ToDouble())); break;
            // A field of another type gets no key at all.
            default: break;
        }
    }
    return true;
}

void StationSetupModel::ReadKeptValues(VexLib::CollectionRef& tree) {
    // The setup model's own reading stores these ids in its "RiverUserSetup" block only
    // (the discharge method and the water temperature not at all), and the stations take
    // them from the "UserSetup" copy.
    VexLib::CollectionRef node = tree.FindNode(kSetupVariableName);
    for (int i = 0; i < node.Count(); ++i) {
        const int32_t id = FindSetupIdByName(node.GetName(i).c_str(), model_.Layout());
        // Names that match no parameter, and parameters that are not kept, are passed over; the
        // latter belong to the setup model's own reading.
        if (id <= 0 || KeptEntry(id) == nullptr) continue;
        VexLib::Variant v = node.GetValueAt(i);
        if (v.IsEmptyOrNull()) continue;
        // A text is parsed as a double and replaces v; if it is no number, the member keeps its
        // value.
        if (v.Type() == VexLib::VT_BSTR &&
            !VexLib::Variant::FromFileText(VexLib::VT_R8, v.ToText(), &v))
            continue;
        const double value = v.ToDouble();
        // Without this test a NaN or an infinity would be stored as 0 in an integer member. What
        // passes goes into the current copy alone, so ResetUserSetupValue can still bring back the
        // field value.
        if (!std::isfinite(value)) continue;
        (void)SetDisplayValue(id, value, true, false);
    }
}

}  // namespace tessaro
