/*
 * Manages texts held through one owning pointer, compares and splits them, converts numbers both
 * ways and formats into a growable buffer. Text blocks come from AllocateText, which throws when
 * memory runs out; TextBuffer calls LibraryRealloc itself and reports failure by its return value.
 * The printf-style helpers go through FormatInCLocale and real numbers through from_chars and
 * to_chars, so the decimal point does not follow the user's locale. Decimal output is built from
 * an unsigned magnitude and a separate sign flag. MakeText and MakeTextN overwrite the pointer
 * without freeing it, while AssignText and AppendText replace an owned one.
 */
#include "base/text.h"

#include <locale.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/library_alloc.h"
#include "base/text_parser.h"

namespace tessaro {

namespace {

// Starts from a null block so that FreeText can release the result through the same allocator.
// Callers write into the result unchecked, which the throw makes possible.
char* AllocateText(size_t bytes) {
    char* p = static_cast<char*>(LibraryRealloc(nullptr, bytes));
    if (!p) throw std::bad_alloc();
    return p;
}

// length excludes the terminator, and source need not have one; MakeTextN relies on this for
// fixed-width fields.
char* CopyOf(const char* source, size_t length) {
    char* p = AllocateText(length + 1);
    std::memcpy(p, source, length);
    p[length] = '\0';
    return p;
}

inline unsigned char FoldLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// vsnprintf in the "C" locale: the calling thread switches to it for the call and
// back afterwards, so other threads and the process locale are left alone.
int FormatInCLocale(char* out, size_t size, const char* format, va_list args) {
    // Created once, on the first call, and kept for the life of the process. If newlocale fails,
    // the call formats in whatever locale the thread already has.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const locale_t previous = cLocale ? uselocale(cLocale) : locale_t(0);
    const int n = std::vsnprintf(out, size, format, args);
    // For a thread without a locale of its own, uselocale answered LC_GLOBAL_LOCALE; putting that
    // back makes the thread follow the process locale again.
    if (previous) uselocale(previous);
    return n;
}

// Formats into a block of blockSize bytes (so at most blockSize - 1 characters) and
// shrinks the block to the exact size when the result is shorter than shrinkBelow.
char* FormatBounded(size_t blockSize, size_t shrinkBelow, const char* format, va_list args) {
    char* block = AllocateText(blockSize);
    int n = FormatInCLocale(block, blockSize, format, args);
    // vsnprintf answers the length the uncut result would have: 300 characters for a 256-byte
    // block give n = 300 and length 255. A negative n, an encoding error, gives an empty text.
    size_t length = n < 0 ? 0 : (size_t(n) < blockSize ? size_t(n) : blockSize - 1);
    block[length] = '\0';
    if (length < shrinkBelow) {
        // When shrinking fails the larger block is still valid and is kept, so the result must be
        // tested before it replaces block.
        void* smaller = LibraryRealloc(block, length + 1);
        if (smaller) block = static_cast<char*>(smaller);
    }
    return block;
}

// Writes the decimal digits of value, at least minDigits of them, and returns the end.
char* WriteDigits(char* out, uint64_t value, uint32_t minDigits) {
    // Holds the 20 digits of the largest 64-bit value, lowest digit first, and is copied out in
    // reverse. The do loop runs at least once so that 0 gives one digit. Value 7 with minDigits 3
    // has n = 1, so two zeros go out first: "007".
    char digits[21];
    uint32_t n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n < minDigits) {
        *out++ = '0';
        --minDigits;
    }
    while (n > 0) *out++ = digits[--n];
    *out = '\0';
    // Points at the terminating zero, so a caller can go on writing there, as FixedToText does
    // with its decimal point.
    return out;
}

uint32_t DigitCount(uint64_t value) {
    uint32_t n = 1;
    while (value >= 10) {
        value /= 10;
        ++n;
    }
    return n;
}

// Decimal of a magnitude with a sign, padded to width: with pad '0' the sign comes
// before the zeros, with any other pad after the padding.
char* WritePaddedDecimal(char* out, uint64_t magnitude, bool negative, uint32_t width, char pad) {
    if (width == 0) width = 1;
    // The sign uses up one place of the width: -42 in width 6 has length 3 and padding 3, giving
    // "-00042" with pad '0' and three spaces before "-42" with pad ' '. A number longer than the
    // width is written in full.
    uint32_t length = DigitCount(magnitude) + (negative ? 1 : 0);
    uint32_t padding = width > length ? width - length : 0;
    if (negative && pad == '0') *out++ = '-';
    for (uint32_t i = 0; i < padding; ++i) *out++ = pad;
    if (negative && pad != '0') *out++ = '-';
    return WriteDigits(out, magnitude, 0);
}

uint64_t Magnitude(int64_t value) {
    // Subtracting in unsigned arithmetic also covers INT64_MIN, whose magnitude 2^63 does not fit
    // int64_t; negating the signed value would overflow.
    return value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
}

const uint32_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                 100000, 1000000, 10000000, 100000000, 1000000000};

