/*
 * Reduces an array to its mean or population standard deviation, the latter in two passes: first
 * the mean, then the squared deviations from it. StdDevOfDoubles builds on MeanOfDoubles, while
 * StdDevOfFloats sums for itself because MeanOfFloats would round its mean to single precision.
 */
#include "processing/statistics.h"

#include <cmath>

namespace tessaro {

float MeanOfFloats(const float* values, uint32_t count) {
    if (count == 0) return 0.0f;
    return SumInOrder(values, size_t(count)) / static_cast<float>(count);
}

double MeanOfDoubles(const double* values, uint32_t count) {
    if (count == 0) return 0.0;
    return SumInOrder(values, size_t(count)) / count;
}

double StdDevOfFloats(const float* values, uint32_t count) {
    if (count == 0) return 0.0;
    double sum = 0.0;
    for (uint32_t i = 0; i < count; ++i) sum += values[i];
    const double mean = sum / count;
    // For 1, 2, 3, 4 the mean is 2.5, the squares add up to 5 and the result is sqrt(5 / 4), about
    // 1.118.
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
