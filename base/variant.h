// A typed value with the VARIANT type codes that settings files store. Only the
// scalar kinds the settings trees use exist here; the codes are kept exact because
// the file writes them.
// Texts are 8-bit (UTF-8). Conversions to and from text are locale-independent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaro {

namespace VexLib {

enum VarType : uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
};

class Variant {
public:
    Variant() = default;  // VT_EMPTY

    static Variant Null();
    static Variant Int(int32_t v);  // VT_INT
    static Variant I1(int8_t v);
    static Variant I2(int16_t v);
    static Variant I4(int32_t v);
    static Variant I8(int64_t v);
    static Variant UI1(uint8_t v);
    static Variant UI2(uint16_t v);
    static Variant UI4(uint32_t v);
    static Variant UI8(uint64_t v);
    static Variant UInt(uint32_t v);  // VT_UINT
    static Variant R4(float v);
    static Variant R8(double v);
    static Variant Date(double oleDate);
    static Variant Bool(bool v);
    static Variant Text(std::string_view v);  // VT_BSTR
    static Variant NullText();                // VT_BSTR whose string is absent

    uint16_t Type() const { return type_; }
    bool IsEmptyOrNull() const { return type_ == VT_EMPTY || type_ == VT_NULL; }
    bool IsNullText() const { return type_ == VT_BSTR && nullText_; }

    // Value as a number (texts are parsed; 0 when there is no number).
    double ToDouble() const;
    int64_t ToInt64() const;
    // Value as text ("" for a null text or no value).
    std::string ToText() const;

    // The text the settings file stores for this value: false for kinds that have
    // no text form (VT_NULL). Booleans are written as -1 and 0, reals in their
    // shortest exact form with a decimal point.
    bool ToFileText(std::string* out) const;
    // Builds a value of the given type code from its stored text; false when the
    // text does not convert (out of range, not a number, unknown type code).
    // A decimal comma is accepted as well as a point.
    static bool FromFileText(uint16_t type, std::string_view text, Variant* out);
    // The value converted to another type code through its stored text, so a number
    // converts to any numeric kind it fits (reals rounded to the nearest whole number)
    // and a text converts when it holds such a number. False, out unchanged, for an
    // empty or null value, a text that is no number and a number that does not fit.
    bool ChangeType(uint16_t type, Variant* out) const;

    bool operator==(const Variant& other) const;

private:
    uint16_t type_ = VT_EMPTY;
    bool nullText_ = false;
    int64_t i_ = 0;   // signed integer kinds and booleans
    uint64_t u_ = 0;  // unsigned integer kinds
    double d_ = 0.0;  // real kinds and dates
    std::string s_;   // texts
};

}  // namespace VexLib

}  // namespace tessaro
