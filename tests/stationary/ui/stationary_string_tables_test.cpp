/*
 * Fails once for each fault found in the stationary program's own string tables.
 */
#include <gtest/gtest.h>

#include "stationary/ui/stationary_profile.h"
#include "tests/support/string_table_check.h"

namespace tessaro {

namespace {

TEST(StationaryProgramStringTables, EveryLanguageOfTheProgramsOwnTablesHoldsTheEnglishStrings) {
    // ADD_FAILURE is non-fatal, so one run reports every fault.
    for (const std::string& fault : test::StringTableFaults(StationaryProgramOwnStringTables()))
        ADD_FAILURE() << fault;
}

}  // namespace

}  // namespace tessaro
