// The station model's settings tree: the set-up, the site texts, the processing values
// and the station values the user edits after recording (the ".wsp" sidecar and the MAT
// export), and the instrument node of the MAT export.
//
// The station values come unchanged from each station's "StationSetup" block, so lengths
// stay in tenths of a millimetre; each key has the VARIANT type of its member. A stored
// value of another type is converted; one that does not convert (a text where a number
// belongs, a number that does not fit the member) leaves the member as it is and is
// logged, as a missing value would leave it.
#include <cstddef>
#include <cstring>
#include <iterator>

#include "catalogue/settings_values.h"
#include "processing/processing_settings.h"
#include "processing/sample_blocks.h"
#include "stationary/catalogue/station_model.h"

namespace tessaro {

namespace {

using VexLib::CollectionRef;
using VexLib::Variant;

constexpr char kMidSection[] = "MidSection";
constexpr char kStations[] = "Stations";
constexpr float kDefaultMinCellSnr = 1.0f;
constexpr double kDefaultHeadingCorrection = 0.0;

// One station value: its key, its VARIANT type (the type of its member) and where the
// member lies in "StationSetup".
struct StationValue {
    const char* key;
    uint16_t type;
    size_t offset;
};

#define TESSARO_STATION_VALUE(key, type, member) \
    StationValue { key, VexLib::type, offsetof(StationSetup, member) }

// In the order written.
const StationValue kStationValues[] = {
    TESSARO_STATION_VALUE("Active", VT_I4, active),
    TESSARO_STATION_VALUE("IsEdge", VT_I4, isEdge),
    TESSARO_STATION_VALUE("MidLocationInTNTHMM", VT_I4, midLocationInTNTHMM),
    TESSARO_STATION_VALUE("SensorDepth", VT_UI4, sensorDepthInTNTHMM),
    TESSARO_STATION_VALUE("SurfaceType", VT_UI4, surfaceType),
    TESSARO_STATION_VALUE("IceDepthInTNTHMM", VT_UI4, iceDepthInTNTHMM),
    TESSARO_STATION_VALUE("SlushDepthInTNTHMM", VT_UI4, slushDepthInTNTHMM),
    // The key says millimetres; the member has always held tenths of a millimetre.
    TESSARO_STATION_VALUE("IceThicknessInMM", VT_UI4, iceThicknessInTNTHMM),
    TESSARO_STATION_VALUE("UserWaterDepthInTNTHMM", VT_UI4, userWaterDepthInTNTHMM),
    TESSARO_STATION_VALUE("VelocityCorrectionFactor", VT_R4, velocityCorrectionFactor),
    TESSARO_STATION_VALUE("ScreeningDistanceInTNTHMM", VT_UI2, screeningDistanceInTNTHMM),
    TESSARO_STATION_VALUE("GaugeHeightInTNTHMM", VT_I4, gaugeHeightInTNTHMM),
    TESSARO_STATION_VALUE("AuxGaugeHeightInTNTHMM", VT_I4, auxGaugeHeightInTNTHMM),
    TESSARO_STATION_VALUE("GaugeHeightObservationTime", VT_I8, gaugeHeightObservationTime),
    TESSARO_STATION_VALUE("CoordinateSystem", VT_I4, enableCompass),
    TESSARO_STATION_VALUE("TopFitType", VT_UI1, nFitTypeTop),
    TESSARO_STATION_VALUE("TopEntireProfile", VT_UI1, nEntireProfileTop),
    TESSARO_STATION_VALUE("TopExponent", VT_R4, dExponentTop),
    TESSARO_STATION_VALUE("TopCells", VT_I4, nCellsTop),
    TESSARO_STATION_VALUE("TopPercentage", VT_UI1, nPercentageTop),
    TESSARO_STATION_VALUE("BottomFitType", VT_UI1, nFitTypeBot),
    TESSARO_STATION_VALUE("BottomEntireProfile", VT_UI1, nEntireProfileBot),
    TESSARO_STATION_VALUE("BottomExponent", VT_R4, dExponentBot),
    TESSARO_STATION_VALUE("BottomCells", VT_I4, nCellsBot),
    TESSARO_STATION_VALUE("BottomPercentage", VT_UI1, nPercentageBot),
    TESSARO_STATION_VALUE("DiscardType", VT_UI1, nDiscardType),
    TESSARO_STATION_VALUE("DiscardCells", VT_I4, nDiscardCells),
    TESSARO_STATION_VALUE("DiscardPercent", VT_R4, dDiscardPercent),
    TESSARO_STATION_VALUE("UseGps", VT_UI1, useGps),
};
#undef TESSARO_STATION_VALUE
static_assert(std::size(kStationValues) == 29);

template <typename T>
T Member(const StationSetup& setup, size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&setup) + offset, sizeof value);
    return value;
}

