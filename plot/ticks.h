// Tick steps, tick positions and tick-label texts shared by the axes and the grid,
// and the degrees-minutes-seconds text of a coordinate.
//
// Plain functions without state; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro {

// A tick step of 1, 2 or 5 times a power of ten for a span cut into parts: with
// c = |span / parts| and p the largest power of ten not above c, 5p when c > 5p, else
// 2p when c > 2p, else p. 0 for a span of 0 (or anything not finite).
double NiceTickStep(double span, double parts);

// Tick-label decimals of a step: 0 when log10(step) is not negative, else the integer
// part of |log10(step)| + 0.9.
int TickDecimals(double step);

// The most ticks a range may have before its step counts as unusable.
inline constexpr double kMaxTicks = 1000;
// Parts of the span for the step that replaces an unusable one.
inline constexpr double kReplacementTickParts = 5;

// The step to draw a range from lo to hi with: the given step, unless it is not a
// positive finite number or gives more than kMaxTicks ticks over the range; then
// NiceTickStep of the span in kReplacementTickParts parts (0 when even that fails).
double UsableTickStep(double step, double lo, double hi);

// The step to draw ticks at when ticks `step` apart would stand fewer than minPixels
// apart at pixelsPerUnit (their labels would run into each other): the smallest of
// step times 2, 5, 10, 20, 50, 100 ... that keeps them minPixels apart, so every tick
// drawn is one of the step's. The step itself when it already does, or when the
// step or the scale is not a positive finite number.
double SpreadTickStep(double step, double pixelsPerUnit, double minPixels);

// Tick candidates: from n * step with n = lo / step - 1 truncated toward zero, going
// up by step (in single precision when asked, as the grid does) while not above upTo.
// The walk stops as well when an addition no longer moves the value or after
// kMaxTicks * 10 candidates. Empty for a step that is not positive.
std::vector<double> TickCandidates(double lo, double upTo, double step, bool singlePrecisionStep = false);

// The plain text of a value with the decimals (0 to 9) and "." as separator; a value
// that rounds to zero is written without a minus sign.
std::string PlainNumberText(double value, int decimals);

// A locale number format as the axes keep it (the localizer's record with owned
// separator texts).
struct LabelNumberFormat {
    uint32_t digits = 0;  // replaced by the range's decimals when labels are made
    uint32_t leadingZero = 1;
    uint32_t grouping = 3;
    std::u16string decimalSep = u".";
    std::u16string thousandSep = u",";
    uint32_t negativeOrder = 1;
};

// A tick label: PlainNumberText with the decimals, then through the localizer's
// number formatting with the format (its digits set to the decimals). UTF-8, at most
// 259 characters.
std::string LocalTickLabel(double value, int decimals, const LabelNumberFormat& format);

// Degrees, minutes and seconds of a value in degrees: "%3d°%2d'%2d\"" with whole
// seconds when the seconds lie within 0.05 of an integer (the truncated seconds are
// printed), else "%3d°%2d'%2.1f\"". The sign is written with the degrees, so values
// between -1 and 0 keep it (" -0°30' 0\""). UTF-8; empty for a value that is not
// finite.
std::string FormatDegrees(double value);

}  // namespace tessaro
