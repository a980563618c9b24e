#include <gtest/gtest.h>

#include "stationary/catalogue/station_entry_model.h"
#include "stationary/catalogue/station_strings.h"
#include "tests/support/string_table_check.h"

namespace tessaro {

namespace {

TEST(StationStringTables, EveryLanguageOfTheStationaryTablesHoldsTheEnglishStrings) {
    for (const std::string& fault : test::StringTableFaults(StationaryOwnStringTables()))
        ADD_FAILURE() << fault;
}

// The entry dialog's ice label and the track plot's true-velocity entry once shared an
// id, and the label read "True Velocity".
TEST(StationStringTables, EveryIdHasOneText) {
    SetProgramStringModule(&StationaryStringModule());
    Localizer loc;
    loc.SetLanguage(0);
    EXPECT_EQ(Localizer::LoadStringUtf8(kStrEntryBelowIceLabel), "Transducer depth below ice");
    EXPECT_EQ(Localizer::LoadStringUtf8(kStrTrueVelocity), "True Velocity");
    SetProgramStringModule(nullptr);
}

}  // namespace

}  // namespace tessaro