// The whole part of x truncated toward zero, held to the 64-bit range; NaN gives 0.
int64_t TruncateToInt64(double x) {
    if (std::isnan(x)) return 0;
    // As a double this constant is 2^63, the first value int64_t cannot hold. The limits must be
    // tested before the cast, which is undefined for values out of range.
    if (x >= 9.2233720368547758e18) return INT64_MAX;
    if (x <= -9.2233720368547758e18) return INT64_MIN;
    return int64_t(x);
}

// The fraction of |x| as decimals digits, rounded half away from zero and held below
// 10^decimals (1.999 with 2 decimals gives 99, not a carry into the whole part).
uint32_t FractionDigits(double x, uint32_t decimals) {
    double whole = std::trunc(x);
    double fraction = std::fabs(x - whole);
    // An infinite x makes inf - inf, which is NaN, so its fraction shows as zeros.
    if (std::isnan(fraction)) return 0;
    // The table ends at 10^9, so decimals must be 0 to 9; both callers cut it to 9 before they
    // come here.
    uint32_t limit = kPowersOfTen[decimals];
    int64_t f = RoundToInt64(fraction * limit);
    if (f < 0) f = 0;
    // Rounding can reach the limit: 0.96 with 1 decimal gives 9.6, rounded to 10 and held at 9.
    // The whole part is truncated separately by the callers, so a carry would have nowhere to go
    // and would add a digit.
    if (f >= int64_t(limit)) f = limit - 1;
    return uint32_t(f);
}

bool InSet(const char* set, char c) {
    // strchr also finds the terminating zero of set, so without the first test the end of a text
    // would count as a member.
    return c != '\0' && set != nullptr && std::strchr(set, c) != nullptr;
}

int32_t HoldToInt32(long long v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

// Digits as the hexadecimal readers take them: upper-cased, then c - '0' for a decimal
// digit and c - 55 otherwise (so 'A' is 10); other characters give garbage digits.
uint32_t HexDigitValue(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z') u = static_cast<unsigned char>(u - ('a' - 'A'));
    return (u >= '0' && u <= '9') ? uint32_t(u - '0') : uint32_t(u) - 55u;
}

// Common loop of the SplitText family: add decides whether a piece is copied or parsed. It reports
// nothing back, so splitting goes on after a failed append.
template <typename Add>
void SplitWith(const char* text, const char* delimiters, Add add) {
    if (text == nullptr) return;
    char lent[64];
    TextStreamParser parser(text, 1, lent, sizeof lent);
    // A piece, then the run of delimiters after it; null delimiters give the whole
    // text as one piece.
    do {
        const char* piece = parser.ReadToken(nullptr, delimiters);
        if (piece == nullptr) return;
        if (piece[0] != '\0') add(piece);
        parser.SkipChars(delimiters ? delimiters : "");
    } while (!parser.AtEnd());
}

}  // namespace

