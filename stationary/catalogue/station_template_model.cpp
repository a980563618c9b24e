/*
 * Edits a borrowed list of station records one at a time through text fields. Open has to come
 * first, as no station is current before it. Load turns the current record into texts, TextChanged
 * keeps the two transducer depths in step while the user types, and Store writes the texts back.
 * Previous, Next, Add and SaveClose run Validate first and store nothing when it refuses. Sort can
 * move the current record, so current_ is adjusted there and stepping comes after it.
 * StationLocationModel applies the same location rules to a place typed for a new station.
 */
#include "stationary/catalogue/station_template_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/localizer.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/processing/station_blocks.h"

namespace tessaro {

namespace {

constexpr uint32_t kStrInvalidEntry = 26261;    // "Invalid data entry"
constexpr uint32_t kStrNegativeDepth = 26262;   // "Transducer depth must not be less than 0"
constexpr uint32_t kStrWarning = 27068;         // "Warning"
constexpr uint32_t kStrStationCaption = 26609;  // "Station"
constexpr uint32_t kStrStartEdgeLabel = 26631;  // "Start Edge"
constexpr uint32_t kStrEndEdgeLabel = 26633;    // "End Edge"

// Two stations closer than this (display units) are one location.
constexpr double kDuplicateDistance = 0.05;
// Room for the rounding of a value read back from tenths of a millimetre.
constexpr double kDistanceSlack = 1e-9;

// Folds only A to Z; any other letter has to match exactly.
bool EqualNoCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The depths a recomputed field is written with.
constexpr int kDepthDecimals = 3;

}  // namespace

// ---- location rules ----------------------------------------------------------------

double StationLocationRules::Location(size_t index) const {
    double value = 0.0;
    int32_t precision = 0;
    catalog_.GetSampleValue(stations_[index], kParamStationLocation, value, precision);
    return value;
}

// Without a catalogue entry locations are written as whole numbers.
int StationLocationRules::Decimals() const {
    const ParameterEntry* entry = catalog_.FindEntry(kParamStationLocation);
    return entry ? entry->precision : 0;
}

std::u16string StationLocationRules::LocationText(size_t index) const {
    return catalog_.GetLocalizer().LocalNumberText(Location(index), Decimals());
}

TemplateRefusal StationLocationRules::Duplicate(const std::u16string& text, double x,
                                                int skip) const {
    for (size_t i = 0; i < stations_.size(); ++i) {
        // The edited station would match its own stored location; -1 equals no index, so nothing
        // is skipped then.
        if (int(i) == skip) continue;
        // The text test catches locations that read the same, the distance test those that are
        // merely close. With a station at 12.00, a typed 12.05 is refused and 12.06 passes; the
        // slack is needed because 12.05 - 12.00 comes out slightly above 0.05 in binary.
        if (EqualNoCase(LocationText(i), text) ||
            std::fabs(Location(i) - x) <= kDuplicateDistance + kDistanceSlack)
            return {kStrStationAtLocation, kStrWarning};
    }
    return {};
}

// Checks x against the ends of the section only, not against its neighbours: with stations at 0, 5
// and 10 and the middle one current, 7 passes and 12 is refused. Sorting takes care of the order
// in between. The direction comes from the stored locations of the first two stations, not from x.
TemplateRefusal StationLocationRules::Order(double x, int current) const {
    const int n = int(stations_.size());
    if (n <= 2) return {};
    const double first = Location(0), last = Location(size_t(n - 1));
    const double lastButOne = Location(size_t(n - 2));
    const bool ascending = first < Location(1);
    if (current != 0) {
        if (!ascending && x > first) return {kStrBelowStartEdge, kStrInvalidEntry};
        if (ascending && x < first) return {kStrAboveStartEdge, kStrInvalidEntry};
    }
    if (current != n - 1) {
        if (!ascending && x < last) return {kStrAboveEndEdge, kStrInvalidEntry};
        if (ascending && x > last) return {kStrBelowEndEdge, kStrInvalidEntry};
    } else {
        // The stored last location is the end edge's own old value here, so the station before it
        // is the limit instead.
        if (!ascending && lastButOne < x) return {kStrEndEdgeBelowLast, kStrInvalidEntry};
        if (ascending && lastButOne > x) return {kStrEndEdgeAboveLast, kStrInvalidEntry};
    }
    return {};
}

// ---- the editor ----------------------------------------------------------------------

StationTemplateModel::StationTemplateModel(const StationParameterCatalog& catalog,
                                           std::vector<StationRecord>& stations)
    : catalog_(catalog), stations_(stations) {}

void StationTemplateModel::Open() {
    current_ = Count() - 1;
    Load();
}

double StationTemplateModel::FieldValue(TemplateField field) const {
    return catalog_.GetLocalizer().ReadLocalNumber(texts_[size_t(field)]);
}

void StationTemplateModel::Load() {
    // While loaded_ is false TextChanged records texts without recomputing, and it stays false
    // when there is no station to show. Clearing echo_ keeps a pending echo of the previous
    // station from swallowing the first change typed here.
    loaded_ = false;
    echo_ = false;
    if (current_ < 0 || current_ >= Count()) return;
    StationRecord& station = stations_[size_t(current_)];
    const Localizer& localizer = catalog_.GetLocalizer();
    for (int i = 0; i < kTemplateBoundFields; ++i) {
        double value = 0.0;
        int32_t precision = 0;
        catalog_.GetSampleValue(station, kTemplateFieldRows[i].parameterId, value, precision);
        texts_[size_t(i)] = localizer.LocalNumberText(value, precision);
    }
    // A stored surface type above 2 is shown as 2, which keeps conditions_ within the three known
    // values.
    conditions_ = int(std::min<uint32_t>(station.data.stationSetup.surfaceType, kIceAndSlush));
    // The bank is kept in the first station only; the end edge shows the opposite one, so a start
    // edge of 0 gives 1 and any other value gives 0.
    const uint16_t firstBank = UserSetupHead(stations_[0].data).startEdge;
    if (current_ == 0) {
        bank_ = firstBank;
        // Loading writes to the record here: showing the first station marks it as an edge, even
        // if nothing is typed.
        station.data.stationSetup.isEdge = 1;
    } else if (IsBankEdge(station)) {
        bank_ = firstBank == 0 ? 1 : 0;
        // An end edge is shown as open water, and the next Store writes that into its record.
        conditions_ = kOpenWater;
    }
    // The depth below ice has no parameter id, so it is derived from the texts and conditions_ set
    // above and has to come after them.
    RecomputeBelowIce();
    loaded_ = true;
}

TemplateView StationTemplateModel::View() const {
    TemplateView v;
    v.caption = Localizer::LoadStringW(kStrStationCaption) + u" " +
                Utf8ToUtf16(std::to_string(current_ + 1));
    v.showPrevious = v.showNext = v.showDelete = v.showInsert = true;
    v.enableConditions = true;
    // The blocks below override each other in order. A lone start edge is also the last station:
    // it keeps Add from this block, then loses Previous, Delete and Insert in the next one.
    const bool last = current_ == Count() - 1;
    if (last) {
        v.showNext = v.showInsert = false;
        v.showAdd = true;
        v.showEndEdge = current_ != 0;
    }
    if (current_ == 0) {
        v.showPrevious = v.showDelete = v.showInsert = false;
        v.showEdgeLabel = true;
        v.edgeLabel = Localizer::LoadStringW(kStrStartEdgeLabel);
        v.caption = v.edgeLabel;
        v.showBank = v.enableBank = true;
        v.enableConditions = false;
    } else if (current_ > 0 && current_ < Count() && IsBankEdge(stations_[size_t(current_)])) {
        v.showEdgeLabel = true;
        v.edgeLabel = Localizer::LoadStringW(kStrEndEdgeLabel);
        v.caption = v.edgeLabel;
        v.showBank = true;
        v.enableBank = false;
        v.enableConditions = false;
        // The end edge closes the section, so the Add and End Edge buttons granted to the last
        // station are withdrawn again.
        v.showAdd = v.showInsert = v.showEndEdge = false;
    }
    v.enabled[size_t(TemplateField::kLocation)] = true;
    v.enabled[size_t(TemplateField::kTransducerDepth)] = true;
    // The comparisons rely on the conditions being numbered by rising cover: ice fields from 1 on,
    // the slush field at 2 only.
    v.enabled[size_t(TemplateField::kIceThickness)] = conditions_ > kOpenWater;
    v.enabled[size_t(TemplateField::kIceBottom)] = conditions_ > kOpenWater;
    v.enabled[size_t(TemplateField::kDepthBelowIce)] = conditions_ > kOpenWater;
    v.enabled[size_t(TemplateField::kSlushBottom)] = conditions_ > kIce;
    return v;
}

// ---- the two transducer depths ---------------------------------------------------------

void StationTemplateModel::RecomputeBelowIce() {
    double below = 0.0;
    if (conditions_ != kOpenWater) {
        // The deeper of the two undersides counts: depth 1.2, ice bottom 0.5 and slush bottom 0.7
        // give 0.5 below the cover.
        below = FieldValue(TemplateField::kTransducerDepth) -
                std::max(FieldValue(TemplateField::kIceBottom),
                         FieldValue(TemplateField::kSlushBottom));
        // Written as a negation so that NaN also becomes 0, not only negative results.
        if (!(below > 0.0)) below = 0.0;
    }
    texts_[size_t(TemplateField::kDepthBelowIce)] =
        catalog_.GetLocalizer().LocalNumberText(below, kDepthDecimals);
}

void StationTemplateModel::RecomputeBelowSurface() {
    const double slush =
        conditions_ == kIceAndSlush ? FieldValue(TemplateField::kSlushBottom) : 0.0;
    // The reverse of RecomputeBelowIce: with ice and slush, 0.5 below a cover reaching to 0.7
    // gives 1.2.
    double depth = FieldValue(TemplateField::kDepthBelowIce) +
                   std::max(FieldValue(TemplateField::kIceBottom), slush);
    if (!(depth > 0.0)) depth = 0.0;
    texts_[size_t(TemplateField::kTransducerDepth)] =
        catalog_.GetLocalizer().LocalNumberText(depth, kDepthDecimals);
}

int StationTemplateModel::TextChanged(TemplateField field, const std::u16string& text) {
    // Stored ahead of the early returns, so Validate and Store see what the field shows even when
    // nothing is recomputed.
    texts_[size_t(field)] = text;
    const bool fromSurface = field == TemplateField::kTransducerDepth;
    const bool fromIce = field == TemplateField::kDepthBelowIce ||
                         field == TemplateField::kIceBottom || field == TemplateField::kSlushBottom;
    if (!loaded_ || (!fromSurface && !fromIce)) return -1;
    // The change the recomputed field's own write causes is swallowed.
    if (echo_) {
        echo_ = false;
        return -1;
    }
    // A changed ice or slush bottom holds the depth below the cover and moves the transducer: with
    // ice only, 0.5 below and a bottom going from 0.5 to 0.8, the depth goes from 1.0 to 1.3.
    const TemplateField target =
        fromSurface ? TemplateField::kDepthBelowIce : TemplateField::kTransducerDepth;
    const std::u16string before = texts_[size_t(target)];
    if (fromSurface) RecomputeBelowIce();
    else RecomputeBelowSurface();
    // A write that changes nothing raises no notification to swallow.
    if (texts_[size_t(target)] == before) return -1;
    // Relies on the window writing the returned field. If it did not, the next change of a depth
    // or bottom field would be taken for the echo and ignored.
    echo_ = true;
    return int(target);
}

void StationTemplateModel::SetConditions(int selection) {
    conditions_ = std::clamp(selection, kOpenWater, kIceAndSlush);
}

void StationTemplateModel::SetBank(int selection) {
    if (current_ != 0 || selection < 0) return;
    // The head is a local copy and has to be stored back. This happens at once, not in Store, so a
    // later refusal does not undo the new bank.
    StationUserSetupHead head = UserSetupHead(stations_[0].data);
    if (head.startEdge == uint16_t(selection)) return;
    head.startEdge = uint16_t(selection);
    StoreUserSetupHead(head, stations_[0].data);
    bank_ = selection;
}

// ---- validating and storing ----------------------------------------------------------

TemplateRefusal StationTemplateModel::Validate() const {
    // The first failing test decides the warning, so depth and cover are reported before the
    // location. A depth equal to the cover's underside is accepted.
    const double depth = FieldValue(TemplateField::kTransducerDepth);
    if (depth < 0.0) return {kStrNegativeDepth, kStrInvalidEntry};
    if (conditions_ == kIce || conditions_ == kIceAndSlush) {
        const double ice = FieldValue(TemplateField::kIceBottom);
        const double slush = FieldValue(TemplateField::kSlushBottom);
        if (depth < std::max(ice, slush)) return {kStrDepthAboveCover, kStrInvalidEntry};
        if (conditions_ == kIceAndSlush && ice > slush)
            return {kStrSlushAboveIce, kStrInvalidEntry};
    }
    const StationLocationRules rules(catalog_, stations_);
    const std::u16string& text = texts_[size_t(TemplateField::kLocation)];
    const double x = FieldValue(TemplateField::kLocation);
    if (TemplateRefusal r = rules.Duplicate(text, x, current_)) return r;
    return rules.Order(x, current_);
}

void StationTemplateModel::Store() {
    if (current_ < 0 || current_ >= Count()) return;
    StationRecord& station = stations_[size_t(current_)];
    const Localizer& localizer = catalog_.GetLocalizer();
    for (int i = 0; i < kTemplateBoundFields; ++i) {
        const int32_t id = kTemplateFieldRows[i].parameterId;
        double value = 0.0;
        int32_t precision = 0;
        // Compares with the text Load would show. A raw 12345 (1.2345 m) shown as 1.23 would
        // otherwise come back as 12300, losing the hidden digits merely by visiting the station.
        catalog_.GetSampleValue(station, id, value, precision);
        // A value the user did not change keeps its exact raw units.
        if (EqualNoCase(localizer.LocalNumberText(value, precision), texts_[size_t(i)])) continue;
        catalog_.StoreDisplayValue(station.data, id, FieldValue(TemplateField(i)));
    }
    station.data.stationSetup.surfaceType = uint32_t(conditions_);
}

void StationTemplateModel::Sort() {
    if (Count() < 3) return;
    // The records move during sorting, so the current one is found again by its raw location. If
    // two share that value, the first of them in the new order becomes current.
    const int32_t remembered =
        current_ >= 0 && current_ < Count()
            ? stations_[size_t(current_)].data.stationSetup.midLocationInTNTHMM
            : 0;
    const bool hadCurrent = current_ >= 0 && current_ < Count();
    // Has to be read before sorting, as it comes from the order the first two stations stand in
    // now.
    const bool ascending = stations_[1].data.stationSetup.midLocationInTNTHMM >
                           stations_[0].data.stationSetup.midLocationInTNTHMM;
    std::sort(stations_.begin(), stations_.end(),
              [ascending](const StationRecord& a, const StationRecord& b) {
                  const int32_t la = a.data.stationSetup.midLocationInTNTHMM;
                  const int32_t lb = b.data.stationSetup.midLocationInTNTHMM;
                  return ascending ? la < lb : la > lb;
              });
    current_ = -1;
    if (!hadCurrent) return;
    for (int i = 0; i < Count(); ++i) {
        if (stations_[size_t(i)].data.stationSetup.midLocationInTNTHMM == remembered) {
            current_ = i;
            break;
        }
    }
}

// ---- buttons -----------------------------------------------------------------------------

TemplateRefusal StationTemplateModel::Previous() {
    if (TemplateRefusal r = Validate()) return r;
    // Store comes before Sort because it writes the location that is sorted on, and the step comes
    // last because Sort may change current_. At the first station the step is left out and the
    // station is just reloaded.
    Store();
    Sort();
    if (current_ > 0) --current_;
    Load();
    return {};
}

TemplateRefusal StationTemplateModel::Next() {
    if (TemplateRefusal r = Validate()) return r;
    Store();
    Sort();
    // Counted from the position after sorting, so a station whose location changed leads on to its
    // new neighbour.
    if (current_ >= 0 && current_ < Count() - 1) ++current_;
    Load();
    return {};
}

namespace {

// The planned surface, ice, slush and transducer depths a new station takes over.
void CopyPlannedDepths(const StationSetup& from, StationSetup& to) {
    to.surfaceType = from.surfaceType;
    to.iceThicknessInTNTHMM = from.iceThicknessInTNTHMM;
    to.iceDepthInTNTHMM = from.iceDepthInTNTHMM;
    to.slushDepthInTNTHMM = from.slushDepthInTNTHMM;
    to.sensorDepthInTNTHMM = from.sensorDepthInTNTHMM;
}

}  // namespace

StationRecord StationTemplateModel::NewStation(const StationRecord* from) const {
    StationRecord r;
    // Zeroes the whole block, so whatever is not copied or set afterwards, such as the edge flags,
    // starts at 0.
    std::memset(static_cast<void*>(&r.data), 0, sizeof r.data);
    if (from) CopyPlannedDepths(from->data.stationSetup, r.data.stationSetup);
    return r;
}

TemplateRefusal StationTemplateModel::Add(bool endEdge) {
    if (TemplateRefusal r = Validate()) return r;
    Store();
    const size_t n = stations_.size();
    StationRecord added = NewStation(&stations_[n - 1]);
    // Repeats the last spacing: stations at 20000 and 30000 propose 40000, and a single one at
    // 5000 proposes 10000. The sum is taken in 64 bits because doubling a location can leave the
    // 32-bit range; the result is then clamped.
    const int64_t before = stations_[n - 1].data.stationSetup.midLocationInTNTHMM;
    const int64_t proposed =
        n == 1 ? 2 * before
               : 2 * before - int64_t(stations_[n - 2].data.stationSetup.midLocationInTNTHMM);
    added.data.stationSetup.midLocationInTNTHMM =
        int32_t(std::clamp<int64_t>(proposed, INT32_MIN, INT32_MAX));
    if (endEdge) added.data.stationSetup.isEdge = 1;
    stations_.push_back(std::move(added));
    current_ = Count() - 1;
    Load();
    return {};
}

bool StationTemplateModel::Delete() {
    // The first station cannot be removed; Load reads the bank of the whole section from it.
    if (current_ <= 0 || current_ >= Count()) return false;
    stations_.erase(stations_.begin() + current_);
    --current_;
    Load();
    return true;
}

void StationTemplateModel::Insert(int32_t rawLocation) {
    StationRecord inserted = NewStation(nullptr);
    inserted.data.stationSetup.midLocationInTNTHMM = rawLocation;
    stations_.push_back(std::move(inserted));
    // The new record is made current before sorting so that Sort follows it to its place. Only
    // then is its predecessor known: 15000 put among 0, 10000 and 20000 lands at index 2 and takes
    // its depths from the station at 10000.
    current_ = Count() - 1;
    Sort();
    if (current_ > 0)
        CopyPlannedDepths(stations_[size_t(current_ - 1)].data.stationSetup,
                          stations_[size_t(current_)].data.stationSetup);
    Load();
}

TemplateRefusal StationTemplateModel::SaveClose() {
    if (TemplateRefusal r = Validate()) return r;
    // A single station is the start edge, so it cannot also close the section. On refusal the
    // typed texts stay and nothing is stored.
    if (Count() > 1 && IsBankEdge(stations_.back())) {
        Store();
        Sort();
        return {};
    }
    return {kStrEnterEndEdge, kStrInvalidEntry};
}

// ---- the location dialog -------------------------------------------------------------

TemplateRefusal StationLocationModel::Accept(const std::u16string& text,
                                             int32_t& rawLocation) const {
    const double x = catalog_.GetLocalizer().ReadLocalNumber(text);
    // The new station is not in the list yet, so it is compared with all the others. rawLocation
    // is written only once every check has passed.
    if (TemplateRefusal r = rules_.Duplicate(text, x, -1)) return r;
    if (TemplateRefusal r = rules_.Order(x, current_)) return r;
    const ParameterEntry* entry = catalog_.FindEntry(kParamStationLocation);
    // There is no text id to show, so the silent flag is what makes this count as a refusal.
    if (entry == nullptr) return {0, 0, true};
    double raw = 0.0;
    catalog_.DisplayToRaw(kParamStationLocation, x, raw);
    // Truncation below would cut a fraction off; the extra unit makes up for it, so 3047.6 becomes
    // 3048 and -3047.6 becomes -3048. Zero stays zero.
    if (catalog_.unitSystem != kUnitsMetric && raw != 0.0) raw += raw > 0.0 ? 1.0 : -1.0;
    // Clamped while still a double, because converting a value outside the int32 range is
    // undefined.
    rawLocation = int32_t(std::clamp(std::trunc(raw), double(INT32_MIN), double(INT32_MAX)));
    return {};
}

}  // namespace tessaro
