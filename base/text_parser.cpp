/*
 * Moves a cursor through text by single characters or whole tokens, counting line feeds either
 * way. ReadToken measures a run, grows the token buffer through Resize if needed, then copies.
 * While token_ equals lent_, the parser has no block of its own to free.
 */
#include "base/text_parser.h"

#include <cstring>

#include "base/library_alloc.h"

namespace tessaro {

namespace {

// strchr also finds the set's terminating zero, so without the first test a zero character would
// match every set.
bool ParserInSet(const char* set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; }

}  // namespace

TextStreamParser::TextStreamParser(const char* text, int32_t firstLine, char* lentBuffer,
                                   uint32_t lentSize)
    : start_(text), cursor_(text), line_(firstLine) {
    if (lentBuffer != nullptr && lentSize > 0) {
        token_ = lent_ = lentBuffer;
        tokenSize_ = lentSize;
    }
}

TextStreamParser::~TextStreamParser() {
    if (token_ != lent_) LibraryRealloc(token_, 0);
}

bool TextStreamParser::IsCurrentIn(const char* set) const {
    return set != nullptr && set[0] != '\0' && !AtEnd() && ParserInSet(set, *cursor_);
}

bool TextStreamParser::Advance() {
    if (AtEnd()) return false;
    if (*cursor_ == '\n') ++line_;
    ++cursor_;
    return true;
}

void TextStreamParser::SkipChars(const char* set) {
    while (!AtEnd() && (set == nullptr || ParserInSet(set, *cursor_))) Advance();
}

const char* TextStreamParser::ReadToken(const char* accept, const char* stop) {
    const char* from = cursor_;
    const char* to = cursor_;
    int32_t lines = 0;
    if (to != nullptr) {
        for (; *to != '\0'; ++to) {
            if (accept != nullptr && !ParserInSet(accept, *to)) break;
            if (stop != nullptr && ParserInSet(stop, *to)) break;
            if (*to == '\n') ++lines;
        }
    }
    uint32_t length = uint32_t(to - from);
    // Growing comes before cursor_ and line_ change, so a failure leaves the position intact. Five
    // characters need 6 bytes; a 4-byte buffer is replaced by 7.
    if (tokenSize_ < length + 1 && !Resize(length + 2)) return nullptr;
    if (length) std::memcpy(token_, from, length);
    token_[length] = '\0';
    cursor_ = to;
    line_ += lines;
    return token_;
}

bool TextStreamParser::Reserve(uint32_t n) {
    // The null test makes Reserve(0) on a parser without a buffer allocate one byte.
    if (tokenSize_ >= n && token_ != nullptr) return true;
    return Resize(n + 1);
}

bool TextStreamParser::Resize(uint32_t bytes) {
    // Null requests a fresh block, so text in a lent buffer is not carried over.
    void* block = LibraryRealloc(token_ == lent_ ? nullptr : token_, bytes);
    if (block == nullptr) return false;
    token_ = static_cast<char*>(block);
    tokenSize_ = bytes;
    return true;
}

}  // namespace tessaro
