// Definitions block, definition encodings and field value encodings.
#include "records/zts_binary.h"

#include <cstring>

#include "records/zts_local.h"

namespace tessaro {

// ---- ZtsDefBuffer -----------------------------------------------------------------------

ZtsDefBuffer::ZtsDefBuffer() = default;
ZtsDefBuffer::~ZtsDefBuffer() = default;

// Lays out the outer block as six bytes of head (total size, count), the index, then the items.
// fixed_ writes the front part and used_ marks the next free byte behind it. With 42 item bytes
// and 16 index bytes the total is 64 and the first item starts at 22. Offsets are 16-bit, hence
// the limit of 65535.
bool ZtsDefBuffer::Init(uint16_t count, uint32_t itemBytes, uint32_t indexBytes) {
    uint64_t total = uint64_t(itemBytes) + indexBytes + 6;
    if (total > 0xFFFF) return false;
    block_.assign(size_t(total), 0);
    used_ = uint16_t(indexBytes + 6);
    fixed_.Init(block_.data(), used_);
    return fixed_.WriteUInt32(uint32_t(total)) && fixed_.WriteUInt16(count);
}

// The same split for a single definition, without a head: encoded fields in front, texts behind.
// With 13 definition bytes and 8 text bytes the first text goes to offset 13.
bool ZtsDefBuffer::InitItem(uint32_t definitionBytes, uint32_t textBytes) {
    uint64_t total = uint64_t(definitionBytes) + textBytes;
    if (total > 0xFFFF) return false;
    block_.assign(size_t(total), 0);
    used_ = uint16_t(definitionBytes);
    fixed_.Init(block_.data(), definitionBytes);
    return true;
}

// Stores a text behind the front part and its 16-bit offset in the front part. The length byte
// counts the closing zero, so 254 characters is the longest text. "mm" is stored as 3, 'm', 'm', 0
// and moves used_ on by 4; a null text is stored like an empty one.
bool ZtsDefBuffer::AddString(const char* text) {
    size_t length = text ? std::strlen(text) : 0;
    size_t t = length + 1;
    if (t > 255 || size_t(used_) + t + 1 > block_.size()) return false;
    // The reference is written first: if the front part is full, the text area and used_ stay
    // untouched.
    if (!fixed_.WriteUInt16(used_)) return false;
    block_[used_] = uint8_t(t);
    if (length != 0) std::memcpy(&block_[size_t(used_) + 1], text, length);
    block_[size_t(used_) + 1 + length] = 0;
    used_ = uint16_t(used_ + t + 1);
    return true;
}

// Writes an index entry (name length with zero, name, zero, offset, item length) and copies the
// item to that offset. Room for both is checked beforehand, so the writes below need no checks of
// their own.
bool ZtsDefBuffer::AddItem(const char* name, const uint8_t* data, uint16_t length) {
    if (size_t(used_) + length > block_.size()) return false;
    size_t nameLength = name ? std::strlen(name) : 0;
    if (nameLength + 1 > 0xFFFF) return false;
    if (fixed_.Remaining() < 2 + nameLength + 1 + 4) return false;
    fixed_.WriteUInt16(uint16_t(nameLength + 1));
    fixed_.WriteBytes(name ? name : "", nameLength);
    fixed_.WriteUInt8(0);
    fixed_.WriteUInt16(used_);
    fixed_.WriteUInt16(length);
    // With length 0 used_ may equal the block size, where block_[used_] would be out of range.
    if (length != 0) std::memcpy(&block_[used_], data, length);
    used_ = uint16_t(used_ + length);
    return true;
}

bool ZtsDefBuffer::WriteUInt8(uint8_t v) { return fixed_.WriteUInt8(v); }
bool ZtsDefBuffer::WriteUInt16(uint16_t v) { return fixed_.WriteUInt16(v); }
// Copies the bit pattern through memcpy, so a float goes out in the same byte order as a 32-bit
// integer.
bool ZtsDefBuffer::WriteFloat(float v) {
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return fixed_.WriteUInt32(b);
}

// ---- Measuring --------------------------------------------------------------------------

namespace {

bool HasUnits(const ZtsTypeDef& d) { return !d.units.empty(); }

// Units reference and scale of a primitive, shared by members and array elements.
void MeasureUnitsAndScale(const ZtsTypeDef& d, uint32_t& defBytes, uint32_t& textBytes) {
    // Arrays and structures are written without units or scale of their own, so they add nothing
    // here.
    if (d.IsComposite()) return;
    if (HasUnits(d)) {
        // Two bytes for the reference in the front part; in the text area the characters plus a
        // length byte and a zero.
        defBytes += 2;
        textBytes += uint32_t(d.units.size()) + 2;
    }
    if (d.scale != 1.0f && IsZtsScalarKind(d.Kind())) defBytes += 4;
}

bool MeasureArray(const ZtsArrayDef& a, uint32_t& defBytes, uint32_t& textBytes, int depth);

// Adds up the bytes that ZtsStructureDef::Write will use, and must stay in step with it. A
// structure "A" with an empty alias and one plain scalar "x" takes 10 + 2 + 1 = 13 definition
// bytes and 3 + 2 + 3 = 8 text bytes.
bool MeasureStructure(const ZtsStructureDef& s, uint32_t& defBytes, uint32_t& textBytes, int depth) {
    // The member count is stored in one byte, hence 255. The depth limit bounds the recursion and
    // matches the one used when reading.
    if (depth > kZtsMaxNesting || s.members.size() > 255) return false;
    // Ten bytes: code 1, size 2, definition length 2, member count 1, and two references of 2 each
    // for name and alias.
    defBytes += 10;
    textBytes += uint32_t(s.name.size()) + 2 + uint32_t(s.alias.size()) + 2;
    for (const ZtsMember& m : s.members) {
        if (!m.def) return false;
        defBytes += 2;
        textBytes += uint32_t(m.name.size()) + 2;
        const ZtsTypeDef& d = *m.def;
        MeasureUnitsAndScale(d, defBytes, textBytes);
        if (IsZtsScalarKind(d.Kind()) || d.code == kZtsString) {
            defBytes += 1;
        } else if (d.code == kZtsFixedString) {
            // One flags byte and the 16-bit field size, which a fixed string has to store because
            // its kind does not imply it.
            defBytes += 3;
        } else if (d.code == kZtsArray) {
            // The code and the class of the object are checked separately: an object that carries
            // the array code without being a ZtsArrayDef makes the measurement fail.
            auto* a = dynamic_cast<const ZtsArrayDef*>(&d);
            if (a == nullptr || !MeasureArray(*a, defBytes, textBytes, depth + 1)) return false;
        } else if (d.code == kZtsStructure) {
            auto* t = dynamic_cast<const ZtsStructureDef*>(&d);
            if (t == nullptr || !MeasureStructure(*t, defBytes, textBytes, depth + 1)) return false;
        }
        // Any other code adds nothing: writing it then fails for lack of room.
        if (defBytes > 0xFFFF || textBytes > 0xFFFF) return false;
    }
    // Needed besides the check in the loop, which a structure without members never reaches.
    return defBytes <= 0xFFFF && textBytes <= 0xFFFF;
}

bool MeasureArray(const ZtsArrayDef& a, uint32_t& defBytes, uint32_t& textBytes, int depth) {
    if (depth > kZtsMaxNesting || !a.element) return false;
    // Six bytes: code 1, size 2, count 2, and 1 for the element's flags byte.
    defBytes += 6;
    const ZtsTypeDef& e = *a.element;
    MeasureUnitsAndScale(e, defBytes, textBytes);
    if (e.code == kZtsString || IsZtsScalarKind(e.Kind())) {
        // the flags byte is already counted
    } else if (e.code == kZtsFixedString) {
        defBytes += 2;
    } else if (e.code == kZtsStructure) {
        auto* s = dynamic_cast<const ZtsStructureDef*>(&e);
        // A nested structure counts its own code byte among its 10, so the byte reserved above for
        // the element is given back. The array branch below does the same: an array of arrays of
        // scalars takes 6 - 1 + 6 = 11 bytes.
        defBytes -= 1;
        if (s == nullptr || !MeasureStructure(*s, defBytes, textBytes, depth + 1)) return false;
    } else if (e.code == kZtsArray) {
        auto* n = dynamic_cast<const ZtsArrayDef*>(&e);
        defBytes -= 1;
        if (n == nullptr || !MeasureArray(*n, defBytes, textBytes, depth + 1)) return false;
    } else {
        return false;
    }
    return defBytes <= 0xFFFF && textBytes <= 0xFFFF;
}

// 0 can stand for failure because a structure that measures successfully has at least 10 bytes.
uint32_t MeasuredDefinitionBytes(const ZtsStructureDef& s) {
    uint32_t defBytes = 0, textBytes = 0;
    return MeasureStructure(s, defBytes, textBytes, 0) ? defBytes : 0;
}

}  // namespace

// The sizes are added to what the arguments already hold, so a caller that wants this structure's
// size alone starts them at 0.
bool MeasureZtsStructure(const ZtsStructureDef& def, uint32_t& definitionBytes, uint32_t& textBytes) {
    return MeasureStructure(def, definitionBytes, textBytes, 0);
}

// ---- Writing ----------------------------------------------------------------------------

bool ZtsTypeDef::Write(ZtsDefBuffer& item) const {
    uint8_t flags = Kind();
    if (HasUnits(*this)) flags |= kZtsUnitsFlag;
    if (scale != 1.0f) flags |= kZtsScaleFlag;
    if (!item.WriteUInt8(flags)) return false;
    if (flags == kZtsFixedString) return item.WriteUInt16(size);
    // Units come before scale, the order in which ZtsTypeDef::Read takes them.
    if ((flags & kZtsUnitsFlag) && !item.AddString(units)) return false;
    if ((flags & kZtsScaleFlag) && !item.WriteFloat(scale)) return false;
    return true;
}

// The element's definition follows inline and may be an array or structure itself. Its bytes are
// part of the size measured for the enclosing structure.
bool ZtsArrayDef::Write(ZtsDefBuffer& item) const {
    if (!element) return false;
    return item.WriteUInt8(kZtsArray) && item.WriteUInt16(size) && item.WriteUInt16(count) &&
           element->Write(item);
}

bool ZtsStructureDef::Write(ZtsDefBuffer& item) const {
    if (members.size() > 255) return false;
    // Measured again for each nested structure, because each one stores the length of its own
    // definition, nested parts included.
    uint32_t measured = MeasuredDefinitionBytes(*this);
    if (measured == 0) return false;
    if (!item.WriteUInt8(kZtsStructure) || !item.WriteUInt16(size) ||
        !item.WriteUInt16(uint16_t(measured)) || !item.WriteUInt8(uint8_t(members.size())) ||
        !item.AddString(name) || !item.AddString(alias)) {
        return false;
    }
    // A member is a name reference followed directly by its definition. The order of the members
    // matters: the reader derives their offsets from it.
    for (const ZtsMember& m : members) {
        if (!m.def || !item.AddString(m.name) || !m.def->Write(item)) return false;
    }
    return true;
}

// Works in two passes, since the block must have its final size before the first item is added:
// measure the whole list, then encode each structure in a buffer of its own and copy it in. One
// entry that is not a structure fails the whole list.
bool WriteZtsDefinitions(ZtsDefBuffer& buffer, const ZtsDefinitionList& list) {
    uint32_t itemBytes = 0, indexBytes = 0;
    std::vector<const ZtsStructureDef*> structures;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        auto* s = dynamic_cast<const ZtsStructureDef*>(list.At(i));
        if (s == nullptr) return false;
        uint32_t defBytes = 0, textBytes = 0;
        if (!MeasureStructure(*s, defBytes, textBytes, 0)) return false;
        itemBytes += defBytes + textBytes;
        // Seven bytes besides the name: its length 2, the closing zero 1, the item's offset 2 and
        // its length 2. AddItem asks for the same amount.
        indexBytes += uint32_t(s->name.size()) + 7;
        // Checked on each turn, so the 32-bit sums stay far from wrapping however long the list
        // is.
        if (itemBytes > 0xFFFF || indexBytes > 0xFFFF) return false;
        structures.push_back(s);
    }
    if (structures.size() > 0xFFFF) return false;
    if (!buffer.Init(uint16_t(structures.size()), itemBytes, indexBytes)) return false;
    for (const ZtsStructureDef* s : structures) {
        uint32_t defBytes = 0, textBytes = 0;
        if (!MeasureStructure(*s, defBytes, textBytes, 0)) return false;
        ZtsDefBuffer item;
        if (!item.InitItem(defBytes, textBytes) || !s->Write(item)) return false;
        // Text offsets inside an item count from the item's own start, so it can be copied to a
        // place in the block unchanged. Two 21-byte items named "A" and "B" need 16 index bytes
        // and land at offsets 22 and 43.
        if (!buffer.AddItem(s->name.c_str(), item.Data(), item.Capacity())) return false;
    }
    return true;
}

