// The unit table and conversions between units of one quantity.
#include "records/zts_units.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/text.h"
#include "base/time_base.h"
#include "records/zts_local.h"

namespace tessaro {

namespace {

// The order and the fourth column depend on each other: LookUp binary-searches these names, so
// they must stay sorted without regard to ASCII case, and baseIndex is the position of the base
// unit's own row. A base unit points at itself, as "C" does with 5. Inserting a row shifts the
// rows after it, so each baseIndex that points past the insertion must be raised and kZtsUnitCount
// adjusted.
const ZtsUnit kUnits[kZtsUnitCount] = {
    {"%", "", 0, 1.0, 0},
    {"acre-foot", "m3", 37, 0.00081071, 0},
    {"acre-foot/day", "m3/s", 38, 70.0456, 0},
    {"acre-foot/hour", "m3/s", 38, 2.91857, 0},
    {"bar", "Pa", 53, 1e-05, 0},
    {"C", "", 5, 1.0, 0},
    {"cfs", "m3/s", 38, 35.31467, 0},
    {"cm", "m", 34, 100.0, 0},
    {"cm/s", "m/s", 35, 100.0, 0},
    {"cms", "m3/s", 38, 1.0, 0},
    {"dbar", "Pa", 53, 0.0001, 0},
    {"deg", "rad", 56, 57.29577951, 0},
    {"F", "C", 5, 1.8, 32.0},
    {"fathom", "m", 34, 0.546807, 0},
    {"feetWater", "Pa", 53, 0.00033455, 0},
    {"ft", "m", 34, 3.28084, 0},
    {"ft/s", "m/s", 35, 3.28084, 0},
    {"ft2", "m2", 36, 10.76391, 0},
    {"ft3", "m3", 37, 35.31466672, 0},
    {"ft3/s", "m3/s", 38, 35.31467, 0},
    {"furlong/fortnight", "m/s", 35, 6012.8728, 0},
    {"G", "", 21, 1.0, 0},
    {"gallon", "m3", 37, 264.172052, 0},
    {"gallonUK", "m3", 37, 219.969, 0},
    {"Hz", "", 24, 1.0, 0},
    {"inch", "m", 34, 39.3701, 0},
    {"inch/s", "m/s", 35, 39.3701, 0},
    {"K", "C", 5, 1.0, 273.15},
    {"KHz", "Hz", 24, 0.001, 0},
    {"km/hr", "m/s", 35, 3.6, 0},
    {"knots", "m/s", 35, 1.94384, 0},
    {"kPa", "Pa", 53, 0.001, 0},
    {"liter", "m3", 37, 1000.0, 0},
    {"liter/s", "m3/s", 38, 1000.0, 0},
    {"m", "", 34, 1.0, 0},
    {"m/s", "", 35, 1.0, 0},
    {"m2", "", 36, 1.0, 0},
    {"m3", "", 37, 1.0, 0},
    {"m3/s", "", 38, 1.0, 0},
    {"mbar", "Pa", 53, 0.01, 0},
    {"mcs", "s", 57, 1000000.0, 0},
    {"megagallon", "m3", 37, 0.00026417, 0},
    {"megagallonUK", "m3", 37, 0.00021997, 0},
    {"megaliter", "m3", 37, 0.001, 0},
    {"megaliter/day", "m3/s", 38, 86.4, 0},
    {"meterWater", "Pa", 53, 0.00010197, 0},
    {"mG", "G", 21, 1000.0, 0},
    {"MHz", "Hz", 24, 1e-06, 0},
    {"mm", "m", 34, 1000.0, 0},
    {"mm/s", "m/s", 35, 1000.0, 0},
    {"mph", "m/s", 35, 2.23694, 0},
    {"ms", "s", 57, 1000.0, 0},
    {"mV", "V", 65, 1000.0, 0},
    {"Pa", "", 53, 1.0, 0},
    {"ppt", "", 54, 1.0, 0},
    {"psi", "Pa", 53, 0.00014504, 0},
    {"rad", "", 56, 1.0, 0},
    {"s", "", 57, 1.0, 0},
    {"siemens", "", 58, 1.0, 0},
    {"ukgpm", "m3/s", 38, 13198.2, 0},
    {"ukmgd", "m3/s", 38, 19.0053, 0},
    {"us", "s", 57, 1000000.0, 0},
    {"uS/cm", "", 62, 1.0, 0},
    {"usgpm", "m3/s", 38, 15850.3, 0},
    {"usmgd", "m3/s", 38, 22.8245, 0},
    {"V", "", 65, 1.0, 0},
    {"yard", "m", 34, 1.09361, 0},
    {"yard/s", "m/s", 35, 1.09361, 0},
};

bool IsEmpty(const char* s) { return s == nullptr || s[0] == 0; }

}  // namespace

const ZtsUnit* ZtsUnitTable() { return kUnits; }

// Lower-bound search: the range halves until low is the first entry not ordered before name. Among
// equal names this gives the earliest. The result can equal count when every entry orders before
// name, so a caller must check found before using it as an index.
int32_t FindZtsUnit(const char* name, const ZtsUnit* table, int32_t count, bool* found) {
    if (found != nullptr) *found = false;
    if (table == nullptr || count <= 0) return -1;
    int32_t low = 0, high = count;  // answer lies in [low, high]
    while (low < high) {
        int32_t mid = low + (high - low) / 2;
        if (CompareTextNoCase(table[mid].name, name) < 0) low = mid + 1;
        else high = mid;
    }
    if (low < count && CompareTextNoCase(table[low].name, name) == 0 && found != nullptr) *found = true;
    return low;
}

// Turns the insertion point of a failed search into null, so callers never index the table with
// it. The pointer refers into kUnits, which lets Setup recover the row number by subtraction.
static const ZtsUnit* LookUp(const char* name) {
    bool found = false;
    int32_t i = FindZtsUnit(name, kUnits, kZtsUnitCount, &found);
    return found ? &kUnits[i] : nullptr;
}

// Builds the map in two steps, from the source unit to the base and from the base to the target,
// then folds in the scales. From F to K, the first step gives factor 1/1.8 and offset -17.78, the
// second adds 273.15 for an offset of about 255.37, so 212 becomes about 373.15. On failure c is
// left untouched.
bool ZtsUnitConversion::Setup(const char* fromUnits, float fromScale, const char* toUnits,
                              float toScale, ZtsUnitConversion& c) {
    double factor = 1.0, offset = 0.0;
    double s1 = fromScale, s2 = toScale;
    if (s2 == 0.0) return false;  // no stored number at scale 0 can hold a value
    // Equal texts need no table row, so two empty units or two matching unknown names still
    // convert by scale alone. A stored 10 at scale 0.5 becomes 20 at scale 0.25.
    if (CompareTextNoCase(fromUnits ? fromUnits : "", toUnits ? toUnits : "") == 0) {
        factor = s1 / s2;
    } else {
        if (IsEmpty(fromUnits) || IsEmpty(toUnits)) return false;
        const ZtsUnit* u1 = LookUp(fromUnits);
        const ZtsUnit* u2 = LookUp(toUnits);
        // Only units sharing a base measure the same quantity; "ft" and "ft2" have bases 34 and 36
        // and are refused.
        if (u1 == nullptr || u2 == nullptr || u1->baseIndex != u2->baseIndex) return false;
        // Inverts value = base x factor + offset. A unit that is its own base is already in base
        // terms and skips this step.
        if (u1->baseIndex != int32_t(u1 - kUnits)) {
            factor = 1.0 / u1->factor;
            offset = -u1->offset / u1->factor;
        }
        if (u2->baseIndex != int32_t(u2 - kUnits)) {
            factor *= u2->factor;
            offset = offset * u2->factor + u2->offset;
        }
        // A stored number times s1 is the real value, so s1 touches only the factor. Dividing by
        // s2 turns the whole result back into a stored number, so it applies to the offset too.
        factor = factor * s1 / s2;
        offset = offset / s2;
    }
    c = FromLinear(factor, offset);
    return true;
}

ZtsUnitConversion ZtsUnitConversion::FromLinear(double factor, double offset) {
    ZtsUnitConversion c;
    c.factor = factor;
    c.offset = offset;
    c.integerDivisor = 0;
    if (factor == 1.0 && offset == 0.0) {
        c.identity = 1;
        c.integerFactor = 1;
        c.integerOffset = 0;
        return c;
    }
    c.identity = 0;
    c.integerFactor = 0;
    c.integerOffset = 0;
    // The range check comes before rounding so that both results fit the int32_t fields.
    if (std::fabs(factor) < 2147483647.0 && std::fabs(offset) < 2147483647.0) {
        int64_t f = RoundToInt64(factor);
        int64_t o = RoundToInt64(offset);
        // The whole-number form is kept only when rounding changes nothing. From m to cm, factor
        // 100 and offset 0 qualify; from C to F, 1.8 does not, so integerFactor stays 0 and Apply
        // uses doubles.
        if ((factor == 0.0 || std::fabs(factor) >= 1.0) && double(f) == factor && double(o) == offset) {
            c.integerFactor = int32_t(f);
            c.integerOffset = int32_t(o);
        }
    }
    return c;
}

// Chooses among three paths: identity copies the value with its kind, the whole-number path yields
// a Long, and the rest yields a Double. The result kind therefore depends on the conversion as
// well as on the input.
void ZtsUnitConversion::Apply(const ZtsValue& v, const ZtsUnitConversion& c, ZtsValue& result) {
    if (c.identity) {
        result = v;
        return;
    }
    uint8_t kind = v.GetKind();
    if (kind >= kZtsChar && kind <= kZtsDword && c.integerFactor != 0) {
        // 32-bit arithmetic that wraps like the stored integers do.
        uint32_t x = uint32_t(v.ToInt32()) * uint32_t(c.integerFactor);
        int32_t r = int32_t(x);
        // INT32_MIN divided by -1 overflows in C++, so that pair skips the division and keeps
        // INT32_MIN, which is also the wrapped quotient. A divisor of 0 means no division.
        if (c.integerDivisor != 0 && !(c.integerDivisor == -1 && r == INT32_MIN)) r /= c.integerDivisor;
        // The addition is done unsigned because signed overflow would be undefined.
        result.SetLong(int32_t(uint32_t(r) + uint32_t(c.integerOffset)));
        return;
    }
    result.SetDouble(v.ToDouble() * c.factor + c.offset);
}

ZtsValue ConvertZtsUnits(const ZtsValue& value, const char* fromUnits, float fromScale,
                         const char* toUnits, float toScale) {
    ZtsValue result;
    ZtsUnitConversion c;
    if (ZtsUnitConversion::Setup(fromUnits, fromScale, toUnits, toScale, c)) {
        ZtsUnitConversion::Apply(value, c, result);
    }
    return result;
}

ZtsValue ConvertZtsUnits(const ZtsValue& value, const char* fromUnits, const char* toUnits) {
    return ConvertZtsUnits(value, fromUnits, 1.0f, toUnits, 1.0f);
}

int64_t ParseZtsTime(const char* text) {
    int64_t t = 0;
    return ParseTimeText(text ? text : "", kZtsTimeFormat, &t) ? t : 0;
}

void ListCompatibleZtsUnits(const char* unit, StringList& list) {
    // Cleared before the lookup, so an unknown unit leaves an empty list rather than old entries.
    list.RemoveAll();
    const ZtsUnit* u = LookUp(unit);
    if (u == nullptr) return;
    for (const ZtsUnit& e : kUnits) {
        if (e.baseIndex == u->baseIndex) list.Add(e.name);
    }
}

// ---- Unit definition text ---------------------------------------------------------------

namespace {

const char kBlanks[] = " \t\r\n";

// strchr also matches the terminating zero of kBlanks, so a NUL character has to be ruled out
// first.
bool IsBlank(char c) { return c != 0 && std::strchr(kBlanks, c) != nullptr; }

void CopyName(char (&out)[24], const std::string& text) {
    // Names are cut to 20 characters.
    size_t n = text.size() < 20 ? text.size() : 20;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

}  // namespace

// Parses each line with one cursor p moving left to right. "F = C (1.8, 32)" gives name "F", base
// "C", factor 1.8 and offset 32. Without parentheses the factor stays 1 and the offset 0.
// baseIndex is still 0 here and has no meaning until SortZtsUnitTable has run.
bool ReadZtsUnitDefinitions(TextLineReader& reader, std::vector<ZtsUnit>& units) {
    std::string line;
    while (reader.ReadLine(line)) {
        size_t b = 0, e = line.size();
        while (b < e && IsBlank(line[b])) ++b;
        while (e > b && IsBlank(line[e - 1])) --e;
        std::string t = line.substr(b, e - b);
        if (t.empty() || t[0] == ';' || t.compare(0, 2, "//") == 0) continue;
        // name = base (factor, offset)
        size_t p = 0;
        auto skipBlanks = [&] { while (p < t.size() && (t[p] == ' ' || t[p] == '\t')) ++p; };
        size_t nameEnd = p;
        while (nameEnd < t.size() && t[nameEnd] != '=' && t[nameEnd] != ' ' && t[nameEnd] != '\t') ++nameEnd;
        ZtsUnit u{};
        CopyName(u.name, t.substr(0, nameEnd));
        u.factor = 1.0;
        u.offset = 0.0;
        p = nameEnd;
        skipBlanks();
        if (p < t.size()) ++p;  // the separator
        skipBlanks();
        size_t baseEnd = p;
        while (baseEnd < t.size() && t[baseEnd] != '(' && t[baseEnd] != ' ' && t[baseEnd] != '\t') ++baseEnd;
        CopyName(u.base, t.substr(p, baseEnd - p));
        p = baseEnd;
        skipBlanks();
        if (p < t.size() && t[p] == '(') {
            ++p;
            size_t f = p;
            while (p < t.size() && t[p] != ',' && t[p] != ')') ++p;
            std::string factor = t.substr(f, p - f);
            // An empty field keeps its default, so "(,5)" means factor 1 and offset 5.
            if (!factor.empty()) u.factor = ZtsRealReading(factor.c_str());
            while (p < t.size() && (t[p] == ' ' || t[p] == '\t' || t[p] == ',')) ++p;
            size_t o = p;
            while (p < t.size() && t[p] != ')') ++p;
            std::string offset = t.substr(o, p - o);
            if (!offset.empty()) u.offset = ZtsRealReading(offset.c_str());
        }
        units.push_back(u);
    }
    return true;
}

// Sorting must come first: the base search is binary, and the stored indexes are positions in the
// final order. Adding or moving entries afterwards makes them stale, so the function has to run
// again. The stable sort keeps duplicate names in reading order, and a base name then links to the
// earliest of them.
void SortZtsUnitTable(std::vector<ZtsUnit>& units) {
    std::stable_sort(units.begin(), units.end(), [](const ZtsUnit& a, const ZtsUnit& b) {
        return CompareTextNoCase(a.name, b.name) < 0;
    });
    for (size_t i = 0; i < units.size(); ++i) {
        units[i].baseIndex = int32_t(i);
        if (units[i].base[0] == 0) continue;
        bool found = false;
        int32_t at = FindZtsUnit(units[i].base, units.data(), int32_t(units.size()), &found);
        if (found) units[i].baseIndex = at;
    }
}

// ---- TextLineReader ---------------------------------------------------------------------

TextLineReader::TextLineReader(char* buffer, size_t size, IFileStream* stream)
    : start_(buffer), end_(buffer + size), cursor_(buffer), stream_(stream) {}

bool TextLineReader::StreamAtEnd() const { return streamEnded_ || stream_ == nullptr || stream_->IsEof(); }

// valid_ counts bytes from start_, not from cursor_, so the unread part is what remains after
// subtracting the consumed bytes. On a failed read, the unread bytes and those already added stay
// in the buffer.
bool TextLineReader::Refill() {
    size_t unread = valid_ - size_t(cursor_ - start_);
    // The old and new positions can overlap, which memmove allows and memcpy does not.
    if (loaded_ && unread != 0 && cursor_ != start_) std::memmove(start_, cursor_, unread);
    cursor_ = start_;
    valid_ = unread;
    loaded_ = true;
    size_t capacity = size_t(end_ - start_);
    // Loops because one Read may deliver less than asked. A read of 0 bytes counts as the end,
    // which keeps the loop from spinning.
    while (valid_ < capacity && !streamEnded_) {
        if (stream_ == nullptr) {
            streamEnded_ = true;
            break;
        }
        uint32_t got = 0;
        uint32_t want = uint32_t(std::min<size_t>(capacity - valid_, 0x7FFFFFFF));
        if (!stream_->Read(start_ + valid_, want, &got)) return false;
        valid_ += got;
        if (got == 0 || stream_->IsEof()) streamEnded_ = true;
    }
    return true;
}

bool TextLineReader::ReadLine(std::string& line) {
    line.clear();
    size_t unread = valid_ - size_t(cursor_ - start_);
    // Refilling below 2048 unread bytes keeps a line whole when it takes at most 2048 bytes with
    // its LF, provided the buffer is at least that large. A longer line may come back in pieces.
    if ((unread < 2048 || !loaded_) && !StreamAtEnd()) {
        if (!Refill()) return false;
        unread = valid_;
    }
    if (unread == 0) return false;
    char* data = cursor_;
    char* lf = static_cast<char*>(std::memchr(data, '\n', unread));
    // With no LF in the buffer, everything unread is returned as the line. This is how a last line
    // without a line end is delivered; a CR at its end is kept.
    if (lf == nullptr) {
        line.assign(data, unread);
        cursor_ = data + unread;
        return true;
    }
    size_t n = size_t(lf - data);
    // An empty line has n of 0, and the check stops data[n - 1] from reading before the line.
    if (n != 0 && data[n - 1] == '\r') --n;
    line.assign(data, n);
    cursor_ = lf + 1;
    return true;
}

// Both conditions are needed, since buffered lines can remain after the stream has ended.
bool TextLineReader::AtEnd() const {
    return valid_ == size_t(cursor_ - start_) && StreamAtEnd();
}

}  // namespace tessaro
