/*
 * Checks the unit table from its text form to its lookups. TextLineReader cuts a stream into lines
 * through a buffer the caller supplies, ReadZtsUnitDefinitions turns those lines into units, and
 * SortZtsUnitTable orders them and settles their base indices. ListCompatibleZtsUnits answers from
 * the units already known to the program.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "base/text.h"
#include "records/zts_units.h"

namespace tessaro {

TEST(ZtsUnits, CompatibleUnitsOfCfs) {
    StringList list;
    // The list is emptied before it is filled, even for an unknown unit, so this entry must
    // vanish.
    list.Add("stale");
    ListCompatibleZtsUnits("CFS", list);
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.GetCount(); ++i) names.emplace_back(list.At(i));
    EXPECT_EQ(names, (std::vector<std::string>{"acre-foot/day", "acre-foot/hour", "cfs", "cms", "ft3/s",
                                               "liter/s", "m3/s", "megaliter/day", "ukgpm", "ukmgd",
                                               "usgpm", "usmgd"}));
    ListCompatibleZtsUnits("parsec", list);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(ZtsUnits, TextLineReader) {
    struct Case {
        const char* legend;
        std::string bytes;
        size_t buffer;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR LF and no final LF", "a\r\nb", 64, {"a", "b"}},
        {"lone CR stays", "x\ry\n\nz\n", 64, {"x\ry", "", "z"}},
        {"lines across refills", std::string(3000, 'q') + "\n" + std::string(3000, 'r') + "\nend", 4096,
         {std::string(3000, 'q'), std::string(3000, 'r'), "end"}},
        {"empty stream", "", 64, {}},
    };
    for (const Case& c : cases) {
        MemoryFileStream stream(c.bytes);
        // With 4096 bytes the line of r's straddles a refill, so its two pieces have to be joined.
        std::vector<char> buffer(c.buffer);
        TextLineReader reader(buffer.data(), buffer.size(), &stream);
        std::vector<std::string> lines;
        std::string line;
        while (reader.ReadLine(line)) lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.legend;
        EXPECT_TRUE(reader.AtEnd()) << c.legend;
    }
}

TEST(ZtsUnits, UnitDefinitionText) {
    MemoryFileStream stream(
        "// units\n"
        "; comment\n"
        "\n"
        "  m = m\n"
        "ft=m (3.28084)\n"
        "F = C (1.8, 32)\r\n"
        "C = \n"
        "averyveryverylongunitname = m ()\n");
    std::vector<char> buffer(256);
    TextLineReader reader(buffer.data(), buffer.size(), &stream);
    std::vector<ZtsUnit> units;
    ASSERT_TRUE(ReadZtsUnitDefinitions(reader, units));
    SortZtsUnitTable(units);
    // Names sort ignoring case and are cut to 20 characters. Base indices are positions in the
    // sorted table: F points to C at 1 and ft to m at 4, while a base unit points to itself. Empty
    // parentheses leave the factor at 1.
    ASSERT_EQ(units.size(), 5u);
    EXPECT_STREQ(units[0].name, "averyveryverylongun" "i");
    EXPECT_EQ(units[0].factor, 1.0);
    EXPECT_STREQ(units[1].name, "C");
    EXPECT_EQ(units[1].baseIndex, 1);
    EXPECT_STREQ(units[2].name, "F");
    EXPECT_EQ(units[2].baseIndex, 1);
    EXPECT_EQ(units[2].factor, 1.8);
    EXPECT_EQ(units[2].offset, 32.0);
    EXPECT_STREQ(units[3].name, "ft");
    EXPECT_EQ(units[3].baseIndex, 4);
    EXPECT_STREQ(units[4].name, "m");
    EXPECT_EQ(units[4].baseIndex, 4);
}

}  // namespace tessaro
