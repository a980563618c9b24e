/*
 * Turns a text of structure declarations into structure definitions in two passes. The reader goes
 * through the text once and builds a tree of declarations, replacing constants as it goes, so a
 * #define acts only on what follows it. The second pass builds a definition from each top-level
 * structure and looks member types up in the finished tree, so a structure may be used before it
 * is declared. Both passes share one error count; a single error makes the whole parse fail and
 * empties the result list, while reading or building goes on where it can, to report more errors.
 */
#include "records/zts_text.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>

#include "base/text.h"
#include "base/text_parser.h"

namespace tessaro {

namespace {

constexpr const char* kZtsBlanks = " \t";
constexpr const char* kSpace = " \t\r\n";
// A word ends at white space and at the language's punctuation.
constexpr const char* kWordStops = " \t\r\n{}()[],;";
// Structures refer to structures; a deeper chain than this is refused as runaway.
constexpr int kMaxNesting = 32;

bool Equal(const std::string& a, const char* b) { return ZtsNamesEqual(a.c_str(), b); }

std::string Trim(const std::string& s, const char* set = kZtsBlanks) {
    const size_t first = s.find_first_not_of(set);
    if (first == std::string::npos) return std::string();
    const size_t last = s.find_last_not_of(set);
    return s.substr(first, last - first + 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Leading decimal digits (after blanks), as a C library reader takes them; 0 without any.
// Values beyond 32 bits are held at the limit, so a huge length is still out of range.
int32_t LeadingDecimal(const std::string& s) {
    const std::string t = Trim(s, kSpace);
    int64_t value = 0;
    size_t i = 0;
    const bool negative = i < t.size() && t[i] == '-';
    if (negative || (i < t.size() && t[i] == '+')) ++i;
    for (; i < t.size() && IsDigit(t[i]); ++i) {
        value = value * 10 + (t[i] - '0');
        // Holding the value one above INT32_MAX keeps further digits from overflowing 64 bits and
        // still lets a negative number reach INT32_MIN. "99999999999" ends as 2147483647 after the
        // clamp, and with a minus sign as -2147483648.
        if (value > INT32_MAX) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Splits the bracket text into attributes: pieces "key = value" between ';', ',', CR and
// LF; the value loses one pair of single and then one pair of double quotes.
ZtsAttributeList AttributesOf(const std::string& bracket) {
    ZtsAttributeList list;
    size_t start = 0;
    // The test includes the end position, so an empty text or one ending in a separator gets a
    // last, empty piece; the step past the end then stops the loop.
    while (start <= bracket.size()) {
        size_t end = bracket.find_first_of(";,\r\n", start);
        if (end == std::string::npos) end = bracket.size();
        const std::string piece = bracket.substr(start, end - start);
        const size_t eq = piece.find('=');
        // Pieces without '=' are passed over, so a bare word or "alias(Name)" makes no attribute.
        // The first '=' divides, so "a=b=c" gives a the value "b=c".
        if (eq != std::string::npos) {
            const std::string key = Trim(piece.substr(0, eq));
            std::string value = Trim(piece.substr(eq + 1));
            // The order matters: '"x"' loses both pairs, while "'x'" loses the double quotes and
            // keeps the single ones.
            for (char q : {'\'', '"'}) {
                if (value.size() >= 2 && value.front() == q && value.back() == q) value = value.substr(1, value.size() - 2);
            }
            if (!key.empty()) list.Set(key.c_str(), value.c_str());
        }
        start = end + 1;
    }
    return list;
}

// kInvalid is kept apart from kNone because a malformed alias is reported as an error, while a
// missing one is normal.
enum class AliasResult { kNone, kFound, kInvalid };

// The first statement of the bracket text whose first word is "alias": "alias(Name)" or
// "alias = Name".
AliasResult AliasOf(const std::string& bracket, std::string* alias) {
    size_t start = 0;
    while (start <= bracket.size()) {
        size_t end = bracket.find(';', start);
        if (end == std::string::npos) end = bracket.size();
        const std::string statement = bracket.substr(start, end - start);
        const size_t wordStart = statement.find_first_not_of(kZtsBlanks);
        if (wordStart != std::string::npos) {
            size_t wordEnd = statement.find_first_of(" \t(;", wordStart);
            if (wordEnd == std::string::npos) wordEnd = statement.size();
            if (Equal(statement.substr(wordStart, wordEnd - wordStart), "alias")) {
                const size_t next = statement.find_first_not_of(kZtsBlanks, wordEnd);
                std::string name;
                if (next != std::string::npos && statement[next] == '(') {
                    const size_t close = statement.find(')', next);
                    if (close == std::string::npos) return AliasResult::kInvalid;
                    name = Trim(statement.substr(next + 1, close - next - 1));
                } else if (next != std::string::npos && statement[next] == '=') {
                    name = Trim(statement.substr(next + 1));
                } else {
                    return AliasResult::kInvalid;
                }
                if (name.empty()) return AliasResult::kInvalid;
                *alias = name;
                // The first alias statement decides; later ones are not looked at.
                return AliasResult::kFound;
            }
        }
        start = end + 1;
    }
    return AliasResult::kNone;
}

}  // namespace

// Reads the text into declarations. Each Read* answers false after a syntax error that
// stops the reading (already reported).
class ZtsTextParser::Reader {
public:
    Reader(ZtsTextParser& owner, const char* text) : owner_(owner), in_(text) {}

    bool ReadFile(ZtsDeclaration& root) {
        for (;;) {
            SkipSpaceAndComments();
            if (in_.AtEnd()) return true;
            if (in_.CurrentIs('#')) {
                if (!ReadDefine()) return false;
                // Constants may follow each other; the next item is read on the next turn.
                continue;
            }
            auto decl = std::make_unique<ZtsDeclaration>();
            if (!ReadStructure(*decl)) return false;
            root.children.push_back(std::move(decl));
        }
    }

private:
    bool Error(const char* message, const char* extra = nullptr) {
        // Reports at the reader's current line, which may lie beyond the start of the faulty
        // declaration. The result is false, so callers can return it directly.
        owner_.ReportError(in_.GetLine(), message, extra);
        return false;
    }

    std::string Token(const char* stops) {
        const char* t = in_.ReadToken(nullptr, stops);
        return t ? std::string(t) : std::string();
    }

    // Skips white space and "//" comments, keeping the comments for the next declaration.
    void SkipSpaceAndComments() {
        for (;;) {
            in_.SkipChars(kSpace);
            if (!StartsComment()) return;
            // Each comment taken may be followed by blank lines and more comments, hence the loop.
            // A single slash is no comment and is left for the caller.
            TakeComment();
        }
    }

    bool StartsComment() const {
        const char* c = in_.GetCursor();
        return c && c[0] == '/' && c[1] == '/';
    }

    void TakeComment() {
        // This drops the whole run of slashes, so "///" leaves none in the text. Successive
        // comments are joined in order, one per line.
        in_.SkipChars("/");
        const std::string text = Token("\r\n");
        if (!comment_.empty()) comment_ += "\r\n";
        comment_ += text;
    }

    // Blanks, then a comment on the same line, if any.
    void TrailingComment(ZtsDeclaration& decl) {
        in_.SkipChars(kZtsBlanks);
        if (StartsComment()) {
            TakeComment();
            // ReadHead copied the comments above the declaration but left them in comment_, so
            // this assignment keeps them and adds the one behind it. Clearing afterwards keeps
            // both from reaching the next declaration.
            decl.comment = comment_;
        }
        comment_.clear();
    }

    bool ReadDefine() {
        const std::string word = Token(kSpace);
        if (!Equal(word, "#define")) return Error("Invalid # statement.");
        in_.SkipChars(kZtsBlanks);
        const std::string name = Token(kSpace);
        if (name.empty()) return Error("Invalid #define statement.");
        in_.SkipChars(kZtsBlanks);
        const std::string text = Token("\r\n");
        owner_.constants_.emplace_back(name, text);
        // A comment above a constant belongs to it and must not pass to the next structure.
        comment_.clear();
        return true;
    }

    // The text up to the closing character, which is consumed; false without it.
    bool Enclosed(char close, std::string* inside) {
        // The first closing character ends the text, so brackets of the same kind do not nest. On
        // success the cursor stands behind the closing character.
        in_.Advance();  // the opening character
        const char stops[2] = {close, 0};
        *inside = Token(stops);
        if (!in_.CurrentIs(close)) return false;
        in_.Advance();
        return true;
    }

    // Takes "units" or "units * scale": "mm*0.001" is cut at the '*' into units "mm" and scale
    // 0.001. Constants are replaced in the whole text first and then in each part, so one constant
    // may stand for the complete specification or for either half. Without '*' the scale keeps its
    // default.
    bool ReadUnits(ZtsDeclaration& decl, const std::string& inside) {
        const std::string spec = owner_.Substitute(inside);
        size_t i = spec.find_first_not_of(kSpace);
        if (i == std::string::npos) return Error("Invalid unit syntax");
        const size_t end = spec.find_first_of(" \t\r\n*", i);
        decl.units = owner_.Substitute(spec.substr(i, end == std::string::npos ? std::string::npos : end - i));
        if (decl.units.empty()) return Error("Invalid unit syntax");
        i = end == std::string::npos ? spec.size() : spec.find_first_not_of(kSpace, end);
        if (i == std::string::npos || i >= spec.size()) return true;
        if (spec[i] != '*') return Error("Invalid unit syntax");
        i = spec.find_first_not_of(kSpace, i + 1);
        if (i == std::string::npos) return Error("Invalid unit syntax");
        size_t scaleEnd = spec.find_first_of(kSpace, i);
        const std::string scaleText =
            owner_.Substitute(spec.substr(i, scaleEnd == std::string::npos ? std::string::npos : scaleEnd - i));
        // A sign is refused here, so a scale cannot be negative.
        if (scaleText.empty() || !(IsDigit(scaleText[0]) || scaleText[0] == '.')) return Error("Invalid unit syntax");
        // Locale-independent: a decimal point whatever the user's settings.
        double scale = 0;
        const auto [ptr, ec] = std::from_chars(scaleText.data(), scaleText.data() + scaleText.size(), scale);
        if (ec != std::errc() && scaleText[0] == '.') {
            const std::string withZero = "0" + scaleText;
            std::from_chars(withZero.data(), withZero.data() + withZero.size(), scale);
        }
        (void)ptr;
        decl.scale = float(scale);
        return true;
    }

    bool ReadVersion(ZtsDeclaration& decl, const std::string& inside) {
        const std::string spec = Trim(owner_.Substitute(inside), kSpace);
        size_t i = 0;
        if (spec.size() < 3 || !Equal(spec.substr(0, 3), "ver")) return Error("Invalid version syntax");
        i = spec.find_first_not_of(kSpace, 3);
        if (i == std::string::npos || spec[i] != '=') return Error("Invalid version syntax");
        i = spec.find_first_not_of(kSpace, i + 1);
        if (i == std::string::npos || !IsDigit(spec[i])) return Error("Invalid version syntax");
        auto number = [&](int32_t* out) {
            int64_t v = 0;
            while (i < spec.size() && IsDigit(spec[i])) {
                // Capping at INT32_MAX after each digit keeps the 64-bit product from overflowing,
                // however many digits follow.
                v = std::min<int64_t>(v * 10 + (spec[i] - '0'), INT32_MAX);
                ++i;
            }
            *out = int32_t(v);
        };
        number(&decl.minVersion);
        // One number means exactly that version. The point separates two bounds and is no decimal
        // point: "ver=2.5" covers versions 2 to 5, "ver=3" only version 3.
        decl.maxVersion = decl.minVersion;
        if (i < spec.size() && spec[i] == '.') {
            ++i;
            if (i >= spec.size() || !IsDigit(spec[i])) return Error("Invalid version syntax");
            number(&decl.maxVersion);
        }
        // Everything must be used up, so "ver=2.5.1" is an error rather than being read as 2 to 5.
        if (i != spec.size()) return Error("Invalid version syntax");
        return true;
    }

    // Reads the parts in a fixed order: [attributes], type, (units), name, [length], (version).
    // The type and the name are required. Brackets thus mean attributes before the type and an
    // array length behind the name, and the length is taken only for members.
    bool ReadHead(ZtsDeclaration& decl, bool member) {
        decl.comment = comment_;
        in_.SkipChars(kSpace);
        decl.line = in_.GetLine();
        if (in_.CurrentIs('[')) {
            decl.hasBracket = true;
            if (!Enclosed(']', &decl.bracket)) return Error("']' Matching bracket not found!");
            in_.SkipChars(kSpace);
        }
        decl.type = owner_.Substitute(Token(kWordStops));
        in_.SkipChars(kSpace);
        if (in_.CurrentIs('(')) {
            std::string inside;
            if (!Enclosed(')', &inside)) return Error("'(' Matching bracket not found!");
            if (!ReadUnits(decl, inside)) return false;
            in_.SkipChars(kSpace);
        }
        decl.name = owner_.Substitute(Token(kWordStops));
        if (decl.type.empty() || decl.name.empty()) return Error("Invalid definition");
        in_.SkipChars(kSpace);
        if (member && in_.CurrentIs('[')) {
            std::string inside;
            if (!Enclosed(']', &inside)) return Error("Invalid array declaration");
            // Text without leading digits gives 0, not "no array", so Build sees it as a length
            // out of range.
            decl.length = LeadingDecimal(owner_.Substitute(Trim(inside, kSpace)));
            in_.SkipChars(kSpace);
        }
        if (in_.CurrentIs('(')) {
            std::string inside;
            if (!Enclosed(')', &inside)) return Error("'(' Matching bracket not found!");
            if (!ReadVersion(decl, inside)) return false;
        }
        return true;
    }

    bool ReadStructure(ZtsDeclaration& decl) {
        if (!ReadHead(decl, false)) return false;
        TrailingComment(decl);
        // Comments found between here and the first member wait in comment_ and end up with that
        // member.
        SkipSpaceAndComments();
        if (!in_.CurrentIs('{')) return Error("Incomplete definition, expected '{'");
        in_.Advance();
        for (;;) {
            SkipSpaceAndComments();
            if (in_.AtEnd()) {
                // The structure's first line is reported, since the end of the text would not tell
                // which brace is open.
                owner_.ReportError(decl.line, "Incomplete definition, expected '}'");
                return false;
            }
            if (in_.CurrentIs('}')) {
                in_.Advance();
                break;
            }
            auto member = std::make_unique<ZtsDeclaration>();
            // A faulty head ends all reading because the position in the text is no longer
            // certain. A missing ';' below only adds an error and goes on, to find further ones.
            if (!ReadHead(*member, true)) return false;
            in_.SkipChars(kZtsBlanks);
            if (!in_.CurrentIs(';')) {
                // The member is dropped; reading goes on with what follows.
                Error("Incomplete member declaration, missing ';'");
                comment_.clear();
                continue;
            }
            in_.Advance();
            TrailingComment(*member);
            decl.children.push_back(std::move(member));
        }
        in_.SkipChars(kZtsBlanks);
        // The ';' behind the brace is optional. A comment on that line is read only to be dropped;
        // left in place, it would go to the next structure.
        if (in_.CurrentIs(';')) in_.Advance();
        in_.SkipChars(kZtsBlanks);
        if (StartsComment()) TakeComment();
        comment_.clear();
        return true;
    }

    ZtsTextParser& owner_;
    TextStreamParser in_;
    std::string comment_;  // comments waiting for the next declaration
};

bool ZtsTextParser::ReportError(int32_t line, const char* message, const char* extra) {
    // Errors are counted even without a sink, because the count alone decides whether the parse
    // succeeds.
    ++errors_;
    if (sink_) {
        char text[512];
        std::snprintf(text, sizeof text, "(%" PRId32 ") : error: %s %s", line, message ? message : "",
                      extra ? extra : "");
        sink_->ReportError(kZtsTextErrorCode, text);
    }
    return false;
}

std::string ZtsTextParser::Substitute(const std::string& token) const {
    // Only a whole token is replaced: with N defined as 4, "[N]" gives length 4 but "[N+1]" stays
    // as written. The first definition of a name wins, and the replacement is not looked up again
    // within this call.
    for (const Constant& c : constants_) {
        if (ZtsNamesEqual(c.first.c_str(), token.c_str())) return c.second;
    }
    return token;
}

// Searches top-level declarations only and skips those declared with the word "structure", which
// therefore cannot serve as member types. The result belongs to root_ and is valid until the next
// parse replaces it.
const ZtsDeclaration* ZtsTextParser::FindStructType(const std::string& name) const {
    for (const auto& decl : root_.children) {
        if (ZtsNamesEqual(decl->name.c_str(), name.c_str()) && !Equal(decl->type, "structure")) return decl.get();
    }
    return nullptr;
}

namespace {

// A bound of 0 or less is open: 2 with 0 means version 2 and up, 0 with 5 means up to version 5.
// Both bounds are included.
bool InVersion(const ZtsDeclaration& d, int32_t version) {
    if (d.minVersion > 0 && version < d.minVersion) return false;
    if (d.maxVersion > 0 && version > d.maxVersion) return false;
    return true;
}

}  // namespace

// Builds a structure and, by recursion, the structures it contains. A null result means either
// that the version leaves it out, which is no error, or that an error was reported. building holds
// the declarations open on the way down; the early returns come before the push, so it stays
// balanced.
std::unique_ptr<ZtsStructureDef> ZtsTextParser::Build(const ZtsDeclaration& decl, int depth,
                                                      std::vector<const ZtsDeclaration*>& building) {
    if (decl.name.empty()) {
        ReportError(decl.line, "Structure name is missing.");
        return nullptr;
    }
    if (!InVersion(decl, version_)) return nullptr;
    auto s = std::make_unique<ZtsStructureDef>();
    s->Begin(decl.name.c_str());
    std::string alias;
    if (AliasOf(decl.bracket, &alias) == AliasResult::kInvalid) {
        ReportError(decl.line, "Invalid structure alias.");
        return nullptr;
    }
    s->alias = alias;
    s->attributes = AttributesOf(decl.bracket);
    building.push_back(&decl);
    for (const auto& m : decl.children) {
        if (m->name.empty()) {
            ReportError(m->line, "Member name is missing.");
            continue;
        }
        if (!InVersion(*m, version_)) continue;
        const uint8_t kind = ZtsKindFromName(m->type.c_str());
        std::unique_ptr<ZtsTypeDef> def;
        if (kind == kZtsNoData || kind == kZtsStructure) {
            // A type name that is no built-in kind must be a declared structure. A member of the
            // structure kind itself is built from its own declaration.
            const ZtsDeclaration* type = kind == kZtsNoData ? FindStructType(m->type) : m.get();
            if (!type) {
                ReportError(m->line, "Invalid data type: ", m->type.c_str());
                continue;
            }
            // If A holds B and B holds A, building is {A, B} when A turns up again, which stops an
            // endless recursion. The depth test allows 32 levels, the outermost included.
            if (depth + 1 >= kMaxNesting || std::find(building.begin(), building.end(), type) != building.end()) {
                ReportError(m->line, "Recursive or too deeply nested structure: ", m->type.c_str());
                continue;
            }
            def = Build(*type, depth + 1, building);
            if (!def) continue;  // left out for this version, or already reported
        } else if (kind == kZtsArray) {
            // "Array" names no element type: it cannot stand as a member's type.
            ReportError(m->line, "Invalid data type: ", m->type.c_str());
            continue;
        } else {
            def = MakeZtsPrimitive(kind, m->units.c_str(), m->scale);
        }
        if (m->length >= 0) {
            const bool inRange = m->length >= 1 && m->length <= 65535;
            // Where the flag admits any array length, the low 16 bits are kept: 65537 gives 1 and
            // 65536 gives 0.
            const uint16_t n = uint16_t(uint32_t(m->length) & 0xFFFF);
            if (kind == kZtsChar) {
                if (!inRange) ReportError(m->line, "String length must be between than 1 and 65535.");
                // Characters with a length become one fixed string of n bytes, not an array of
                // characters. The flag for free array lengths does not apply to them.
                def = std::make_unique<ZtsTypeDef>(kZtsFixedString, n);
            } else {
                if (!inRange && !(flags_ & kZtsTextAnyArrayLength))
                    ReportError(m->line, "Array length must be between than 1 and 65535.");
                def = std::make_unique<ZtsArrayDef>(std::move(def), n);
            }
        }
        const ZtsAttributeList attributes = AttributesOf(m->bracket);
        if (!s->AddMemberDef(m->name.c_str(), std::move(def), &attributes)) {
            ReportError(m->line, "Structure larger than 65535 bytes: ", decl.name.c_str());
        }
    }
    // Closing the entry lets the same type occur again beside this one; only a type inside itself
    // is refused.
    building.pop_back();
    // The count covers the whole parse, so after an error anywhere no later structure is returned
    // either, though its members are still checked and reported.
    if (errors_ != 0) return nullptr;
    // The size is settled once all members are in. Nested structures got theirs in their own Build
    // call before being added.
    if (!s->UpdateSize()) {
        ReportError(decl.line, "Structure larger than 65535 bytes: ", decl.name.c_str());
        return nullptr;
    }
    return s;
}

bool ZtsTextParser::Parse(const char* text, int32_t version, ZtsDefinitionList& list, IErrorHandler* sink) {
    sink_ = sink;
    version_ = version;
    errors_ = 0;
    // Replacing the tree invalidates the pointers that FindStructType handed out before.
    root_ = ZtsDeclaration();
    Reader reader(*this, text ? text : "");
    if (reader.ReadFile(root_)) root_.type = "namespace";
    // Building from a partly read tree would add misleading errors about missing types, so syntax
    // errors end the work here.
    if (errors_ == 0) {
        for (const auto& decl : root_.children) {
            // Such a declaration yields no definition of its own but stays in the tree, where
            // members can still find it as their type.
            if (decl->hasBracket && Equal(Trim(decl->bracket, ""), "embed")) continue;
            if (!Equal(decl->type, "struct") && !Equal(decl->type, "structure")) {
                ReportError(decl->line, "Only structures allowed in text file.");
                continue;
            }
            std::vector<const ZtsDeclaration*> building;
            std::unique_ptr<ZtsStructureDef> s = Build(*decl, 0, building);
            if (!s) continue;
            bool duplicate = false;
            // The list may already hold definitions from before this call, and their names count
            // as taken too.
            for (int32_t i = 0; i < list.GetCount(); ++i) {
                auto* other = dynamic_cast<ZtsStructureDef*>(list.At(i));
                if (other && ZtsNamesEqual(other->name.c_str(), s->name.c_str())) duplicate = true;
            }
            if (duplicate) {
                char message[300];
                // The name is cut at 255 characters so that the whole message, at most 284
                // characters, fits the buffer with its closing quote.
                std::snprintf(message, sizeof message, "Structure '%.255s' already defined.", s->name.c_str());
                ReportError(decl->line, message);
            }
            // A duplicate is added as well; its error makes the list be emptied below.
            list.Add(std::move(s));
        }
    }
    if (errors_ != 0) {
        // This also removes the definitions that were in the list before the call, so a caller
        // that wants to keep them must parse into a separate list.
        list.DeleteAll();
        return false;
    }
    return true;
}

}  // namespace tessaro