// ---- Heap-held texts --------------------------------------------------------------

void FreeText(char*& text) {
    // Size 0 makes LibraryRealloc release the block. The reset to null below turns a second call
    // into a no-op and leaves a valid empty text.
    if (text) LibraryRealloc(text, 0);
    text = nullptr;
}

uint32_t TextLength(const char* text) { return text ? uint32_t(std::strlen(text)) : 0; }

const char* TextOrEmpty(const char* text) { return text ? text : ""; }

void MakeText(char*& text, const char* source) {
    text = (source && source[0]) ? CopyOf(source, std::strlen(source)) : nullptr;
}

void MakeTextN(char*& text, const char* source, uint32_t maxLength) {
    // The search stops at maxLength, so a field without a terminator is not read past its end.
    // With maxLength 4, "AB" followed by zeros gives length 2 and "ABCD" gives 4.
    const void* zero = source ? std::memchr(source, 0, maxLength) : nullptr;
    size_t length = source == nullptr ? 0
                    : zero          ? size_t(static_cast<const char*>(zero) - source)
                                    : size_t(maxLength);
    text = length ? CopyOf(source, length) : nullptr;
}

void CopyText(char*& text, const char* other) { MakeText(text, other); }

void AssignText(char*& text, const char* other) {
    if (other == text) return;
    // The copy is finished before the old text is freed, so other may point into the middle of
    // text, and an allocation failure leaves text as it was.
    char* copy = nullptr;
    MakeText(copy, other);
    FreeText(text);
    text = copy;
}

char* DuplicateText(const char* source) {
    return source ? CopyOf(source, std::strlen(source)) : nullptr;
}

void AppendText(char*& text, const char* source) {
    if (source == nullptr) return;
    size_t oldLength = text ? std::strlen(text) : 0;
    size_t addLength = std::strlen(source);
    // A new block is filled before the old one is freed, so source may be text itself or a part of
    // it. Appending "" to a null text gives an allocated empty string, not null.
    char* joined = AllocateText(oldLength + addLength + 1);
    if (oldLength) std::memcpy(joined, text, oldLength);
    std::memcpy(joined + oldLength, source, addLength + 1);
    FreeText(text);
    text = joined;
}

void FormatTextV(char*& text, const char* format, va_list args) {
    char* result = FormatBounded(256, 200, format, args);
    FreeText(text);
    text = result;
}

void FormatText(char*& text, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatTextV(text, format, args);
    va_end(args);
}

void AppendFormatText(char*& text, const char* format, ...) {
    // Formatting ends in this local array before AppendText frees the old string, so text may be
    // one of the arguments.
    char piece[256];
    va_list args;
    va_start(args, format);
    int n = FormatInCLocale(piece, sizeof piece, format, args);
    va_end(args);
    if (n < 0) piece[0] = '\0';
    AppendText(text, piece);
}

void FormatNewText(char*& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    char* result = FormatBounded(512, 300, format, args);
    va_end(args);
    FreeText(out);
    out = result;
}

void TrimText(char*& text, const char* set) {
    if (text == nullptr || text[0] == '\0' || set == nullptr) return;
    size_t length = std::strlen(text);
    size_t begin = 0;
    while (begin < length && InSet(set, text[begin])) ++begin;
    size_t end = length;
    while (end > begin && InSet(set, text[end - 1])) --end;
    // The ranges can overlap, hence memmove. The text stays in its block, which is not shrunk.
    std::memmove(text, text + begin, end - begin);
    text[end - begin] = '\0';
}

bool UnquoteText(char*& text, char quote) {
    size_t length = TextLength(text);
    // The length test keeps a lone quote from serving as both opening and closing one, and keeps
    // length - 2 from wrapping around.
    if (length < 2 || text[0] != quote || text[length - 1] != quote) return false;
    std::memmove(text, text + 1, length - 2);
    text[length - 2] = '\0';
    return true;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
    size_t prefixLength = TextLength(prefix);
    if (text == nullptr || text[0] == '\0') return prefixLength == 0;
    if (prefixLength == 0) return false;
    // A text shorter than the prefix needs no test of its own: its terminating zero differs from
    // the prefix character at that place and ends the compare.
    return CompareTextNoCaseN(text, prefix, uint32_t(prefixLength)) == 0;
}

