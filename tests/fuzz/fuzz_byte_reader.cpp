// Reads strings and words out of arbitrary bytes with ByteReader and checks each read
// against a plain model of the format (little-endian words; a string is a uint16 count,
// then count bytes whose characters end at the first zero): a read succeeds exactly when
// its bytes are there, gives the model's value, moves the cursor by its size, and a
// failed read leaves the cursor alone. What was read is written out again with
// ByteWriter and must give the same bytes (strings whose field is in the canonical
// form), and reading those bytes back must give the same values.
// The same bytes, cut as a text, go through the splitting, trimming and number-reading
// helpers, each checked against what it promises.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "base/text.h"

using namespace tessaro;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

uint64_t LittleEndian(const uint8_t* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = n; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

// One read that succeeded: what it was and the value it gave.
struct Step {
    int op = 0;  // 0 string, 1 uint16, 2 uint32, 3 uint64
    uint64_t value = 0;
    std::string text;
    bool textNull = false;
    bool canonical = false;  // a string field whose count is its length + 1
    size_t at = 0;           // where the field starts in the input
};

const size_t kWordSize[] = {0, 2, 4, 8};

void CheckBytes(const uint8_t* data, size_t size) {
    ByteReader reader(data, size);
    HeapText text;
    std::vector<Step> steps;
    // The first byte picks the order of reads, so strings land at every offset.
    const uint8_t plan = size ? data[0] : 0;
    size_t pos = 0;  // the model's cursor
    for (int step = 0; step < 4096 && pos < size; ++step) {
        const int op = (plan >> (step % 4 * 2)) & 3;
        const size_t left = size - pos;
        bool ok = false;
        Step done;
        done.op = op;
        done.at = pos;
        if (op == 0) {
            const bool fits = left >= 2 && left - 2 >= LittleEndian(data + pos, 2);
            ok = reader.ReadString(text.Ref());
            Check(ok == fits);
            if (ok) {
                const size_t count = size_t(LittleEndian(data + pos, 2));
                const char* chars = reinterpret_cast<const char*>(data + pos + 2);
                const size_t length = strnlen(chars, count);
                Check(text.Length() == length);
                Check(length == 0 ? text.Get() == nullptr : std::memcmp(text.Get(), chars, length) == 0);
                done.textNull = text.Get() == nullptr;
                done.text.assign(chars, length);
                done.canonical = count == length + 1 && count != 0;
                pos += 2 + count;
            }
        } else {
            const size_t n = kWordSize[op];
            uint16_t w = 0;
            uint32_t d = 0;
            uint64_t q = 0;
            ok = op == 1 ? reader.ReadUInt16(w) : op == 2 ? reader.ReadUInt32(d) : reader.ReadUInt64(q);
            Check(ok == (left >= n));
            if (ok) {
                done.value = op == 1 ? w : op == 2 ? d : q;
                Check(done.value == LittleEndian(data + pos, n));
                pos += n;
            }
        }
        Check(reader.Offset() == pos);
        Check(reader.Remaining() == size - pos);
        if (ok) {
            steps.push_back(std::move(done));
        } else {
            // Step over one byte, as a reader resynchronising would.
            Check(reader.Skip(1));
            ++pos;
        }
    }

    // Write the values out again and compare with the input where the form is fixed.
    std::vector<uint8_t> out(65535);
    ByteWriter writer(out.data(), out.size());
    std::vector<size_t> ends;
    for (const Step& s : steps) {
        const size_t before = writer.Offset();
        if (s.op == 0) {
            Check(writer.WriteString(s.textNull ? nullptr : s.text.c_str()));
            Check(writer.Offset() - before == 3 + s.text.size());
        } else {
            const size_t n = kWordSize[s.op];
            Check(s.op == 1 ? writer.WriteUInt16(uint16_t(s.value))
                            : s.op == 2 ? writer.WriteUInt32(uint32_t(s.value)) : writer.WriteUInt64(s.value));
            Check(writer.Offset() - before == n);
            Check(LittleEndian(out.data() + before, n) == s.value);
        }
        ends.push_back(writer.Offset());
    }
    ByteReader back(out.data(), writer.Offset());
    for (const Step& s : steps) {
        if (s.op == 0) {
            Check(back.ReadString(text.Ref()));
            Check(std::string(text.CStr()) == s.text);
        } else {
            uint16_t w = 0;
            uint32_t d = 0;
            uint64_t q = 0;
            Check(s.op == 1 ? back.ReadUInt16(w) : s.op == 2 ? back.ReadUInt32(d) : back.ReadUInt64(q));
            Check((s.op == 1 ? w : s.op == 2 ? d : q) == s.value);
        }
    }
    Check(back.Remaining() == 0);

    // A string field in the canonical form is written out to exactly its input bytes.
    for (const Step& s : steps) {
        if (s.op != 0 || !s.canonical) continue;
        std::vector<uint8_t> field(s.text.size() + 3);
        ByteWriter one(field.data(), field.size());
        Check(one.WriteString(s.text.c_str()) && one.Remaining() == 0);
        Check(std::memcmp(field.data(), data + s.at, field.size()) == 0);
    }
}

// A list entry as a string, whether the list holds heap texts (never null for a piece
// of a split) or strings.
[[maybe_unused]] std::string PieceText(const char* p) {
    Check(p != nullptr);
    return p;
}
[[maybe_unused]] std::string PieceText(const std::string& p) { return p; }

bool IsDelimiter(char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }

void CheckText(const uint8_t* data, size_t size) {
    const std::string whole(reinterpret_cast<const char*>(data), size);
    const char* asText = whole.c_str();  // up to the first zero byte
    const std::string text(asText);

    // Pieces are the runs between delimiters: none empty, none holding a delimiter, and
    // together the text without its delimiters.
    const char* delimiters = ", \t\n";
    StringList pieces;
    SplitText(asText, pieces, delimiters);
    std::string joined;
    for (int32_t i = 0; i < pieces.GetCount(); ++i) {
        const std::string p = PieceText(pieces[i]);
        Check(!p.empty());
        for (char c : p) Check(!IsDelimiter(c, delimiters));
        joined += p;
    }
    std::string kept;
    for (char c : text)
        if (!IsDelimiter(c, delimiters)) kept += c;
    Check(joined == kept);

    // One integer per comma-separated piece.
    StringList commaPieces;
    SplitText(asText, commaPieces, ",");
    IntArray ints;
    SplitTextToInts(asText, ints, ",");
    Check(ints.GetCount() == commaPieces.GetCount());

    // A plain decimal text reads as the standard conversion gives it.
    const uint64_t parsed = ParseUInt64Text(asText);
    if (!text.empty() && text.size() <= 19 && text.find_first_not_of("0123456789") == std::string::npos &&
        !(text.size() > 1 && text[0] == '0' && text[1] == 'x')) {
        uint64_t expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        Check(parsed == expected);
    }

    char* copy = DuplicateText(asText);
    Check(text.empty() ? copy == nullptr || *copy == 0 : copy != nullptr && text == copy);
    // Trimming leaves a piece of the text with no set character at either end.
    TrimText(copy, " ,");
    const std::string trimmed = TextOrEmpty(copy);
    Check(text.find(trimmed) != std::string::npos);
    if (!trimmed.empty()) Check(!IsDelimiter(trimmed.front(), " ,") && !IsDelimiter(trimmed.back(), " ,"));
    // Quotes come off only as a pair at both ends; nothing else changes.
    const bool quoted = trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"';
    Check(UnquoteText(copy, '"') == quoted);
    const std::string unquoted = TextOrEmpty(copy);
    Check(unquoted == (quoted ? trimmed.substr(1, trimmed.size() - 2) : trimmed));
    // The prefix comes off exactly when the text starts with it in any case.
    const bool prefixed = StartsWithNoCase(copy, "error");
    Check(RemoveTextPrefixNoCase(copy, "error") == prefixed);
    Check(std::string(TextOrEmpty(copy)) == (prefixed ? unquoted.substr(5) : unquoted));
    FreeText(copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65535) size = 65535;
    CheckBytes(data, size);
    CheckText(data, size);
    return 0;
}
