// Localizer: the chosen language of the programs, strings loaded by id from the
// compiled-in string tables with "%1".."%5" arguments, and number, date and time
// texts in that language's locale.
//
// One Localizer serves the whole application; the current language id and the
// string buffer are process-wide. User-interface thread only (nothing is locked).
// Window-side operations (translating dialogs, message boxes, tooltips, number
// fields) are in base/ui/localizer_ui.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/string_tables.h"

namespace tessaro {

// A calendar time as the date and time formatters take it (local time).
struct SystemTime {
    uint16_t year = 0;
    uint16_t month = 0;      // 1..12
    uint16_t dayOfWeek = 0;  // 0 Sunday .. 6 Saturday
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

// One language choice of a program's table: the primary and sublanguage ids.
struct LanguageTableEntry {
    uint16_t primary, sub;
};

class Localizer {
public:
    static constexpr int kMaxString = 260;       // characters of a loaded string, with its zero
    static constexpr int kLanguageChoices = 17;  // of the moving-boat table

    Localizer();

    // The program's language choices, in the order its settings store them; every
    // choice outside the table is US English. Until a program sets its own (the
    // stationary program has no Polish choice, so its 15 is Russian), the moving-boat
    // table of 17 choices holds. An empty table restores that one. The table is
    // borrowed and must outlive its use; process-wide, set once at start-up.
    static void SetLanguageTable(std::span<const LanguageTableEntry> table);
    static std::span<const LanguageTableEntry> LanguageTable();

    // Language choice as stored in the settings, through the program's table.
    void SetLanguage(int choice);
    int GetLanguage() const { return choice_; }
    // Makes sub * 1024 + primary the current language and reads its number format.
    void SetLanguageId(uint16_t primary, uint16_t sub);
    uint16_t LanguageId() const { return languageId_; }
    // Takes the number, date and time formats of a language id without making it the
    // process-wide language of string loads: a text writer's fixed language (the
    // exports write US English whatever the user chose).
    void UseFormatsOf(uint16_t languageId);
    // The language id of a choice (1033 for an unknown choice).
    static uint16_t LanguageIdOfChoice(int choice);
    // The process-wide current language id (0 until a language is chosen).
    static uint16_t CurrentLanguageId();

    // Finds string id of the language in the module (null: this program's tables) and
    // leaves it in the process-wide string buffer: true when found and not empty.
    // There is no fallback to another language here.
    static bool LoadResourceString(const StringModule* module, uint32_t id, uint16_t language);
    static const std::u16string& StringBuffer();
    // String id in the given language (0: US English), at most 259 characters, empty
    // when that language lacks it; the current language and the string buffer are left
    // alone.
    static std::u16string LoadStringIn(uint16_t language, uint32_t id);

    // Loads string id in the current language into out (max characters with the
    // zero), replacing "%1" by a1, then "%2" by a2 ... while the arguments are given
    // and not empty (the chain stops at the first absent or empty one). Until a language
    // is chosen the texts are US English. A string the current language lacks gives an
    // empty out and 0 (no other language stands in). Answers 1 otherwise.
    static int LoadLocalizedString(uint32_t id, char16_t* out, int max, const char16_t* a1 = nullptr,
                                   const char16_t* a2 = nullptr, const char16_t* a3 = nullptr,
                                   const char16_t* a4 = nullptr, const char16_t* a5 = nullptr);
    // Replaces "%1" by args[0], then "%2" by args[1] ... while the arguments are given
    // and not empty.
    static std::u16string SubstituteArguments(std::u16string text, const char16_t* const args[5]);
    // The same, at most 259 characters.
    static std::u16string LoadStringW(uint32_t id, const char16_t* a1 = nullptr, const char16_t* a2 = nullptr,
                                      const char16_t* a3 = nullptr, const char16_t* a4 = nullptr,
                                      const char16_t* a5 = nullptr);
    // String id in the given language (an export's, say), or as LoadStringW in the current
    // language for null.
    static std::u16string LoadStringFor(uint32_t id, const Localizer* language = nullptr) {
        return language ? LoadStringIn(language->LanguageId(), id) : LoadStringW(id);
    }
    // As LoadStringW, as a heap-held narrow (UTF-8) text of at most 259 bytes, null
    // when empty; the caller frees it with FreeText.
    static char* LoadStringA(uint32_t id, const char* a1 = nullptr, const char* a2 = nullptr,
                             const char* a3 = nullptr, const char* a4 = nullptr, const char* a5 = nullptr);
    // UTF-8 convenience for window code: the whole text with its arguments put in, of
    // any length (not cut to a buffer as LoadStringW is).
    static std::string LoadStringUtf8(uint32_t id, const std::string& a1 = {}, const std::string& a2 = {},
                                      const std::string& a3 = {}, const std::string& a4 = {},
                                      const std::string& a5 = {});