bool RemoveTextPrefixNoCase(char*& text, const char* prefix) {
    if (!StartsWithNoCase(text, prefix)) return false;
    size_t prefixLength = TextLength(prefix);
    if (prefixLength == 0) return true;
    size_t length = std::strlen(text);
    if (prefixLength == length) {
        FreeText(text);
    } else {
        // The extra byte carries the terminator along: removing "COM" from "com12" moves 5 - 3 + 1
        // = 3 bytes.
        std::memmove(text, text + prefixLength, length - prefixLength + 1);
    }
    return true;
}

bool TextEndsWithNoCase(const char* text, const char* suffix) {
    size_t suffixLength = TextLength(suffix);
    size_t length = TextLength(text);
    if (length == 0) return suffixLength == 0;
    if (suffixLength == 0 || length < suffixLength) return false;
    return CompareTextNoCase(text + (length - suffixLength), suffix) == 0;
}

bool TextDiffersNoCase(const char* text, const char* other) {
    return CompareTextNoCase(text, other) != 0;
}

void SplitText(const char* text, StringList& list, const char* delimiters) {
    SplitWith(text, delimiters, [&](const char* piece) { list.Add(piece); });
}

void SplitTextToDoubles(const char* text, DoubleArray& array, const char* delimiters) {
    SplitWith(text, delimiters, [&](const char* piece) { array.Add(ParseRealText(piece)); });
}

void SplitTextToInts(const char* text, IntArray& array, const char* delimiters) {
    SplitWith(text, delimiters, [&](const char* piece) { array.Add(ParseIntText(piece)); });
}

// Unlike SplitTextToInts this reads decimal only: a piece "0x10" gives 0 here and 16 there.
void SplitTextToLongs(const char* text, IntArray& array, const char* delimiters) {
    SplitWith(text, delimiters,
              [&](const char* piece) { array.Add(HoldToInt32(std::strtoll(piece, nullptr, 10))); });
}

// ---- Compares and case ------------------------------------------------------------

int CompareTextNoCase(const char* a, const char* b) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(TextOrEmpty(a));
    const unsigned char* q = reinterpret_cast<const unsigned char*>(TextOrEmpty(b));
    for (;; ++p, ++q) {
        int d = int(FoldLower(*p)) - int(FoldLower(*q));
        // Testing one text for its end is enough, because d == 0 means the other one ends at the
        // same place. "abc" against "ABD" gives 'c' - 'd' = -1.
        if (d != 0 || *p == '\0') return d;
    }
}

int CompareTextNoCaseN(const char* a, const char* b, uint32_t n) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(TextOrEmpty(a));
    const unsigned char* q = reinterpret_cast<const unsigned char*>(TextOrEmpty(b));
    int d = 0;
    for (uint32_t i = 0; i < n; ++i, ++p, ++q) {
        d = int(FoldLower(*p)) - int(FoldLower(*q));
        if (d != 0 || *p == '\0') break;
    }
    return d;
}

char* TextToUpper(char* s) {
    for (char* p = s; p && *p; ++p) {
        if (*p >= 'a' && *p <= 'z') *p = char(*p - ('a' - 'A'));
    }
    return s;
}

char* TextToLower(char* s) {
    for (char* p = s; p && *p; ++p) {
        if (*p >= 'A' && *p <= 'Z') *p = char(*p + ('a' - 'A'));
    }
    return s;
}

