// ZTS type codes, definitions and values.
#include "records/zts_types.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/library_alloc.h"
#include "base/time_base.h"
#include "records/zts_local.h"
#include "records/zts_units.h"

namespace tessaro {

// Implements the record type system: it maps kind codes to names, builds structure layouts out of
// type definitions, keeps finished definitions in a list that owns them, and holds single typed
// values that can be converted, printed and parsed. A layout grows member by member, the
// structure's running size giving the next offset. A value is a kind code plus either a 64-bit
// payload or an owned text; its setters clear the old content before storing, and its conversions
// choose their path by the kind. Floats and doubles sit in that payload as raw bit patterns, which
// is why the format is checked here.
static_assert(std::numeric_limits<double>::is_iec559, "ZTS values are IEEE 754");

namespace {

// A kind has one printed name and, where alias is not null, a second spelling accepted when
// reading.
struct KindEntry {
    const char* name;
    const char* alias;
};

// The index in this table is the kind code itself: ZtsTypeName indexes it directly and
// ZtsKindFromName returns the index it stopped at. Reordering or inserting entries would change
// the meaning of codes, and the count 18 is repeated in both functions.
const KindEntry kKinds[18] = {
    {"NoData", nullptr},       {"String", nullptr},       {"FixedString", nullptr},
    {"Char", "char"},          {"Byte", "BYTE"},          {"Short", "short"},
    {"Word", "WORD"},          {"Long", "long"},          {"Dword", "DWORD"},
    {"Int64", "LONGLONG"},     {"Qword", "ULONGLONG"},    {"Float", "float"},
    {"Double", "double"},      {"Time64", "Time64"},      {"ZtsInfo", nullptr},
    {"CustomData", nullptr},   {"Array", nullptr},        {"Structure", nullptr},
};

// Definition sizes are stored in 16 bits, so sums and products are formed in 32 bits and tested
// here before they are narrowed: 65535 passes, 65536 does not.
bool FitsSize(uint32_t n) { return n <= 0xFFFF; }

}  // namespace

// The units and scale flags are stripped first, so a flagged code gives the same name as the bare
// kind. A kind outside the table gives an empty text, not null.
const char* ZtsTypeName(uint32_t code) {
    uint8_t kind = ZtsKindOf(code);
    return kind < 18 ? kKinds[kind].name : "";
}

// Unknown text gives the same answer as the name "NoData", so a caller can't tell the two apart
// from the result alone.
uint8_t ZtsKindFromName(const char* text) {
    if (text == nullptr) return kZtsNoData;
    for (uint8_t k = 0; k < 18; ++k) {
        if (ZtsNamesEqual(text, kKinds[k].name)) return k;
        if (kKinds[k].alias != nullptr && ZtsNamesEqual(text, kKinds[k].alias)) return k;
    }
    if (ZtsNamesEqual(text, "struct")) return kZtsStructure;
    return kZtsNoData;
}

// Ignores case and reads null as an empty text, so null equals "".
bool ZtsNamesEqual(const char* a, const char* b) {
    return CompareTextNoCase(a ? a : "", b ? b : "") == 0;
}


// ---- Attribute list ---------------------------------------------------------------------

const ZtsAttributeList::Entry* ZtsAttributeList::Find(const char* name) const {
    // The first match wins. Set looks for an existing name in the same way, so a name added
    // through it has one entry whatever its case.
    for (const Entry& e : entries_) {
        if (ZtsNamesEqual(e.name.c_str(), name)) return &e;
    }
    return nullptr;
}

// Replaces the text in place when the name exists, otherwise appends. A pointer obtained earlier
// from GetText should not be used after this call, since the string behind it may have changed its
// storage.
void ZtsAttributeList::Set(const char* name, const char* text) {
    for (Entry& e : entries_) {
        if (ZtsNamesEqual(e.name.c_str(), name)) {
            e.text = text ? text : "";
            return;
        }
    }
    entries_.push_back(Entry{name ? name : "", text ? text : ""});
}

const char* ZtsAttributeList::GetText(const char* name, const char* defaultText) const {
    const Entry* e = Find(name);
    return e ? e->text.c_str() : defaultText;
}

int32_t ZtsAttributeList::GetNumber(const char* name, int32_t defaultValue) const {
    return GetNumberOr(name, defaultValue, defaultValue);
}

// Keeps apart an absent attribute and one whose text is no number. Only the first character
// decides: it must be a digit, so an empty text, "-5" and " 5" all give whenNotNumeric.
int32_t ZtsAttributeList::GetNumberOr(const char* name, int32_t whenMissing,
                                      int32_t whenNotNumeric) const {
    const Entry* e = Find(name);
    if (e == nullptr) return whenMissing;
    if (e->text.empty() || e->text[0] < '0' || e->text[0] > '9') return whenNotNumeric;
    return ZtsDecimalReading(e->text.c_str());
}

// ---- Definitions ------------------------------------------------------------------------

std::unique_ptr<ZtsTypeDef> ZtsTypeDef::Clone() const {
    return std::unique_ptr<ZtsTypeDef>(new ZtsTypeDef(*this));
}

// The result of UpdateSize is not returned from here. A product that does not fit leaves size at
// 0, and the Add functions of the structure detect the overflow by that zero.
ZtsArrayDef::ZtsArrayDef(std::unique_ptr<ZtsTypeDef> elementDef, uint16_t n)
    : ZtsTypeDef(kZtsArray, 0), element(std::move(elementDef)), count(n) {
    UpdateSize();
}

// Copies field by field because the element is held by a unique_ptr; the element is cloned in
// turn, so the copy shares no definition with the source.
std::unique_ptr<ZtsTypeDef> ZtsArrayDef::Clone() const {
    auto copy = std::make_unique<ZtsArrayDef>();
    copy->code = code;
    copy->size = size;
    copy->units = units;
    copy->scale = scale;
    copy->count = count;
    if (element) copy->element = element->Clone();
    return copy;
}

// Works from the inside out: a nested array or structure recomputes its own size before it is
// multiplied here. A failure at any depth sets this size to 0 and returns false.
bool ZtsArrayDef::UpdateSize() {
    uint32_t elementSize = 0;
    if (element) {
        if (auto* a = dynamic_cast<ZtsArrayDef*>(element.get())) {
            if (!a->UpdateSize()) return size = 0, false;
        } else if (auto* s = dynamic_cast<ZtsStructureDef*>(element.get())) {
            if (!s->UpdateSize()) return size = 0, false;
        }
        elementSize = element->size;
    }
    // The product can't wrap in 32 bits, as 65535 * 65535 is 4294836225. For example, 10000
    // elements of 8 bytes make 80000, which is refused.
    uint32_t total = uint32_t(count) * elementSize;
    if (!FitsSize(total)) {
        size = 0;
        return false;
    }
    size = uint16_t(total);
    return true;
}

// Gives up the member definitions without deleting them; clearing the members alone would destroy
// them. Something else must already own these definitions, or they leak.
void ZtsStructureDef::DetachChildren() {
    for (ZtsMember& m : members) (void)m.def.release();
    members.clear();
}

std::unique_ptr<ZtsTypeDef> ZtsStructureDef::Clone() const {
    auto copy = std::make_unique<ZtsStructureDef>();
    copy->code = code;
    copy->size = size;
    copy->units = units;
    copy->scale = scale;
    copy->name = name;
    copy->alias = alias;
    copy->members.reserve(members.size());
    for (const ZtsMember& m : members) {
        ZtsMember c;
        if (m.def) c.def = m.def->Clone();
        c.attributes = m.attributes;
        c.offset = m.offset;
        c.name = m.name;
        copy->members.push_back(std::move(c));
    }
    return copy;
}

// Restarts the structure as an empty one under a new name. The old member definitions are
// destroyed here unless DetachChildren released them first; alias, units and scale are left as
// they were.
void ZtsStructureDef::Begin(const char* structName) {
    name = structName ? structName : "";
    code = kZtsStructure;
    size = 0;
    members.clear();
}

// The flags in the code mirror the fields: the units flag is set only for a non-empty text, the
// scale flag only for a scale other than 1. Flags already present in the code argument are dropped
// first, so they can't contradict the fields.
std::unique_ptr<ZtsTypeDef> MakeZtsPrimitive(uint8_t code, const char* units, float scale) {
    auto def = std::make_unique<ZtsTypeDef>();
    def->code = ZtsKindOf(code);
    if (units != nullptr && units[0] != 0) {
        def->code |= kZtsUnitsFlag;
        def->units = units;
    }
    if (scale != 1.0f) def->code |= kZtsScaleFlag;
    def->scale = scale;
    def->size = uint16_t(ZtsTypeSize(def->code));
    return def;
}

// The other Add functions for members end here. A member starts at the current size with no
// alignment padding: a 4-byte member followed by an 8-byte one get offsets 0 and 4, and the size
// becomes 12. When the sum passes 65535 the structure stays unchanged, and the definition, taken
// by value, is destroyed.
bool ZtsStructureDef::AddMemberDef(const char* memberName, std::unique_ptr<ZtsTypeDef> def,
                                   const ZtsAttributeList* attrs) {
    if (!def || !FitsSize(uint32_t(size) + def->size)) return false;
    ZtsMember m;
    m.offset = size;
    m.name = memberName ? memberName : "";
    if (attrs != nullptr) m.attributes = *attrs;
    size = uint16_t(size + def->size);
    m.def = std::move(def);
    members.push_back(std::move(m));
    return true;
}

bool ZtsStructureDef::AddMember(const char* memberName, uint8_t memberCode, const char* units,
                                float scale) {
    return AddMemberDef(memberName, MakeZtsPrimitive(memberCode, units, scale));
}

bool ZtsStructureDef::AddArray(const char* memberName, uint8_t memberCode, uint16_t count,
                               const char* units, float scale) {
    auto array = std::make_unique<ZtsArrayDef>(MakeZtsPrimitive(memberCode, units, scale), count);
    // A zero size for a non-zero count of non-empty elements can only mean that the product did
    // not fit. Arrays with no elements, or with elements of size 0, are legitimately empty and
    // pass.
    if (count != 0 && array->size == 0 && array->element->size != 0) return false;
    return AddMemberDef(memberName, std::move(array));
}

// Builds an array of rows, each an array of columns, so a row's elements lie side by side. With 3
// rows, 4 columns and a 4-byte kind, a row takes 16 bytes and the whole 48.
bool ZtsStructureDef::AddArray2D(const char* memberName, uint8_t memberCode, uint16_t rows,
                                 uint16_t columns, const char* units, float scale) {
    auto row = std::make_unique<ZtsArrayDef>(MakeZtsPrimitive(memberCode, units, scale), columns);
    if (columns != 0 && row->size == 0 && row->element->size != 0) return false;
    // Read before the row is moved into the outer array, because the pointer is null afterwards.
    uint16_t rowSize = row->size;
    auto array = std::make_unique<ZtsArrayDef>(std::move(row), rows);
    if (rows != 0 && array->size == 0 && rowSize != 0) return false;
    return AddMemberDef(memberName, std::move(array));
}

// The length is passed on as it is, with nothing added for a terminating zero.
bool ZtsStructureDef::AddFixedString(const char* memberName, uint16_t length) {
    return AddMemberDef(memberName, std::make_unique<ZtsTypeDef>(kZtsFixedString, length));
}

bool ZtsStructureDef::AddArrayOf(const char* memberName, std::unique_ptr<ZtsTypeDef> element,
                                 uint16_t count) {
    if (!element) return false;
    uint16_t elementSize = element->size;
    auto array = std::make_unique<ZtsArrayDef>(std::move(element), count);
    if (count != 0 && array->size == 0 && elementSize != 0) return false;
    return AddMemberDef(memberName, std::move(array));
}

// Recomputes nested sizes first, then sums them. A failing child does not stop the loop, so its
// siblings are still brought up to date; the false result is remembered and returned at the end
// even when the sum itself fits.
bool ZtsStructureDef::UpdateSize() {
    uint32_t total = 0;
    bool ok = true;
    for (ZtsMember& m : members) {
        if (!m.def) continue;
        if (auto* a = dynamic_cast<ZtsArrayDef*>(m.def.get())) {
            // The call stands left of && so that it still runs once ok is false.
            ok = a->UpdateSize() && ok;
        } else if (auto* s = dynamic_cast<ZtsStructureDef*>(m.def.get())) {
            ok = s->UpdateSize() && ok;
        }
        total += m.def->size;
    }
    if (!FitsSize(total)) {
        size = 0;
        return false;
    }
    size = uint16_t(total);
    return ok;
}

const ZtsMember* ZtsStructureDef::FindMember(const char* memberName) const {
    for (const ZtsMember& m : members) {
        if (ZtsNamesEqual(m.name.c_str(), memberName)) return &m;
    }
    return nullptr;
}

ZtsMember* ZtsStructureDef::FindMember(const char* memberName) {
    // The cast to const selects the other overload; without it this function would call itself
    // forever. Casting the result back is sound because this object is not const here.
    return const_cast<ZtsMember*>(static_cast<const ZtsStructureDef*>(this)->FindMember(memberName));
}

// ---- Definition list --------------------------------------------------------------------

bool ZtsDefinitionList::Add(ZtsTypeDef* def) { return def != nullptr && defs_.Add(def); }

// Ownership passes to the list only once the pointer is stored. If adding fails, def still owns
// the definition and deletes it on return.
bool ZtsDefinitionList::Add(std::unique_ptr<ZtsTypeDef> def) {
    if (!Add(def.get())) return false;
    (void)def.release();
    return true;
}

// Deletes the definitions themselves, so pointers handed out by FindByName are dangling
// afterwards.
void ZtsDefinitionList::DeleteAll() {
    for (ZtsTypeDef* d : defs_) delete d;
    defs_.RemoveAll();
}

void ZtsDefinitionList::Free() { DeleteAll(); }

// Only pointers are copied to the tighter block. The definitions keep their addresses, so pointers
// to them stay valid, and the growth step is carried over.
void ZtsDefinitionList::ShrinkToFit() {
    if (defs_.GetCount() == defs_.GetCapacity()) return;
    DynArray<ZtsTypeDef*> exact(defs_.GetGrowthStep());
    if (exact.Assign(defs_) < 0) return;  // keep the larger block
    defs_ = std::move(exact);
}

// An empty name is refused up front, as it would otherwise match the first structure without an
// alias. Entries that are not structures are skipped, and the code test is what makes the
// static_cast below valid. The first match in list order wins.
ZtsStructureDef* ZtsDefinitionList::FindByName(const char* name, bool byAlias) const {
    if (name == nullptr || name[0] == 0) return nullptr;
    for (ZtsTypeDef* d : defs_) {
        if (d == nullptr || !IsStructure(d->code)) continue;
        auto* s = static_cast<ZtsStructureDef*>(d);
        if (ZtsNamesEqual(byAlias ? s->alias.c_str() : s->name.c_str(), name)) return s;
    }
    return nullptr;
}

// ---- Values -----------------------------------------------------------------------------

// Texts live in the library allocator like every heap-held text.
char* ZtsValue::DupString(const char* text) { return DuplicateText(text); }

void ZtsValue::FreeString(char* text) { FreeText(text); }

// The bits go through a 32-bit integer so that the upper half of the payload is zero; memcpy
// copies the pattern without breaking the aliasing rules.
ZtsValue::ZtsValue(float v) : kind_(kZtsFloat) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    bits_ = b;
}