    // Formats a number text ("-1234.5678") with the locale's separators, grouping,
    // leading zero and negative form, rounded to decimals. Answers the characters
    // written with the zero, or 0 (empty out) when the text is no number or out is
    // too small.
    int FormatNumber(const char16_t* text, char16_t* out, int max, int decimals) const;
    // Digit grouping of FormatNumber (and of every text made with it) on, as the locale
    // says, or off: a file that other programs read (the ".dis" summary) carries numbers
    // without it, so no field splits at a thousands separator.
    void SetDigitGrouping(bool on) { groupingOff_ = !on; }
    bool DigitGrouping() const { return !groupingOff_; }
    // The plain number text of a field: decimals < 0 gives the shortest exact form
    // ("%.15g"), otherwise "%.<decimals>f". Always with ".".
    static std::u16string NumberText(double x, int decimals);
    // The number text reformatted in the locale (decimals < 0 counts as 1); empty
    // when it cannot be formatted.
    std::u16string LocalNumberText(double x, int decimals) const;
    // Reads a text with the C-locale conversion (leading number, 0 when none).
    static double ReadNumber(const std::u16string& text);
    // Reads a text typed in the locale: with "," as the decimal separator every "."
    // is dropped and "," read as "."; with "." every "," is dropped.
    double ReadLocalNumber(const std::u16string& text) const;

    // Date and time texts. Each clears out first and answers the characters written
    // with the zero, or 0 with an empty out when the year is 0.
    int FormatLongDate(const SystemTime& t, char16_t* out, int max) const;
    int FormatShortDate(const SystemTime& t, char16_t* out, int max) const;
    int FormatTime(const SystemTime& t, char16_t* out, int max) const;
    // Short date, a space, the time; cut to max.
    int FormatDateTime(const SystemTime& t, char16_t* out, int max) const;
    // "%2d:%02d:%02d"; 0 and out untouched when the year is 0.
    static int FormatTimeOfDay(const SystemTime& t, char16_t* out, int max);
    // The same clock time with out emptied first; false when no language is set yet
    // (neither SetLanguage nor UseFormatsOf) or the year is 0.
    bool FormatClockTime(const SystemTime& t, char16_t* out, int max) const;

    const char16_t* DecimalSeparator() const { return decimal_; }
    const char16_t* ThousandsSeparator() const { return thousands_; }

    // The number-format record used by FormatNumber.
    struct NumberFormat {
        uint32_t numDigits = 0;
        uint32_t leadingZero = 1;
        uint32_t grouping = 3;
        const char16_t* decimalSep = nullptr;
        const char16_t* thousandSep = nullptr;
        uint32_t negativeOrder = 1;
    };
    const NumberFormat& Format() const { return format_; }
    // FormatNumber with a caller's number format (its numDigits is not used: decimals
    // gives the digits); the plot axes keep their own format copied from the settings.
    static int FormatNumberWith(const NumberFormat& format, const char16_t* text, char16_t* out, int max,
                                int decimals);

private:
    int FormatPattern(const char* pattern, const SystemTime& t, char16_t* out, int max) const;

    uint16_t languageId_ = 0;
    char16_t decimal_[6] = {};
    char16_t thousands_[6] = {};
    char16_t leadingZeroText_[6] = {};
    char16_t groupingText_[6] = {};
    char16_t negativeText_[6] = {};
    uint32_t leadingZero_ = 1;
    uint32_t negativeOrder_ = 1;
    NumberFormat format_;
    bool groupingOff_ = false;
    int choice_ = 0;
};

// UTF-8 and UTF-16 conversions used by the string loaders (invalid input bytes
// become U+FFFD).
std::u16string Utf8ToUtf16(const std::string& s);
std::string Utf16ToUtf8(const std::u16string& s);

}  // namespace tessaro
