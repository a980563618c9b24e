/*
 * Turns string ids, numbers, dates and times into text for a chosen language. A stored choice
 * becomes a language id, and the id picks one row of a locale table that supplies separators,
 * patterns and names. String loads follow the process-wide id and pass through one shared buffer,
 * where argument markers are then replaced in a copy. Number, date and time texts instead follow
 * the id held by each Localizer, so an object can format in one language while strings load in
 * another. Tables are kept in UTF-8 and converted to UTF-16 on the way out.
 */
#include "base/localizer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

#include "base/text.h"

namespace tessaro {

namespace {

// Written by SetLanguageId. While it is 0, the string loads ask for kEnglishUs instead.
uint16_t g_currentLanguageId = 0;
// Holds the text of the last successful LoadResourceString, with its "%1" markers still in place.
// The next successful load overwrites it, so a reference from StringBuffer() shows the newer text
// afterwards.
std::u16string g_stringBuffer;

constexpr uint16_t kEnglishUs = 1033;

// The moving-boat program's language choices as its settings store them, in order.
constexpr LanguageTableEntry kChoices[Localizer::kLanguageChoices] = {
    {9, 1},  {9, 2},  {10, 0}, {3, 1},  {4, 0},  {12, 0}, {7, 0},  {16, 0}, {18, 1},
    {17, 1}, {22, 1}, {31, 1}, {14, 1}, {54, 1}, {10, 2}, {21, 1}, {25, 1},
};
// A view, not a copy: whatever array it points at has to stay alive. The default, kChoices, has
// static storage.
std::span<const LanguageTableEntry> g_languageTable = kChoices;

// The choice's entry of the program's table; US English for a choice outside it.
LanguageTableEntry ChoiceOf(int choice) {
    const std::span<const LanguageTableEntry> table = g_languageTable;
    // The range is checked before indexing, because the choice comes from stored settings and may
    // be negative or belong to a longer table.
    return choice >= 0 && size_t(choice) < table.size() ? table[size_t(choice)]
                                                        : LanguageTableEntry{9, 1};
}

// What a language's locale gives for numbers, dates and times. Patterns use d, dd,
// ddd, dddd, M, MM, MMM, MMMM, yy, yyyy, h, hh, H, HH, m, mm, s, ss, t, tt and quoted
// literals. Month and day names are listed for the languages that have them here;
// the others show the English names.
struct LocaleInfo {
    // Equals sub * 1024 + primary, the same form LanguageIdOfChoice builds; rows are found by
    // exact match on it.
    uint16_t languageId;
    const char* decimal;
    const char* thousands;
    const char* shortDate;
    const char* longDate;
    const char* time;
    // For null, FormatPattern takes the English names, though only a pattern with MMM or MMMM
    // shows them.
    const char* const* months;  // 12 names or null
    const char* const* days;    // 7 names from Sunday, or null
    const char* am;
    const char* pm;
};

const char* const kMonthsEn[12] = {"January", "February", "March", "April", "May", "June", "July",
                                   "August", "September", "October", "November", "December"};
const char* const kDaysEn[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthsEs[12] = {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio",
                                   "agosto", "septiembre", "octubre", "noviembre", "diciembre"};
const char* const kDaysEs[7] = {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"};
const char* const kMonthsDe[12] = {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli",
                                   "August", "September", "Oktober", "November", "Dezember"};
const char* const kDaysDe[7] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
const char* const kMonthsFr[12] = {"janvier", "février", "mars", "avril", "mai", "juin", "juillet",
                                   "août", "septembre", "octobre", "novembre", "décembre"};
const char* const kDaysFr[7] = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
const char* const kMonthsIt[12] = {"gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno", "luglio",
                                   "agosto", "settembre", "ottobre", "novembre", "dicembre"};
const char* const kDaysIt[7] = {"domenica", "lunedì", "martedì", "mercoledì", "giovedì", "venerdì", "sabato"};
const char* const kMonthsPt[12] = {"janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho",
                                   "agosto", "setembro", "outubro", "novembro", "dezembro"};
const char* const kDaysPt[7] = {"domingo", "segunda-feira", "terça-feira", "quarta-feira", "quinta-feira",
                                "sexta-feira", "sábado"};

// These names carry their own "de" or "d'", since the elision depends on the month. The row's
// pattern therefore has no "de" before MMMM: day 1 of April 2021 ends as "1 d'abril de 2021". The
// apostrophe is harmless to the quoting rules because names are inserted after the pattern is
// parsed.
const char* const kMonthsCa[12] = {"de gener", "de febrer", "de març", "d'abril", "de maig", "de juny", "de juliol",
                                   "d'agost", "de setembre", "d'octubre", "de novembre", "de desembre"};
const char* const kDaysCa[7] = {"diumenge", "dilluns", "dimarts", "dimecres", "dijous", "divendres", "dissabte"};
const char* const kMonthsTr[12] = {"Ocak", "Şubat", "Mart", "Nisan", "Mayıs", "Haziran", "Temmuz",
                                   "Ağustos", "Eylül", "Ekim", "Kasım", "Aralık"};
const char* const kDaysTr[7] = {"Pazar", "Pazartesi", "Salı", "Çarşamba", "Perşembe", "Cuma", "Cumartesi"};
const char* const kMonthsHu[12] = {"január", "február", "március", "április", "május", "június", "július",
                                   "augusztus", "szeptember", "október", "november", "december"};
const char* const kDaysHu[7] = {"vasárnap", "hétfő", "kedd", "szerda", "csütörtök", "péntek", "szombat"};
const char* const kMonthsAf[12] = {"Januarie", "Februarie", "Maart", "April", "Mei", "Junie", "Julie",
                                   "Augustus", "September", "Oktober", "November", "Desember"};
const char* const kDaysAf[7] = {"Sondag", "Maandag", "Dinsdag", "Woensdag", "Donderdag", "Vrydag", "Saterdag"};
// Polish and Russian dates name the month after its day, in the genitive.
const char* const kMonthsPl[12] = {"stycznia", "lutego", "marca", "kwietnia", "maja", "czerwca", "lipca",
                                   "sierpnia", "września", "października", "listopada", "grudnia"};
const char* const kDaysPl[7] = {"niedziela", "poniedziałek", "wtorek", "środa", "czwartek", "piątek", "sobota"};
const char* const kMonthsRu[12] = {"января", "февраля", "марта", "апреля", "мая", "июня", "июля",
                                   "августа", "сентября", "октября", "ноября", "декабря"};
const char* const kDaysRu[7] = {"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"};

// US English must stay the first row, as LocaleOf returns row 0 for an id it does not find. Every
// id that kChoices can produce has a row here, for instance {31, 1} gives 1 * 1024 + 31 = 1055.
// Text between single quotes in a pattern is copied literally, so letters such as the "de" in a
// long date need the quotes to escape being read as day fields.
const LocaleInfo kLocales[] = {
    {1033, ".", ",", "M/d/yyyy", "dddd, MMMM d, yyyy", "h:mm:ss tt", kMonthsEn, kDaysEn, "AM", "PM"},
    {2057, ".", ",", "dd/MM/yyyy", "dd MMMM yyyy", "HH:mm:ss", kMonthsEn, kDaysEn, "AM", "PM"},
    {10, ",", ".", "dd/MM/yyyy", "dddd, d' de 'MMMM' de 'yyyy", "H:mm:ss", kMonthsEs, kDaysEs, "a. m.", "p. m."},
    {1027, ",", ".", "dd/MM/yyyy", "dddd, d MMMM 'de' yyyy", "H:mm:ss", kMonthsCa, kDaysCa, "a. m.", "p. m."},
    {4, ".", ",", "yyyy/M/d", "yyyy'年'M'月'd'日'", "H:mm:ss", nullptr, nullptr, "上午", "下午"},
    {12, ",", "\u00a0", "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm:ss", kMonthsFr, kDaysFr, "AM", "PM"},
    {7, ",", ".", "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm:ss", kMonthsDe, kDaysDe, "AM", "PM"},
    {16, ",", ".", "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm:ss", kMonthsIt, kDaysIt, "AM", "PM"},
    {1042, ".", ",", "yyyy-MM-dd", "yyyy'년' M'월' d'일'", "tt h:mm:ss", nullptr, nullptr, "오전", "오후"},
    {1041, ".", ",", "yyyy/MM/dd", "yyyy'年'M'月'd'日'", "H:mm:ss", nullptr, nullptr, "午前", "午後"},
    {1046, ",", ".", "dd/MM/yyyy", "dddd, d' de 'MMMM' de 'yyyy", "HH:mm:ss", kMonthsPt, kDaysPt, "AM", "PM"},
    {1055, ",", ".", "d.MM.yyyy", "d MMMM yyyy dddd", "HH:mm:ss", kMonthsTr, kDaysTr, "ÖÖ", "ÖS"},
    {1038, ",", "\u00a0", "yyyy. MM. dd.", "yyyy. MMMM d.", "H:mm:ss", kMonthsHu, kDaysHu, "de.", "du."},
    {1078, ",", "\u00a0", "yyyy-MM-dd", "dddd, dd MMMM yyyy", "HH:mm:ss", kMonthsAf, kDaysAf, "vm.", "nm."},
    {2058, ".", ",", "dd/MM/yyyy", "dddd, d' de 'MMMM' de 'yyyy", "HH:mm:ss", kMonthsEs, kDaysEs, "a. m.", "p. m."},
    {1045, ",", "\u00a0", "dd.MM.yyyy", "dddd, d MMMM yyyy", "HH:mm:ss", kMonthsPl, kDaysPl, "AM", "PM"},
    {1049, ",", "\u00a0", "dd.MM.yyyy", "d MMMM yyyy 'г.'", "H:mm:ss", kMonthsRu, kDaysRu, "AM", "PM"},
};

const LocaleInfo& LocaleOf(uint16_t id) {
    for (const LocaleInfo& l : kLocales)
        if (l.languageId == id) return l;
    // An unlisted id, including the 0 of a Localizer with no language yet, gets the US English
    // formats.
    return kLocales[0];
}

// Copies a text into a fixed 6-character field (5 characters and the zero).
void CopyField(char16_t (&field)[6], const std::u16string& s) {
    const size_t n = std::min<size_t>(s.size(), 5);
    std::memcpy(field, s.data(), n * sizeof(char16_t));
    field[n] = 0;
}

// The search resumes after the inserted text, not at its start. An argument that itself contains
// the marker would otherwise be found again and again and the loop would not end.
void Replace(std::u16string& s, const std::u16string& marker, const std::u16string& with) {
    for (size_t pos = s.find(marker); pos != std::u16string::npos; pos = s.find(marker, pos + with.size()))
        s.replace(pos, marker.size(), with);
}

// Copies s into out (max characters with the zero), cut as needed.
int CopyOut(const std::u16string& s, char16_t* out, int max) {
    if (!out || max <= 0) return 0;
    // One place is kept for the zero: with max 4, "abcdef" becomes "abc" and the answer is 4.
    const size_t n = std::min<size_t>(s.size(), size_t(max - 1));
    std::memcpy(out, s.data(), n * sizeof(char16_t));
    out[n] = 0;
    // The count includes the zero, so an empty text still answers 1 and 0 is left to mean that
    // nothing was written.
    return int(n) + 1;
}

// Widens byte by byte, which is right only for ASCII; text with other characters has to go through
// Utf8ToUtf16.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

std::u16string Utf8ToUtf16(const std::string& s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // This default stands for a byte that can start no character, such as a lone continuation
        // byte: it yields one U+FFFD and the scan moves on by one byte.
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6) {
            len = 2;
        } else if ((c >> 4) == 14) {
            len = 3;
        } else if ((c >> 3) == 30) {
            len = 4;
        }
        if (len > 1) {
            // A sequence cut off by the end of the text gives U+FFFD for its lead byte alone. The
            // bytes after it are then examined on their own, so nothing is read past the end.
            if (i + len > s.size()) {
                len = 1;
            } else {
                // The mask keeps the payload bits of the lead byte. For "é" (C3 A9) len is 2 and
                // the mask 0x1F, so cp starts as 3; the loop then makes (3 << 6) | 0x29 = 0xE9.
                cp = c & (0xFF >> (len + 1));
                for (size_t k = 1; k < len; ++k) {
                    const unsigned char cc = static_cast<unsigned char>(s[i + k]);
                    if ((cc >> 6) != 2) {
                        cp = 0xFFFD;
                        // Only the bytes before the unexpected one are consumed. That byte may
                        // start a character of its own and is decoded afresh on the next round.
                        len = k;
                        break;
                    }
                    cp = (cp << 6) | (cc & 0x3F);
                }
            }
        }
        i += len;
        // Code points above U+FFFF need a surrogate pair. U+1F600 less 0x10000 is 0xF600, whose
        // upper bits give D83D and lower ten bits DE00.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(cp > 0x10FFFF ? u'\uFFFD' : char16_t(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        // A high surrogate counts only when a low one follows directly. The two are joined and the
        // extra ++i skips the second half; a surrogate without its partner falls to the next
        // branch and becomes U+FFFD.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

Localizer::Localizer() = default;

void Localizer::SetLanguageTable(std::span<const LanguageTableEntry> table) {
    // The span is stored as given, without copying its entries. An empty one would turn every
    // choice into US English, so it selects the built-in table instead.
    g_languageTable = table.empty() ? std::span<const LanguageTableEntry>(kChoices) : table;
}

std::span<const LanguageTableEntry> Localizer::LanguageTable() { return g_languageTable; }

uint16_t Localizer::LanguageIdOfChoice(int choice) {
    const LanguageTableEntry c = ChoiceOf(choice);
    // Choice 0 of the default table, {9, 1}, gives 1 * 1024 + 9 = 1033, and choice 14, {10, 2},
    // gives 2058. An entry with sub 0 gives the bare primary id, as {7, 0} gives 7.
    return uint16_t(c.sub * 1024 + c.primary);
}

uint16_t Localizer::CurrentLanguageId() { return g_currentLanguageId; }

void Localizer::SetLanguage(int choice) {
    // The number is kept as given even when the table has no such entry, so GetLanguage answers
    // what was set while the language itself is US English.
    choice_ = choice;
    const LanguageTableEntry c = ChoiceOf(choice);
    SetLanguageId(c.primary, c.sub);
}

void Localizer::SetLanguageId(uint16_t primary, uint16_t sub) {
    // This call sets languageId_, which the next line publishes to the whole process, so the order
    // matters. Other Localizer objects keep their own formats; only string loads see the change.
    UseFormatsOf(uint16_t(sub * 1024 + primary));
    g_currentLanguageId = languageId_;
}

void Localizer::UseFormatsOf(uint16_t languageId) {
    // The requested id is kept even if kLocales has no row for it. Strings are then looked up
    // under that id while the formats are those of row 0.
    languageId_ = languageId;
    const LocaleInfo& l = LocaleOf(languageId_);
    CopyField(decimal_, Utf8ToUtf16(l.decimal));
    CopyField(thousands_, Utf8ToUtf16(l.thousands));
    // The leading zero, grouping and negative settings are the same for every language; only the
    // separators come from the locale row.
    CopyField(leadingZeroText_, u"1");
    CopyField(groupingText_, u"3;0");
    CopyField(negativeText_, u"1");
    leadingZero_ = uint32_t(std::strtoul(Utf16ToUtf8(leadingZeroText_).c_str(), nullptr, 10));
    negativeOrder_ = uint32_t(std::strtoul(Utf16ToUtf8(negativeText_).c_str(), nullptr, 10));
    // The grouping setting is judged by the length of its text, not its digits: "3;0" has three
    // characters and gives 3.
    const size_t groupingLength = std::char_traits<char16_t>::length(groupingText_);
    format_.numDigits = 0;
    format_.leadingZero = leadingZero_;
    format_.grouping = groupingLength == 3 ? 3 : groupingLength == 5 ? 32 : 0;
    // The format points into this object's own arrays, so it can be used only while the object
    // lives. A later UseFormatsOf rewrites the arrays and the pointers show the new separators.
    format_.decimalSep = decimal_;
    format_.thousandSep = thousands_;
    format_.negativeOrder = negativeOrder_;
}

namespace {

// The text of string id in the language's table of the module; null when missing or empty.
const char* FindStringText(const StringModule* module, uint32_t id, uint16_t language) {
    const StringModule& m = module ? *module : ProgramStringModule();
    // A module may hold null tables and more than one table for a language; the search goes on
    // through them until the id turns up.
    for (const StringTable* table : m) {
        if (!table || table->languageId != language) continue;
        for (size_t i = 0; i < table->count; ++i) {
            if (table->entries[i].id == id) {
                const char* text = table->entries[i].text;
                // The first entry with the id decides. If its text is null or empty the answer is
                // null, and later tables are not tried.
                return text && *text ? text : nullptr;
            }
        }
    }
    return nullptr;
}

}  // namespace

bool Localizer::LoadResourceString(const StringModule* module, uint32_t id, uint16_t language) {
    // The buffer is written only after a successful lookup. On false it still holds the text of an
    // earlier load, so callers must test the answer before reading StringBuffer().
    const char* text = FindStringText(module, id, language);
    if (!text) return false;
    g_stringBuffer = Utf8ToUtf16(text);
    return true;
}

std::u16string Localizer::LoadStringIn(uint16_t language, uint32_t id) {
    const char* text = FindStringText(nullptr, id, language ? language : kEnglishUs);
    std::u16string s = text ? Utf8ToUtf16(text) : std::u16string();
    if (s.size() > size_t(kMaxString - 1)) s.resize(size_t(kMaxString - 1));
    return s;
}

const std::u16string& Localizer::StringBuffer() { return g_stringBuffer; }

int Localizer::LoadLocalizedString(uint32_t id, char16_t* out, int max, const char16_t* a1, const char16_t* a2,
                                   const char16_t* a3, const char16_t* a4, const char16_t* a5) {
    // Clearing comes before the lookup so that a missing string leaves an empty out, not the
    // caller's old contents.
    if (out && max > 0) std::memset(out, 0, size_t(max) * sizeof(char16_t));
    // Until a language is chosen the texts are US English; a string the chosen language
    // lacks is an empty text, never another language's.
    if (!LoadResourceString(nullptr, id, g_currentLanguageId ? g_currentLanguageId : kEnglishUs)) return 0;
    const char16_t* args[5] = {a1, a2, a3, a4, a5};
    // SubstituteArguments takes its text by value, so the shared buffer keeps its markers. A text
    // longer than out is cut, and the answer is 1 all the same.
    CopyOut(SubstituteArguments(g_stringBuffer, args), out, max);
    return 1;
}

std::u16string Localizer::SubstituteArguments(std::u16string s, const char16_t* const args[5]) {
    const char16_t markers[5][3] = {u"%1", u"%2", u"%3", u"%4", u"%5"};
    for (int i = 0; i < 5; ++i) {
        // An absent or empty argument ends the chain: with a1 given, a2 empty and a3 given, only
        // "%1" is replaced, and "%2" and "%3" stay in the text.
        if (!args[i] || !*args[i]) break;
        Replace(s, markers[i], args[i]);
    }
    return s;
}

std::u16string Localizer::LoadStringW(uint32_t id, const char16_t* a1, const char16_t* a2, const char16_t* a3,
                                      const char16_t* a4, const char16_t* a5) {
    char16_t buffer[kMaxString];
    // The answer can be ignored because the call zeroes the buffer first: a missing string comes
    // back as an empty text.
    LoadLocalizedString(id, buffer, kMaxString, a1, a2, a3, a4, a5);
    return buffer;
}

char* Localizer::LoadStringA(uint32_t id, const char* a1, const char* a2, const char* a3, const char* a4,
                             const char* a5) {
    const std::string s = LoadStringUtf8(id, a1 ? a1 : "", a2 ? a2 : "", a3 ? a3 : "", a4 ? a4 : "", a5 ? a5 : "");
    // The limit counts bytes here, not characters. If a two-byte "é" lies at bytes 258 and 259,
    // the cut at 259 would keep only its first half. Byte 259 is a continuation byte, so the loop
    // below drops one more and ends at 258.
    std::string cut = s.substr(0, kMaxString - 1);
    // Never end inside a multi-byte character.
    while (!cut.empty() && cut.size() < s.size() && (static_cast<unsigned char>(s[cut.size()]) & 0xC0) == 0x80)
        cut.pop_back();
    char* text = nullptr;
    MakeText(text, cut.c_str());
    return text;
}

std::string Localizer::LoadStringUtf8(uint32_t id, const std::string& a1, const std::string& a2,
                                      const std::string& a3, const std::string& a4, const std::string& a5) {
    // These converted copies own the characters that args points at below, so they must live until
    // the substitution is done. An argument not given is an empty string, which ends the chain
    // just as null does.
    const std::u16string w[5] = {Utf8ToUtf16(a1), Utf8ToUtf16(a2), Utf8ToUtf16(a3), Utf8ToUtf16(a4),
                                 Utf8ToUtf16(a5)};
    // The whole text, however long its arguments make it (a message naming a deep
    // path): no fixed buffer stands between the string and the window that shows it.
    if (!LoadResourceString(nullptr, id, g_currentLanguageId ? g_currentLanguageId : kEnglishUs)) return {};
    const char16_t* args[5] = {w[0].c_str(), w[1].c_str(), w[2].c_str(), w[3].c_str(), w[4].c_str()};
    return Utf16ToUtf8(SubstituteArguments(g_stringBuffer, args));
}

int Localizer::FormatNumber(const char16_t* text, char16_t* out, int max, int decimals) const {
    if (!groupingOff_) return FormatNumberWith(format_, text, out, max, decimals);
    // Works on a copy so that format_, which Format() hands out, keeps the locale's grouping while
    // it is switched off here.
    NumberFormat ungrouped = format_;
    ungrouped.grouping = 0;
    return FormatNumberWith(ungrouped, text, out, max, decimals);
}

int Localizer::FormatNumberWith(const NumberFormat& format, const char16_t* text, char16_t* out, int max,
                                int decimals) {
    if (out && max > 0) out[0] = 0;
    if (!text || decimals < 0 || decimals > 9) return 0;
    // The input is the plain number form: an optional '-', digits, an optional '.'
    // and digits.
    std::string in = Utf16ToUtf8(text);
    bool negative = false;
    size_t i = 0;
    if (i < in.size() && in[i] == '-') {
        negative = true;
        ++i;
    }
    // The digits stay text throughout, so rounding acts on the decimal digits as written and long
    // numbers lose no precision.
    std::string whole, frac;
    while (i < in.size() && in[i] >= '0' && in[i] <= '9') whole += in[i++];
    if (i < in.size() && in[i] == '.') {
        ++i;
        while (i < in.size() && in[i] >= '0' && in[i] <= '9') frac += in[i++];
    }
    // The whole text must have been used up and must hold a digit. An exponent form such as
    // "1e+20", a leading blank, "-" or "." alone is refused with 0.
    if (i != in.size() || (whole.empty() && frac.empty())) return 0;
    // Round half up on the decimal digits.
    std::string digits = whole + frac;
    const size_t point = whole.size();
    // Zeros are added up to the wanted decimals, so that keep never exceeds the digit count: "5"
    // with 2 decimals becomes "500".
    frac.resize(std::max(frac.size(), size_t(decimals)), '0');
    digits = whole + frac;
    const size_t keep = point + size_t(decimals);
    // The first dropped digit decides. "1234.567" with 2 decimals keeps "123456", sees '7' and
    // carries to "123457". The sign is held apart, so halves round away from zero: "-2.5" with 0
    // decimals gives "-3".
    bool carry = keep < digits.size() && digits[keep] >= '5';
    digits.resize(keep);
    for (size_t k = digits.size(); carry && k > 0; --k) {
        if (digits[k - 1] == '9') {
            digits[k - 1] = '0';
        } else {
            ++digits[k - 1];
            carry = false;
        }
    }
    size_t wholeLen = point;
    // A carry left over means every kept digit was 9. "9.99" with 1 decimal turns "99" into "00",
    // then "100"; the whole part grows by one digit and the result is "10.0".
    if (carry) {
        digits.insert(digits.begin(), '1');
        ++wholeLen;
    }
    whole = digits.substr(0, wholeLen);
    frac = digits.substr(wholeLen);
    while (whole.size() > 1 && whole[0] == '0') whole.erase(whole.begin());
    std::u16string result;
    // The whole part is empty when the text began with its "." and rounding carried nothing into
    // it, as for ".5" with 1 decimal.
    if (whole.empty()) {
        if (format.leadingZero) result += u'0';
    } else {
        // A format not yet filled from a locale has null separators; it then groups with nothing
        // and uses "." for decimals.
        const std::u16string sep = format.thousandSep ? format.thousandSep : u"";
        for (size_t k = 0; k < whole.size(); ++k) {
            // Groups are counted from the right, by the digits still to come: 1234567 gets a
            // separator before the 2 (6 left) and before the 5 (3 left). Any non-zero grouping
            // means groups of three.
            if (format.grouping && k > 0 && (whole.size() - k) % 3 == 0) result += sep;
            result += char16_t(whole[k]);
        }
    }
    if (decimals > 0) {
        result += format.decimalSep ? format.decimalSep : u".";
        result += Ascii(frac);
    }
    if (negative) {
        // For 5 the forms are "(5)" for 0, "- 5" for 2, "5-" for 3, "5 -" for 4 and "-5" for
        // anything else.
        switch (format.negativeOrder) {
        case 0: result = u"(" + result + u")"; break;
        case 2: result = u"- " + result; break;
        case 3: result += u"-"; break;
        case 4: result += u" -"; break;
        default: result = u"-" + result; break;
        }
    }
    // A number is never cut to fit, since a shortened one would read as a different value. It is
    // refused, and out stays empty from the start of the method.
    if (!out || int(result.size()) + 1 > max) return 0;
    return CopyOut(result, out, max);
}

std::u16string Localizer::NumberText(double x, int decimals) {
    // Always with ".": FormatNumber reads this text back, whatever the process locale.
    char buffer[400];
    if (decimals < 0)
        RealToText(buffer, sizeof buffer, x, 'g', 15);
    else
        RealToText(buffer, sizeof buffer, x, 'f', std::min(decimals, 50));
    return Ascii(buffer);
}

std::u16string Localizer::LocalNumberText(double x, int decimals) const {
    const int d = decimals < 0 ? 1 : decimals;
    // With decimals below 0 the text is made with up to 15 digits and FormatNumber then rounds it
    // to 1 decimal, so 2.345 becomes "2.3" with the locale's separator.
    std::u16string plain = NumberText(x, decimals);
    char16_t out[kMaxString];
    // Fails for more than 9 decimals, and for very large values whose general form has an
    // exponent.
    if (FormatNumber(plain.c_str(), out, kMaxString, d) == 0) return {};
    return out;
}

double Localizer::ReadNumber(const std::u16string& text) {
    const std::string s = Utf16ToUtf8(text.substr(0, kMaxString - 1));
    // The C conversion: leading blanks, then the longest number; 0 when none.
    return ParseRealText(s.c_str());
}

double Localizer::ReadLocalNumber(const std::u16string& text) const {
    std::u16string s = text.substr(0, kMaxString - 1);
    const std::u16string_view sep = decimal_;
    // With a decimal comma "1.234,5" becomes "1234.5". Building a second string in one pass
    // matters: the "." made from a "," must not be dropped as a grouping mark. If no language was
    // set the separator is empty and the text is read unchanged.
    if (sep == u",") {
        std::u16string t;
        for (char16_t c : s) {
            if (c == u'.') continue;
            t += c == u',' ? u'.' : c;
        }
        s = t;
    } else if (sep == u".") {
        std::u16string t;
        for (char16_t c : s)
            if (c != u',') t += c;
        s = t;
    }
    return ReadNumber(s);
}

int Localizer::FormatPattern(const char* pattern, const SystemTime& t, char16_t* out, int max) const {
    if (out && max > 0) out[0] = 0;
    // Year 0 marks a time that was not filled in.
    if (t.year == 0) return 0;
    const LocaleInfo& l = LocaleOf(languageId_);
    const char* const* months = l.months ? l.months : kMonthsEn;
    const char* const* days = l.days ? l.days : kDaysEn;
    std::string r;
    const std::string p = pattern;
    char buf[16];
    for (size_t i = 0; i < p.size();) {
        const char c = p[i];
        if (c == '\'') {
            // Quoted text is copied without its quotes, and a quote that is never closed takes in
            // the rest of the pattern.
            const size_t end = p.find('\'', i + 1);
            r += p.substr(i + 1, (end == std::string::npos ? p.size() : end) - i - 1);
            i = end == std::string::npos ? p.size() : end + 1;
            continue;
        }
        // A run of one repeated letter is a single field whose length selects the form. "h:mm:ss
        // tt" at 15:04:09 gives "3:04:09 PM" in US English.
        size_t n = 1;
        while (i + n < p.size() && p[i + n] == c) ++n;
        const bool twoDigits = n >= 2;
        auto num = [&](int v) {
            std::snprintf(buf, sizeof buf, twoDigits ? "%02d" : "%d", v);
            r += buf;
        };
        switch (c) {
        case 'd':
            // The remainder keeps the index inside the seven names whatever the record holds.
            if (n >= 4) r += days[t.dayOfWeek % 7];
            else if (n == 3) r += std::string(days[t.dayOfWeek % 7]).substr(0, 3);
            else num(t.day);
            break;
        case 'M':
            // The month indexes the names, so one outside 1..12 ends the formatting. Nothing has
            // been copied yet and out stays empty.
            if (t.month < 1 || t.month > 12) return 0;
            if (n >= 4) r += months[t.month - 1];
            else if (n == 3) r += std::string(months[t.month - 1]).substr(0, 3);
            else num(t.month);
            break;
        case 'y':
            if (n >= 3) {
                std::snprintf(buf, sizeof buf, "%04d", t.year);
                r += buf;
            } else {
                std::snprintf(buf, sizeof buf, n == 2 ? "%02d" : "%d", t.year % 100);
                r += buf;
            }
            break;
        // The 12-hour clock has no hour 0: both 0 and 12 show as 12, and 15 shows as 3.
        case 'h': num(t.hour % 12 == 0 ? 12 : t.hour % 12); break;
        case 'H': num(t.hour); break;
        case 'm': num(t.minute); break;
        case 's': num(t.second); break;
        case 't': r += t.hour < 12 ? l.am : l.pm; break;
        // Everything else, such as "/", ":" or a blank, passes through as often as it was
        // repeated.
        default: r.append(n, c); break;
        }
        i += n;
    }
    return CopyOut(Utf8ToUtf16(r), out, max);
}

int Localizer::FormatLongDate(const SystemTime& t, char16_t* out, int max) const {
    return FormatPattern(LocaleOf(languageId_).longDate, t, out, max);
}

int Localizer::FormatShortDate(const SystemTime& t, char16_t* out, int max) const {
    return FormatPattern(LocaleOf(languageId_).shortDate, t, out, max);
}

int Localizer::FormatTime(const SystemTime& t, char16_t* out, int max) const {
    if (out && max > 0) out[0] = 0;
    if (t.year == 0) return 0;
    SystemTime timeOnly;
    // FormatPattern refuses year 0, so a non-zero year is needed here even though a time pattern
    // does not show it.
    timeOnly.year = 1;  // the date fields are cleared; the record stays valid
    timeOnly.month = 1;
    timeOnly.day = 1;
    timeOnly.hour = t.hour;
    timeOnly.minute = t.minute;
    timeOnly.second = t.second;
    timeOnly.milliseconds = t.milliseconds;
    return FormatPattern(LocaleOf(languageId_).time, timeOnly, out, max);
}

int Localizer::FormatDateTime(const SystemTime& t, char16_t* out, int max) const {
    if (out && max > 0) out[0] = 0;
    if (t.year == 0) return 0;
    char16_t date[kMaxString], time[kMaxString];
    // Both parts must succeed; if either answers 0, as the date does for month 0, out stays empty
    // and no half text appears.
    if (!FormatShortDate(t, date, kMaxString) || !FormatTime(t, time, kMaxString)) return 0;
    return CopyOut(std::u16string(date) + u" " + time, out, max);
}

int Localizer::FormatTimeOfDay(const SystemTime& t, char16_t* out, int max) {
    if (t.year == 0) return 0;
    char buf[32];
    // The same form in every language: a 24-hour clock with the hour padded by a blank, as in "
    // 9:05:00".
    std::snprintf(buf, sizeof buf, "%2d:%02d:%02d", t.hour, t.minute, t.second);
    return CopyOut(Ascii(buf), out, max);
}

bool Localizer::FormatClockTime(const SystemTime& t, char16_t* out, int max) const {
    // FormatTimeOfDay leaves out untouched when the year is 0, so it is emptied here to keep an
    // old clock text from remaining.
    if (out && max > 0) out[0] = 0;
    return languageId_ != 0 && FormatTimeOfDay(t, out, max) > 0;
}

}  // namespace tessaro
