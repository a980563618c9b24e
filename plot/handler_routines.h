// Routines the graph handlers share: a sample's value, the fixed display range of a
// catalogue entry, the number text of a tooltip and statistics of a column of cell
// values. They read either program's catalogue: values through the value interface
// (catalogue/parameter_value_source.h), numbers in the catalogue's localizer.
//
// Plain functions; user-interface thread (they read the catalogue).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/parameter_value_source.h"

namespace tessaro {

class ParameterTable;
struct ParameterEntry;
struct SampleRecord;

// A sample's value of a per-sample id in display units; 0 when it has none.
double SampleValueOf(const IParameterValues& values, SampleRef sample, int32_t id);
inline double SampleValueOf(const IParameterValues& values, const SampleRecord& sample,
                            int32_t id) {
    return SampleValueOf(values, SampleRef::River(sample), id);
}

// The entry's fixed axis range in display units. Metric units: each stored value x raw
// scale. English units: minimum and maximum x raw scale x English factor + English
// offset; the step, a difference, x raw scale x English factor only (a step of 2 degC
// reads 3.6 degF).
struct DisplayRange {
    double minimum = 0;
    double maximum = 0;
    double step = 0;
};
DisplayRange GetDisplayRange(const ParameterEntry& entry, int32_t unitSystem);

// The value with the decimals, then in the user's number format (the catalogue's
// localizer: separators, grouping, leading zero, negative form); at most 259
// characters.
std::u16string FormatNumber(const ParameterTable& catalog, int decimals, double value);

// Over the values whose flag is 0: minimum (99999999.9 when there is none), maximum
// (-99999999.9), count, sum and sum of squares.
struct CellStatistics {
    double minimum = 99999999.9;
    double maximum = -99999999.9;
    int64_t count = 0;
    double sum = 0;
    double sumOfSquares = 0;

    void Add(const float* values, const uint8_t* flags, size_t n);
};
CellStatistics ComputeCellStatistics(const std::vector<float>& values,
                                     const std::vector<uint8_t>& flags);

}  // namespace tessaro