// ---- Reading ----------------------------------------------------------------------------

namespace {

// A text reference: a uint16 offset, from the item's first byte, of a length byte T
// followed by T bytes (the characters and a zero).
bool ReadStringRef(ByteReader& reader, std::string& text) {
    uint16_t r;
    if (!reader.ReadUInt16(r)) return false;
    // The sum is the full item length however far the reader has got, because references may point
    // anywhere in the item.
    size_t itemLength = reader.Offset() + reader.Remaining();
    if (size_t(r) + 1 > itemLength) return false;
    size_t t = reader.Start()[r];
    // Checks the text itself after the check for its length byte. In a 21-byte item, offset 17
    // with T = 3 ends exactly at 21; T = 4 would reach 22 and is refused.
    if (size_t(r) + 1 + t > itemLength) return false;
    const char* chars = reinterpret_cast<const char*>(reader.Start() + r + 1);
    // Stops at the first zero within the T bytes, so neither a missing zero nor an early one
    // causes trouble. T = 0 gives an empty text.
    text.assign(chars, strnlen(chars, t));
    return true;
}

bool ReadFloat(ByteReader& reader, float& v) {
    uint32_t b;
    if (!reader.ReadUInt32(b)) return false;
    std::memcpy(&v, &b, 4);
    return true;
}

}  // namespace

