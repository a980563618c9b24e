#include "base/variant.h"

#include "base/text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tessaro {

namespace VexLib {

namespace {

bool IsSignedKind(uint16_t t) {
    return t == VT_I1 || t == VT_I2 || t == VT_I4 || t == VT_I8 || t == VT_INT || t == VT_BOOL;
}
bool IsUnsignedKind(uint16_t t) {
    return t == VT_UI1 || t == VT_UI2 || t == VT_UI4 || t == VT_UI8 || t == VT_UINT;
}
bool IsRealKind(uint16_t t) { return t == VT_R4 || t == VT_R8 || t == VT_DATE; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Parses a whole text as a real number; a single decimal comma stands for the
// point, so files written under a decimal-comma locale still read.
bool ParseReal(std::string_view text, double* out) {
    text = Trim(text);
    if (text.empty()) return false;
    std::string copy(text);
    // The comma is replaced only when it is alone and there is no point: "3,5" reads as 3.5, while
    // "1.234,5" and "1,234,567" keep their commas and fail below.
    if (copy.find('.') == std::string::npos) {
        const size_t comma = copy.find(',');
        if (comma != std::string::npos && copy.find(',', comma + 1) == std::string::npos) copy[comma] = '.';
    }
    const char* first = copy.data();
    // std::from_chars does not accept a leading plus sign.
    if (*first == '+') ++first;
    double v = 0;
    const auto [end, ec] = std::from_chars(first, copy.data() + copy.size(), v);
    // Parsing must reach the end of the text, so "12 kg" is refused rather than read as 12.
    if (ec != std::errc() || end != copy.data() + copy.size()) return false;
    *out = v;
    return true;
}

// A whole number from a text: an integer text, or a real rounded to the nearest.
bool ParseWhole(std::string_view text, long double* out) {
    text = Trim(text);
    int64_t i = 0;
    const char* first = text.data();
    if (!text.empty() && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, text.data() + text.size(), i);
    if (ec == std::errc() && end == text.data() + text.size()) {
        *out = static_cast<long double>(i);
        return true;
    }
    // Reached by whole numbers above the int64_t maximum, such as 18446744073709551615, which the
    // signed read rejects as out of range.
    uint64_t u = 0;
    auto [end2, ec2] = std::from_chars(first, text.data() + text.size(), u);
    if (ec2 == std::errc() && end2 == text.data() + text.size()) {
        *out = static_cast<long double>(u);
        return true;
    }
    double d = 0;
    // Infinity and NaN parse as reals but have no whole value. Under the default rounding mode a
    // tie goes to the even number: "2.5" gives 2 and "3.5" gives 4.
    if (!ParseReal(text, &d) || !std::isfinite(d)) return false;
    *out = std::nearbyint(static_cast<long double>(d));
    return true;
}

bool InRange(long double v, long double lo, long double hi) { return v >= lo && v <= hi; }

// Both limits are included: for uint8_t, 255 fits and 256 does not. Callers test this before the
// cast, since casting an out-of-range real to an integer is undefined.
template <typename T>
bool FitsIn(long double v) {
    return InRange(v, static_cast<long double>(std::numeric_limits<T>::min()),
                   static_cast<long double>(std::numeric_limits<T>::max()));
}

// Without a precision, std::to_chars writes the shortest text that reads back as the same double,
// with a point in any locale. That takes at most 24 characters, so the buffer is large enough.
std::string RealText(double v) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

}  // namespace

Variant Variant::Null() {
    Variant v;
    v.type_ = VT_NULL;
    return v;
}

#define TESSARO_SIGNED_FACTORY(Name, Code, Arg)  \
    Variant Variant::Name(Arg value) {           \
        Variant v;                               \
        v.type_ = Code;                          \
        v.i_ = value;                            \
        return v;                                \
    }
#define TESSARO_UNSIGNED_FACTORY(Name, Code, Arg) \
    Variant Variant::Name(Arg value) {            \
        Variant v;                                \
        v.type_ = Code;                           \
        v.u_ = value;                             \
        return v;                                 \
    }
TESSARO_SIGNED_FACTORY(Int, VT_INT, int32_t)
TESSARO_SIGNED_FACTORY(I1, VT_I1, int8_t)
TESSARO_SIGNED_FACTORY(I2, VT_I2, int16_t)
TESSARO_SIGNED_FACTORY(I4, VT_I4, int32_t)
TESSARO_SIGNED_FACTORY(I8, VT_I8, int64_t)
TESSARO_UNSIGNED_FACTORY(UI1, VT_UI1, uint8_t)
TESSARO_UNSIGNED_FACTORY(UI2, VT_UI2, uint16_t)
TESSARO_UNSIGNED_FACTORY(UI4, VT_UI4, uint32_t)
TESSARO_UNSIGNED_FACTORY(UI8, VT_UI8, uint64_t)
TESSARO_UNSIGNED_FACTORY(UInt, VT_UINT, uint32_t)
#undef TESSARO_SIGNED_FACTORY
#undef TESSARO_UNSIGNED_FACTORY

Variant Variant::R4(float value) {
    Variant v;
    v.type_ = VT_R4;
    v.d_ = value;
    return v;
}
Variant Variant::R8(double value) {
    Variant v;
    v.type_ = VT_R8;
    v.d_ = value;
    return v;
}
Variant Variant::Date(double oleDate) {
    Variant v;
    v.type_ = VT_DATE;
    v.d_ = oleDate;
    return v;
}
Variant Variant::Bool(bool value) {
    Variant v;
    v.type_ = VT_BOOL;
    v.i_ = value ? -1 : 0;  // VARIANT_TRUE is all bits set
    return v;
}
Variant Variant::Text(std::string_view value) {
    Variant v;
    v.type_ = VT_BSTR;
    v.s_ = std::string(value);
    return v;
}
// Differs from Text("") only by the flag: operator== tells the two apart, but both are written as
// empty text, so the difference does not survive ToFileText and FromFileText.
Variant Variant::NullText() {
    Variant v;
    v.type_ = VT_BSTR;
    v.nullText_ = true;
    return v;
}

double Variant::ToDouble() const {
    if (IsSignedKind(type_)) return static_cast<double>(i_);
    if (IsUnsignedKind(type_)) return static_cast<double>(u_);
    if (IsRealKind(type_)) return d_;
    if (type_ == VT_BSTR) {
        double d = 0;
        // Text that is not a number gives 0, the same as an empty or null value; callers who must
        // tell them apart need ChangeType, which reports failure.
        return ParseReal(s_, &d) ? d : 0.0;
    }
    return 0.0;
}

int64_t Variant::ToInt64() const {
    if (IsSignedKind(type_)) return i_;
    if (IsUnsignedKind(type_)) return static_cast<int64_t>(u_);
    if (IsRealKind(type_) || type_ == VT_BSTR) {
        const double d = ToDouble();
        // Tested before the cast, which is undefined for NaN and infinity.
        if (!std::isfinite(d) || !FitsIn<int64_t>(d)) return 0;
        return static_cast<int64_t>(std::nearbyint(d));
    }
    return 0;
}

std::string Variant::ToText() const {
    std::string s;
    // A null value gives an empty string here, just like an empty one; ToFileText tells them apart
    // by its result.
    return ToFileText(&s) ? s : std::string();
}

bool Variant::ToFileText(std::string* out) const {
    switch (type_) {
    case VT_EMPTY: out->clear(); return true;
    case VT_NULL: return false;
    case VT_BSTR: *out = nullText_ ? std::string() : s_; return true;
    case VT_R4: *out = RealText(static_cast<float>(d_)); return true;
    case VT_R8:
    case VT_DATE: *out = RealText(d_); return true;
    default: break;
    }
    // VT_BOOL is written here as "-1" or "0", which FromFileText reads back through its numeric
    // branch.
    if (IsSignedKind(type_)) {
        *out = std::to_string(i_);
        return true;
    }
    if (IsUnsignedKind(type_)) {
        *out = std::to_string(u_);
        return true;
    }
    return false;
}

// *out is assigned only on success, so a caller's default survives a text that cannot be read.
// VT_EMPTY and VT_NULL ignore the text.
bool Variant::FromFileText(uint16_t type, std::string_view text, Variant* out) {
    switch (type) {
    case VT_EMPTY: *out = Variant(); return true;
    case VT_NULL: *out = Null(); return true;
    case VT_BSTR: *out = Text(text); return true;
    case VT_R4:
    case VT_R8:
    case VT_DATE: {
        double d = 0;
        if (!ParseReal(text, &d)) return false;
        if (type == VT_R4) {
            // A finite value beyond float's range, such as 1e39, is refused, while infinity and
            // NaN pass because float can hold them.
            if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) return false;
            *out = R4(static_cast<float>(d));
        } else {
            *out = type == VT_R8 ? R8(d) : Date(d);
        }
        return true;
    }
    case VT_BOOL: {
        const std::string_view t = Trim(text);
        const std::string word(t);
        if (CompareTextNoCase(word.c_str(), "true") == 0 || CompareTextNoCase(word.c_str(), "#TRUE#") == 0) {
            *out = Bool(true);
            return true;
        }
        if (CompareTextNoCase(word.c_str(), "false") == 0 || CompareTextNoCase(word.c_str(), "#FALSE#") == 0) {
            *out = Bool(false);
            return true;
        }
        // Any number that does not round to zero is true: "-1" and "2" give true, "0.4" gives
        // false.
        long double v = 0;
        if (!ParseWhole(t, &v)) return false;
        *out = Bool(v != 0);
        return true;
    }
    default: break;
    }
    long double v = 0;
    // Rounding comes before the range tests below: for VT_UI1 "255.4" becomes 255 and is accepted,
    // while "255.6" becomes 256 and is refused.
    if (!ParseWhole(text, &v)) return false;
    switch (type) {
    case VT_I1: if (!FitsIn<int8_t>(v)) return false; *out = I1(static_cast<int8_t>(v)); return true;
    case VT_I2: if (!FitsIn<int16_t>(v)) return false; *out = I2(static_cast<int16_t>(v)); return true;
    case VT_I4: if (!FitsIn<int32_t>(v)) return false; *out = I4(static_cast<int32_t>(v)); return true;
    case VT_INT: if (!FitsIn<int32_t>(v)) return false; *out = Int(static_cast<int32_t>(v)); return true;
    case VT_I8: if (!FitsIn<int64_t>(v)) return false; *out = I8(static_cast<int64_t>(v)); return true;
    case VT_UI1: if (!FitsIn<uint8_t>(v)) return false; *out = UI1(static_cast<uint8_t>(v)); return true;
    case VT_UI2: if (!FitsIn<uint16_t>(v)) return false; *out = UI2(static_cast<uint16_t>(v)); return true;
    case VT_UI4: if (!FitsIn<uint32_t>(v)) return false; *out = UI4(static_cast<uint32_t>(v)); return true;
    case VT_UINT: if (!FitsIn<uint32_t>(v)) return false; *out = UInt(static_cast<uint32_t>(v)); return true;
    case VT_UI8: if (!FitsIn<uint64_t>(v)) return false; *out = UI8(static_cast<uint64_t>(v)); return true;
    default: return false;
    }
}

// An empty or null value is refused for every target, even its own type. Otherwise the value
// passes through text: R8 1.5 becomes "1.5" and then I4 2, and Bool(true) becomes "-1", which
// VT_I4 accepts and VT_UI1 refuses.
bool Variant::ChangeType(uint16_t type, Variant* out) const {
    if (IsEmptyOrNull()) return false;
    std::string text;
    if (!ToFileText(&text)) return false;
    Variant converted;
    if (!FromFileText(type, text, &converted)) return false;
    *out = std::move(converted);
    return true;
}

// No conversion takes place, so I4 5 and I8 5 differ. Two NaNs count as equal, unlike under the
// plain == of doubles, so a value holding NaN still equals its copy.
bool Variant::operator==(const Variant& other) const {
    return type_ == other.type_ && nullText_ == other.nullText_ && i_ == other.i_ && u_ == other.u_ &&
           (d_ == other.d_ || (std::isnan(d_) && std::isnan(other.d_))) && s_ == other.s_;
}

}  // namespace VexLib

}  // namespace tessaro
