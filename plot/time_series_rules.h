// The window-free rules of the time-series plot: where a sample sits along the x axis,
// how the heading corrections fold into a full circle, the legends and fixed ranges of
// the three integer-code quantities, and which values count as missing.
//
// Plain functions and values; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

// The x parameters the plot places samples by.
inline constexpr int32_t kSeriesXSample = 10035;
inline constexpr int32_t kSeriesXTrack = 10056;
inline constexpr int32_t kSeriesXDmg = 10057;

// The x extent of one sample: its left end, centre and right end.
struct SamplePosition {
    double x0 = 0;
    double x = 0.5;
    double x1 = 1;
};

// The values a sample's position is made from (display units).
struct SamplePositionValues {
    double sample = 0;                                           // 10035
    double startLocation = 0, midLocation = 0, endLocation = 0;  // 10162..10164 (stations)
    double startTrack = 0, endTrack = 0;                         // 10071, 10072
    double startDmg = 0, dmg = 0;                                // 10128, 10057
};

// Where the sample goes for the x parameter: "Sample" 1 wide centred on the sample
// number; a station transect (stationary) by its start, mid and end location; "Track"
// from the start to the end track; "DMG" from the start DMG to the DMG, each centred on
// the mean of its ends. Any other parameter keeps the previous position.
SamplePosition PositionOf(int32_t xParameter, bool stationary, const SamplePositionValues& v,
                          const SamplePosition& previous);

// A heading plus its correction, folded into 0 <= value < 360 (one turn either way).
double FoldHeading(double heading, double correction);

// The integer-code quantities: water profiling (10146), track reference (10147) and
// depth reference (10148).
bool IsCodeParameter(int32_t id);
// The title string of a code quantity (26713, 26711, 26712); 0 for any other.
uint32_t CodeTitleId(int32_t id);
// The largest code of a code quantity (4, 5, 3); 0 for any other.
int32_t CodeRangeMaximum(int32_t id);
// The legend name of a code quantity: the title followed by one line per code
// ("\n 1 - 3MHz BT", ...); the title alone for any other id.
std::u16string CodeLegendName(int32_t id, const std::u16string& title);

// Pitch and roll values the record marks as missing: a value whose tenfold, truncated,
// is 32639.
bool IsMissingAttitude(double value);


// ---- the stationary program's form: samples are stations ----

// The stationary code quantities: water profiling (10118), track reference (10119) and
// depth reference (10120).
bool IsStationCodeParameter(int32_t id);
// Their axis titles (the same texts as the moving-boat codes'); 0 for any other id.
uint32_t StationCodeTitleId(int32_t id);
// Their largest codes (4, 3, 3); 0 for any other id.
int32_t StationCodeMaximum(int32_t id);
// The legend text: the title, then one line per code; code 0 reads invalidText and the
// track reference's code 3 systemDefault. The title alone for any other id.
std::u16string StationCodeLegendName(int32_t id, const std::u16string& title,
                                     const std::u16string& invalidText,
                                     const std::u16string& systemDefault);

// The values a station's x extent is made from (display units).
struct StationPositionValues {
    double sample = 0;                                           // 10035
    double startLocation = 0, midLocation = 0, endLocation = 0;  // 10162..10164
    double startTrack = 0, endTrack = 0;                         // 10071, 10072
    double startDmg = 0, dmg = 0;                                // 10128, 10057
};
// Where a station goes for the x parameter: "Sample" 1 wide about its number, "Mid
// Location" (10163) from its start to its end location, "Track" and "DMG" between their
// ends about the middle; any other parameter 0 to 1 about 0.5.
SamplePosition StationPositionOf(int32_t xParameter, const StationPositionValues& v);

// The instrument's alignment to the section in degrees, -180 to 180: the tagline's
// azimuth less a quarter turn less the heading, both raw in hundredths of a degree.
double StationAlignmentDegrees(double rawTaglineAzimuth, double rawHeading);

}  // namespace tessaro
