// Binary form of ZTS definitions (the definitions block and its items) and the value
// encodings of record fields. Readers take blocks that come from instruments and files:
// every count, offset and length is checked before use, sizes must fit 16 bits and
// composites nest at most kZtsMaxNesting levels deep.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/byte_io.h"
#include "records/zts_types.h"

namespace tessaro {


constexpr int kZtsMaxNesting = 32;

// A definitions block or one item under construction: a fixed part written through a
// bounded writer (limit = end of the fixed part) and a text or item area behind it.
class ZtsDefBuffer {
public:
    ZtsDefBuffer();
    ~ZtsDefBuffer();
    ZtsDefBuffer(const ZtsDefBuffer&) = delete;
    ZtsDefBuffer& operator=(const ZtsDefBuffer&) = delete;

    // A block with header and index room for count entries; false above 65535 bytes.
    bool Init(uint16_t count, uint32_t itemBytes, uint32_t indexBytes);
    // An item buffer: definition bytes of fixed part, then text bytes of text area.
    bool InitItem(uint32_t definitionBytes, uint32_t textBytes);
    // Appends a text to the text area and its reference to the fixed part.
    bool AddString(const char* text);
    bool AddString(const std::string& text) { return AddString(text.c_str()); }
    // Appends an index entry and copies the item into the item area.
    bool AddItem(const char* name, const uint8_t* data, uint16_t length);

    bool WriteUInt8(uint8_t v);
    bool WriteUInt16(uint16_t v);
    bool WriteFloat(float v);

    const uint8_t* Data() const { return block_.data(); }
    uint16_t Capacity() const { return uint16_t(block_.size()); }
    uint16_t Used() const { return used_; }

private:
    std::vector<uint8_t> block_;
    uint16_t used_ = 0;
    ByteWriter fixed_;
};

// Adds a structure's encoding size and text-area size to the counters; false when the
// structure cannot be encoded or a counter passes 65535.
bool MeasureZtsStructure(const ZtsStructureDef& def, uint32_t& definitionBytes, uint32_t& textBytes);

// Serialises the structures of the list into buffer (the block is the buffer's whole
// byte block). False when anything cannot be encoded or the block passes 65535 bytes.
bool WriteZtsDefinitions(ZtsDefBuffer& buffer, const ZtsDefinitionList& list);

// Appends every structure of an attached block to the list. False only when the header
// or an index entry is cut short; a damaged item is skipped and costs only itself.
bool ReadZtsDefinitions(const SizedBlock& block, ZtsDefinitionList& list);
// The whole block a reader covers (from its start), as attached by SizedBlock.
bool ReadZtsDefinitions(const ByteReader& reader, ZtsDefinitionList& list);
bool ReadZtsDefinitions(const uint8_t* block, size_t length, ZtsDefinitionList& list);

// One structure item (as in the reply to 'getInfo'): the structure encoding, its code
// byte included, with the text references relative to the item's first byte.
std::unique_ptr<ZtsStructureDef> ReadZtsStructureItem(const uint8_t* item, size_t length);
// One definition encoding at the cursor (the cursor's start is the item's first byte).
std::unique_ptr<ZtsTypeDef> ReadZtsTypeDef(ByteReader& reader, int depth = 0);

// Field values over exactly the field's bytes [data, data + n); size is the
// definition's size (the length of a FixedString). True on success.
bool ReadZtsValue(const uint8_t* data, uint32_t n, uint8_t kind, uint16_t size, ZtsValue& value);
bool WriteZtsValue(uint8_t* data, uint32_t n, uint8_t kind, uint16_t size, const ZtsValue& value);

}  // namespace tessaro