ZtsValue::ZtsValue(double v) : kind_(kZtsDouble) { std::memcpy(&bits_, &v, 8); }

ZtsValue::ZtsValue(const char* text) : kind_(kZtsString), text_(DupString(text)) {}

ZtsValue::ZtsValue(const ZtsValue& other)
    : kind_(other.kind_), bits_(other.bits_),
      text_(other.kind_ == kZtsString ? DupString(other.text_) : nullptr) {}

// The source is reset to no data so that the text has one owner; otherwise both destructors would
// free the same block.
ZtsValue::ZtsValue(ZtsValue&& other) noexcept
    : kind_(other.kind_), bits_(other.bits_), text_(other.text_) {
    other.kind_ = kZtsNoData;
    other.bits_ = 0;
    other.text_ = nullptr;
}

// The text is duplicated before the old content is cleared, so the source is read while this value
// is still intact.
ZtsValue& ZtsValue::operator=(const ZtsValue& other) {
    if (this == &other) return *this;
    char* copy = other.kind_ == kZtsString ? DupString(other.text_) : nullptr;
    Clear();
    kind_ = other.kind_;
    bits_ = other.bits_;
    text_ = copy;
    return *this;
}

ZtsValue& ZtsValue::operator=(ZtsValue&& other) noexcept {
    if (this == &other) return *this;
    Clear();
    kind_ = other.kind_;
    bits_ = other.bits_;
    text_ = other.text_;
    other.kind_ = kZtsNoData;
    other.bits_ = 0;
    other.text_ = nullptr;
    return *this;
}

