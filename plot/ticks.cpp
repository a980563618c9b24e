/*
 * Chooses axis tick steps, lists tick positions and writes numbers and angles as labels.
 * NiceTickStep answers 0 for a span it cannot divide, and TickCandidates turns a step of 0 into an
 * empty list. LocalTickLabel starts from the text of PlainNumberText and applies the caller's
 * separators and digit grouping to it.
 */
#include "plot/ticks.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <system_error>

#include "base/localizer.h"

namespace tessaro {

double NiceTickStep(double span, double parts) {
    const double c = std::fabs(span / parts);
    if (!std::isfinite(c) || c == 0) return 0;
    // p becomes the power of ten at or below c, and the step 1, 2 or 5 times p: span 10 in 3 parts
    // gives c 3.33 and step 2. The comparisons are strict, so a c of exactly 5 also gives 2.
    double p = std::pow(10.0, std::floor(std::log10(c)));
    // log10 may land a hair off at exact powers of ten.
    if (p > c) p /= 10;
    if (p * 10 <= c) p *= 10;
    if (c > 5 * p) return 5 * p;
    if (c > 2 * p) return 2 * p;
    return p;
}

int TickDecimals(double step) {
    if (!(step > 0) || !std::isfinite(step)) return 0;
    const double l = std::log10(step);
    if (l >= 0) return 0;
    // Adding 0.9 before truncating rounds most fractions up: 0.05 gives 1.3 + 0.9 and so 2
    // decimals, while 0.1 gives 1.9 and stays at 1.
    return int(std::fabs(l) + 0.9);
}

double UsableTickStep(double step, double lo, double hi) {
    const double span = std::fabs(hi - lo);
    if (std::isfinite(step) && step > 0 && span / step <= kMaxTicks) return step;
    return NiceTickStep(span, kReplacementTickParts);
}

double SpreadTickStep(double step, double pixelsPerUnit, double minPixels) {
    const double pixels = std::fabs(pixelsPerUnit);
    if (!(step > 0) || !std::isfinite(step) || !(pixels > 0) || !std::isfinite(pixels)) return step;
    // 2, 5, 10, then ten times those, and so on; 60 rounds reach 10^20 steps.
    constexpr double kFactors[] = {2, 5, 10};
    double candidate = step, decade = 1;
    for (int round = 0; round < 60 && candidate * pixels < minPixels; ++round) {
        if (round > 0 && round % 3 == 0) decade *= 10;
        // Built from the original step each time: step 0.5 at 10 pixels per unit with a minimum of
        // 40 tries 1, 2.5 and 5, and stops at 5 with 50 pixels.
        candidate = step * decade * kFactors[round % 3];
    }
    return std::isfinite(candidate) ? candidate : step;
}

std::vector<double> TickCandidates(double lo, double upTo, double step, bool singlePrecisionStep) {
    std::vector<double> out;
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(lo) || !std::isfinite(upTo)) return out;
    // The first candidates can lie below lo: lo 7, step 2 and upTo 12 give 4, 6, 8, 10 and 12.
    const double n = std::trunc(lo / step - 1);
    const double add = singlePrecisionStep ? double(float(step)) : step;
    if (!(add > 0)) return out;
    constexpr size_t kMaxCandidates = size_t(kMaxTicks) * 10;
    for (double t = n * step; t <= upTo && out.size() < kMaxCandidates;) {
        out.push_back(t);
        const double next = t + add;
        // A step too small to change t would repeat the same value up to the cap.
        if (next == t) break;
        t = next;
    }
    return out;
}

std::string PlainNumberText(double value, int decimals) {
    const int d = std::clamp(decimals, 0, 9);
    // "-0.00" would show for a value that rounds to zero.
    if (std::fabs(value) < 0.5 * std::pow(10.0, -d)) value = 0;
    return Utf16ToUtf8(Localizer::NumberText(value, d));
}

std::string LocalTickLabel(double value, int decimals, const LabelNumberFormat& format) {
    const int d = std::clamp(decimals, 0, 9);
    const std::string plain = PlainNumberText(value, d);
    Localizer::NumberFormat f;
    f.numDigits = uint32_t(d);
    f.leadingZero = format.leadingZero;
    f.grouping = format.grouping;
    f.decimalSep = format.decimalSep.c_str();
    f.thousandSep = format.thousandSep.c_str();
    f.negativeOrder = format.negativeOrder;
    char16_t out[Localizer::kMaxString];
    const std::u16string text = Utf8ToUtf16(plain);
    // A result of 0 counts as failure, and the label falls back to the plain text.
    if (Localizer::FormatNumberWith(f, text.c_str(), out, Localizer::kMaxString, d) == 0) return plain;
    return Utf16ToUtf8(out);
}

std::string FormatDegrees(double value) {
    if (!std::isfinite(value)) return {};
    const double a = std::fabs(value);
    const double d = std::trunc(a);
    const double m = (a - d) * 60;
    const double mi = std::trunc(m);
    const double s = std::fabs(m - mi) * 60;
    const double si = std::trunc(s);
    // Numbers through to_chars: the seconds keep "." whatever the process locale.
    auto field = [](double v, int width, int decimals) {
        // Holds even the largest double, which has 309 digits before the point.
        char buffer[400];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
        std::string t(buffer, r.ec == std::errc() ? r.ptr : buffer);
        if (int(t.size()) < width) t.insert(0, size_t(width) - t.size(), ' ');
        return t;
    };
    std::string degrees = field(d, 0, 0);
    // The sign comes from value, since the degrees were taken from its magnitude: -0.5 still shows
    // as -0 degrees.
    if (value < 0) degrees.insert(0, "-");
    if (degrees.size() < 3) degrees.insert(0, 3 - degrees.size(), ' ');
    const bool whole = std::fabs(s - std::round(s)) < 0.05;
    return degrees + "\u00b0" + field(mi, 2, 0) + "'" + (whole ? field(si, 2, 0) : field(s, 2, 1)) + "\"";
}

}  // namespace tessaro