template <typename T>
void SetMember(StationSetup& setup, size_t offset, T value) {
    std::memcpy(reinterpret_cast<uint8_t*>(&setup) + offset, &value, sizeof value);
}

// The member as a value of its key's type.
Variant ValueOf(const StationSetup& setup, const StationValue& v) {
    switch (v.type) {
        case VexLib::VT_I4: return Variant::I4(Member<int32_t>(setup, v.offset));
        case VexLib::VT_UI4: return Variant::UI4(Member<uint32_t>(setup, v.offset));
        case VexLib::VT_R4: return Variant::R4(Member<float>(setup, v.offset));
        case VexLib::VT_UI2: return Variant::UI2(Member<uint16_t>(setup, v.offset));
        case VexLib::VT_I8: return Variant::I8(Member<int64_t>(setup, v.offset));
        default: return Variant::UI1(Member<uint8_t>(setup, v.offset));
    }
}

// A value already converted to the key's type, into the member.
void Store(StationSetup& setup, const StationValue& v, const Variant& value) {
    switch (v.type) {
        case VexLib::VT_I4: SetMember(setup, v.offset, int32_t(value.ToInt64())); break;
        case VexLib::VT_UI4: SetMember(setup, v.offset, uint32_t(value.ToInt64())); break;
        case VexLib::VT_R4: SetMember(setup, v.offset, float(value.ToDouble())); break;
        case VexLib::VT_UI2: SetMember(setup, v.offset, uint16_t(value.ToInt64())); break;
        case VexLib::VT_I8: SetMember(setup, v.offset, value.ToInt64()); break;
        default: SetMember(setup, v.offset, uint8_t(value.ToInt64())); break;
    }
}

}  // namespace

int32_t StationModel::WriteSettingsTree(CollectionRef& tree, bool sanitise, bool withSite) const {
    setup.WriteSetupNode(tree, sanitise);
    if (withSite) siteInfo.SaveToSettings(tree, 0);  // the stationary layout has one width

    CollectionRef processing = tree.GetNode(kSettingsProcessing);
    processing.GetNode(kSettingsScreening)
        .SetValue(kSettingsMinCellSnr, Variant::R4(options.thresholds.minCellSnr));
    processing.GetNode(kSettingsCorrections)
        .SetValue(kSettingsHeadingCorrection, Variant::R4(factors[1]));

    if (process == 2) {
        CollectionRef list = tree.GetNode(kMidSection).GetNode(kStations);
        for (int i = 0; i < stations.Count(); ++i) {
            CollectionRef node = list.GetNode(SettingsNameOf(i));
            const StationSetup& station = stations.At(i)->data.stationSetup;
            for (const StationValue& v : kStationValues) node.SetValue(v.key, ValueOf(station, v));
        }
    }
    return 1;
}

int32_t StationModel::ReadSettingsTree(CollectionRef& tree) {
    setup.Model().LoadFromSettings(tree);
    setup.ReadKeptValues(tree);
    siteInfo.LoadFromSettings(tree, 0);

    CollectionRef processing = tree.GetNode(kSettingsProcessing);
    CollectionRef screening = processing.GetNode(kSettingsScreening);
    Variant value;
    ReadSettingsValue(screening, kSettingsMinCellSnr, Variant::R4(kDefaultMinCellSnr), &value);
    options.thresholds.minCellSnr = float(value.ToDouble());
    CollectionRef corrections = processing.GetNode(kSettingsCorrections);
    ReadSettingsValue(corrections, kSettingsHeadingCorrection,
                      Variant::R8(kDefaultHeadingCorrection), &value);
    factors[1] = float(value.ToDouble());

    if (process != 2) return 1;
    CollectionRef list = tree.GetNode(kMidSection).GetNode(kStations);
    for (int i = 0; i < list.Count(); ++i) {
        CollectionRef node = list.GetChildAt(i);
        if (node.IsNull()) continue;
        StationRecord* station = stations.At(SettingsNumberOfName(list.GetName(i)));
        if (station == nullptr) continue;  // names no station
        StationSetup& target = station->data.stationSetup;
        for (const StationValue& v : kStationValues) {
            if (ReadSettingsValue(node, v.key, ValueOf(target, v), &value)) Store(target, v, value);
        }
    }
    return 1;
}

int32_t StationModel::WriteSystemNode(CollectionRef& tree) const {
    const int n = stations.Count();
    if (n < 2) return 0;
    WriteSystemHwValues(tree, LoadBlock<SampleSystemBlock>(stations.At(n - 2)->data.system));
    return 1;
}

}  // namespace tessaro