uint32_t HashText(const char* s) {
    if (s == nullptr) return 0;
    uint32_t h = 0;
    // Bytes from 0x80 up are sign-extended, so 0xE9 adds -23 modulo 2^32; taking them as unsigned
    // would change the hash of non-ASCII texts. "ab" gives 97 * 65599 + 98 = 6363201.
    for (; *s; ++s) h = h * 65599u + uint32_t(int32_t(static_cast<signed char>(*s)));
    return h;
}

// ---- Number to text ---------------------------------------------------------------

char* LongToText(int32_t value, char* buffer) {
    WritePaddedDecimal(buffer, Magnitude(value), value < 0, 1, ' ');
    return buffer;
}

char* IntToText(int32_t value, char* buffer) { return LongToText(value, buffer); }

char* ULongToText(uint32_t value, char* buffer) {
    WriteDigits(buffer, value, 0);
    return buffer;
}

char* ULongToTextPadded(char* buffer, uint32_t value, uint32_t width, char pad) {
    return WritePaddedDecimal(buffer, value, false, width, pad);
}

void AssignDecimalText(char*& text, int32_t value) {
    // Exactly fits the longest value, "-2147483648": 11 characters and the terminator.
    char buffer[12];
    AssignText(text, LongToText(value, buffer));
}

char* LongToTextPadded(char* buffer, int32_t value, uint32_t width, char pad) {
    return WritePaddedDecimal(buffer, Magnitude(value), value < 0, width, pad);
}

char* UIntToTextZeroPad(char* buffer, uint32_t value, uint16_t width) {
    return WriteDigits(buffer, value, width);
}

char* FixedToText(char* buffer, int32_t value, uint32_t width, uint32_t decimals, char point,
                  char pad) {
    if (decimals == 0) return LongToTextPadded(buffer, value, width, pad);
    if (decimals > 9) decimals = 9;
    uint64_t magnitude = Magnitude(value);
    // The sign is passed apart from the integer part, which may be 0 and could not carry it. 1205
    // with 2 decimals splits into 12 and 5, and the 5 is padded to two digits below: "12.05".
    char* out = WritePaddedDecimal(buffer, magnitude / kPowersOfTen[decimals], value < 0, width, pad);
    *out++ = point;
    return WriteDigits(out, magnitude % kPowersOfTen[decimals], decimals);
}

char* FloatToText(char* buffer, double x, char point, uint32_t max) {
    int64_t whole = TruncateToInt64(x);
    bool negative = x < 0 && whole == 0;  // -0.5 keeps its sign
    char* out = buffer;
    if (negative) *out++ = '-';
    out = WritePaddedDecimal(out, Magnitude(whole), whole < 0, 1, ' ');
    uint32_t length = uint32_t(out - buffer);
    if (length >= max) return out;
    // The sign counts towards max but the point does not: 3.14159 with max 6 has length 1, so 5
    // decimals follow and the text is 7 characters long. The buffer needs room for that and the
    // terminator.
    uint32_t decimals = max - length;
    if (decimals > 9) decimals = 9;
    uint32_t fraction = FractionDigits(x, decimals);
    // The sign was written before the fraction was known. -0.004 with max 4 starts as "-0", leaves
    // 2 decimals and rounds to 00, so the sign is taken out again. The move covers the digit and
    // its terminator.
    if (negative && fraction == 0) {
        // Nothing but zeros follows: no sign for a value that shows as zero.
        std::memmove(buffer, buffer + 1, size_t(out - buffer));
        --out;
    }
    char* pointAt = out;
    *out++ = point;
    char* end = WriteDigits(out, fraction, decimals);
    // Steps back over trailing zeros: 2.500 ends behind "2.5", and 2.000 falls back to the point
    // and ends behind "2". The zeros stay in the buffer, so a caller that wants the short form
    // must cut the text at the returned pointer.
    char* significant = end;
    while (significant > out && significant[-1] == '0') --significant;
    if (significant == out) significant = pointAt;
    return significant;
}

