// The value converter matrix: one member of fixed-size binary samples (an element or all
// elements of an array, byte-aligned or a bit field) read over a run of samples into a
// plain array of a requested type and units, by one specialised function chosen once per
// setup. Every cell of the matrix is a template instance of one of five rules: plain
// conversion, integer-scaled, real-scaled, bit-field extraction and block copy.
//
// Integer results keep the low-order bits of the value (two's complement wrap-around);
// real to integer truncates toward zero first. Nothing is clamped. A real value whose
// truncation lies outside the intermediate integer (32 bits for targets up to Long, 64
// bits for Dword, Int64 and Qword) wraps modulo that width as well; NaN and infinities
// give 0.
//
// The tables are constant (built at compile time) and shared by all threads. A
// ZtsConverter is a plain value owned by its caller; converters only read it, so any
// number of threads may convert through one descriptor once it is set up. Converters
// check no bounds: the caller guarantees that source and destination hold every
// addressed value (see ZtsConverterFits).
#pragma once

#include <cstdint>

#include "records/sample_record_info.h"
#include "records/zts_units.h"

namespace tessaro {

enum class ConverterKind : uint8_t { Plain = 0, IntegerScaled = 1, RealScaled = 2 };

struct ZtsConverter;
using ZtsRunConverter = void (*)(const uint8_t* source, void* destination, uint32_t samples,
                                 const ZtsConverter& converter);
using ZtsElementConverter = void (*)(const uint8_t* source, void* destination, const ZtsConverter& converter);

struct ZtsConverter {
    uint8_t sourceType = 0;
    uint8_t targetType = 0;
    uint32_t strideBits = 0;
    int32_t sourceIndex = 0;  // the caller's own identifier; no converter reads it
    uint32_t elementIndex = 0;
    ZtsUnitConversion conversion;
    uint32_t bitOffset = 0;
    uint32_t elementBits = 0;  // 0 for a member without storage (the sample number)
    uint8_t fillPattern[8] = {};
    uint8_t noDataValue[8] = {};  // the fill pattern in the target type and units
    uint32_t elementCount = 0;
    ZtsRunConverter convertRun = nullptr;
    ZtsElementConverter convertElement = nullptr;
};

// Byte size of a value of a type code as the converters write it (FixedString counts
// as Char); 0 for codes the matrix does not cover.
uint32_t ZtsConverterValueSize(uint8_t type);

// Fills the descriptor for a looked-up field. elementIndex < 0 addresses every element;
// requestedType 0 asks for the stored type without a unit conversion, else Double.
// Always true; convertRun may be empty (test it before converting).
bool SetupZtsConverter(const FieldLocator& locator, int32_t elementIndex, int32_t sourceIndex, uint32_t strideBits,
                       uint8_t requestedType, ZtsConverter& converter);
bool SetupZtsConverterExplicit(uint8_t sourceType, uint32_t elementBits, uint32_t elementCount,
                               uint32_t strideBits, uint16_t byteOffset, int32_t elementIndex, int32_t sourceIndex,
                               uint8_t targetType, const ZtsUnitConversion& conversion, ZtsConverter& converter);
// Retargets the units (and the type when newType is not 0); false when no run
// converter exists afterwards (then element converter and no-data value are kept).
bool RescaleZtsConverter(ZtsConverter& converter, double factor, double offset, uint8_t newType);

ZtsRunConverter SelectRunConverter(const ZtsConverter& converter);
ZtsElementConverter SelectElementConverter(const ZtsConverter& converter);

// Runs convertRun from sample first: the source base moves by first x strideBits / 8
// bytes, the destination base by first x elementCount x valueSize bytes.
bool ConvertSampleRange(const uint8_t* sourceBase, void* destinationBase, uint32_t valueSize,
                        const ZtsConverter& converter, uint32_t first, uint32_t samples);

// first + 1 .. first + count (unsigned 32-bit counting) in the destination type.
void FillSampleNumbers(void* destination, uint32_t first, uint32_t count, uint8_t type);
// count copies of value in the destination type.
void FillValue(void* destination, uint32_t value, uint32_t count, uint8_t type);

// True when a run over samples records of recordBytes bytes each reads only inside
// them (the addressed elements at their source size, or the bit field's bits).
bool ZtsConverterFits(const ZtsConverter& converter, uint32_t recordBytes);

}  // namespace tessaro