void ZtsValue::Clear() {
    // Only the text kind owns a block; every other kind keeps its number in the payload.
    FreeString(text_);
    text_ = nullptr;
    kind_ = kZtsNoData;
    bits_ = 0;
}

// Signed numbers pass through the unsigned type of the same width, which leaves the upper payload
// bits zero: a Char of -1 is stored as 0xFF, not as 64 set bits. Readers must therefore
// sign-extend, as IntegerOf does.
void ZtsValue::SetChar(int8_t v) { Clear(); kind_ = kZtsChar; bits_ = uint8_t(v); }
void ZtsValue::SetByte(uint8_t v) { Clear(); kind_ = kZtsByte; bits_ = v; }
void ZtsValue::SetShort(int16_t v) { Clear(); kind_ = kZtsShort; bits_ = uint16_t(v); }
void ZtsValue::SetWord(uint16_t v) { Clear(); kind_ = kZtsWord; bits_ = v; }
void ZtsValue::SetLong(int32_t v) { Clear(); kind_ = kZtsLong; bits_ = uint32_t(v); }
void ZtsValue::SetDword(uint32_t v) { Clear(); kind_ = kZtsDword; bits_ = v; }
// Joins two halves: low 1 and high 2 give 8589934593.
void ZtsValue::SetInt64(uint32_t low, uint32_t high) {
    Clear();
    kind_ = kZtsInt64;
    bits_ = (uint64_t(high) << 32) | low;
}
void ZtsValue::SetInt64(int64_t v) { Clear(); kind_ = kZtsInt64; bits_ = uint64_t(v); }
void ZtsValue::SetQword(uint64_t v) { Clear(); kind_ = kZtsQword; bits_ = v; }
void ZtsValue::SetFloat(float v) {
    Clear();
    kind_ = kZtsFloat;
    uint32_t b;
    std::memcpy(&b, &v, 4);
    bits_ = b;
}
void ZtsValue::SetDouble(double v) { Clear(); kind_ = kZtsDouble; std::memcpy(&bits_, &v, 8); }
void ZtsValue::SetTime64(int64_t v) { Clear(); kind_ = kZtsTime64; bits_ = uint64_t(v); }

