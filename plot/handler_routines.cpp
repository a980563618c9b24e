/*
 * Turns catalogue numbers into display values and text, falling back to unlocalized text when the
 * localizer gives nothing, and gathers running statistics over cell values.
 */
#include "plot/handler_routines.h"

#include <cmath>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"

namespace tessaro {

double SampleValueOf(const IParameterValues& values, SampleRef sample, int32_t id) {
    double v = 0;
    int32_t precision = 0;
    values.ReadSampleValue(sample, id, 0, v, precision);
    return v;
}

DisplayRange GetDisplayRange(const ParameterEntry& entry, int32_t unitSystem) {
    if (unitSystem == kUnitsMetric)
        return {entry.minimum * entry.rawScale, entry.maximum * entry.rawScale,
                entry.step * entry.rawScale};
    const double scale = entry.rawScale * entry.englishFactor;
    return {entry.minimum * scale + entry.englishOffset,
            entry.maximum * scale + entry.englishOffset, entry.step * scale};
}

std::u16string FormatNumber(const ParameterTable& catalog, int decimals, double value) {
    constexpr int kBuffer = 260;
    // Goes to the localizer, and is itself the answer when that reports 0 or less; negative
    // decimals count as 0 in both calls.
    const std::u16string plain = Localizer::NumberText(value, decimals < 0 ? 0 : decimals);
    char16_t out[kBuffer] = {};
    if (catalog.GetLocalizer().FormatNumber(plain.c_str(), out, kBuffer,
                                            decimals < 0 ? 0 : decimals) <= 0)
        return plain;
    return out;
}

// Adds to what is already gathered, so several columns can be fed in turn; null flags count every
// value.
void CellStatistics::Add(const float* values, const uint8_t* flags, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (flags && flags[i] != 0) continue;
        const double v = values[i];
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
        ++count;
        sum += v;
        sumOfSquares += v * v;
    }
}

CellStatistics ComputeCellStatistics(const std::vector<float>& values,
                                     const std::vector<uint8_t>& flags) {
    CellStatistics s;
    // A flag list shorter than the values is ignored as a whole, since Add reads one flag per
    // value: 3 flags for 5 values count all 5.
    s.Add(values.data(), flags.size() >= values.size() ? flags.data() : nullptr, values.size());
    return s;
}

}  // namespace tessaro
