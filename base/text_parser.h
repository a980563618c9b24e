// TextStreamParser: a character cursor over a zero-terminated 8-bit text that skips
// character classes, reads tokens delimited by character sets and counts lines.
//
// The text is not owned and must outlive the parser. Tokens are copied into a token
// buffer the parser owns; a caller may lend a first buffer (for instance on its
// stack) so that short tokens need no allocation. A lent buffer is never resized or
// freed: a longer token makes the parser allocate its own block instead.
// A returned token stays valid until the next ReadToken, ReadUntil or Reserve.
#pragma once

#include <cstdint>

namespace tessaro {

class TextStreamParser {
public:
    TextStreamParser(const char* text, int32_t firstLine = 1, char* lentBuffer = nullptr,
                     uint32_t lentSize = 0);
    virtual ~TextStreamParser();
    TextStreamParser(const TextStreamParser&) = delete;
    TextStreamParser& operator=(const TextStreamParser&) = delete;

    // True when the cursor is null or on the terminating zero.
    bool AtEnd() const { return cursor_ == nullptr || *cursor_ == '\0'; }
    bool CurrentIs(char c) const { return cursor_ != nullptr && *cursor_ == c; }
    // The character at the cursor; 0 at the end or without a text.
    char Current() const { return cursor_ ? *cursor_ : '\0'; }
    // False for a null or empty set and at the end.
    bool IsCurrentIn(const char* set) const;
    // Moves one character on (counting a line feed); false at the end.
    bool Advance();
    // Advances while the current character is in set; a null set skips to the end.
    void SkipChars(const char* set);
    // Advances while the current character is in accept (any when null) and not in
    // stop (none when null); returns the characters passed, zero-terminated, in the
    // token buffer ("" for an empty token). Returns null, without moving, when the
    // token buffer cannot grow.
    const char* ReadToken(const char* accept, const char* stop);
    const char* ReadUntil(const char* stop) { return ReadToken(nullptr, stop); }
    // Makes the token buffer hold at least n bytes.
    bool Reserve(uint32_t n);

    const char* GetCursor() const { return cursor_; }
    const char* GetStart() const { return start_; }
    int32_t GetLine() const { return line_; }

private:
    bool Resize(uint32_t bytes);

    char* token_ = nullptr;
    char* lent_ = nullptr;
    uint32_t tokenSize_ = 0;
    const char* start_ = nullptr;
    const char* cursor_ = nullptr;
    int32_t line_ = 0;
};

}  // namespace tessaro
