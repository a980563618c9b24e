/*
 * Checks the localizer's language choice, string loading, argument substitution, number and date
 * formatting, and UTF conversion. SetLanguage on an instance also decides which language the
 * static loaders use, so a test sets the language before it loads or formats. The program string
 * module is shared in the same way: tests that install one put null back at the end, so their
 * texts do not reach later tests. Output buffers are often seeded with 'x' to tell a cleared
 * buffer from an untouched one.
 */
#include <gtest/gtest.h>

#include <utility>

#include "base/localizer.h"
#include "base/text.h"

namespace tessaro {

namespace {

TEST(Localizer, LanguageChoices) {
    // Indexed by language choice; the later tests rely on this order, for example 0 for 1033, 2
    // for 10 and 6 for German.
    const uint16_t ids[17] = {1033, 2057, 10,   1027, 4,    12,   7,    16,  1042,
                              1041, 1046, 1055, 1038, 1078, 2058, 1045, 1049};
    for (int choice = 0; choice < 17; ++choice)
        EXPECT_EQ(Localizer::LanguageIdOfChoice(choice), ids[choice]) << choice;
    Localizer loc;
    // A choice outside the table is kept as given, but its language falls back to 1033, so English
    // texts load.
    loc.SetLanguage(99);
    EXPECT_EQ(loc.GetLanguage(), 99);
    EXPECT_EQ(loc.LanguageId(), 1033);
    EXPECT_EQ(Localizer::CurrentLanguageId(), 1033);
    EXPECT_EQ(Localizer::LoadStringW(25002), u"Cancel");
    loc.SetLanguage(2);
    EXPECT_EQ(loc.LanguageId(), 10);
    EXPECT_EQ(Localizer::CurrentLanguageId(), 10);
    EXPECT_EQ(Localizer::LoadStringW(25002), u"Cancelar");
    EXPECT_EQ(Localizer::LoadStringUtf8(25006), "Sí");
    loc.SetLanguage(6);
    EXPECT_EQ(Localizer::LoadStringW(25008), u"Schließen");
}

// A program whose Spanish table lacks one of the English texts.
const StringEntry kLocalizerTestEnglish[] = {
    {128, "Tessaro Dido"}, {25003, "Abort"}, {25006, "Yes"}};
const StringEntry kLocalizerTestSpanish[] = {{25003, "Anular"}, {25006, "Sí"}};
// The last number in each row is its entry count and has to follow the array above it: 3 English
// and 2 Spanish entries.
const StringTable kLocalizerTestTables[] = {{1033, kLocalizerTestEnglish, 3},
                                            {10, kLocalizerTestSpanish, 2}};
// The module holds only the addresses of the tables, so they are static and outlive its
// registration.
const StringModule kLocalizerTestModule{&kLocalizerTestTables[0], &kLocalizerTestTables[1]};

TEST(Localizer, AStringTheLanguageLacksIsEmptyNotAnotherLanguages) {
    SetProgramStringModule(&kLocalizerTestModule);
    Localizer loc;
    loc.SetLanguage(2);
    // The raw lookup keeps to the one language.
    EXPECT_FALSE(Localizer::LoadResourceString(nullptr, 128, 10));
    EXPECT_TRUE(Localizer::LoadResourceString(nullptr, 128, 1033));
    // The lookup itself returns only success; the text it found is read from the shared string
    // buffer, so this has to come right after it.
    EXPECT_EQ(Localizer::StringBuffer(), u"Tessaro Dido");
    // Spanish has no text 128: the loaders give an empty text, not the English one.
    char16_t out[Localizer::kMaxString];
    out[0] = u'x';
    EXPECT_EQ(Localizer::LoadLocalizedString(128, out, Localizer::kMaxString), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(Localizer::LoadStringIn(10, 128), u"");
    EXPECT_EQ(Localizer::LoadStringIn(1033, 128), u"Tessaro Dido");
    // A string that exists nowhere gives an empty text and 0.
    out[0] = u'x';
    EXPECT_EQ(Localizer::LoadLocalizedString(4242, out, Localizer::kMaxString), 0);
    EXPECT_EQ(out[0], 0);
    // Unlike the loaders that return a string object, this one reports a missing text as null, not
    // as an empty string.
    EXPECT_EQ(Localizer::LoadStringA(4242), nullptr);
    // The output is cut to max - 1 characters.
    EXPECT_EQ(Localizer::LoadLocalizedString(25003, out, 4), 1);
    // "Anular" with room for 4 keeps three letters and the terminator. The result is 1 even though
    // the text was cut, so it signals success and not a length.
    EXPECT_EQ(std::u16string(out), u"Anu");
    char* narrow = Localizer::LoadStringA(25006);
    EXPECT_STREQ(narrow, "Sí");
    // The narrow text belongs to the caller and is released with FreeText.
    FreeText(narrow);
    SetProgramStringModule(nullptr);
}

// Arguments fill %1, %2 and so on in order. The first null or empty one ends the work, and later
// placeholders stay as written even when their arguments are present.
TEST(Localizer, ArgumentChainStopsAtTheFirstEmptyArgument) {
    struct Case {
        const char16_t* args[5];
        const char16_t* expected;
    } cases[] = {
        {{u"3", u"6", nullptr, nullptr, nullptr}, u"file 3 of 6 (%3)"},
        {{u"", u"6", nullptr, nullptr, nullptr}, u"file %1 of %2 (%3)"},
        {{u"3", u"", u"x", nullptr, nullptr}, u"file 3 of %2 (%3)"},
        {{nullptr, u"6", nullptr, nullptr, nullptr}, u"file %1 of %2 (%3)"},
        {{u"%2", u"b", u"c", nullptr, nullptr}, u"file b of b (c)"},
    };
    // The last case shows that each argument is replaced in the result of the one before: "%2" put
    // in for %1 gives "file %2 of %2 (%3)", then "b" fills both places and "c" the third.
    for (const Case& c : cases)
        EXPECT_EQ(Localizer::SubstituteArguments(u"file %1 of %2 (%3)", c.args), c.expected);
}

// A message that names a long path is shown whole: the UTF-8 loader keeps no fixed
// buffer (the wide loader still keeps 259 characters, as its callers' buffers expect).
const StringEntry kLocalizerLongEnglish[] = {
    {27860, "The file %1 is incomplete or damaged: it stops before its end. Changes made to "
            "it are not saved beside it."}};
const StringTable kLocalizerLongTables[] = {{1033, kLocalizerLongEnglish, 1}};
const StringModule kLocalizerLongModule{&kLocalizerLongTables[0]};

TEST(Localizer, ATextWithALongArgumentIsLoadedWhole) {
    SetProgramStringModule(&kLocalizerLongModule);
    Localizer loc;
    // The module has only a 1033 table, so the language must be English for the text to be found.
    loc.SetLanguage(0);
    // The path alone has 12 + 240 + 19 = 271 characters, more than the wide loader's 259, so the
    // limit is passed before the message's own words are added.
    const std::string path = "/home/hydro/" + std::string(240, 'd') + "/20260307140501.sta";
    const std::string text = Localizer::LoadStringUtf8(27860, path);
    EXPECT_EQ(text, "The file " + path +
                        " is incomplete or damaged: it stops before its end. Changes made to "
                        "it are not saved beside it.");
    EXPECT_GT(text.size(), size_t(Localizer::kMaxString));
    EXPECT_EQ(Localizer::LoadStringW(27860, Utf8ToUtf16(path).c_str()).size(),
              size_t(Localizer::kMaxString - 1));
    EXPECT_EQ(Localizer::LoadStringUtf8(4242, path), "");
    SetProgramStringModule(nullptr);
}

TEST(Localizer, NumbersReadAndWrittenInTheLocale) {
    Localizer loc;
    loc.SetLanguage(2);
    EXPECT_EQ(std::u16string(loc.DecimalSeparator()), u",");
    EXPECT_EQ(std::u16string(loc.ThousandsSeparator()), u".");
    EXPECT_DOUBLE_EQ(loc.ReadLocalNumber(u"5.678,9"), 5678.9);
    EXPECT_EQ(loc.Format().grouping, 3u);
    char16_t out[64];
    // The input text uses "." for its decimals whatever the language; only the output takes the
    // language's separators.
    EXPECT_GT(loc.FormatNumber(u"1234.5", out, 64, 1), 0);
    EXPECT_EQ(std::u16string(out), u"1.234,5");
    EXPECT_EQ(loc.LocalNumberText(1234.5, 2), u"1.234,50");
    // The default text "0.25" is rounded on its decimal digits, half away from zero, to 0,3;
    // printf with one decimal would give 0.2.
    EXPECT_EQ(loc.LocalNumberText(0.25, -1), u"0,3");  // default text, one decimal

    loc.SetLanguage(0);
    EXPECT_DOUBLE_EQ(loc.ReadLocalNumber(u"5,678.9"), 5678.9);
    // Leading blanks are skipped and reading stops at the first character that does not fit. A
    // text without a number gives 0, which the caller cannot tell from a real zero.
    EXPECT_DOUBLE_EQ(Localizer::ReadNumber(u"  2.5e3xyz"), 2500.0);
    EXPECT_DOUBLE_EQ(Localizer::ReadNumber(u"abc"), 0.0);
    EXPECT_EQ(Localizer::NumberText(3.14159, 2), u"3.14");
    EXPECT_EQ(Localizer::NumberText(0.1, -1), u"0.1");
    struct Case {
        const char16_t* in;
        int decimals;
        const char16_t* expected;
    } cases[] = {
        {u"1234567.891", 2, u"1,234,567.89"}, {u"-0.5", 0, u"-1"},   {u".5", 2, u"0.50"},
        {u"999.996", 2, u"1,000.00"},         {u"12", 3, u"12.000"}, {u"-1234", 0, u"-1,234"},
    };
    // Rounding comes before grouping: 999.996 carries into a fourth digit and then needs a
    // separator. Halves go away from zero, so -0.5 becomes -1, and ".5" gains its leading zero.
    for (const Case& c : cases) {
        ASSERT_GT(loc.FormatNumber(c.in, out, 64, c.decimals), 0) << Utf16ToUtf8(c.in);
        EXPECT_EQ(std::u16string(out), c.expected);
    }
    // The accepted form is narrower than ReadNumber's: an exponent such as "1e5" is refused here,
    // and each refusal also empties the output.
    for (const char16_t* bad : {u"abc", u"1.2.3", u"", u"-", u"1e5"}) {
        out[0] = u'x';
        EXPECT_EQ(loc.FormatNumber(bad, out, 64, 2), 0) << Utf16ToUtf8(bad);
        EXPECT_EQ(out[0], 0);
    }
    // "1,234,567" needs nine characters and a terminator. A number that does not fit fails instead
    // of being cut, since a shortened number would read as another value.
    EXPECT_EQ(loc.FormatNumber(u"1234567", out, 5, 0), 0);  // does not fit
}

TEST(Localizer, DatesAndTimes) {
    SystemTime t;
    t.year = 2026;
    t.month = 12;
    t.day = 15;
    // Weekdays count from Sunday as 0, so 2 agrees with the Tuesday expected below.
    t.dayOfWeek = 2;
    t.hour = 14;
    t.minute = 5;
    t.second = 9;
    Localizer loc;
    loc.SetLanguage(0);
    char16_t out[Localizer::kMaxString];
    EXPECT_GT(loc.FormatLongDate(t, out, Localizer::kMaxString), 0);
    EXPECT_EQ(std::u16string(out), u"Tuesday, December 15, 2026");
    loc.FormatShortDate(t, out, Localizer::kMaxString);
    EXPECT_EQ(std::u16string(out), u"12/15/2026");
    loc.FormatTime(t, out, Localizer::kMaxString);
    EXPECT_EQ(std::u16string(out), u"2:05:09 PM");
    loc.FormatDateTime(t, out, Localizer::kMaxString);
    EXPECT_EQ(std::u16string(out), u"12/15/2026 2:05:09 PM");
    // Dates are cut to the buffer, unlike numbers: room for 6 leaves "12/15" and the terminator.
    loc.FormatDateTime(t, out, 6);
    EXPECT_EQ(std::u16string(out), u"12/15");
    t.hour = 9;
    t.second = 3;
    // This form is static and pads a one-digit hour with a space, which keeps the width constant.
    EXPECT_GT(Localizer::FormatTimeOfDay(t, out, Localizer::kMaxString), 0);
    EXPECT_EQ(std::u16string(out), u" 9:05:03");

    loc.SetLanguage(6);
    loc.FormatLongDate(t, out, Localizer::kMaxString);
    EXPECT_EQ(std::u16string(out), u"Dienstag, 15. Dezember 2026");
    loc.FormatShortDate(t, out, Localizer::kMaxString);
    EXPECT_EQ(std::u16string(out), u"15.12.2026");
    loc.SetLanguage(2);
    loc.FormatLongDate(t, out, Localizer::kMaxString);
    EXPECT_EQ(std::u16string(out), u"martes, 15 de diciembre de 2026");
    // Each language names its months and days (Russian and Polish in the genitive).
    const std::pair<int, const char16_t*> longDates[] = {
        {3, u"dimarts, 15 de desembre de 2026"}, {11, u"15 Aralık 2026 Salı"},
        {12, u"2026. december 15."},             {13, u"Dinsdag, 15 Desember 2026"},
        {15, u"wtorek, 15 grudnia 2026"},        {16, u"15 декабря 2026 г."},
    };
    for (const auto& [choice, expected] : longDates) {
        loc.SetLanguage(choice);
        loc.FormatLongDate(t, out, Localizer::kMaxString);
        EXPECT_EQ(std::u16string(out), expected) << choice;
    }

    // A default SystemTime is no valid date. The two date formatters return 0 and empty the
    // buffer, while FormatTimeOfDay returns 0 without writing.
    SystemTime none;
    out[0] = u'x';
    EXPECT_EQ(loc.FormatLongDate(none, out, Localizer::kMaxString), 0);
    EXPECT_EQ(out[0], 0);
    out[0] = u'x';
    EXPECT_EQ(loc.FormatDateTime(none, out, Localizer::kMaxString), 0);
    EXPECT_EQ(out[0], 0);
    out[0] = u'x';
    EXPECT_EQ(Localizer::FormatTimeOfDay(none, out, Localizer::kMaxString), 0);
    EXPECT_EQ(out[0], u'x');  // left untouched
}

TEST(Localizer, Utf8AndUtf16RoundTrip) {
    // The last character takes four UTF-8 bytes, so it becomes a surrogate pair in UTF-16 and has
    // to be joined again on the way back.
    const std::string s = "Schließen 年 \xF0\x9F\x8C\x8A";
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(s)), s);
    // An invalid byte becomes one U+FFFD and the text after it survives. The literal is split
    // because "\xFFb" would be read as a single hex escape.
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
}

}  // namespace

}  // namespace tessaro
