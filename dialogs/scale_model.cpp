/*
 * Converts an axis range between the raw units of a catalogue entry and the display units of the
 * fields, and stores a checked range. Initial fills the fields from the entry; Apply checks them,
 * writes the entry and, if asked, the second axis's entry, then notifies. The entry is looked up
 * once, at construction, and its pointer is used from then on.
 */
#include "dialogs/scale_model.h"

#include "catalogue/parameter_catalog.h"

namespace tessaro {

// The inverse of ScaleModel::ToDisplay; the two must change together. With scale 0.5, factor 2 and
// offset 32, a display value of 52 is stored as (52 - 32) / 1 = 20. The scale, and for English
// units the factor, must not be zero.
void SetRangeFromDisplay(ParameterEntry& entry, bool metric, double minimum, double maximum,
                         double step) {
    const auto raw = [&](double value) {
        return metric ? value / entry.rawScale
                      : (value - entry.englishOffset) / (entry.rawScale * entry.englishFactor);
    };
    entry.minimum = raw(minimum);
    entry.maximum = raw(maximum);
    entry.step = raw(step);
}

ScaleModel::ScaleModel(ParameterCatalog& catalog, int32_t id, int32_t secondId)
    : ScaleModel(
          catalog, [&catalog](int32_t changed) { catalog.Notify(kUiRangeChanged, changed); }, id,
          secondId) {}

// The table must outlive the model and keep the entry at its address, since entry_ is never looked
// up again.
ScaleModel::ScaleModel(ParameterTable& table, RangeNotify notify, int32_t id, int32_t secondId)
    : catalog_(table), notify_(std::move(notify)), entry_(table.FindEntry(id)), id_(id),
      secondId_(secondId) {}

int32_t ScaleModel::Precision() const { return entry_ ? entry_->precision : 0; }

double ScaleModel::ToDisplay(const ParameterEntry& entry, double raw) const {
    if (catalog_.unitSystem == kUnitsMetric) return entry.rawScale * raw;
    return entry.englishOffset + entry.rawScale * entry.englishFactor * raw;
}

ScaleFields ScaleModel::Initial() const {
    ScaleFields f;
    if (!entry_) return f;
    f.automatic = entry_->autoScale != 0;
    f.minimum = ToDisplay(*entry_, entry_->minimum);
    f.maximum = ToDisplay(*entry_, entry_->maximum);
    f.step = ToDisplay(*entry_, entry_->step);
    return f;
}

ScaleCheck ScaleModel::Check(const ScaleFields& fields) {
    if (fields.automatic) return ScaleCheck::kOk;
    // The negated comparison also refuses a value that is not a number; equal limits such as 5 and
    // 5 are refused too.
    if (!(fields.maximum > fields.minimum)) return ScaleCheck::kMaximumNotAboveMinimum;
    if (!(fields.step > 0.0)) return ScaleCheck::kStepNotPositive;
    return ScaleCheck::kOk;
}

void ScaleModel::StoreRange(ParameterEntry& entry, const ScaleFields& fields) const {
    SetRangeFromDisplay(entry, catalog_.unitSystem == kUnitsMetric, fields.minimum, fields.maximum,
                        fields.step);
}

ScaleCheck ScaleModel::Apply(const ScaleFields& fields) {
    if (!entry_) return ScaleCheck::kOk;
    // Checked before anything is stored, so that a refused range followed by Cancel
    // leaves the entry as it was.
    const ScaleCheck check = Check(fields);
    if (check != ScaleCheck::kOk) return check;
    entry_->autoScale = fields.automatic ? 1 : 0;
    // An automatic scale leaves the stored limits and step alone, and the second axis as well.
    if (!fields.automatic) {
        StoreRange(*entry_, fields);
        ParameterEntry* second =
            MirrorOffered() && fields.mirror ? catalog_.FindEntry(secondId_) : nullptr;
        // When both axes show the same parameter, it is neither stored nor notified twice.
        if (second && second != entry_) {
            second->autoScale = 0;
            // Converted with the second entry's own scale and offset, so both axes show equal
            // numbers though their raw values may differ.
            StoreRange(*second, fields);
            if (notify_) notify_(secondId_);
        }
    }
    if (notify_) notify_(id_);
    return ScaleCheck::kOk;
}

}  // namespace tessaro
