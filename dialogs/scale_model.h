// What the axis-scale dialog shows and changes: the display range of one parameter
// (automatic, or a manual minimum, maximum and step), kept in raw units in the
// parameter's catalogue entry and shown in the catalogue's unit system. A second
// parameter (the graph's other vertical axis; kNoSecondAxis when there is none) may
// take the same range ("Mirror scale to other axis").
//
// Display value of a raw value v: metric scale x v; English offset + scale x factor x v,
// the same formula for the minimum, the maximum and the step, and back again when a
// range is stored. Every accepted change is told to the catalogue's listeners with code
// 5 and the parameter id (the mirrored id first). Window-free; user-interface thread
// only; the catalogue is borrowed.
#pragma once

#include <cstdint>
#include <functional>

namespace tessaro {

class ParameterCatalog;
class ParameterTable;
struct ParameterEntry;

// What the dialog's fields hold, in display units.
struct ScaleFields {
    bool automatic = true;
    double minimum = 0.0;
    double maximum = 0.0;
    double step = 0.0;
    bool mirror = false;
};

enum class ScaleCheck {
    kOk,
    kMaximumNotAboveMinimum,  // string 26216, the maximum field to mend
    kStepNotPositive,         // string 26217, the step field to mend
};

class ScaleModel {
public:
    static constexpr int32_t kNoSecondAxis = 10000;

    // Who hears of a changed range (the catalogue's code 5 with the parameter id).
    using RangeNotify = std::function<void(int32_t id)>;

    ScaleModel(ParameterCatalog& catalog, int32_t id, int32_t secondId);
    // Over any program's catalogue entries; notify tells its listeners.
    ScaleModel(ParameterTable& table, RangeNotify notify, int32_t id, int32_t secondId);

    // False when the catalogue has no entry for the id (the dialog then ends with 0).
    bool HasEntry() const { return entry_ != nullptr; }
    bool MirrorOffered() const { return secondId_ != kNoSecondAxis; }
    // The entry's decimals, with which the fields show the range.
    int32_t Precision() const;
    // The entry's state as the fields show it first (mirror unchecked).
    ScaleFields Initial() const;

    // A manual range must rise and have a positive step; an automatic one is not read.
    static ScaleCheck Check(const ScaleFields& fields);
    // OK: refused fields change nothing. Otherwise the automatic flag is stored; a
    // manual range is stored (and, with the mirror box on an offered second axis, into
    // the second entry as a manual range, notified first); the parameter is notified
    // in both modes.
    ScaleCheck Apply(const ScaleFields& fields);

private:
    double ToDisplay(const ParameterEntry& entry, double raw) const;
    void StoreRange(ParameterEntry& entry, const ScaleFields& fields) const;

    ParameterTable& catalog_;
    RangeNotify notify_;
    ParameterEntry* entry_;
    int32_t id_;
    int32_t secondId_;
};

// Stores a range given in display units as raw units: metric value / scale; English
// (value - English offset) / (scale x English factor); the same for all three values.
void SetRangeFromDisplay(ParameterEntry& entry, bool metric, double minimum, double maximum,
                         double step);

}  // namespace tessaro