bool ZtsTypeDef::Read(ByteReader& reader, uint8_t flags) {
    // A composite kind here would make a primitive that claims to be an array or a
    // structure; such an encoding is damaged.
    if (flags & kZtsCompositeBit) return false;
    // The whole flags byte is kept, with its units and scale bits; Kind() is used where the bare
    // kind is needed.
    code = flags;
    if (flags == kZtsFixedString) return reader.ReadUInt16(size);
    units.clear();
    scale = 1.0f;
    if ((flags & kZtsUnitsFlag) && !ReadStringRef(reader, units)) return false;
    if ((flags & kZtsScaleFlag) && !ReadFloat(reader, scale)) return false;
    // The size of these types is not in the encoding but follows from the kind.
    size = uint16_t(ZtsTypeSize(Kind()));
    return true;
}

// Expects the code byte to be consumed already by ReadZtsTypeDef. Reads the fields in the order
// ZtsStructureDef::Write puts them; definitionBytes is read just to step past it.
bool ZtsStructureDef::Read(ByteReader& reader, int depth) {
    code = kZtsStructure;
    size = 0;
    members.clear();
    if (depth > kZtsMaxNesting) return false;
    uint16_t storedSize, definitionBytes;
    uint8_t memberCount;
    if (!reader.ReadUInt16(storedSize) || !reader.ReadUInt16(definitionBytes) ||
        !reader.ReadUInt8(memberCount) || !ReadStringRef(reader, name) || !ReadStringRef(reader, alias)) {
        return false;
    }
    members.reserve(memberCount);
    // Kept in 32 bits so that a sum beyond 65535 shows up in the check below instead of wrapping.
    uint32_t running = 0;
    for (int i = 0; i < memberCount; ++i) {
        ZtsMember m;
        if (!ReadStringRef(reader, m.name)) return false;
        m.def = ReadZtsTypeDef(reader, depth + 1);
        if (!m.def) return false;
        // A member starts where the ones before it end: sizes 4, 2 and 8 give offsets 0, 4 and 6
        // and a structure size of 14.
        m.offset = uint16_t(running);
        running += m.def->size;
        // Offsets are 16-bit: a structure that reaches past 65535 bytes is refused.
        if (running > 0xFFFF) return false;
        members.push_back(std::move(m));
    }
    size = uint16_t(running);
    // The stored size must agree with the sum of the members; a difference means the encoding is
    // damaged.
    return running == storedSize;
}