char* FloatToFixedText(char* buffer, double x, uint32_t width, uint32_t decimals, char point,
                       char pad) {
    if (decimals == 0) {
        int64_t rounded = RoundToInt64(x);
        return WritePaddedDecimal(buffer, Magnitude(rounded), rounded < 0, width, pad);
    }
    if (decimals > 9) decimals = 9;
    int64_t whole = TruncateToInt64(x);
    uint32_t fraction = FractionDigits(x, decimals);
    // With a whole part of 0 the sign depends on what will be visible: -0.3 with 1 decimal gives
    // "-0.3", but -0.004 with 2 decimals gives "0.00".
    bool negative = whole < 0 || (x < 0 && fraction != 0);
    char* out = WritePaddedDecimal(buffer, Magnitude(whole), negative, width, pad);
    *out++ = point;
    return WriteDigits(out, fraction, decimals);
}

char* FloatToFixedText(char* buffer, float x, uint32_t width, uint32_t decimals, char point,
                       char pad) {
    return FloatToFixedText(buffer, double(x), width, decimals, point, pad);
}

// ---- Rounding ---------------------------------------------------------------------

int64_t RoundToInt64(double x) {
    if (std::isnan(x)) return 0;
    // a = 2x truncated toward zero; a/2 rounded toward minus infinity, plus one when a
    // is positive and odd.
    double twice = x * 2.0;
    if (twice >= 9.2233720368547758e18) return INT64_MAX;
    if (twice <= -9.2233720368547758e18) return INT64_MIN;
    int64_t a = int64_t(twice);
    // 2.5 gives a = 5, shifted to 2, plus 1 is 3. -2.5 gives a = -5, which the shift already takes
    // down to -3, so negative values need no correction.
    return (a >> 1) + ((a > 0 && (a & 1)) ? 1 : 0);
}

// Rounds in 64 bits and cuts afterwards: 2147483647.6 rounds to 2147483648 and is then held at
// INT32_MAX.
int32_t RoundToInt(double x) { return HoldToInt32(RoundToInt64(x)); }

int32_t RoundToInt(float x) { return RoundToInt(double(x)); }

// ---- Real numbers, whatever the process locale --------------------------------------

