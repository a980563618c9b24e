/*
 * Backs the entry dialog for one station or edge record, new or existing. Open prepares the record
 * and a working copy of its setup, InitialForm turns them into texts, and Accept validates the
 * returned form, stores it and books a new record. The free functions hold the rules without
 * touching the model: order, duplicates, ice cover, bearings and distances. Refusals are string
 * ids, with 0 meaning accepted. Open has to come first, since later calls use the previous active
 * station and the opened surface it records.
 */
#include "stationary/catalogue/station_entry_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/localizer.h"
#include "processing/geodesy.h"
#include "processing/sample_blocks.h"
#include "stationary/catalogue/station_model.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/processing/station_blocks.h"

namespace tessaro {

namespace {

constexpr int32_t kStationEntryModelIdLocation = 10163;
constexpr int32_t kIdUserDepth = 10060;
constexpr int32_t kIdTransducerDepth = 10106;
constexpr int32_t kIdIceThickness = 10108;
constexpr int32_t kIdIceBottom = 10109;
constexpr int32_t kIdSlushBottom = 10110;
constexpr int32_t kIdScreening = 10117;
constexpr int32_t kIdGaugeHeight = 10144;
constexpr int32_t kIdAuxGaugeHeight = 10145;
constexpr int32_t kIdObservationTime = 10146;
constexpr int32_t kIdAveragingTime = 10175;
constexpr int32_t kIdCorrection = 10105;
constexpr int32_t kIdGpsQuality = 10116;
constexpr int32_t kIdFirstExtrapolation = 10192;  // 10192 .. 10204
constexpr int32_t kSetupStartEdge = 20001;
constexpr int32_t kStationEntryModelSetupDischargeMethod = 20032;
// The end edge question reuses the button's string as its caption.
constexpr uint32_t kStrYesNoCaptionEndEdge = kStrEntryEndEdgeButton;
// The duplicate window: 0.05 display units either side, bounds included.
constexpr double kDuplicateWindow = 0.05;
// Makes the upper bound really inclusive: in doubles 1.05 - 1.0 comes out slightly above 0.05 and
// would miss the window without this slack.
constexpr double kBoundSlack = 1e-9;

// Returns a separate block, so a change to it reaches the record only through StoreBlock, as in
// BookNewStation.
SampleGpsBlock GpsOf(const StationRecord& r) { return LoadBlock<SampleGpsBlock>(r.data.gps); }

// Folds only A to Z; other letters must match exactly. That is enough for number texts, where an
// exponent or a word may differ in case.
std::u16string Lower(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return s;
}

// The thirteen extrapolation members as display values, in id order 10192 .. 10204.
std::array<double, 13> ExtrapolationValues(const StationSetup& s) {
    // The position is the offset from id 10192: element 4, nPercentageTop, is stored under 10196.
    // Store and ApplyToAll compute the id that way, so a reordering here would write values to the
    // wrong parameters.
    return {double(s.nFitTypeTop),       double(s.nEntireProfileTop), double(s.dExponentTop),
            double(s.nCellsTop),         double(s.nPercentageTop),    double(s.nFitTypeBot),
            double(s.nEntireProfileBot), double(s.dExponentBot),      double(s.nCellsBot),
            double(s.nPercentageBot),    double(s.nDiscardType),      double(s.nDiscardCells),
            double(s.dDiscardPercent)};
}

}  // namespace

// A row's position is also its index into the form's texts, which the kRow constants rely on;
// moving a row means moving its constant as well.
const std::array<StationEntryRow, kStationEntryRowCount> kStationEntryRows = {{
    {1053, 1054, 0, kStationEntryModelIdLocation},
    {1117, 1118, 1142, kIdUserDepth},
    {1251, 1298, 1143, kIdTransducerDepth},
    {1249, 1296, 1144, kIdScreening},
    {1257, 1303, 0, kIdAveragingTime},
    {1250, 1297, 0, kIdCorrection},
    {1252, 1299, 0, kIdGaugeHeight},
    {1258, 1304, 0, kIdAuxGaugeHeight},
    {1254, 1300, 0, kIdIceThickness},
    {1253, 1301, 0, kIdIceBottom},
    {1255, 1302, 0, kIdSlushBottom},
}};

// Covers bank and island edges together. Rules meant for the banks alone, such as the averaging
// time exemption, compare the two kinds directly.
bool IsEdgeEntry(int kind) {
    return kind == kEntryStartEdge || kind == kEntryEndEdge || kind == kEntryIslandStart ||
           kind == kEntryIslandEnd;
}

StationEntryMode StationEntryModeOf(int kind, bool newStation, int stationsBefore,
                                    int stationNumber) {
    StationEntryMode m;
    switch (kind) {
        case kEntryStartEdge:
            m.titleId = kStrEntryStartEdge;
            m.showEdge = true;
            break;
        case kEntryEndEdge:
            m.titleId = kStrEntryEndEdge;
            m.showEdge = true;
            m.enableEdge = false;
            break;
        case kEntryIslandStart: m.titleId = kStrEntryIslandStartEdge; break;
        case kEntryIslandEnd: m.titleId = kStrEntryIslandEndEdge; break;
        case kEntryNewStation:
            m.titleId = kStrEntryStation;
            m.okId = kStrEntryMeasure;
            // Counts the edge among the stations before: three earlier records give the title
            // number 4. With none, the default number stays.
            if (stationsBefore != 0) m.titleNumber = stationsBefore + 1;
            m.showEndEdge = newStation;
            // Browsing needs a station before the edited one besides the start edge.
            m.showPrevious = newStation && stationsBefore > 1;
            break;
        default:
            m.titleId = kStrEntryStation;
            m.titleNumber = stationNumber;
            break;
    }
    // The other kinds leave showEndEdge at its default, so it is cleared here for every existing
    // record.
    if (!newStation) m.showEndEdge = false;
    return m;
}

double BelowIceDepth(double belowSurface, int surface, double iceBottom, double slushBottom) {
    if (surface <= 0) return 0;
    const double slush = surface == 2 ? slushBottom : 0;
    return std::max(0.0, belowSurface - std::max(iceBottom, slush));
}

// The opposite of BelowIceDepth for a covered surface: 1.2 below slush at 0.8 gives 2.0 again. The
// way back is exact only where neither function clamped to zero. On open water the depth passes
// through.
double BelowSurfaceDepth(double belowIce, int surface, double iceBottom, double slushBottom) {
    const double ice = surface > 0 ? iceBottom : 0;
    const double slush = surface == 2 ? slushBottom : 0;
    return std::max(0.0, belowIce + std::max(ice, slush));
}

// For surface 2 the ice may reach at most the slush bottom and the transducer must be at least
// that deep, so it clears the ice too. Surface 1 ignores the slush value. Equal depths are
// accepted.
uint32_t IceRefusal(int surface, double transducer, double iceBottom, double slushBottom) {
    if (surface == 2) {
        if (iceBottom > slushBottom) return kStrEntrySlushAboveIce;
        if (transducer < slushBottom) return kStrEntryTransducerAboveCover;
    } else if (surface == 1) {
        if (iceBottom > transducer) return kStrEntryTransducerAboveIce;
    }
    return 0;
}

// Checks one value on its own; ids without a case, the ice and slush depths among them, are
// accepted here and left to IceRefusal. Zero passes the negative checks.
uint32_t RowRefusal(int32_t id, double value, int kind) {
    switch (id) {
        case kIdUserDepth: return value < 0 ? uint32_t(kStrEntryUserDepthNegative) : 0u;
        case kIdTransducerDepth: return value < 0 ? uint32_t(kStrEntryTransducerNegative) : 0u;
        case kIdScreening: return value < 0 ? uint32_t(kStrEntryScreeningNegative) : 0u;
        case kIdGaugeHeight: return value < 0 ? uint32_t(kStrEntryGaugeNegative) : 0u;
        case kIdAuxGaugeHeight: return value < 0 ? uint32_t(kStrEntryAuxGaugeNegative) : 0u;
        case kIdAveragingTime:
            // An averaging time below 5 is refused for stations and also for island edges; only
            // the two bank edges are exempt.
            return value < 5 && kind != kEntryStartEdge && kind != kEntryEndEdge
                       ? uint32_t(kStrEntryAveragingShort)
                       : 0u;
        default: return 0;
    }
}

uint32_t OrderRefusal(const std::vector<EntryStation>& list, bool ascending, double v,
                      bool startEdge, bool edge) {
    // With two records or fewer no order is enforced, so the direction is not yet held against the
    // typed value.
    if (list.size() <= 2) return 0;
    if (edge && startEdge) {
        // A start edge is compared with its neighbour, not with itself in slot 0. In an ascending
        // list 0, 2, 5, 9 a start of 2.5 is refused because 2 lies before it, while exactly 2
        // passes.
        const double first = list[1].location;
        if (ascending && first < v) return kStrEntryStartAboveFirst;
        if (!ascending && first > v) return kStrEntryStartBelowFirst;
        return 0;
    }
    if (edge) {
        // Looks at the slot before the last, because the last one holds the end edge itself when
        // an existing edge is edited.
        const double last = list[list.size() - 2].location;
        if (ascending && last > v) return kStrEntryEndBelowLast;
        if (!ascending && last < v) return kStrEntryEndAboveLast;
        return 0;
    }
    // An inner station is checked only against the outer limits, not against other inner stations,
    // so a vertical may be added between two earlier ones.
    const double start = list[0].location;
    if (ascending && start > v) return kStrEntryBelowStart;
    if (!ascending && start < v) return kStrEntryAboveStart;
    // Until the end edge has been entered there is no far limit.
    if (list.back().edge) {
        const double end = list.back().location;
        if (ascending && end < v) return kStrEntryAboveEnd;
        if (!ascending && end > v) return kStrEntryBelowEnd;
    }
    return 0;
}

int FindDuplicateLocation(const std::vector<EntryStation>& list,
                          const std::vector<std::u16string>& texts, double v,
                          const std::u16string& typed) {
    const std::u16string key = Lower(typed);
    for (size_t i = 0; i < list.size(); ++i) {
        // A station matches by its displayed text or by closeness, and the lowest matching index
        // is returned. With 5.00 in the list, 5.05 is a duplicate and 5.06 is not. The size check
        // allows fewer texts than stations.
        if (i < texts.size() && Lower(texts[i]) == key) return int(i);
        if (std::fabs(list[i].location - v) <= kDuplicateWindow + kBoundSlack) return int(i);
    }
    return -1;
}

double DistanceBetween(double location, double previous) {
    return std::fabs(std::fabs(location) - std::fabs(previous));
}

double LocationFromDistance(double previous, double distance, bool ascending, bool reverse) {
    // The inequality acts as an exclusive-or: reversing flips the direction of the section. From
    // 10 with distance 2, ascending gives 12 and ascending reversed gives 8; descending reversed
    // gives 12 again.
    return ascending != reverse ? previous + distance : previous - distance;
}

int RhumbBearing(double lat1, double lon1, double lat2, double lon2) {
    const double rad = std::numbers::pi / 180.0;
    const double p1 = lat1 * rad, p2 = lat2 * rad;
    // The north-south part is the difference of the latitudes stretched as on a Mercator chart,
    // where a constant bearing is a straight line. On a due east course it is 0, which atan2 takes
    // without a division.
    const double dPsi =
        std::log(std::tan(std::numbers::pi / 4 + p2 / 2) / std::tan(std::numbers::pi / 4 + p1 / 2));
    double dLon = (lon2 - lon1) * rad;
    // Takes the short way across the 180 degree meridian: from 179 to -179 the raw difference is
    // -358 degrees and becomes +2.
    if (std::fabs(dLon) > std::numbers::pi)
        dLon = dLon > 0 ? dLon - 2 * std::numbers::pi : dLon + 2 * std::numbers::pi;
    const double bearing = std::atan2(dLon, dPsi) / rad;
    // Brings the result into 0 to 359 and cuts off the fraction: -90 becomes 270.
    return int(std::fmod(bearing + 360.0, 360.0));
}

bool GpsPathReversed(int lineBearing, int pathBearing) {
    int d = std::abs(lineBearing - pathBearing) % 360;
    // Folds the difference to at most 180, so bearings either side of north compare properly: 358
    // and 2 differ by 356, which becomes 4 and is not reversed. A difference of exactly 5 is not
    // reversed either.
    if (d > 180) d = 360 - d;
    return d > 5;
}

double GpsDistance(double lat1, double lon1, double lat2, double lon2, bool english) {
    const UtmPosition a = LatLonToUtm(kGrs80, lat1, lon1);
    const UtmPosition b = LatLonToUtm(kGrs80, lat2, lon2);
    // The projected coordinates are metres, so the straight line between them is too; the factor
    // below turns it into feet.
    const double d = std::hypot(b.easting - a.easting, b.northing - a.northing);
    return english ? d * 3.28084 : d;
}

uint16_t MarkedScreeningDistance(uint32_t sensorDepthTnthmm, double markerMetres) {
    // Works in tenths of a millimetre, 10000 to the metre: a depth of 2000 and a marker of 0.25 m
    // give 4500. The clamp comes before the conversion because a double outside the 16-bit range
    // has no defined result there.
    const double v = double(sensorDepthTnthmm) + markerMetres * 10000.0;
    return uint16_t(std::clamp(std::trunc(v), 0.0, 65535.0));
}

bool MarkerApplies(bool markerFound, const std::string& systemType) {
    if (!markerFound || systemType.size() != 5) return false;
    std::string t = systemType;
    // The cast is needed because toupper is undefined for negative char values.
    for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
    return t == "TQ-K4";
}

// Acts only when the choice crosses between open water and a cover, judged against the surface the
// dialog opened with. Going from 1 to 2 changes nothing.
void ApplySurfaceDefaults(StationSetup& w, int opened, int selected) {
    if (selected == opened) return;
    if (opened == 0 && selected > 0) {
        w.nFitTypeTop = 1;
        w.nEntireProfileTop = 2;
        w.nFitTypeBot = 1;
        w.nEntireProfileBot = 2;
        // A percentage that is already set is kept; only a zero is replaced by 20.
        if (w.nPercentageTop == 0) w.nPercentageTop = 20;
        if (w.nPercentageBot == 0) w.nPercentageBot = 20;
    } else if (opened > 0 && selected == 0) {
        w.nFitTypeTop = 1;
        w.nEntireProfileTop = 0;
        w.nFitTypeBot = 1;
        w.nEntireProfileBot = 0;
    }
}

bool ExtrapolationDiffers(const StationSetup& a, const StationSetup& b) {
    // Exact comparison is enough, as an untouched working copy holds the very same values.
    return ExtrapolationValues(a) != ExtrapolationValues(b);
}

// ---- StationEntryModel ----------------------------------------------------------------

StationEntryModel::StationEntryModel(StationParameterCatalog& catalog, StationModel& model,
                                     StationRecord& record, int index, int kind,
                                     StationEntryContext& context)
    : catalog_(catalog), model_(model), record_(record), index_(index), kind_(kind),
      context_(context) {}

void StationEntryModel::Open() {
    StationSetup& s = record_.data.stationSetup;
    if (IsNew()) {
        // The island flag feeds the island box in InitialForm. It is cleared for a new record
        // other than a start edge and then set again for an island end.
        if (kind_ != kEntryStartEdge) s.isIslandEdge = 0;
        if (kind_ == kEntryIslandEnd) s.isIslandEdge = 1;
        if (kind_ == kEntryStartEdge) {
            // The start edge takes its averaging time and depth from the catalogue, where Accept
            // puts them when an end edge is confirmed. The depth must be set before the screening
            // distance, which is computed from it.
            s.stationAvgTime = catalog_.averagingTime;
            s.sensorDepthInTNTHMM = catalog_.transducerDepth;
            if (MarkerApplies(context_.markerFound, context_.systemType))
                s.screeningDistanceInTNTHMM =
                    MarkedScreeningDistance(s.sensorDepthInTNTHMM, context_.markerValue);
        }
        s.userWaterDepthInTNTHMM = 0;
    }
    // Finds the nearest active station before this one; -1 means there is none, and the GPS and
    // distance functions test for it.
    previousActive_ = -1;
    for (int i = index_ - 1; i >= 0; --i) {
        const StationRecord* r = model_.stations.At(i);
        if (r && IsActive(*r)) {
            previousActive_ = i;
            break;
        }
    }
    // Copied after the defaults above, so the dialog starts without a difference between working_
    // and the record. Edits stay in the copy until Store.
    working_ = s;
    openedSurface_ = int(s.surfaceType);
}

void StationEntryModel::SetIsland(bool island) {
    // The kind decides more than the title: as an island start the record counts as an edge, so
    // its surface is forced to 0 and Store sets the edge fields.
    kind_ = island ? kEntryIslandStart : kEntryNewStation;
}

double StationEntryModel::ReadNumber(const std::u16string& text) const {
    return catalog_.GetLocalizer().ReadLocalNumber(text);
}

std::u16string StationEntryModel::FormatNumber(double value, int decimals) const {
    return catalog_.GetLocalizer().LocalNumberText(value, decimals);
}

std::u16string StationEntryModel::RowText(int row) const {
    const int32_t id = kStationEntryRows[size_t(row)].id;
    double value = 0;
    int32_t precision = 0;
    catalog_.GetSampleValue(record_, id, value, precision);
    double method = 0;
    model_.setup.GetRawValue(kStationEntryModelSetupDischargeMethod, method);
    // With discharge method 1 an edge shows a zero correction whatever the record holds. Store
    // skips the same row under the same condition, so this substitute is not written back.
    if (id == kIdCorrection && IsEdgeEntry(kind_) && method == 1) return FormatNumber(0, 2);
    return FormatNumber(value, precision);
}

StationEntryForm StationEntryModel::InitialForm() const {
    StationEntryForm f;
    // These texts are also the baseline: RowChanged builds them again from the record to see what
    // the user edited.
    for (int r = 0; r < kStationEntryRowCount; ++r) f.texts[size_t(r)] = RowText(r);
    const StationSetup& s = record_.data.stationSetup;
    f.surface = IsEdgeEntry(kind_) ? 0 : int(s.surfaceType);
    f.coordinates = s.enableCompass;
    f.island = s.isIslandEdge != 0;
    // Not connected, "Use Gps" is cleared where it cannot be used.
    f.useGps = s.useGps != 0 && (context_.connected || GpsUsable());
    f.observationTime = s.gaugeHeightObservationTime;
    double edge = 0;
    model_.setup.GetDisplayValue(kSetupStartEdge, edge, catalog_.unitSystem != 0);
    // The end edge is offered as the bank opposite the stored start edge: start 0 gives 1, any
    // other start gives 0.
    f.edge = kind_ == kEntryEndEdge ? (edge == 0 ? 1 : 0) : int(edge);
    f.extrapolationApplyAll = extrapolationApplyAll_;
    return f;
}

bool StationEntryModel::RowChanged(const StationEntryForm& form, int row) const {
    // Compares texts, not numbers, so a value that was only rounded for display, such as 1.234
    // shown as 1.23, is not written back rounded.
    return Lower(form.texts[size_t(row)]) != Lower(RowText(row));
}

double StationEntryModel::Location(const StationRecord& r) const {
    double value = 0;
    int32_t precision = 0;
    catalog_.GetSampleValue(r, kStationEntryModelIdLocation, value, precision);
    return value;
}

int StationEntryModel::GpsQuality(const StationRecord& r) const {
    double q = 0;
    catalog_.GetSampleRawValue(r, kIdGpsQuality, q);
    return int(q);
}

bool StationEntryModel::PreviewShown() const {
    const StationRecord* last = model_.stations.Last();
    if (!last) return false;
    // Tells whether the last record is a preview and not a booked station. ListView leaves that
    // record out and BookNewStation removes it, so a wrong true here would cost a real station.
    return context_.livePreview ||
           (context_.previewRunning && !last->data.stationSetup.isStationMeasurement);
}

std::vector<EntryStation> StationEntryModel::ListView(bool withoutPreview) const {
    std::vector<EntryStation> list;
    int count = model_.stations.Count();
    // Shortening the count is sufficient because the preview is the last record.
    if (withoutPreview && PreviewShown()) --count;
    for (int i = 0; i < count; ++i) {
        const StationRecord& r = *model_.stations.At(i);
        list.push_back({Location(r), IsActive(r), IsBankEdge(r)});
    }
    return list;
}

bool StationEntryModel::GpsUsable() const {
    if (IsNew() || previousActive_ < 0 || model_.stations.Count() == 0) return false;
    // Both ends of the distance need a quality above 1, and the start edge must carry the spare
    // flag, which Store sets when both projection line points had such a quality.
    return GpsQuality(record_) > 1 && GpsQuality(*model_.stations.At(previousActive_)) > 1 &&
           model_.stations.At(0)->data.stationSetup.spare != 0;
}

double StationEntryModel::PreviousLocation() const {
    // A new record has no place in the list yet, so the search runs back from the end; an existing
    // one uses the index found by Open. Without an active station the result is 0.
    if (IsNew()) {
        int i = model_.stations.Count() - 1;
        const StationRecord* last = model_.stations.At(i);
        if (last && !IsActive(*last)) --i;
        for (; i >= 0; --i)
            if (IsActive(*model_.stations.At(i))) return Location(*model_.stations.At(i));
        return 0;
    }
    return previousActive_ >= 0 ? Location(*model_.stations.At(previousActive_)) : 0;
}

double StationEntryModel::DistanceFor(const StationEntryForm& form) {
    if (!form.useGps) {
        // gpsReverse_ is a side result that LocationForDistance reads, so this method has to run
        // first for the same form. A typed distance has no reversed path.
        gpsReverse_ = false;
        if (IsNew() && model_.stations.Count() == 0) return 0;
        return DistanceBetween(ReadNumber(form.texts[kRowLocation]), PreviousLocation());
    }
    // Positions: each record's end position, the start edge at its GGA position.
    const auto position = [this](int i, double& lat, double& lon) {
        const SampleGpsBlock g = GpsOf(*model_.stations.At(i));
        // Record 0 differs because BookNewStation puts the projection line into its start and end
        // fields and moves the edge's own position to the GGA fields.
        lat = i == 0 ? g.ggaLatitude : g.latitudeEnd;
        lon = i == 0 ? g.ggaLongtitude : g.longitudeEnd;
    };
    double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
    if (IsNew()) {
        // A new entry measures between the two newest records of the list, so fewer than two give
        // 0.
        const int n = model_.stations.Count();
        if (n < 2) return 0;
        position(n - 2, lat1, lon1);
        position(n - 1, lat2, lon2);
    } else {
        if (previousActive_ < 0) return 0;
        position(previousActive_, lat1, lon1);
        const SampleGpsBlock own = GpsOf(record_);
        lat2 = index_ == 0 ? own.ggaLatitude : own.latitudeEnd;
        lon2 = index_ == 0 ? own.ggaLongtitude : own.longitudeEnd;
    }
    // The start edge's start and end positions are the projection line, the reference direction
    // for deciding whether the path runs backwards.
    const SampleGpsBlock line = GpsOf(*model_.stations.At(0));
    gpsReverse_ = GpsPathReversed(
        RhumbBearing(line.latitudeStart, line.longitudeStart, line.latitudeEnd, line.longitudeEnd),
        RhumbBearing(lat1, lon1, lat2, lon2));
    return GpsDistance(lat1, lon1, lat2, lon2, catalog_.unitSystem == 0);
}

bool StationEntryModel::LocationForDistance(double distance, bool useGps, double& location) const {
    // A new record needs sync_ and an existing one needs GPS use; otherwise location is left
    // untouched and the caller gets false.
    if (IsNew() ? !sync_ : !useGps) return false;
    location =
        LocationFromDistance(PreviousLocation(), distance, model_.ascending != 0, gpsReverse_);
    return true;
}

void StationEntryModel::SurfaceChanged(int selected) {
    // For a new record this changes the extrapolation defaults in the working copy. For an
    // existing one only the surface type follows, and ApplyToAll uses it to pick matching
    // stations.
    if (IsNew()) ApplySurfaceDefaults(working_, openedSurface_, selected);
    else if (uint32_t(selected) != working_.surfaceType) working_.surfaceType = uint32_t(selected);
}

void StationEntryModel::ExtrapolationEdited(bool applyAll) {
    extrapolationApplyAll_ = applyAll;
    // Only raises the flag; putting the old values back later does not lower it.
    if (ExtrapolationDiffers(working_, record_.data.stationSetup)) reprocess_ = true;
}

const StationRecord* StationEntryModel::BrowseStation(int position) const {
    if (position < 2) return nullptr;  // needs the station and the one before it
    return model_.stations.At(position - 1);
}

bool StationEntryModel::CheckLocation(const StationEntryForm& form, StationEntryPrompts& prompts,
                                      double v) {
    const std::vector<EntryStation> list = ListView(false);
    // The kind is tested too, because a new edge does not get its isEdge flag until Store.
    const bool edge =
        record_.data.stationSetup.isEdge != 0 || kind_ == kEntryStartEdge || kind_ == kEntryEndEdge;
    if (const uint32_t refusal =
            OrderRefusal(list, model_.ascending != 0, v, kind_ == kEntryStartEdge, edge)) {
        prompts.Tell(refusal, kStrEntryInvalid);
        return false;
    }
    // The order check above saw the preview as well, but duplicates are sought without it: a
    // preview is no booked station to collide with.
    const std::vector<EntryStation> candidates = ListView(true);
    double unused = 0;
    int32_t precision = 0;
    // Only the precision is wanted, so that the candidates are written with the same decimals as
    // the location field and equal-looking texts match.
    catalog_.GetSampleValue(record_, kStationEntryModelIdLocation, unused, precision);
    std::vector<std::u16string> texts;
    for (size_t i = 0; i < candidates.size(); ++i)
        texts.push_back(FormatNumber(candidates[i].location, precision));
    const int dup = FindDuplicateLocation(candidates, texts, v, form.texts[kRowLocation]);
    if (dup < 0) return true;
    // An existing station is not allowed to replace another: a typed duplicate is refused, while a
    // location taken from GPS is let through.
    if (!IsNew()) {
        if (form.useGps) return true;
        prompts.Tell(kStrEntryDuplicateRefused, kStrEntryWarning);
        return false;
    }
    // Index 0 is the start edge, which a new station may not replace. The erase below is therefore
    // reached only with an index of 1 or more.
    if (dup == 0) {
        prompts.Tell(kStrEntryDuplicateRefused, kStrEntryWarning);
        return false;
    }
    if (form.useGps) return true;
    if (!prompts.Ask(kStrEntryDuplicateReplace, kStrEntryWarning)) return false;
    model_.stations.records.erase(model_.stations.records.begin() + dup);
    ++context_.removedDuplicates;
    // BookNewStation uses this index to give the new station the number of the one it replaces.
    duplicate_ = dup;
    return true;
}

int StationEntryModel::SurfaceOf(const StationEntryForm& form) const {
    // Edges count as open water whatever the form says, and a negative surface, as from an empty
    // selection, becomes 0.
    return IsEdgeEntry(kind_) ? 0 : std::max(0, form.surface);
}

bool StationEntryModel::Validate(const StationEntryForm& form, StationEntryPrompts& prompts) {
    if (kind_ == kEntryStartEdge) {
        model_.setup.SetDisplayValue(kSetupStartEdge, form.edge, catalog_.unitSystem != 0, false);
        if (context_.templateInUse && form.edge != context_.templateStartEdge)
            context_.templateDeparted = true;
    }
    const int surface = SurfaceOf(form);
    if (surface > 0) {
        // Tested on all three texts even if none was edited, because a changed surface alone can
        // make depths conflict that were fine before.
        if (const uint32_t refusal = IceRefusal(
                surface, ReadNumber(form.texts[kRowTransducerDepth]),
                ReadNumber(form.texts[kRowIceBottom]), ReadNumber(form.texts[kRowSlushBottom]))) {
            prompts.Tell(refusal, kStrEntryInvalid);
            return false;
        }
    }
    for (int row = 0; row < kStationEntryRowCount; ++row) {
        // Untouched rows are not tested, so an old value outside today's limits does not block an
        // unrelated edit.
        if (!RowChanged(form, row)) continue;
        const int32_t id = kStationEntryRows[size_t(row)].id;
        const double v = ReadNumber(form.texts[size_t(row)]);
        if (id == kStationEntryModelIdLocation) {
            if (!CheckLocation(form, prompts, v)) return false;
            // From here on a template in use counts as departed from; the same statement below
            // serves the depth, ice and surface changes.
            context_.templateDeparted = context_.templateDeparted || context_.templateInUse;
            continue;
        }
        if (const uint32_t refusal = RowRefusal(id, v, kind_)) {
            prompts.Tell(refusal, kStrEntryInvalid);
            return false;
        }
        // These values enter the processing of the samples, so a change calls for another pass.
        // With an instrument connected Accept does not reprocess, hence the extra condition.
        const bool processing = id == kIdUserDepth || id == kIdTransducerDepth ||
                                id == kIdScreening || id == kIdIceThickness || id == kIdIceBottom ||
                                id == kIdSlushBottom;
        if (processing && !context_.connected) reprocess_ = true;
        if (id == kIdTransducerDepth || id == kIdIceThickness || id == kIdIceBottom ||
            id == kIdSlushBottom)
            context_.templateDeparted = context_.templateDeparted || context_.templateInUse;
    }
    const StationSetup& s = record_.data.stationSetup;
    if (form.coordinates != s.enableCompass) reprocess_ = true;
    if (uint32_t(surface) != s.surfaceType) {
        reprocess_ = true;
        context_.templateDeparted = context_.templateDeparted || context_.templateInUse;
    }
    return true;
}

void StationEntryModel::Store(const StationEntryForm& form) {
    double method = 0;
    model_.setup.GetRawValue(kStationEntryModelSetupDischargeMethod, method);
    // A copy, because the rows below change the setup in place and the extrapolation has to be
    // compared with what was there before.
    const StationSetup before = record_.data.stationSetup;
    for (int row = 0; row < kStationEntryRowCount; ++row) {
        if (!RowChanged(form, row)) continue;
        const int32_t id = kStationEntryRows[size_t(row)].id;
        if (id == kIdCorrection && IsEdgeEntry(kind_) && method == 1) continue;
        catalog_.StoreDisplayValue(record_.data, id, ReadNumber(form.texts[size_t(row)]));
    }
    StationSetup& s = record_.data.stationSetup;
    // The surface and the cover are the ones the dialog shows for this station: a bank or
    // island edge lies in open water (its surface box shows so), open water carries no ice
    // and ice alone no slush. What a station before it had stays with that station.
    s.surfaceType = uint32_t(SurfaceOf(form));
    // Has to follow the row loop: ice or slush typed into a row and then ruled out by the surface
    // is cleared again here. Surface 1 keeps its ice and loses only slush.
    if (s.surfaceType == 0) s.iceThicknessInTNTHMM = s.iceDepthInTNTHMM = 0;
    if (s.surfaceType < 2) s.slushDepthInTNTHMM = 0;
    s.enableCompass = form.coordinates;
    s.useGps = form.useGps ? 1 : 0;
    catalog_.SetSampleDataValue(record_.data, kIdObservationTime, double(form.observationTime));
    const std::array<double, 13> was = ExtrapolationValues(before);
    const std::array<double, 13> now = ExtrapolationValues(working_);
    for (int i = 0; i < 13; ++i)
        if (was[size_t(i)] != now[size_t(i)])
            catalog_.StoreDisplayValue(record_.data, kIdFirstExtrapolation + i, now[size_t(i)]);
    // Everything below sets what kind of record this is, which an edit must not change.
    if (!IsNew()) return;
    if (IsEdgeEntry(kind_)) {
        // Bank edges set isEdge and island edges set isIslandEdge; each leaves the other flag as
        // it was.
        s.isEdge = kind_ == kEntryStartEdge || kind_ == kEntryEndEdge ? 1 : s.isEdge;
        s.isIslandEdge =
            kind_ == kEntryIslandStart || kind_ == kEntryIslandEnd ? 1 : s.isIslandEdge;
        s.isStationMeasurement = 1;
        record_.data.process = 2;
        record_.data.step = uint16_t(kind_);
        // The flag records that the line was usable when the section began; GpsUsable reads it
        // from the start edge later.
        if (kind_ == kEntryStartEdge && model_.projectionLine[0].quality > 1 &&
            model_.projectionLine[1].quality > 1)
            s.spare = 1;
    } else {
        s.isIslandEdge = 0;
        s.isEdge = 0;
        s.isStationMeasurement = 0;
    }
}

void StationEntryModel::ApplyToAll(const StationEntryForm& form) {
    const bool any =
        std::any_of(form.applyAll.begin(), form.applyAll.end(), [](bool b) { return b; });
    // The extrapolation counts even without a ticked row, since it has its own apply-all choice.
    if (any || extrapolationApplyAll_) reprocess_ = true;
    const std::array<double, 13> extrapolation = ExtrapolationValues(working_);
    for (StationRecord& r : model_.stations.records) {
        if (form.applyAll[0])
            catalog_.StoreDisplayValue(r.data, kIdUserDepth, ReadNumber(form.texts[kRowUserDepth]));
        if (form.applyAll[1])
            catalog_.StoreDisplayValue(r.data, kIdTransducerDepth,
                                       ReadNumber(form.texts[kRowTransducerDepth]));
        if (form.applyAll[2])
            catalog_.StoreDisplayValue(r.data, kIdScreening, ReadNumber(form.texts[kRowScreening]));
        if (form.applyAll[3]) r.data.stationSetup.enableCompass = form.coordinates;
        // Extrapolation goes only to stations with the same surface type, so ice settings do not
        // reach open water stations. All thirteen members are written, changed or not.
        if (extrapolationApplyAll_ && r.data.stationSetup.surfaceType == working_.surfaceType)
            for (int i = 0; i < 13; ++i)
                catalog_.StoreDisplayValue(r.data, kIdFirstExtrapolation + i,
                                           extrapolation[size_t(i)]);
    }
}

void StationEntryModel::BookNewStation() {
    StationRecordList& list = model_.stations;
    StationSetup& s = record_.data.stationSetup;
    if (IsEdgeEntry(kind_)) {
        // An edge is entered at the instrument's newest sample: it keeps that sample's
        // time (shown, written with it and read back) as it keeps its position. Without
        // one it takes its neighbour's when the section is computed.
        record_.data.sampleTime = record_.data.actualSampleTime = 0;
    }
    // Must be asked before the preview flags are cleared and the record is removed, as both decide
    // the answer.
    if (PreviewShown()) {
        if (IsEdgeEntry(kind_)) {
            const StationSampleData& seen = list.Last()->data;
            std::memcpy(record_.data.gps, seen.gps, sizeof record_.data.gps);
            record_.data.sampleTime = seen.sampleTime;
            record_.data.actualSampleTime = seen.actualSampleTime;
            if (kind_ == kEntryStartEdge) {
                SampleGpsBlock g = GpsOf(record_);
                // The order matters: the edge's own position moves to the GGA fields before the
                // end fields are overwritten with the projection line.
                g.ggaLatitude = g.latitudeEnd;
                g.ggaLongtitude = g.longitudeEnd;
                g.latitudeStart = model_.projectionLine[0].latitude;
                g.longitudeStart = model_.projectionLine[0].longitude;
                g.latitudeEnd = model_.projectionLine[1].latitude;
                g.longitudeEnd = model_.projectionLine[1].longitude;
                StoreBlock(g, record_.data.gps);
            }
        }
        context_.livePreview = context_.previewRunning = false;
        // Comes after the copying above, because seen refers to the data of the record that is
        // removed here.
        list.records.pop_back();
    }
    if (context_.endPreview) context_.endPreview();
    // The second record settles the direction: a first location of 0 and a new one of 50000 give
    // ascending, an equal one descending. The preview has to be gone by now, or the count would be
    // wrong.
    if (list.Count() == 1)
        model_.ascending =
            list.At(0)->data.stationSetup.midLocationInTNTHMM < s.midLocationInTNTHMM ? 1 : 0;
    // The counter has 16 bits and starts again at 0 after 65535.
    context_.stationIdCounter = uint16_t(context_.stationIdCounter + 1);
    s.stationId = context_.stationIdCounter;
    // A replacement takes over the number of the erased station, index 3 giving number 4;
    // otherwise the new number follows the booked ones.
    s.stationNumber = uint16_t(duplicate_ > 0 ? duplicate_ + 1 : list.Count() + 1);
    model_.Recompute();
    // The record is not inserted here; this leaves the position where it belongs, counted in the
    // current direction.
    context_.currentStation =
        model_.ascending ? list.index.FindInsertIndexAscending(s.midLocationInTNTHMM, true)
                         : list.index.FindInsertIndexDescending(s.midLocationInTNTHMM, true);
}

bool StationEntryModel::Accept(const StationEntryForm& form, StationEntryPrompts& prompts) {
    if (IsNew() && kind_ == kEntryEndEdge) {
        if (!prompts.Ask(kStrEntryConfirmEndEdge, kStrYesNoCaptionEndEdge)) return false;
        // Kept in the catalogue so that the next start edge opens with the values this section
        // ended with.
        catalog_.averagingTime = record_.data.stationSetup.stationAvgTime;
        catalog_.transducerDepth = record_.data.stationSetup.sensorDepthInTNTHMM;
    }
    if (IsNew() && kind_ == kEntryIslandStart) {
        if (!prompts.Ask(kStrEntryConfirmIsland, kStrEntryIslandEdgeCaption)) {
            prompts.Tell(kStrEntryDeselectIsland, kStrEntryIslandEdgeCaption);
            return false;
        }
        context_.islandStarted = true;
    }
    // Nothing typed into the rows is written to the record until every check has passed.
    if (!Validate(form, prompts)) return false;
    if (IsNew() && kind_ == kEntryStartEdge && PreviewShown() && model_.stations.Count() == 0)
        return false;
    Store(form);
    // While connected, the apply-all choices and reprocessing are left out. Otherwise reprocessing
    // runs once, after the record and the other stations have their new values.
    if (!context_.connected) {
        ApplyToAll(form);
        if (reprocess_) model_.ReprocessAllSamples();
    }
    // Comes last because the direction and the insert position are worked out from the location
    // that Store has written.
    if (IsNew()) BookNewStation();
    return true;
}

}  // namespace tessaro
