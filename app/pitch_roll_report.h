// The pitch and roll statistics of a measurement's samples, as the frame's hidden
// command (Ctrl+Shift+C) shows them: the smallest, largest and mean pitch and roll, their
// population standard deviations and the standard deviation of their sample-to-sample
// change ("ROC"), which tells how steady the boat was.
//
// The change series holds the differences of neighbouring samples, from the second
// sample's on (one element fewer than the samples; none for a single sample, whose ROC
// deviation is 0). Pure computation over the borrowed catalogue and list.
#pragma once

#include <string>

namespace tessaro {

class ParameterCatalog;
class SampleList;

struct PitchRollStatistics {
    struct Series {
        double minimum = 0.0, maximum = 0.0, mean = 0.0, deviation = 0.0, changeDeviation = 0.0;
    };
    Series pitch, roll;
};

// The statistics of pitch (10002) and roll (10003) in display units over the list in
// its order; false (nothing computed) for an empty list.
bool ComputePitchRollStatistics(const ParameterCatalog& catalog, const SampleList& samples,
                                PitchRollStatistics& out);

// A number as the system's variant conversion writes it: up to 15 significant digits,
// with the user's decimal separator.
std::string VariantNumberText(double value, const std::string& decimalSeparator);

// The report's text: "Min. Pitch = " ... "SDev. of Roll ROC = ", one line each, an empty
// line between pitch and roll, no line end after the last. Fixed English labels.
std::string PitchRollReportText(const PitchRollStatistics& statistics,
                                const std::string& decimalSeparator);

inline constexpr const char* kPitchRollReportCaption = "Compass Statistics";

}  // namespace tessaro
