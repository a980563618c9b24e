/*
 * Maps numeric parameter ids to plot positions, titles, code ranges and legend texts, and folds
 * angles into one turn. One set of functions serves moving-boat samples, the other stations, which
 * have ids of their own but share the title table. Each function works from its arguments alone,
 * so calls need no order. A caller without a previous position passes a default SamplePosition,
 * which spans 0 to 1.
 */
#include "plot/time_series_rules.h"

#include <cmath>

namespace tessaro {

SamplePosition PositionOf(int32_t xParameter, bool stationary, const SamplePositionValues& v,
                          const SamplePosition& previous) {
    // Tested before stationary, so a sample axis keeps its slots for stations too: sample 7 spans
    // 6.5 to 7.5 and touches sample 8.
    if (xParameter == kSeriesXSample) return {v.sample - 0.5, v.sample, v.sample + 0.5};
    // Catches every remaining parameter, so a stationary transect never reaches the track, DMG or
    // previous cases.
    if (stationary) return {v.startLocation, v.midLocation, v.endLocation};
    if (xParameter == kSeriesXTrack)
        return {v.startTrack, (v.startTrack + v.endTrack) / 2, v.endTrack};
    if (xParameter == kSeriesXDmg) return {v.startDmg, (v.startDmg + v.dmg) / 2, v.dmg};
    return previous;
}

double FoldHeading(double heading, double correction) {
    // Only one turn is taken off or added, so the sum must lie from -360 to below 720: 350 + 20
    // gives 10, and 5 - 10 gives 355.
    double value = heading + correction;
    if (value >= 360) value -= 360;
    else if (value < 0) value += 360;
    return value;
}

bool IsCodeParameter(int32_t id) { return id == 10146 || id == 10147 || id == 10148; }

uint32_t CodeTitleId(int32_t id) {
    switch (id) {
        case 10146: return 26713;
        case 10147: return 26711;
        case 10148: return 26712;
        default: return 0;
    }
}

int32_t CodeRangeMaximum(int32_t id) {
    switch (id) {
        case 10146: return 4;
        case 10147: return 5;
        case 10148: return 3;
        default: return 0;
    }
}

// The lines must run from code 0 to CodeRangeMaximum, so a new code needs a change in both.
std::u16string CodeLegendName(int32_t id, const std::u16string& title) {
    std::u16string name = title;
    switch (id) {
        case 10146:
            for (const char16_t* line : {u"\n 0 - ", u"\n 1 - 3MHz HD", u"\n 2 - 3MHz IC",
                                         u"\n 3 - 1MHz HD", u"\n 4 - 1MHz IC"})
                name += line;
            break;
        case 10147:
            for (const char16_t* line : {u"\n 0 - ", u"\n 1 - 3MHz BT", u"\n 2 - 1MHz BT",
                                         u"\n 3 - GGA", u"\n 4 - VTG", u"\n 5 - "})
                name += line;
            break;
        case 10148:
            for (const char16_t* line : {u"\n 0 - ", u"\n 1 - VB", u"\n 2 - 3MHz", u"\n 3 - 1MHz"})
                name += line;
            break;
        default: break;
    }
    return name;
}

bool IsMissingAttitude(double value) {
    // Truncation lets a small excess through: 3263.95 becomes 32639.5, then 32639, and counts as
    // missing, while 3264 gives 32640 and does not. Infinity and NaN are not missing.
    const double tenfold = std::trunc(value * 10);
    return std::isfinite(tenfold) && tenfold == 32639;
}


bool IsStationCodeParameter(int32_t id) { return id >= 10118 && id <= 10120; }

uint32_t StationCodeTitleId(int32_t id) {
    switch (id) {
        case 10118: return CodeTitleId(10146);
        case 10119: return CodeTitleId(10147);
        case 10120: return CodeTitleId(10148);
        default: return 0;
    }
}

int32_t StationCodeMaximum(int32_t id) {
    switch (id) {
        case 10118: return 4;
        case 10119:
        case 10120: return 3;
        default: return 0;
    }
}

std::u16string StationCodeLegendName(int32_t id, const std::u16string& title,
                                     const std::u16string& invalidText,
                                     const std::u16string& systemDefault) {
    std::u16string name = title;
    // Leaving here keeps the code 0 line off other ids and lets the default case below stand for
    // 10120 alone.
    if (!IsStationCodeParameter(id)) return name;
    name += u"\n 0 - ";
    name += invalidText;
    switch (id) {
        case 10118:
            for (const char16_t* line :
                 {u"\n 1 - 3MHz HD", u"\n 2 - 3MHz IC", u"\n 3 - 1MHz HD", u"\n 4 - 1MHz IC"})
                name += line;
            break;
        case 10119:
            name += u"\n 1 - 3MHz BT\n 2 - 1MHz BT\n 3 - ";
            name += systemDefault;
            break;
        default: name += u"\n 1 - VB\n 2 - 3MHz\n 3 - 1MHz"; break;
    }
    return name;
}

SamplePosition StationPositionOf(int32_t xParameter, const StationPositionValues& v) {
    switch (xParameter) {
        case 10035: return {v.sample - 0.5, v.sample, v.sample + 0.5};
        case 10163: return {v.startLocation, v.midLocation, v.endLocation};
        case 10056: return {v.startTrack, (v.startTrack + v.endTrack) / 2, v.endTrack};
        case 10057: return {v.startDmg, (v.startDmg + v.dmg) / 2, v.dmg};
        // The default SamplePosition is 0, 0.5, 1; unlike PositionOf, no earlier position is
        // carried over.
        default: return {};
    }
}

double StationAlignmentDegrees(double rawTaglineAzimuth, double rawHeading) {
    // 9000 is the quarter turn in hundredths. Raw values of 1000 and 30000 give -380, folded to
    // -20. With both raws from 0 to 36000 the difference stays within -450 to 270, so one turn is
    // enough.
    double degrees = (rawTaglineAzimuth - 9000 - rawHeading) * 0.01;
    if (degrees < -180) degrees += 360;
    else if (degrees > 180) degrees -= 360;
    return degrees;
}

}  // namespace tessaro
