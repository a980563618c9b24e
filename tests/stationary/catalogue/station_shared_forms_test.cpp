// The stationary program's forms of shared language operations: its language table
// (no Polish choice), string loading without a text, and the clock time.
#include <gtest/gtest.h>

#include "base/localizer.h"
#include "base/text.h"
#include "stationary/catalogue/station_strings.h"
#include "tests/support/settings_tree.h"

namespace tessaro {
namespace {

// The stationary language table installed for the life of a test.
struct StationaryLanguages {
    StationaryLanguages() { Localizer::SetLanguageTable(StationaryLanguageTable()); }
    // The table and the chosen language outlive a single Localizer, so both are put back here for
    // the next test. The table goes first, so that choice 0 is set with the default table in
    // place.
    ~StationaryLanguages() {
        Localizer::SetLanguageTable({});
        Localizer().SetLanguage(0);
    }
};

TEST(StationaryLanguages, TheTableHasNoPolishChoice) {
    StationaryLanguages languages;
    // The table holds 16 entries, so 15 is the last valid choice. The choices 16, -1 and 99 lie
    // outside it and give 1033, the same id as choice 0.
    struct Case {
        int choice;
        uint16_t languageId;
    } cases[] = {
        {0, 1033},  {1, 2057},  {2, 10},    {3, 1027},  {6, 7},     {13, 1078},
        {14, 2058}, {15, 1049}, {16, 1033}, {-1, 1033}, {99, 1033},
    };
    Localizer localizer;
    for (const Case& c : cases) {
        EXPECT_EQ(Localizer::LanguageIdOfChoice(c.choice), c.languageId) << c.choice;
        localizer.SetLanguage(c.choice);
        EXPECT_EQ(localizer.LanguageId(), c.languageId) << c.choice;
        EXPECT_EQ(localizer.GetLanguage(), c.choice) << "the choice itself is kept";
    }
    EXPECT_EQ(Localizer::LanguageTable().size(), 16u);

    Localizer::SetLanguageTable({});  // the moving-boat table again: 15 is Polish
    EXPECT_EQ(Localizer::LanguageIdOfChoice(15), 1045);
    // Without Polish, language id 1049 moves down from 16 to 15, so the same choice number can
    // mean different languages under the two tables.
    EXPECT_EQ(Localizer::LanguageIdOfChoice(16), 1049);
}

TEST(StationaryLanguages, AStringThatDoesNotExistLoadsAsNull) {
    test::ProgramStrings strings{StationaryStringModule()};
    Localizer localizer;
    localizer.SetLanguage(0);
    EXPECT_EQ(Localizer::LoadStringA(4'000'000'000u), nullptr);
    char* text = Localizer::LoadStringA(kStrMidSection);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Mid-Section");
    // The loaded text belongs to the caller, who releases it with FreeText.
    FreeText(text);
}

TEST(StationaryLanguages, ClockTimeNeedsALanguageAndADate) {
    SystemTime t;
    t.year = 2026;
    t.month = 12;
    t.day = 15;
    t.hour = 9;
    t.minute = 5;
    t.second = 3;
    // The buffer starts non-empty, so the check after the refused call shows that a failure still
    // writes an empty string.
    char16_t out[Localizer::kMaxString] = u"x";
    Localizer unset;
    EXPECT_FALSE(unset.FormatClockTime(t, out, Localizer::kMaxString));
    EXPECT_EQ(out[0], u'\0');

    Localizer localizer;
    localizer.SetLanguage(0);
    EXPECT_TRUE(localizer.FormatClockTime(t, out, Localizer::kMaxString));
    // The hour is padded with a space, the minute and second with zeros: 9, 5, 3 gives " 9:05:03".
    EXPECT_EQ(std::u16string(out), u" 9:05:03");
    // A default-constructed time carries no date and is refused even though a language is set.
    SystemTime none;
    out[0] = u'x';
    EXPECT_FALSE(localizer.FormatClockTime(none, out, Localizer::kMaxString));
    EXPECT_EQ(out[0], u'\0');
}

}  // namespace
}  // namespace tessaro
