// The value types that the parameter catalogue hands to the views besides single
// numbers: per-cell profiles (CellValues), choice lists for the dialogs (ChoiceList)
// and the ids of the catalogue's label lists; and the free helpers around them: storing
// an edited value into a sample, the direction of a vector, and the fixed texts of file
// sizes, packed times and dates, surface types and the declination range message.
//
// Plain values; the helpers are pure functions, the texts come from the string tables
// in the localizer's current language (user-interface thread, as the localizer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/sample_data.h"

namespace tessaro {

class ZtsValue;

// A per-cell profile: one value and one flag (1: the value is not valid) per place;
// rows of components follow each other.
struct CellValues {
    std::vector<float> values;
    std::vector<uint8_t> flags;

    // Resizes both, new places 0.
    void SetCount(size_t n) {
        values.resize(n, 0.0f);
        flags.resize(n, 0);
    }
    size_t Count() const { return values.size(); }
};

struct ChoiceItem {
    int32_t value = 0;
    std::u16string label;
    bool enabled = true;
};

// A list of choices for a combo box.
class ChoiceList {
public:
    void Add(const ChoiceItem& item) { items_.push_back(item); }
    void Clear() { items_.clear(); }
    void Assign(const ChoiceList& other) { items_ = other.items_; }
    const std::vector<ChoiceItem>& Items() const { return items_; }
    size_t Count() const { return items_.size(); }

private:
    std::vector<ChoiceItem> items_;
};

// The catalogue's label lists, in their order.
enum class LabelList : int {
    kVelocityReference,
    kTrackReference,
    kDepthReference,
    kCoordinateSystem,
    kQuality,
    kEnabledFirst,
    kDisabledFirst,
    kBank,
    kEdgeMethod,
    kFitType,
    kCellUse,
    kCellUnit,
    kBottomFit,
    kHeadingSource,
    kSecondDisabledFirst,
    kUnitSystem,
    kMeasurementMethod,
    kYesNo,
};
inline constexpr int kLabelListCount = 18;

// The direction of a vector (east, north) in degrees, in [0, 360): 0 north, 90 east.
double DirectionOf(double east, double north);

// Stores an edited value, in raw units, into the sample: integer station words as the
// value plus 0.01 truncated toward zero (10060, 10106, 10107, 10109, 10110, 10163), the
// velocity correction (10105) as a float; 10108 and 10175 are accepted and store
// nothing. False for other ids, and for a value that is not finite or does not fit a
// 32-bit word (nothing stored).
bool SetSampleDataValue(SampleData& sample, int32_t id, double value);

// "%1 GB", "%1 MB", "%1 KB" or "%1 Bytes" with the size in two decimals.
std::u16string FormatFileSize(uint64_t bytes);
// "%2d:%02d:%02d" of the hours (byte 1), minutes (byte 0) and seconds (byte 3) of a
// packed time word of the base library's calendar time.
std::u16string FormatPackedTime(uint32_t timeWord);
// "%2d/%02d/%4d" of the day (byte 2), month (byte 3) and year (low half) of a packed
// date word.
std::u16string FormatPackedDate(uint32_t dateWord);
// "%2d:%02d:%02d" of a duration in microseconds (the hours not wrapped at a day).
std::u16string FormatDuration(int64_t microseconds);
// A latitude or longitude as "%3d° %2d' %.2f\"": the sign stands in front of the degrees,
// also when they are 0; minutes and seconds are never negative.
std::u16string FormatDegreesMinutesSeconds(double value);
// "Open Water", "Ice", "Ice + Slush" for surface types 0, 1, 2; empty otherwise.
std::u16string FormatSurfaceType(uint32_t surface);
// The surface text of the sample's station block.
std::u16string FormatSampleSurfaceType(const SampleData& sample);
// For 20002 (magnetic declination): true with "Magnetic declination must be between
// %.1f and %.1f" of the minimum and the maximum; any other id: false and empty text.
// The value itself is not looked at.
bool FormatSetupRangeMessage(int32_t setupId, std::u16string& text, const ZtsValue& value,
                             const ZtsValue& minimum, const ZtsValue& maximum);

}  // namespace tessaro
