// Means and population standard deviations of arrays of single- and double-precision
// numbers, as the discharge summary, the transect-list statistics, the moving-bed tests
// and the compass calibration print them. The rounding is part of what the user sees
// (means and COVs printed to three decimals), so each function fixes its arithmetic:
//
// - MeanOfFloats keeps its running sum in single precision, rounded after every
//   addition, and divides in single precision.
// - StdDevOfFloats takes the mean in double precision (no single-precision rounding of
//   the sum), rounds each deviation to single precision and squares and sums it in
//   double precision; divisor n (population form, not n - 1).
// - MeanOfDoubles and StdDevOfDoubles work in double precision throughout, divisor n.
//
// Values are taken in index order; a count of 0 gives 0 without reading the array.
// Pure computation, any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessaro {

// The sum of the values in T, eight per step and then the rest one by one. Every
// addition is written out in index order, so the unrolled loop gives the same bits as
// a plain one; in float the sum is rounded to single precision after every addition.
template <class T>
T SumInOrder(const T* values, size_t count) {
    T sum = 0;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        sum += values[i];
        sum += values[i + 1];
        sum += values[i + 2];
        sum += values[i + 3];
        sum += values[i + 4];
        sum += values[i + 5];
        sum += values[i + 6];
        sum += values[i + 7];
    }
    for (; i < count; ++i) sum += values[i];
    return sum;
}

float MeanOfFloats(const float* values, uint32_t count);
double MeanOfDoubles(const double* values, uint32_t count);
double StdDevOfFloats(const float* values, uint32_t count);
double StdDevOfDoubles(const double* values, uint32_t count);

}  // namespace tessaro
