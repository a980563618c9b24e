/*
 * Converts runs of record samples from their stored number type to a requested one, with optional
 * unit scaling. The setup functions fill a ZtsConverter and pick two function pointers from
 * compile-time tables indexed by source and target type, one for sample runs and one for a single
 * element. The choice depends on the types, layout and conversion in the struct, so changing these
 * calls for a new selection, as RescaleZtsConverter does. ConvertSampleRange then calls the run
 * pointer, which reads its layout from the same struct. ZtsConverterFits belongs before that call,
 * because the cells do no bounds checks.
 */
#include "records/zts_converter.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace tessaro {

namespace {

// ---- types of the matrix --------------------------------------------------------------

template <uint8_t Code>
struct CodeType;
// The primary template has no body, so a table cell for a code without a specialisation fails to
// compile. kZtsTime64 has none and is mapped to kZtsInt64 by Fold before a table is indexed.
template <> struct CodeType<kZtsChar> { using T = int8_t; };
template <> struct CodeType<kZtsByte> { using T = uint8_t; };
template <> struct CodeType<kZtsShort> { using T = int16_t; };
template <> struct CodeType<kZtsWord> { using T = uint16_t; };
template <> struct CodeType<kZtsLong> { using T = int32_t; };
template <> struct CodeType<kZtsDword> { using T = uint32_t; };
template <> struct CodeType<kZtsInt64> { using T = int64_t; };
template <> struct CodeType<kZtsQword> { using T = uint64_t; };
template <> struct CodeType<kZtsFloat> { using T = float; };
template <> struct CodeType<kZtsDouble> { using T = double; };

template <class T>
inline constexpr bool kReal = std::is_floating_point_v<T>;

// Copies through memcpy because a field may start at an address that is not aligned for T, where a
// cast pointer would be undefined behaviour.
template <class T>
inline T LoadAt(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
inline void StoreAt(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Truncation toward zero into the signed integer I; a value outside I's range wraps
// modulo 2^bits(I) as an integer would; NaN and infinities give 0.
template <class I>
inline I TruncateReal(double v) {
    // Casting a NaN or an infinity to an integer is undefined, so these leave before the casts
    // below.
    if (!std::isfinite(v)) return 0;
    const double t = std::trunc(v);
    // The negated minimum is an exact power of two in a double, whereas the maximum of a 64-bit
    // integer would be rounded up.
    constexpr double half = -double(std::numeric_limits<I>::min());  // 2^31 or 2^63
    if (t >= -half && t < half) return static_cast<I>(t);
    using U = std::make_unsigned_t<I>;
    // For a 32-bit I, 3000000000 is outside the range and stays 3000000000 after fmod. It is at
    // least half, so 852516352 is converted and the top bit added back, and the signed result is
    // -1294967296.
    double r = std::fmod(t, 2.0 * half);  // exact
    if (r < 0) r += 2.0 * half;
    const U u = r >= half ? U(U(r - half) + (U(1) << (sizeof(U) * 8 - 1))) : U(r);
    return static_cast<I>(u);
}

// The plain rule.
template <class S, class T>
inline T Plain(S s) {
    // Real sources go through a signed integer first: 64 bits wide for Dword, Int64 and Qword, 32
    // bits for the other integer targets. So 300.7 to Byte becomes 300 and then 44, and -1.5 to
    // Dword becomes -1 and then 4294967295.
    if constexpr (std::is_same_v<S, T>) {
        return s;
    } else if constexpr (!kReal<S> || kReal<T>) {
        // integer to integer keeps the low-order bits; to real rounds to nearest;
        // Float to Double is exact and Double to Float rounds to nearest
        return static_cast<T>(s);
    } else {
        using I = std::conditional_t<(sizeof(T) < 4 || std::is_same_v<T, int32_t>), int32_t, int64_t>;
        return static_cast<T>(TruncateReal<I>(double(s)));
    }
}

// The integer-scaled rule: s x factor + offset in 64-bit wrap-around arithmetic.
template <class S, class T>
inline T IntegerScaled(S s, const ZtsUnitConversion& c) {
    // Sign extension comes first, then the arithmetic runs unsigned because signed overflow would
    // be undefined. Char -5 with factor 3 and offset 10 gives -15 + 10 = -5 once the low bits are
    // taken. The divisor plays no part here; IntegerScalable admits just 0 and 1.
    const uint64_t x = uint64_t(int64_t(s));
    const uint64_t r = x * uint64_t(int64_t(c.integerFactor)) + uint64_t(int64_t(c.integerOffset));
    return static_cast<T>(r);
}

// The real-scaled rule of the run converters: first the plain conversion to the target.
template <class S, class T>
inline T RealScaledRun(S s, const ZtsUnitConversion& c) {
    // The early conversion can drop a fraction before scaling: Float 2.75 to Long with factor 10
    // and offset 0 becomes 2 and then 20. RealScaledElement gives 27 for the same input, so the
    // two rules are not interchangeable.
    double t;
    // An integer bound for Float stays in double, since 16777217 would already round to 16777216
    // as a float before the factor is applied.
    if constexpr (std::is_same_v<T, float> && !kReal<S>) {
        t = double(s);
    } else {
        t = double(Plain<S, T>(s));
    }
    return Plain<double, T>(t * c.factor + c.offset);
}

// The real-scaled rule of the element converters: the source at its own value.
template <class S, class T>
inline T RealScaledElement(S s, const ZtsUnitConversion& c) {
    // Skipping the double keeps the low bits of 64-bit integers above 2^53.
    if (c.identity) return Plain<S, T>(s);
    return Plain<double, T>(double(s) * c.factor + c.offset);
}

// ---- the cells --------------------------------------------------------------------------

// Walks the byte-aligned elements of every sample and stores op(element).
template <class S, class T, class Op>
inline void Walk(const uint8_t* source, void* destination, uint32_t samples, const ZtsConverter& c, Op op) {
    // Works in whole bytes; fields whose width is not a multiple of 8 are sent to BitCell by
    // SelectRunConverter.
    const uint8_t* sample = source + c.bitOffset / 8;
    const size_t stride = c.strideBits / 8;
    const uint32_t k = c.elementCount;
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Single elements are handled four samples per round, and the loop after it takes the
    // remainder: 10 samples make two rounds and two single steps.
    if (k == 1) {
        uint32_t i = 0;
        for (; i + 4 <= samples; i += 4, sample += 4 * stride, out += 4 * sizeof(T)) {
            StoreAt<T>(out, op(LoadAt<S>(sample)));
            StoreAt<T>(out + sizeof(T), op(LoadAt<S>(sample + stride)));
            StoreAt<T>(out + 2 * sizeof(T), op(LoadAt<S>(sample + 2 * stride)));
            StoreAt<T>(out + 3 * sizeof(T), op(LoadAt<S>(sample + 3 * stride)));
        }
        for (; i < samples; ++i, sample += stride, out += sizeof(T)) StoreAt<T>(out, op(LoadAt<S>(sample)));
        return;
    }
    // Elements lie next to each other inside a sample and the stride skips the rest of the record.
    // The output has no gaps: k values of sizeof(T) bytes per sample, in sample order.
    for (uint32_t i = 0; i < samples; ++i, sample += stride) {
        const uint8_t* element = sample;
        for (uint32_t j = 0; j < k; ++j, element += sizeof(S), out += sizeof(T)) StoreAt<T>(out, op(LoadAt<S>(element)));
    }
}

// Run covers elementCount values in each of the samples, while Element converts the one value at
// bitOffset and ignores stride and count. The other byte-aligned cells follow the same split.
template <uint8_t SC, uint8_t TC>
struct PlainCell {
    using S = typename CodeType<SC>::T;
    using T = typename CodeType<TC>::T;
    static void Run(const uint8_t* source, void* destination, uint32_t samples, const ZtsConverter& c) {
        Walk<S, T>(source, destination, samples, c, [](S s) { return Plain<S, T>(s); });
    }
    static void Element(const uint8_t* source, void* destination, const ZtsConverter& c) {
        StoreAt<T>(static_cast<uint8_t*>(destination), Plain<S, T>(LoadAt<S>(source + c.bitOffset / 8)));
    }
};

template <uint8_t SC, uint8_t TC>
struct IntegerCell {
    using S = typename CodeType<SC>::T;
    using T = typename CodeType<TC>::T;
    static void Run(const uint8_t* source, void* destination, uint32_t samples, const ZtsConverter& c) {
        // Byte stores to the destination may legally alias c, so a local copy spares reloading the
        // factors for each value.
        const ZtsUnitConversion conversion = c.conversion;
        Walk<S, T>(source, destination, samples, c, [&](S s) { return IntegerScaled<S, T>(s, conversion); });
    }
    static void Element(const uint8_t* source, void* destination, const ZtsConverter& c) {
        StoreAt<T>(static_cast<uint8_t*>(destination),
                   IntegerScaled<S, T>(LoadAt<S>(source + c.bitOffset / 8), c.conversion));
    }
};

template <uint8_t SC, uint8_t TC>
struct RealCell {
    using S = typename CodeType<SC>::T;
    using T = typename CodeType<TC>::T;
    static void Run(const uint8_t* source, void* destination, uint32_t samples, const ZtsConverter& c) {
        const ZtsUnitConversion conversion = c.conversion;
        Walk<S, T>(source, destination, samples, c, [&](S s) { return RealScaledRun<S, T>(s, conversion); });
    }
    static void Element(const uint8_t* source, void* destination, const ZtsConverter& c) {
        StoreAt<T>(static_cast<uint8_t*>(destination),
                   RealScaledElement<S, T>(LoadAt<S>(source + c.bitOffset / 8), c.conversion));
    }
};

// Bit fields of a Short (sign-extended) or Word (zero-extended) container, 1 to 15
// bits wide. Reads only the bytes that hold the field's bits.
template <uint8_t SC, uint8_t TC>
struct BitCell {
    using T = typename CodeType<TC>::T;
    static void Run(const uint8_t* source, void* destination, uint32_t samples, const ZtsConverter& c) {
        const uint32_t w = c.elementBits;
        const uint32_t mask = (1u << w) - 1u;
        const uint32_t k = c.elementCount;
        uint8_t* out = static_cast<uint8_t*>(destination);
        // Bit positions are kept in 64 bits because a long run passes 2^32 bits at 512 MiB of
        // source.
        uint64_t first = c.bitOffset;
        for (uint32_t i = 0; i < samples; ++i, first += c.strideBits) {
            uint64_t p = first;
            for (uint32_t j = 0; j < k; ++j, p += w, out += sizeof(T)) {
                // Bits count from the low end of each byte. For w = 10 at bit 13 the shift is 5:
                // the first byte gives 3 bits, the second supplies the other 7, and the third is
                // not read because 16 - 5 = 11 covers the width. At most 7 + 15 = 22 bits are
                // spanned, so three bytes suffice.
                const uint8_t* b = source + p / 8;
                const uint32_t shift = uint32_t(p % 8);
                uint32_t raw = uint32_t(b[0]) >> shift;
                if (8 - shift < w) raw |= uint32_t(b[1]) << (8 - shift);
                if (16 - shift < w) raw |= uint32_t(b[2]) << (16 - shift);
                raw &= mask;
                int64_t value;
                if constexpr (SC == kZtsShort) {
                    // Moves the field's top bit to bit 31 and shifts back arithmetically: with w =
                    // 4, raw 13 (binary 1101) becomes -3.
                    value = int64_t(int32_t(raw << (32 - w)) >> (32 - w));
                } else {
                    value = int64_t(raw);
                }
                StoreAt<T>(out, Plain<int64_t, T>(value));
            }
        }
    }
};

// Copies whole strides in one go and ignores bitOffset, so it is valid just for samples without
// gaps that need no conversion.
void CopySamples(const uint8_t* source, void* destination, uint32_t samples, const ZtsConverter& c) {
    std::memcpy(destination, source, size_t(samples) * (c.strideBits / 8));
}

// ---- the tables -------------------------------------------------------------------------

constexpr uint8_t kFirst = kZtsChar;
// Table indexes are a type code minus kFirst, so the codes from Char to Double must stay
// consecutive, with a CodeType for each of them.
constexpr size_t kAll = kZtsDouble - kZtsChar + 1;       // Char..Double
constexpr size_t kIntegers = kZtsDword - kZtsChar + 1;  // Char..Dword

// Expands to one row of function pointers: the source type S is fixed and the target type runs
// over the columns. RunTable stacks these rows, so lookups read [source][target].
template <template <uint8_t, uint8_t> class Cell, size_t S, size_t... T>
constexpr std::array<ZtsRunConverter, sizeof...(T)> RunRow(std::index_sequence<T...>) {
    return {&Cell<uint8_t(kFirst + S), uint8_t(kFirst + T)>::Run...};
}
template <template <uint8_t, uint8_t> class Cell, size_t N, size_t... S>
constexpr std::array<std::array<ZtsRunConverter, N>, sizeof...(S)> RunTable(std::index_sequence<S...>) {
    return {RunRow<Cell, S>(std::make_index_sequence<N>())...};
}
template <template <uint8_t, uint8_t> class Cell, size_t S, size_t... T>
constexpr std::array<ZtsElementConverter, sizeof...(T)> ElementRow(std::index_sequence<T...>) {
    return {&Cell<uint8_t(kFirst + S), uint8_t(kFirst + T)>::Element...};
}
template <template <uint8_t, uint8_t> class Cell, size_t N, size_t... S>
constexpr std::array<std::array<ZtsElementConverter, N>, sizeof...(S)> ElementTable(std::index_sequence<S...>) {
    return {ElementRow<Cell, S>(std::make_index_sequence<N>())...};
}
// The null entry for Float makes SelectRunConverter report such a request as unsupported.
template <uint8_t SC, size_t T>
constexpr ZtsRunConverter BitEntry() {
    if constexpr (kFirst + T == kZtsFloat) {
        return nullptr;  // bit fields are never read as Float
    } else {
        return &BitCell<SC, uint8_t(kFirst + T)>::Run;
    }
}
template <uint8_t SC, size_t... T>
constexpr std::array<ZtsRunConverter, kAll> BitRow(std::index_sequence<T...>) {
    return {BitEntry<SC, T>()...};
}

// The integer-scaled tables stop at Dword on both axes, so they may be indexed only after
// IntegerScalable has accepted both types.
constexpr auto kRunPlain = RunTable<PlainCell, kAll>(std::make_index_sequence<kAll>());
constexpr auto kRunInteger = RunTable<IntegerCell, kIntegers>(std::make_index_sequence<kIntegers>());
constexpr auto kRunReal = RunTable<RealCell, kAll>(std::make_index_sequence<kAll>());
constexpr std::array<std::array<ZtsRunConverter, kAll>, 2> kRunBits = {
    BitRow<kZtsShort>(std::make_index_sequence<kAll>()), BitRow<kZtsWord>(std::make_index_sequence<kAll>())};
constexpr auto kElementPlain = ElementTable<PlainCell, kAll>(std::make_index_sequence<kAll>());
constexpr auto kElementInteger = ElementTable<IntegerCell, kIntegers>(std::make_index_sequence<kIntegers>());
constexpr auto kElementReal = ElementTable<RealCell, kAll>(std::make_index_sequence<kAll>());

uint8_t Fold(uint8_t type) { return type == kZtsTime64 ? uint8_t(kZtsInt64) : type; }
bool InMatrix(uint8_t type) { return type >= kZtsChar && type <= kZtsDouble; }
// A divisor of 0 counts as no division, like 1. A zero factor or a 64-bit or real type on either
// side leaves the work to the real-scaled cells.
bool IntegerScalable(const ZtsConverter& c, uint8_t s, uint8_t t) {
    return (c.conversion.integerDivisor == 0 || c.conversion.integerDivisor == 1) &&
           c.conversion.integerFactor != 0 && s <= kZtsDword && t <= kZtsDword;
}

// Runs the fill pattern through the element converter, so the no-data value gets the same type and
// scaling as a converted element. Without an element converter it stays zero.
void ConvertNoData(ZtsConverter& c) {
    std::memset(c.noDataValue, 0, sizeof c.noDataValue);
    if (!c.convertElement) return;
    const uint32_t offset = c.bitOffset;
    // The element converter adds bitOffset to its source, which here is the small fill pattern and
    // not a record, so the offset must be 0 during the call and is restored afterwards.
    c.bitOffset = 0;
    c.convertElement(c.fillPattern, c.noDataValue, c);
    c.bitOffset = offset;
}

}  // namespace

// Gives the bytes per value, with 0 for a type that cannot be converted. A FixedString counts as 1
// because strings are converted character by character.
uint32_t ZtsConverterValueSize(uint8_t type) {
    switch (Fold(type)) {
        case kZtsFixedString:
        case kZtsChar:
        case kZtsByte: return 1;
        case kZtsShort:
        case kZtsWord: return 2;
        case kZtsLong:
        case kZtsDword:
        case kZtsFloat: return 4;
        case kZtsInt64:
        case kZtsQword:
        case kZtsDouble: return 8;
        default: return 0;
    }
}

// Tries the cheapest fitting rule first: block copy, plain, integer-scaled, then real-scaled. The
// types, layout and conversion must already be in c; nullptr means the combination is unsupported.
ZtsRunConverter SelectRunConverter(const ZtsConverter& c) {
    const uint8_t s = Fold(c.sourceType), t = Fold(c.targetType);
    if (!InMatrix(s) || !InMatrix(t)) return nullptr;
    if (c.elementBits % 8 != 0) {
        // Bit fields: never scaled, only in a 16-bit container and narrower than it.
        if (!c.conversion.identity || c.elementBits > 15) return nullptr;
        if (s != kZtsShort && s != kZtsWord) return nullptr;
        // The row index relies on Word directly following Short.
        return kRunBits[s - kZtsShort][t - kFirst];
    }
    // The copy needs equal types, no scaling, elements that fill the stride and a zero offset. The
    // product is taken in 64 bits so that a large count cannot wrap into a false match.
    if (s == t && c.conversion.identity && uint64_t(c.elementCount) * c.elementBits == c.strideBits &&
        c.bitOffset == 0)
        return &CopySamples;
    if (c.conversion.identity) return kRunPlain[s - kFirst][t - kFirst];
    if (IntegerScalable(c, s, t)) return kRunInteger[s - kFirst][t - kFirst];
    return kRunReal[s - kFirst][t - kFirst];
}

// Bit fields have no element converter, so their no-data value remains zero.
ZtsElementConverter SelectElementConverter(const ZtsConverter& c) {
    const uint8_t s = Fold(c.sourceType), t = Fold(c.targetType);
    if (!InMatrix(s) || !InMatrix(t) || c.elementBits % 8 != 0) return nullptr;
    if (c.conversion.identity) return kElementPlain[s - kFirst][t - kFirst];
    if (IntegerScalable(c, s, t)) return kElementInteger[s - kFirst][t - kFirst];
    return kElementReal[s - kFirst][t - kFirst];
}

// An unsupported pair of types still returns true and shows up as a null convertRun.
bool SetupZtsConverter(const FieldLocator& locator, int32_t elementIndex, int32_t sourceIndex, uint32_t strideBits,
                       uint8_t requestedType, ZtsConverter& c) {
    c.sourceType = ZtsKindOf(locator.type);
    // A requested type of 0 lets the field decide: the stored type when no scaling applies,
    // otherwise Double, so that scaled fractions survive.
    c.targetType = requestedType != 0 ? requestedType
                                      : (locator.toCaller.identity ? c.sourceType : uint8_t(kZtsDouble));
    c.conversion = locator.toCaller;
    c.elementBits = locator.bitWidth != 0 ? locator.bitWidth : uint32_t(locator.elementSize) * 8;
    c.strideBits = strideBits;
    c.sourceIndex = sourceIndex;
    uint32_t elementOffset = 0;
    // A negative index takes the whole array. Otherwise one element is selected by its bit offset:
    // index 3 of a Long array starts 3 x 32 = 96 bits into the field.
    if (elementIndex < 0) {
        c.elementIndex = 0;
        c.elementCount = locator.count;
    } else {
        c.elementIndex = uint32_t(elementIndex);
        c.elementCount = 1;
        elementOffset = uint32_t(elementIndex) * c.elementBits;
    }
    // The fill byte is repeated over the pattern, so 0xFF reads as -1 for a Short source.
    std::memset(c.fillPattern, locator.fill, sizeof c.fillPattern);
    // Strings become runs of Char: three strings of 20 characters turn into 60 elements of 8 bits.
    // This must follow the element offset above, which needs the full string width.
    if (c.sourceType == kZtsFixedString && c.targetType == kZtsFixedString) {
        c.sourceType = c.targetType = kZtsChar;
        c.elementCount = c.elementCount * (c.elementBits / 8);
        c.elementBits = 8;
    }
    c.convertRun = SelectRunConverter(c);
    c.convertElement = SelectElementConverter(c);
    c.bitOffset = 0;
    ConvertNoData(c);
    c.bitOffset = elementOffset + locator.bitOffset;
    // A width of 0 passes the multiple-of-8 test and would get an ordinary cell that reads
    // sizeof(S) bytes, so both pointers are cleared.
    if (c.elementBits == 0) {
        c.convertRun = nullptr;
        c.convertElement = nullptr;
    }
    return true;
}

// Takes the layout as given: elementIndex is merely recorded, so byteOffset must already point at
// the wanted element and elementCount must match it.
bool SetupZtsConverterExplicit(uint8_t sourceType, uint32_t elementBits, uint32_t elementCount,
                               uint32_t strideBits, uint16_t byteOffset, int32_t elementIndex, int32_t sourceIndex,
                               uint8_t targetType, const ZtsUnitConversion& conversion, ZtsConverter& c) {
    c.sourceType = sourceType;
    c.targetType = targetType;
    c.elementBits = elementBits;
    c.elementCount = elementCount;
    c.strideBits = strideBits;
    c.sourceIndex = sourceIndex;
    c.elementIndex = elementIndex < 0 ? 0 : uint32_t(elementIndex);
    c.bitOffset = uint32_t(byteOffset) * 8;
    c.conversion = conversion;
    std::memset(c.fillPattern, 0, sizeof c.fillPattern);
    std::memset(c.noDataValue, 0, sizeof c.noDataValue);
    c.convertRun = SelectRunConverter(c);
    c.convertElement = SelectElementConverter(c);
    return true;
}

// Replaces the conversion instead of combining it with the previous one; newType 0 keeps the
// target type. On false, c already holds the new type and conversion with a null convertRun, so it
// needs another setup before use.
bool RescaleZtsConverter(ZtsConverter& c, double factor, double offset, uint8_t newType) {
    if (newType != 0) c.targetType = newType;
    c.conversion = ZtsUnitConversion::FromLinear(factor, offset);
    c.convertRun = SelectRunConverter(c);
    if (!c.convertRun) return false;
    c.convertElement = SelectElementConverter(c);
    ConvertNoData(c);
    return true;
}

// Both bases belong to sample 0, and valueSize must be the size of the target type. With first =
// 100, a stride of 160 bits and two 8-byte values, reading starts at byte 2000 and writing at byte
// 1600. convertRun must not be null.
bool ConvertSampleRange(const uint8_t* sourceBase, void* destinationBase, uint32_t valueSize,
                        const ZtsConverter& c, uint32_t first, uint32_t samples) {
    c.convertRun(sourceBase + uint64_t(first) * (c.strideBits / 8),
                 static_cast<uint8_t*>(destinationBase) + uint64_t(first) * c.elementCount * valueSize, samples, c);
    return true;
}

namespace {

// Writes count values produced by next() in the destination type.
template <class Next>
void FillNumbers(void* destination, uint32_t count, uint8_t type, Next next) {
    uint8_t* out = static_cast<uint8_t*>(destination);
    // The tag's type selects the instantiation, so the switch runs once and not per value. Signed
    // and unsigned types of one size share a case because their stored bits are equal.
    auto fill = [&](auto tag) {
        using T = decltype(tag);
        for (uint32_t i = 0; i < count; ++i, out += sizeof(T)) {
            const uint32_t n = next();
            if constexpr (kReal<T>) {
                StoreAt<T>(out, T(n));
            } else {
                // Numbers too large for the target keep their low-order bits: 300 is stored as 44
                // in a Byte.
                StoreAt<T>(out, static_cast<T>(uint64_t(n)));
            }
        }
    };
    switch (type) {
        case kZtsChar:
        case kZtsByte: fill(uint8_t()); break;
        case kZtsShort:
        case kZtsWord: fill(uint16_t()); break;
        case kZtsLong:
        case kZtsDword: fill(uint32_t()); break;
        case kZtsInt64:
        case kZtsQword:
        case kZtsTime64: fill(uint64_t()); break;
        case kZtsFloat: fill(float()); break;
        case kZtsDouble: fill(double()); break;
        default: break;
    }
}

}  // namespace

// Numbering is one-based: first = 0 and count = 3 write 1, 2, 3.
void FillSampleNumbers(void* destination, uint32_t first, uint32_t count, uint8_t type) {
    uint32_t n = first;
    FillNumbers(destination, count, type, [&] { return ++n; });
}

void FillValue(void* destination, uint32_t value, uint32_t count, uint8_t type) {
    FillNumbers(destination, count, type, [&] { return value; });
}

bool ZtsConverterFits(const ZtsConverter& c, uint32_t recordBytes) {
    if (c.elementBits == 0 || !c.convertRun) return true;
    // A sample must end within both the record and its own stride.
    const uint64_t limit = std::min<uint64_t>(recordBytes, c.strideBits / 8);
    if (c.convertRun == &CopySamples) return c.strideBits / 8 <= recordBytes;
    // Compared in bits: three 5-bit elements from bit 20 end at bit 35 and need 5 bytes.
    if (c.elementBits % 8 != 0) return c.bitOffset + uint64_t(c.elementCount) * c.elementBits <= limit * 8;
    // Uses the source type's size because Walk steps by it: three Shorts from bit 96 end at byte
    // 12 + 6 = 18.
    return c.bitOffset / 8 + uint64_t(c.elementCount) * ZtsConverterValueSize(c.sourceType) <= limit;
}

}  // namespace tessaro