// Reads one definition and recurses for elements and members. A null from a nested call is passed
// up, so damage at an inner level refuses the whole definition.
std::unique_ptr<ZtsTypeDef> ReadZtsTypeDef(ByteReader& reader, int depth) {
    if (depth > kZtsMaxNesting) return nullptr;
    uint8_t code;
    if (!reader.ReadUInt8(code)) return nullptr;
    if (code == kZtsArray) {
        uint16_t storedSize, count;
        // storedSize is read to keep the reader in step; the array's size is worked out anew from
        // count and element by UpdateSize.
        if (!reader.ReadUInt16(storedSize) || !reader.ReadUInt16(count)) return nullptr;
        std::unique_ptr<ZtsTypeDef> element = ReadZtsTypeDef(reader, depth + 1);
        if (!element) return nullptr;
        auto array = std::make_unique<ZtsArrayDef>();
        array->count = count;
        array->SetElementDef(std::move(element));
        if (!array->UpdateSize()) return nullptr;  // count x element size beyond 65535
        return array;
    }
    if (code == kZtsStructure) {
        auto s = std::make_unique<ZtsStructureDef>();
        if (!s->Read(reader, depth) || !s->UpdateSize()) return nullptr;
        return s;
    }
    // The two comparisons above are exact, so an array or structure code with extra flag bits also
    // comes here and is refused by the composite check in ZtsTypeDef::Read.
    auto def = std::make_unique<ZtsTypeDef>();
    if (!def->Read(reader, code)) return nullptr;
    return def;
}

