/*
 * Checks the binary form of structure definitions and of single values by exact bytes, round trips
 * and damaged input. Definitions are built in memory, have their size updated after the last
 * member, and move into a list that is written to a buffer; the copied bytes are then compared or
 * read into a second list. A block holds a 4-byte length, a 2-byte count, an index, and items that
 * each carry their own texts at the end, with numbers low byte first. A bad item is expected to
 * vanish while the read still succeeds, whereas a cut header or index makes the whole read fail.
 * The tests share helpers but no state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "records/zts_binary.h"

namespace tessaro {

namespace {

std::vector<uint8_t> WriteBlock(const ZtsDefinitionList& list) {
    ZtsDefBuffer buffer;
    // A fatal ASSERT needs a void function, so a failed write is recorded here and the caller
    // carries on with whatever the buffer holds.
    EXPECT_TRUE(WriteZtsDefinitions(buffer, list));
    // The whole capacity is copied, so the exact comparisons also require the buffer to be no
    // larger than the block, for example 35 bytes for structure "A" with member "b".
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Capacity());
}

// The encoding of one definition inside a one-member structure item.
std::vector<uint8_t> MemberEncoding(std::unique_ptr<ZtsTypeDef> def) {
    ZtsStructureDef s;
    s.Begin("S");
    EXPECT_TRUE(s.AddMemberDef("m", std::move(def)));
    // The order matters: the size is settled after the member is added, the two byte counts are
    // measured next, and the item buffer is allocated from them before Write fills it.
    s.UpdateSize();
    uint32_t defBytes = 0, textBytes = 0;
    EXPECT_TRUE(MeasureZtsStructure(s, defBytes, textBytes));
    ZtsDefBuffer item;
    EXPECT_TRUE(item.InitItem(defBytes, textBytes));
    EXPECT_TRUE(s.Write(item));
    // Structure header (10 bytes) and the member name reference (2) come first.
    return std::vector<uint8_t>(item.Data() + 12, item.Data() + defBytes);
}

std::unique_ptr<ZtsStructureDef> Structure(const char* name, uint8_t memberCode) {
    auto s = std::make_unique<ZtsStructureDef>();
    s->Begin(name);
    s->AddMember("v", memberCode);
    s->UpdateSize();
    return s;
}

}  // namespace

TEST(ZtsBinary, EmptyListGivesSixByteBlock) {
    ZtsDefinitionList list;
    std::vector<uint8_t> block = WriteBlock(list);
    // The length counts the header itself: 4 bytes of length plus 2 bytes of count make 6.
    EXPECT_EQ(block, (std::vector<uint8_t>{6, 0, 0, 0, 0, 0}));
    SizedBlock sized;
    ASSERT_TRUE(sized.Attach(block.data(), uint32_t(block.size())));
    ZtsDefinitionList back;
    EXPECT_TRUE(ReadZtsDefinitions(sized, back));
    EXPECT_EQ(back.GetCount(), 0);
}

TEST(ZtsBinary, StructureAWithByteB) {
    ZtsDefinitionList list;
    auto s = std::make_unique<ZtsStructureDef>();
    s->Begin("A");
    s->AddMember("b", kZtsByte);
    s->UpdateSize();
    list.Add(std::move(s));
    std::vector<uint8_t> block = WriteBlock(list);
    // Text lengths include the closing zero, so "A" has length 2, stored in two bytes in the index
    // and in one byte inside the item. Name references count from the item's start: 13 definition
    // bytes put "A" at 13, the empty alias at 16 and "b" at 18, ending at 21. The item offset
    // counts from the block's start: 6 + 8 = 14, and 14 + 21 = 35.
    const std::vector<uint8_t> expected = {
        0x23, 0, 0, 0, 1, 0,             // length 35, one structure
        2, 0, 'A', 0, 14, 0, 21, 0,      // index: name "A", item at 14, 21 bytes
        17, 1, 0, 13, 0, 1, 13, 0, 16, 0,  // structure: size 1, 13 definition bytes, 1 member
        18, 0, 4,                        // member name at 18, Byte
        2, 'A', 0, 1, 0, 2, 'b', 0};     // texts: "A", "", "b"
    EXPECT_EQ(block, expected);

    SizedBlock sized;
    ASSERT_TRUE(sized.Attach(block.data(), uint32_t(block.size())));
    ZtsDefinitionList back;
    ASSERT_TRUE(ReadZtsDefinitions(sized.reader, back));
    ASSERT_EQ(back.GetCount(), 1);
    // The lower-case name must find "A", so lookup ignores case.
    ZtsStructureDef* a = back.FindByName("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->size, 1);
    EXPECT_EQ(a->alias, "");
    ASSERT_EQ(a->members.size(), 1u);
    EXPECT_EQ(a->members[0].name, "b");
    EXPECT_EQ(a->members[0].def->code, kZtsByte);
    // Writing what was read gives the same bytes.
    EXPECT_EQ(WriteBlock(back), block);
}

TEST(ZtsBinary, PrimitiveAndArrayEncodings) {
    // A fixed string is its code followed by its length in two bytes, 20 = 0x14.
    EXPECT_EQ(MemberEncoding(std::make_unique<ZtsTypeDef>(kZtsFixedString, 20)),
              (std::vector<uint8_t>{0x02, 0x14, 0x00}));

    auto words = std::make_unique<ZtsArrayDef>(std::make_unique<ZtsTypeDef>(kZtsWord, 2), 5);
    // An array stores its total bytes before its element count: 5 words of 2 bytes give 10, then
    // 5, then the element's code, which needs no length of its own.
    EXPECT_EQ(MemberEncoding(std::move(words)), (std::vector<uint8_t>{0x10, 10, 0, 5, 0, 0x06}));

    // The flags share the code byte with the kind and announce extra fields: 1 byte of code, 2 of
    // units reference and 4 of scale make the 7 bytes expected below.
    auto speed = std::make_unique<ZtsTypeDef>(uint8_t(kZtsFloat | kZtsUnitsFlag | kZtsScaleFlag), 4);
    speed->units = "m";
    speed->scale = 0.01f;
    std::vector<uint8_t> enc = MemberEncoding(std::move(speed));
    ASSERT_EQ(enc.size(), 7u);
    EXPECT_EQ(enc[0], 0x6B);
    float scale;
    // The scale starts at an odd offset, so it is copied out instead of being read through a float
    // pointer. The units reference at bytes 1 and 2 is not compared, as it depends on where the
    // texts lie.
    std::memcpy(&scale, &enc[3], 4);
    EXPECT_EQ(scale, 0.01f);
}

TEST(ZtsBinary, RoundTripKeepsUnitsScaleAndNesting) {
    ZtsDefinitionList list;
    auto inner = std::make_unique<ZtsStructureDef>();
    inner->Begin("Edge");
    inner->AddMember("DistanceToBank", kZtsFloat, "m", 0.01f);
    inner->AddFixedString("Name", 20);
    // The inner structure must be complete here, because it is moved into the outer one below and
    // the pointer is empty afterwards.
    inner->UpdateSize();
    auto outer = std::make_unique<ZtsStructureDef>();
    outer->Begin("Setup");
    outer->alias = "RiverSetup";
    outer->AddMember("Count", kZtsLong);
    outer->AddArrayOf("Edges", std::move(inner), 2);
    outer->AddArray2D("Grid", kZtsShort, 2, 3, "cm/s");
    outer->UpdateSize();
    // Count takes 4 bytes, each Edge 4 + 20 = 24, and the 2 by 3 grid of shorts 12, so the total
    // is 64 and Grid starts at 4 + 48 = 52.
    EXPECT_EQ(outer->size, 4 + 2 * 24 + 12);
    list.Add(std::move(outer));

    std::vector<uint8_t> block = WriteBlock(list);
    ZtsDefinitionList back;
    ASSERT_TRUE(ReadZtsDefinitions(block.data(), block.size(), back));
    // This is the alias in lower case, not the name "Setup", so the lookup has to match aliases
    // when the second argument is true.
    ZtsStructureDef* s = back.FindByName("riversetup", true);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->size, 64);
    auto* edges = dynamic_cast<ZtsArrayDef*>(s->FindMember("Edges")->def.get());
    ASSERT_NE(edges, nullptr);
    auto* edge = dynamic_cast<ZtsStructureDef*>(edges->element.get());
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->name, "Edge");
    const ZtsMember* d = edge->FindMember("distancetobank");
    EXPECT_EQ(d->def->code, 0x6B);
    EXPECT_EQ(d->def->units, "m");
    // Exact equality is right for a float here, since the scale travels as its four raw bytes and
    // is never converted to text.
    EXPECT_EQ(d->def->scale, 0.01f);
    EXPECT_EQ(edge->FindMember("Name")->offset, 4);
    EXPECT_EQ(s->FindMember("Grid")->offset, 52);
    EXPECT_EQ(WriteBlock(back), block);
}

TEST(ZtsBinary, DamagedItemCostsOnlyItself) {
    ZtsDefinitionList list;
    list.Add(Structure("First", kZtsByte));
    list.Add(Structure("Second", kZtsWord));
    list.Add(Structure("Third", kZtsLong));
    std::vector<uint8_t> block = WriteBlock(list);

    // Item offsets from the index: entries are name length + 7 bytes each.
    auto itemOffset = [&](int entry) {
        // The index starts after the 6-byte header. For entry 1 the loop skips "First" (2 + 6 + 4
        // bytes) to reach 18, then the name "Second" (2 + 7) is passed and the offset is read at
        // 27.
        size_t p = 6;
        for (int i = 0; i < entry; ++i) p += 2 + (block[p] | (block[p + 1] << 8)) + 4;
        p += 2 + (block[p] | (block[p + 1] << 8));
        return size_t(block[p] | (block[p + 1] << 8));
    };
    struct Case {
        const char* legend;
        // Within an item the size is at 1, the member count at 5, the name reference at 6, and the
        // first member's code at 12. The second item is 26 bytes long, so 40 members cannot fit
        // and a reference of 0xF0 = 240 lies outside it.
        size_t at;  // byte from the second item's start
        uint8_t value;
    } cases[] = {
        {"stored size differs from the members", 1, 9},
        {"member count beyond the item", 5, 40},
        {"name reference outside the item", 6, 0xF0},
        {"member of kind Array claiming to be primitive", 12, 0x30},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so one fault never hides another.
        std::vector<uint8_t> damaged = block;
        damaged[itemOffset(1) + c.at] = c.value;
        ZtsDefinitionList back;
        ASSERT_TRUE(ReadZtsDefinitions(damaged.data(), damaged.size(), back)) << c.legend;
        ASSERT_EQ(back.GetCount(), 2) << c.legend;
        EXPECT_EQ(back.At(0)->code, kZtsStructure);
        EXPECT_NE(back.FindByName("First"), nullptr) << c.legend;
        EXPECT_NE(back.FindByName("Third"), nullptr) << c.legend;
    }
}

TEST(ZtsBinary, CutHeaderOrIndexFails) {
    ZtsDefinitionList list;
    list.Add(Structure("A", kZtsByte));
    std::vector<uint8_t> block = WriteBlock(list);
    // The index entry spans bytes 6 to 13. A length of 5 cuts the header, 8 leaves the name's
    // length without its text, and 12 ends before the item's size.
    for (size_t n : {size_t(5), size_t(8), size_t(12)}) {
        ZtsDefinitionList back;
        EXPECT_FALSE(ReadZtsDefinitions(block.data(), n, back)) << n;
    }
    // An index that points past the block skips the item.
    ZtsDefinitionList back;
    // With 20 bytes the index is whole but the item, bytes 14 to 34, is not. The stored length
    // still says 35, so a length larger than the data passed in must not fail the read.
    EXPECT_TRUE(ReadZtsDefinitions(block.data(), 20, back));
    EXPECT_EQ(back.GetCount(), 0);
}

// Builds a block of one item by hand.
static std::vector<uint8_t> OneItemBlock(const std::vector<uint8_t>& item) {
    // The head is 14 bytes, which is why the item offset is fixed at 14. The leading four zeros
    // are replaced by the block's length once it is known.
    const uint8_t head[] = {0, 0, 0, 0, 1, 0, 2, 0, 'X', 0, 14, 0,
                            uint8_t(item.size()), uint8_t(item.size() >> 8)};
    // Sized up front: GCC 12 at -O2 warns (array-bounds) about inserting into a vector
    // built from an initializer list.
    std::vector<uint8_t> block(sizeof head + item.size());
    std::copy(std::begin(head), std::end(head), block.begin());
    std::copy(item.begin(), item.end(), block.begin() + sizeof head);
    uint32_t n = uint32_t(block.size());
    std::memcpy(block.data(), &n, 4);
    return block;
}

TEST(ZtsBinary, OversizedAndDeeplyNestedDefinitionsAreRefused) {
    // Texts at the end: one empty text (length byte 1, zero) referenced by every name.
    auto withTexts = [](std::vector<uint8_t> item) {
        uint16_t at = uint16_t(item.size());
        for (size_t i = 0; i + 1 < item.size(); ++i) {
            // The pair 0xEE 0xEE marks a reference still to be filled in, so an item passed here
            // must not contain that pair for any other purpose.
            if (item[i] == 0xEE && item[i + 1] == 0xEE) {
                item[i] = uint8_t(at);
                item[i + 1] = uint8_t(at >> 8);
            }
        }
        item.push_back(1);
        item.push_back(0);
        return item;
    };
    // Structure of one member: an array of 40000 Double (320000 bytes).
    std::vector<uint8_t> big = withTexts(
        {17, 0x00, 0x00, 0, 0, 1, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 16, 0, 0, 0x40, 0x9C, 12});
    // One list serves all four blocks. The first three must leave it empty, so the final count of
    // 1 can come only from the last block.
    ZtsDefinitionList list;
    std::vector<uint8_t> block = OneItemBlock(big);
    EXPECT_TRUE(ReadZtsDefinitions(block.data(), block.size(), list));
    EXPECT_EQ(list.GetCount(), 0);

    // Two members of 60000 bytes each: each fits, their sum does not.
    std::vector<uint8_t> sum = withTexts({17, 0xC0, 0xD4, 0, 0, 2, 0xEE, 0xEE, 0xEE, 0xEE,
                                          0xEE, 0xEE, 16, 0, 0, 0x60, 0xEA, 4,
                                          0xEE, 0xEE, 16, 0, 0, 0x60, 0xEA, 4});
    block = OneItemBlock(sum);
    EXPECT_TRUE(ReadZtsDefinitions(block.data(), block.size(), list));
    EXPECT_EQ(list.GetCount(), 0);

    // Arrays nested 1000 deep, then a Byte.
    std::vector<uint8_t> deep = {17, 1, 0, 0, 0, 1, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    // Each level is an array of one element with total size 1, so the size stays 1 at any depth
    // and only the nesting grows. The same shape with twenty levels is accepted below, so the
    // depth limit must lie between the two.
    for (int i = 0; i < 1000; ++i) deep.insert(deep.end(), {16, 1, 0, 1, 0});
    deep.push_back(4);
    block = OneItemBlock(withTexts(deep));
    EXPECT_TRUE(ReadZtsDefinitions(block.data(), block.size(), list));
    EXPECT_EQ(list.GetCount(), 0);

    // Twenty levels are fine.
    std::vector<uint8_t> shallow = {17, 1, 0, 0, 0, 1, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    for (int i = 0; i < 20; ++i) shallow.insert(shallow.end(), {16, 1, 0, 1, 0});
    shallow.push_back(4);
    block = OneItemBlock(withTexts(shallow));
    EXPECT_TRUE(ReadZtsDefinitions(block.data(), block.size(), list));
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(ZtsBinary, WriterRefusesWhatTheFormCannotHold) {
    struct Case {
        const char* legend;
        std::unique_ptr<ZtsStructureDef> def;
    };
    std::vector<Case> cases;
    auto longName = std::make_unique<ZtsStructureDef>();
    // The one-byte text length includes the closing zero, so 254 characters is the longest name
    // that fits and 255 would need 256.
    longName->Begin(std::string(255, 'n').c_str());
    cases.push_back({"name of 255 characters", std::move(longName)});
    auto many = std::make_unique<ZtsStructureDef>();
    many->Begin("Many");
    // The member count is a single byte, so 255 is the highest value it can hold.
    for (int i = 0; i < 256; ++i) many->AddMember("x", kZtsByte);
    cases.push_back({"256 members", std::move(many)});
    auto custom = std::make_unique<ZtsStructureDef>();
    custom->Begin("Custom");
    custom->AddMember("c", kZtsCustomData);
    cases.push_back({"member of kind 15", std::move(custom)});
    auto huge = std::make_unique<ZtsStructureDef>();
    huge->Begin("Huge");
    // Name length and member count are both at their limits here, so only the total is too large:
    // 255 members at 3 definition bytes and 256 text bytes each come to 66045.
    for (int i = 0; i < 255; ++i) huge->AddMember(std::string(254, 'm').c_str(), kZtsByte);
    cases.push_back({"block beyond 65535 bytes", std::move(huge)});
    // The reference is not const because the definition is moved out of the case into the list.
    for (Case& c : cases) {
        ZtsDefinitionList list;
        list.Add(std::move(c.def));
        ZtsDefBuffer buffer;
        EXPECT_FALSE(WriteZtsDefinitions(buffer, list)) << c.legend;
    }
}

TEST(ZtsBinary, ValueEncodings) {
    ZtsValue abc;
    abc.SetString("abc");
    uint8_t field[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    // A string takes a 2-byte length, which counts the closing zero, and then the text: 2 + 4 = 6
    // bytes. The limit of 5 further down is one short for both writing and reading.
    ASSERT_TRUE(WriteZtsValue(field, 6, kZtsString, 0, abc));
    EXPECT_EQ(std::vector<uint8_t>(field, field + 6), (std::vector<uint8_t>{4, 0, 'a', 'b', 'c', 0}));
    ZtsValue back;
    ASSERT_TRUE(ReadZtsValue(field, 6, kZtsString, 0, back));
    EXPECT_STREQ(back.GetText(), "abc");
    EXPECT_FALSE(WriteZtsValue(field, 5, kZtsString, 0, abc));
    EXPECT_FALSE(ReadZtsValue(field, 5, kZtsString, 0, back));

    uint8_t fixed[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    ZtsValue six("abcdef");
    // A text too long for a fixed field is cut to the field's length and gets no closing zero.
    ASSERT_TRUE(WriteZtsValue(fixed, 4, kZtsFixedString, 4, six));
    EXPECT_EQ(std::vector<uint8_t>(fixed, fixed + 4), (std::vector<uint8_t>{'a', 'b', 'c', 'd'}));
    ZtsValue two("ab");
    ASSERT_TRUE(WriteZtsValue(fixed, 4, kZtsFixedString, 4, two));
    // Only the text and one zero are written, so the last byte still holds the 'd' of the previous
    // write. Reading stops at the zero and gives a plain string kind.
    EXPECT_EQ(std::vector<uint8_t>(fixed, fixed + 4), (std::vector<uint8_t>{'a', 'b', 0, 'd'}));
    ASSERT_TRUE(ReadZtsValue(fixed, 4, kZtsFixedString, 4, back));
    EXPECT_EQ(back.GetKind(), kZtsString);
    EXPECT_STREQ(back.GetText(), "ab");

    // Numbers: the width comes from the kind; a short field fails.
    ZtsValue v(2.5);
    uint8_t num[8] = {};
    ASSERT_TRUE(WriteZtsValue(num, 2, kZtsShort, 2, v));
    // The value 2.5 becomes 3, so the conversion neither truncates nor rounds halves to even.
    EXPECT_EQ(num[0], 3);
    EXPECT_FALSE(WriteZtsValue(num, 3, kZtsDword, 4, v));
    EXPECT_FALSE(WriteZtsValue(num, 8, kZtsCustomData, 8, v));
    // The same two bytes are 0xFFFE: -2 when read as a signed short and 65534 as an unsigned word.
    uint8_t minusTwo[2] = {0xFE, 0xFF};
    ASSERT_TRUE(ReadZtsValue(minusTwo, 2, kZtsShort, 2, back));
    EXPECT_EQ(back.ToInt32(), -2);
    ASSERT_TRUE(ReadZtsValue(minusTwo, 2, kZtsWord, 2, back));
    EXPECT_EQ(back.ToInt32(), 65534);
    EXPECT_FALSE(ReadZtsValue(minusTwo, 2, kZtsNoData, 2, back));
}

}  // namespace tessaro