void ZtsValue::SetString(const char* text) {
    // Copied before Clear, so the argument may point into this value's own text.
    char* copy = DupString(text);
    Clear();
    kind_ = kZtsString;
    text_ = copy;
}

// Takes exactly n bytes, which need no terminator, and adds one. If the allocation fails the value
// is still of the text kind but holds null, which GetDataSize counts as 0 and ToText shows as "".
void ZtsValue::SetString(const char* text, size_t n) {
    char* block = static_cast<char*>(LibraryRealloc(nullptr, n + 1));
    if (block != nullptr) {
        if (n != 0) std::memcpy(block, text, n);
        block[n] = 0;
    }
    Clear();
    kind_ = kZtsString;
    text_ = block;
}

// Here n includes the terminator: 20 leaves room for 19 characters. Only the first byte is set, so
// the caller writes the text and its ending zero within the block. The value keeps ownership of
// the returned pointer, which is null when the allocation failed.
char* ZtsValue::AllocString(size_t n) {
    char* block = static_cast<char*>(LibraryRealloc(nullptr, n == 0 ? 1 : n));
    if (block != nullptr) block[0] = 0;
    Clear();
    kind_ = kZtsString;
    text_ = block;
    return block;
}

// For a number this is the address of the payload, whose first GetDataSize bytes are the value on
// a little-endian machine. The pointer is good only until the value is changed or destroyed.
const void* ZtsValue::GetData() const {
    if (kind_ == kZtsString) return text_;
    return &bits_;
}