std::unique_ptr<ZtsStructureDef> ReadZtsStructureItem(const uint8_t* item, size_t length) {
    if (item == nullptr || length > 0xFFFF) return nullptr;
    ByteReader reader(item, length);
    std::unique_ptr<ZtsTypeDef> def = ReadZtsTypeDef(reader, 0);
    // This check is what makes the static_cast below valid: ReadZtsTypeDef gives the structure
    // code to ZtsStructureDef objects alone. An item holding a bare scalar or array is refused.
    if (!def || !IsStructure(def->code)) return nullptr;
    return std::unique_ptr<ZtsStructureDef>(static_cast<ZtsStructureDef*>(def.release()));
}

// Walks the index and decodes the item behind each entry. A damaged item is left out and the rest
// still load, but an index cut short gives false, with the structures added so far still in the
// list.
bool ReadZtsDefinitions(const uint8_t* block, size_t length, ZtsDefinitionList& list) {
    if (block == nullptr || length > 0xFFFF) return false;
    ByteReader reader(block, length);
    uint16_t count;
    // Steps over the block's stored total size without comparing it to length.
    if (!reader.Skip(4) || !reader.ReadUInt16(count)) return false;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t nameLength, offset, itemLength;
        // The name in the index is skipped, since the item carries its own. nameLength includes
        // the closing zero, so the offset follows directly.
        if (!reader.ReadUInt16(nameLength) || !reader.Skip(nameLength) || !reader.ReadUInt16(offset) ||
            !reader.ReadUInt16(itemLength)) {
            return false;
        }
        // An item that reaches past the block is skipped like a damaged one.
        if (size_t(offset) + itemLength > length) continue;
        std::unique_ptr<ZtsStructureDef> s = ReadZtsStructureItem(block + offset, itemLength);
        if (s) list.Add(std::move(s));
    }
    list.ShrinkToFit();
    return true;
}

// Takes the reader's entire buffer from its first byte, whatever has been read from it, because
// item offsets count from the block's start.
bool ReadZtsDefinitions(const ByteReader& reader, ZtsDefinitionList& list) {
    return ReadZtsDefinitions(reader.Start(), reader.Offset() + reader.Remaining(), list);
}

bool ReadZtsDefinitions(const SizedBlock& block, ZtsDefinitionList& list) {
    return ReadZtsDefinitions(block.block, block.length, list);
}

// ---- Values -----------------------------------------------------------------------------

