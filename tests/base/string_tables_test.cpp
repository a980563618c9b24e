/*
 * Compares translated string tables with the English one, first for the shared tables of the
 * program and then for small hand-made ones that prove the check notices damage. Both tests go
 * through StringTableFaults, which returns one text per fault, so an empty list means agreement.
 */
#include <gtest/gtest.h>

#include "base/string_tables.h"
#include "tests/support/string_table_check.h"

namespace tessaro {

namespace {

TEST(StringTables, EveryLanguageOfTheSharedTablesHoldsTheEnglishStrings) {
    for (const std::string& fault : test::StringTableFaults(SharedStringModule()))
        ADD_FAILURE() << fault;
}

TEST(StringTables, TheCheckFindsAMissingAnExtraAndAChangedString) {
    const StringEntry english[] = {
        {1, "File %1 of %2"}, {2, "&Open"}, {3, "Line\r\nbreak"}, {4, " Name: "}};
    // Each row is a whole translation: swapped %1 and %2 pass, while a lost placeholder,
    // ampersand, line break or outer space is a fault. With count 3 the last array element is
    // zeroed and stays outside the table.
    struct Case {
        StringEntry translated[4];
        size_t count;
        const char* fault;  // the start of the one fault expected, or null
    } cases[] = {
        {{{1, "Datei %1 von %2"}, {2, "Ö&ffnen"}, {3, "Zeilen\r\numbruch"}, {4, " Name: "}},
         4,
         nullptr},
        {{{1, "Datei %2 von %1"}, {2, "Ö&ffnen"}, {3, "Zeilen\r\numbruch"}, {4, " Name: "}},
         4,
         nullptr},
        {{{1, "Datei %1"}, {2, "Ö&ffnen"}, {3, "Zeilen\r\numbruch"}, {4, " Name: "}},
         4,
         "language 7: id 1 has"},
        {{{1, "Datei %1 von %2"}, {2, "Öffnen"}, {3, "Zeilen\r\numbruch"}, {4, " Name: "}},
         4,
         "language 7: id 2 has"},
        {{{1, "Datei %1 von %2"}, {2, "Ö&ffnen"}, {3, "Zeilenumbruch"}, {4, " Name: "}},
         4,
         "language 7: id 3 has"},
        {{{1, "Datei %1 von %2"}, {2, "Ö&ffnen"}, {3, "Zeilen\r\numbruch"}, {4, "Name:"}},
         4,
         "language 7: id 4 has"},
        {{{1, "Datei %1 von %2"}, {2, "Ö&ffnen"}, {3, "Zeilen\r\numbruch"}},
         3,
         "language 7: lacks id 4"},
        {{{1, "Datei %1 von %2"}, {2, "Ö&ffnen"}, {3, "Zeilen\r\numbruch"}, {5, " Name: "}},
         4,
         "language 7: id 5 that English lacks"},
    };
    for (const Case& c : cases) {
        const StringTable tables[] = {{1033, english, 4}, {7, c.translated, c.count}};
        const std::vector<std::string> faults = test::StringTableFaults({&tables[0], &tables[1]});
        // An unfinished language may lack ids, nothing else.
        std::vector<std::string> expected;
        for (const std::string& f : faults)
            if (f.rfind("language 7: lacks", 0) != 0) expected.push_back(f);
        // Naming language 7 as unfinished must drop its "lacks" faults and keep the others in
        // order.
        EXPECT_EQ(test::StringTableFaults({&tables[0], &tables[1]}, {7}), expected);
        if (!c.fault) {
            EXPECT_TRUE(faults.empty()) << faults.front();
            continue;
        }
        // Stops the test here on an empty list, since front() below needs an element.
        ASSERT_GE(faults.size(), 1u) << c.fault;
        EXPECT_EQ(faults.front().rfind(c.fault, 0), 0u) << faults.front();
        // Turning id 4 into id 5 gives two faults, the extra 5 reported first and then the missing
        // 4.
        EXPECT_EQ(faults.size(),
                  c.fault == std::string("language 7: id 5 that English lacks") ? 2u : 1u)
            << faults.back();
    }
}

}  // namespace

}  // namespace tessaro
