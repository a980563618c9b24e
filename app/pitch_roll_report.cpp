/*
 * Turns the samples of a measurement into pitch and roll statistics and writes them out as text.
 * ComputePitchRollStatistics gathers one series for each angle, SeriesOf reduces a series to its
 * figures, and PitchRollReportText lays them out with VariantNumberText. For an empty list the
 * output structure is left untouched, so a caller must look at the result before making the
 * report.
 */
#include "app/pitch_roll_report.h"

#include <vector>

#include "base/localizer.h"
#include "base/numeric.h"
#include "catalogue/parameter_catalog.h"
#include "processing/sample_record.h"
#include "processing/statistics.h"

namespace tessaro {

namespace {

PitchRollStatistics::Series SeriesOf(const std::vector<double>& values) {
    PitchRollStatistics::Series s;
    const uint32_t n = uint32_t(values.size());
    s.minimum = ArrayMin(values.data(), n);
    s.maximum = ArrayMax(values.data(), n);
    s.mean = MeanOfDoubles(values.data(), n);
    s.deviation = StdDevOfDoubles(values.data(), n);
    std::vector<double> changes;
    changes.reserve(values.size());
    // Steady drift does not count as unsteadiness here: 1, 2, 3 has the changes 1, 1 and a change
    // deviation of 0, though the values themselves deviate. Starting at 1 leaves the changes empty
    // for a single sample.
    for (size_t i = 1; i < values.size(); ++i) changes.push_back(values[i] - values[i - 1]);
    s.changeDeviation = StdDevOfDoubles(changes.data(), uint32_t(changes.size()));
    return s;
}

}  // namespace

bool ComputePitchRollStatistics(const ParameterCatalog& catalog, const SampleList& samples,
                                PitchRollStatistics& out) {
    if (samples.Count() == 0) return false;
    std::vector<double> pitch, roll;
    pitch.reserve(size_t(samples.Count()));
    roll.reserve(size_t(samples.Count()));
    for (int i = 0; i < samples.Count(); ++i) {
        const SampleRecord& r = *samples.At(i);
        double value = 0.0;
        int32_t precision = 0;
        catalog.GetSampleValue(r, 10002, value, precision);
        pitch.push_back(value);
        // Reset so that a roll the catalogue does not set counts as 0 instead of repeating the
        // pitch. Both series keep one value per sample.
        value = 0.0;
        catalog.GetSampleValue(r, 10003, value, precision);
        roll.push_back(value);
    }
    out.pitch = SeriesOf(pitch);
    out.roll = SeriesOf(roll);
    return true;
}

std::string VariantNumberText(double value, const std::string& decimalSeparator) {
    std::string text = Utf16ToUtf8(Localizer::NumberText(value, -1));
    // A number has at most one point, so one replacement is enough: 1.25 with "," becomes "1,25".
    const size_t point = text.find('.');
    if (point != std::string::npos) text.replace(point, 1, decimalSeparator);
    return text;
}

std::string PitchRollReportText(const PitchRollStatistics& statistics,
                                const std::string& decimalSeparator) {
    std::string text;
    const auto series = [&](const PitchRollStatistics::Series& s, const char* name, bool last) {
        const auto line = [&](const char* label, double value, bool end) {
            text += label;
            text += name;
            text += " = ";
            text += VariantNumberText(value, decimalSeparator);
            if (end) text += "\n";
        };
        const std::string roc = std::string(name) + " ROC";
        line("Min. ", s.minimum, true);
        line("Max. ", s.maximum, true);
        line("Mean ", s.mean, true);
        line("SDev. of ", s.deviation, true);
        // Written apart from the other lines because its line end depends on whether another
        // series follows.
        text += "SDev. of " + roc + " = " + VariantNumberText(s.changeDeviation, decimalSeparator);
        if (!last) text += "\n";
    };
    series(statistics.pitch, "Pitch", false);
    // The pitch series has already ended its last line, so this second line end makes the empty
    // line.
    text += "\n";
    series(statistics.roll, "Roll", true);
    return text;
}

}  // namespace tessaro
