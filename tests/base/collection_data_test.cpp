/*
 * Checks the saved form of a tree of named values byte by byte, then the tree operations and the
 * file handling around it. Bytes and Read pass a node through a stream in memory, while U32,
 * Sized, Type and Nested build the same format by hand, so that good and damaged files can be
 * written as expressions. A node is a count and its entries; an entry is a name, a flag byte, the
 * child node if the flag is 1, then a type code and the value as text. Handles share nodes, so a
 * change made through one shows in the others.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/collection_data.h"
#include "base/file_system.h"
#include "base/memory_stream.h"

namespace tessaro {

using namespace VexLib;
using namespace std::string_literals;

namespace {

std::string Bytes(const CollectionRef& node) {
    MemoryFileStream out;
    EXPECT_TRUE(node.WriteNode(&out));
    return out.Bytes();
}

// Hands back the result instead of asserting it, because many tests expect a refusal. The node may
// already hold entries; a read replaces them.
bool Read(CollectionRef& node, const std::string& bytes, std::string* error = nullptr) {
    MemoryFileStream in(bytes);
    return node.ReadNode(&in, error);
}

// Lowest byte first, whatever the machine's own order: U32(0x01020304) gives 04 03 02 01.
std::string U32(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}
// The length counts the terminating zero: Sized("a") is 02 00 00 00 'a' 00. The s suffix on the
// zero is needed, since a plain "\0" would be appended as an empty C string and add nothing.
std::string Sized(const std::string& s) { return U32(static_cast<uint32_t>(s.size() + 1)) + s + "\0"s; }
std::string Type(uint16_t t) { return std::string{static_cast<char>(t), static_cast<char>(t >> 8)}; }

// A node nested `levels` deep below the root, each level one entry "n".
std::string Nested(int levels) {
    std::string bytes;
    // Opens the levels from the outside in. The values can't be written here, because an entry's
    // own type and text come after all the bytes of its child.
    for (int i = 0; i < levels; ++i) bytes += U32(1) + Sized("n") + "\x01"s;
    bytes += U32(0);
    // Closes each level with the empty value of its entry. Nested(1) is thus count 1, "n", flag 1,
    // the inner count 0, then VT_EMPTY with an empty text.
    for (int i = 0; i < levels; ++i) bytes += Type(VT_EMPTY) + Sized("");
    return bytes;
}

class CollectionFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/collection_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string dir_;
};

}  // namespace

TEST(CollectionFile, ExactBytesOfAValueAndAChildNode) {
    CollectionRef root;
    root.SetValue("a", Variant::I4(-5));
    root.GetNode("N").SetValue("b", Variant::Bool(true));
    // N shows the order inside an entry with a child: flag 1, the whole child node, and only then
    // N's own VT_EMPTY and empty text. True is stored as the text "-1".
    const std::string expected = U32(2) +
                                 Sized("a") + "\0"s + Type(VT_I4) + Sized("-5") +
                                 Sized("N") + "\x01"s + U32(1) + Sized("b") + "\0"s + Type(VT_BOOL) + Sized("-1") +
                                 Type(VT_EMPTY) + Sized("");
    EXPECT_EQ(Bytes(root), expected);
}

TEST(CollectionFile, EveryValueKindRoundTripsWithItsTypeCode) {
    CollectionRef root;
    // Mostly the ends of each range, where a wrong width or sign would show. The lowest I4 is
    // written as a difference because 2147483648 does not fit an int before the minus applies.
    // 0.1f and -1.0e-300 test that the text form keeps enough digits.
    const Variant values[] = {
        Variant::R8(4.2),          Variant::R8(-1.0e-300),   Variant::R4(0.1f),         Variant::Int(-7),
        Variant::I1(-128),         Variant::I2(-32768),      Variant::I4(-2147483647 - 1), Variant::I8(INT64_MIN),
        Variant::UI1(255),         Variant::UI2(65535),      Variant::UI4(4294967295u), Variant::UI8(UINT64_MAX),
        Variant::UInt(3),          Variant::Bool(true),      Variant::Bool(false),      Variant::Date(36526.5),
        Variant::Text("C:/data/m\xC3\xA4t.tsd"), Variant::Text(""), Variant::NullText(),
    };
    // Appended entries have no name and come first, so index i in the tree matches index i in the
    // array; the named entries follow after them.
    for (const Variant& v : values) root.Append(v);
    CollectionRef child = root.GetNode("WP");
    child.SetValue("x", Variant::I4(10));
    child.GetNode("deeper").SetValue("showCmd", Variant::Int(3));
    root.SetValue("Language", Variant::UI1(16));

    CollectionRef back;
    ASSERT_TRUE(Read(back, Bytes(root)));
    ASSERT_EQ(back.Count(), root.Count());
    for (int i = 0; i < static_cast<int>(std::size(values)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.GetValueAt(i).Type(), values[i].Type());
        if (values[i].IsNullText()) EXPECT_EQ(back.GetValueAt(i).ToText(), "");  // written as an empty text
        else EXPECT_TRUE(back.GetValueAt(i) == values[i]) << back.GetValueAt(i).ToText();
    }
    EXPECT_EQ(back.FindNode("wp").PeekValue("X", Variant()).ToInt64(), 10);
    // VT_INT and VT_I4 are different codes for numbers of the same width, so the code itself must
    // survive, not just the value.
    EXPECT_EQ(back.FindNode("WP").FindNode("deeper").PeekValue("showCmd", Variant()).Type(), VT_INT);
    EXPECT_EQ(back.PeekValue("Language", Variant()).Type(), VT_UI1);
    // Writing the tree again must give the same bytes, which also covers names, their case and the
    // order. The null text does not disturb this, as it was already saved as an empty one.
    EXPECT_EQ(Bytes(back), Bytes(root));
}

TEST(CollectionFile, EmptyAndNullLeavesAreSkippedAndCounted) {
    CollectionRef root;
    root.SetValue("one", Variant::Int(1));
    root.SetValue("gone", Variant());
    root.SetValue("null", Variant::Null());
    root.SetValue("two", Variant::Int(2));
    root.GetNode("emptyNode");  // a node with nothing in it is kept
    const std::string bytes = Bytes(root);
    // Five entries less the two without a value. The count stands before the entries, so if it
    // still included the skipped ones a reader would look for two entries that are not there.
    EXPECT_EQ(bytes.substr(0, 4), U32(3));
    CollectionRef back;
    ASSERT_TRUE(Read(back, bytes));
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.GetName(0), "one");
    EXPECT_EQ(back.GetName(1), "two");
    EXPECT_FALSE(back.FindNode("emptynode").IsNull());
}

TEST(CollectionFile, AValueWithoutATextFormFailsTheWrite) {
    CollectionRef root;
    root.GetNode("n");
    // A null leaf is simply skipped, but this entry has a child and cannot be dropped, and its
    // null value has no text to write. The value is set on the entry directly because SetValue
    // would remove the child.
    root.Get()->entries[0].value = Variant::Null();  // a node entry keeps its own value type
    MemoryFileStream out;
    EXPECT_FALSE(root.WriteNode(&out));
}

TEST(CollectionFile, LongTextsAndDecimalCommaReadBack) {
    CollectionRef root;
    const std::string longText(5000, 'x');
    root.SetValue("long", Variant::Text(longText));
    CollectionRef back;
    ASSERT_TRUE(Read(back, Bytes(root)));
    EXPECT_EQ(back.PeekValue("long", Variant()).ToText(), longText);

    // A file written where the decimal separator is a comma.
    const std::string comma = U32(1) + Sized("ProductVersion") + "\0"s + Type(VT_R8) + Sized("4,2");
    ASSERT_TRUE(Read(back, comma));
    EXPECT_DOUBLE_EQ(back.PeekValue("productversion", Variant()).ToDouble(), 4.2);
}

TEST(CollectionFile, ReadTextEndsAtItsFirstZeroAndZeroLengthIsEmpty) {
    // The first name claims five bytes and has no terminator among them. The name ends at "ab",
    // but the reader must step over all five, or "cd" would be taken for the flag and what follows
    // it. Both the first value and the second name have length 0 and no bytes at all.
    const std::string bytes = U32(2) + U32(5) + "ab\0cd"s + "\0"s + Type(VT_BSTR) + U32(0) + U32(0) + "\0"s +
                              Type(VT_I4) + Sized("12");
    CollectionRef back;
    ASSERT_TRUE(Read(back, bytes));
    EXPECT_EQ(back.GetName(0), "ab");
    EXPECT_EQ(back.GetValueAt(0).ToText(), "");
    EXPECT_EQ(back.GetValueAt(1).ToInt64(), 12);
}

TEST(CollectionFile, DamagedFilesAreRefusedWithAReason) {
    CollectionRef root;
    root.SetValue("a", Variant::Text("hello"));
    root.GetNode("n").SetValue("b", Variant::R8(1.5));
    const std::string good = Bytes(root);
    // Every truncation of a valid file fails cleanly.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        CollectionRef back;
        std::string error;
        EXPECT_FALSE(Read(back, good.substr(0, cut), &error)) << cut;
        EXPECT_FALSE(error.empty());
    }
    // Single faults in otherwise plausible bytes. 0x80000001 is negative as a signed 32-bit
    // length, 300 does not fit VT_UI1, which ends at 255, and the huge count must end in an error
    // when the bytes run out, not in a matching allocation.
    struct Case {
        const char* legend;
        std::string bytes;
    } cases[] = {
        {"negative text length", U32(1) + U32(0x80000001u) + "a"s},
        {"length beyond the end", U32(1) + U32(0x7FFFFFF0u) + "abc"s},
        {"value not of its type", U32(1) + Sized("a") + "\0"s + Type(VT_UI1) + Sized("300")},
        {"unknown type code", U32(1) + Sized("a") + "\0"s + Type(0x2008) + Sized("1")},
        {"nested past the limit", Nested(CollectionRef::kMaxDepth + 1)},
        {"huge count, few bytes", U32(0xFFFFFFFFu) + Sized("a")},
    };
    for (const Case& c : cases) {
        CollectionRef back;
        std::string error;
        EXPECT_FALSE(Read(back, c.bytes, &error)) << c.legend;
        EXPECT_FALSE(error.empty()) << c.legend;
    }
    CollectionRef deep;
    // The limit itself is still accepted: kMaxDepth levels can be read, and one more is refused
    // above.
    EXPECT_TRUE(Read(deep, Nested(CollectionRef::kMaxDepth)));
}

TEST(CollectionFile, AFailedReadKeepsWhatWasReadAndAReadReplacesTheNode) {
    CollectionRef back;
    back.SetValue("old", Variant::Int(1));
    const std::string bytes = U32(3) + Sized("a") + "\0"s + Type(VT_INT) + Sized("1") + Sized("b") + "\0"s +
                              Type(VT_INT) + Sized("x");
    // The bytes promise three entries, but "x" is no number, so reading stops at the second.
    // Nothing is rolled back: "old" is gone, "a" is complete and "b" exists without its value. A
    // caller must test the result before using the tree.
    EXPECT_FALSE(Read(back, bytes));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetName(0), "a");
    EXPECT_EQ(back.GetName(1), "b");  // appended before its value was converted
}

TEST(CollectionTree, NamesIgnoreCaseAndTheFirstMatchWins) {
    CollectionRef root;
    root.GetNode("RecentFiles").Append(Variant::Text("p"));
    EXPECT_EQ(root.FindIndex("recentfiles"), 0);
    root.Append(Variant::Int(1));
    // Pushed straight into the entries, because the named setters would find the existing entry
    // and never create a second one. The explicit null handle means no child; a
    // default-constructed one would bring a node of its own.
    root.Get()->entries.push_back(CollectionEntry{"RECENTFILES", Variant::Int(9), CollectionRef(nullptr)});
    EXPECT_EQ(root.FindNode("RecentFiles").GetValueAt(0).ToText(), "p");
    EXPECT_EQ(root.FindIndex(""), -1);  // the unnamed entry is never found
    EXPECT_EQ(root.GetName(7), "");
}

TEST(CollectionTree, GetValueAddsDefaultsAndReplacesANode) {
    CollectionRef root;
    // GetValue stores the default as a new entry, with the default's type, when the name is
    // absent. PeekValue answers with the default and leaves the count at 1.
    EXPECT_EQ(root.GetValue("AdminMode", Variant::UI1(0)).Type(), VT_UI1);
    EXPECT_EQ(root.Count(), 1);
    EXPECT_EQ(root.PeekValue("Missing", Variant::Int(4)).ToInt64(), 4);
    EXPECT_EQ(root.Count(), 1);

    root.GetNode("WP").SetValue("x", Variant::I4(1));
    // WP has a child and no value. GetValue drops the child with everything below it and puts the
    // default into the same entry, so index 1 now answers -1. Use PeekValue or FindNode where a
    // node must survive.
    EXPECT_EQ(root.GetValue("wp", Variant::Int(-1)).ToInt64(), -1);
    EXPECT_TRUE(root.FindNode("WP").IsNull());
    EXPECT_EQ(root.GetValueAt(1).ToInt64(), -1);

    root.SetValue("keep", Variant::Int(5));
    root.GetNode("keep");  // an entry with a value gets a child and keeps the value
    EXPECT_EQ(root.PeekValue("keep", Variant()).ToInt64(), 5);
    EXPECT_EQ(root.GetValueAt(2).Type(), VT_NULL);  // entries with a child answer VT_NULL by index
    // Storing a value removes the child that GetNode had added, so an entry has both only when the
    // child came second.
    root.SetValue("keep", Variant::Int(6));
    EXPECT_TRUE(root.FindNode("keep").IsNull());
}

TEST(CollectionTree, IndexOperationsIgnoreIndexesOutOfBounds) {
    CollectionRef list;
    // Traced through: empty, then [1], then [0, 1]. Index 3 is past the count of 2 and ignored,
    // while index 2 equals it and appends, giving [0, 1, 2]. RemoveAt(3) is then out of bounds as
    // well.
    list.SetAt(1, Variant::Int(1));  // beyond the count: ignored
    list.SetAt(0, Variant::Int(1));  // at the count: appended
    list.InsertAt(0, Variant::Int(0));
    list.InsertAt(-1, Variant::Int(9));
    list.InsertAt(3, Variant::Int(9));
    list.InsertAt(2, Variant::Int(2));
    list.RemoveAt(3);
    list.RemoveAt(-1);
    ASSERT_EQ(list.Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list.GetValueAt(i).ToInt64(), i);
    EXPECT_TRUE(list.GetChildAt(0).IsNull());
    list.RemoveAll();
    EXPECT_EQ(list.Count(), 0);
}

TEST(CollectionTree, HandlesShareANodeUntilTheLastRelease) {
    CollectionRef a;
    CollectionRef b = a;
    EXPECT_EQ(a.Get()->RefCount(), 2);
    CollectionRef child = a.GetNode("c");
    EXPECT_EQ(child.Get()->RefCount(), 2);  // the entry and this handle
    // Only this handle lets go and becomes null; b still keeps the node alive with a count of 1.
    a.Release();
    EXPECT_TRUE(a.IsNull());
    b.Release();  // the node goes, the child stays with its handle
    EXPECT_EQ(child.Get()->RefCount(), 1);
    CollectionRef null(nullptr);
    // A null handle answers like an empty node and does not create one, even in GetNode.
    EXPECT_EQ(null.Count(), 0);
    null.SetValue("x", Variant::Int(1));  // ignored
    EXPECT_TRUE(null.GetNode("x").IsNull());
}

TEST_F(CollectionFiles, SaveReplacesTheFileWholeAndLoadsBack) {
    const std::string path = dir_ + "/AppSettings.conf";
    {
        std::ofstream(path) << "old contents that are not a tree";
    }
    CollectionRef root;
    root.SetValue("ProductVersion", Variant::R8(4.2));
    ASSERT_TRUE(root.SaveToFile(path));
    // No leftover neighbour with the ".tmp" suffix may remain once the save has succeeded.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    CollectionRef back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_DOUBLE_EQ(back.PeekValue("ProductVersion", Variant()).ToDouble(), 4.2);

    // A save that cannot complete leaves the old file as it was.
    EXPECT_FALSE(root.SaveToFile(dir_ + "/missing/AppSettings.conf"));
    std::string error;
    EXPECT_FALSE(back.LoadFromFile(dir_ + "/none.conf", &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST_F(CollectionFiles, ANamedPipeOrAFolderInTheFilesPlaceIsRefusedAtOnce) {
    // The pipe is held open for writing, so that a reader that waited for a writer
    // would get one and read it as a file instead of being refused.
    const std::string pipe = dir_ + "/AppSettings.conf";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Opening a pipe for both reading and writing does not wait for another side. Write-only with
    // O_NONBLOCK would fail here, as there is no reader yet.
    const int writer = open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    CollectionRef tree;
    std::string error;
    EXPECT_FALSE(tree.LoadFromFile(pipe, &error));
    EXPECT_EQ(error, pipe + " is not a regular file");
    close(writer);
    EXPECT_FALSE(tree.LoadFromFile(dir_, &error));
    EXPECT_EQ(error, dir_ + " is not a regular file");
}

TEST_F(CollectionFiles, AnUnreadableFileIsKeptAsDamagedWithoutReplacingAnything) {
    const std::string path = dir_ + "/AppSettings.conf";
    // Each stream empties the file and closes at the end of its statement, so only "third" is
    // left.
    for (const char* text : {"first", "second", "third"}) std::ofstream(path) << text;
    ASSERT_EQ(KeepDamagedFile(path), path + ".damaged");
    std::ofstream(path) << "second";
    // The plain ".damaged" name is taken by now, so the next free number is used and the older
    // copy stays. The file is moved, not copied: the original path is free afterwards.
    ASSERT_EQ(KeepDamagedFile(path), path + ".damaged-2");
    EXPECT_FALSE(std::filesystem::exists(path));
    std::ifstream first(path + ".damaged"), second(path + ".damaged-2");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "third");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(second), {}), "second");
    EXPECT_EQ(KeepDamagedFile(dir_ + "/none.conf"), "") << "nothing to keep";
}

TEST_F(CollectionFiles, AppDataPathLivesUnderTheConfigFolder) {
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    CollectionRef root;
    root.SetValue("Language", Variant::UI1(3));
    // The program's folder does not exist yet below the config folder, so the save has to create
    // it first.
    ASSERT_TRUE(root.SaveToAppData("Tessaro Dido", "AppSettings.conf"));
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/Tessaro Dido/AppSettings.conf"));
    CollectionRef back;
    EXPECT_TRUE(back.LoadFromAppData("Tessaro Dido", "AppSettings.conf"));
    EXPECT_EQ(back.PeekValue("language", Variant()).ToInt64(), 3);
    // The variable belongs to the whole process; left set, it would point later tests at a folder
    // that TearDown removes.
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace tessaro

namespace tessaro {
namespace {

TEST(VariantConversion, NumbersAndNumberTextsConvertToKindsTheyFit) {
    using VexLib::Variant;
    // 3.6 rounds to 4 and is not cut to 3, blanks around a number are skipped, a comma works as
    // the decimal separator, and true becomes -1. A float widens to its exact value, which is
    // double(0.1f) and not 0.1. Values out of range, such as 70000 for VT_UI2 with its top of
    // 65535, are refused, not wrapped.
    struct Case {
        Variant from;
        uint16_t to;
        bool converts;
        Variant expected;
    } cases[] = {
        {Variant::R4(0.1f), VexLib::VT_R8, true, Variant::R8(double(0.1f))},
        {Variant::R8(3.6), VexLib::VT_I4, true, Variant::I4(4)},
        {Variant::Text(" 12 "), VexLib::VT_UI2, true, Variant::UI2(12)},
        {Variant::Text("0,5"), VexLib::VT_R4, true, Variant::R4(0.5f)},
        {Variant::Bool(true), VexLib::VT_INT, true, Variant::Int(-1)},
        {Variant::I4(7), VexLib::VT_BSTR, true, Variant::Text("7")},
        {Variant::I8(851234567890123), VexLib::VT_I8, true, Variant::I8(851234567890123)},
        {Variant::Text("deep"), VexLib::VT_UI4, false, {}},
        {Variant::Text(""), VexLib::VT_I4, false, {}},
        {Variant::I4(-3), VexLib::VT_UI4, false, {}},
        {Variant::I4(70000), VexLib::VT_UI2, false, {}},
        {Variant(), VexLib::VT_I4, false, {}},
        {Variant::Null(), VexLib::VT_I4, false, {}},
    };
    for (const Case& c : cases) {
        // 99 is not among the expected results, so an output touched by a refused conversion is
        // noticed.
        Variant out = Variant::I4(99);
        EXPECT_EQ(c.from.ChangeType(c.to, &out), c.converts) << c.from.ToText() << " to " << c.to;
        EXPECT_EQ(out, c.converts ? c.expected : Variant::I4(99)) << c.from.ToText();
    }
}

}  // namespace
}  // namespace tessaro