namespace {

// Whether the number text first..last (no sign), which std::from_chars found out of
// range, lies above 1 in magnitude: the position of its first significant digit
// relative to the point plus its exponent decides. Hexadecimal digits count 4 bits
// each against a binary exponent.
bool BeyondOne(const char* first, const char* last, bool hex) {
    const char exponentLetter = hex ? 'p' : 'e';
    int64_t magnitude = 0;  // digits before the point, or minus the zeros behind it
    bool significant = false, afterPoint = false;
    const char* p = first;
    for (; p < last; ++p) {
        const char c = *p;
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        // The letter depends on the base because 'e' is an ordinary digit in hexadecimal text.
        if (c == exponentLetter || c == exponentLetter - ('a' - 'A')) break;
        const bool zero = c == '0';
        if (!significant && !zero) significant = true;
        // "123.4" counts to 3 and "0.001" to -2; zeros ahead of the first significant digit count
        // only behind the point.
        if (!afterPoint && significant) ++magnitude;
        if (afterPoint && !significant) --magnitude;
    }
    int64_t exponent = 0;
    if (p < last) {
        ++p;
        const bool negative = p < last && *p == '-';
        if (p < last && (*p == '-' || *p == '+')) ++p;
        for (; p < last && *p >= '0' && *p <= '9'; ++p) {
            // Stops taking digits once the exponent has nine of them, so a very long exponent
            // cannot overflow; its remaining digits are still skipped.
            if (exponent < 100000000) exponent = exponent * 10 + (*p - '0');
        }
        if (negative) exponent = -exponent;
    }
    // "1e-400" gives 1 - 400 = -399, too small; "0.001e400" gives -2 + 400 = 398, too large.
    return (hex ? magnitude * 4 : magnitude) + exponent > 0;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

double ParseRealText(const char* text, const char** end) {
    const char* s = TextOrEmpty(text);
    const char* p = s;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    const char* last = p + std::strlen(p);
    double value = 0.0;
    // Starts out as "no number", so a second sign, as in "--5", ends in the failure return below;
    // from_chars would otherwise accept that minus itself.
    std::from_chars_result r{p, std::errc::invalid_argument};
    // std::from_chars takes neither a sign of its own here nor the "0x" prefix.
    const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (hex && (IsHexDigit(p[2]) || (p[2] == '.' && IsHexDigit(p[3])))) {
        r = std::from_chars(p + 2, last, value, std::chars_format::hex);
    } else if (hex) {
        r = {p + 1, std::errc()};  // "0x" with no digits: the 0 alone
    } else if (*p != '+' && *p != '-') {
        r = std::from_chars(p, last, value);
    }
    if (r.ec == std::errc::invalid_argument) {
        if (end) *end = s;
        return 0.0;
    }
    if (r.ec == std::errc::result_out_of_range) {
        // from_chars reports too large and too small with the same code and leaves value
        // untouched, so BeyondOne has to tell them apart.
        value = BeyondOne(hex ? p + 2 : p, r.ptr, hex) ? HUGE_VAL : 0.0;
    }
    if (end) *end = r.ptr;
    return negative ? -value : value;
}

uint32_t RealToText(char* buffer, uint32_t size, double x, char style, int precision) {
    if (buffer == nullptr || size == 0) return 0;
    if (precision < 0) precision = 6;
    if (precision > 100) precision = 100;
    // Room for the widest result: 309 integer digits, a sign, the point and 100
    // decimals.
    char text[420];
    const std::chars_format format = style == 'g' ? std::chars_format::general : std::chars_format::fixed;
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, x, format, precision);
    const size_t length = r.ec == std::errc() ? size_t(r.ptr - text) : 0;
    // The finished text is cut, not rounded again: "2.999" into a buffer of size 4 leaves "2.9".
    const size_t stored = length < size ? length : size - 1;
    std::memcpy(buffer, text, stored);
    buffer[stored] = '\0';
    return uint32_t(stored);
}

// ---- Text to number ---------------------------------------------------------------

uint32_t ParseHexText(const char* s) {
    uint32_t value = 0;
    // "1FF" runs through 1, 31 and 511. With more than eight digits the upper ones are shifted out
    // and the low 32 bits remain.
    for (const char* p = TextOrEmpty(s); *p; ++p) value = value * 16u + HexDigitValue(*p);
    return value;
}

int32_t ParseIntText(const char* s) {
    s = TextOrEmpty(s);
    if (s[0] == '0' && s[1] == 'x') {
        uint32_t value = 0;
        for (const char* p = s + 2; *p; ++p) {
            unsigned char u = static_cast<unsigned char>(*p);
            if (u >= 'a' && u <= 'z') u = static_cast<unsigned char>(u - ('a' - 'A'));
            value = value * 16u + (u < 'A' ? uint32_t(u) - '0' : uint32_t(u) - 55u);
        }
        // Hexadecimal keeps the bit pattern, while decimal is held to the range: "0xFFFFFFFF"
        // gives -1, but "4294967295" gives INT32_MAX.
        return int32_t(value);
    }
    return HoldToInt32(std::strtoll(s, nullptr, 10));
}

uint64_t ParseUInt64Text(const char* s) {
    s = TextOrEmpty(s);
    const char* colon = std::strchr(s, ':');
    if (colon != nullptr && colon - s == 8) {
        uint32_t high = 0;
        for (const char* p = s; p < colon; ++p) high = high * 16u + HexDigitValue(*p);
        // The high word is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined. "00000001:00000002" gives 0x100000002.
        return (uint64_t(high) << 32) | ParseHexText(colon + 1);
    }
    if (s[0] == '0' && s[1] == 'x') {
        uint64_t value = 0;
        for (const char* p = s + 2; *p; ++p) value = value * 16u + HexDigitValue(*p);
        return value;
    }
    return std::strtoull(s, nullptr, 10);
}

int32_t ReadIntAt(const char*& cursor) {
    if (cursor == nullptr) return 0;
    while (*cursor == ' ' || *cursor == '\t') ++cursor;
    bool negative = false;
    if (*cursor == '+' || *cursor == '-') negative = *cursor++ == '-';
    // Gathered as unsigned so that too many digits wrap instead of overflowing; ParseIntText holds
    // at the limits instead. A sign without digits behind it is still consumed.
    uint32_t value = 0;
    while (*cursor >= '0' && *cursor <= '9') value = value * 10u + uint32_t(*cursor++ - '0');
    return int32_t(negative ? 0u - value : value);
}

// ---- TextBuffer -------------------------------------------------------------------

namespace {

uint32_t RoundUpTo256(uint64_t n) {
    // 256 stays 256 and 257 becomes 512. Taking n in 64 bits lets callers add lengths without
    // wrapping; a result beyond 32 bits is answered as 0, which ReserveBuffer treats as failure.
    uint64_t rounded = (n + 255) / 256 * 256;
    return rounded > 0xFFFFFF00u ? 0 : uint32_t(rounded);
}

}  // namespace

TextBuffer::~TextBuffer() { LibraryRealloc(begin_, 0); }

bool TextBuffer::Resize(uint32_t capacity) {
    if (capacity == 0) return false;
    // Taken before the reallocation, which may move the block and leave end_ pointing into the old
    // one. capacity must exceed this length, as the terminator is written behind it; both callers
    // ask for at least one byte more. On failure the members stay unchanged.
    uint32_t used = Length();
    void* block = LibraryRealloc(begin_, capacity);
    if (!block) return false;
    begin_ = static_cast<char*>(block);
    end_ = begin_ + used;
    *end_ = '\0';
    capacity_ = capacity;
    return true;
}

bool TextBuffer::ReserveBuffer(uint32_t n) {
    uint32_t wanted = RoundUpTo256(uint64_t(Length()) + n + 1);
    if (wanted == 0) return false;
    return wanted <= capacity_ || Resize(wanted);
}

void TextBuffer::ShrinkBuffer() {
    uint32_t wanted = RoundUpTo256(uint64_t(Length()) + 1);
    // With 300 bytes used and a capacity of 1024 this asks for 512. A failed shrink can be
    // ignored, because Resize then keeps the larger block.
    if (begin_ != nullptr && wanted < capacity_) Resize(wanted);
}

int32_t TextBuffer::FormatAtEnd(const char* format, va_list args) {
    // The room is estimated from the format, not measured from the arguments: "%s" in an empty
    // buffer asks for 2 + 129 + 1 = 132 bytes, rounded to 256, so a longer argument is cut at 255
    // characters. A caller with long arguments must call ReserveBuffer first.
    if (!ReserveBuffer(TextLength(format) + 129)) return -1;
    size_t room = capacity_ - Length();
    int n = FormatInCLocale(end_, room, format, args);
    size_t written = n < 0 ? 0 : (size_t(n) < room ? size_t(n) : room - 1);
    end_ += written;
    *end_ = '\0';
    return int32_t(written);
}

int32_t TextBuffer::FormatIntoBuffer(const char* format, ...) {
    // Only the content is dropped; the block is reused. It is emptied before formatting, so unlike
    // with FormatText the arguments must not point into this buffer.
    end_ = begin_;
    if (begin_) *begin_ = '\0';
    va_list args;
    va_start(args, format);
    int32_t n = FormatAtEnd(format, args);
    va_end(args);
    return n;
}

int32_t TextBuffer::AppendFormatToBuffer(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32_t n = FormatAtEnd(format, args);
    va_end(args);
    return n;
}

// ---- StringList -------------------------------------------------------------------

bool StringList::Add(const char* text) { return items_.Add(std::string(TextOrEmpty(text))); }

}  // namespace tessaro
