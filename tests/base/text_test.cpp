/*
 * Fixes the edge behaviour of the text helpers: heap strings in plain char pointers and their
 * owning wrapper, comparison, splitting, conversion between numbers and text, rounding, and a
 * growing format buffer. The heap helpers take the pointer by reference and replace it, so one
 * variable runs through a test from call to call and is freed at its end. AllocHook has two uses
 * here: it reports the size of the last allocation, which reveals shrinking, and it makes
 * allocations fail.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstring>
#include <string>

#include "tests/support/alloc_hook.h"

namespace tessaro {

namespace {

// Cuts the buffer at a returned end pointer, which may lie before the terminating zero.
std::string Str(const char* begin, const char* end) { return std::string(begin, end); }

TEST(HeapText, EmptySourcesGiveNull) {
    char* t = nullptr;
    AssignText(t, "x");
    // Assigning an empty text leaves null, not a heap string of length 0, so readers go through
    // TextOrEmpty or TextLength, which accept null.
    AssignText(t, "");
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(TextLength(t), 0u);
    EXPECT_STREQ(TextOrEmpty(t), "");
    MakeText(t, nullptr);
    EXPECT_EQ(t, nullptr);

    char* d = DuplicateText("");
    ASSERT_NE(d, nullptr);  // the one helper that keeps an empty heap string
    EXPECT_STREQ(d, "");
    FreeText(d);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(DuplicateText(nullptr), nullptr);
}

TEST(HeapText, AppendAndAssignToItself) {
    char* t = nullptr;
    AppendText(t, nullptr);
    EXPECT_EQ(t, nullptr);
    AppendText(t, "ab");
    AppendText(t, "cd");
    EXPECT_STREQ(t, "abcd");
    AppendText(t, t);  // appending the text to itself reads it before freeing it
    EXPECT_STREQ(t, "abcdabcd");
    AssignText(t, t);
    EXPECT_STREQ(t, "abcdabcd");
    AppendFormatText(t, "-%d", 7);
    EXPECT_STREQ(t, "abcdabcd-7");
    FreeText(t);

    HeapText h("name");
    // A copy owns its own block, so appending to it leaves the source unchanged. A move hands the
    // block over and leaves the source null.
    HeapText copy = h;
    AppendText(copy.Ref(), "2");
    EXPECT_STREQ(h.CStr(), "name");
    EXPECT_STREQ(copy.Get(), "name2");
    copy = "";
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_STREQ(copy.CStr(), "");
    HeapText moved(std::move(h));
    EXPECT_EQ(h.Get(), nullptr);
    EXPECT_EQ(moved.Length(), 4u);
}

TEST(HeapText, MakeTextNStopsAtZeroOrLength) {
    char* t = nullptr;
    // The length is only an upper bound: a zero byte before it ends the text, and one at the very
    // start gives an empty result and therefore null.
    MakeTextN(t, "abc\0de", 6);
    EXPECT_STREQ(t, "abc");
    FreeText(t);
    MakeTextN(t, "abcdef", 2);
    EXPECT_STREQ(t, "ab");
    FreeText(t);
    MakeTextN(t, "\0x", 2);
    EXPECT_EQ(t, nullptr);
}

TEST(FormatText, CutsAtItsBoundAndShrinksShortResults) {
    AllocHook hook;
    char* t = nullptr;
    // The bound is 255 characters plus the zero. A 300-character result is cut and keeps the
    // 256-byte block, while 150 characters end up in a block of 151.
    FormatText(t, "%s", std::string(300, 'x').c_str());
    EXPECT_EQ(TextLength(t), 255u);
    EXPECT_EQ(AllocHook::LastSize(), 256u);  // 255 characters are not shrunk
    FormatText(t, "%s", std::string(150, 'y').c_str());
    EXPECT_EQ(TextLength(t), 150u);
    EXPECT_EQ(AllocHook::LastSize(), 151u);
    FormatText(t, "%s", "");
    // Unlike AssignText, formatting to nothing keeps a heap string that holds just the zero.
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "");

    // The old text may be an argument: it is freed only after formatting.
    AssignText(t, "old");
    FormatText(t, "%s+%s", t, t);
    EXPECT_STREQ(t, "old+old");

    FormatText(t, "%" PRId64 " %" PRIu64 " %" PRIX64, int64_t(-5), uint64_t(1) << 40,
               uint64_t(0xABCDEF0123));
    EXPECT_STREQ(t, "-5 1099511627776 ABCDEF0123");

    // The bound applies to the appended part alone: the text already has 2 + 1 + 13 + 1 + 10 = 27
    // characters, and 255 of the 400 are added.
    AppendFormatText(t, "%s", std::string(400, 'z').c_str());
    EXPECT_EQ(TextLength(t), 27u + 255u);

    char* n = nullptr;
    // FormatNewText has a larger bound, 511 characters, and also shrinks: "42" takes 3 bytes with
    // its zero.
    FormatNewText(n, "%s", std::string(600, 'n').c_str());
    EXPECT_EQ(TextLength(n), 511u);
    FormatNewText(n, "%d", 42);
    EXPECT_STREQ(n, "42");
    EXPECT_EQ(AllocHook::LastSize(), 3u);
    FreeText(n);
    FreeText(t);
}

TEST(TextEditing, TrimAndUnquote) {
    char* t = nullptr;
    AssignText(t, " ,a, ");
    // The second argument is a set, not a sequence: blanks and commas go from both ends in
    // whatever order they stand.
    TrimText(t, " ,");
    EXPECT_STREQ(t, "a");
    AssignText(t, ",,,");
    TrimText(t, ",");
    ASSERT_NE(t, nullptr);  // emptied, not freed
    EXPECT_STREQ(t, "");

    AssignText(t, "\"x\"");
    EXPECT_TRUE(UnquoteText(t, '"'));
    EXPECT_STREQ(t, "x");
    AssignText(t, "\"");
    // One quote cannot both open and close, so the text stays as it is. Two quotes suffice and
    // leave an empty text.
    EXPECT_FALSE(UnquoteText(t, '"'));
    EXPECT_STREQ(t, "\"");
    AssignText(t, "\"\"");
    EXPECT_TRUE(UnquoteText(t, '"'));
    EXPECT_STREQ(t, "");
    FreeText(t);
    EXPECT_FALSE(UnquoteText(t, '"'));
}

TEST(TextCompare, PrefixSuffixAndDifference) {
    // An empty or null prefix matches just an empty or null text here, so "a" does not start with
    // "". Code that expects the usual prefix rule would be surprised.
    struct Case { const char* text; const char* prefix; bool starts; } cases[] = {
        {"Loop_1", "loop_", true}, {"Lo", "Loop_", false}, {"", "", true},
        {nullptr, nullptr, true},  {nullptr, "", true},     {"", "a", false},
        {"a", "", false},          {"a", nullptr, false},   {"VexBT:K4", "VEXBT:", true},
        {"\xC4x", "\xE4", false},  // no folding beyond ASCII
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartsWithNoCase(c.text, c.prefix), c.starts)
            << TextOrEmpty(c.text) << " / " << TextOrEmpty(c.prefix);
    }

    char* t = nullptr;
    AssignText(t, "ERROR: x");
    EXPECT_TRUE(RemoveTextPrefixNoCase(t, "error"));
    EXPECT_STREQ(t, ": x");
    EXPECT_FALSE(RemoveTextPrefixNoCase(t, ": xy"));
    EXPECT_TRUE(RemoveTextPrefixNoCase(t, ": X"));
    EXPECT_EQ(t, nullptr);  // removing the whole text leaves null
    // The text is null by now and counts as empty: the empty prefix is found in it, "a" is not.
    EXPECT_TRUE(RemoveTextPrefixNoCase(t, ""));
    EXPECT_FALSE(RemoveTextPrefixNoCase(t, "a"));

    EXPECT_TRUE(TextEndsWithNoCase("file.TSD", ".tsd"));
    EXPECT_FALSE(TextEndsWithNoCase("sd", ".tsd"));
    EXPECT_TRUE(TextEndsWithNoCase(nullptr, ""));
    EXPECT_FALSE(TextEndsWithNoCase("", ".tsd"));

    EXPECT_LT(CompareTextNoCase("abc", "ABD"), 0);
    EXPECT_EQ(CompareTextNoCase("MiXed", "mixED"), 0);
    EXPECT_EQ(CompareTextNoCase(nullptr, ""), 0);
    // The result is the difference of the first unequal bytes, here 196 - 228 = -32. Below, 0x80
    // is 128 and thus above 'z' at 122; as a signed character it would be negative.
    EXPECT_EQ(CompareTextNoCase("\xC4", "\xE4"), 0xC4 - 0xE4);  // unfolded above 127
    EXPECT_GT(CompareTextNoCase("\x80", "z"), 0);              // compared unsigned
    EXPECT_EQ(CompareTextNoCaseN("abcX", "ABCy", 3), 0);
    EXPECT_NE(CompareTextNoCaseN("abcX", "ABCy", 4), 0);
    // A limit beyond both texts is harmless, as comparing ends at their zeros.
    EXPECT_EQ(CompareTextNoCaseN("ab", "AB", 10), 0);

    EXPECT_FALSE(TextDiffersNoCase(nullptr, ""));
    EXPECT_FALSE(TextDiffersNoCase("Name", "NAME"));
    EXPECT_TRUE(TextDiffersNoCase("Name", nullptr));

    char up[] = "aZ_\xE4";
    EXPECT_STREQ(TextToUpper(up), "AZ_\xE4");
    EXPECT_STREQ(TextToLower(up), "az_\xE4");
    EXPECT_EQ(HashText(nullptr), 0u);
    // Each step multiplies the hash by 65599 and adds the next character, modulo 2^32: 97 * 65599
    // + 98 = 6363201.
    EXPECT_EQ(HashText("ab"), uint32_t('a') * 65599u + uint32_t('b'));
    EXPECT_EQ(HashText("\xFF"), uint32_t(-1));  // bytes taken as signed characters
}

TEST(TextSplit, RunsOfDelimitersGiveNoEmptyPieces) {
    StringList list;
    SplitText("1,,2, 3", list, ", ");
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list[0], "1");
    EXPECT_EQ(list[1], "2");
    EXPECT_EQ(list[2], "3");
    // Splitting appends without clearing the list. These three calls yield no piece, so the count
    // stays 3 and the long piece below becomes the fourth.
    SplitText(nullptr, list, ",");
    SplitText(",,", list, ",");
    SplitText("", list, ",");
    EXPECT_EQ(list.GetCount(), 3);
    StringList whole;
    // Without delimiters the whole text is one piece, its blank included.
    SplitText("a b", whole, nullptr);
    ASSERT_EQ(whole.GetCount(), 1);
    EXPECT_EQ(whole[0], "a b");

    // A piece longer than the splitter's stack buffer.
    std::string longPiece(200, 'q');
    SplitText((" " + longPiece + " ").c_str(), list, " ");
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list[3], longPiece);

    DoubleArray doubles;
    // The doubled semicolon makes no entry, but "x" is a piece and takes a place as 0.0, so a bad
    // number cannot be told from a real zero.
    SplitTextToDoubles("1.5;-2e3;;x", doubles, ";");
    ASSERT_EQ(doubles.GetCount(), 3);
    EXPECT_EQ(doubles[1], -2000.0);
    EXPECT_EQ(doubles[2], 0.0);

    IntArray ints;
    SplitTextToInts("0x1F 12 -3", ints, " ");
    ASSERT_EQ(ints.GetCount(), 3);
    EXPECT_EQ(ints[0], 31);
    EXPECT_EQ(ints[2], -3);
    IntArray longs;
    SplitTextToLongs("99999999999 -7", longs, " ");
    ASSERT_EQ(longs.GetCount(), 2);
    EXPECT_EQ(longs[0], INT32_MAX);  // held to 32 bits
    EXPECT_EQ(longs[1], -7);
}

TEST(StringList, StoresCopiesAndGrowsByItsStep) {
    StringList list;
    std::string source = "abc";
    ASSERT_TRUE(list.Add(source.c_str()));
    source[0] = 'X';
    EXPECT_EQ(list[0], "abc");
    ASSERT_TRUE(list.Add(""));
    EXPECT_TRUE(list[1].empty());
    ASSERT_TRUE(list.Add(nullptr));
    // Room comes in steps of 20: the first entries reserve 20, and the 21st raises it to 40. Null
    // takes a place in the list as well.
    EXPECT_EQ(list.GetCapacity(), 20);
    for (int i = 3; i < 21; ++i) list.Add("x");
    EXPECT_EQ(list.GetCount(), 21);
    EXPECT_EQ(list.GetCapacity(), 40);

    {
        AllocHook hook;
        list.RemoveAll();
        // Twenty entries fill the room exactly, so the next Add must allocate. It fails and leaves
        // the count at 20.
        for (int i = 0; i < 20; ++i) list.Add("y");
        hook.FailAll();
        EXPECT_FALSE(list.Add(nullptr));  // the list cannot grow
        hook.Allow();
    }
    EXPECT_EQ(list.GetCount(), 20);
    list.RemoveAll();
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetGrowthStep(), 20);
    EXPECT_TRUE(list.Add("again"));
}

TEST(NumberToText, DecimalAndPadded) {
    char buf[64];
    // 2147483648 does not fit a 32-bit int, so the lowest value is written as a difference. Nor
    // can it be negated in 32 bits, which makes it the hard case for digit conversion.
    EXPECT_STREQ(LongToText(-2147483647 - 1, buf), "-2147483648");
    EXPECT_STREQ(IntToText(0, buf), "0");
    EXPECT_STREQ(ULongToText(4294967295u, buf), "4294967295");

    // Zeros go between the sign and the digits, blanks before the sign. The width includes the
    // sign and is a minimum: -7 in width 1 is still "-7".
    struct Case { int32_t value; uint32_t width; char pad; const char* text; } cases[] = {
        {-42, 5, '0', "-0042"}, {-42, 5, ' ', "  -42"}, {42, 0, ' ', "42"},
        {7, 3, '*', "**7"},      {-7, 1, '0', "-7"},    {0, 0, '0', "0"},
    };
    for (const Case& c : cases) {
        char* end = LongToTextPadded(buf, c.value, c.width, c.pad);
        EXPECT_STREQ(buf, c.text);
        // The returned pointer stands on the terminating zero, so a caller can go on writing
        // there.
        EXPECT_EQ(end, buf + std::strlen(c.text));
    }
    char* end = ULongToTextPadded(buf, 5, 0, '0');
    EXPECT_STREQ(buf, "5");
    EXPECT_EQ(*end, '\0');
    ULongToTextPadded(buf, 5, 4, ' ');
    EXPECT_STREQ(buf, "   5");
    end = UIntToTextZeroPad(buf, 12, 5);
    EXPECT_STREQ(buf, "00012");
    EXPECT_EQ(end, buf + 5);
}

TEST(NumberToText, FixedPointAndFloat) {
    char buf[64];
    // The value counts units of the last decimal: 12345 with 2 decimals is 123.45. The width
    // covers the integer part with its sign, not the point or decimals, so -5 in width 4 with 1
    // decimal gives "  -0" and then ".5".
    struct FixedCase { int32_t value; uint32_t width, decimals; const char* text; } fixed[] = {
        {12345, 0, 2, "123.45"}, {-12345, 0, 2, "-123.45"}, {5, 0, 3, "0.005"},
        {-5, 0, 1, "-0.5"},      {-5, 4, 1, "  -0.5"},      {123, 5, 0, "  123"},
    };
    for (const FixedCase& c : fixed) {
        char* end = FixedToText(buf, c.value, c.width, c.decimals, '.', ' ');
        EXPECT_STREQ(buf, c.text) << c.value;
        EXPECT_EQ(end, buf + std::strlen(c.text));
    }
    FixedToText(buf, -5, 5, 1, ',', '0');
    EXPECT_STREQ(buf, "-0000,5");

    // The maximum counts digits and a minus sign but not the point: -1.5 with 4 gives "-1.50".
    struct FloatCase { double x; uint32_t max; const char* full; const char* significant; } floats[] = {
        {3.25, 5, "3.2500", "3.25"},
        {3.0, 4, "3.000", "3"},          // trailing zeros and the bare point are not counted
        {12345.6, 5, "12345", "12345"},  // integer part already fills max
        {2.996, 3, "2.99", "2.99"},      // fraction held below the next power of ten
        {-1.5, 4, "-1.50", "-1.5"},
        {-0.25, 4, "-0.25", "-0.25"},    // keeps its sign with a zero integer part
        {-0.001, 4, "0.00", "0"},        // shows as zero: no sign
        {0.5, 20, "0.500000000", "0.5"}, // at most 9 fraction digits
    };
    for (const FloatCase& c : floats) {
        char* end = FloatToText(buf, c.x, '.', c.max);
        EXPECT_STREQ(buf, c.full) << c.x;
        // The buffer keeps the trailing zeros while the returned end stops before them: 3.25 with
        // 5 writes "3.2500", and the end lies after "3.25".
        EXPECT_EQ(Str(buf, end), c.significant) << c.x;
    }

    // Halves round away from zero, but a fraction does not carry into the integer part: 9.9999
    // with 2 decimals stays at 9.99 and does not become 10.00.
    struct FixedFloatCase { double x; uint32_t width, decimals; char pad; const char* text; } ff[] = {
        {2.5, 0, 0, ' ', "3"},     {-2.5, 4, 0, '0', "-003"}, {1.125, 0, 2, ' ', "1.13"},
        {-1.2, 0, 1, ' ', "-1.2"}, {-0.25, 6, 2, ' ', "    -0.25"}, {9.9999, 0, 2, ' ', "9.99"},
    };
    for (const FixedFloatCase& c : ff) {
        FloatToFixedText(buf, c.x, c.width, c.decimals, '.', c.pad);
        EXPECT_STREQ(buf, c.text) << c.x;
    }
    FloatToFixedText(buf, 0.5f, 0, 1, '.', ' ');
    EXPECT_STREQ(buf, "0.5");
}

TEST(Rounding, HalfAwayFromZero) {
    struct Case { double x; int64_t rounded; } cases[] = {
        {2.5, 3}, {2.4, 2}, {-2.5, -3}, {-2.4, -2}, {0.5, 1}, {-0.5, -1},
        {0.49999, 0}, {2.6, 3}, {-2.6, -3}, {0.0, 0}, {1e10, 10000000000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundToInt64(c.x), c.rounded) << c.x;
        // 1e10 lies outside 32 bits, where RoundToInt returns the nearest limit, so it is checked
        // separately below.
        if (c.rounded >= INT32_MIN && c.rounded <= INT32_MAX) {
            EXPECT_EQ(RoundToInt(c.x), c.rounded) << c.x;
            EXPECT_EQ(RoundToInt(float(c.x)), c.rounded) << c.x;
        }
    }
    EXPECT_EQ(RoundToInt(1e10), INT32_MAX);
    EXPECT_EQ(RoundToInt(-1e10), INT32_MIN);
    // Casting NaN or a too large double to an integer is undefined in C++, so both need handling
    // before the cast: NaN gives 0, overflow the limit.
    EXPECT_EQ(RoundToInt64(std::nan("")), 0);
    EXPECT_EQ(RoundToInt64(1e300), INT64_MAX);
}

TEST(TextToNumber, ProtocolForms) {
    // Eight hex digits, a colon and eight more are the high and low halves: 1 * 2^32 + 2 =
    // 4294967298.
    EXPECT_EQ(ParseUInt64Text("00000001:00000002"), (uint64_t(1) << 32) + 2);
    EXPECT_EQ(ParseUInt64Text("FFFFFFFF:ffffffff"), UINT64_MAX);
    EXPECT_EQ(ParseUInt64Text("0x1F"), 31u);
    EXPECT_EQ(ParseUInt64Text("0x123456789A"), 0x123456789Au);
    EXPECT_EQ(ParseUInt64Text("123"), 123u);
    EXPECT_EQ(ParseUInt64Text("1:2"), 1u);  // colon not at index 8: decimal
    EXPECT_EQ(ParseUInt64Text(nullptr), 0u);

    EXPECT_EQ(ParseHexText("1aF"), 0x1AFu);
    EXPECT_EQ(ParseHexText("FFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseIntText("0x10"), 16);
    // Hex digits fill the 32 bits as a pattern, so all ones read as -1, whereas a decimal number
    // that is too large is held at the limit.
    EXPECT_EQ(ParseIntText("0xffffffff"), -1);
    EXPECT_EQ(ParseIntText("0X10"), 0);  // upper-case X is not a prefix
    EXPECT_EQ(ParseIntText(" -12abc"), -12);
    EXPECT_EQ(ParseIntText("99999999999"), INT32_MAX);

    const char* text = " \t-42:+7 x";
    const char* cursor = text;
    EXPECT_EQ(ReadIntAt(cursor), -42);
    EXPECT_EQ(*cursor, ':');
    ++cursor;
    EXPECT_EQ(ReadIntAt(cursor), 7);
    // With no number at the cursor the result is 0, yet the blank has been skipped. The caller
    // must look at the cursor to tell this from a real zero.
    EXPECT_EQ(ReadIntAt(cursor), 0);
    EXPECT_EQ(*cursor, 'x');
}

TEST(TextBuffer, FormatsWithinTheReservedRoom) {
    TextBuffer b;
    EXPECT_EQ(b.FormatIntoBuffer("%d-%s", 12, "ab"), 5);
    EXPECT_STREQ(b.CStr(), "12-ab");
    EXPECT_EQ(b.Capacity(), 256u);  // "%d-%s" (5) + 129 + 1, rounded up to 256
    EXPECT_EQ(b.AppendFormatToBuffer("%s", "cd"), 2);
    EXPECT_STREQ(b.CStr(), "12-abcd");

    // Output beyond the reserved room is cut, never written past the block.
    std::string wide(1000, 'w');
    // The room is reserved from the length of the format, not of the output. The return value is
    // the count written, 255 in a block of 256, not the 1000 that snprintf would report.
    int32_t n = b.FormatIntoBuffer("%s", wide.c_str());
    EXPECT_EQ(uint32_t(n), b.Capacity() - 1);
    EXPECT_EQ(b.Length(), uint32_t(n));

    ASSERT_TRUE(b.ReserveBuffer(600));
    EXPECT_EQ(b.Capacity(), 1024u);  // 255 + 600 + 1 -> 1024
    b.FormatIntoBuffer("x");
    // Shrinking keeps the text and still rounds up: one character and its zero need 2 bytes, and
    // the block becomes 256.
    b.ShrinkBuffer();
    EXPECT_EQ(b.Capacity(), 256u);
    EXPECT_STREQ(b.CStr(), "x");

    TextBuffer failing;
    AllocHook hook;
    hook.FailAll();
    // A failed reservation returns -1, and the buffer still reads as an empty string.
    EXPECT_EQ(failing.FormatIntoBuffer("%d", 1), -1);
    EXPECT_STREQ(failing.CStr(), "");
}

}  // namespace

}  // namespace tessaro
