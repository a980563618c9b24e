// Narrow (8-bit) heap-held texts, ASCII case-insensitive compares, bounded formatting
// and the text-number conversions of the instrument protocol and the data files.
//
// A heap-held text is one owning pointer to a zero-terminated string allocated with
// LibraryRealloc; a null pointer is the empty text. Records embed it as a plain
// `char*` member and manage it with the free helpers below, or hold a `HeapText`,
// which owns the pointer and frees it in its destructor. Every helper that reads a
// text reads null as "". Allocation failure of a text is fatal (std::bad_alloc).
// Case folding is ASCII only: 'A'..'Z' <-> 'a'..'z'; every other byte compares as its
// unsigned value.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "base/dyn_array.h"

namespace tessaro {

class StringList;

#if defined(__GNUC__)
#define TESSARO_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define TESSARO_PRINTF(fmt, args)
#endif

// ---- Heap-held text helpers ------------------------------------------------------

// Frees the string and sets the pointer to null.
void FreeText(char*& text);
// Length in bytes; 0 for null.
uint32_t TextLength(const char* text);
// The string, or "" for null.
const char* TextOrEmpty(const char* text);
// Stores a heap copy of source (null or empty source gives null). The old value is
// not freed: this constructs.
void MakeText(char*& text, const char* source);
// MakeText of at most maxLength characters of source, ending at its first zero (for
// fixed-width and counted fields, which need not be terminated).
void MakeTextN(char*& text, const char* source, uint32_t maxLength);
// MakeText from another heap-held text (copy construction).
void CopyText(char*& text, const char* other);
// Frees the old string, then copies other (empty gives null). Safe when other is text.
void AssignText(char*& text, const char* other);
// A new heap copy; null stays null, an empty string gives an empty heap string.
char* DuplicateText(const char* source);
// Appends source (null leaves the text unchanged; a null text takes a copy).
void AppendText(char*& text, const char* source);

// The printf-style helpers below (FormatText ... TextBuffer) format in the "C" locale
// whatever the process locale is, so a "%f" in a file or protocol text always writes
// a decimal point. Texts for the user in the user's locale go through the Localizer.

// Stores the printf-formatted result, at most 255 characters (longer output is cut).
// The block is 256 bytes, shrunk to the exact size when the result is shorter than
// 200 characters; an empty result leaves an empty heap string. The old string is freed
// after formatting, so it may be one of the arguments.
void FormatText(char*& text, const char* format, ...) TESSARO_PRINTF(2, 3);
void FormatTextV(char*& text, const char* format, va_list args);
// Formats at most 255 characters and appends them with AppendText.
void AppendFormatText(char*& text, const char* format, ...) TESSARO_PRINTF(2, 3);
// A new heap string of at most 511 characters (512-byte block, shrunk to size when the
// result is shorter than 300). The previous value of out is freed after formatting.
void FormatNewText(char*& out, const char* format, ...) TESSARO_PRINTF(2, 3);

// Removes every leading and trailing character found in set; an all-set text becomes
// "" (not null); a null or empty text is left alone.
void TrimText(char*& text, const char* set);
// When the text has at least 2 characters and starts and ends with quote, removes both
// and returns true.
bool UnquoteText(char*& text, char quote);
// True when the text begins with prefix without regard to ASCII case. A null or empty
// text matches only a null or empty prefix; a non-empty text never matches an empty one.
bool StartsWithNoCase(const char* text, const char* prefix);
// When StartsWithNoCase(text, prefix), removes the prefix (removing the whole text
// leaves null) and returns true.
bool RemoveTextPrefixNoCase(char*& text, const char* prefix);
// True when the text ends with suffix without regard to ASCII case; the same rule for
// empty texts and suffixes as StartsWithNoCase.
bool TextEndsWithNoCase(const char* text, const char* suffix);
// True when the two texts differ under CompareTextNoCase (null counts as empty).
bool TextDiffersNoCase(const char* text, const char* other);

// Split the text at every run of delimiter characters; each non-empty piece is
// appended (as a heap copy, a double by ParseRealText, an int by ParseIntText, a long
// by atol held to 32 bits). A piece whose append fails is skipped. Nothing for a null
// text.
void SplitText(const char* text, StringList& list, const char* delimiters);
void SplitTextToDoubles(const char* text, DoubleArray& array, const char* delimiters);
void SplitTextToInts(const char* text, IntArray& array, const char* delimiters);
void SplitTextToLongs(const char* text, IntArray& array, const char* delimiters);

// ---- Compares and case -----------------------------------------------------------

// Difference of the first differing folded bytes (unsigned), 0 when equal.
int CompareTextNoCase(const char* a, const char* b);
// The same over at most n characters (n >= 1).
int CompareTextNoCaseN(const char* a, const char* b, uint32_t n);
// Fold in place; return s. Null stays null.
char* TextToUpper(char* s);
char* TextToLower(char* s);
// h = h * 65599 + c over the bytes taken as signed characters; 0 for null.
uint32_t HashText(const char* s);

// ---- Number to text (into the caller's buffer) -----------------------------------
// Buffers must hold the longest result: 12 bytes for a 32-bit decimal, more for
// padded and fixed-point forms (width + sign + point + decimals + 1).

char* LongToText(int32_t value, char* buffer);    // "%ld" of a 32-bit value; returns buffer
char* IntToText(int32_t value, char* buffer);     // the same
char* ULongToText(uint32_t value, char* buffer);  // "%lu"; returns buffer
// Replaces the text by a heap copy of the decimal form of value (a minus sign for
// negatives, no padding); the old text is freed.
void AssignDecimalText(char*& text, int32_t value);
// Unsigned decimal padded on the left with pad to at least width characters (0 counts
// as 1); returns a pointer to the terminating zero.
char* ULongToTextPadded(char* buffer, uint32_t value, uint32_t width, char pad);
// Signed decimal; the sign counts towards the width. With pad '0' a negative value is
// "-" + zeros + digits; with any other pad it is padding + "-" + digits. Returns the end.
char* LongToTextPadded(char* buffer, int32_t value, uint32_t width, char pad);
// Unsigned decimal zero-padded to at least width digits; returns the end.
char* UIntToTextZeroPad(char* buffer, uint32_t value, uint16_t width);
// value read as fixed point with decimals (0 to 9) implied decimals: padded integer
// part, point, absolute fraction zero-padded to decimals digits. A negative value
// keeps its sign also when its integer part is 0 ("-0.5"). Returns the end.
char* FixedToText(char* buffer, int32_t value, uint32_t width, uint32_t decimals, char point,
                  char pad);
// Truncated integer part of x, then (when it has fewer than max characters) the point
// and max minus its length fraction digits (at most 9), rounded half away from zero
// and held below the next power of ten. The result is zero-terminated after all
// digits; the returned pointer marks the end of the significant text (trailing
// fraction zeros, then a bare point, are not counted).
char* FloatToText(char* buffer, double x, char point, uint32_t max);
// With 0 decimals x rounded half away from zero and padded; otherwise the truncated
// integer part padded, the point and the absolute fraction rounded to decimals digits
// (held below the next power of ten). Returns the end.
char* FloatToFixedText(char* buffer, double x, uint32_t width, uint32_t decimals, char point,
                       char pad);
char* FloatToFixedText(char* buffer, float x, uint32_t width, uint32_t decimals, char point,
                       char pad);

// ---- Rounding --------------------------------------------------------------------
// Half away from zero: 2.5 -> 3, 2.4 -> 2, -2.5 -> -3, -2.4 -> -2. NaN gives 0; values
// beyond the result type are held at its limits.
int32_t RoundToInt(float x);
int32_t RoundToInt(double x);
int64_t RoundToInt64(double x);

// ---- Real numbers, whatever the process locale -----------------------------------
// Files, the wire and settings write and read real numbers with a "." decimal point.
// These two never look at the process locale, which the user-interface toolkit may
// have set from the user's environment.

// Reads a real number as strtod does in the "C" locale: leading white space, an
// optional sign, then decimal digits with an optional point and exponent, a
// hexadecimal "0x" form, "inf", "infinity" or "nan". *end (when given) is set behind
// the number, or to the text itself when there is none (0 is answered then). Too large
// a magnitude gives +-infinity, too small +-0. Null reads as "".
double ParseRealText(const char* text, const char** end = nullptr);
// printf's "%.<precision>g" (style 'g') or "%.<precision>f" (any other style) of x in
// the "C" locale, zero-terminated into buffer and cut to size - 1 characters; answers
// the characters stored. The precision is held to 0..100 (-1 gives 6, as printf).
uint32_t RealToText(char* buffer, uint32_t size, double x, char style, int precision);

// ---- Text to number (no validation: stray characters give garbage digits) --------

// Hexadecimal digits without prefix, 32-bit.
uint32_t ParseHexText(const char* s);
// Hexadecimal after "0x" (lower-case x only), else decimal like atoi (held to 32 bits).
int32_t ParseIntText(const char* s);
// "HHHHHHHH:LLLLLLLL" (first colon at index 8) as high and low 32-bit words, else
// hexadecimal after "0x", else unsigned decimal.
uint64_t ParseUInt64Text(const char* s);
// Skips spaces and tabs, an optional sign, then decimal digits, advancing the cursor;
// no digits give 0.
int32_t ReadIntAt(const char*& cursor);

// ---- TextBuffer: a growable text buffer for formatting -------------------------------

// Characters begin..end with a terminating zero at end; the capacity is always a
// multiple of 256 bytes. Formatting reserves the format's length plus 129 bytes and
// cuts longer output at the reserved room, never writing past the block.
class TextBuffer {
public:
    TextBuffer() = default;
    ~TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    // Empties the buffer and formats into it; returns the characters written, or -1
    // when the room cannot be reserved (the buffer is then empty).
    int32_t FormatIntoBuffer(const char* format, ...) TESSARO_PRINTF(2, 3);
    // The same after the current end (the content stays on failure).
    int32_t AppendFormatToBuffer(const char* format, ...) TESSARO_PRINTF(2, 3);
    // Grows the capacity to hold the used bytes plus n plus 1, rounded up to 256.
    bool ReserveBuffer(uint32_t n);
    // Reduces the capacity to the used bytes plus 1 rounded up to 256, when smaller.
    void ShrinkBuffer();