uint32_t ZtsValue::GetDataSize() const {
    // The terminator is not counted.
    if (kind_ == kZtsString) return text_ ? uint32_t(std::strlen(text_)) : 0;
    return ZtsTypeSize(kind_);
}

namespace {

// The number of a scalar kind as a signed 64-bit value (sign-extended for the signed
// kinds, zero-extended for the unsigned ones).
int64_t IntegerOf(uint8_t kind, uint64_t bits) {
    switch (kind) {
        case kZtsChar: return int8_t(uint8_t(bits));
        case kZtsByte: return uint8_t(bits);
        case kZtsShort: return int16_t(uint16_t(bits));
        case kZtsWord: return uint16_t(bits);
        case kZtsLong: return int32_t(uint32_t(bits));
        case kZtsDword: return uint32_t(bits);
        // The 64-bit kinds come back as their raw bits, so a Qword of 2^63 or more turns negative.
        default: return int64_t(bits);
    }
}

}  // namespace

static float FloatOf(uint64_t bits) {
    uint32_t b = uint32_t(bits);
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

static double DoubleOf(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Kinds 1 and 2 count as text; a value only ever holds kind 1.
static bool IsTextKind(uint8_t kind) { return kind == kZtsString || kind == kZtsFixedString; }

// Integers are cut to their low 8 bits, not clamped: a Long of 300 gives 44 and a Word of 200
// gives -56. Reals become 64-bit integers first and are then cut in the same way. Kinds without a
// branch, Time64 among them, give 0.
int8_t ZtsValue::ToInt8() const {
    if (IsTextKind(kind_)) return int8_t(uint8_t(uint32_t(ZtsDecimalReading(text_))));
    if (kind_ >= kZtsChar && kind_ <= kZtsQword) return int8_t(uint8_t(bits_));
    if (kind_ == kZtsFloat) return int8_t(uint8_t(uint64_t(RoundToInt64(FloatOf(bits_)))));
    if (kind_ == kZtsDouble) return int8_t(uint8_t(uint64_t(RoundToInt64(DoubleOf(bits_)))));
    return 0;
}

int16_t ZtsValue::ToInt16() const {
    if (IsTextKind(kind_)) return int16_t(uint16_t(uint32_t(ZtsDecimalReading(text_))));
    // Char needs its own branch because it is stored zero-extended: -1 is held as 0xFF and would
    // read as 255 through the branch below.
    if (kind_ == kZtsChar) return int8_t(uint8_t(bits_));
    if (kind_ >= kZtsByte && kind_ <= kZtsQword) return int16_t(uint16_t(bits_));
    if (kind_ == kZtsFloat) return int16_t(uint16_t(uint64_t(RoundToInt64(FloatOf(bits_)))));
    if (kind_ == kZtsDouble) return int16_t(uint16_t(uint64_t(RoundToInt64(DoubleOf(bits_)))));
    return 0;
}

int32_t ZtsValue::ToInt32() const {
    if (IsTextKind(kind_)) return ZtsDecimalReading(text_);
    if (kind_ >= kZtsChar && kind_ <= kZtsQword) return int32_t(uint32_t(uint64_t(IntegerOf(kind_, bits_))));
    if (kind_ == kZtsFloat) return int32_t(uint32_t(uint64_t(RoundToInt64(FloatOf(bits_)))));
    if (kind_ == kZtsDouble) return int32_t(uint32_t(uint64_t(RoundToInt64(DoubleOf(bits_)))));
    return 0;
}

int64_t ZtsValue::ToInt64() const {
    if (IsTextKind(kind_)) return ZtsDecimalReading(text_);
    if (kind_ >= kZtsChar && kind_ <= kZtsQword) return IntegerOf(kind_, bits_);
    if (kind_ == kZtsFloat) return RoundToInt64(FloatOf(bits_));
    if (kind_ == kZtsDouble) return RoundToInt64(DoubleOf(bits_));
    return 0;
}

double ZtsValue::ToDouble() const {
    // No data reads as the processor's default quiet NaN, whose sign bit is set.
    if (kind_ == kZtsNoData) return std::copysign(std::numeric_limits<double>::quiet_NaN(), -1.0);
    if (IsTextKind(kind_)) return ZtsRealReading(text_);
    switch (kind_) {
        case kZtsChar: case kZtsShort: case kZtsLong: case kZtsInt64: case kZtsTime64:
            return double(IntegerOf(kind_, bits_));
        // Unsigned payloads are already zero-extended, so the bits are the number. IntegerOf would
        // make a large Qword negative.
        case kZtsByte: case kZtsWord: case kZtsDword: case kZtsQword:
            return double(bits_);
        case kZtsFloat: return FloatOf(bits_);
        case kZtsDouble: return DoubleOf(bits_);
        default: return 0.0;
    }
}

// Converting an out-of-range double to an integer is undefined in C++, so the ends are caught
// first: NaN gives 0 and values past either end give that end. The upper literal rounds to 2^63,
// the first double too large for int64_t. The fraction is dropped, so -1.9 gives -1.
static int64_t TruncateToInt64(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (x <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return int64_t(x);
}

int64_t ZtsValue::ToTime64() const {
    switch (kind_) {
        case kZtsInt64: case kZtsQword: case kZtsTime64: return int64_t(bits_);
        case kZtsChar: case kZtsByte: case kZtsShort: case kZtsWord: case kZtsLong: case kZtsDword:
            // The stored bits are taken as unsigned, without sign extension: a Long of -1 gives
            // 4294967295.
            return int64_t(uint32_t(bits_));
        case kZtsString: case kZtsFixedString: return ParseZtsTime(text_);
        case kZtsFloat: return TruncateToInt64(FloatOf(bits_));
        case kZtsDouble: return TruncateToInt64(DoubleOf(bits_));
        default: return 0;
    }
}

// The buffer must hold kZtsTextBufferSize characters, but it is not written for every kind: the
// result may instead be the value's own text or a constant. Callers must use the returned pointer,
// and a text result lasts only as long as the value keeps it.
const char* ZtsValue::ToText(char* buffer) const {
    switch (kind_) {
        case kZtsString: return text_ ? text_ : "";
        case kZtsChar: case kZtsShort: case kZtsLong: case kZtsInt64:
            std::snprintf(buffer, kZtsTextBufferSize, "%" PRId64, IntegerOf(kind_, bits_));
            return buffer;
        case kZtsByte: case kZtsWord: case kZtsDword: case kZtsQword:
            std::snprintf(buffer, kZtsTextBufferSize, "%" PRIu64, bits_);
            return buffer;
        case kZtsFloat:  // "%g" with a decimal point, whatever the process locale
            // Six significant digits are kept, so 1234567 prints as 1.23457e+06 and reading it
            // back does not restore the number.
            RealToText(buffer, kZtsTextBufferSize, double(FloatOf(bits_)), 'g', 6);
            return buffer;
        case kZtsDouble:
            RealToText(buffer, kZtsTextBufferSize, DoubleOf(bits_), 'g', 6);
            return buffer;
        case kZtsTime64:
            return FormatTimeText(int64_t(bits_), kZtsValueTimeFormat, buffer, kZtsTextBufferSize);
        case kZtsInfo: case kZtsCustomData: case kZtsArray: case kZtsStructure:
            return ZtsTypeName(kind_);
        default:
            return "";
    }
}

std::string ZtsValue::ToString() const {
    char buffer[kZtsTextBufferSize];
    return ToText(buffer);
}

// Null reads as an empty text for the number kinds. Results too large for a narrow kind lose their
// upper bits in the cast. A kind that can't be read from text returns false and leaves the value
// as it was.
bool ZtsValue::FromText(const char* text, uint32_t kind) {
    const char* t = text ? text : "";
    switch (ZtsKindOf(kind)) {
        case kZtsString: case kZtsFixedString: SetString(text); return true;
        case kZtsChar: SetChar(int8_t(ZtsDecimalReading(t))); return true;
        case kZtsByte: SetByte(uint8_t(ParseIntText(t))); return true;
        case kZtsShort: SetShort(int16_t(ZtsDecimalReading(t))); return true;
        case kZtsWord: SetWord(uint16_t(ParseIntText(t))); return true;
        case kZtsLong: SetLong(ZtsDecimalReading(t)); return true;
        case kZtsDword: SetDword(uint32_t(ParseIntText(t))); return true;
        case kZtsInt64: SetInt64(int64_t(ZtsDecimalReading(t))); return true;
        case kZtsQword: SetQword(ParseUInt64Text(t)); return true;
        case kZtsFloat: SetFloat(float(ZtsRealReading(t))); return true;
        case kZtsDouble: SetDouble(ZtsRealReading(t)); return true;
        case kZtsTime64: SetTime64(ParseZtsTime(t)); return true;
        default: return false;
    }
}

// The -1 for other characters also covers the terminating zero, which is what ends the digit loop
// in ParseNumber.
static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Chooses the kind from the spelling: hexadecimal by digit count, a decimal point as Double, other
// integers by sign and magnitude. The old content is cleared before the text is read, so text must
// not be this value's own string. Reading stops at the first character that does not fit, and null
// or empty text leaves no data.
void ZtsValue::ParseNumber(const char* text) {
    Clear();
    if (text == nullptr || text[0] == 0) return;
    if (ZtsNamesEqual(text, "NaN")) {
        SetDouble(std::numeric_limits<double>::quiet_NaN());
        return;
    }
    if (text[0] == '0' && text[1] == 'x') {
        uint64_t v = 0;
        int digits = 0;
        for (const char* p = text + 2; HexDigit(*p) >= 0; ++p, ++digits) v = (v << 4) | uint64_t(HexDigit(*p));
        // Digits are counted with their leading zeros, so the writer picks the width: "0xFF" gives
        // a Byte and "0x00FF" a Word. Past 16 digits only the low 64 bits remain.
        if (digits <= 2) SetByte(uint8_t(v));
        else if (digits <= 4) SetWord(uint16_t(v));
        else if (digits <= 8) SetDword(uint32_t(v));
        else SetQword(v);
        return;
    }
    const char* p = text;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    uint64_t magnitude = 0;
    // Stays set once raised, so a number long enough to wrap the 64-bit magnitude back to a small
    // one still gets a 64-bit kind.
    bool wide = false;  // more than 32 bits
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + uint64_t(*p - '0');
        if (magnitude > 0xFFFFFFFFull) wide = true;
    }
    if (*p == '.') {
        // The decimal number as written: sign, integer part, fraction.
        std::string number(text, size_t(p - text) + 1);
        for (++p; *p >= '0' && *p <= '9'; ++p) number += *p;
        SetDouble(ParseRealText(number.c_str()));
        return;
    }
    // The topmost 32-bit magnitudes already move to the wider kind: "-2147483646" gives a Long and
    // "-2147483647" an Int64, while "4294967294" gives a Dword and "4294967295" a Qword.
    if (negative) {
        if (wide || magnitude >= 2147483647ull) SetInt64(int64_t(0 - magnitude));
        else SetLong(int32_t(0 - int64_t(magnitude)));
    } else {
        if (wide || magnitude == 0xFFFFFFFFull) SetQword(magnitude);
        else SetDword(uint32_t(magnitude));
    }
}

// Converts in place. The new number is computed as the setter's argument, before the setter clears
// the old content. Targets without a case leave the value unchanged, and a text stays as it is
// when the target is text.
void ZtsValue::ConvertTo(uint32_t target) {
    switch (ZtsKindOf(target)) {
        case kZtsString: case kZtsFixedString:
            if (kind_ != kZtsString) SetString(ToString().c_str());
            break;
        case kZtsChar: SetChar(ToChar()); break;
        case kZtsByte: SetByte(uint8_t(ToInt8())); break;
        case kZtsShort: SetShort(ToInt16()); break;
        case kZtsWord: SetWord(uint16_t(ToInt16())); break;
        case kZtsLong: SetLong(ToInt32()); break;
        case kZtsDword: SetDword(ToUInt32()); break;
        case kZtsInt64:
            // Only the kind is relabelled, since both share the same 64-bit payload; going through
            // ToInt64 would give 0 for a Time64.
            if (kind_ == kZtsTime64) kind_ = kZtsInt64;
            else SetInt64(ToInt64());
            break;
        case kZtsQword: SetQword(ToUInt64()); break;
        case kZtsFloat: SetFloat(ToFloat()); break;
        case kZtsDouble: SetDouble(ToDouble()); break;
        case kZtsTime64: SetTime64(ToTime64()); break;
        default: break;
    }
}

int ZtsValue::Compare(const ZtsValue& other) const {
    // The range ends at Dword because int64_t holds each of these kinds exactly, so signed and
    // unsigned numbers can meet in one signed comparison.
    auto isInteger = [](uint8_t k) { return k >= kZtsChar && k <= kZtsDword; };
    if (isInteger(kind_) && isInteger(other.kind_)) return ToInt64() < other.ToInt64() ? -1 : 0;
    if (kind_ == other.kind_) {
        uint32_t n = GetDataSize();
        if (n == other.GetDataSize()) {
            const auto* a = static_cast<const uint8_t*>(GetData());
            const auto* b = static_cast<const uint8_t*>(other.GetData());
            for (uint32_t i = 0; i < n; ++i) {
                if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
            }
            return 0;
        }
    }
    if (IsZtsScalarKind(kind_) && IsZtsScalarKind(other.kind_)) {
        return ToDouble() < other.ToDouble() ? -1 : 0;
    }
    int c = std::strcmp(ToString().c_str(), other.ToString().c_str());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace tessaro