bool ReadZtsValue(const uint8_t* data, uint32_t n, uint8_t code, uint16_t size, ZtsValue& value) {
    uint8_t kind = ZtsKindOf(code);
    if (kind == kZtsString) {
        if (n < 2) return false;
        // The count is little-endian and covers the bytes after it: 3, 0 followed by 'm', 'm', 0
        // needs n to be at least 5. n - 2 cannot wrap, as n below 2 has been turned away.
        uint32_t count = uint32_t(data[0]) | (uint32_t(data[1]) << 8);
        if (count > n - 2) return false;
        value.SetString(reinterpret_cast<const char*>(data + 2), count);
        return true;
    }
    if (kind == kZtsFixedString) {
        if (n < size) return false;
        value.SetString(reinterpret_cast<const char*>(data), size);
        return true;
    }
    if (!IsZtsScalarKind(kind)) return false;
    uint32_t width = ZtsTypeSize(kind);
    if (n < width) return false;
    uint64_t bits = 0;
    // Assembles the value byte by byte, lowest first, so neither the host's byte order nor the
    // alignment of data matters: bytes 0x34 0x12 give 0x1234.
    for (uint32_t i = 0; i < width; ++i) bits |= uint64_t(data[i]) << (8 * i);
    switch (kind) {
        // The cast goes through the unsigned type of the same width before the sign is applied, so
        // byte 0xFF becomes -1.
        case kZtsChar: value.SetChar(int8_t(uint8_t(bits))); break;
        case kZtsByte: value.SetByte(uint8_t(bits)); break;
        case kZtsShort: value.SetShort(int16_t(uint16_t(bits))); break;
        case kZtsWord: value.SetWord(uint16_t(bits)); break;
        case kZtsLong: value.SetLong(int32_t(uint32_t(bits))); break;
        case kZtsDword: value.SetDword(uint32_t(bits)); break;
        case kZtsInt64: value.SetInt64(int64_t(bits)); break;
        case kZtsQword: value.SetQword(bits); break;
        case kZtsFloat: {
            float f;
            uint32_t b = uint32_t(bits);
            std::memcpy(&f, &b, 4);
            value.SetFloat(f);
            break;
        }
        case kZtsDouble: {
            double d;
            std::memcpy(&d, &bits, 8);
            value.SetDouble(d);
            break;
        }
        // Receives the scalar kinds not named above, whose bits are taken as a signed 64-bit time.
        default: value.SetTime64(int64_t(bits)); break;
    }
    return true;
}

// The counterpart of ReadZtsValue: it converts the value to the field's kind and stores it
// little-endian. Size and kind are checked before the first byte is written, so data is unchanged
// when the result is false.
bool WriteZtsValue(uint8_t* data, uint32_t n, uint8_t code, uint16_t size, const ZtsValue& value) {
    uint8_t kind = ZtsKindOf(code);
    if (kind == kZtsString || kind == kZtsFixedString) {
        std::string own = value.ToString();
        size_t t = own.size() + 1;  // with the zero
        if (kind == kZtsString) {
            // The stored count includes the zero: "mm" has t = 3 and needs 5 bytes with the two of
            // the count.
            if (t > 0xFFFF || n < 2 + t) return false;
            data[0] = uint8_t(t);
            data[1] = uint8_t(t >> 8);
            std::memcpy(data + 2, own.c_str(), t);
            return true;
        }
        // With a 4-byte field, "abcdef" is stored as its first four characters without a zero,
        // while "ab" takes three bytes, zero included.
        if (n < size) return false;
        // Cut to the field; a shorter text leaves the rest of the field as it was.
        std::memcpy(data, own.c_str(), t < size ? t : size);
        return true;
    }
    if (!IsZtsScalarKind(kind)) return false;
    uint32_t width = ZtsTypeSize(kind);
    if (n < width) return false;
    uint64_t bits = 0;
    switch (kind) {
        // The unsigned cast keeps sign bits out of the upper part of bits: -2 as a short gives
        // 0xFFFE. Signed and unsigned kinds of one width can therefore share a case.
        case kZtsChar: case kZtsByte: bits = uint8_t(value.ToInt8()); break;
        case kZtsShort: case kZtsWord: bits = uint16_t(value.ToInt16()); break;
        case kZtsLong: bits = uint32_t(value.ToInt32()); break;
        case kZtsDword: bits = value.ToUInt32(); break;
        case kZtsInt64: bits = uint64_t(value.ToInt64()); break;
        case kZtsQword: bits = value.ToUInt64(); break;
        case kZtsFloat: {
            float f = value.ToFloat();
            uint32_t b;
            std::memcpy(&b, &f, 4);
            bits = b;
            break;
        }
        case kZtsDouble: {
            double d = value.ToDouble();
            std::memcpy(&bits, &d, 8);
            break;
        }
        default: bits = uint64_t(value.ToTime64()); break;
    }
    // Writes the lowest byte first and exactly width bytes, the reverse of the loop in
    // ReadZtsValue; bytes behind the field are not touched.
    for (uint32_t i = 0; i < width; ++i) data[i] = uint8_t(bits >> (8 * i));
    return true;
}

}  // namespace tessaro