    const char* CStr() const { return begin_ ? begin_ : ""; }
    uint32_t Length() const { return uint32_t(end_ - begin_); }
    uint32_t Capacity() const { return capacity_; }

private:
    int32_t FormatAtEnd(const char* format, va_list args);
    bool Resize(uint32_t capacity);

    char* begin_ = nullptr;
    char* end_ = nullptr;
    uint32_t capacity_ = 0;
};

// ---- HeapText: an owning heap-held text -------------------------------------------

class HeapText {
public:
    HeapText() = default;
    HeapText(const char* source) { MakeText(text_, source); }  // NOLINT: implicit on purpose
    HeapText(const HeapText& other) { CopyText(text_, other.text_); }
    HeapText(HeapText&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }
    ~HeapText() { FreeText(text_); }

    HeapText& operator=(const HeapText& other) {
        AssignText(text_, other.text_);
        return *this;
    }
    HeapText& operator=(HeapText&& other) noexcept {
        if (this != &other) {
            FreeText(text_);
            text_ = other.text_;
            other.text_ = nullptr;
        }
        return *this;
    }
    HeapText& operator=(const char* source) {
        AssignText(text_, source);
        return *this;
    }

    // The pointer, null for the empty text.
    const char* Get() const { return text_; }
    // Never null.
    const char* CStr() const { return TextOrEmpty(text_); }
    uint32_t Length() const { return TextLength(text_); }
    bool IsEmpty() const { return text_ == nullptr || text_[0] == '\0'; }
    // The owned pointer itself, for the free helpers: AppendText(name.Ref(), "x").
    char*& Ref() { return text_; }
    // Gives up ownership.
    char* Release() {
        char* p = text_;
        text_ = nullptr;
        return p;
    }
    // Takes ownership of a LibraryRealloc'd string.
    void Adopt(char* text) {
        FreeText(text_);
        text_ = text;
    }
    void Clear() { FreeText(text_); }

private:
    char* text_ = nullptr;
};

// ---- StringList: an owned list of texts ------------------------------------------

// Each entry is a std::string the list owns; an empty text is an empty string.
class StringList {
public:
    StringList() = default;
    explicit StringList(int16_t growthStep) : items_(growthStep) {}
    StringList(const StringList&) = delete;
    StringList& operator=(const StringList&) = delete;
    StringList(StringList&&) noexcept = default;
    StringList& operator=(StringList&&) noexcept = default;

    // Appends a copy of the text (null counts as empty). False when the list cannot
    // grow; nothing is added then.
    bool Add(const char* text);
    // Removes every text and frees the storage; the growth step stays.
    void RemoveAll() { items_.RemoveAll(); }

    int32_t GetCount() const { return items_.GetCount(); }
    int32_t GetCapacity() const { return items_.GetCapacity(); }
    // Entry i (0 to count-1, unchecked).
    const std::string& At(int32_t i) const { return items_[i]; }
    const std::string& operator[](int32_t i) const { return items_[i]; }
    int16_t GetGrowthStep() const { return items_.GetGrowthStep(); }

    const std::string* begin() const { return items_.begin(); }
    const std::string* end() const { return items_.end(); }

private:
    DynArray<std::string> items_;
};

}  // namespace tessaro
