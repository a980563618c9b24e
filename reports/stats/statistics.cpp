#include "reports/stats/statistics.h"

#include <cmath>

namespace tessaro {

namespace {

// The sum of the values in T, eight per step and then the rest one by one. Every
// addition is written out in index order, so the unrolled loop gives the same bits as
// a plain one; in float the sum is rounded to single precision after every addition.
template <class T>
T SumInOrder(const T* values, uint32_t count) {
    T sum = 0;
    uint32_t i = 0;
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

}  // namespace

float MeanOfFloats(const float* values, uint32_t count) {
    if (count == 0) return 0.0f;
    return SumInOrder(values, count) / static_cast<float>(count);
}

double MeanOfDoubles(const double* values, uint32_t count) {
    if (count == 0) return 0.0;
    return SumInOrder(values, count) / count;
}

double StdDevOfFloats(const float* values, uint32_t count) {
    if (count == 0) return 0.0;
    double sum = 0.0;
    for (uint32_t i = 0; i < count; ++i) sum += values[i];
    const double mean = sum / count;
    double squares = 0.0;
    for (uint32_t i = 0; i < count; ++i) {
        const double deviation = static_cast<float>(mean - values[i]);
        squares += deviation * deviation;
    }
    return std::sqrt(squares / count);
}

double StdDevOfDoubles(const double* values, uint32_t count) {
    if (count == 0) return 0.0;
    const double mean = MeanOfDoubles(values, count);
    double squares = 0.0;
    for (uint32_t i = 0; i < count; ++i) {
        const double deviation = mean - values[i];
        squares += deviation * deviation;
    }
    return std::sqrt(squares / count);
}

}  // namespace tessaro
